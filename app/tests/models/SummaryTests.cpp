#include "ModelFakes.h"
#include "models/AppModel.h"
#include "on-device-model/fakes/FakeModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::models;
using namespace vellumet::models::testing;

namespace {

const QString kNoSummary =
    "The on-device model couldn’t sum these changes up. The list has every change.";
const QString kTookTooLong =
    "The on-device model took too long. Try again, or read the list: it has every change.";

ComparisonRef twoChanges() {
    QList<Change> changes(2);
    for (int i = 0; i < 2; ++i) {
        changes[i].id = i;
        changes[i].new_ = Block{.id = i, .text = "Paragraph", .page = 1, .paragraph = i + 1};
    }
    return std::make_shared<const Comparison>(ExtractedDocument{}, ExtractedDocument{},
                                              CompareOptions{}, QList<Row>{}, changes,
                                              QDateTime::currentDateTimeUtc());
}

SummaryPoint line(const QString& text) {
    return {.text = text, .changes = {0}};
}

// The summary state as one line: "summarizing | summary | problem".
std::string state(const AppModel& m) {
    QString summary = "-";
    if (m.summaryModel()->summary()) {
        QStringList texts;
        for (const SummaryPoint& p : *m.summaryModel()->summary())
            texts << p.text;
        summary = "[" + texts.join(", ") + "]";
    }
    return QStringLiteral("%1 | %2 | %3")
        .arg(m.summaryModel()->summarizing() ? "running" : "idle", summary,
             m.summaryModel()->summaryProblem().value_or("-"))
        .toStdString();
}

class SummaryTest : public ::testing::Test {
protected:
    AIAvailability availability = AIAvailability::available();
    std::shared_ptr<QueuedRunner> runner = std::make_shared<QueuedRunner>();
    std::shared_ptr<const AIModel> fake =
        std::make_shared<FakeModel>(FakeModel::Script{.reply = FakeModel::answer("{}")});
    // What the next summaries end with, in start order.
    std::deque<std::function<Summary(std::stop_token)>> outcomes;
    QList<bool> stopped; // per summary run, whether its stop was requested when it ran

