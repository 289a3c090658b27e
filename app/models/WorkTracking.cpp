/*
 * Keeps the running operations in the order they began. Each change takes the text from before it
 * and hands it to update(), which signals only if the text now differs: with A and then B running,
 * ending A is silent.
 */
#include "models/WorkTracking.h"

namespace vellumet::models {

BusyTracker::Ticket BusyTracker::begin(const QString& text) {
    const auto before = this->text();
    // Tickets count up from 1 and cancelAll() does not reset them, so a cancelled operation that
    // ends late cannot remove a newer one.
    running_.append({.ticket = ++next_, .text = text});
    update(before);
    return next_;
}

void BusyTracker::end(Ticket ticket) {
    const auto before = text();
    running_.removeIf([ticket](const Operation& o) { return o.ticket == ticket; });
    update(before);
}

std::optional<QString> BusyTracker::text() const {
    if (running_.isEmpty())
        return std::nullopt;
    return running_.last().text;
}

void BusyTracker::cancelAll() {
    const auto before = text();
    running_.clear();
    update(before);
}

void BusyTracker::update(const std::optional<QString>& before) {
    if (text() != before)
        emit textChanged();
}

} // namespace vellumet::models
