/*
 * Lays styled text out once as a Qt document whose page is the text area, cuts it at a page cap
 * and draws it line by line with a footer on each page. PageLayout's constructor feeds, cuts and
 * indexes the text, so drawPage only reads the result. drawPages and drawPagesOnDevicePage differ
 * in page geometry and painter origin and share one drawing loop. writePDF renders into memory
 * through drawPages, passes the bytes through PdfTextLayer and then copies them to the caller's
 * device.
 */
#include "styledtext/PdfPages.h"

#include "base/Brand.h"
#include "base/Errors.h"
#include "styledtext/PdfTextLayer.h"
#include "styledtext/TextDocument.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QIODevice>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTextBlock>
#include <QTextLayout>

namespace vellumet::PdfPages {

namespace {

// A line counts as on a page when it starts this close to the page's top,
// in device pixels, whatever the rounding of line positions.
constexpr double kLinePositionTolerance = 0.5;
// The notice stands apart from the text above it.
constexpr double kCutNoticeSpacing = 8;
constexpr double kCutNoticeSize = 10;
// The notice is red (#C0392B), as deleted text is in a redline: something
// is missing.
constexpr Color kCutNoticeColor{0xC0 / 255.0, 0x39 / 255.0, 0x2B / 255.0};

constexpr double kPointsPerInch = 72;

constexpr char kFailure[] = "The PDF could not be created.";

ExportError failure() {
    return ExportError(QString::fromUtf8(kFailure));
}

QPageLayout letterPages() {
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(),
                       QPageLayout::Point);
}

// Passes the PDF on to the caller's device and remembers whether any of it
// could not be written there.
class CheckedSink : public QIODevice {
public:
    explicit CheckedSink(QIODevice& out) : out_(out) {}
    bool failed() const { return failed_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // A short write is continued from where it stopped. A result of zero or less counts as
    // failure, which also keeps the loop from spinning on a device that accepts nothing. The flag
    // is never cleared, so later writes return -1 without touching the device.
    qint64 writeData(const char* data, qint64 length) override {
        qint64 done = 0;
        while (!failed_ && done < length) {
            const qint64 n = out_.write(data + done, length - done);
            if (n <= 0)
                failed_ = true;
            else
                done += n;
        }
        return failed_ ? -1 : length;
    }

private:
    QIODevice& out_;
    bool failed_ = false;
};

} // namespace

TextAttributes cutNoticeAttributes() {
    TextAttributes a;
    a.font = Font::bold(kCutNoticeSize);
    a.foreground = kCutNoticeColor;
    a.paragraph = ParagraphStyle{kCutNoticeSpacing, 0, 0};
    return a;
}

StyledText defaultCutNotice(qsizetype, int maxPages) {
    return StyledText(QStringLiteral("This text ends here because it reached %1 pages; the rest is "
                                     "left out.")
                          .arg(maxPages),
                      cutNoticeAttributes());
}

// Both sides must exceed twice the margin, or no text area is left; drawPagesOnDevicePage checks
// that before calling. The footer keeps its distance from the bottom edge: on a page 842 points
// high it starts at 842 - (792 - 756) = 806.
PageGeometry PageGeometry::printed(double pageWidth, double pageHeight) {
    return PageGeometry{
        .pageWidth = pageWidth,
        .pageHeight = pageHeight,
        .textLeft = kPrintMargin,
        .textTop = kPrintMargin,
        .textWidth = pageWidth - 2 * kPrintMargin,
        .textHeight = pageHeight - 2 * kPrintMargin,
        .footerTop = pageHeight - (kPageHeight - kFooterTop),
    };
}

PageLayout::PageLayout(const StyledText& text, QPaintDevice& device, int maxPages,
                       const CutNotice& notice, const PageGeometry& geometry)
    : document_(std::make_unique<QTextDocument>()), geometry_(geometry) {
    TextDocumentWriter writer(*document_, device);
    pixelsPerPoint_ = writer.pixelsPerPoint();
    // The document's page is the text area alone, so page n starts at n times its height; drawPage
    // adds the margins when it draws.
    document_->setPageSize(
        QSizeF(geometry_.textWidth * pixelsPerPoint_, geometry_.textHeight * pixelsPerPoint_));

    // The text goes in piece by piece, runs split where needed, and what
    // lies beyond the cap once it is passed is never laid out.
    StyledText piece;
    // Both counters run on across runs and restart only when a piece is handed over, so many short
    // runs are checked as often as one long one. A single run of 150,000 characters without line
    // ends is handed over at 65,536 and 131,072, and the last 18,928 wait in `piece`.
    qsizetype characters = 0;
    qsizetype lineEnds = 0;
    bool overCap = false;
    for (const StyledText::Run& run : text.runs()) {
        const QString& t = run.text;
        qsizetype start = 0;
        for (qsizetype i = 0; i < t.size() && !overCap; ++i) {
            ++characters;
            if (t[i] == u'\n')
                ++lineEnds;
            if (characters < kLayoutCheckCharacters && lineEnds < kLayoutCheckLineEnds)
                continue;
            piece.append(t.mid(start, i + 1 - start), run.attributes);
            start = i + 1;
            writer.append(piece);
            piece = StyledText();
            characters = 0;
            lineEnds = 0;
            overCap = document_->pageCount() > maxPages;
        }
        if (overCap)
            break;
        piece.append(start == 0 ? t : t.mid(start), run.attributes);
    }
    if (!overCap)
        writer.append(piece);
    writer.finish();
    // Counted again because the last piece went in after the last check in the loop.
    if (document_->pageCount() > maxPages)
        cutToFit(writer, maxPages, notice);
    indexPages();
}

PageLayout::~PageLayout() = default;

int PageLayout::pageCount() const {
    return document_->pageCount();
}

void PageLayout::cutToFit(TextDocumentWriter& writer, int maxPages, const CutNotice& notice) {
    // Pages count from 0, so the cap itself names the first page too many: with a cap of 3, page 3
    // is the fourth.
    int cut = firstPositionOfPage(maxPages);
    for (;;) {
        // Each round also removes the notice of the round before, which lies behind the new cut.
        // The cut moves up by at least one character a round, so the loop ends at 0 at the latest,
        // where the notice stands alone even if it is longer than the cap.
        writer.truncate(cut);
        writer.append(notice ? notice(cut, maxPages) : defaultCutNotice(cut, maxPages));
        writer.finish();
        // A notice that does not fit below the last line takes the line's
        // place, and so on up the page.
        if (document_->pageCount() <= maxPages || cut == 0)
            break;
        cut = startOfLineBefore(cut);
    }
    cut_ = cut;
}

int PageLayout::firstPositionOfPage(int page) const {
    const double pageTop = page * document_->pageSize().height() - kLinePositionTolerance;
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const double blockTop = layout->position().y();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            if (blockTop + line.y() >= pageTop)
                return block.position() + line.textStart();
        }
    }
    // No line starts that far down, so the answer is the end of the text; Qt's character count
    // includes one closing separator.
    return document_->characterCount() - 1;
}

