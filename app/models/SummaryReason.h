#pragma once

// Why no summary is offered: one sentence for each way the on-device model
// can be unavailable, as both the settings window and the document window's
// summary strip show it. A pure lookup; the texts are the application's own
// and shown verbatim, not looked up for translation.

#include "ai/AIAvailability.h"

#include <QString>
#include <optional>

namespace vellumet::models {

// The sentence for an unavailable model; none when it is available. Apply
// the summary switch first (AIAvailability::turnedOn) where it counts.
std::optional<QString> summaryReason(const AIAvailability& availability);

} // namespace vellumet::models
