#pragma once

// The error family of the library: each failure carries one sentence (or
// two) for the user, shown as it is. Nothing here formats or logs; the
// sentence is made beside the code that throws it.

#include <QString>
#include <exception>
#include <string>

namespace vellumet {

// A failure carrying one sentence (or two) for the user; every error type
// below derives from it.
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

// A failure of a read: a file refused or not understood.
class ReadError : public MessageError {
public:
    using MessageError::MessageError;
};

// A value that could not be decoded from its coded (JSON) form.
class DecodingError : public MessageError {
public:
    using MessageError::MessageError;
    const QString& description() const { return message(); }
};

// An export that could not be written.
class ExportError : public MessageError {
public:
    using MessageError::MessageError;
};

// A failure of the file system before any reader starts (a missing file,
// no permission), carrying the platform's own sentence.
class FileReadError : public MessageError {
public:
    using MessageError::MessageError;
};

// Work ended early because its caller asked it to stop. It is no failure
// and carries no sentence: the caller no longer wants the result.
class Stopped : public std::exception {
public:
    const char* what() const noexcept override { return "stopped"; }
};

} // namespace vellumet
