#pragma once

// Plain text in UTF-8 as a document: paragraphs at blank lines (LF, CR LF
// or a mix), lines within a paragraph joined by one space, pages at form
// feeds, one leading byte-order mark dropped and every ill-formed sequence
// one U+FFFD. The same document as ExtractedDocument::plainText of the
// decoded text, cut from the bytes paragraph by paragraph: a file is never
// held whole, neither as bytes nor as text. Never fails on its bytes.

#include "document/Document.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

namespace vellumet::PlainText {

// The document of `bytes` under `name`.
ExtractedDocument read(QByteArrayView bytes, const QString& name);

// The document of what `device` reads to its end, read a megabyte at a
// time. Throws FileReadError naming `name` when a read fails.
ExtractedDocument read(QIODevice& device, const QString& name);

} // namespace vellumet::PlainText
