#include "ModelFakes.h"
#include "ai/FakeModel.h"
#include "models/AppModel.h"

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
    if (m.summary()) {
        QStringList texts;
        for (const SummaryPoint& p : *m.summary())
            texts << p.text;
        summary = "[" + texts.join(", ") + "]";
    }
    return QStringLiteral("%1 | %2 | %3")
        .arg(m.summarizing() ? "running" : "idle", summary, m.summaryProblem().value_or("-"))
        .toStdString();
}

class SummaryTest : public ::testing::Test {
protected:
    AIAvailability availability = AIAvailability::available();
    std::shared_ptr<QueuedRunner> runner = std::make_shared<QueuedRunner>();
    std::shared_ptr<const AIModel> fake =
        std::make_shared<FakeModel>(FakeModel::Script{.reply = FakeModel::answer("{}")});
    // What the next summaries end with, in start order.
    std::deque<std::function<QList<SummaryPoint>(std::stop_token)>> outcomes;
    QList<bool> stopped; // per summary run, whether its stop was requested when it ran

    std::unique_ptr<AppModel> model() {
        Seams s;
        s.services.availability = [this] { return availability; };
        s.services.onDeviceModel = [this] { return availability.isAvailable() ? fake : nullptr; };
        s.services.summarize = [this](std::shared_ptr<const AIModel>, const Comparison&,
                                      std::stop_token stop) {
            stopped << stop.stop_requested();
            auto outcome = outcomes.front();
            outcomes.pop_front();
            return outcome(stop);
        };
        s.runner = runner;
        auto m = std::make_unique<AppModel>(false, s);
        m->setComparison(twoChanges());
        return m;
    }
    void answer(QList<SummaryPoint> lines) {
        outcomes.push_back([lines](std::stop_token) { return lines; });
    }
    void fail(AIFailure::Kind kind) {
        outcomes.push_back(
            [kind](std::stop_token) -> QList<SummaryPoint> { throw AIFailure(kind, "scripted"); });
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
        m->summarize();
        EXPECT_EQ(state(*m), c.running) << c.row;
        m->summarize(); // the running task is not started twice
        EXPECT_EQ(runner->pending(), 1u) << c.row;
        runner->finishAll();
        EXPECT_EQ(state(*m), c.ended) << c.row;
    }
}

TEST_F(SummaryTest, RefusedStartsExplainWhy) {
    auto m = model();
    m->setSummaryAI(false);
    m->summarize();
    EXPECT_EQ(state(*m), "idle | - | The summary is turned off in Settings › Compare.");
    m->setSummaryAI(true);
    availability = AIAvailability::unavailable(AIUnavailableReason::modelNotReady);
    m->summarize();
    EXPECT_FALSE(m->aiStatus().isAvailable());
    EXPECT_EQ(runner->pending(), 0u);
    EXPECT_NE(m->summaryProblem(), std::nullopt);

    // Available, but no comparison: nothing to say and nothing started.
    availability = AIAvailability::available();
    m->setComparison(nullptr);
    m->summarize();
    EXPECT_EQ(state(*m), "idle | - | -");
    EXPECT_EQ(runner->pending(), 0u);
}

TEST_F(SummaryTest, ANewComparisonSilencesTheRunningTask) {
    auto m = model();
    answer({line("Old.")});
    m->summarize();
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
    m->summarize();
    m->resetSummary();
    m->summarize();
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
