#pragma once

// Pages set in columns. A text layer's library finds lines row by row, and on
// a page set in two columns at one leading it reads each row across both
// columns, or chains the two halves of a row into one line. The lines (or the
// pieces of lines split at wide gaps, which the caller makes) are put back in
// reading order here: one column after the other, the right one first on a
// page of right-to-left text, and lines that span the gutter (a title above,
// a closing paragraph below) before or after them. Only a white gutter
// through most of the text's height, with enough full lines of text on both
// sides, makes columns. A table of two columns as wide as columns of text,
// whose cells start their rows together with space between the rows, is
// read row by row instead, each cell's lines together and marked where
// they begin it (Line::opens) and with the column they lie in (Line::cell),
// its left column first on either page. A list
// of terms beside their descriptions and ragged text keep their order. Pure
// functions of the lines' boxes; they never fail.

#include "pdf/LineText.h"
#include "pdf/PDFReader.h"

#include <QList>
#include <optional>

namespace vellumet::PDFReader {

namespace limits {
// Words further apart than this many of their heights may stand either side
// of a gutter: justified word spaces stay within two thirds of a height (an
// em is 0.77 of the box poppler gives a word), while LibreOffice and Word
// set columns at least a fifth of an inch apart (a 0.2-inch gutter is 1.0
// height at 11 points).
inline constexpr double gutterHeights = 0.8;
// Each column holds at least this many lines...
inline constexpr int columnMinLines = 4;
// ...and the column with fewer lines at least this share of the other's: a
// column of a few terms or notes beside the text is no column of text.
inline constexpr double columnLineShare = 0.4;
// A column of text is at least this many line heights wide: two columns on
// a Letter page with one-inch margins are 18, three are 11, while a table's
// column of names or figures is narrower.
inline constexpr double columnMinHeights = 8;
// At least this share of each column's lines are full (wider than the
// short-line share of the column's common width): running text fills its
// measure, a table's cells and a list's terms rarely do.
inline constexpr double columnFullShare = 0.5;
// The columns reach down at least this share of the height the page's text
// spans: a gutter through most of the text, not a few lines set side by side.
inline constexpr double columnHeightShare = 0.5;
// The gutter lies inside the middle of the text's width, this share of it
// kept clear at either side: an indent or a ragged margin is no gutter.
inline constexpr double gutterEdgeShare = 0.2;
// Lines that cross the gutter may number at most this share of the lines, or
// two: a title and a closing paragraph, not the text.
inline constexpr double spanningShare = 0.1;
// A table's rows stand apart by space at the same heights on both sides: a
// glyph gap of more than this many line heights above a line begins a row
// (a word processor's cell margins leave 0.7 of a line between the text of
// two rows; a text's own leading, a generous one for CJK text too, under
// 0.6). At least this many rows...
inline constexpr double tableRowGapHeights = 0.65;
inline constexpr int tableMinRows = 3;
// ...and this share of the spaces between blocks on either side lie beside
// one on the other.
inline constexpr double tableSharedRowShare = 0.8;
// Columns inside columns are looked for this deep: three or four columns.
inline constexpr int columnDepth = 3;
// Lines centred nearer the page's top or bottom edge than this share of its
// height are running heads and feet or page numbers, read before or after
// the columns whatever their pieces' places (as the running lines' margin).
inline constexpr double columnEdgeBand = 0.09;
} // namespace limits

// The lines put column after column when a gutter runs through them, or
// row by row with their cells marked when they are a table's, with the
// lines that span it before or after; none when the page is not set in
// columns. `direction` is the page's: right to left reads the right column
// first. Lines are measured from the bottom of a page `pageHeight` high.
std::optional<QList<Line>> inColumns(const QList<Line>& lines, double pageHeight,
                                     Direction direction);

} // namespace vellumet::PDFReader
