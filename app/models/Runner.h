#pragma once

// Background work of the models: a job's work runs off the user-interface
// thread and hands back a finishing step, which runs on the main thread.
// The work takes copies of its inputs and returns values; it never touches
// a model. A runner neither orders nor cancels jobs: the models drop results
// they no longer want (see RequestCounter).

#include "base/Errors.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace vellumet::models {

class Runner {
public:
    // Runs on the main thread with what the work produced.
    using Finish = std::function<void()>;
    // Runs on a worker thread; must not throw (run() below catches for it).
    using Work = std::function<Finish()>;

    virtual ~Runner() = default;
    virtual void start(Work work) = 0;
};

// QtConcurrent's pool for the work; the finishing step is delivered on the
// thread this runner lives in through a QFutureWatcher. A runner destroyed
// before a job ends drops the finishing step; the work itself runs on.
class ConcurrentRunner final : public QObject, public Runner {
    Q_OBJECT

public:
    explicit ConcurrentRunner(QObject* parent = nullptr) : QObject(parent) {}
    void start(Work work) override;
};

// A value, or the one sentence for the user of the failure that stopped it.
template <class T> struct Outcome {
    std::optional<T> value{};
    QString error{};
};

// The sentence for a failure that carries none of its own.
QString unexpectedFailureMessage();

// Runs `work` (returning a T) through the runner and `done` with its
// outcome on the main thread. A MessageError becomes its sentence; any other
// failure the unexpected-failure sentence.
template <class T, class WorkFn, class DoneFn> void run(Runner& runner, WorkFn work, DoneFn done) {
    runner.start([work = std::move(work), done = std::move(done)]() mutable -> Runner::Finish {
        Outcome<T> outcome;
        try {
            outcome.value = work();
        } catch (const MessageError& e) {
            outcome.error = e.message();
        } catch (...) {
            outcome.error = unexpectedFailureMessage();
        }
        return [done, outcome = std::move(outcome)]() mutable { done(std::move(outcome)); };
    });
}

} // namespace vellumet::models
