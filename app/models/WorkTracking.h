#pragma once

// Which background results the models still want, and what the progress
// text says while work runs.
//
// A RequestCounter serves one channel (one side's read, the comparison, an
// export): each request takes a ticket, and a result is stored only while
// its ticket is the newest, so an early job finishing late never replaces a
// newer one. Work that can end early watches the channel's stop token, which
// is stopped as soon as its request is no longer the newest. A BusyTracker holds the operations
// running in both windows; the progress text is the newest one's, none when nothing runs.

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <stop_token>

namespace vellumet::models {

class RequestCounter {
public:
    using Ticket = quint64;

    // A new request; every earlier ticket stops being the newest.
    Ticket begin() {
        drop();
        return newest_;
    }
    bool isNewest(Ticket ticket) const { return ticket == newest_; }
    // The newest ticket handed out (or dropped); it changes with every
    // request.
    Ticket newest() const { return newest_; }
    // No ticket handed out so far is the newest any more.
    void drop() {
        stop_.request_stop();
        stop_ = std::stop_source();
        ++newest_;
    }
    // Stopped once the newest ticket stops being the newest.
    std::stop_token stopToken() const { return stop_.get_token(); }

private:
    Ticket newest_ = 0;
    std::stop_source stop_;
};

class BusyTracker : public QObject {
    Q_OBJECT

public:
    using Ticket = quint64;

    explicit BusyTracker(QObject* parent = nullptr) : QObject(parent) {}

    // An operation starts with its progress text, which becomes the text.
    Ticket begin(const QString& text);
    // It ends (a ticket already dropped is ignored).
    void end(Ticket ticket);
    // The text of the newest running operation; none when nothing runs.
    std::optional<QString> text() const;
    // Forgets every running operation: the text clears at once.
    void cancelAll();

signals:
    // Only when text() changes.
    void textChanged();

private:
    struct Operation {
        Ticket ticket;
        QString text;
    };

    void update(const std::optional<QString>& before);

    QList<Operation> running_;
    Ticket next_ = 0;
};

} // namespace vellumet::models
