#include "models/AppModel.h"
#include "shell/AppDelegate.h"
#include "shell/MainWindow.h"
#include "shell/Menus.h"
#include "update-banner/banner/UpdateBannerWindowHost.h"
#include "views/common/MotionPreference.h"
#include "views/main/MainWindowContent.h"
#include "views/moreapps/MoreAppsWindow.h"
#include "views/settings/SettingsWindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::shell;
using namespace vellumet::UpdateBannerKit;

namespace {

// Long enough for a window to lay out again on a loaded machine; the wait
// ends as soon as the layout is there.
constexpr int kLayoutWaitMs = 2000;

struct NoBadge : DockBadge {
    std::optional<QString> label() const override { return std::nullopt; }
    void setLabel(const std::optional<QString>&) override {}
};

struct Window {
    models::AppModel model{/*persist=*/false};
    MainWindow window{&model, nullptr,
                      std::make_shared<views::FixedMotionPreference>(views::Motion::reduced)};
};

TEST(UpdateWiring, TheBarTakesTheMainWindowsTopSlot) {
    Window w;
    ASSERT_EQ(updateBannerSlot(&w.window), w.window.topBarSlot());
    UpdateBanner banner(
        {.badge = std::make_shared<NoBadge>(),
         .appInfo = {.displayName = QString("Vellumet"), .shortVersion = QString("1.4")}});
    banner.setHost(std::make_unique<UpdateBannerWindowHost>(banner, [](const QUrl&) {}));
    w.window.show();
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    banner.present({.appName = "Vellumet", .version = "2.0", .currentVersion = "1.4"}, {});
    auto* bar = qobject_cast<QWidget*>(banner.host().bar());
    ASSERT_TRUE(bar);
    EXPECT_EQ(w.window.topBarSlot()->indexOf(bar), 0);
    EXPECT_TRUE(bar->isVisible());
    QTest::qWait(20); // the window lays out again
    EXPECT_EQ(bar->width(), w.window.centralWidget()->width()) << "full width";
    EXPECT_GE(w.window.content()->y(), bar->height()) << "above the content";
    if (!qEnvironmentVariableIsEmpty("VELLUMET_UPDATE_BAR_PICTURE"))
        w.window.grab().save(qEnvironmentVariable("VELLUMET_UPDATE_BAR_PICTURE"));
    banner.choose(UpdateBannerChoice::later);
    EXPECT_EQ(banner.host().bar(), nullptr);
}

// Where a window's content sits, in the window's coordinates.
QRect placeIn(QWidget* window, QWidget* content) {
    return {content->mapTo(window, QPoint(0, 0)), content->size()};
}

// Every window that may carry the bar gives it its own room at the top: the
// content moves down by the bar's height (a window of fixed size grows
// instead of squeezing it) and is back where it was once the bar goes.
TEST(UpdateWiring, TheBarPushesEachWindowsContentDown) {
    Window w;
    UpdateBanner banner(
        {.badge = std::make_shared<NoBadge>(),
         .appInfo = {.displayName = QString("Vellumet"), .shortVersion = QString("1.4")}});
    banner.setHost(std::make_unique<UpdateBannerWindowHost>(banner, [](const QUrl&) {}));
    w.window.show();
    const struct {
        const char* name;
        std::function<QWidget*()> open;
        std::function<QWidget*(QWidget*)> content;
        bool fixedSize;
    } rows[] = {
        {"main", [&] { return &w.window; }, [&](QWidget*) { return w.window.content(); }, false},
        {"settings", // with the main window minimised, as a user met it
         [&]() -> QWidget* {
             w.window.showMinimized();
             return views::openSettingsWindow(&w.model);
         },
         [](QWidget* window) { return static_cast<views::SettingsWindow*>(window)->view(); }, true},
        {"moreApps", [] { return views::openMoreAppsWindow(); },
         [](QWidget* window) { return window->findChild<views::MoreAppsView*>(); }, true},
    };
    const QString pictures = qEnvironmentVariable("VELLUMET_UPDATE_BAR_PICTURES");
    for (const auto& r : rows) {
        QWidget* window = r.open();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << r.name;
        QWidget* content = r.content(window);
        ASSERT_TRUE(content) << r.name;
        QTest::qWait(20);
        const QRect before = placeIn(window, content);
        const QSize windowBefore = window->size();

        banner.present({.appName = "Vellumet", .version = "2.0", .currentVersion = "1.4"}, {});
        ASSERT_EQ(banner.host().carrierFrame(), window->frameGeometry()) << r.name;
        auto* bar = qobject_cast<QWidget*>(banner.host().bar());
        ASSERT_TRUE(bar) << r.name;
        // The window lays out again when its events come round; a loaded
        // machine may take longer than a fixed wait. The checks below say
        // what a wait that runs out missed.
        static_cast<void>(QTest::qWaitFor(
            [&] { return placeIn(window, content).top() == before.top() + bar->height(); },
            kLayoutWaitMs));
        const QRect with = placeIn(window, content);
        const QRect barRect = placeIn(window, bar);
        EXPECT_TRUE(bar->isVisible()) << r.name;
        EXPECT_FALSE(barRect.intersects(with)) << r.name << ": the bar covers the content";
        EXPECT_EQ(barRect.width(), window->width()) << r.name;
        EXPECT_EQ(with.top(), before.top() + bar->height()) << r.name;
        EXPECT_EQ(with.width(), before.width()) << r.name;
        if (r.fixedSize) {
            EXPECT_EQ(with.size(), before.size()) << r.name << ": the content keeps its size";
            EXPECT_EQ(window->height(), windowBefore.height() + bar->height()) << r.name;
        }
        if (!pictures.isEmpty())
            window->grab().save(QString("%1/window-%2.png").arg(pictures, r.name));

        banner.choose(UpdateBannerChoice::later);
        static_cast<void>(QTest::qWaitFor(
            [&] { return placeIn(window, content) == before && window->size() == windowBefore; },
            kLayoutWaitMs));
        EXPECT_EQ(placeIn(window, content), before) << r.name;
        EXPECT_EQ(window->size(), windowBefore) << r.name;
        if (window != &w.window)
            window->close();
    }
}

TEST(UpdateWiring, HelpChecksForUpdatesAndLaunchingStartsTheUpdater) {
    Window w;
    installMenus(w.window);
    auto* help = w.window.menuBar()->findChild<QMenu*>("helpMenu");
    ASSERT_TRUE(help);
    QStringList titles;
    for (QAction* a : help->actions())
        titles << a->text();
    EXPECT_EQ(titles, QStringList({"About Vellumet", "Check for Updates…", "More Linux Apps…"}));

    AppDelegate delegate(&w.window);
    int started = 0;
    delegate.setStartUpdater([&] { ++started; });
    delegate.applicationDidFinishLaunching({});
    EXPECT_EQ(started, 1);
}

} // namespace
