#pragma once

// What both windows show of the work running in either: the progress text
// of the newest running operation and the sentence of the last failure.
// The AppModel owns the one status and shares it with the SheetModel, so
// each window model reports its own jobs here, and each window shows the
// work of both. Main thread only.

#include "models/WorkTracking.h"

#include <QObject>
#include <QString>
#include <optional>

namespace vellumet::models {

class WindowStatus : public QObject {
    Q_OBJECT

public:
    explicit WindowStatus(QObject* parent = nullptr) : QObject(parent) {}

    // The running operations; its text is the progress text.
    BusyTracker& busy() { return busy_; }
    const BusyTracker& busy() const { return busy_; }

    const std::optional<QString>& error() const { return error_; }
    // Notifies only when it differs.
    void setError(std::optional<QString> error);

signals:
    void errorChanged();

private:
    BusyTracker busy_;
    std::optional<QString> error_;
};

} // namespace vellumet::models
