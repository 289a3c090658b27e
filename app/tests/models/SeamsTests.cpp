/*
 * Tests the parts that background work in the models is built from, without a model. A
 * RequestCounter issues tickets of which the newest alone counts, a BusyTracker chooses the
 * progress text, and a Job ties both to an owner while run() carries a value or an error through a
 * runner. Most of the asynchronous cases use a runner that holds jobs back until told to finish
 * them, so a test can supersede a request or destroy an object at an exact point. One test uses
 * real threads instead.
 */
#include "ModelFakes.h"
#include "models/Job.h"
#include "models/Runner.h"
#include "models/WorkTracking.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace vellumet;
using namespace vellumet::models;
using namespace vellumet::models::testing;

TEST(RequestCounter, OnlyTheNewestTicketIsStored) {
    RequestCounter reads;
    const auto first = reads.begin();
    EXPECT_TRUE(reads.isNewest(first));
    const auto second = reads.begin();
    EXPECT_FALSE(reads.isNewest(first));
    EXPECT_TRUE(reads.isNewest(second));
    // Makes the newest ticket stale without issuing another, so no outstanding request counts
    // until the next begin().
    reads.drop();
    EXPECT_FALSE(reads.isNewest(second));
    EXPECT_TRUE(reads.isNewest(reads.begin()));
}

TEST(BusyTracker, ShowsTheNewestRunningOperationUntilTheLastEnds) {
    BusyTracker busy;
    QSignalSpy changed(&busy, &BusyTracker::textChanged);
    QStringList texts;
    const auto note = [&] { texts << busy.text().value_or("none"); };

    const auto read = busy.begin("Reading a.docx…");
    note();
    const auto compare = busy.begin("Comparing…");
    note();
    busy.end(read); // the older one ends first: the newer text stays
    note();
    busy.end(compare);
    note();
    busy.end(compare); // already ended
    // Two operations with the same text: the second changes nothing on display, and cancelAll()
    // must end both.
    busy.begin("Reading b.pdf…");
    busy.begin("Reading b.pdf…");
    busy.cancelAll();
    note();
    EXPECT_EQ(texts.join(" | ").toStdString(),
              "Reading a.docx… | Comparing… | Comparing… | none | none");
    // The signal follows the displayed text, not the calls: two begins, the end of the comparison,
    // the first begin for b.pdf and cancelAll() make five. Ending the older read, ending twice and
    // beginning with an equal text add none.
    EXPECT_EQ(changed.count(), 5);
}

// The model tests cover superseded results; what they cannot reach is a
// model gone before its result arrives (its channel goes with it, which the
// sanitizer would catch being read) and work superseded before it starts.
TEST(Job, NoStepRunsOnceTheOwnerOrTrackerIsGoneAndSupersededWorkNeverStarts) {
    struct Owner : QObject {
        RequestCounter channel;
    };
    // Both objects are on the heap so that a case can destroy either one while the job is under
    // way.
    struct World {
        std::unique_ptr<Owner> owner = std::make_unique<Owner>();
        std::unique_ptr<BusyTracker> busy = std::make_unique<BusyTracker>();
    };
    struct Case {
        const char* name;
        // Called after the job has taken its ticket but before it is handed to the runner;
        // beforeDelivery comes after the handover and before the runner finishes.
        std::function<void(World&)> beforeRun;
        std::function<void(World&)> beforeDelivery;
        const char* expected;
    };
    const auto nothing = [](World&) {};
    // The expected text has three parts: whether the work ran, which step received its result, and
    // what the tracker shows. A dash means that part never happened. Losing the tracker alone is
    // enough to hold back the step, even though the owner is still there.
    const std::vector<Case> cases = {
        {"wanted", nothing, nothing, "worked | stored 7 | busy none"},
        {"owner gone", nothing, [](World& w) { w.owner.reset(); }, "worked | - | busy none"},
        {"tracker gone", nothing, [](World& w) { w.busy.reset(); }, "worked | - | busy gone"},
        {"superseded before it starts", [](World& w) { w.owner->channel.begin(); }, nothing,
         "- | - | busy none"},
    };
    for (const Case& c : cases) {
        World w;
        QueuedRunner runner;
        QString worked = "-";
        QString step = "-";
        // The ticket is taken here, ahead of run(), so a begin() in beforeRun already makes it
        // stale and the work must not start.
        const Job job = Job::start(w.owner.get(), w.owner->channel, w.owner->channel.begin(),
                                   w.busy.get(), "Working…");
        c.beforeRun(w);
        job.run<int>(
            runner,
            [&] {
                worked = "worked";
                return 7;
            },
            [&](int value) { step = "stored " + QString::number(value); },
            [&](const QString& error) { step = "failed " + error; });
        c.beforeDelivery(w);
        runner.finishAll();
        const QString busy = w.busy ? w.busy->text().value_or("none") : "gone";
        EXPECT_EQ((worked + " | " + step + " | busy " + busy).toStdString(), c.expected) << c.name;
    }
}

