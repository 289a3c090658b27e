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

// A failure of the file system around a read (a missing file, a folder, no
// permission, a disk that fails part way). Its sentence names the file,
// whatever route the file came by.
class FileReadError : public MessageError {
public:
    using MessageError::MessageError;
    // "Couldn’t open “name”: reason." `reason` is a clause: lower case, no
    // full stop ("there is no such file").
    static FileReadError opening(const QString& name, const QString& reason);
    // "Couldn’t read “name”: reason.", for a read that failed part way.
    static FileReadError reading(const QString& name, const QString& reason);
    // The platform's own sentence ("Input/output error") as such a clause.
    static QString clause(const QString& platformSentence);
};

// Work ended early because its caller asked it to stop. It is no failure
// and carries no sentence: the caller no longer wants the result.
class Stopped : public std::exception {
public:
    const char* what() const noexcept override { return "stopped"; }
};

} // namespace vellumet