// The tolerance keeps a line rounded to just above a page's top on that page: with pages 2775
// pixels high, a line at 2774.7 gives 2775.2 / 2775 and so page 1, not page 0. firstPositionOfPage
// allows the same slack, so the cut and the drawing agree.
int PageLayout::pageOf(double y) const {
    return int((y + kLinePositionTolerance) / document_->pageSize().height());
}

// Spares drawPage a walk from the start of the document for each page. A block that runs over a
// page break can be the first of both pages, and a page on which no line starts keeps -1. It must
// run after any cut, since that changes the blocks.
void PageLayout::indexPages() {
    const int pages = pageCount();
    pageStarts_.fill(-1, pages);
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const int page = pageOf(layout->position().y() + layout->lineAt(i).y());
            if (page >= 0 && page < pages && pageStarts_[page] < 0)
                pageStarts_[page] = block.blockNumber();
        }
    }
}

int PageLayout::startOfLineBefore(int position) const {
    if (position <= 0)
        return 0;
    // Looking up the character before `position` makes the result lie strictly above it. When
    // `position` opens a block, that character is the separator of the previous block, so its last
    // line is found.
    const QTextBlock block = document_->findBlock(position - 1);
    const QTextLine line = block.layout()->lineForTextPosition(position - 1 - block.position());
    if (!line.isValid())
        return block.position();
    return block.position() + line.textStart();
}

void PageLayout::drawPage(QPainter& painter, int index, const QString& title) const {
    const double width = document_->pageSize().width();
    const double height = document_->pageSize().height();

    // Line by line, so that a paragraph that runs over a page break puts
    // each line on its own page only; Qt's document drawing would also put
    // the neighbouring lines there, hidden by the clip but still in the PDF.
    painter.save();
    painter.translate(geometry_.textLeft * pixelsPerPoint_, geometry_.textTop * pixelsPerPoint_);
    // The clip is set between the two moves: it stays on the text area while the second move pulls
    // the document up by `index` pages.
    painter.setClipRect(QRectF(0, 0, width, height));
    painter.translate(0, -index * height);
    painter.setPen(Qt::black);
    const int start = index < pageStarts_.size() ? pageStarts_[index] : -1;
    for (QTextBlock block = document_->findBlockByNumber(start); start >= 0 && block.isValid();
         block = block.next()) {
        const QTextLayout* layout = block.layout();
        bool pastPage = false;
        for (int i = 0; i < layout->lineCount() && !pastPage; ++i) {
            const QTextLine line = layout->lineAt(i);
            const int page = pageOf(layout->position().y() + line.y());
            // Lines come from top to bottom, so the first one on a later page ends the search in
            // all following blocks too.
            pastPage = page > index;
            if (page == index)
                line.draw(&painter, layout->position());
        }
        if (pastPage)
            break;
    }
    // The footer is placed from the page's corner and lies below the text area, so both the move
    // and the clip must be gone before it is drawn.
    painter.restore();

    painter.save();
    const QFont font = toQFont(Font::system(kFooterSize));
    painter.setFont(font);
    painter.setPen(toQColor(Color::grey(kFooterWhite)));
    const QString footer =
        title + QStringLiteral(" \u00B7 page %1 of %2").arg(index + 1).arg(pageCount());
    // drawText places the baseline, so the ascent is added to make `footerTop` the top of the
    // footer's text.
    const double ascent = QFontMetricsF(font, painter.device()).ascent();
    painter.drawText(QPointF(geometry_.textLeft * pixelsPerPoint_,
                             geometry_.footerTop * pixelsPerPoint_ + ascent),
                     footer);
    painter.restore();
}

