#include "ai/AIAvailability.h"

#include <QHash>

namespace vellumet {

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
    return false;
}

size_t qHash(AIUnavailableReason r, size_t seed) {
    return ::qHash(rawValue(r), seed);
}

AIAvailability OnDeviceAI::availability() {
    return AIAvailability::unavailable(AIUnavailableReason::deviceNotEligible);
}

} // namespace vellumet
