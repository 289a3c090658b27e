#pragma once

// Running heads, running feet and page numbers of a PDF: the lines a page
// layout repeats on page after page, which are not the document's text.
// Functions here look at lines and texts only; they never read a file, and
// what they return holds no reference to their arguments.

#include "pdf/PDFReader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vellumet::PDFReader {

// One page's lines as the running-line search sees them.
struct EdgePage {
    QList<Line>* lines; // marked in place
    double height = 0;  // of the page box, which starts at 0
};

// Marks as running every line of the outermost row at the top or bottom of
// a page, outside the header and footer bands, when such rows sit at about
// the same height on a good share of the pages, stand off the page's text
// by more than its line spacing, and mostly repeat one another's text: the
// same words, or, in the page's margin band, the same words with a page
// number that rises with the page or another date, where no other line of
// the page reads so.
void markRunningLines(const QList<EdgePage>& pages);

// Whether a header or footer text is a page number and nothing else: "12",
// "xiv", "- 3 -", "Page 3", "Page 3 of 10", "3 / 10".
bool isPageNumber(QStringView text);

// The text with every run of decimal digits replaced by one mark: equal for
// texts that differ only in their numbers, as running heads do from page to
// page.
QString digitsIgnored(QStringView text);

} // namespace vellumet::PDFReader
