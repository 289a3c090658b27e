#pragma once

// The entry points to this computer's on-device model: a chat model server
// the user runs on this machine (see ModelServer.h), named in the settings
// file or the environment. Without one the model is unavailable because the
// computer is not eligible, and no model is handed out. Nothing is cached:
// each call asks again, and may wait up to the server probe's short time-out.

#include "ai/AIModel.h"

#include <functional>
#include <memory>

namespace vellumet::OnDeviceAI {

// The model's availability as it stands now.
AIAvailability availability();
// A model to talk to when one is available now; null otherwise.
std::shared_ptr<const AIModel> model();
// The model whenever one is named, available or not (its requests then
// fail as `unavailable`); null when none is named.
std::shared_ptr<const AIModel> anyModel();

// Where the model comes from: null for none. Tests put a scripted model
// here; an empty provider restores the model server's.
using Provider = std::function<std::shared_ptr<const AIModel>()>;
void setProvider(Provider provider);

} // namespace vellumet::OnDeviceAI
