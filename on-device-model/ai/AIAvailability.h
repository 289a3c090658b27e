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
// The reason in one English sentence, as unavailable failures carry it.
QString english(AIUnavailableReason r);
size_t qHash(AIUnavailableReason r, size_t seed = 0);

// Available, or unavailable for one reason.
struct AIAvailability {
    std::optional<AIUnavailableReason> unavailableReason{}; // none when available

    static AIAvailability available() { return {}; }
    static AIAvailability unavailable(AIUnavailableReason r) { return {.unavailableReason = r}; }

    bool isAvailable() const { return !unavailableReason; }
    std::optional<AIUnavailableReason> reason() const { return unavailableReason; }
    // As the user sees it once the application's own summary switch is
    // applied: only an available model is turned off by the switch.
    AIAvailability turnedOn(bool on) const {
        return isAvailable() && !on ? unavailable(AIUnavailableReason::turnedOff) : *this;
    }

    friend bool operator==(const AIAvailability&, const AIAvailability&) = default;
};

} // namespace vellumet
