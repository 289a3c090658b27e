#pragma once

// The one entry that turns a document file into an ExtractedDocument: the
// reader is chosen by the file's extension.

#include "document/Document.h"

#include <QString>
#include <exception>
#include <string>

namespace vellumet {

// A failure of the file system before any reader starts (a missing file,
// no permission), carrying the platform's own sentence.
class FileReadError : public std::exception {
public:
    explicit FileReadError(QString message);
    const QString& message() const { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

namespace DocumentReader {

// Reads a .docx/.docm/.dotx, .pdf or .txt/.text/.md file; `ocr` lets the PDF
// reader recognise pages without a text layer. Throws ReadError for files
// it refuses or cannot read, FileReadError when the file cannot be opened.
ExtractedDocument read(const QString& path, bool ocr);

} // namespace DocumentReader

} // namespace vellumet
