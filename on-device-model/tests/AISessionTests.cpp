#include "on-device-model/ai/AISession.h"
#include "on-device-model/fakes/FakeModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <condition_variable>
#include <gtest/gtest.h>
#include <thread>

using namespace vellumet;
using namespace std::chrono_literals;

namespace {

// The limit of 3 is the edge the table below tests: `["a","b","c"]` passes, while a fourth item
// gives "answer.names: 4 items, at most 3".
const AISchema namesSchema{AISchema::Object{
    {{.name = "names", .schema = AISchema{AISchema::Array{AISchema{AISchema::String{}}, 3}}}}}};

// The two bounds reappear in the failure text as `lower...upper`, so `integer(1, 5)` with the
// answer 7 gives "7 is outside 1...5".
AISchema integer(qint64 lower, qint64 upper) {
    return {AISchema::Integer{AISchema::Range{lower, upper}}};
}

// The outcome of a call as one comparable line: the value, or "kind: message".
template <class F> std::string outcome(F&& call) {
    // AIFailure is the one type caught here, so any other exception escapes and fails the test. A
    // failure with an empty message still keeps the separator, which is why the cancellation tests
    // expect "cancelled: " with a trailing space.
    try {
        return call().toStdString();
    } catch (const AIFailure& f) {
        return (rawValue(f.kind) + ": " + f.message).toStdString();
    }
}

std::string checkedText(const QString& answer, const AISchema& schema) {
    // An accepted answer is written back as JSON text, so rows compare the value that came out of
    // the check and not the input. That is how "3.0" can be expected as "3".
    return outcome([&] { return FakeModel::json(AIAnswer::checked(answer, schema)); });
}

// Failure texts name the place by a path that begins at "answer", adds ".key" for an object member
// and "[index]" for a list item. Indexes count from zero: in `["a",2]` the number is reported at
// "answer.names[1]".
TEST(AIAnswer, ProblemTextsAlongThePath) {
    const AISchema choice{AISchema::Choice{{"yes", "no"}}};
    // Sets an optional member beside a required one. A missing or null `note` passes and is kept
    // as it came, missing or null, while a null `title` fails as "not text".
    const AISchema optionalText{AISchema::Object{
        {{.name = "note", .schema = AISchema{AISchema::Optional{AISchema{AISchema::String{}}}}},
         {.name = "title", .schema = AISchema{AISchema::String{}}}}}};
    // The integer rows pin down the borderline cases: 3.0 is whole and 2.5 is not, `true` passes
    // the 1...5 check and stays `true`, and 1e300 is refused by the range but accepted when the
    // schema has none. A refused choice is quoted with its text cut from 45 to 40 characters.
    const struct {
        const char* name;
        QString answer;
        AISchema schema;
        const char* expected;
    } cases[] = {
        {"bareWord", "hello", namesSchema, "decoding: not JSON: hello"},
        {"twoValues", "1, 2", namesSchema, "decoding: not JSON: 1, 2"},
        {"scalarParsesThenChecked", "42", namesSchema, "decoding: answer: not an object"},
        {"threeNames", R"({"names":["a","b","c"]})", namesSchema, R"({"names":["a","b","c"]})"},
        {"fourNames", R"({"names":["a","b","c","d"]})", namesSchema,
         "decoding: answer.names: 4 items, at most 3"},
        {"missingKey", R"({"other":1})", namesSchema, "decoding: answer.names: missing"},
        {"secondNameNumber", R"({"names":["a",2]})", namesSchema,
         "decoding: answer.names[1]: not text"},
        {"notAList", R"({"names":"a"})", namesSchema, "decoding: answer.names: not a list"},
        {"outsideRange", "7", integer(1, 5), "decoding: answer: 7 is outside 1...5"},
        {"half", "2.5", integer(1, 5), "decoding: answer: not a whole number"},
        {"wholeDouble", "3.0", integer(1, 5), "3"},
        {"huge", "1e300", integer(1, 5), "decoding: answer: 1e+300 is outside 1...5"},
        {"hugeNegative", "-1e19", integer(1, 5), "decoding: answer: -1e+19 is outside 1...5"},
        {"hugeWithoutRange", "1e300", AISchema{AISchema::Integer{}}, "1e+300"},
        {"trueIsOne", "true", integer(1, 5), "true"},
        {"textForInteger", "\"3\"", integer(1, 5), "decoding: answer: not a whole number"},
        {"numberForBool", "1", AISchema{AISchema::Bool{}}, "decoding: answer: not true/false"},
        {"textForNumber", "\"x\"", AISchema{AISchema::Number{}}, "decoding: answer: not a number"},
        {"choiceOk", "\"no\"", choice, "\"no\""},
        {"choiceCut", QString("\"%1\"").arg(QString(45, 'm')), choice,
         "decoding: answer: \u201cmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm\u201d isn't one of the "
         "choices"},
        {"choiceNotText", "1", choice, "decoding: answer: not text"},
        {"optionalMissing", R"({"title":"t"})", optionalText, R"({"title":"t"})"},
        {"optionalNull", R"({"note":null,"title":"t"})", optionalText,
         R"({"note":null,"title":"t"})"},
        {"requiredNull", R"({"note":"n","title":null})", optionalText,
         "decoding: answer.title: not text"},
    };
    // The row name is streamed into the message because all rows share one assertion, and the line
    // alone would not tell which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(checkedText(c.answer, c.schema), c.expected) << c.name;
}

TEST(AIText, OneLineClipAndQuoted) {
    EXPECT_EQ(AIText::oneLine("  a\n\tb  "), "a b");
    // A paragraph separator, a no-break space and a CR LF pair all count as white space, and a run
    // of mixed kinds still becomes one plain space.
    EXPECT_EQ(AIText::oneLine("a\u2029\u00a0b\r\nc"), "a b c");
    // Builds 100 characters with a single space at the given index, so the place where `clip` may
    // break at a word is known exactly.
    const auto withSpaceAt = [](int at) {
        QString s(100, 'w');
        s[at] = ' ';
        return s;
    };
    // With a limit of 60, a space at 45 is taken as the cut and leaves 45 characters. Spaces at 20
    // and 30 come too early, so those texts are cut hard at 60; a space at exactly half the limit
    // still counts as too early.
    EXPECT_EQ(AIText::clip(withSpaceAt(45), 60), withSpaceAt(45).left(45));
    EXPECT_EQ(AIText::clip(withSpaceAt(20), 60), withSpaceAt(20).left(60));
    EXPECT_EQ(AIText::clip(withSpaceAt(30), 60), withSpaceAt(30).left(60));
    // A text that is exactly as long as the limit comes back whole.
    EXPECT_EQ(AIText::clip(QString(60, 'w'), 60), QString(60, 'w'));
    // Characters, not code units: each "e\u0301" is one.
    EXPECT_EQ(AIText::clip(QString("e\u0301").repeated(5), 2), "e\u0301e\u0301");
    // Runs of quote marks shrink so that the text can't close a quotation around it: four double
    // quotes become two, and a fence of three backticks becomes one single quote.
    EXPECT_EQ(AIText::quoted("\"\"\"\""), "\"\"");
    EXPECT_EQ(AIText::quoted("```code```"), "'code'");
}

TEST(AISession, PromptBudget) {
    AISession session{
        .model = std::make_shared<FakeModel>(FakeModel::Script{.reply = FakeModel::answer("")}),
        .instructions = QString(300, 'i')};
    EXPECT_EQ(session.promptBudget(60, 40), 11538);
    // Raising the first argument from 60 to 4000 leaves no room for a prompt, and the budget is
    // then reported as 0.
    EXPECT_EQ(session.promptBudget(4000, 40), 0);
}

// Shows what `generate<T>` uses from its result type: a static `schema()` to send and check
// against, and a static `fromJson` to build the value from the checked answer.
struct Names {
    QStringList names;
    static AISchema schema() { return namesSchema; }
    static Names fromJson(const QJsonValue& v) {
        Names out;
        for (const auto& name : v[QLatin1String("names")].toArray())
            out.names << name.toString();
        // Throws a plain standard exception, not an AIFailure, so that the test below can see
        // `generate` turn it into a "decoding" failure with the same message.
        if (out.names.contains("forbidden"))
            throw std::runtime_error("forbidden is not a name");
        return out;
    }
};

// Compares the recorded request as a whole, so a change to any default that `generate` fills in
// shows up here. The caller passes a prompt and a token limit; the schema comes from `Names` and
// the greedy flag is set for it.
TEST(AISession, GenerateSendsOneGreedyRequestAndDecodes) {
    auto model = std::make_shared<FakeModel>(
        FakeModel::Script{.reply = FakeModel::answer(R"({"names":["the fee","the date"]})")});
    const AISession session{.model = model, .instructions = "Name them.", .timeout = 500ms};
    EXPECT_EQ(session.generate<Names>("Which values?", 60).names.join("|"), "the fee|the date");
    // `text` returns the reply as it came, braces included, because it sends no schema and so has
    // nothing to decode.
    EXPECT_EQ(session.text("Free?", 10), R"({"names":["the fee","the date"]})");
    const auto log = model->requests();
    // Stops the test on a wrong count, because the next lines index into the log.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], (AIRequest{.instructions = "Name them.",
                                 .prompt = "Which values?",
                                 .schema = namesSchema,
                                 .maxTokens = 60,
                                 .greedy = true}));
    EXPECT_EQ(log[1].schema, std::nullopt);
    EXPECT_TRUE(log[1].greedy);

    // This reply satisfies the schema, so the failure can only come from `Names::fromJson`.
    const AISession refusing{.model = std::make_shared<FakeModel>(FakeModel::Script{
                                 .reply = FakeModel::answer(R"({"names":["forbidden"]})")})};
    EXPECT_EQ(outcome([&] { return refusing.generate<Names>("p", 60).names.join(""); }),
              "decoding: forbidden is not a name");
}

