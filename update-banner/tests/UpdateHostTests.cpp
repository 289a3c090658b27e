/*
 * Tests the real window host: which window carries the bar, how the bar is attached, and when it
 * moves. Offers go in through a banner that owns the host, and the tests then activate, close,
 * resize or minimise real windows and ask the host where the bar is. Activation decides the
 * choice, so windows are activated before an offer is presented. Some reactions wait for the event
 * loop, hence the short waits before the checks.
 */
#include "BannerFakes.h"
#include "update-banner/banner/UpdateBannerView.h"
#include "update-banner/banner/UpdateBannerWindowHost.h"
#include "update-banner/framework/StandardUserDriver.h"

#include <QCloseEvent>
#include <QDialog>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace vellumet::UpdateBannerKit;
using namespace vellumet::UpdateBannerKit::testing;

namespace {

// A banner over the real window host; windows are the test's.
struct HostRig {
    std::shared_ptr<FakeBadge> badge = std::make_shared<FakeBadge>();
    UpdateBanner banner{
        {.badge = badge,
         .announcer = std::make_shared<FakeAnnouncer>(),
         .appInfo = {.displayName = QString("Vellumet"), .shortVersion = QString("1.4")}}};
    // The constructor below hands this object to the banner, which owns it from then on; the
    // pointer is kept for questions. It takes the banner by reference, so the banner must be
    // declared first.
    UpdateBannerWindowHost* host = new UpdateBannerWindowHost(banner, [](const QUrl&) {});
    HostRig() { banner.setHost(std::unique_ptr<UpdateBannerHost>(host)); }
    // Drops the host while the banner it refers to is still whole.
    ~HostRig() { banner.setHost(nullptr); }
};

// A failed ASSERT leaves just this helper, not the calling test, which goes on to its own checks.
void activate(QWidget& w) {
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Closing such a window hides it without deleting it, so a test can close one and still hold it.
std::unique_ptr<QWidget> window(const QString& name = {}, QSize size = {800, 600}) {
    auto w = std::make_unique<QWidget>();
    w->setObjectName(name);
    w->resize(size);
    w->show();
    return w;
}

// The main window's shape: the top slot above the content.
struct MainWindow : QMainWindow {
    QVBoxLayout* slot = new QVBoxLayout;
    MainWindow() {
        setObjectName("main");
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        layout->addLayout(slot);
        // The stretch gives spare height to the content, so the slot takes no more than the bar
        // needs.
        layout->addWidget(new QWidget, 1);
        setCentralWidget(central);
        setUpdateBannerSlot(this, slot);
        resize(800, 600);
        show();
    }
};
std::unique_ptr<MainWindow> mainWindow() {
    return std::make_unique<MainWindow>();
}

// A window with a registered slot gets the bar inside its layout. Another window gets it as a
// child laid over the top edge, as wide as the window.
TEST(UpdateHost, TheTopSlotOrAnOverlay) {
    HostRig rig;
    auto main = mainWindow();
    activate(*main);
    rig.banner.present(offer(), {});
    ASSERT_EQ(rig.host->window(), main.get());
    auto* view = qobject_cast<UpdateBannerView*>(rig.host->bar());
    ASSERT_TRUE(view);
    EXPECT_EQ(main->slot->indexOf(view), 0);
    EXPECT_GE(view->height(), UpdateBannerView::minHeight);
    EXPECT_TRUE(view->isVisible());
    rig.banner.choose(UpdateBannerChoice::later);
    EXPECT_EQ(rig.host->window(), nullptr);
    EXPECT_FALSE(rig.host->isObserving());

    // The main window is still open, but the newly activated one is chosen for the next offer.
    auto plain = window("", {700, 400});
    activate(*plain);
    rig.banner.present(offer(), {});
    ASSERT_EQ(rig.host->window(), plain.get());
    view = qobject_cast<UpdateBannerView*>(rig.host->bar());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->parentWidget(), plain.get());
    EXPECT_EQ(view->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(view->width(), 700);
    plain->resize(900, 500);
    EXPECT_EQ(view->width(), 900) << "pinned to the top edge through resizes";
    EXPECT_GE(view->height(), UpdateBannerView::minHeight);
}

TEST(UpdateHost, ClosingTheCarrierMovesTheBarAfterTheClose) {
    HostRig rig;
    auto other = window("other");
    auto carrier = window("carrier");
    // The order matters: the carrier is activated last, so it is chosen, and the other window is
    // left to take over.
    activate(*other);
    activate(*carrier);
    rig.banner.present(offer(), {});
    ASSERT_EQ(rig.host->window(), carrier.get());

    auto third = window("third");
    activate(*third);
    EXPECT_EQ(rig.host->window(), carrier.get()) << "a newly active window does not take it";
    third->close();
    QTest::qWait(20);
    EXPECT_EQ(rig.host->window(), carrier.get()) << "another window closing leaves it";

    carrier->close();
    // Two steps: the bar leaves at once with the closing window and reaches the next one only
    // after the event loop has run.
    EXPECT_EQ(rig.host->window(), nullptr);
    QTest::qWait(20);
    EXPECT_EQ(rig.host->window(), other.get());
}

// Asking a window to close is not enough to move the bar, since the window may refuse. Comparing
// the pointers shows that the bar was kept, not rebuilt.
TEST(UpdateHost, ARefusedCloseKeepsTheBar) {
    struct Refusing : QWidget {
        void closeEvent(QCloseEvent* e) override { e->ignore(); }
    } refusing;
    refusing.resize(800, 600);
    refusing.show();
    HostRig rig;
    activate(refusing);
    rig.banner.present(offer(), {});
    auto* bar = rig.host->bar();
    refusing.close();
    QTest::qWait(20);
    EXPECT_EQ(rig.host->window(), &refusing);
    EXPECT_EQ(rig.host->bar(), bar);
}

TEST(UpdateHost, MinimisingTheOnlyWindowRemovesTheBarAndRestoringBringsItBack) {
    HostRig rig;
    auto only = window("only");
    activate(*only);
    rig.banner.present(offer(), {});
    ASSERT_EQ(rig.host->window(), only.get());
    only->showMinimized();
    QTest::qWait(20);
    // The banner still holds the offer while no window can carry it, so restoring the window
    // brings the bar back without a new present.
    EXPECT_EQ(rig.host->window(), nullptr);
    EXPECT_FALSE(rig.host->hasBestWindow());
    only->showNormal();
    activate(*only);
    EXPECT_EQ(rig.host->window(), only.get());
}

TEST(UpdateHost, AfterStopNothingMoves) {
    HostRig rig;
    auto a = window("a");
    auto b = window("b");
    activate(*a);
    rig.banner.present(offer(), {});
    // Stopped directly on the host. Activating b and closing a would otherwise be reasons to place
    // the bar again.
    rig.host->stop();
    activate(*b);
    a->close();
    QTest::qWait(20);
    EXPECT_EQ(rig.host->window(), nullptr);
    EXPECT_EQ(rig.host->bar(), nullptr);
}

TEST(UpdateHost, TheFrameworksWindowsAreNeverChosenAndAreCentred) {
    HostRig rig;
    auto plain = window("plain", {500, 400});
    QDialog updaterWindow(nullptr, Qt::Window);
    updaterWindow.setProperty(vellumet::upd::updateFrameworkWindowProperty, true);
    updaterWindow.show();
    activate(updaterWindow);
    // A frame of 400 × 300, whatever the window system draws around it.
    updaterWindow.resize(QSize(400, 300) -
                         (updaterWindow.frameGeometry().size() - updaterWindow.geometry().size()));
    // The position expected below depends on this exact outer size, title bar and borders
    // included.
    ASSERT_EQ(updaterWindow.frameGeometry().size(), QSize(400, 300));
    EXPECT_TRUE(rig.host->candidate(&updaterWindow).isUpdaterWindow);
    EXPECT_EQ(rig.host->bestWindow(), plain.get());

    // Put at a known place, so a stray move would show.
    plain->move(7, 9);
    rig.host->centerUpdaterWindows(QRect(0, 0, 1001, 700));
    // Half the space left over: (1001 − 400) / 2 = 300.5, which lands on 301, and (700 − 300) / 2
    // = 200.
    EXPECT_EQ(updaterWindow.frameGeometry().topLeft(), QPoint(301, 200));
    EXPECT_EQ(plain->pos(), QPoint(7, 9)) << "only the framework's windows move";
}

TEST(UpdateHost, WhatMakesAWindowACandidate) {
    HostRig rig;
    auto main = mainWindow();
    activate(*main);
    const UpdateWindowCandidate c = rig.host->candidate(main.get());
    EXPECT_TRUE(c.isMain && c.canBecomeMain && c.isKey && c.isVisible && c.isNormalLevel &&
                c.hasTitleBar);
    EXPECT_FALSE(c.isPanel || c.isSheet || c.isMiniaturized || c.isUpdaterWindow);

    // This window and the next two are never shown: the traits checked come from their window
    // flags, modality and parent.
    QWidget tool(nullptr, Qt::Tool);
    EXPECT_TRUE(rig.host->candidate(&tool).isPanel);
    QWidget onTop(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    EXPECT_FALSE(rig.host->candidate(&onTop).isNormalLevel);
    EXPECT_FALSE(rig.host->candidate(&onTop).hasTitleBar);
    // A window-modal dialog with a parent counts as a sheet and cannot be a main window, so the
    // bar does not belong on it.
    QDialog sheet(main.get());
    sheet.setWindowModality(Qt::WindowModal);
    EXPECT_TRUE(rig.host->candidate(&sheet).isSheet);
    EXPECT_FALSE(rig.host->candidate(&sheet).canBecomeMain);
}

} // namespace
