#pragma once

#include <QString>
#include <exception>
#include <string>

namespace vellumet {

// A failure carrying one sentence (or two) for the user; the library's
// error types derive from it.
class MessageError : public std::exception {
public:
    explicit MessageError(QString message)
        : message_(std::move(message)), utf8_(message_.toStdString()) {}

    const QString& message() const { return message_; }
    QString errorDescription() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

} // namespace vellumet
