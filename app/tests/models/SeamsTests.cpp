#include "ModelFakes.h"
#include "models/Runner.h"
#include "models/WorkTracking.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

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
    busy.begin("Reading b.pdf…");
    busy.begin("Reading b.pdf…");
    busy.cancelAll();
    note();
    EXPECT_EQ(texts.join(" | ").toStdString(),
              "Reading a.docx… | Comparing… | Comparing… | none | none");
    EXPECT_EQ(changed.count(), 5);
}

TEST(Runner, OutcomeCarriesTheValueOrTheSentence) {
    ImmediateRunner runner;
    QStringList got;
    const auto record = [&](Outcome<int> o) {
        got << (o.value ? QString::number(*o.value) : "error: " + o.error);
    };
    run<int>(
        runner, [] { return 7; }, record);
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
    runner.finish(2);
    runner.finish(0);
    runner.finishAll();
    EXPECT_EQ(order.join("").toStdString(), "cab");
}

TEST(Runner, ConcurrentWorkRunsOffTheMainThreadAndFinishesOnIt) {
    ConcurrentRunner runner;
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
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
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_NE(workThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(doneThread, QCoreApplication::instance()->thread());
}
