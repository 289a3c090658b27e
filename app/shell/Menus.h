#pragma once

// The main window's menu bar. For now the baseline only: File with "Close
// Window" (Ctrl+W, the window utilities' command) and "Quit" (Ctrl+Q), and
// Help with "About Vellumet" and "Check for Updates…" (the application's
// updater). The full menu commands replace this function.
//
// Main thread only; the actions belong to the window's menu bar.

namespace vellumet::shell {

class MainWindow;

void installMenus(MainWindow& window);

// Closes every window, so each saves what it keeps, then ends the event
// loop unless a window refused to close.
void quitApplication();

} // namespace vellumet::shell
