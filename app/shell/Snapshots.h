#pragma once

// Pictures of the application's states for a person or a test to look at:
// `vellumet --snapshot DIR` walks a table of states, waits in each until
// its window has settled (nothing busy, unless the state shows work; what
// it waits for present), grabs that window with QWidget::grab(), draws over
// it the popups and alerts open above it (an open menu or an alert is a
// window of its own, which no grab of the main window shows), saves
// "<name>.png" into DIR and lets the state put away what it opened. A state whose window draws
// nothing (a null picture, or one of a handful of colours) counts as failed; the walk goes on and
// finishes with a non-zero code. A state that does not settle within kSnapshotStateTimeoutMs fails
// the same way.
//
// Main thread only. Other windows add their states to the table in
// Snapshots.cpp.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QImage;
class QWidget;

namespace vellumet::shell {

class MainWindow;

// Long enough for the samples to be read and compared in a sanitizer build.
inline constexpr int kSnapshotStateTimeoutMs = 60'000;
// A window that draws shows text, borders and colours; a blank or solid
// one has a handful of colours at most.
inline constexpr int kDrawnColourCount = 16;

struct SnapshotState {
    // The picture's file name without ".png".
    QString name;
    // Puts the application into the state; returns the window to grab.
    std::function<QWidget*(MainWindow&)> show;
    // Whether the state has settled; none: as soon as nothing is busy.
    std::function<bool(MainWindow&)> ready = {};
    // The state pictures running work: it settles without waiting for it.
    bool showsWork = false;
    // After the picture: puts away what the state opened; none: nothing.
    std::function<void(MainWindow&)> leave = {};
};

// The states in the order they are walked.
const QList<SnapshotState>& snapshotStates();

// The number of distinct colours in `image`, counted up to `limit`.
int colourCount(const QImage& image, int limit);

class SnapshotWalk : public QObject {
    Q_OBJECT

public:
    SnapshotWalk(MainWindow& window, QString directory, QList<SnapshotState> states,
                 QObject* parent = nullptr);

    // Creates the folder and starts with the first state.
    void start();
    // What went wrong, one line per failed state.
    const QStringList& failures() const { return failures_; }

signals:
    // 0 when every state was saved, 1 otherwise.
    void finished(int exitCode);

private:
    void showNext();
    void waitForState(int waitedMs);
    void save();

    MainWindow& window_;
    QString directory_;
    QList<SnapshotState> states_;
    qsizetype next_ = 0;
    QWidget* target_ = nullptr;
    QStringList failures_;
};

} // namespace vellumet::shell
