/*
 * Drives the summary strip over an app model and a small comparison, and checks as one line of
 * text what it shows when a summary is offered, running, shown, refused or failed. describe()
 * joins the visible parts, so an expected string pins their order and absence as well as their
 * wording. In the fixture, open() wires in a scripted model and two runners: availability is read
 * at once, while summary work waits in a queue until a test finishes it, which makes the running
 * state observable. The server tests talk to a local HTTP server instead and wait through the
 * event loop.
 */
#include "FakeModelServer.h"
#include "TestPrinters.h"
#include "models/AppModel.h"
#include "on-device-model/fakes/FakeModel.h"
#include "summary/ChangeSummarizer.h"
#include "tests/models/ModelFakes.h"
#include "views/documents/SummaryStrip.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <atomic>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::views;
using namespace std::chrono_literals;
using models::AppModel;
using models::ComparisonRef;
using models::Seams;
using models::SummaryModel;
using models::testing::ImmediateRunner;
using models::testing::QueuedRunner;
using vellumet::testing::FakeModelServer;

namespace {

// Handed to the model by the test of an empty summary, so that test proves the strip passes the
// sentence on, not that a summary produces it.
const QString kNoSummary =
    "The on-device model couldn’t sum these changes up. The list has every change.";
const QString kTookTooLong =
    "The on-device model took too long. Try again, or read the list: it has every change.";

// Nouns for the names the scripted model gives, so no word data is read.
class ListTagger final : public NounTagger {
public:
    bool isNoun(const QString& word, const QString&) const override {
        return word == "notice" || word == "fee";
    }
};

// The paragraph number doubles as the block's id, so two blocks with the same paragraph number
// share an id even on different pages.
Block block(int page, int paragraph, const QString& text) {
    return Block{.id = paragraph, .text = text, .page = page, .paragraph = paragraph};
}

// A paragraph edit where one value changed and nothing else.
Change valueEdit(int page, int paragraph, const QString& before, const QString& old,
                 const QString& now, const QString& after) {
    // The space before the value is added here, so callers pass "Notice of" and "30" without one,
    // and pass " days." with its own leading space.
    Change c;
    c.kind = Change::Kind::modified;
    c.old = block(page, paragraph, before + " " + old + after);
    c.new_ = block(page, paragraph, before + " " + now + after);
    // Equal and deleted parts joined give the old text, equal and inserted parts the new one:
    // "Notice of" + " 30" + " days." against "Notice of" + " 45" + " days.". The space travels
    // with the value, so the segments must keep it to match the blocks above.
    c.segments = {{Segment::Op::equal, before, false},
                  {Segment::Op::deleted, " " + old, true},
                  {Segment::Op::inserted, " " + now, true},
                  {Segment::Op::equal, after, false}};
    // The bare values, without the leading space that the segments carry.
    c.numberChanges = {NumberChange{.old = old, .new_ = now}};
    return c;
}

// An edit with no numberChanges and no segment flagged true, so its line in the strip quotes the
// words themselves: “noon.” → “one.”.
Change wordEdit(int page, int paragraph) {
    Change c;
    c.kind = Change::Kind::modified;
    c.old = block(page, paragraph, "The office closes at noon.");
    c.new_ = block(page, paragraph, "The office closes at one.");
    c.segments = {{Segment::Op::equal, "The office closes at", false},
                  {Segment::Op::deleted, " noon.", false},
                  {Segment::Op::inserted, " one.", false}};
    return c;
}

// Ids are set to the list positions, overwriting whatever the changes held. Tests rely on this
// when they compare model->selected() or pass ids to placesText().
ComparisonRef comparisonOf(QList<Change> changes) {
    for (qsizetype i = 0; i < changes.size(); ++i)
        changes[i].id = int(i);
    // Each call makes a new object, so two comparisons with equal content still differ as
    // pointers.
    return std::make_shared<const Comparison>(ExtractedDocument{}, ExtractedDocument{},
                                              CompareOptions{}, QList<Row>{}, changes,
                                              QDateTime::currentDateTimeUtc());
}

// The notice period changed in three places, a late fee, and a wording edit.
ComparisonRef contract() {
    // Ids run from 0 to 4. The first three share the same values and are expected to fold into one
    // line, so five changes give three lines.
    return comparisonOf({
        valueEdit(2, 4, "Notice of", "30", "45", " days."),
        valueEdit(5, 1, "Notice of", "30", "45", " days."),
        valueEdit(7, 3, "Notice of", "30", "45", " days."),
        valueEdit(8, 2, "A late fee of", "5%", "6%", " applies."),
        wordEdit(9, 6),
    });
}

// Names as a model would give them: the words before each value.
FakeModel::Outcome names(const AIRequest& request) {
    // The reply is JSON text, as a model would send it, with one name per request. The names end
    // in "fee" or "notice", the two words ListTagger accepts as nouns.
    return QString(request.prompt.contains("late fee") ? R"({"names":["late fee"]})"
                                                       : R"({"names":["notice"]})");
}

// isVisibleTo() tells whether the widget would show if the strip did, so the tests can ask without
// putting the strip on screen.
bool shown(QWidget* w, QWidget* strip) {
    return w->isVisibleTo(strip);
}

// What the strip shows, one part per row of it.
std::string describe(SummaryStrip& s) {
    // Hidden content hides all the rest, so the answer stops here and the title is not reported.
    if (!shown(s.content(), &s))
        return "nothing";
    QStringList parts{s.title()->text()};
    if (shown(s.caption(), &s))
        parts << s.caption()->text();
    // The progress row is a container, so its text is taken from the first label inside it.
    if (shown(s.progress(), &s))
        parts << "progress: " + s.progress()->findChildren<QLabel*>().value(0)->text();
    if (shown(s.closeButton(), &s))
        parts << "close: " + s.closeButton()->toolTip();
    if (shown(s.startButton(), &s))
        parts << "button: " + s.startButton()->text();
    // Hidden rows are skipped, so the bullets stand for what a reader would see and not for every
    // row object.
    for (SummaryLineRow* row : s.lineRows())
        if (shown(row, &s))
            parts << "• " + row->textLabel()->text() + " @ " + row->placesLabel()->text();
    if (shown(s.footnote(), &s))
        parts << "footnote";
    if (shown(s.problem(), &s))
        parts << "problem: " + s.problem()->text();
    return parts.join(" | ").toStdString();
}

class SummaryStripTest : public ::testing::Test {
protected:
    // The lambdas in open() read this through the fixture, so a change made after open() counts
    // from the next read on. Several tests depend on that to make the model vanish or return.
    AIAvailability availability = AIAvailability::available();
    // Holds summary work until a test calls finish() or finishAll(), so the strip can be looked at
    // between the press and the result.
    std::shared_ptr<QueuedRunner> runner = std::make_shared<QueuedRunner>();
    // Copied into the fake when a model is asked for, so it has to be set before the summary's
    // model is made.
    FakeModel::Reply reply = &names;
    std::unique_ptr<AppModel> model;
    // Declared after the model, so at the end of a test it is destroyed first and its pointer to
    // the model stays valid until then.
    std::unique_ptr<SummaryStrip> strip;

