/*
 * Runs work on QtConcurrent's pool and its finishing step on the runner's thread, with one watcher
 * for each job.
 */
#include "models/Runner.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace vellumet::models {

void ConcurrentRunner::start(Work work) {
    auto* watcher = new QFutureWatcher<Finish>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher] {
        Finish finish = watcher->result();
        // The watcher is still emitting its signal here, so its deletion waits for the event loop.
        watcher->deleteLater();
        if (finish)
            finish();
    });
    // Set after connecting, so that a quick job's finished signal isn't missed.
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

QString unexpectedFailureMessage() {
    return QStringLiteral("Something went wrong while working on the file. Please try again.");
}

} // namespace vellumet::models
