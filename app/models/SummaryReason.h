#pragma once

// Why no summary is offered: one sentence for each way the on-device model
// can be unavailable, as the settings window's Compare and Privacy tabs and
// the document window's summary strip show it, and whether the summary
// belongs in the settings at all. Pure lookups; the texts are the
// application's own and shown verbatim, not looked up for translation.
//
// On this platform the model is a server the user names: none named is the
// model turned off (appleIntelligenceOff), one named that does not answer
// is the model not ready (modelNotReady).

#include "on-device-model/ai/AIAvailability.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace vellumet::models {

// The sentence for an unavailable model; none when it is available. Apply
// the summary switch first (AIAvailability::turnedOn) where it counts.
// `server` is the model server named, for the sentence that speaks of it.
std::optional<QString> summaryReason(const AIAvailability& availability,
                                     const std::optional<QUrl>& server = std::nullopt);

// Whether the summary section of the settings (and the Privacy tab's word
// on the summary) shows: the model is available, or the user can make it
// so. Both tabs ask here.
bool summaryInSettings(const AIAvailability& availability);

} // namespace vellumet::models
