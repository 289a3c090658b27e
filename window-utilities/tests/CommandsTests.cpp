/*
 * Checks the close command, the File and Help menu items that attach() builds, and a window's own
 * close action, using real widgets and menus. Counters and a window that can refuse stand at the
 * receiving end, so the effect of a trigger is read from a count, from visibility or from the
 * menu's list of actions. The close command works on the active window, so its tests set that
 * explicitly first.
 */
#include "window-utilities/commands/Brisvane.h"
#include "window-utilities/commands/CloseWindowAction.h"
#include "window-utilities/commands/MenuHelp.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace vellumet::Trevanor;

namespace {

// A window whose closeEvent() can refuse, as one holding unsaved work does.
class RefusingWindow : public QWidget {
public:
    bool refuse = false;

protected:
    // The base handler is not called: a QCloseEvent arrives accepted, so doing nothing lets the
    // window close, and ignore() is what keeps it open.
    void closeEvent(QCloseEvent* event) override {
        if (refuse)
            event->ignore();
    }
};

std::unique_ptr<QWidget> shownWindow() {
    auto window = std::make_unique<RefusingWindow>();
    window->resize(200, 100);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

TEST(CloseWindowAction, ClosesTheActiveWindowAsItsCloseButtonWould) {
    auto first = shownWindow();
    auto second = shownWindow();
    QApplication::setActiveWindow(second.get());
    ASSERT_EQ(QApplication::activeWindow(), second.get());

    // shownWindow() returns the base type; the cast is valid because the object it builds is a
    // RefusingWindow.
    static_cast<RefusingWindow*>(second.get())->refuse = true;
    CloseWindowAction::performClose().run();
    EXPECT_TRUE(second->isVisible()) << "a refused close keeps the window";

    static_cast<RefusingWindow*>(second.get())->refuse = false;
    CloseWindowAction::performClose().run();
    EXPECT_FALSE(second->isVisible());
    EXPECT_TRUE(first->isVisible()) << "only the active window closes";
}

TEST(CloseWindowAction, DoesNothingWithoutAnActiveWindow) {
    auto window = shownWindow();
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    CloseWindowAction::performClose().run();
    EXPECT_TRUE(window->isVisible()) << "no fallback to another window";
}

// A File menu with an export group and a Help menu with the platform's item.
struct Menus {
    QMenu file;
    // Members are initialized in the order they are declared, so each menu must come before the
    // action it creates. The menu owns that action.
    QAction* exportGroup = file.addAction("Export Report…");
    QMenu help;
    QAction* platformItem = help.addAction("Search");
};

TEST(Brisvane, PutsCloseWindowBeforeTheExportGroupAndLeavesHelpAlone) {
    Menus menus;
    int closes = 0;
    const auto attached = Brisvane::attach({.close = {.run = [&] { ++closes; }}}, menus.file,
                                           menus.exportGroup, &menus.help);

    ASSERT_NE(attached.closeWindow, nullptr);
    // No help was passed in, so no item is made and the Help menu keeps the platform's own.
    EXPECT_EQ(attached.help, nullptr);
    const QList<QAction*> items = menus.file.actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], attached.closeWindow);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2], menus.exportGroup);
    EXPECT_EQ(attached.closeWindow->text(), "Close Window");
    EXPECT_EQ(attached.closeWindow->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(menus.help.actions(), QList<QAction*>{menus.platformItem});

    attached.closeWindow->trigger();
    EXPECT_EQ(closes, 1);
}

TEST(Brisvane, AHelpItemReplacesTheHelpMenu) {
    Menus menus;
    int helps = 0;
    MenuHelp help{
        .appName = "Vellumet", .shortcut = QKeySequence(Qt::Key_F1), .action = [&] { ++helps; }};
    const auto attached =
        Brisvane::attach({.close = CloseWindowAction::performClose(),
                          .help = help,
                          .helpItems = [](QMenu& menu) { menu.addAction("Release Notes"); }},
                         menus.file, nullptr, &menus.help);

    EXPECT_EQ(menus.file.actions().back(), attached.closeWindow) << "no export group: at the end";
    const QList<QAction*> items = menus.help.actions();
    // The platform's "Search" is gone: the help item comes first, followed by what helpItems adds.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], attached.help);
    EXPECT_EQ(items[0]->text(), "Vellumet Help");
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(items[1]->text(), "Release Notes");
    attached.help->trigger();
    EXPECT_EQ(helps, 1);

    // The page's action is only built and never run here, so the test does not open the address.
    const MenuHelp page = MenuHelp::page(QUrl("https://example.com/help"), "Vellumet");
    EXPECT_EQ(page.appName, "Vellumet");
    EXPECT_FALSE(page.shortcut.has_value());
}

TEST(Brisvane, HelpTitleInBothLanguages) {
    EXPECT_EQ(helpTitle("Vellumet", "en"), "Vellumet Help");
    EXPECT_EQ(helpTitle("Vellumet", "es"), "Ayuda de Vellumet");
    // "fr" is neither of the two languages and takes the English word order.
    EXPECT_EQ(helpTitle("Vellumet", "fr"), "Vellumet Help");
}

TEST(Brisvane, AWindowsOwnCloseWindowClosesOnlyIt) {
    auto window = shownWindow();
    QAction* close = closeWindowAction(*window);
    EXPECT_TRUE(window->actions().contains(close));
    // The test activates no window first: the action was made for this window, while
    // performClose() looks for the active one.
    close->trigger();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
