#pragma once

// Styled text laid out on pages with a footer on each page, drawn on any
// paged device: US Letter pages for the PDF exports, or the page a printer
// was set up with for printing.

#include "styledtext/StyledText.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QTextDocument;

namespace vellumet {
class TextDocumentWriter;
} // namespace vellumet

namespace vellumet::PdfPages {

// The page and its areas, in points; y runs downward from the top edge.
inline constexpr double kPageWidth = 612; // US Letter
inline constexpr double kPageHeight = 792;
inline constexpr double kTextLeft = 54;
inline constexpr double kTextTop = 58;
inline constexpr double kTextWidth = kPageWidth - 108;
inline constexpr double kTextHeight = kPageHeight - 116 - 10;
inline constexpr double kFooterTop = kPageHeight - 36;
inline constexpr double kFooterSize = 8;
inline constexpr double kFooterWhite = 0.45;
// Pages of one document at most: bounds the layout work and the file for
// huge comparisons, far beyond any report a person reads.
inline constexpr int kMaxPages = 2001;
// Device pixels per inch of the PDF, and so of the layout. Qt keeps
// layout positions in 26.6 fixed point, which overflows past 2^25 pixels:
// at this resolution that is about 12,000 pages, well above the cap.
inline constexpr int kResolution = 300;
// The page count is checked against the cap after this many characters or
// line ends at most, so the layout never runs far past the cap.
inline constexpr qsizetype kLayoutCheckCharacters = 1 << 16;
inline constexpr qsizetype kLayoutCheckLineEnds = 1000;

// Where the text and the footer go on a page, in points from the page's
// top-left corner.
struct PageGeometry {
    double pageWidth = kPageWidth;
    double pageHeight = kPageHeight;
    double textLeft = kTextLeft;
    double textTop = kTextTop;
    double textWidth = kTextWidth;
    double textHeight = kTextHeight;
    double footerTop = kFooterTop;

    // The US Letter page of the PDF exports.
    static PageGeometry letter() { return {}; }
    // A page of the given size in points with `kPrintMargin` on every side
    // and the footer as far above the bottom edge as on the Letter page.
    static PageGeometry printed(double pageWidth, double pageHeight);
};

// The margin of printed pages on every side: the print layout's 3/4 inch.
inline constexpr double kPrintMargin = 54;

// The closing paragraph of a text cut at the page cap, given the offset in
// the text where it was cut and the cap.
using CutNotice = std::function<StyledText(qsizetype cut, int maxPages)>;

// "This text ends here because it reached 2001 pages; the rest is left out."
StyledText defaultCutNotice(qsizetype cut, int maxPages);
// The attributes of a cut notice: bold, red, set apart from the text.
TextAttributes cutNoticeAttributes();

// The text laid out into pages of the text area for one paint device. A
// text that needs more than `maxPages` pages is cut at the start of a line
// and closed by the notice, so that it fits.
class PageLayout {
public:
    PageLayout(const StyledText& text, QPaintDevice& device, int maxPages = kMaxPages,
               const CutNotice& notice = {}, const PageGeometry& geometry = {});
    ~PageLayout();
    PageLayout(const PageLayout&) = delete;
    PageLayout& operator=(const PageLayout&) = delete;

    int pageCount() const;
    // Where the text was cut, when it did not fit.
    std::optional<qsizetype> cut() const { return cut_; }
    const QTextDocument& document() const { return *document_; }

    // Draws page `index` (from 0) on a painter of the device the layout was
    // made for, whose origin is the page's top-left corner: the text from the
    // text origin, then the footer `title` + " · page " + number + " of " +
    // count.
    void drawPage(QPainter& painter, int index, const QString& title) const;

private:
    void cutToFit(TextDocumentWriter& writer, int maxPages, const CutNotice& notice);
    int firstPositionOfPage(int page) const;
    int startOfLineBefore(int position) const;
    int pageOf(double y) const;
    void indexPages();

    std::unique_ptr<QTextDocument> document_;
    PageGeometry geometry_;
    double pixelsPerPoint_ = 1;
    std::optional<qsizetype> cut_;
    QList<int> pageStarts_; // the first block with a line on each page
};

// Sets US Letter pages without margins on the device, lays the text out and
// draws every page; returns the number of pages. Throws ExportError when the
// device cannot be painted on.
int drawPages(QPagedPaintDevice& device, const StyledText& text, const QString& title,
              int maxPages = kMaxPages, const CutNotice& notice = {});

// Lays the text out on the page the device is set up with (its size and
// orientation, as a print dialog left them) with `kPrintMargin` on every
// side and draws every page; the device's page layout is not changed.
// Returns the number of pages. Throws ExportError when the device cannot be
// painted on.
int drawPagesOnDevicePage(QPagedPaintDevice& device, const StyledText& text, const QString& title,
                          int maxPages = kMaxPages, const CutNotice& notice = {});

// Writes the PDF of the text to `out`, which must be open for writing, with
// the title and the product as creator in the document information. Throws
// ExportError when the PDF cannot be written in full.
void writePDF(QIODevice& out, const StyledText& text, const QString& title,
              int maxPages = kMaxPages, const CutNotice& notice = {});

// A report's PDF, and the characters of its text that no font installed
// here draws (each once, in the order met; empty when every one has a
// font): they show as empty boxes.
struct ReportFile {
    QByteArray pdf;
    QString withoutFont;
};

// The characters of `text` and `title` that no installed font draws, each
// once, in the order met. Spaces, controls and invisible format characters
// need none.
QString charactersWithoutFont(const StyledText& text, const QString& title);

// The PDF of the text as bytes, as writePDF writes it; a text cut at the
// cap closes with `notice`, or with defaultCutNotice when none is given.
// Throws ExportError when no PDF can be written.
QByteArray pdf(const StyledText& text, const QString& title, const CutNotice& notice = {},
               int maxPages = kMaxPages);

} // namespace vellumet::PdfPages
