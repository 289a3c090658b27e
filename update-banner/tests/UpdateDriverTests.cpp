/*
 * Runs the update controller between a scripted updater and a recording standard driver, and
 * checks who gets each offer and what answer goes back. The scripted updater offers an item to the
 * user driver, which either holds it for the bar or passes it to the standard driver. A choice in
 * the bar, or a reply from the standard driver, then lands in the updater's replies, listed in the
 * order of the offers. The badge and the host's recorded calls show the side effects.
 */
#include "BannerFakes.h"
#include "update-banner/banner/UpdateBannerController.h"
#include "update-banner/fakes/ScriptedUpdater.h"

#include <gtest/gtest.h>

using namespace vellumet::UpdateBannerKit;
using namespace vellumet::UpdateBannerKit::testing;
namespace upd = vellumet::upd;

namespace {

// The controller over a fake banner, a scripted updater and a recording
// standard driver.
struct DriverRig {
    // Declared before the controller, which points at this banner, so the controller is destroyed
    // first.
    FakeBanner f;
    // Both pointers are borrowed: the objects themselves are handed over to the controller. They
    // must not be used once it has been reset.
    upd::ScriptedUpdater* scripted = nullptr;
    upd::RecordingUserDriver* standard = nullptr;
    std::unique_ptr<UpdateBannerController> controller;

