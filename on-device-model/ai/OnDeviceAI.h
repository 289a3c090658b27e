#pragma once

// The entry points to this computer's on-device model: a chat model server
// the user runs on this machine (see ModelServer.h), named in the settings
// file or the environment. Without one the model is unavailable as turned
// off, which the user can change by naming one, and no model is handed out.
// Nothing is cached: each call asks again, and may wait up to the server
// probe's short time-out, so call from a worker thread.

#include "on-device-model/ai/AIModel.h"

#include <QUrl>
#include <memory>
#include <optional>

namespace vellumet::OnDeviceAI {

// The model's availability as it stands now.
AIAvailability availability();
// A model to talk to when one is available now; null otherwise.
std::shared_ptr<const AIModel> model();
// The model whenever one is named, available or not (its requests then
// fail as `unavailable`); null when none is named.
std::shared_ptr<const AIModel> anyModel();

// The same three for the server at `server` (none: none named), for a
// caller that keeps the address itself; the calls above ask
// ModelServer::named().
AIAvailability availability(const std::optional<QUrl>& server);
std::shared_ptr<const AIModel> model(const std::optional<QUrl>& server);
std::shared_ptr<const AIModel> anyModel(const std::optional<QUrl>& server);

} // namespace vellumet::OnDeviceAI