    void open(ComparisonRef comparison) {
        Seams s;
        s.services.availability = [this](const std::optional<QUrl>&) { return availability; };
        s.services.onDeviceModel =
            [this](const std::optional<QUrl>&) -> std::shared_ptr<const AIModel> {
            // A null model is how this service reports that there is none to use, which is what
            // leads to a refused start.
            if (!availability.isAvailable())
                return nullptr;
            return std::make_shared<FakeModel>(FakeModel::Script{.reply = reply});
        };
        s.services.summarize = [](std::shared_ptr<const AIModel> m, const Comparison& c,
                                  std::stop_token stop) {
            return ChangeSummarizer(std::move(m), 20s, std::make_shared<ListTagger>())
                .summary(c, stop);
        };
        s.runner = runner;
        // Every ask reads at once, so each test sees the availability it sets.
        s.probes = std::make_shared<ImmediateRunner>();
        s.availabilityStands = 0ms;
        model = std::make_unique<AppModel>(false, s);
        // The model gets the comparison before the strip is built on both, and the two must hold
        // the same one.
        model->setComparison(comparison);
        strip = std::make_unique<SummaryStrip>(model.get(), comparison);
    }
    // The strip as the window lays it out, saved when snapshots are asked for.
    void snapshot(const QString& name) {
        // With the variable unset this returns before show(), so ordinary runs leave the strip off
        // screen and trigger no extra availability read.
        const auto out = qEnvironmentVariable("VELLUMET_SNAPSHOT_DIR");
        if (out.isEmpty())
            return;
        const int width = 900;
        strip->show();
        QApplication::processEvents();
        // The height depends on the width because the text wraps, so it is asked for at the final
        // width. Events are processed again afterwards so that the layout has settled before the
        // grab.
        strip->resize(width, strip->heightForWidth(width));
        QApplication::processEvents();
        strip->grab().save(out + "/summary-strip-" + name + ".png");
    }
};

// Offered means a title and a start button, with no caption, close button or lines. Several tests
// come back to this string to show that nothing of an earlier summary is left.
const std::string kOffered = "In short | button: Sum Up the Changes";
const std::string kNotAnswering = "The on-device model server isn’t answering.";
const std::string kRunning = "In short | progress: Reading the changes…";

// Walks the whole cycle: offered, running, shown, a press on two lines, then closed and offered
// again.
TEST_F(SummaryStripTest, FromOfferedToShownAndBack) {
    open(contract());
    EXPECT_EQ(describe(*strip), kOffered);
    snapshot("offered");

    strip->startButton()->click();
    EXPECT_EQ(describe(*strip), kRunning);
    snapshot("running");
    strip->startButton()->click(); // hidden, and a second start is refused anyway
    // One task is queued, not two, so the second press added no work.
    EXPECT_EQ(runner->pending(), 1u);

    runner->finishAll();
    // Places stop at two, so p. 7 ¶ 3 is missing from the notice line although its change is part
    // of it.
    EXPECT_EQ(describe(*strip),
              "In short | The on-device model, on your computer | close: Hide the summary"
              " | • The notice: from 30 to 45. @ p. 2 ¶ 4, p. 5 ¶ 1"
              " | • The late fee: from 5% to 6%. @ p. 8 ¶ 2"
              " | • \u201Cnoon.\u201D \u2192 \u201Cone.\u201D @ p. 9 ¶ 6 | footnote");
    snapshot("shown");

    strip->lineRows()[1]->click();
    EXPECT_EQ(model->selected(), 3);
    strip->lineRows()[0]->click();
    EXPECT_EQ(model->selected(), 0);

    strip->closeButton()->click();
    EXPECT_EQ(describe(*strip), kOffered);
}

// Sets two kinds of failure side by side. A time-out ends the summary and leaves the start button
// for another try, while another failure still gives lines, quoted from the text instead of named,
// with a note on why.
TEST_F(SummaryStripTest, SentencesWhenNoSummaryCanBeMade) {
    const struct {
        const char* row;
        FakeModel::Reply reply;
        ComparisonRef comparison;
        std::string shows;
    } rows[] = {
        {"time-out", FakeModel::failure(AIFailure(AIFailure::Kind::timeout, "slow")), contract(),
         "In short | The on-device model, on your computer | button: Sum Up the Changes"
         " | problem: " +
             kTookTooLong.toStdString()},
        {"other failures cost only the names",
         FakeModel::failure(AIFailure(AIFailure::Kind::guardrail, "no")),
         comparisonOf({valueEdit(1, 1, "Fee", "5%", "6%", ""), wordEdit(1, 2)}),
         "In short | The on-device model, on your computer | close: Hide the summary"
         " | • \u201CFee 5%\u201D \u2192 \u201CFee 6%\u201D. @ p. 1 ¶ 1"
         " | • \u201Cnoon.\u201D \u2192 \u201Cone.\u201D @ p. 1 ¶ 2 | footnote | problem: The "
         "on-device model couldn’t name every value, so some lines name none. The list has every "
         "change."},
    };
    for (const auto& r : rows) {
        // The reply goes in before the press, and finishAll() empties the queue, so the runner
        // shared by both rows carries no task into the next one.
        reply = r.reply;
        open(r.comparison);
        strip->startButton()->click();
        runner->finishAll();
        EXPECT_EQ(describe(*strip), r.shows) << r.row;
        snapshot(std::string(r.row) == "time-out" ? "failed" : "without-names");
    }
}

// Sets the result on the summary model directly, with no press and no queued work. An empty list
// still counts as a summary, unlike no value at all, so the close button shows and the start
// button does not.
TEST_F(SummaryStripTest, AnEmptySummaryShowsItsSentenceAndNoLines) {
    open(contract());
    model->summaryModel()->setSummary(QList<SummaryPoint>{});
    model->summaryModel()->setSummaryProblem(kNoSummary);
    EXPECT_EQ(describe(*strip),
              "In short | The on-device model, on your computer | close: Hide the summary | "
              "problem: " +
                  kNoSummary.toStdString());
    snapshot("empty");
}

// A single change is too few to offer a summary. Of the two unavailable reasons, modelNotReady
// keeps the strip up with a sentence, while appleIntelligenceOff hides it altogether.
TEST_F(SummaryStripTest, ShowsNothingUnlessOffered) {
    const struct {
        const char* row;
        bool on;
        AIAvailability availability;
        int changes;
        std::string shows;
    } rows[] = {
        {"on, available, two changes", true, AIAvailability::available(), 2, kOffered},
        {"one change", true, AIAvailability::available(), 1, "nothing"},
        {"switched off", false, AIAvailability::available(), 2, "nothing"},
        {"no server named", true,
         AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff), 2, "nothing"},
        {"server not answering", true,
         AIAvailability::unavailable(AIUnavailableReason::modelNotReady), 2,
         "In short | problem: " + kNotAnswering},
    };
    for (const auto& r : rows) {
        // Set before open() so that the first read already sees this row's value.
        availability = r.availability;
        QList<Change> changes;
        for (int i = 0; i < r.changes; ++i)
            changes << wordEdit(1, i + 1);
        open(comparisonOf(changes));
        // Switched after the strip exists, so the strip has to follow the setting and not just
        // read it when built.
        model->summaryModel()->setSummaryAI(r.on);
        EXPECT_EQ(describe(*strip), r.shows) << r.row;
    }
}

