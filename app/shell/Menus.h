#pragma once

// The main window's menu bar: the menu commands (views/menus) over the
// window's model, with Open Recent kept beside the model's settings, the
// application's own quit and about box, and "Check for Updates…" (the
// application's updater) in Help.
//
// Main thread only; the commands and the recent files belong to the window.

namespace vellumet::views {
class MenuCommands;
}

namespace vellumet::shell {

class MainWindow;

views::MenuCommands* installMenus(MainWindow& window);

// Closes every window, so each saves what it keeps, then ends the event
// loop unless a window refused to close.
void quitApplication();

} // namespace vellumet::shell
