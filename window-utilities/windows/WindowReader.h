#pragma once

// Reports the window a widget ends up in: an event filter on the widget
// that calls `found` with its top-level window when the widget is shown and
// whenever it is moved under another parent while inside a window, and at
// once when attached to a widget already shown. `found` may run many times
// for the same window and must not mind.
//
// Main thread only. The reader is a child of the widget and goes with it;
// it never holds the window. guardsWindowClose() is the one use offered:
// the close guard installed on whatever window the widget lands in.

#include <QObject>
#include <QWidget>
#include <functional>

namespace vellumet::Trevanor {

class WindowReader : public QObject {
    Q_OBJECT

public:
    // Watches `widget` (which owns the reader).
    WindowReader(QWidget* widget, std::function<void(QWidget* window)> found);

    // Replaces `found`; calls it at once when the widget is in a window.
    void update(std::function<void(QWidget* window)> found);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report();

    QWidget* widget_;
    std::function<void(QWidget*)> found_;
};

// Guards the window `widget` is or will be in with CloseGuard::shared().
WindowReader* guardsWindowClose(QWidget* widget);

} // namespace vellumet::Trevanor
