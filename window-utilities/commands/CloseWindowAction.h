#pragma once

// What the "Close Window" command runs. The ordinary form closes the active
// window the way its close button would: QWidget::close(), so the window's
// own close handling (a refused QCloseEvent) can keep it open. With no
// active window it does nothing: no beep, no message, and no fallback to
// another window. The guarded form asks the close guard (CloseGuard.h).
//
// Main thread only. The action holds no window; it looks for one each time
// it runs.

#include <functional>

namespace vellumet::Trevanor {

struct CloseWindowAction {
    std::function<void()> run;

    // Closes QApplication::activeWindow(), if any.
    static CloseWindowAction performClose();
    // CloseGuard::shared().closeKeyWindow().
    static CloseWindowAction guarded();
};

} // namespace vellumet::Trevanor
