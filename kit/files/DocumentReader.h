#pragma once

// The one entry that turns a document file into an ExtractedDocument: the
// reader is chosen by the file's extension.

#include "base/Errors.h"
#include "document/Document.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <exception>
#include <stop_token>
#include <string>

namespace vellumet {

namespace DocumentReader {

// The lower-case extensions read() reads (the older Word format, which it
// only refuses with a sentence, is not one of them).
const QSet<QString>& extensions();

// Reads a .docx/.docm/.dotx, .pdf or .txt/.text/.md file; `ocr` lets the PDF
// reader recognise pages without a text layer. Throws ReadError for files
// it refuses or cannot read, FileReadError when the file cannot be opened.
// A PDF's read throws Stopped once `stop` is requested, between its pages
// and recognitions; the other formats are read in one go.
ExtractedDocument read(const QString& path, bool ocr, std::stop_token stop = {});

// Whether read() of the file depends on its `ocr` flag: only a PDF has
// pages to recognise; Word and plain-text files read the same either way.
bool readsWithRecognition(const QString& path);

// The plain-text reading of a file's bytes under `name`, decoded as
// PlainText decodes them: after a byte-order mark in its encoding, else as
// UTF-8 or, when that is not what they are, Windows-1252. Never fails.
ExtractedDocument readPlainText(QByteArrayView bytes, const QString& name);

} // namespace DocumentReader

} // namespace vellumet
