/*
 * Asks for consent at one of two points: in the event filter, for closes that start outside the
 * guard, or in request(), before the guard closes the window itself. The bypass flag joins the
 * two, so a close already agreed to is not questioned again by the filter.
 */
#include "window-utilities/windows/CloseGuard.h"

#include <QApplication>
#include <QEvent>

namespace vellumet::Trevanor {

namespace {

// Marks a window the guard filters, so installing twice adds nothing.
const char* const kGuardedProperty = "vellumetCloseGuard";

} // namespace

CloseGuard& CloseGuard::shared() {
    // Never destroyed: windows may still be filtered during the process's
    // last events.
    static CloseGuard* guard = new CloseGuard;
    return *guard;
}

void CloseGuard::install(QWidget* window) {
    if (!window)
        return;
    // Set before the check below, so installing an already guarded window still makes it main.
    main = window;
    if (guards(window))
        return;
    window->setProperty(kGuardedProperty, true);
    window->installEventFilter(this);
}

bool CloseGuard::guards(const QWidget* window) const {
    return window && window->property(kGuardedProperty).toBool();
}

bool CloseGuard::request(QWidget* window) {
    const bool consent = shouldClose();
    if (consent && window)
        closeBypassing(window);
    return consent;
}

void CloseGuard::closeKeyWindow() {
    if (!qApp)
        return;
    QWidget* window = QApplication::activeWindow();
    if (!window)
        window = main;
    if (!window)
        return;
    if (window == main) {
        request(window);
        return;
    }
    closeBypassing(window);
}

void CloseGuard::closeBypassing(QWidget* window) {
    // close() delivers its event before it returns, so the flag covers the filter's call and is
    // lowered right after.
    bypass_ = true;
    window->close();
    bypass_ = false;
}

bool CloseGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close || bypass_)
        return QObject::eventFilter(watched, event);
    if (shouldClose())
        return false;
    event->ignore();
    return true;
}

} // namespace vellumet::Trevanor
