/*
 * Fills the window's menu bar and routes its items to the models. Most items are a MenuCommand
 * given to addCommand(), which makes the action and records the pair in commands_; run() picks the
 * handler when one is triggered, and refresh() walks the same list to set what is enabled. The
 * exports, filters and toggles differ by compare mode and are rebuilt when it changes. Otherwise
 * the models' signals only bring the state of the existing items up to date, so the models stay
 * the one source of what the menus show.
 */
#include "views/menus/MenuCommands.h"

#include "base/Brand.h"
#include "models/RecentFiles.h"
#include "models/SheetModel.h"
#include "views/common/CommandKeys.h"
#include "views/common/CommandTables.h"
#include "views/moreapps/MoreAppsWindow.h"
#include "views/settings/SettingsWindow.h"
#include "window-utilities/commands/Brisvane.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>

namespace vellumet::views {

using models::AppModel;
using models::CompareMode;
using models::ExportKind;
using models::SheetExportKind;
using models::SheetModel;
using models::Side;
using models::ViewMode;

namespace {

// A menu shows "&" as a mnemonic mark unless it is doubled.
QString menuText(QString title) {
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

bool inSpreadsheets(const AppModel& model) {
    return model.compareMode() == CompareMode::spreadsheets;
}

// Runs a standard editing slot ("copy") of the focused widget, when it
// has one.
void forwardToFocus(const char* slot) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    // indexOfMethod() needs the signature with its brackets, "copy()", while invokeMethod() takes
    // the bare name, "copy". Looking first means a focused widget without the slot is left alone
    // and Qt prints no warning about a missing method.
    const QByteArray signature = QByteArray(slot) + "()";
    if (focus->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(focus, slot);
}

// "a.docx" or "a.docx → b.docx", as the window title names a pair.
QString recentTitle(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    return names.join(QStringLiteral(" → "));
}

// Both view commands work from spreadsheets too: the window goes to documents first, then the view
// is set. A value the model already holds is not written again.
void sideBySideOrInline(AppModel& model, ViewMode mode) {
    if (model.compareMode() != CompareMode::documents)
        model.setCompareMode(CompareMode::documents);
    if (model.mode() != mode)
        model.setMode(mode);
}

} // namespace

// The window is also the QObject parent and destroys this object with itself. The model and the
// recent files are held as plain pointers, so they must outlive it; `recent` may be null, and then
// the File menu has no "Open Recent".
MenuCommands::MenuCommands(AppModel* model, QMainWindow* window, models::RecentFiles* recent,
                           MenuHooks hooks)
    : QObject(window), model_(model), window_(window), recentFiles_(recent),
      hooks_(std::move(hooks)) {
    // Empty hooks get their defaults before any menu is built, because buildFileMenu() hands
    // closeWindow over by value. The other three are looked up through `this` when their command
    // runs.
    if (!hooks_.openSettings)
        hooks_.openSettings = [model] { openSettingsWindow(model); };
    if (!hooks_.closeWindow)
        hooks_.closeWindow = Trevanor::CloseWindowAction::performClose().run;
    // Closing the windows, unlike ending the event loop, sends each one a close event, which it
    // can still refuse.
    if (!hooks_.quit)
        hooks_.quit = [] { QApplication::closeAllWindows(); };
    if (!hooks_.about)
        hooks_.about = [this] {
            QString text = Brand::name;
            if (!QCoreApplication::applicationVersion().isEmpty())
                text += QStringLiteral(" ") + QCoreApplication::applicationVersion();
            QMessageBox::about(window_, QStringLiteral("About ") + Brand::name,
                               text.toHtmlEscaped());
        };

    // The menus stand in the bar in the order of these calls. rebuildModeItems() has to follow
    // them: it inserts in front of print_, fills show_ and filters_, and appends to changes_,
    // which the build methods set.
    buildFileMenu();
    buildEditMenu();
    buildChangesMenu();
    buildViewMenu();
    buildHelpMenu();
    rebuildModeItems();

    SheetModel* sheets = model_->sheets();
    connect(model_, &AppModel::compareModeChanged, this, &MenuCommands::rebuildModeItems);
    connect(model_, &AppModel::documentStateChanged, this, &MenuCommands::refresh);
    connect(model_, &AppModel::comparisonChanged, this, &MenuCommands::refresh);
    connect(model_, &AppModel::busyChanged, this, &MenuCommands::refresh);
    connect(sheets, &SheetModel::comparisonChanged, this, &MenuCommands::refresh);
    // A filter or an option changes ticks only, so these signals skip the enabled tests that
    // refresh() runs. A signal from the mode that is not shown is harmless, as refreshTicks()
    // reads the shown mode's model.
    for (auto signal : {&AppModel::filterChanged, &AppModel::optionsChanged})
        connect(model_, signal, this, &MenuCommands::refreshTicks);
    for (auto signal : {&SheetModel::filterChanged, &SheetModel::optionsChanged})
        connect(sheets, signal, this, &MenuCommands::refreshTicks);
}

MenuCommands::~MenuCommands() = default;

// Inserts in front of `before`, or at the end of the menu when that is null. An empty title makes
// a separator, which gets no entry in commands_ since it has nothing to run or enable; it is still
// returned, so a caller can keep it and delete it later. The menu owns the action either way.
QAction* MenuCommands::addCommand(QMenu* menu, const MenuCommand& command, QAction* before) {
    if (command.title.isEmpty()) {
        auto* separator = new QAction(menu);
        separator->setSeparator(true);
        menu->insertAction(before, separator);
        return separator;
    }
    auto* action = new QAction(menuText(command.title), menu);
    action->setShortcut(command.keys);
    menu->insertAction(before, action);
    // The handler holds its own copy of the command and so does not depend on the entry in
    // commands_, whose position shifts when rebuildExports() removes others.
    connect(action, &QAction::triggered, this, [this, command] { run(command); });
    commands_ << std::pair{action, command};
    return action;
}

// `both` takes precedence over the two mode handlers. A command without a handler for the shown
// mode does nothing.
void MenuCommands::run(const MenuCommand& command) {
    // The mode is read now, not when the menu was built.
    if (command.both)
        command.both(*model_);
    else if (!inSpreadsheets(*model_)) {
        if (command.documents)
            command.documents(*model_);
    } else if (command.spreadsheets)
        command.spreadsheets(*model_->sheets());
}

void MenuCommands::buildFileMenu() {
    file_ = window_->menuBar()->addMenu(QStringLiteral("&File"));
    file_->setObjectName(QStringLiteral("fileMenu"));
    // Both sides held, and no file being read for either.
    const auto canSwap = [](const AppModel& m) { return m.canSwap(); };
    const auto hasAny = [](const AppModel& m) { return m.hasAnyDocument(); };
    addCommand(file_, {.title = QStringLiteral("Choose Original…"),
                       .keys = QKeySequence(Qt::CTRL | Qt::Key_O),
                       .documents = [](AppModel& m) { m.choose(Side::original); },
                       .spreadsheets = [](SheetModel& s) { s.choose(Side::original); }});
    addCommand(file_, {.title = QStringLiteral("Choose Revised…"),
                       .keys = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
                       .documents = [](AppModel& m) { m.choose(Side::revised); },
                       .spreadsheets = [](SheetModel& s) { s.choose(Side::revised); }});
    if (recentFiles_)
        buildRecentMenu();
    addCommand(file_, {.title = QStringLiteral("Swap Original and Revised"),
                       .keys = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S),
                       .enabled = canSwap,
                       .documents = [](AppModel& m) { m.swap(); },
                       .spreadsheets = [](SheetModel& s) { s.swap(); }});
    // The model picks the mode's samples itself; the command only starts it.
    addCommand(file_, {.title = QStringLiteral("Try the Sample Documents"),
                       .sheetTitle = QStringLiteral("Try the Sample Workbooks"),
                       .both = [](AppModel& m) {
                           // Queued, so the loading starts from the event loop once the menu's
                           // trigger has returned. With the model as context object, Qt drops the
                           // call if the model is destroyed before then.
                           QMetaObject::invokeMethod(
                               &m, [&m] { m.loadSamples(); }, Qt::QueuedConnection);
                       }});
    addCommand(file_, {});
    addCommand(file_, {.title = QStringLiteral("New Comparison"),
                       .keys = QKeySequence(Qt::CTRL | Qt::Key_N),
                       .enabled = hasAny,
                       .documents = [](AppModel& m) { m.clear(); },
                       .spreadsheets = [](SheetModel& s) { s.clear(); }});
    addCommand(file_, {});

