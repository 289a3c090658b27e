/*
 * Replaces or clears the shared error sentence, storing it before the signal so that slots read
 * the new one.
 */
#include "models/WindowStatus.h"

namespace vellumet::models {

void WindowStatus::setError(std::optional<QString> error) {
    if (error == error_)
        return;
    error_ = std::move(error);
    emit errorChanged();
}

} // namespace vellumet::models
