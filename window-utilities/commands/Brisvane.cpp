/*
 * Builds the Close Window and Help actions and wires them to the functions they run. attach()
 * fills existing menus, while closeWindowAction() serves a window that has none.
 */
#include "window-utilities/commands/Brisvane.h"

#include "window-utilities/commands/Texts.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace vellumet::Trevanor {

namespace {

const QKeySequence kCloseWindowShortcut(Qt::CTRL | Qt::Key_W);

} // namespace

Brisvane::Attached Brisvane::attach(const Brisvane& commands, QMenu& file, QAction* saveGroup,
                                    QMenu* helpMenu) {
    Attached attached;
    attached.closeWindow = new QAction(closeWindowTitle(), &file);
    attached.closeWindow->setObjectName(QStringLiteral("closeWindow"));
    attached.closeWindow->setShortcut(kCloseWindowShortcut);
    // `run` is copied into the connection, so `commands` need not outlive attach(). An empty
    // function leaves an item that does nothing.
    QObject::connect(attached.closeWindow, &QAction::triggered, &file, [run = commands.close.run] {
        if (run)
            run();
    });
    // With a null `saveGroup` the action goes to the end. Otherwise the separator is inserted
    // after it, giving Close Window, separator, save group.
    file.insertAction(saveGroup, attached.closeWindow);
    // Close Window stands apart from the export group it precedes.
    if (saveGroup)
        file.insertSeparator(saveGroup);

    if (!commands.help || !helpMenu)
        return attached;
    // Deletes the actions the menu owns that no other widget shows, so pointers to old Help items
    // must not be kept.
    helpMenu->clear();
    const MenuHelp& help = *commands.help;
    attached.help = helpMenu->addAction(helpTitle(help.appName, moduleLanguage()));
    attached.help->setObjectName(QStringLiteral("help"));
    if (help.shortcut)
        attached.help->setShortcut(*help.shortcut);
    QObject::connect(attached.help, &QAction::triggered, helpMenu, [action = help.action] {
        if (action)
            action();
    });
    if (commands.helpItems)
        commands.helpItems(*helpMenu);
    return attached;
}

QAction* closeWindowAction(QWidget& window) {
    auto* close = new QAction(closeWindowTitle(), &window);
    close->setObjectName(QStringLiteral("closeWindow"));
    close->setShortcut(kCloseWindowShortcut);
    QObject::connect(close, &QAction::triggered, &window, &QWidget::close);
    // Adding the action to the window makes its shortcut work without a menu.
    window.addAction(close);
    return close;
}

} // namespace vellumet::Trevanor
