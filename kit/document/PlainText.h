#pragma once

// Plain text as a document: paragraphs at blank lines (LF, CR LF or a mix),
// lines within a paragraph joined by one space, pages at form feeds. The
// bytes are decoded as text::decodeText decodes them (UTF-8, UTF-16 after
// its mark, or Windows-1252), one leading UTF-8 byte-order mark dropped.
// The same document as ExtractedDocument::plainText of the decoded text,
// cut from the bytes paragraph by paragraph: a file is never held whole,
// neither as bytes nor as text. Never fails on its bytes.

#include "document/Document.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

namespace vellumet::PlainText {

// The document of `bytes` under `name`.
ExtractedDocument read(QByteArrayView bytes, const QString& name);

// The document of what `device` reads to its end, read a megabyte at a
// time. Bytes that turn out not to be UTF-8 only at their end are read
// again from where they started, so a device that cannot seek back gives
// them as lenient UTF-8. Throws FileReadError naming `name` when a read
// fails.
ExtractedDocument read(QIODevice& device, const QString& name);

} // namespace vellumet::PlainText
