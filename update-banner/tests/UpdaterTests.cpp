/*
 * Exercises the manual update check from the status of one HEAD request up to the alert or
 * framework call that follows, then a whole path from a feed to the update bar. The probe is
 * asynchronous, so tests wait for a result, a recorded alert or the end of checking() before they
 * assert. UpdaterRig puts a scripted updater in place of the framework and a recorder in place of
 * the alert; only the loopback feed test runs a FeedUpdater, and only the window test opens a real
 * message box. Two tests need a platform on which a window can become active.
 */
#include "BannerFakes.h"
#include "UpdateTestSupport.h"
#include "update-banner/banner/UpdateBannerWindowHost.h"
#include "update-banner/fakes/ScriptedUpdater.h"
#include "update-banner/framework/FeedUpdater.h"
#include "update-banner/updater/Updater.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::UpdateBannerKit;
using namespace vellumet::UpdateBannerKit::testing;
using namespace vellumet::upd::testing;

namespace {

// Each row is served at a path named after it, so the server's last request proves that this row's
// probe was sent, and as a HEAD. The two addresses after the table yield no HTTP status at all,
// which has to come out as failed, just like a 500.
TEST(FeedProbe, OutcomeOfEachAnswer) {
    LoopbackServer server;
    const struct {
        const char* name;
        Response response;
        FeedProbeResult result;
    } rows[] = {
        {"ok", {.status = 200}, FeedProbeResult::reachable},
        {"noContent", {.status = 204}, FeedProbeResult::reachable},
        {"headNotAllowed", {.status = 405}, FeedProbeResult::reachable},
        {"headNotImplemented", {.status = 501}, FeedProbeResult::reachable},
        {"notFound", {.status = 404}, FeedProbeResult::missing},
        {"gone", {.status = 410}, FeedProbeResult::missing},
        {"forbidden", {.status = 403}, FeedProbeResult::failed},
        {"serverError", {.status = 500}, FeedProbeResult::failed},
        {"silent", {.silent = true}, FeedProbeResult::failed},
    };
    auto network = localNetwork();
    QObject context;
    // Turns the asynchronous probe into a call that returns its outcome. The callback writes to
    // `result` on this lambda's stack, so the wait has to outlast the probe's 300 ms limit.
    auto probe = [&](const QUrl& url) {
        std::optional<FeedProbeResult> result;
        FeedProbe::probe(*network, url, std::chrono::milliseconds(300), &context,
                         [&](FeedProbeResult r) { result = r; });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); })) << url.toString().toStdString();
        // If the callback never came, this fallback differs from the failed that the silent row
        // and both later addresses expect, so the loss also shows there as a wrong outcome.
        return result.value_or(FeedProbeResult::reachable);
    };
    for (const auto& r : rows) {
        const QString path = QString("/") + r.name;
        server.routes[path] = r.response;
        EXPECT_EQ(probe(server.url(path)), r.result) << r.name;
        EXPECT_EQ(server.requests.last(), "HEAD " + path) << r.name;
    }
    // Listening on port 0 lets the system pick a free port, and closing the socket leaves a number
    // that nobody listens on. The port has to be read before close(), since serverPort() returns 0
    // afterwards.
    QTcpServer closed;
    closed.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_EQ(probe(QUrl(QString("http://127.0.0.1:%1/feed").arg(port))), FeedProbeResult::failed)
        << "closed port";
    // The file exists, so the failure comes from the lack of an HTTP status and not from a missing
    // file.
    QTemporaryDir dir;
    QFile file(dir.filePath("feed.json"));
    file.open(QIODevice::WriteOnly);
    file.write("{}");
    file.close();
    EXPECT_EQ(probe(QUrl::fromLocalFile(file.fileName())), FeedProbeResult::failed)
        << "a file: address reports no status";
}