// A ReadError's sentence is passed on word for word, while another exception is replaced by the
// general message, so "internal" does not show up in the outcome.
TEST(Runner, OutcomeCarriesTheValueOrTheSentence) {
    ImmediateRunner runner;
    QStringList got;
    const auto record = [&](Outcome<int> o) {
        got << (o.value ? QString::number(*o.value) : "error: " + o.error);
    };
    run<int>(
        runner, [] { return 7; }, record);
    // The return type has to be spelled out, since a lambda that only throws would be deduced to
    // return void.
    run<int>(
        runner, []() -> int { throw ReadError("The file is damaged."); }, record);
    run<int>(
        runner, []() -> int { throw std::runtime_error("internal"); }, record);
    EXPECT_EQ(
        got.join(" | ").toStdString(),
        ("7 | error: The file is damaged. | error: " + unexpectedFailureMessage()).toStdString());
}

TEST(Runner, QueuedJobsFinishInTheOrderATestChooses) {
    QueuedRunner runner;
    QStringList order;
    for (const char* name : {"a", "b", "c"})
        run<QString>(
            runner, [name] { return QString(name); },
            [&](Outcome<QString> o) { order << *o.value; });
    EXPECT_TRUE(order.isEmpty());
    // The index is the job's position in the queue: c is delivered first, then a, and finishAll()
    // brings the remaining b, which gives "cab".
    runner.finish(2);
    runner.finish(0);
    runner.finishAll();
    EXPECT_EQ(order.join("").toStdString(), "cab");
}

TEST(Runner, ConcurrentWorkRunsOffTheMainThreadAndFinishesOnIt) {
    ConcurrentRunner runner;
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
    // A plain bool is enough because the callback that sets it runs on the waiting thread, after
    // the work has written workThread.
    bool done = false;
    run<int>(
        runner,
        [&workThread] {
            workThread = QThread::currentThread();
            return 1;
        },
        [&](Outcome<int>) {
            doneThread = QThread::currentThread();
            done = true;
        });
    // Waits by processing events, which lets the callback reach this thread; simply blocking here
    // would hold it up until the timeout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_NE(workThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(doneThread, QCoreApplication::instance()->thread());
}

// A read superseded while its work runs on to its next stop (a page of a
// scan) kept its progress text over the newer read's finished result.
TEST(Job, ASupersededJobsProgressTextGoesAtOnce) {
    QObject owner;
    RequestCounter channel;
    BusyTracker busy;
    QueuedRunner runner;
    QStringList stored;
    // Each call takes a new ticket from the one channel, so a second read supersedes the first.
    // The stored value tells which of them got through.
    const auto read = [&](const QString& progress, const QString& value) {
        Job::start(&owner, channel, channel.begin(), &busy, progress)
            .run<QString>(
                runner, [value] { return value; }, [&](const QString& v) { stored << v; },
                [](const QString&) {});
    };
    read("Reading scan.pdf…", "with OCR");
    EXPECT_EQ(busy.text(), "Reading scan.pdf…");
    read("Reading scan.pdf again…", "without OCR");
    EXPECT_EQ(busy.text(), "Reading scan.pdf again…") << "the older read's text is gone";
    // Finishes the newer read first; the older one is still held at index 0.
    runner.finish(1);
    EXPECT_EQ(busy.text(), std::nullopt) << "the older read is still running";
    // Now the older read ends too, but its ticket is stale, so "with OCR" is dropped and the
    // stored list keeps its single value.
    runner.finishAll();
    EXPECT_EQ(stored, QStringList{"without OCR"});
    EXPECT_EQ(busy.text(), std::nullopt);
}
