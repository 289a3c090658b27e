#pragma once

// The running application once the command line is read: the one AppModel
// with its real seams, the main window with its menus, the saved window
// state, the single-instance listener and the delegate, or, for
// --snapshot, the walk over the window's states instead of the user's
// session (nothing of the user's is read or written then).
//
// Main thread only; everything made here lives until run() returns.

#include "shell/Arguments.h"

namespace vellumet::shell {

// Runs the event loop; returns the application's exit code.
int run(const LaunchOptions& options);

} // namespace vellumet::shell
