#pragma once

// The main window's menu bar: File, Edit, Changes, View and Help, built
// from tables of commands (title, keys, enabling rule, document action,
// spreadsheet action). Most commands exist once and act on the model of
// the current mode, read when the command runs: AppModel in document mode,
// its SheetModel in spreadsheet mode. The commands keep no state; the
// models do the work and report their own failures.
//
// Titles, ticks and enabled states follow the models' signals as they
// change, not only when a menu opens, so a disabled command's keys stay
// blocked while it is disabled. The parts that differ by mode (the export
// items, the "Show" choice and the on/off options) are rebuilt when the
// mode changes. Choices are exclusive groups: choosing the current mode or
// filter does nothing. An on/off item writes the mode's whole options
// record back with one flag changed.
//
// There is no application menu on this platform: "Settings…" is in Edit,
// and Help holds "About", the items added by addHelpItem and the other-apps
// window's item. The keys are
// window shortcuts of the main window; windows of their own (settings,
// other apps) carry their own "Close Window". Main thread only; the object
// lives as long as the window whose menu bar it fills.

#include "models/AppModel.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;

namespace vellumet::models {
class RecentFiles;
class SheetModel;
} // namespace vellumet::models

namespace vellumet::views {

// One command of a menu table; a row without a title is a separator.
struct MenuCommand {
    QString title{};
    // The title in spreadsheet mode, when it differs.
    QString sheetTitle{};
    QKeySequence keys{};
    // None: always enabled.
    std::function<bool(const models::AppModel&)> enabled{};
    // What runs in each mode; a mode without its action does nothing.
    std::function<void(models::AppModel&)> documents{};
    std::function<void(models::SheetModel&)> spreadsheets{};
    // What runs whatever the mode, in place of the two.
    std::function<void(models::AppModel&)> both{};
};

// What the commands reach outside the models; each has a default.
struct MenuHooks {
    // Default: the settings window of `model`.
    std::function<void()> openSettings{};
    // Default: the window utilities' ordinary close of the active window.
    std::function<void()> closeWindow{};
    // Default: closes every window, which quits.
    std::function<void()> quit{};
    // Default: the about box of the main window.
    std::function<void()> about{};
};

class MenuCommands : public QObject {
    Q_OBJECT

public:
    // Fills `window`'s menu bar. `recent` may be none: no "Open Recent".
    MenuCommands(models::AppModel* model, QMainWindow* window, models::RecentFiles* recent,
                 MenuHooks hooks = {});
    ~MenuCommands() override;

    QMenu* fileMenu() const { return file_; }
    QMenu* editMenu() const { return edit_; }
    QMenu* changesMenu() const { return changes_; }
    QMenu* viewMenu() const { return view_; }
    QMenu* helpMenu() const { return help_; }
    // Null without RecentFiles.
    QMenu* recentMenu() const { return recent_; }

    // Adds an always enabled item to Help: after "About" and the items
    // added before it, ahead of the other-apps item.
    QAction* addHelpItem(const QString& title, std::function<void()> run);

private:
    QAction* addCommand(QMenu* menu, const MenuCommand& command, QAction* before = nullptr);
    void run(const MenuCommand& command);
    void buildFileMenu();
    void buildEditMenu();
    void buildChangesMenu();
    void buildViewMenu();
    void buildHelpMenu();
    void buildRecentMenu();
    void rebuildRecent();
    // The items that differ by mode.
    void rebuildModeItems();
    void rebuildExports();
    void rebuildFilters();
    void rebuildToggles();
    void refresh();
    void refreshTicks();

    models::AppModel* model_;
    QPointer<QMainWindow> window_;
    models::RecentFiles* recentFiles_;
    MenuHooks hooks_;

    QMenu* file_ = nullptr;
    QMenu* edit_ = nullptr;
    QMenu* changes_ = nullptr;
    QMenu* view_ = nullptr;
    QMenu* help_ = nullptr;
    QMenu* recent_ = nullptr;
    QMenu* compare_ = nullptr;
    QMenu* show_ = nullptr;

    // Every table command with its action, for the enabled states and the
    // titles.
    QList<std::pair<QAction*, MenuCommand>> commands_;
    QActionGroup* modes_ = nullptr;
    QActionGroup* filters_ = nullptr;
    QList<QAction*> exports_;
    QList<QAction*> toggles_;
    // Where the rebuilt items go: the export items before the print item,
    // the on/off items after the last divider of Changes.
    QAction* print_ = nullptr;
    QAction* togglesAnchor_ = nullptr;
    QAction* moreApps_ = nullptr;
};

} // namespace vellumet::views