    explicit DriverRig(std::optional<upd::UpdateError> startError = std::nullopt) {
        // Gives the host an eligible window, 800 × 600 at 100,50. Without this rectangle offers go
        // to the standard driver.
        f.host->best = QRect(100, 50, 800, 600);
        auto recording = std::make_unique<upd::RecordingUserDriver>();
        standard = recording.get();
        controller = std::make_unique<UpdateBannerController>(UpdateBannerController::Options{
            .startingUpdater = true,
            .banner = &f.banner,
            .makeUpdater =
                [&](upd::UserDriver& driver) {
                    auto s = std::make_unique<upd::ScriptedUpdater>();
                    s->driver = &driver;
                    s->startError = startError;
                    scripted = s.get();
                    return s;
                },
            .standard = std::move(recording)});
    }
    UpdateBannerUserDriver& driver() { return controller->userDriver(); }
};

upd::UpdateItem item(const QString& version = "2.0") {
    return {.version = version,
            .displayVersion = version,
            .itemDescription = QString("<ul><li>Faster.</li></ul>"),
            .fullReleaseNotesURL = QUrl("https://example.org/notes")};
}

// The bar takes a scheduled, ordinary offer when a window can carry it. A user's own check, a
// critical item, an information-only item or a lack of windows sends it to the standard driver.
// The badge shows in each case but the user's own check.
TEST(UpdateDriver, RoutesEachOffer) {
    const struct {
        const char* name;
        upd::UpdateItem item;
        bool userInitiated;
        bool window;
        const char* standardCalls; // empty: the bar
        std::optional<QString> badge;
    } rows[] = {
        {"scheduled", item(), false, true, "", "1"},
        {"userInitiated", item(), true, true, "found 2.0 userInitiated", std::nullopt},
        {"critical",
         {.version = "2.0", .displayVersion = "2.0", .critical = true},
         false,
         true,
         "found 2.0",
         "1"},
        {"informationOnly",
         {.version = "2.0", .displayVersion = "2.0", .informationOnly = true},
         false,
         true,
         "found 2.0",
         "1"},
        {"noEligibleWindow", item(), false, false, "found 2.0", "1"},
    };
    for (const auto& r : rows) {
        DriverRig rig;
        if (!r.window)
            rig.f.host->best.reset();
        rig.scripted->offer(r.item, {.userInitiated = r.userInitiated});
        EXPECT_EQ(rig.standard->calls.join(" | "), r.standardCalls) << r.name;
        // Exactly one side gets the offer: the banner holds it just when the standard driver
        // recorded nothing.
        EXPECT_EQ(rig.f.banner.offer().has_value(), QString(r.standardCalls).isEmpty()) << r.name;
        EXPECT_EQ(rig.f.badge->shown, r.badge) << r.name;
    }
}

TEST(UpdateDriver, TheBarsOfferComesFromTheItem) {
    DriverRig rig;
    rig.scripted->offer(item("2.0"), {.stage = upd::UpdateStage::installing});
    ASSERT_TRUE(rig.f.banner.offer());
    // The HTML list from the item arrives as plain text with a bullet. The item itself sets
    // neither the app name nor the current version.
    EXPECT_EQ(*rig.f.banner.offer(),
              (UpdateBanner::Offer{.appName = "Vellumet",
                                   .version = "2.0",
                                   .currentVersion = "1.4",
                                   .notes = "• Faster.",
                                   .notesURL = QUrl("https://example.org/notes"),
                                   .stage = UpdateBannerStage::installing}));
}

// Later has no reply of its own: it becomes dismiss, which leaves the version to be offered again.
// Whatever the choice, the driver lets go of the offer and the badge clears.
TEST(UpdateDriver, ChoicesBecomeReplies) {
    const struct {
        const char* name;
        UpdateBannerChoice choice;
        upd::UpdateChoice reply;
    } rows[] = {
        {"install", UpdateBannerChoice::install, upd::UpdateChoice::install},
        {"later", UpdateBannerChoice::later, upd::UpdateChoice::dismiss},
        {"skip", UpdateBannerChoice::skip, upd::UpdateChoice::skip},
    };
    for (const auto& r : rows) {
        DriverRig rig;
        rig.scripted->offer(item(), {});
        rig.f.banner.choose(r.choice);
        EXPECT_EQ(rig.scripted->replies, QList<std::optional<upd::UpdateChoice>>{r.reply})
            << r.name;
        EXPECT_FALSE(rig.driver().holdsOffer()) << r.name;
        EXPECT_EQ(rig.f.badge->shown, std::nullopt) << r.name;
        // A second choice must not answer twice, so the count of replies stays at one.
        rig.f.banner.choose(r.choice); // nothing held any more: ignored
        EXPECT_EQ(rig.scripted->replies.size(), 1) << r.name;
    }
}

TEST(UpdateDriver, InstallCentresTheFrameworksWindowsOnTheBarsWindow) {
    DriverRig rig;
    rig.scripted->offer(item(), {});
    rig.f.banner.choose(UpdateBannerChoice::install);
    // The frame of the bar's window is kept at the moment Install is chosen, because the bar is
    // gone by the time the framework's windows appear.
    EXPECT_EQ(rig.driver().installFrame(), QRect(100, 50, 800, 600));
    // Cleared so that the count below covers just the download steps.
    rig.f.host->calls.clear();
    rig.driver().showDownloadInitiated({});
    rig.driver().showDownloadDidReceiveExpectedContentLength(10);
    rig.driver().showDownloadDidReceiveData(10);
    rig.driver().showDownloadDidStartExtractingUpdate();
    rig.scripted->readyToInstall();
    EXPECT_EQ(rig.standard->calls.join(" | "),
              "downloadStarted | length 10 | data | verifying | ready");
    // Five steps are forwarded but only three centre a window. The point is the integer centre of
    // the frame: (100 + 899) / 2 = 499 and (50 + 649) / 2 = 349.
    EXPECT_EQ(rig.f.host->calls, QStringList(3, "center 499,349"));
    rig.standard->reply(upd::UpdateChoice::install);
    EXPECT_EQ(rig.scripted->readyReplies.value(0), upd::UpdateChoice::install)
        << "the framework's windows answer for themselves";

    // Dismissing forgets the frame, so a later download that did not start from the bar is not
    // centred on an old window.
    rig.driver().dismissUpdateInstallation();
    EXPECT_EQ(rig.driver().installFrame(), std::nullopt);
    rig.f.host->calls.clear();
    rig.driver().showDownloadInitiated({});
    EXPECT_TRUE(rig.f.host->calls.isEmpty()) << "no Install from the bar: nowhere to centre";
}

TEST(UpdateDriver, BringToFrontMovesTheOfferToTheStandardWindow) {
    DriverRig rig;
    rig.scripted->offer(item(), {});
    rig.driver().showUpdateInFocus();
    EXPECT_EQ(rig.f.banner.offer(), std::nullopt);
    EXPECT_EQ(rig.standard->calls.join(" | "), "found 2.0 | focus");
    // Moving the offer is not an answer: the updater still waits, and the standard window replies
    // in the bar's place.
    EXPECT_EQ(rig.scripted->replies.value(0), std::nullopt);
    rig.standard->reply(upd::UpdateChoice::skip);
    EXPECT_EQ(rig.scripted->replies.value(0), upd::UpdateChoice::skip) << "the same reply";

    rig.standard->calls.clear();
    rig.standard->focusImplemented = false;
    rig.driver().showUpdateInFocus(); // nothing held, and the standard driver cannot
    EXPECT_TRUE(rig.standard->calls.isEmpty());
}

// The updater ended the session itself, so a reply would answer a question nobody is asking. The
// bar, badge and host are cleaned up and the standard driver is told as well.
TEST(UpdateDriver, DismissEndsTheBarWithoutAReply) {
    DriverRig rig;
    rig.scripted->offer(item(), {});
    ASSERT_EQ(rig.f.badge->shown, "1");
    rig.driver().dismissUpdateInstallation();
    EXPECT_EQ(rig.f.banner.offer(), std::nullopt);
    EXPECT_EQ(rig.f.badge->shown, std::nullopt);
    EXPECT_EQ(rig.scripted->replies.value(0), std::nullopt);
    EXPECT_EQ(rig.standard->calls, QStringList{"dismiss"});
    EXPECT_EQ(rig.f.host->calls.last(), "stop");
}

// An offer still held when another arrives is answered with dismiss, so its session is not left
// waiting. Replies keep the order of the offers: index 0 is 2.0 and index 1 is 2.1. This holds
// also when the newer offer goes to the standard driver.
TEST(UpdateDriver, ANewerOfferAnswersTheOneItReplaces) {
    DriverRig rig;
    rig.scripted->offer(item("2.0"), {});
    rig.scripted->offer(item("2.1"), {});
    EXPECT_EQ(rig.scripted->replies.value(0), upd::UpdateChoice::dismiss)
        << "its session ends and it comes back later";
    EXPECT_EQ(rig.f.banner.offer()->version, "2.1");
    rig.f.banner.choose(UpdateBannerChoice::install);
    EXPECT_EQ(rig.scripted->replies.value(1), upd::UpdateChoice::install);

    DriverRig toStandard;
    toStandard.scripted->offer(item("2.0"), {});
    toStandard.scripted->offer(item("2.1"), {.userInitiated = true});
    EXPECT_EQ(toStandard.scripted->replies.value(0), upd::UpdateChoice::dismiss);
    EXPECT_EQ(toStandard.f.banner.offer(), std::nullopt) << "no bar left answering nobody";
    EXPECT_EQ(toStandard.standard->calls.last(), "found 2.1 userInitiated");
}

TEST(UpdateDriver, AChoiceAfterTheDriverIsGoneIsIgnored) {
    auto rig = std::make_unique<DriverRig>();
    rig->scripted->offer(item(), {});
    // The bar's handler outlives the controller when the banner does.
    rig->controller.reset();
    rig->f.banner.choose(UpdateBannerChoice::install); // must not touch the driver
    EXPECT_EQ(rig->f.banner.offer(), std::nullopt);
}

TEST(UpdateDriver, AFailedStartIsLoggedOnce) {
    // Static because a Qt message handler is a plain function pointer, so the lambda cannot
    // capture. It is cleared in case the test is repeated in one process.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type == QtWarningMsg)
                logged << m;
        });
    DriverRig failing(upd::UpdateError{"no key"});
    // Starts without an error while the handler is still in place, so the single logged line also
    // shows that a good start logs nothing.
    DriverRig fine;
    // Restored before the checks, so later messages go to the usual handler again.
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, QStringList{"UpdateBannerController: the updater failed to start: no key"});
    EXPECT_EQ(failing.scripted->calls, QStringList{"start"});
    // A failed start does not block a later check, and the check does not start the updater again.
    failing.controller->checkForUpdates();
    EXPECT_EQ(failing.scripted->calls, QStringList({"start", "check"}));
}

} // namespace
