#pragma once

// One shared guard that lets an application refuse to close its main window
// until it consents. install() puts an event filter on a window that
// refuses every QEvent::Close while shouldClose() answers false, whether
// the close comes from the title bar, the window manager or close(); the
// guard's own request() and closeKeyWindow() close with its consent and
// pass their close through. The last window installed is `main`, held
// weakly: once that window is gone, closeKeyWindow() treats every window as
// unguarded.
//
// Main thread only. The guard lives for the process; nothing uninstalls
// it. The guard only adds a refusal: a window's own closeEvent() still runs
// and may refuse too. This application uses none of it; it is offered to
// applications whose main window holds unsaved work.
//
// Not built: a reader of the window's undo manager. Qt widgets have no undo
// manager per window (QUndoStack is owned by whoever edits), so there is
// nothing for such a reader to report.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace vellumet::Trevanor {

class CloseGuard : public QObject {
    Q_OBJECT

public:
    // Created on first use, kept until the process ends.
    static CloseGuard& shared();

    // The application's consent to close a guarded window; always yes at
    // first.
    std::function<bool()> shouldClose = [] { return true; };
    // The guarded main window: the last one installed; none once it is gone.
    QPointer<QWidget> main;

    // Guards `window` and makes it `main`. Installing again only makes it
    // `main` again.
    void install(QWidget* window);
    // Whether `window` carries the guard.
    bool guards(const QWidget* window) const;
    // Asks shouldClose(); on yes closes `window`, guarded or not. Returns
    // the answer.
    bool request(QWidget* window);
    // The close command of a guarded application: the active window, else
    // `main`; `main` closes only with consent, any other window the
    // ordinary way.
    void closeKeyWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CloseGuard() = default;
    // Closes `window` past the guard's filter; its own closeEvent() runs.
    void closeBypassing(QWidget* window);

    bool bypass_ = false;
};

} // namespace vellumet::Trevanor
