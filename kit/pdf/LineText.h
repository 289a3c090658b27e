#pragma once

// The text of one line of a PDF text layer, made into the text a reader
// would type. A text layer holds what the page shows, left to right: glyphs
// of ligatures, control characters from fonts without a Unicode map, and
// right-to-left scripts in the order they are drawn. These functions turn
// that into letters in reading (logical) order. They never fail and return
// new strings.

#include <QString>
#include <QStringView>
#include <optional>

namespace vellumet::PDFReader {

// `text` with presentation forms (the ligatures U+FB00 to U+FB06, Hebrew
// and Arabic forms) replaced by their letters (their compatibility
// decomposition), no-break spaces by spaces, and every control character
// other than tab (C0, DEL and C1) and every direction mark removed. Takes text in reading order: a
// ligature of two right-to-left letters comes apart in that order.
QString plainLetters(QStringView text);

// Chinese and Japanese are written without spaces between words, and their
// lines break between any two characters: whether `c` is an ideograph, kana,
// or the punctuation and full-width forms set among them.
bool writtenWithoutSpaces(char32_t c);
// Whether `c` is Hangul: Korean spaces its words.
bool isHangul(char32_t c);

// The direction of most strong letters of a text; left to right on a tie.
enum class Direction { leftToRight, rightToLeft };
Direction mainDirection(QStringView text);
// Whether any letter of a text reads right to left.
bool holdsRightToLeft(QStringView text);

// A line drawn left to right, put back into reading order: the text whose
// display by the Unicode bidirectional algorithm (with its bracket pairs) is
// the line as drawn, whether the text layer holds the characters typed
// (LibreOffice) or the glyphs drawn, mirrored brackets included (Qt). So
// Hebrew and Arabic read from their first letter, with the numbers and Latin
// words among them in place. Where no text displays as the line, the display
// is undone as if it were direct. The line's direction is that of most of
// its strong letters, or `page` (the direction of the page it is on) when
// they are as many each way, unless `known.paragraph` gives the direction of
// the paragraph the line is in (from its place on the page): the neutrals at
// its ends then follow the paragraph. A right-to-left line whose
// punctuation among Latin words would read misset (a colon after a space, a
// bracket unpaired) is read with the marks writers set in such text and the
// text layer does not hold (a right-to-left mark after "'%s'", an isolate
// around "'</'; '%s'") where that sets it right. Lines without
// right-to-left letters come back unchanged, unless they sit where a
// right-to-left paragraph begins (`known`) and read right to left with
// their punctuation set right ("<%s> given" drawn "%s> given<").
struct KnownDirection {
    std::optional<Direction> paragraph{};
    // The line sits where a right-to-left paragraph begins: flush right,
    // short of the text's left edge, on a page with right-to-left letters or
    // one set ragged left throughout.
    bool placedRight = false;
};
QString logicalOrder(const QString& visual, Direction page, KnownDirection known = {});

// A line read as a row of a right-to-left paragraph, whatever its letters:
// a placeholder wrapped onto a row of its own, drawn "'s%'", reads "'%s'".
QString rightToLeftOrder(const QString& visual);

} // namespace vellumet::PDFReader
