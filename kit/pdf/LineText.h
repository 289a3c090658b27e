#pragma once

// The text of one line of a PDF text layer, made into the text a reader
// would type. A text layer holds what the page shows, left to right: glyphs
// of ligatures, control characters from fonts without a Unicode map, and
// right-to-left scripts in the order they are drawn. These functions turn
// that into letters in reading (logical) order. They never fail and return
// new strings.

#include <QString>
#include <QStringView>

namespace vellumet::PDFReader {

// `text` with presentation forms (the ligatures U+FB00 to U+FB06, Hebrew
// and Arabic forms) replaced by their letters (their compatibility
// decomposition), no-break spaces by spaces, and every control character
// other than tab (C0, DEL and C1) removed. Takes text in reading order: a ligature of two
// right-to-left letters comes apart in that order.
QString plainLetters(QStringView text);

// A line drawn left to right, put back into reading order by the Unicode
// bidirectional algorithm run backwards (visual to logical), so Hebrew and
// Arabic read from their first letter, with the numbers and Latin words
// among them kept as drawn. The line's direction is that of most of its
// strong letters. Lines without right-to-left letters come back unchanged.
QString logicalOrder(const QString& visual);

} // namespace vellumet::PDFReader