// An updater over a scripted framework and a recording alert.
struct UpdaterRig {
    // Declared before `updater`, and so destroyed after it: the controller keeps a pointer to this
    // banner. The same order holds for the network manager and the alert lists.
    FakeBanner f;
    // Borrowed: the factory gives ownership away with the pointer it returns, so this is usable
    // only while `updater` lives.
    upd::ScriptedUpdater* scripted = nullptr;
    std::unique_ptr<QNetworkAccessManager> network = localNetwork();
    QStringList alerts;
    QStringList alertWindows; // the window each alert was shown over
    std::unique_ptr<Updater> updater;

    // The factory captures the parameter `feed` by reference, so it has to run before this
    // constructor returns; tests that read `scripted` straight afterwards rely on that too. The
    // alert recorder keeps `this`, so a rig must stay where it was built.
    explicit UpdaterRig(std::optional<QUrl> feed,
                        AppInfo info = {.displayName = QString("Vellumet"),
                                        .shortVersion = QString("1.4")}) {
        auto controller = std::make_unique<UpdateBannerController>(UpdateBannerController::Options{
            .banner = &f.banner,
            .makeUpdater =
                [&](upd::UserDriver& driver) {
                    auto s = std::make_unique<upd::ScriptedUpdater>();
                    s->driver = &driver;
                    s->feed = feed;
                    scripted = s.get();
                    return s;
                },
            .standard = std::make_unique<upd::RecordingUserDriver>()});
        updater = std::make_unique<Updater>(Updater::Parts{
            .controller = std::move(controller),
            .appInfo = info,
            .showAlert =
                [this](QWidget* window, const QString& t, const QString& m) {
                    alerts << t + " / " + m;
                    alertWindows << (window ? window->objectName() : QString("none"));
                },
            .network = network.get(),
            .probeTimeout = std::chrono::milliseconds(300)});
    }
};

// Three rigs share one server and follow the three outcomes: 405 leads to the framework's check,
// 410 to the up-to-date alert and 500 to the failure alert.
TEST(Updater, ManualCheckProbesThenHandsOverOrAlerts) {
    LoopbackServer server;
    server.routes["/up"] = {.status = 405};
    server.routes["/gone"] = {.status = 410};
    server.routes["/broken"] = {.status = 500};

    UpdaterRig reachable(server.url("/up"));
    // Building the controller has already started the framework, so "start" is there before any
    // manual check.
    EXPECT_EQ(reachable.scripted->calls, QStringList{"start"});
    reachable.updater->checkForUpdates();
    EXPECT_TRUE(reachable.updater->checking());
    reachable.updater->checkForUpdates(); // while the probe runs: nothing
    // probeFinished() clears the flag and calls the controller in one go, so "check" is already
    // recorded when this wait ends.
    ASSERT_TRUE(waitFor([&] { return !reachable.updater->checking(); }));
    EXPECT_EQ(reachable.scripted->calls, QStringList({"start", "check"}));
    // Two calls, one request: the second call returned at the checking_ guard.
    EXPECT_EQ(server.requests, QStringList{"HEAD /up"});
    EXPECT_TRUE(reachable.alerts.isEmpty());

    UpdaterRig missing(server.url("/gone"));
    missing.updater->checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return !missing.alerts.isEmpty(); }));
    EXPECT_EQ(missing.alerts,
              QStringList{"You’re up to date / Vellumet 1.4 is the newest version. Vellumet checks "
                          "for updates on its own and will let you know when there’s a new one."});
    EXPECT_EQ(missing.scripted->calls, QStringList{"start"}) << "the framework is not asked";

    UpdaterRig failed(server.url("/broken"));
    failed.updater->checkForUpdates();
    ASSERT_TRUE(waitFor([&] { return !failed.alerts.isEmpty(); }));
    EXPECT_EQ(failed.alerts,
              QStringList{"Couldn’t check for updates / Check your internet connection and try "
                          "again. Vellumet also checks on its own about once a day."});
    // The flag is cleared before the alert is recorded, so this needs no further wait.
    EXPECT_FALSE(failed.updater->checking());
}

