/*
 * Maps each reason the on-device model can't be used to its case name, its English sentence and
 * whether the user can act on it. The list of reasons and the names from rawValue are the shared
 * base: parsing searches the list by name, and hashing uses the name too. A new reason therefore
 * needs an entry in the list and in each switch.
 */
#include "on-device-model/ai/AIAvailability.h"

#include <QHash>

namespace vellumet {

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. A reason left out here could not be parsed, even if rawValue names it.
const QList<AIUnavailableReason>& allAIUnavailableReasons() {
    static const QList<AIUnavailableReason> all = {
        AIUnavailableReason::olderMacOS,
        AIUnavailableReason::deviceNotEligible,
        AIUnavailableReason::appleIntelligenceOff,
        AIUnavailableReason::modelNotReady,
        AIUnavailableReason::turnedOff,
        AIUnavailableReason::unknown,
    };
    return all;
}

// The switch has no default, which lets a compiler warn when a reason has no name.
QString rawValue(AIUnavailableReason r) {
    switch (r) {
    case AIUnavailableReason::olderMacOS:
        return QStringLiteral("olderMacOS");
    case AIUnavailableReason::deviceNotEligible:
        return QStringLiteral("deviceNotEligible");
    case AIUnavailableReason::appleIntelligenceOff:
        return QStringLiteral("appleIntelligenceOff");
    case AIUnavailableReason::modelNotReady:
        return QStringLiteral("modelNotReady");
    case AIUnavailableReason::turnedOff:
        return QStringLiteral("turnedOff");
    case AIUnavailableReason::unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

// Inverts rawValue by comparing with its results, so the two directions can't drift apart:
// "turnedOff" gives turnedOff, "TurnedOff" gives none.
std::optional<AIUnavailableReason> parseAIUnavailableReason(const QString& raw) {
    for (AIUnavailableReason r : allAIUnavailableReasons())
        if (rawValue(r) == raw)
            return r;
    return std::nullopt;
}

bool userCanFix(AIUnavailableReason r) {
    switch (r) {
    case AIUnavailableReason::appleIntelligenceOff:
    case AIUnavailableReason::modelNotReady:
    case AIUnavailableReason::turnedOff:
        return true;
    case AIUnavailableReason::olderMacOS:
    case AIUnavailableReason::deviceNotEligible:
    case AIUnavailableReason::unknown:
        return false;
    }
    // Reached only by a value cast from outside the enum.
    return false;
}

QString english(AIUnavailableReason r) {
    switch (r) {
    case AIUnavailableReason::olderMacOS:
        return QStringLiteral("Needs a newer version of the operating system.");
    case AIUnavailableReason::deviceNotEligible:
        return QStringLiteral("This computer can’t run the on-device model.");
    case AIUnavailableReason::appleIntelligenceOff:
        return QStringLiteral("Turn on the on-device model in the system settings.");
    case AIUnavailableReason::modelNotReady:
        return QStringLiteral(
            "The on-device model is still getting ready (its model is downloading).");
    case AIUnavailableReason::turnedOff:
        return QStringLiteral("Turned off in Settings.");
    case AIUnavailableReason::unknown:
        return QStringLiteral("The on-device model isn’t available right now.");
    }
    return {};
}

// Equal reasons have equal names and so equal hashes, as QHash requires.
size_t qHash(AIUnavailableReason r, size_t seed) {
    return ::qHash(rawValue(r), seed);
}

} // namespace vellumet
