/*
 * Checks how the model's availability, its failures and the summary styles are named, compared and
 * read back from text. Several loops join one piece per case into a single string and compare it
 * whole, so a reason added, renamed or moved shows up as a difference. The failure tests wrap
 * local error types in exception pointers to see how failureFrom() sorts them. The server test
 * sets an environment variable for the whole process and clears it before it ends.
 */
#include "on-device-model/ai/AIAvailability.h"
#include "on-device-model/ai/AIFailure.h"
#include "on-device-model/ai/OnDeviceAI.h"
#include "on-device-model/ai/SummaryPoint.h"

#include <gtest/gtest.h>

using namespace vellumet;

namespace {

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
    // Matching is exact in case, so a capital M is enough to be rejected.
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

TEST(AIUnavailableReason, EnglishTexts) {
    QStringList lines;
    for (AIUnavailableReason r : allAIUnavailableReasons())
        lines << rawValue(r) + ": " + english(r);
    EXPECT_EQ(lines.join("\n").toStdString(),
              "olderMacOS: Needs a newer version of the operating system.\n"
              "deviceNotEligible: This computer can’t run the on-device model.\n"
              "appleIntelligenceOff: Turn on the on-device model in the system settings.\n"
              "modelNotReady: The on-device model is still getting ready (its model is "
              "downloading).\n"
              "turnedOff: Turned off in Settings.\n"
              "unknown: The on-device model isn’t available right now.");
}

// The switch works one way: false makes an available model turnedOff, but a model that is not
// ready keeps its own reason whichever way the switch stands.
TEST(AIAvailability, TheSummarySwitchTurnsOnlyAnAvailableModelOff) {
    const auto notReady = AIAvailability::unavailable(AIUnavailableReason::modelNotReady);
    const auto off = AIAvailability::unavailable(AIUnavailableReason::turnedOff);
    EXPECT_EQ(AIAvailability::available().turnedOn(false), off);
    EXPECT_EQ(AIAvailability::available().turnedOn(true), AIAvailability::available());
    EXPECT_EQ(notReady.turnedOn(false), notReady);
    EXPECT_EQ(notReady.turnedOn(true), notReady);
}

TEST(AIFailure, KindsRawValuesAndRetrying) {
    QStringList retryable;
    for (const QString raw : {"refusal", "guardrail", "context", "rateLimited", "unavailable",
                              "language", "decoding", "timeout", "cancelled", "error"}) {
        const auto kind = parseAIFailureKind(raw);
        // ASSERT rather than EXPECT, because the next lines dereference `kind`, which a failed
        // parse leaves empty.
        ASSERT_TRUE(kind) << raw.toStdString();
        EXPECT_EQ(rawValue(*kind), raw);
        if (AIFailure(*kind, "whatever").retryable())
            retryable << raw;
    }
    EXPECT_EQ(retryable.join(" ").toStdString(), "rateLimited unavailable timeout");
    EXPECT_EQ(parseAIFailureKind("Timeout"), std::nullopt);
    EXPECT_EQ(AIFailure(AIFailure::Kind::timeout, "a"), AIFailure(AIFailure::Kind::timeout, "a"));
    EXPECT_NE(AIFailure(AIFailure::Kind::timeout, "a"), AIFailure(AIFailure::Kind::timeout, "b"));
    EXPECT_STREQ(AIFailure(AIFailure::Kind::error, "café").what(), "café");
}

// Local error types standing in for what a model library might throw.
struct PlanParsingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The expected texts below spell out the unnamed namespace and this name, so moving or renaming
// the type changes them.
struct ServerHiccup : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `E` is taken by value, so the pointer holds an exception of just that type, even one not derived
// from std::exception, such as the int below.
template <class E> std::exception_ptr thrown(E e) {
    return std::make_exception_ptr(std::move(e));
}

// Each case compares kind and message together. The one type ServerHiccup lands in three kinds:
// two known message beginnings give unavailable and rateLimited, and the other text gives error
// with the type name put in front. PlanParsingError is expected as decoding, with its message
// bare.
TEST(AIFailure, FoldedFromAnyThrownError) {
    const std::string long500(500, 'x');
    const struct {
        const char* name;
        std::exception_ptr error;
        const char* expected; // "kind|message"
    } cases[] = {
        {"cancellation", thrown(CancellationError()), "cancelled|"},
        {"failureUnchanged", thrown(AIFailure(AIFailure::Kind::refusal, "no")), "refusal|no"},
        {"assetsPrefix", thrown(ServerHiccup("assetsUnavailable: gone")),
         "unavailable|assetsUnavailable: gone"},
        {"concurrentPrefix", thrown(ServerHiccup("concurrentRequests now")),
         "rateLimited|concurrentRequests now"},
        {"parsingTypeName", thrown(PlanParsingError("bad token")), "decoding|bad token"},
        {"otherType", thrown(ServerHiccup("went away")),
         "error|(anonymous namespace)::ServerHiccup: went away"},
        {"notAnException", thrown(42), "error|int: "},
    };
    for (const auto& c : cases) {
        const AIFailure f = failureFrom(c.error);
        EXPECT_EQ((rawValue(f.kind) + "|" + f.message).toStdString(), c.expected) << c.name;
    }
    const AIFailure cut = failureFrom(thrown(PlanParsingError(long500)));
    EXPECT_EQ(cut.message, QString(200, 'x'));
    const AIFailure named = failureFrom(thrown(ServerHiccup(long500)));
    // The limit of 200 applies to the message alone: the type prefix adds its 37 characters on
    // top, 237 in all. sizeof counts the literal's closing null, hence the - 1.
    EXPECT_EQ(named.message.size(),
              qsizetype(sizeof("(anonymous namespace)::ServerHiccup: ") - 1 + 200));
}

TEST(OnDeviceAI, AServerOffThisMachineIsNeverUsed) {
    // A documentation-range address: refused before anything is sent.
    qputenv("VELLUMET_MODEL_SERVER", "http://192.0.2.1:8080");
    // An address that is turned down must look just like naming no server: the same reason and no
    // model.
    EXPECT_EQ(OnDeviceAI::availability(),
              AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff));
    EXPECT_EQ(OnDeviceAI::model(), nullptr);
    // anyModel() makes a model for whichever address it is handed, so null here shows that
    // ModelServer::named() gave none.
    EXPECT_EQ(OnDeviceAI::anyModel(), nullptr);
    // Reached even after a failed EXPECT, which does not return, so the variable does not leak
    // into later tests.
    qunsetenv("VELLUMET_MODEL_SERVER");
}

TEST(SummaryPoint, StyleRawValues) {
    EXPECT_EQ(parseSummaryPointStyle("values"), SummaryPoint::Style::values);
    EXPECT_EQ(parseSummaryPointStyle("plain"), SummaryPoint::Style::plain);
    EXPECT_EQ(parseSummaryPointStyle("Plain"), std::nullopt);
}

} // namespace
