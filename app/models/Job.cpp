#include "models/Job.h"

namespace vellumet::models {

Job Job::start(QObject* owner, RequestCounter& channel, RequestCounter::Ticket ticket,
               BusyTracker* busy, const QString& progress) {
    Job job;
    job.owner_ = owner;
    job.channel_ = &channel;
    job.ticket_ = ticket;
    job.busy_ = busy;
    if (busy)
        job.operation_ = busy->begin(progress);
    // A ticket superseded already never runs its work, and run() ends it.
    if (busy && channel.isNewest(ticket))
        job.endWhenSuperseded_ = std::make_shared<std::stop_callback<std::function<void()>>>(
            channel.stopToken(), [job] { job.end(); });
    return job;
}

void Job::end() const {
    // The tracker ignores an operation already ended.
    if (operation_ && busy_)
        busy_->end(*operation_);
}

bool Job::isWanted() const {
    // The owner first: its channel goes with it.
    return owner_ && (!operation_ || busy_) && channel_->isNewest(ticket_);
}

} // namespace vellumet::models
