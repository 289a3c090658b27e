#include "banner/UpdateBannerWindowHost.h"
#include "models/AppModel.h"
#include "shell/AppDelegate.h"
#include "shell/MainWindow.h"
#include "shell/Menus.h"
#include "views/common/MotionPreference.h"
#include "views/main/MainWindowContent.h"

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
