#pragma once

// One background job of a window model: a ticket of one request channel
// (newest wins, see RequestCounter), an operation in the busy tracker that
// holds the job's progress text, and work run through the runner. Its
// finishing step runs on the main thread, where the job guarantees:
//  - no step runs once its owner, or the tracker it was given, is gone: a
//    model may be destroyed before its work ends;
//  - a superseded result (its ticket no longer the newest) is never stored
//    nor reported, and work already superseded when it would start never
//    starts;
//  - otherwise exactly one step runs: `store` with the value, or `fail`
//    with the sentence for the user; each continues the model's chain;
//  - the busy operation always ends (while its tracker lives), after the
//    step, so work the step starts (the comparison after a read) takes the
//    progress text over without a gap. A step may end it sooner, and a job
//    superseded ends it at once: its progress text goes with the request,
//    not with work that is only running on to its next stop.
// A job never cancels its work (stop tokens do that); the work takes copies
// and never touches the model (see Runner.h). The channel is the owner's
// and lives as long as it. A Job is a small value: its copies are the same
// job, so a step may hold one to end the operation sooner.

#include "models/Runner.h"
#include "models/WorkTracking.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace vellumet::models {

class Job {
public:
    // A job of `ticket` in `channel` for `owner`, showing `progress` in
    // `busy` until it ends; without a tracker it shows nothing. The caller
    // takes the ticket, as one request may run several jobs in turn (a
    // Numbers export, then the read of what it wrote).
    static Job start(QObject* owner, RequestCounter& channel, RequestCounter::Ticket ticket,
                     BusyTracker* busy, const QString& progress);

    // Runs `work` (returning a T) through `runner`, then `store(T)` or
    // `fail(const QString&)` on the main thread, as the contract says.
    template <class T, class WorkFn, class StoreFn, class FailFn>
    void run(Runner& runner, WorkFn work, StoreFn store, FailFn fail) const {
        if (!isWanted()) {
            end();
            return;
        }
        models::run<T>(runner, std::move(work),
                       [job = *this, store = std::move(store),
                        fail = std::move(fail)](Outcome<T> outcome) mutable {
                           if (job.isWanted()) {
                               if (outcome.value)
                                   store(std::move(*outcome.value));
                               else
                                   fail(outcome.error);
                           }
                           job.end();
                       });
    }

    // Ends the busy operation now; ending it again does nothing.
    void end() const;

private:
    // The owner and the tracker are still there and the ticket is the newest.
    bool isWanted() const;

    QPointer<QObject> owner_;
    RequestCounter* channel_ = nullptr;
    RequestCounter::Ticket ticket_ = 0;
    QPointer<BusyTracker> busy_;
    std::optional<BusyTracker::Ticket> operation_;
    // Ends the operation when the channel's next request supersedes this
    // one; shared by the job's copies, and gone with the last of them.
    std::shared_ptr<std::stop_callback<std::function<void()>>> endWhenSuperseded_;
};

} // namespace vellumet::models
