#include "ai/AIAvailability.h"
#include "ai/SummaryPoint.h"

#include <gtest/gtest.h>

using namespace vellumet;

TEST(AIUnavailableReason, RawValuesAndWhatTheUserCanFix) {
    // One line per reason: "raw fixable", in declaration order.
    QStringList lines;
    for (AIUnavailableReason r : allAIUnavailableReasons()) {
        lines << rawValue(r) + (userCanFix(r) ? " fixable" : " fixed");
        EXPECT_EQ(parseAIUnavailableReason(rawValue(r)), r);
    }
    EXPECT_EQ(lines.join(", ").toStdString(),
              "olderMacOS fixed, deviceNotEligible fixed, appleIntelligenceOff fixable, "
              "modelNotReady fixable, turnedOff fixable, unknown fixed");
    EXPECT_EQ(parseAIUnavailableReason("ModelNotReady"), std::nullopt);
    EXPECT_EQ(parseAIUnavailableReason(""), std::nullopt);
}

TEST(AIAvailability, EqualByCaseAndReason) {
    const auto off = AIAvailability::unavailable(AIUnavailableReason::turnedOff);
    EXPECT_TRUE(AIAvailability::available().isAvailable());
    EXPECT_EQ(AIAvailability::available().reason(), std::nullopt);
    EXPECT_FALSE(off.isAvailable());
    EXPECT_EQ(off.reason(), AIUnavailableReason::turnedOff);
    EXPECT_NE(off, AIAvailability::unavailable(AIUnavailableReason::unknown));
    EXPECT_NE(off, AIAvailability::available());
}

TEST(OnDeviceAI, NoModelHereIsNotEligible) {
    EXPECT_EQ(OnDeviceAI::availability(),
              AIAvailability::unavailable(AIUnavailableReason::deviceNotEligible));
}

TEST(SummaryPoint, StyleRawValues) {
    EXPECT_EQ(parseSummaryPointStyle("values"), SummaryPoint::Style::values);
    EXPECT_EQ(parseSummaryPointStyle("plain"), SummaryPoint::Style::plain);
    EXPECT_EQ(parseSummaryPointStyle("Plain"), std::nullopt);
}