// A model that waits until it is asked to stop (or five seconds pass) and
// says whether it was asked.
class StopWatchingModel final : public AIModel {
public:
    AIAvailability availability() const override { return AIAvailability::available(); }
    int contextSize() const override { return 4096; }
    QString respond(const AIRequest&, std::stop_token stop) const override {
        // A local mutex is enough for this wait because nothing is shared through it. The
        // predicate stays false, so the wait ends by the stop token or after five seconds.
        std::mutex m;
        std::unique_lock lock(m);
        std::condition_variable_any().wait_for(lock, stop, 5s, [] { return false; });
        {
            // Both flags are set under one lock before the notification, so `wasStopped` can't see
            // `ended_` without the matching `stopped_`.
            std::lock_guard guard(mutex_);
            stopped_ = stop.stop_requested();
            ended_ = true;
        }
        ended.notify_all();
        // Fails however the wait ended, so a session using this model can't win with an answer.
        throw AIFailure(AIFailure::Kind::cancelled, QString());
    }
    // Waits up to a second for the call to end; whether it was stopped.
    bool wasStopped() const {
        std::unique_lock lock(mutex_);
        // The predicate covers a call that ended before this wait began, when the notification has
        // already gone by. If the second runs out first, `stopped_` is still false and the caller
        // reads that as not stopped.
        ended.wait_for(lock, 1s, [this] { return ended_; });
        return stopped_;
    }

private:
    // Guards the two flags below. The members are mutable because `respond` and `wasStopped` are
    // const.
    mutable std::mutex mutex_;
    mutable std::condition_variable ended;
    mutable bool ended_ = false;
    mutable bool stopped_ = false;
};