// The old task is still queued when the comparison changes. The strip must look fresh at once, and
// the late result must be dropped when the task ends.
TEST_F(SummaryStripTest, ANewComparisonWhileRunningShowsNothingOfTheOldTask) {
    open(contract());
    strip->startButton()->click();
    // Same content but a new object, so the old result cannot be told apart by its text; it would
    // fit the new comparison just as well.
    const ComparisonRef next = contract();
    model->setComparison(next);
    strip->setComparison(next);
    EXPECT_EQ(describe(*strip), kOffered);
    runner->finishAll();
    EXPECT_EQ(describe(*strip), kOffered);
    // Checked on the model too, since a stored summary could be there without the strip showing
    // it.
    EXPECT_EQ(model->summaryModel()->summary(), std::nullopt);
}

TEST_F(SummaryStripTest, StartingAgainAfterAResetKeepsTheNewTaskRunning) {
    open(contract());
    strip->startButton()->click();
    // The reset forgets the first task but does not take it out of the queue, hence the two
    // pending tasks below.
    model->summaryModel()->resetSummary();
    strip->startButton()->click();
    ASSERT_EQ(runner->pending(), 2u);
    runner->finish(0); // the first task, cancelled, ends late
    EXPECT_EQ(describe(*strip), kRunning);
    // The index is a position in what is left: once the first task is gone, the second one is at
    // 0.
    runner->finish(0);
    EXPECT_EQ(strip->lineRows().size(), 3);
}