// An alert opens over the window that asked for the check, even when
// another window came to the front while the probe ran, with its message at
// a readable width rather than wrapped into short lines.
TEST(Updater, AlertsOpenOverTheWindowThatAsked) {
    LoopbackServer server;
    server.routes["/gone"] = {.status = 410};
    QWidget asking;
    asking.setObjectName("settings");
    asking.resize(560, 560);
    asking.show();
    asking.activateWindow();
    // checkForUpdates() notes the active window at the moment it is called, so this one must
    // really be active by then, or the alert would have no window to open over.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&asking));
    UpdaterRig rig(server.url("/gone"));
    rig.updater->checkForUpdates();
    // The probe's answer is handled when the event loop runs, in the wait below, so this window
    // arrives between the request and the alert.
    QWidget other;
    other.setObjectName("other");
    other.resize(400, 300);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitFor([&] { return !rig.alerts.isEmpty(); }));
    EXPECT_EQ(rig.alertWindows, QStringList{"settings"});

    // The desktop's alert itself, looked at while it runs and then closed.
    QString seen = "no alert";
    // The desktop alert blocks in exec() until its box closes, so the box can be examined only
    // from a timer that fires in that nested event loop. The timer has to be started before the
    // alert is called.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            // The lines it takes depend on the fonts installed; its width
            // does not.
            auto* text = box->findChild<QLabel*>("qt_msgbox_informativelabel");
            seen = QString("over %1, %2")
                       .arg(box->parentWidget() ? box->parentWidget()->objectName() : "nothing",
                            text->width() >= Updater::alertTextWidth
                                ? "readable width"
                                : QString("%1 px wide").arg(text->width()));
            // Ends exec() and lets the alert call return; without it the test would hang. `seen`
            // keeps what was read while the box was open.
            box->accept();
        }
    });
    poll.start(10);
    Updater::desktopAlert()(&asking, Updater::upToDateTitle(), rig.updater->upToDateMessage());
    EXPECT_EQ(seen, "over settings, readable width");
}

// Needs no wait: with no address to probe, checkForUpdates() calls the controller before it
// returns and never sets the checking flag.
TEST(Updater, WithoutAFeedTheFrameworksCheckRunsAtOnce) {
    UpdaterRig rig(std::nullopt);
    rig.updater->checkForUpdates();
    EXPECT_FALSE(rig.updater->checking());
    EXPECT_EQ(rig.scripted->calls, QStringList({"start", "check"}));
}

// What counts is whether a value is set, not whether it has text. A missing version fills %2 with
// nothing, which leaves two spaces in "Vellumet  is". An empty display name still wins over
// "vellumet", so that message begins with two spaces. The process name is not used: "This app"
// stands in.
TEST(Updater, NamesInTheAlerts) {
    const struct {
        const char* name;
        AppInfo info;
        const char* upToDate;
    } rows[] = {
        {"displayName",
         {.displayName = QString("Vellumet Pro"),
          .name = QString("vellumet"),
          .shortVersion = QString("2")},
         "Vellumet Pro 2 is the newest version. Vellumet Pro checks"},
        {"nameOnly",
         {.name = QString("vellumet"), .shortVersion = QString("2")},
         "vellumet 2 is the newest version. vellumet checks"},
        {"noVersion",
         {.displayName = QString("Vellumet")},
         "Vellumet  is the newest version. Vellumet checks"},
        {"neither", {.processName = "vellumet-bin"}, "This app  is the newest version. This app"},
        {"emptyDisplayName",
         {.displayName = QString(""), .name = QString("vellumet")},
         "  is the newest version.  checks"},
    };
    // Only the start of the message is compared, far enough to cover both places where the name
    // goes in.
    for (const auto& r : rows) {
        UpdaterRig rig(std::nullopt, r.info);
        EXPECT_TRUE(rig.updater->upToDateMessage().startsWith(QString::fromUtf8(r.upToDate)))
            << r.name << ": " << rig.updater->upToDateMessage().toStdString();
    }
    UpdaterRig rig(std::nullopt, {});
    EXPECT_EQ(rig.updater->failedMessage(), "Check your internet connection and try again. This "
                                            "app also checks on its own about once a day.");
}