TEST(AISessionRace, AnAnswerBeatsTheTimer) {
    const AISession session{
        .model = std::make_shared<FakeModel>(FakeModel::Script{.reply = FakeModel::answer("[1]")}),
        .timeout = 500ms};
    // Repeats the race, as a wrong order between the answer and the timer might show up in just
    // some of the runs.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(outcome([&] { return session.run({.prompt = "p"}, {}); }), "[1]");
}

TEST(AISessionRace, ASilentModelTimesOutAndIsAskedToStop) {
    // The test keeps its own pointer to the model so that it can question it after `run` has
    // returned.
    auto model = std::make_shared<StopWatchingModel>();
    const AISession session{.model = model, .timeout = 200ms};
    EXPECT_EQ(outcome([&] { return session.run({.prompt = "p"}, {}); }),
              "timeout: no answer in 0.2 seconds");
    // `run` can return while the model's call is still winding down, so this waits for the call's
    // end before reading the flag.
    EXPECT_TRUE(model->wasStopped());
}

// Both failures come from the model well inside the 500 ms limit, and they must reach the caller
// with kind and message untouched, not replaced by a timeout.
TEST(AISessionRace, TheModelsFailureWinsUnchanged) {
    const AISession busy{.model = std::make_shared<FakeModel>(FakeModel::Script{
                             .reply = FakeModel::failure({AIFailure::Kind::rateLimited, "busy"})}),
                         .timeout = 500ms};
    EXPECT_EQ(outcome([&] { return busy.run({}, {}); }), "rateLimited: busy");
    auto notReady = std::make_shared<FakeModel>(FakeModel::Script{
        .availability = AIAvailability::unavailable(AIUnavailableReason::modelNotReady),
        .reply = FakeModel::answer("never")});
    const AISession waiting{.model = notReady, .timeout = 500ms};
    EXPECT_EQ(outcome([&] { return waiting.run({}, {}); }),
              "unavailable: The on-device model is still getting ready (its model is "
              "downloading).");
    // The one recorded request shows that the session put the question to the model although its
    // availability said no.
    EXPECT_EQ(notReady->requests().size(), 1);
}

