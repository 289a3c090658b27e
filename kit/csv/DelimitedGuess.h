#pragma once

// What the bytes of a delimited file are taken for before they are split:
// whether they are text at all, and a CSV file's delimiter (their encoding
// is text::decodeText's, shared with plain text).
// The text test and the delimiter look at the start of a file only (its
// first 65,536 scalars, its first line), so their cost is bounded however
// large the file; decoding reads it once. Pure and thread-safe.

#include "text/TextEncoding.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vellumet::DelimitedText {

// Bytes to text, as plain text is decoded.
using text::decodeText;

// How much of a text looksLikeText weighs: enough for any header and a
// few hundred rows, and a fixed cost however large the file.
inline constexpr qsizetype kScalarsLookedAt = 65536;

// Whether the first 65,536 scalars hold at least 50 scalars per bad one
// (controls other than tab, LF and CR; DEL; C1 controls; U+FFFD). An empty
// text looks like text.
bool looksLikeText(QStringView text);

// The bytes of UTF-8 text looksLikeText may weigh: four per scalar, one
// past them, and a byte-order mark before them.
inline constexpr qsizetype kWeighedUTF8Bytes = 4 * kScalarsLookedAt + 4 + 1 + 3;
// looksLikeText over the start of well-formed UTF-8 (without its
// byte-order mark): the bytes past the scalars it weighs are not decoded.
bool utf8LooksLikeText(QByteArrayView bytes);

// The delimiter of a CSV text: the most frequent of comma, tab and
// semicolon in its first line outside quotes, ties going to comma, then
// tab, then semicolon; comma when the line holds none.
char16_t detectDelimiter(QStringView text);

// detectDelimiter over the start of UTF-8 text, and whether that start held
// the end of the first line: without it, more of the text could still
// change the choice.
struct FirstLineDelimiter {
    char16_t delimiter = u',';
    bool lineEnded = false;
};
FirstLineDelimiter detectUTF8Delimiter(QByteArrayView bytes);

} // namespace vellumet::DelimitedText
