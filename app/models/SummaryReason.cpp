#include "models/SummaryReason.h"

namespace vellumet::models {

std::optional<QString> summaryReason(const AIAvailability& availability) {
    const std::optional<AIUnavailableReason> reason = availability.reason();
    if (!reason)
        return std::nullopt;
    switch (*reason) {
    case AIUnavailableReason::olderMacOS:
        return QStringLiteral("The summary needs a newer version of the operating system.");
    case AIUnavailableReason::deviceNotEligible:
        return QStringLiteral("This computer can’t run the on-device model.");
    case AIUnavailableReason::appleIntelligenceOff:
        return QStringLiteral(
            "Turn on the on-device model in the system settings to get a summary.");
    case AIUnavailableReason::modelNotReady:
        return QStringLiteral(
            "The on-device model is still getting ready. Try again when it’s done.");
    case AIUnavailableReason::turnedOff:
        return QStringLiteral("The summary is turned off in Settings › Compare.");
    case AIUnavailableReason::unknown:
        return QStringLiteral("The on-device model isn’t available right now.");
    }
    return std::nullopt;
}

} // namespace vellumet::models