TEST(AISessionRace, StoppingTheCallerEndsTheCallAtOnce) {
    auto model = std::make_shared<StopWatchingModel>();
    const AISession session{.model = model, .timeout = 500ms};
    // Declared before the thread that uses it by reference. Locals are destroyed in reverse order,
    // so `stopper` is joined while `caller` still exists.
    std::stop_source caller;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(50ms);
        caller.request_stop();
    });
    // Only a stop delivered before the 500 ms limit gives `cancelled`.
    EXPECT_EQ(outcome([&] { return session.run({}, caller.get_token()); }), "cancelled: ");
    EXPECT_TRUE(model->wasStopped());
}

TEST(AISessionRace, AnAlreadyStoppedCallerNeverReachesTheModel) {
    auto model = std::make_shared<FakeModel>(FakeModel::Script{.reply = FakeModel::answer("[1]")});
    const AISession session{.model = model, .timeout = 500ms};
    std::stop_source caller;
    // The stop comes before either call, so there is no race to win: both `run` and `generate`
    // must see it before they send anything.
    caller.request_stop();
    EXPECT_EQ(outcome([&] { return session.run({}, caller.get_token()); }), "cancelled: ");
    EXPECT_EQ(outcome([&] {
                  return session.generate<Names>("p", 60, caller.get_token()).names.join("");
              }),
              "cancelled: ");
    EXPECT_TRUE(model->requests().isEmpty());
}

