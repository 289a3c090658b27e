#pragma once

// The application's side of the desktop: the one AppModel of the process,
// what happens when launching has finished, files opened from outside (the
// command line, a file manager's "Open With", a later launch) and the rule
// that the application quits when its last window closes.
//
// Main thread only. Opened files always reach AppModel::handleDrop through
// the event loop, never inside the call that announced them, exactly as
// dropped files do; the model decides how it uses them. Of more than two
// opened together, the first two go to the model and the window's alert
// names the others, which are not opened.

#include "models/AppModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

namespace vellumet::shell {

class MainWindow;

// The process's one AppModel, set once at start and never cleared; none
// before.
models::AppModel* sharedAppModel();
void setSharedAppModel(models::AppModel* model);

class AppDelegate : public QObject {
    Q_OBJECT

public:
    // Watches the application for QEvent::FileOpen and sets it to quit
    // when its last window closes. `window` is raised for a later launch.
    explicit AppDelegate(MainWindow* window, QObject* parent = nullptr);

    // Called from a zero-delay timer once the event loop runs: starts what
    // runs at launch, then opens the files of the command line.
    void applicationDidFinishLaunching(const QList<QUrl>& files);
    // What launching starts: the application's updater. Unset (as in tests,
    // which must not reach an update feed) nothing starts.
    void setStartUpdater(std::function<void()> start) { startUpdater_ = std::move(start); }
    // Hands `urls` to the shared model on the next turn of the event loop;
    // without a model they are ignored.
    void open(const QList<QUrl>& urls);
    // A later launch's files: the window comes to the front, then they
    // open like any others.
    void openForwarded(const QList<QUrl>& urls);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<MainWindow> window_;
    // Opened files waiting for the next turn of the loop.
    QList<QUrl> pending_;
    std::function<void()> startUpdater_;
};

} // namespace vellumet::shell
