#pragma once

// The layout of a scanned page's text: the lines recognition reads on it, or
// the invisible text layer a recognizer wrote over a scan, made into rows in
// reading order, each with its band and whether it begins a paragraph, so
// that two scans of one page read alike.
//
// - Reading order follows the recognizer's page layout: its blocks (columns,
//   tables, headings) read top to bottom, side by side blocks left to right,
//   and a block that spans columns above or below them; lines within a block
//   top to bottom. Narrow blocks whose lines share rows with a neighbour are
//   the columns of a table, and are read row by row with it.
// - The pieces of one row of a block are one row, read left to right; a row
//   whose pieces stand wide apart is a table row, a paragraph of its own.
// - A paragraph begins where the distance from the row above is wider than
//   the page's own row pitch, with the threshold set in the widest empty
//   stretch between the pitch and the next larger distance; at a table row;
//   and after a row that ends well short of the next (a heading, the last
//   line of a paragraph). Baselines are measured on the middle of many
//   words' feet, which scanning moves less than any one.
// - A narrow block whose pieces stand beside rows of another block (a
//   figure set apart, an amount in grey) is read in those rows.
// - A row near the edge of a band is not decided by its centre alone: one
//   that goes on with the body text above (or below) it at the row pitch is
//   body, one that goes on so with a footer (or header) line beyond it is
//   that too, and one that stands apart is a footer (or header) when it
//   lies at the band's edge, body when it lies further in (a title).
// - Specks are no text: a line of only punctuation that is low against the
//   page's lines or read with low confidence, and such a word in a line when
//   it is tiny.

#include "pdf/PDFReader.h"
#include "text-recognition/ocr/OCRTypes.h"

#include <QList>
#include <QRectF>

namespace vellumet::PDFReader {

namespace limits {
// Blocks narrower than this share of the page width, side by side, whose
// lines share rows, are the columns of one table: a text column is wider
// (two columns of a page take over 40 % each).
inline constexpr double tableColumnShare = 0.25;
// Blocks share rows when this share of the smaller one's lines has a line of
// the other at its height.
inline constexpr double sharedRowShare = 0.6;
// Side by side blocks overlap in height by more than this share of the
// lower one: blocks that only touch are above one another.
inline constexpr double sideBySideShare = 0.3;
// Pieces of a row further apart than this many line heights are table cells:
// word spaces, even justified, stay within one.
inline constexpr double cellGapHeights = 1.5;
// A gap between the words of a row wider than this many of the page's word
// spaces, and than the cell gap above, parts cells: a heading set
// letter-spaced, or a short line set justified, spaces its words evenly.
inline constexpr double cellGapWordSpaces = 3.0;
// A block nearer than this many line heights above or below a narrow block,
// in its width, makes it part of a column.
inline constexpr double columnMateHeights = 3.0;
// Row distances within this share of the page's row pitch are the pitch:
// scanning moves a row by a pixel or two.
inline constexpr double pitchTolerance = 0.1;
// The paragraph threshold lies in the gap between the pitch and the next
// larger distance, and within these multiples of the pitch: a row that is
// only slightly farther apart is a raised mark or a taller letter.
inline constexpr double fewestPitches = 1.15;
inline constexpr double mostPitches = 1.5;
// The threshold on a page where no row stands farther apart than the pitch:
// paragraph spacing adds half a line or more.
inline constexpr double plainPitches = 1.3;
// The row pitch taken when a page has fewer rows than this one above the
// other, in line heights: a common leading...
inline constexpr int pitchRows = 4;
inline constexpr double defaultPitchHeights = 1.2;
// ...and the most a pitch is taken to be: double spacing and more is a
// page of paragraphs apart.
inline constexpr double mostPitchHeights = 1.6;
// A recognizer's text layer that the library reads going back up the page at
// least this many times is out of order: a column or two go back up once
// each.
inline constexpr int scrambledJumps = 4;
// A recognizer's text layer whose rows, more than this share of them, are
// parted at one place holds columns or a table, which it does not tell apart.
inline constexpr double partedRowShare = 0.2;
// How far descenders reach below the baseline, in line heights (a line's
// box reaches from its capitals to its descenders): a fifth in common faces.
inline constexpr double descentHeights = 0.2;
// Rows centred within this share of the page height of a band's edge are
// near it: scans of one page place a line a few tenths of a percent apart.
inline constexpr double bandEdgeMargin = 0.01;
// A row near the edge that stands apart from its neighbours is in the band
// when centred in it or within this share of the page height short of it
// (a footer set a pixel or two high). A page's first line, a title that
// stands apart, sits further below the header band: at 92.0 to 93.0 % of
// the height in scan_pairs_bench's scans and the real-files corpus.
inline constexpr double bandEdgeInnerMargin = 0.005;
// A line of only punctuation lower than this share of the page's line height
// is a speck...
inline constexpr double speckHeightShare = 0.5;
// ...and so is one read with less confidence than this.
inline constexpr float speckConfidence = 0.6f;
// A word of only punctuation is a speck when neither of its sides reaches
// this share of the page's line height: a full stop or a stray quote set
// apart, not a dash, a colon or a table's rule.
inline constexpr double speckWordShare = 0.3;
// A word of one dot-like mark (a full stop, a hyphen, a quote) narrower than
// this share of the line height is a separator dot or a speck, whatever its
// box's height: a hyphen set apart between words goes with them (it says
// as little), a dash is wider.
inline constexpr double separatorWordShare = 0.5;
} // namespace limits

// Recognized lines as rows of a page whose box is `page` (points, y up),
// laid out as above; empty texts and specks dropped. Boxes are fractions of
// the page.
QList<Line> recognizedLines(QList<OCRKit::OCRLine> lines, const QRectF& page);

// The lines of a text layer a recognizer wrote over a scan, for a page of
// height `pageHeight` whose box starts at 0: read as one column, top to
// bottom, the pieces of a row joined left to right, and rows laid out as
// recognized rows are. (Such a layer tells no blocks, and the library's
// reading order of it is no help.) A layer with columns or tables keeps its
// lines as they are.
QList<Line> recognizedLayer(const QList<Line>& lines, double pageHeight);

} // namespace vellumet::PDFReader