TEST_F(SummaryStripTest, ComingOnScreenReadsTheAvailabilityAgain) {
    open(contract());
    // Changed after open() has read it, so the strip still believes the model is available until
    // it is shown.
    availability = AIAvailability::unavailable(AIUnavailableReason::modelNotReady);
    strip->show();
    QApplication::processEvents();
    EXPECT_EQ(model->summaryModel()->aiStatus(), availability);
    EXPECT_EQ(describe(*strip), "In short | problem: " + kNotAnswering);
    snapshot("not-answering");
}

// The strip stays to say why a start was refused, even for a reason that
// hides it otherwise, and the sentence goes with the first read that finds
// the model again.
TEST_F(SummaryStripTest, ARefusedStartIsShownUntilTheModelIsBack) {
    // The strip has read the model as available, so the button is there although the model goes
    // away on the next line. The refusal appears once the queued task has run.
    open(contract());
    availability = AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff);
    strip->startButton()->click();
    EXPECT_EQ(describe(*strip), kRunning);
    runner->finishAll();
    EXPECT_EQ(describe(*strip),
              "In short | The on-device model, on your computer | problem: No on-device model "
              "server is set. Name one under Settings › Compare.");
    snapshot("refused");

    availability = AIAvailability::available();
    // Probes run on the immediate runner, so the new status is in place when this call returns and
    // no waiting is needed.
    model->summaryModel()->readAIStatus();
    EXPECT_EQ(describe(*strip), kOffered);
}