// From a feed on 127.0.0.1 to the bar in the main window's top slot.
TEST(Updater, ALoopbackFeedReachesTheBar) {
    // The directory, the server and the network manager are declared before the controller, so
    // they outlive the updater that uses them.
    QTemporaryDir dir;
    LoopbackServer server;
    // Signs the release and also supplies the updater's public key below; the two have to come
    // from the same signer.
    const Signer signer;
    server.routes["/feed.json"] = {.body = feedJSON({releaseJSON({.version = "2.0"}, signer)})};
    auto network = localNetwork();
    auto badge = std::make_shared<FakeBadge>();
    UpdateBanner banner(
        {.badge = badge,
         .announcer = std::make_shared<FakeAnnouncer>(),
         .appInfo = {.displayName = QString("Vellumet"), .shortVersion = QString("1.4")}});
    banner.setHost(std::make_unique<UpdateBannerWindowHost>(banner, [](const QUrl&) {}));

    QWidget main;
    main.setObjectName("main");
    auto* layout = new QVBoxLayout(&main);
    auto* slot = new QVBoxLayout;
    layout->addLayout(slot);
    setUpdateBannerSlot(&main, slot);
    layout->addWidget(new QWidget, 1);
    main.resize(900, 600);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    auto recording = std::make_unique<upd::RecordingUserDriver>();
    // Taken before std::move(recording) empties the owner; valid only as long as the driver's new
    // owner keeps it.
    upd::RecordingUserDriver* standard = recording.get();
    upd::FeedUpdater* feedUpdater = nullptr;
    UpdateBannerController controller(UpdateBannerController::Options{
        .banner = &banner,
        .makeUpdater =
            [&](upd::UserDriver& driver) {
                // The offer depends on the running 1.4 being older than the feed's 2.0. Settings
                // go to an INI file in the temporary directory, so an earlier run cannot influence
                // this one.
                auto u = std::make_unique<upd::FeedUpdater>(
                    upd::FeedUpdaterConfiguration{.feedURL = server.url("/feed.json"),
                                                  .publicKey = signer.publicKey(),
                                                  .runningVersion = "1.4",
                                                  .settings = std::make_shared<QSettings>(
                                                      dir.filePath("s.ini"), QSettings::IniFormat),
                                                  .network = network.get(),
                                                  .allowsLocalAddresses = true},
                    driver);
                feedUpdater = u.get();
                return u;
            },
        .standard = std::move(recording)});
    // No manual check is made in this test: the offer follows from starting the framework, which
    // is why the standard driver must stay silent.
    ASSERT_TRUE(waitFor([&] { return banner.offer().has_value(); }));
    EXPECT_EQ(banner.offer()->version, "2.0");
    EXPECT_EQ(badge->shown, "1");
    EXPECT_TRUE(standard->calls.isEmpty()) << "no standard window for a scheduled offer";
    UpdateBannerHost& host = banner.host();
    ASSERT_TRUE(host.bar());
    // indexOf() gives -1 for a widget outside the layout, so 0 shows that the bar is in the slot
    // and comes first.
    EXPECT_EQ(slot->indexOf(qobject_cast<QWidget*>(host.bar())), 0);

    // The effects are asserted without a wait, so the session has to be closed and the badge
    // cleared before choose() returns.
    banner.choose(UpdateBannerChoice::later);
    EXPECT_FALSE(feedUpdater->sessionIsOpen()) << "Later answered the framework";
    EXPECT_EQ(badge->shown, std::nullopt);
}

} // namespace
