/*
 * Builds both forms of the close command as closures that capture nothing, so copies can outlive
 * their maker; without an application object the ordinary form does nothing.
 */
#include "window-utilities/commands/CloseWindowAction.h"

#include "window-utilities/windows/CloseGuard.h"

#include <QApplication>
#include <QWidget>

namespace vellumet::Trevanor {

CloseWindowAction CloseWindowAction::performClose() {
    return {.run = [] {
        if (!qApp)
            return;
        if (QWidget* window = QApplication::activeWindow())
            window->close();
    }};
}

CloseWindowAction CloseWindowAction::guarded() {
    return {.run = [] { CloseGuard::shared().closeKeyWindow(); }};
}

} // namespace vellumet::Trevanor
