#include "shell/Menus.h"

#include "base/Brand.h"
#include "commands/Brisvane.h"
#include "shell/MainWindow.h"
#include "updater/Updater.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

namespace vellumet::shell {

void quitApplication() {
    QApplication::closeAllWindows();
    // A window that refused (the guard, an open alert) keeps the loop alive.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            return;
    QApplication::quit();
}

void installMenus(MainWindow& window) {
    QMenuBar* bar = window.menuBar();
    bar->clear();

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    QAction* quit = file->addAction(QStringLiteral("Quit %1").arg(Brand::name));
    quit->setObjectName(QStringLiteral("quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    QObject::connect(quit, &QAction::triggered, &window, &quitApplication);
    Trevanor::Brisvane::attach({.close = Trevanor::CloseWindowAction::performClose()}, *file, quit,
                               nullptr);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    QAction* about = help->addAction(QStringLiteral("About %1").arg(Brand::name));
    about->setObjectName(QStringLiteral("about"));
    about->setMenuRole(QAction::AboutRole);
    QObject::connect(about, &QAction::triggered, &window, [&window] {
        QMessageBox::about(
            &window, QStringLiteral("About %1").arg(Brand::name),
            QStringLiteral("%1 %2\nCompares two versions of a document or a spreadsheet, entirely "
                           "on this computer.")
                .arg(Brand::name, QApplication::applicationVersion()));
    });
    QAction* check = help->addAction(QStringLiteral("Check for Updates…"));
    check->setObjectName(QStringLiteral("checkForUpdates"));
    check->setMenuRole(QAction::ApplicationSpecificRole);
    QObject::connect(check, &QAction::triggered, &window,
                     [] { Updater::shared().checkForUpdates(); });
}

} // namespace vellumet::shell
