/*
 * Turns the reason an AIAvailability gives for being unavailable into one sentence to show, and
 * decides from the same reason whether the settings mention the summary. Both functions read only
 * reason(), where no value means the model is available, and neither keeps state.
 */
#include "models/SummaryReason.h"

#include "on-device-model/ai/ModelServer.h"

namespace vellumet::models {

std::optional<QString> summaryReason(const AIAvailability& availability,
                                     const std::optional<QUrl>& server) {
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
            "No on-device model server is set. Name one under Settings › Compare.");
    case AIUnavailableReason::modelNotReady:
        // `server` defaults to none, so a caller that passes no address still gets a complete
        // sentence, just without the address.
        if (server)
            return QStringLiteral("The on-device model server at %1 isn’t answering.")
                .arg(ModelServer::shownAddress(*server));
        return QStringLiteral("The on-device model server isn’t answering.");
    case AIUnavailableReason::turnedOff:
        return QStringLiteral("The summary is turned off in Settings › Compare.");
    case AIUnavailableReason::unknown:
        return QStringLiteral("The on-device model isn’t available right now.");
    }
    // Reached only by a value outside the cases above. With no default label, a compiler that
    // checks switches can point out an enumerator added without a sentence.
    return std::nullopt;
}

bool summaryInSettings(const AIAvailability& availability) {
    const std::optional<AIUnavailableReason> reason = availability.reason();
    // The order matters: the reason may be dereferenced only once it is known to hold a value.
    return !reason || userCanFix(*reason);
}

} // namespace vellumet::models