namespace {

// Draws every page of the layout; `origin` is where the page's top-left
// corner lies in the painter's coordinates.
int drawLaidOutPages(QPagedPaintDevice& device, const PageLayout& layout, const QString& title,
                     const QPointF& origin) {
    QPainter painter;
    if (!painter.begin(&device))
        throw failure();
    painter.translate(origin);
    const int pages = layout.pageCount();
    for (int i = 0; i < pages; ++i) {
        // The device begins with its first page open, so a new one is asked for only between
        // pages; asking after each page would leave a blank one at the end.
        if (i > 0 && !device.newPage()) {
            painter.end();
            throw failure();
        }
        layout.drawPage(painter, i, title);
    }
    if (!painter.end())
        throw failure();
    return pages;
}

} // namespace

int drawPages(QPagedPaintDevice& device, const StyledText& text, const QString& title, int maxPages,
              const CutNotice& notice) {
    // Must come before the painter begins, as the page size of the first page is fixed by then.
    if (!device.setPageLayout(letterPages()))
        throw failure();
    const PageLayout layout(text, device, maxPages, notice, PageGeometry::letter());
    return drawLaidOutPages(device, layout, title, QPointF());
}

int drawPagesOnDevicePage(QPagedPaintDevice& device, const StyledText& text, const QString& title,
                          int maxPages, const CutNotice& notice) {
    const QPageLayout pageLayout = device.pageLayout();
    const QRectF page = pageLayout.fullRect(QPageLayout::Point);
    // The margins take 108 points each way, so a page no larger than that has no room for text.
    if (!pageLayout.isValid() || page.width() <= 2 * kPrintMargin ||
        page.height() <= 2 * kPrintMargin)
        throw failure();
    const PageLayout layout(text, device, maxPages, notice,
                            PageGeometry::printed(page.width(), page.height()));
    // The painter starts at the corner of the device's margins, which the
    // page's own margins are measured without.
    const QPointF margins = pageLayout.paintRect(QPageLayout::Point).topLeft() - page.topLeft();
    // Points become device pixels, separately for each axis: a device margin of 18 points at 300
    // dots per inch moves the origin by -18 * 300 / 72 = -75 pixels.
    const QPointF origin(-margins.x() * device.logicalDpiX() / kPointsPerInch,
                         -margins.y() * device.logicalDpiY() / kPointsPerInch);
    return drawLaidOutPages(device, layout, title, origin);
}

void writePDF(QIODevice& out, const StyledText& text, const QString& title, int maxPages,
              const CutNotice& notice) {
    if (!out.isOpen() || !out.isWritable())
        throw failure();
    // Made whole first: its text layer is mended before it is written.
    QByteArray made;
    {
        // The inner scope ends the writer and its buffer before `made` is moved from below.
        QBuffer buffer(&made);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Set before drawPages, because the layout takes its pixel scale from the device.
        writer.setResolution(kResolution);
        writer.setTitle(title);
        writer.setCreator(Brand::name);
        drawPages(writer, text, title, maxPages, notice);
    }
    CheckedSink sink(out);
    sink.open(QIODevice::WriteOnly);
    sink.write(PdfTextLayer::withLetters(std::move(made)));
    // By now a part of the PDF may already be in `out`; it is not taken back, so the caller has to
    // discard it.
    if (sink.failed())
        throw failure();
}

QString charactersWithoutFont(const StyledText& text, const QString& title) {
    // The fonts the text is laid out with, each falling back on every
    // installed font for what it lacks.
    const QFontMetricsF metrics(toQFont(Font::system(kDefaultFontSize)));
    QSet<char32_t> looked;
    QString missing;
    // Goes by code points, so a surrogate pair is looked up as one character. The set is shared by
    // the text and the title, so a character in both is reported once, at its place in the text.
    const auto look = [&](const QString& s) {
        for (const char32_t c : s.toUcs4()) {
            if (looked.contains(c))
                continue;
            looked.insert(c);
            const auto category = QChar::category(c);
            if (QChar::isSpace(c) || category == QChar::Other_Control ||
                category == QChar::Other_Format || category == QChar::Other_Surrogate)
                continue;
            if (!metrics.inFontUcs4(c))
                missing += QString::fromUcs4(&c, 1);
        }
    };
    for (const StyledText::Run& run : text.runs())
        look(run.text);
    look(title);
    return missing;
}

// Takes the notice before the cap, the other way round from writePDF.
QByteArray pdf(const StyledText& text, const QString& title, const CutNotice& notice,
               int maxPages) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writePDF(buffer, text, title, maxPages, notice);
    buffer.close();
    return bytes;
}

} // namespace vellumet::PdfPages