    std::unique_ptr<AppModel> model() {
        Seams s;
        s.services.availability = [this](const std::optional<QUrl>&) { return availability; };
        s.services.onDeviceModel = [this](const std::optional<QUrl>&) {
            return availability.isAvailable() ? fake : nullptr;
        };
        s.services.summarize = [this](std::shared_ptr<const AIModel>, const Comparison&,
                                      std::stop_token stop) {
            stopped << stop.stop_requested();
            auto outcome = outcomes.front();
            outcomes.pop_front();
            return outcome(stop);
        };
        s.runner = runner;
        // Every ask reads at once, so each test sees the availability it sets.
        s.probes = std::make_shared<ImmediateRunner>();
        s.availabilityStands = std::chrono::milliseconds(0);
        auto m = std::make_unique<AppModel>(false, s);
        m->setComparison(twoChanges());
        return m;
    }
    void answer(QList<SummaryPoint> lines) {
        outcomes.push_back([lines](std::stop_token) { return Summary{.lines = lines}; });
    }
    // Lines some of which a failed naming request left without names;
    // `after` is what the server is when the summary ends.
    void answerWithoutNames(QList<SummaryPoint> lines, AIAvailability after) {
        outcomes.push_back([this, lines, after](std::stop_token) {
            availability = after;
            return Summary{.lines = lines, .namingFailed = true};
        });
    }
    void fail(AIFailure::Kind kind) {
        outcomes.push_back(
            [kind](std::stop_token) -> Summary { throw AIFailure(kind, "scripted"); });
    }
};

TEST_F(SummaryTest, StatesFromStartToEnd) {
    struct Case {
        const char* row;
        std::function<void()> script;
        std::string running;
        std::string ended;
    };
    const std::vector<Case> cases = {
        {"lines",
         [this] {
             answer({line("One."), line("Two.")});
         },
         "running | - | -", "idle | [One., Two.] | -"},
        {"no lines", [this] { answer({}); }, "running | - | -",
         "idle | [] | " + kNoSummary.toStdString()},
        {"time-out", [this] { fail(AIFailure::Kind::timeout); }, "running | - | -",
         "idle | - | " + kTookTooLong.toStdString()},
        {"refusal", [this] { fail(AIFailure::Kind::refusal); }, "running | - | -",
         "idle | - | " + kNoSummary.toStdString()},
        {"cancelled", [this] { fail(AIFailure::Kind::cancelled); }, "running | - | -",
         "idle | - | -"},
    };
    for (const Case& c : cases) {
        auto m = model();
        c.script();
        m->summaryModel()->summarize();
        EXPECT_EQ(state(*m), c.running) << c.row;
        m->summaryModel()->summarize(); // the running task is not started twice
        EXPECT_EQ(runner->pending(), 1u) << c.row;
        runner->finishAll();
        EXPECT_EQ(state(*m), c.ended) << c.row;
    }
}

TEST_F(SummaryTest, RefusedStartsExplainWhy) {
    auto m = model();
    m->summaryModel()->setSummaryAI(false);
    m->summaryModel()->summarize();
    EXPECT_EQ(state(*m), "idle | - | The summary is turned off in Settings › Compare.");
    EXPECT_EQ(runner->pending(), 0u);
    m->summaryModel()->setSummaryAI(true);
    EXPECT_EQ(state(*m), "idle | - | -") << "the refusal went with the switch";

    // The availability is read again on the worker, never before: the
    // button shows that the summary runs until the read says no.
    availability = AIAvailability::unavailable(AIUnavailableReason::modelNotReady);
    m->summaryModel()->summarize();
    EXPECT_EQ(state(*m), "running | - | -");
    runner->finishAll();
    EXPECT_EQ(m->summaryModel()->aiStatus(), availability);
    EXPECT_EQ(state(*m), "idle | - | The on-device model server isn’t answering.");
    EXPECT_EQ(stopped, QList<bool>{}) << "no summary ran";

    // Available, but no comparison: nothing to say and nothing started.
    availability = AIAvailability::available();
    m->setComparison(nullptr);
    m->summaryModel()->summarize();
    EXPECT_EQ(state(*m), "idle | - | -");
    EXPECT_EQ(runner->pending(), 0u);
}

// A server that stopped: the press says so, the sentence follows each later
// read, and a read that finds the server answering again takes it away.
// A failure sentence of a summary that ran is not the availability's.
TEST_F(SummaryTest, ARefusalLastsOnlyWhileTheModelIsAway) {
    auto m = model();
    m->summaryModel()->setModelServer("http://127.0.0.1:8080");
    availability = AIAvailability::unavailable(AIUnavailableReason::modelNotReady);
    m->summaryModel()->summarize();
    runner->finishAll();
    const std::string notAnswering =
        "idle | - | The on-device model server at 127.0.0.1:8080 isn’t answering.";
    EXPECT_EQ(state(*m), notAnswering);
    EXPECT_TRUE(m->summaryModel()->offersSummaryStrip(2));

    m->summaryModel()->readAIStatus(); // still away
    EXPECT_EQ(state(*m), notAnswering);
    m->summaryModel()->setModelServer("");
    availability = AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff);
    m->summaryModel()->readAIStatus();
    EXPECT_EQ(state(*m),
              "idle | - | No on-device model server is set. Name one under Settings › Compare.");
    EXPECT_TRUE(m->summaryModel()->offersSummaryStrip(2)) << "the strip stays to say why";

    availability = AIAvailability::available();
    m->summaryModel()->readAIStatus();
    EXPECT_EQ(state(*m), "idle | - | -");

    fail(AIFailure::Kind::timeout);
    m->summaryModel()->summarize();
    runner->finishAll();
    m->summaryModel()->readAIStatus();
    EXPECT_EQ(state(*m), "idle | - | " + kTookTooLong.toStdString());
}

