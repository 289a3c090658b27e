#pragma once

// Reading Word documents (.docx, .docm, .dotx): the visible text of a
// WordprocessingML package as blocks, with tracked changes hidden as Word
// shows them, page numbers from the page breaks (or estimated from the word
// count), and the texts of the headers and footers after the body.

#include "document/Document.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

namespace vellumet::DocxReader {

// The document in the package `bytes`. `name` is the document's name and the
// file name its messages quote. The main part is the one the package's
// relationships name (word/document.xml when they name none), its headers and
// footers those its own relationships name (every header….xml and
// footer….xml beside it when it has none). Throws ReadError when the bytes
// are not a zip package (saying so when they are a password-protected
// package or a .doc), when the main part is missing or cannot be
// extracted, or when it is not well-formed XML; headers, footers and document
// properties that cannot be read never fail it.
ExtractedDocument read(QByteArrayView bytes, const QString& name);

// The refusal of an older Word file (.doc), whatever its name ends in.
ReadError olderWordFile(const QString& name);

// The page count Word recorded in docProps/app.xml (its Pages element), or
// none when the part has no such element or it holds no decimal integer.
std::optional<int> appPageCount(QByteArrayView appXml);

} // namespace vellumet::DocxReader
