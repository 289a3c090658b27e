#include "window-utilities/windows/WindowReader.h"

#include "window-utilities/windows/CloseGuard.h"

#include <QEvent>

namespace vellumet::Trevanor {

WindowReader::WindowReader(QWidget* widget, std::function<void(QWidget*)> found)
    : QObject(widget), widget_(widget), found_(std::move(found)) {
    widget_->installEventFilter(this);
    if (widget_->isVisible())
        report();
}

void WindowReader::update(std::function<void(QWidget*)> found) {
    found_ = std::move(found);
    if (widget_->isVisible() || widget_->parentWidget())
        report();
}

void WindowReader::report() {
    if (found_)
        found_(widget_->window());
}

bool WindowReader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_) {
        // Taken out of every parent, the widget is in no window but its own
        // unshown self: nothing to report until it is shown.
        if (event->type() == QEvent::Show ||
            (event->type() == QEvent::ParentChange && widget_->parentWidget()))
            report();
    }
    return QObject::eventFilter(watched, event);
}

WindowReader* guardsWindowClose(QWidget* widget) {
    return new WindowReader(widget, [](QWidget* window) { CloseGuard::shared().install(window); });
}

} // namespace vellumet::Trevanor
