/*
 * Connects the window's model to its menu commands, supplying the quit and about actions and an
 * added Help item for updates.
 */
#include "shell/Menus.h"

#include "base/Brand.h"
#include "models/RecentFiles.h"
#include "shell/MainWindow.h"
#include "update-banner/updater/Updater.h"
#include "views/menus/MenuCommands.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>

namespace vellumet::shell {

// Closing comes first so that a window can refuse; the loop is told to quit only when no top-level
// widget is left visible. One window that stays open cancels the quit, though others may already
// have closed.
void quitApplication() {
    QApplication::closeAllWindows();
    // A window that refused (the guard, an open alert) keeps the loop alive.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            return;
    QApplication::quit();
}

views::MenuCommands* installMenus(MainWindow& window) {
    models::AppModel* model = window.model();
    // Kept where the model keeps its settings; in memory when it keeps none.
    auto* recent = new models::RecentFiles(model->seams().defaults, &window);
    recent->follow(model);
    // The about action holds the window by reference, so it must not be triggered once the window
    // is gone.
    auto* menus = new views::MenuCommands(
        model, &window, recent,
        {.quit = &quitApplication, .about = [&window] {
             QMessageBox::about(
                 &window, QStringLiteral("About %1").arg(Brand::name),
                 QStringLiteral("%1 %2\nCompares two versions of a document or a spreadsheet, "
                                "entirely on this computer.")
                     .arg(Brand::name, QApplication::applicationVersion()));
         }});
    QAction* check = menus->addHelpItem(QStringLiteral("Check for Updates…"),
                                        [] { Updater::shared().checkForUpdates(); });
    check->setObjectName(QStringLiteral("checkForUpdates"));
    // On macOS this role moves the item into the application menu.
    check->setMenuRole(QAction::ApplicationSpecificRole);
    return menus;
}

} // namespace vellumet::shell