// A real server on this machine, through the real services: it answers,
// falls silent, and answers again. Nothing here waits on the window's
// thread: the answers come through the event loop.
TEST(SummaryStripServer, AServerThatFallsSilentIsNamedAndOneThatAnswersIsUsed) {
    // Atomic, so the server's handler may read it on another thread while the test sets it.
    std::atomic<bool> silent = false;
    const QByteArray modelList = R"({"data":[{"id":"tiny"}]})";
    // The content field holds JSON as a string inside the outer JSON, so building it with
    // QJsonObject takes care of escaping the inner quotes.
    const QByteArray chat =
        QJsonDocument(
            QJsonObject{
                {"choices", QJsonArray{QJsonObject{
                                {"message", QJsonObject{{"content", R"({"names":["fee"]})"}}}}}}})
            .toJson(QJsonDocument::Compact);
    FakeModelServer server([&](const QByteArray& path) -> std::optional<QByteArray> {
        // No value means the server keeps quiet; the next test returns an empty array instead,
        // which closes the connection.
        if (silent)
            return std::nullopt;
        return FakeModelServer::reply(200, path == "/v1/models" ? modelList : chat);
    });
    const QString address = server.url().toString();
    // Only the summarizer is replaced below. The availability and model services keep their
    // defaults, so both go through the server.
    Seams s{.availabilityStands = 0ms};
    s.services.summarize = [](std::shared_ptr<const AIModel> m, const Comparison& c,
                              std::stop_token stop) {
        return ChangeSummarizer(std::move(m), 20s, std::make_shared<ListTagger>()).summary(c, stop);
    };
    AppModel model(false, s);
    model.summaryModel()->setModelServer(address);
    const ComparisonRef comparison =
        comparisonOf({valueEdit(1, 1, "A late fee of", "5%", "6%", "."), wordEdit(1, 2)});
    model.setComparison(comparison);
    SummaryStrip strip(&model, comparison);
    QSignalSpy summarizing(model.summaryModel(), &SummaryModel::summarizingChanged);
    // Waits at most 100 × 100 ms, about 10 seconds. The signal ends a wait early, and a condition
    // that raises no such signal is still seen at the next 100 ms check. wait() runs the event
    // loop, which is how the answers arrive.
    const auto settle = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 100 && !done(); ++i)
            summarizing.wait(100);
        return done();
    };
    ASSERT_TRUE(settle([&] { return model.summaryModel()->aiStatus().isAvailable(); }));
    EXPECT_EQ(describe(strip), kOffered);

    strip.startButton()->click();
    EXPECT_EQ(describe(strip), kRunning) << "the press returns at once";
    ASSERT_TRUE(settle([&] { return !model.summaryModel()->summarizing(); }));
    // One point for the fee and one for the wording. value_or() turns a missing summary into size
    // 0, a plain test failure instead of an exception.
    EXPECT_EQ(model.summaryModel()->summary().value_or(QList<SummaryPoint>{}).size(), 2);

    silent = true;
    // The start button is hidden while a summary shows, so the summary is closed first.
    strip.closeButton()->click();
    strip.startButton()->click();
    EXPECT_EQ(describe(strip), kRunning);
    ASSERT_TRUE(settle([&] { return !model.summaryModel()->summarizing(); }));
    const std::string notAnswering = "The on-device model server at " +
                                     address.mid(QStringLiteral("http://").size()).toStdString() +
                                     " isn’t answering.";
    EXPECT_EQ(describe(strip),
              "In short | The on-device model, on your computer | problem: " + notAnswering)
        << "no start is offered while the server is away";

    silent = false;
    model.summaryModel()->readAIStatus(); // as when the window turns active again
    // Waits for the problem to clear, since the read answers later through the event loop.
    ASSERT_TRUE(settle([&] { return !model.summaryModel()->summaryProblem(); }));
    EXPECT_EQ(describe(strip), kOffered);
}