    compare_ = file_->addMenu(QStringLiteral("Compare"));
    modes_ = new QActionGroup(this);
    modes_->setExclusive(true);
    // These items are made once and keep the order of allCompareModes(), because refreshTicks()
    // matches item to mode by index.
    for (CompareMode mode : models::allCompareModes()) {
        QAction* item =
            compare_->addAction(mode == CompareMode::documents ? QStringLiteral("Documents")
                                                               : QStringLiteral("Spreadsheets"));
        item->setCheckable(true);
        modes_->addAction(item);
        // Choosing the item that is already ticked still triggers it, hence the comparison before
        // the write.
        connect(item, &QAction::triggered, this, [this, mode] {
            if (model_->compareMode() != mode)
                model_->setCompareMode(mode);
        });
    }

    addCommand(file_, {});
    // The exports stand where the platform's save group would, and "Close
    // Window" goes in front of them.
    auto* saveGroup = new QAction(file_);
    // Only marks a position in the menu, so it is never shown.
    saveGroup->setVisible(false);
    file_->addAction(saveGroup);
    Trevanor::Brisvane::attach({.close = {.run = hooks_.closeWindow}}, *file_, saveGroup, nullptr);
    // The export items go before this one, rebuilt with the mode.
    print_ = addCommand(file_, {.title = printTitle(),
                                .keys = QKeySequence(Qt::CTRL | Qt::Key_P),
                                .enabled = [](const AppModel& m) { return m.hasComparison(); },
                                .documents = [](AppModel& m) { m.printReport(); },
                                .spreadsheets = [](SheetModel& s) { s.printReport(); }});
    addCommand(file_, {});
    QAction* quit = addCommand(file_, {.title = QStringLiteral("Quit"),
                                       .keys = QKeySequence(Qt::CTRL | Qt::Key_Q),
                                       .both = [this](AppModel&) { hooks_.quit(); }});
    // The role lets Qt move the item into the application menu on macOS; "Settings…" and "About"
    // carry theirs for the same reason.
    quit->setMenuRole(QAction::QuitRole);
}

void MenuCommands::buildRecentMenu() {
    recent_ = file_->addMenu(QStringLiteral("Open Recent"));
    // A file may have gone since the list last changed.
    connect(recent_, &QMenu::aboutToShow, this, &MenuCommands::rebuildRecent);
    connect(recentFiles_, &models::RecentFiles::changed, this, &MenuCommands::rebuildRecent);
    // Both signals tell of later events, so the list is filled once now.
    rebuildRecent();
}

void MenuCommands::rebuildRecent() {
    // Also deletes the actions, which this menu owns, and their connections go with them.
    recent_->clear();
    const QList<QStringList> entries = recentFiles_->available();
    for (const QStringList& paths : entries) {
        QAction* item = recent_->addAction(menuText(recentTitle(paths)));
        item->setToolTip(paths.join(QLatin1Char('\n')));
        // The paths are captured by value, so the item still opens what it names if the stored
        // list changes while the menu is up.
        connect(item, &QAction::triggered, this, [this, paths] {
            QList<QUrl> urls;
            for (const QString& path : paths)
                urls << QUrl::fromLocalFile(path);
            // An entry takes the same way in as dropped files: one path gives one URL, a pair
            // gives two in stored order. The model decides what to do with them.
            model_->handleDrop(urls);
        });
    }
    if (!entries.isEmpty())
        recent_->addSeparator();
    QAction* clear = recent_->addAction(QStringLiteral("Clear Menu"));
    // Goes by entries(), not by the available() list shown above. When entries are stored but none
    // is available, the menu holds "Clear Menu" alone and it can still be chosen.
    clear->setEnabled(!recentFiles_->entries().isEmpty());
    connect(clear, &QAction::triggered, recentFiles_, &models::RecentFiles::clear);
}

void MenuCommands::buildEditMenu() {
    edit_ = window_->menuBar()->addMenu(QStringLiteral("&Edit"));
    edit_->setObjectName(QStringLiteral("editMenu"));
    // One row per item; a null title stands for a divider. The rows carry no enabled test, so the
    // items stay enabled whatever has the focus, and forwardToFocus() does nothing when the
    // focused widget lacks the slot.
    const struct {
        const char* title;
        QKeySequence::StandardKey keys;
        const char* slot;
    } editing[] = {
        {"Undo", QKeySequence::Undo, "undo"},
        {"Redo", QKeySequence::Redo, "redo"},
        {nullptr, QKeySequence::UnknownKey, nullptr},
        {"Cut", QKeySequence::Cut, "cut"},
        {"Copy", QKeySequence::Copy, "copy"},
        {"Paste", QKeySequence::Paste, "paste"},
        {"Select All", QKeySequence::SelectAll, "selectAll"},
    };
    for (const auto& row : editing) {
        if (!row.title) {
            addCommand(edit_, {});
            continue;
        }
        // The table is local, but `slot` points to a string literal, which lives as long as the
        // program, so copying the pointer into the handler is enough.
        addCommand(edit_, {.title = QString::fromLatin1(row.title),
                           .keys = QKeySequence(row.keys),
                           .both = [slot = row.slot](AppModel&) { forwardToFocus(slot); }});
    }
    addCommand(edit_, {});
    addCommand(edit_, {.title = QStringLiteral("Find in Changes"),
                       .keys = QKeySequence(Qt::CTRL | Qt::Key_F),
                       .documents = [](AppModel& m) { m.setFocusSearch(true); },
                       .spreadsheets = [](SheetModel& s) { s.setFocusSearch(true); }});
    addCommand(edit_, {});
    QAction* settings = addCommand(edit_, {.title = QStringLiteral("Settings…"),
                                           .keys = QKeySequence(Qt::CTRL | Qt::Key_Comma),
                                           .both = [this](AppModel&) { hooks_.openSettings(); }});
    settings->setMenuRole(QAction::PreferencesRole);
}

void MenuCommands::buildChangesMenu() {
    changes_ = window_->menuBar()->addMenu(QStringLiteral("&Changes"));
    changes_->setObjectName(QStringLiteral("changesMenu"));
    const auto compared = [](const AppModel& m) { return m.hasComparison(); };
    addCommand(changes_, {.title = QStringLiteral("Next Change"),
                          .keys = nextChangeKeys(),
                          .enabled = compared,
                          .documents = [](AppModel& m) { m.move(+1); },
                          .spreadsheets = [](SheetModel& s) { s.step(+1); }});
    addCommand(changes_, {.title = QStringLiteral("Previous Change"),
                          .keys = previousChangeKeys(),
                          .enabled = compared,
                          .documents = [](AppModel& m) { m.move(-1); },
                          .spreadsheets = [](SheetModel& s) { s.step(-1); }});
    addCommand(changes_, {});
    // Stays empty until rebuildFilters() fills it with the shown mode's filters.
    show_ = changes_->addMenu(QStringLiteral("Show"));
    filters_ = new QActionGroup(this);
    filters_->setExclusive(true);
    // rebuildToggles() appends to the end of the menu, so the toggles stand under this divider
    // only while it is the last entry made here.
    togglesAnchor_ = addCommand(changes_, {});
}

void MenuCommands::buildViewMenu() {
    view_ = window_->menuBar()->addMenu(QStringLiteral("&View"));
    view_->setObjectName(QStringLiteral("viewMenu"));
    // Given as `both` so that they also act while spreadsheets are shown; with a document handler
    // alone, run() would do nothing there.
    addCommand(view_, {.title = QStringLiteral("Side by Side"),
                       .keys = sideBySideKeys(),
                       .both = [](AppModel& m) { sideBySideOrInline(m, ViewMode::sideBySide); }});
    addCommand(view_, {.title = QStringLiteral("Inline Redline"),
                       .keys = inlineRedlineKeys(),
                       .both = [](AppModel& m) { sideBySideOrInline(m, ViewMode::inline_); }});
}

void MenuCommands::buildHelpMenu() {
    help_ = window_->menuBar()->addMenu(QStringLiteral("&Help"));
    help_->setObjectName(QStringLiteral("helpMenu"));
    QAction* about = addCommand(help_, {.title = QStringLiteral("About ") + Brand::name,
                                        .both = [this](AppModel&) { hooks_.about(); }});
    about->setMenuRole(QAction::AboutRole);
    moreApps_ = addCommand(help_, {.title = MoreAppsKit::MoreAppsListView::menuTitle(),
                                   .both = [](AppModel&) { openMoreAppsWindow(); }});
}

// Each item goes directly in front of moreApps_, so that one stays last and the added ones keep
// the order of the calls: adding "First" and then "Second" gives About, First, Second, then the
// more-apps item.
QAction* MenuCommands::addHelpItem(const QString& title, std::function<void()> run) {
    return addCommand(help_, {.title = title, .both = [run](AppModel&) { run(); }}, moreApps_);
}

// refresh() comes last: new exports start enabled and new filters and toggles unticked, until it
// reads the models. It also needs toggles_ to match the shown mode already, since refreshTicks()
// indexes into it.
void MenuCommands::rebuildModeItems() {
    rebuildExports();
    rebuildFilters();
    rebuildToggles();
    refresh();
}

void MenuCommands::rebuildExports() {
    // The entry leaves commands_ before the action is deleted; otherwise the next refresh() would
    // use a dangling pointer. For the divider no entry matches, and it is only deleted.
    const auto forget = [this](QAction* action) {
        commands_.removeIf([action](const auto& entry) { return entry.first == action; });
        delete action;
    };
    // The exchange leaves exports_ empty for the new items while the loop walks the old list.
    for (QAction* action : std::exchange(exports_, {}))
        forget(action);
    const QString prefix = QStringLiteral("Export ");
    if (inSpreadsheets(*model_)) {
        // Inserting each in front of print_ keeps the order of the kinds, so two kinds read first,
        // second, divider, Print. The enabled test asks for this mode's own comparison.
        for (SheetExportKind kind : models::allSheetExportKinds())
            exports_ << addCommand(
                file_,
                {.title = prefix + exportTitle(kind),
                 .keys = exportKeys(kind),
                 .enabled = [](const AppModel& m) { return m.sheets()->comparison() != nullptr; },
                 .spreadsheets = [kind](SheetModel& s) { s.export_(kind); }},
                print_);
    } else {
        for (ExportKind kind : models::allExportKinds())
            exports_ << addCommand(
                file_,
                {.title = prefix + exportTitle(kind),
                 .keys = exportKeys(kind),
                 .enabled = [](const AppModel& m) { return m.comparison() != nullptr; },
                 .documents = [kind](AppModel& m) { m.export_(kind); }},
                print_);
    }
    // The closing divider is kept with the exports, so the next rebuild removes it too and
    // dividers do not pile up.
    exports_ << addCommand(file_, {}, print_);
}

void MenuCommands::rebuildFilters() {
    // actions() returns a copy, so the loop may delete as it goes. A deleted QAction takes itself
    // out of the group and out of the submenu.
    for (QAction* action : filters_->actions())
        delete action;
    const bool sheets = inSpreadsheets(*model_);
    const qsizetype count = sheets ? allSheetFilters().size() : allChangeFilters().size();
    // An item's index is its filter's position in the mode's list; the handler below and
    // refreshTicks() both rely on that.
    for (qsizetype i = 0; i < count; ++i) {
        const QString title = sheets ? label(allSheetFilters()[i]) : label(allChangeFilters()[i]);
        QAction* item = show_->addAction(menuText(title));
        item->setCheckable(true);
        filters_->addAction(item);
        connect(item, &QAction::triggered, this, [this, i, sheets] {
            // The item belongs to the mode it was built for.
            if (sheets) {
                const SheetFilter filter = allSheetFilters()[i];
                if (model_->sheets()->filter() != filter)
                    model_->sheets()->setFilter(filter);
            } else {
                const ChangeFilter filter = allChangeFilters()[i];
                if (model_->filter() != filter)
                    model_->setFilter(filter);
            }
        });
    }
}

// The toggles go into toggles_ and not into commands_, so refresh() never disables them; only
// their ticks follow the models.
void MenuCommands::rebuildToggles() {
    for (QAction* action : std::exchange(toggles_, {}))
        delete action;
    if (inSpreadsheets(*model_)) {
        for (const SheetToggle& toggle : sheetToggles()) {
            QAction* item = new QAction(menuText(toggle.title), changes_);
            item->setCheckable(true);
            changes_->addAction(item);
            // `flag` is a pointer to the option's member. The options are read when the item is
            // triggered, not when it is built, so flags changed elsewhere in the meantime are kept
            // and just this one takes the new tick, `on`.
            connect(item, &QAction::triggered, this, [this, flag = toggle.flag](bool on) {
                SheetCompareOptions options = model_->sheets()->options();
                options.*flag = on;
                model_->sheets()->setOptions(options);
            });
            toggles_ << item;
        }
        return;
    }
    for (const DocumentToggle& toggle : documentToggles()) {
        // refreshTicks() skips rows by the same test. The two must stay alike, or ticks would land
        // on the wrong items.
        if (!toggle.inChangesMenu)
            continue;
        QAction* item = new QAction(menuText(toggle.title), changes_);
        item->setCheckable(true);
        changes_->addAction(item);
        connect(item, &QAction::triggered, this, [this, flag = toggle.flag](bool on) {
            CompareOptions options = model_->options();
            options.*flag = on;
            model_->setOptions(options);
        });
        toggles_ << item;
    }
}

void MenuCommands::refresh() {
    const bool sheets = inSpreadsheets(*model_);
    for (const auto& [action, command] : commands_) {
        // A command without a test is always enabled. The tests take the app model in both modes
        // and reach the spreadsheets through it.
        action->setEnabled(!command.enabled || command.enabled(*model_));
        // Only a command with a second title is renamed; the others keep the text they were made
        // with.
        if (!command.sheetTitle.isEmpty())
            action->setText(menuText(sheets ? command.sheetTitle : command.title));
    }
    refreshTicks();
}

// Copies the models' state into the ticks. setChecked() emits toggled but not triggered, and the
// handlers listen to triggered alone, so nothing is written back to the models from here.
void MenuCommands::refreshTicks() {
    const bool sheets = inSpreadsheets(*model_);
    const QList<QAction*> modes = modes_->actions();
    for (qsizetype i = 0; i < modes.size(); ++i)
        modes[i]->setChecked(models::allCompareModes()[i] == model_->compareMode());

    const QList<QAction*> filters = filters_->actions();
    // indexOf() gives -1 for a filter outside the list, which matches no item. For the third
    // filter it gives 2, and the item at index 2 is ticked.
    const qsizetype current = sheets ? allSheetFilters().indexOf(model_->sheets()->filter())
                                     : allChangeFilters().indexOf(model_->filter());
    for (qsizetype i = 0; i < filters.size(); ++i)
        filters[i]->setChecked(i == current);

    // Counts items, not table rows, and needs toggles_ to have been built for the shown mode,
    // since nothing here checks its length.
    qsizetype index = 0;
    if (sheets) {
        for (const SheetToggle& toggle : sheetToggles())
            toggles_[index++]->setChecked(model_->sheets()->options().*(toggle.flag));
        return;
    }
    // With rows shown, left out, shown, toggles_ holds two items: the first row takes index 0, the
    // second takes none and the third takes index 1.
    for (const DocumentToggle& toggle : documentToggles())
        if (toggle.inChangesMenu)
            toggles_[index++]->setChecked(model_->options().*(toggle.flag));
}

} // namespace vellumet::views