// Lines made without the model's names are told apart from the model's, and
// a server that stopped meanwhile is named as the reason.
TEST_F(SummaryTest, ASummaryMadeWithoutNamesSaysSo) {
    using R = AIUnavailableReason;
    const struct {
        const char* row;
        AIAvailability after;
        std::string ended;
    } rows[] = {
        {"the server stopped", AIAvailability::unavailable(R::modelNotReady),
         "idle | [One.] | The on-device model server stopped answering, so some lines were made "
         "without it and name no values. The list has every change."},
        {"the model failed a request", AIAvailability::available(),
         "idle | [One.] | The on-device model couldn’t name every value, so some lines name "
         "none. The list has every change."},
    };
    for (const auto& r : rows) {
        availability = AIAvailability::available();
        auto m = model();
        answerWithoutNames({line("One.")}, r.after);
        m->summaryModel()->summarize();
        runner->finishAll();
        EXPECT_EQ(state(*m), r.ended) << r.row;
        EXPECT_EQ(m->summaryModel()->aiStatus(), r.after) << r.row;
        EXPECT_EQ(m->summaryModel()->summaryNotice(), m->summaryModel()->summaryProblem()) << r.row;
        EXPECT_TRUE(m->summaryModel()->offersSummaryStrip(2)) << r.row;
    }
}

// The strip shows one state at a time: what the server does while a summary
// runs waits for its end, and a start is not offered while the server is
// known not to answer, where pressing it could only say so again.
TEST_F(SummaryTest, OneStateAtATime) {
    auto m = model();
    const auto shown = [&] {
        return (m->summaryModel()->summarizing() ? "running" : "idle") + std::string(" | ") +
               (m->summaryModel()->offersSummaryStart() ? "start" : "no start") + " | " +
               m->summaryModel()->summaryNotice().value_or("-").toStdString();
    };
    EXPECT_EQ(shown(), "idle | start | -");
    answer({line("One.")});
    m->summaryModel()->summarize();
    availability = AIAvailability::unavailable(AIUnavailableReason::modelNotReady);
    m->summaryModel()->readAIStatus();
    EXPECT_EQ(shown(), "running | no start | -");
    m->summaryModel()->resetSummary();
    runner->finishAll();
    EXPECT_EQ(shown(), "idle | no start | The on-device model server isn’t answering.");
    availability = AIAvailability::available();
    m->summaryModel()->readAIStatus();
    EXPECT_EQ(shown(), "idle | start | -");
}

TEST_F(SummaryTest, TheStripShowsWhileTheModelCanBeOrSaysWhyNot) {
    using R = AIUnavailableReason;
    const struct {
        const char* row;
        bool on;
        AIAvailability availability;
        qsizetype changes;
        std::string shows; // "strip: <sentence>" or "no strip"
    } rows[] = {
        {"available", true, AIAvailability::available(), 2, "strip: -"},
        {"one change", true, AIAvailability::available(), 1, "no strip"},
        {"switched off", false, AIAvailability::available(), 2, "no strip"},
        {"server not answering", true, AIAvailability::unavailable(R::modelNotReady), 2,
         "strip: The on-device model server isn’t answering."},
        {"no server named", true, AIAvailability::unavailable(R::appleIntelligenceOff), 2,
         "no strip"},
        {"unknown", true, AIAvailability::unavailable(R::unknown), 2, "no strip"},
    };
    for (const auto& r : rows) {
        availability = r.availability;
        auto m = model();
        m->summaryModel()->setSummaryAI(r.on);
        const std::string shows =
            m->summaryModel()->offersSummaryStrip(r.changes)
                ? "strip: " + m->summaryModel()->summaryNotice().value_or("-").toStdString()
                : "no strip";
        EXPECT_EQ(shows, r.shows) << r.row;
    }
}

TEST_F(SummaryTest, ANewComparisonSilencesTheRunningTask) {
    auto m = model();
    answer({line("Old.")});
    m->summaryModel()->summarize();
    m->setComparison(twoChanges());
    EXPECT_EQ(state(*m), "idle | - | -");
    runner->finishAll();
    EXPECT_EQ(state(*m), "idle | - | -");
    EXPECT_EQ(stopped, QList<bool>{true});
}

TEST_F(SummaryTest, OnlyTheNewestTaskWritesTheState) {
    auto m = model();
    answer({line("First.")});
    answer({line("Second.")});
    m->summaryModel()->summarize();
    m->summaryModel()->resetSummary();
    m->summaryModel()->summarize();
    ASSERT_EQ(runner->pending(), 2u);
    // The first, cancelled task ends while the second runs: it neither ends
    // the running state nor writes its lines.
    runner->finish(0);
    EXPECT_EQ(state(*m), "running | - | -");
    runner->finish(0);
    EXPECT_EQ(state(*m), "idle | [Second.] | -");
    EXPECT_EQ(stopped, (QList<bool>{true, false}));
}

} // namespace
