/*
 * Works StandardUserDriver the way a user would: a show method opens a window, a button is clicked
 * or the window closed, and the callback's record is compared with what was expected. The widgets
 * are real, so a QApplication has to exist before these tests run. A closed window leaves window()
 * only after events have run, which is why some checks wait first and others rely on the window
 * still being there.
 */
#include "TestPrinters.h"
#include "update-banner/framework/StandardUserDriver.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vellumet::upd;

namespace {

StandardUserDriver driver() {
    return StandardUserDriver({.appName = "Vellumet", .runningVersion = "1.4"});
}

const UpdateItem item{.version = "2.0",
                      .displayVersion = "2.0",
                      .itemDescription = QString("<p>Faster.</p><script>x()</script>")};

TEST(StandardUserDriver, OfferButtonsAndClosingAnswerOnce) {
    const struct {
        const char* name;
        const char* button; // null: the window is closed
        UpdateChoice reply;
    } rows[] = {
        {"skip", "Skip This Version", UpdateChoice::skip},
        {"later", "Remind Me Later", UpdateChoice::dismiss},
        {"install", "Install Update", UpdateChoice::install},
        {"closed", nullptr, UpdateChoice::dismiss},
    };
    // A fresh driver per row keeps one row's window and answer out of the next.
    for (const auto& r : rows) {
        StandardUserDriver d = driver();
        QList<UpdateChoice> replies;
        d.showUpdateFound(item, {}, [&](UpdateChoice c) { replies << c; });
        ASSERT_TRUE(d.window()) << r.name;
        EXPECT_TRUE(d.window()->property(updateFrameworkWindowProperty).toBool()) << r.name;
        if (r.button)
            d.button(r.button)->click();
        else
            d.window()->close();
        // The whole list is compared, so a second answer, say from the window closing after the
        // click, fails just as a missing one does. No events have run yet, so the answer has to
        // arrive during click() or close() itself.
        EXPECT_EQ(replies, QList<UpdateChoice>{r.reply}) << r.name;
        QTest::qWait(1); // closed windows go once events run
        EXPECT_EQ(d.window(), nullptr) << r.name;
    }
}

TEST(StandardUserDriver, WhatEachWindowOffers) {
    StandardUserDriver d = driver();
    d.showUpdateFound({.version = "2.0", .displayVersion = "2.0", .critical = true}, {},
                      [](UpdateChoice) {});
    EXPECT_EQ(d.button("Skip This Version"), nullptr) << "a critical update cannot be skipped";
    // The previous offer was neither answered nor dismissed, so button() has to search the newest
    // window.
    d.showUpdateFound({.version = "2.0", .displayVersion = "2.0", .informationOnly = true}, {},
                      [](UpdateChoice) {});
    EXPECT_NE(d.button("Learn More…"), nullptr);

    QList<UpdateChoice> replies;
    d.showUpdateFound(item, {}, [&](UpdateChoice c) { replies << c; });
    d.dismissUpdateInstallation();
    QTest::qWait(1);
    EXPECT_EQ(d.window(), nullptr);
    EXPECT_TRUE(replies.isEmpty()) << "the framework ended it: nothing to answer";

    int cancelled = 0;
    d.showDownloadInitiated([&] { ++cancelled; });
    d.showDownloadDidReceiveExpectedContentLength(1000);
    d.showDownloadDidReceiveData(250);
    EXPECT_TRUE(d.window()->property(updateFrameworkWindowProperty).toBool());
    // The click is followed by a close with no events run between them, so window() must still
    // return the window here. Both ways out lead to the same callback, and the count must stay at
    // 1.
    d.button("Cancel")->click();
    d.window()->close();
    EXPECT_EQ(cancelled, 1);

    d.showReadyToInstallAndRelaunch([&](UpdateChoice c) { replies << c; });
    d.button("Install and Quit")->click();
    d.window()->close();
    EXPECT_EQ(replies, QList<UpdateChoice>{UpdateChoice::install});
}

// A failure is headed as an error; what is only not possible in this copy
// (no update address) is headed as the information it is.
TEST(StandardUserDriver, ErrorsAndInformationHaveTheirHeadings) {
    const struct {
        const char* name;
        UpdateError error;
        const char* heading;
    } rows[] = {
        {"failure", {.message = "The update feed could not be loaded."}, "Update Error!"},
        {"information",
         {.message = "This copy has no update address.",
          .informationHeading = QString("Updates come from your package manager")},
         "Updates come from your package manager"},
    };
    for (const auto& r : rows) {
        StandardUserDriver d = driver();
        d.showUpdaterError(r.error, [] {});
        ASSERT_TRUE(d.window()) << r.name;
        // The labels come back in child order, so the heading has to be created before the
        // message. The size is asserted first because indexing a shorter list would be out of
        // range.
        const QList<QLabel*> labels = d.window()->findChildren<QLabel*>();
        ASSERT_GE(labels.size(), 2) << r.name;
        EXPECT_EQ(labels[0]->text(), r.heading) << r.name;
        EXPECT_EQ(labels[1]->text(), r.error.message) << r.name;
    }
}

} // namespace
