#pragma once

// Whether the on-device language model can be used on this computer, and if
// not, why not and whether the user can do something about it. Plain values;
// asking for the availability starts nothing and keeps nothing.

#include <QList>
#include <QString>
#include <optional>

namespace vellumet {

enum class AIUnavailableReason {
    olderMacOS,
    deviceNotEligible,
    appleIntelligenceOff,
    modelNotReady,
    turnedOff,
    unknown,
};

// The case name.
QString rawValue(AIUnavailableReason r);
// Exactly one of the six case names, letter case included; none otherwise.
std::optional<AIUnavailableReason> parseAIUnavailableReason(const QString& raw);
// The six reasons in declaration order.
const QList<AIUnavailableReason>& allAIUnavailableReasons();
// Whether a setting the user controls would make the model available.
bool userCanFix(AIUnavailableReason r);
size_t qHash(AIUnavailableReason r, size_t seed = 0);

// Available, or unavailable for one reason.
struct AIAvailability {
    std::optional<AIUnavailableReason> unavailableReason{}; // none when available

    static AIAvailability available() { return {}; }
    static AIAvailability unavailable(AIUnavailableReason r) { return {.unavailableReason = r}; }

    bool isAvailable() const { return !unavailableReason; }
    std::optional<AIUnavailableReason> reason() const { return unavailableReason; }

    friend bool operator==(const AIAvailability&, const AIAvailability&) = default;
};

namespace OnDeviceAI {

// The model's availability as it stands now. No model server is known to
// this build, so the answer is unavailable(deviceNotEligible).
AIAvailability availability();

} // namespace OnDeviceAI

} // namespace vellumet
