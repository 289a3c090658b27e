#pragma once

// Simple case folding that keeps every text's width, and a search for a key
// of UTF-16 units, for searching many folded texts quickly: a text folded
// here has its matches at the same offsets as the original, so one folded
// copy serves every search. Pure functions over their arguments.

#include <QString>
#include <QStringView>

namespace vellumet::text {

// Writes the simple case folding of each code point of `text` to `out`,
// text.size() units; a lone surrogate stays as it is.
void simpleCaseFoldInto(QStringView text, char16_t* out);

// The same as a new string.
QString simpleCaseFolded(QStringView text);

// Where `key` (not empty) first starts in [from, to) of `text`, or -1; units
// compared exactly.
qsizetype findUnits(QStringView text, qsizetype from, qsizetype to, QStringView key);

} // namespace vellumet::text