TEST(AISessionRace, AModelIgnoringTheStopRunsItsFullDelayAfterTheRace) {
    struct Seen {
        std::mutex mutex;
        std::condition_variable replied;
        std::optional<std::chrono::steady_clock::time_point> at;
    };
    // Held by shared pointer and copied into the reply, because the model's call outlives `run`
    // and may still write here after the test has given up.
    auto seen = std::make_shared<Seen>();
    auto model = std::make_shared<FakeModel>(FakeModel::Script{
        // The delay is far past the timeout so that a loaded machine stalling the timer
        // thread for a few hundred milliseconds still sees the timeout win the race.
        .delay = 1s,
        .ignoresCancellation = true,
        .reply = [seen](const AIRequest&) {
            {
                std::lock_guard lock(seen->mutex);
                seen->at = std::chrono::steady_clock::now();
            }
            seen->replied.notify_all();
            return FakeModel::Outcome(QString("late"));
        }});
    const AISession session{.model = model, .timeout = 50ms};
    // Taken before the call starts, so the measured span can't come out shorter than the model's
    // own delay.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome([&] { return session.run({}, {}); }), "timeout: no answer in 0.05 seconds");
    std::unique_lock lock(seen->mutex);
    // The predicate accepts a reply that arrived before the wait began. Ten seconds leaves ample
    // room beyond the 1 s delay, and the lock stays held while `at` is read below.
    ASSERT_TRUE(seen->replied.wait_for(lock, 10s, [&] { return seen->at.has_value(); }));
    // The caller was released after about 50 ms, yet the reply came no sooner than 1 s after the
    // start, so the stop did not shorten the model's delay.
    EXPECT_GE(*seen->at - start, 1s);
}

// Whole seconds keep one decimal and finer values show the digits they need: 20 s is "20.0", 1250
// ms is "1.25".
TEST(AISessionRace, DurationTexts) {
    EXPECT_EQ(durationText(20s), "20.0 seconds");
    EXPECT_EQ(durationText(200ms), "0.2 seconds");
    EXPECT_EQ(durationText(1250ms), "1.25 seconds");
}

TEST(FakeModel, DelayHonoursAStopAndJSONIsSorted) {
    // The delay of 5 s is far longer than the 50 ms before the stop, and `ignoresCancellation` is
    // left at its default, so the fake must break off its wait and fail as cancelled.
    auto model = std::make_shared<FakeModel>(
        FakeModel::Script{.delay = 5s, .reply = FakeModel::answer("never")});
    std::stop_source stop;
    std::jthread stopper([&] {
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    EXPECT_EQ(outcome([&] { return model->respond({}, stop.get_token()); }), "cancelled: ");
    // Sorted keys make JSON text comparable as a string throughout these tests, whatever order the
    // members were written in.
    EXPECT_EQ(FakeModel::json(QJsonObject{{"b", 1}, {"a", "x"}}), R"({"a":"x","b":1})");
    EXPECT_EQ(FakeModel::json("x"), R"("x")");
    EXPECT_EQ(FakeModel::json(QJsonValue::Undefined), "null");
}

TEST(AIRequestGate, OnlyTheLatestTicketIsAccepted) {
    AIRequestGate gate;
    const QUuid first = gate.begin();
    const QUuid second = gate.begin();
    EXPECT_NE(first, second);
    // The rows change the gate as they are built. A braced list is evaluated from top to bottom,
    // so moving a row changes what later ones see: ending the stale `first` ticket must leave the
    // gate busy, and ending `second` frees it.
    const struct {
        const char* name;
        bool got;
        bool expected;
    } rows[] = {
        {"firstRefused", gate.accepts(first), false},
        {"secondAccepted", gate.accepts(second), true},
        {"endFirstRefused", gate.end(first), false},
        {"stillBusy", gate.busy(), true},
        {"endSecond", gate.end(second), true},
        {"idle", gate.busy(), false},
        {"secondGone", gate.accepts(second), false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.got, r.expected) << r.name;
    const QUuid third = gate.begin();
    // Cancelling needs no ticket. It voids the one handed out last and leaves the gate equal to a
    // new one.
    gate.cancel();
    EXPECT_FALSE(gate.busy());
    EXPECT_FALSE(gate.accepts(third));
    EXPECT_EQ(gate, AIRequestGate{});
}

} // namespace
