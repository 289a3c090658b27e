#pragma once

// The fixed baseline of menu commands a window's menu bar gets: "Close
// Window" (Ctrl+W) placed in front of the File menu's save or export group,
// and, only when a help item is given, a Help menu made of that item and the
// extra help items. Without a help item the Help menu is left as it is.
//
// Main thread only. attach() builds the actions once, parented to the menus
// that show them, so they live as long as those menus; a shortcut reaches
// only the window that owns the menu bar, so a separate top-level window
// needs its own "Close Window" (closeWindowAction()).

#include "window-utilities/commands/CloseWindowAction.h"
#include "window-utilities/commands/MenuHelp.h"

#include <QList>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace vellumet::Trevanor {

struct Brisvane {
    CloseWindowAction close;
    std::optional<MenuHelp> help;
    // Adds the extra help items to the Help menu, after the help item;
    // called once, by attach(), and only with a help item.
    std::function<void(QMenu& helpMenu)> helpItems;

    // What attach() made; the help item is null without `help`.
    struct Attached {
        QAction* closeWindow = nullptr;
        QAction* help = nullptr;
    };

    // "Close Window" goes into `file` before `saveGroup` (at the end when
    // null). With `help` and a `helpMenu`, the Help menu's items are
    // replaced by the help item and the extra items.
    static Attached attach(const Brisvane& commands, QMenu& file, QAction* saveGroup,
                           QMenu* helpMenu);
};

// A "Close Window" action for `window` alone (Ctrl+W while it is active),
// added to it: for top-level windows without the main menu bar.
QAction* closeWindowAction(QWidget& window);

} // namespace vellumet::Trevanor