// The server stops while the changes are read: the lines made without
// names say so, naming the server that stopped.
TEST(SummaryStripServer, AServerThatStopsDuringASummaryIsToldOf) {
    std::atomic<bool> stopped = false;
    const QByteArray modelList = R"({"data":[{"id":"tiny"}]})";
    FakeModelServer server([&](const QByteArray& path) -> std::optional<QByteArray> {
        // The list of models is answered until the first other request. From then on it is refused
        // as well, so a later check of the server also finds it gone.
        if (path != "/v1/models")
            stopped = true; // killed as the first naming request comes
        if (stopped)
            return QByteArray(); // the connection closes unanswered
        return FakeModelServer::reply(200, modelList);
    });
    Seams s{.availabilityStands = 0ms};
    s.services.summarize = [](std::shared_ptr<const AIModel> m, const Comparison& c,
                              std::stop_token stop) {
        return ChangeSummarizer(std::move(m), 20s, std::make_shared<ListTagger>()).summary(c, stop);
    };
    AppModel model(false, s);
    model.summaryModel()->setModelServer(server.url().toString());
    const ComparisonRef comparison =
        comparisonOf({valueEdit(1, 1, "A late fee of", "5%", "6%", "."), wordEdit(1, 2)});
    model.setComparison(comparison);
    SummaryStrip strip(&model, comparison);
    QSignalSpy summarizing(model.summaryModel(), &SummaryModel::summarizingChanged);
    const auto settle = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 100 && !done(); ++i)
            summarizing.wait(100);
        return done();
    };
    ASSERT_TRUE(settle([&] { return model.summaryModel()->aiStatus().isAvailable(); }));
    strip.startButton()->click();
    ASSERT_TRUE(settle([&] { return !model.summaryModel()->summarizing(); }));
    // From here on this local hides the helper function shown(), which describe() has already
    // used.
    const std::string shown = describe(strip);
    // The start and end are compared and the lines between are left open, so the test does not
    // depend on how unnamed lines are worded.
    EXPECT_TRUE(shown.starts_with("In short | The on-device model, on your computer | close: Hide "
                                  "the summary | • "))
        << shown;
    EXPECT_TRUE(shown.ends_with(
        " | footnote | problem: The on-device model server stopped answering, so some lines "
        "were made without it and name no values. The list has every change."))
        << shown;
}

// Ids are positions here, 0 to 2. Of three known places two are written, the unknown id 9 is
// passed over without a gap, and an empty list gives empty text.
TEST(SummaryStripPlaces, FirstTwoKnownPlaces) {
    const ComparisonRef c = comparisonOf({wordEdit(2, 4), wordEdit(5, 1), wordEdit(7, 3)});
    EXPECT_EQ(SummaryStrip::placesText(*c, {0, 1, 2}), "p. 2 ¶ 4, p. 5 ¶ 1");
    EXPECT_EQ(SummaryStrip::placesText(*c, {9, 2}), "p. 7 ¶ 3");
    EXPECT_EQ(SummaryStrip::placesText(*c, {}), "");
}

} // namespace
