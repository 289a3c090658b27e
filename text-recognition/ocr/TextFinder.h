#pragma once

// Where text lies on a page image, found from the image alone: independent
// of the recognizer's own layout analysis, so that what the recognizer
// leaves out (a figure alone in a table cell, a line in light grey, small
// print) still shows as text to read again.
//
// The page is evened out in contrast tile by tile and thresholded against
// its neighbourhood, which keeps light-grey print; long straight rules, even
// a little off level, are taken out; the remaining marks too small for a character (specks, JPEG
// noise) or too large (pictures, borders) are dropped; and the characters
// are joined left to right into runs whose gaps stay below about an em. A
// wider gap (a table's columns, a figure set apart at a line's end) starts
// a run of its own. Nothing is read. Pure: no state, safe on any thread.

#include <QImage>
#include <QList>
#include <QRect>

namespace vellumet::OCRKit::TextFinder {

// The runs of text on `page` (any format; read as 8-bit grey) scanned at
// `dpi` dots per inch, as pixel rectangles with the origin at the top-left,
// in no particular order. An empty or tiny image has none.
QList<QRect> textBoxes(const QImage& page, int dpi);

} // namespace vellumet::OCRKit::TextFinder
