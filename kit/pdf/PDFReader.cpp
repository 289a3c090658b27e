#include "pdf/PDFReader.h"

#include "base/Errors.h"
#include "base/Quoted.h"
#include "document/ListMarkers.h"
#include "pdf/Columns.h"
#include "pdf/DeclaredObjects.h"
#include "pdf/DrawingSetup.h"
#include "pdf/Faces.h"
#include "pdf/Hyphenation.h"
#include "pdf/LineText.h"
#include "pdf/PageImages.h"
#include "pdf/RecognizedPage.h"
#include "pdf/RunningLines.h"
#include "pdf/TextLayer.h"
#include "pdf/UpwardRects.h"
#include "text/SoftHyphen.h"
#include "text/Text.h"

#include <QHash>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <poppler-qt6.h>
#include <vector>

namespace vellumet::PDFReader {

namespace {

namespace OCR = OCRKit::OCRReader;

// Page sizes are in points, 72 to the inch.
constexpr double kPointsPerInch = 72;

// Poppler writes what it finds wrong with a damaged file to the debug
// output; a read that fails says so in its own sentence instead.
void silencePoppler() {
    static const bool silenced = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    (void)silenced;
}

// The letters of a word with their advances in the word's height, appended
// to `letters` up to the cap a line keeps. The letters are measured up to the
// first character outside the Basic Multilingual Plane, after which the
// characters' widths no longer match the text's units.
void measureLetters(const PageWord& word, std::vector<LetterWidth>& letters) {
    const QString& text = word.text;
    const double height = word.box.height();
    if (!(height > 0))
        return;
    for (qsizetype i = 0;
         i < text.size() && i < qsizetype(word.widths.size()) && !text[i].isSurrogate() &&
         letters.size() < size_t(limits::faceLettersPerLine);
         ++i) {
        const double advance = word.widths[size_t(i)];
        if (text[i].isLetter() && advance > 0)
            letters.push_back(
                LetterWidth{.letter = text[i].unicode(), .width = float(advance / height)});
    }
}

// The direction most letters of a page run in, and the left and right
// edges its words reach.
struct TextEdges {
    Direction direction = Direction::leftToRight;
    // Some of its letters read right to left, whichever way most read.
    bool holdsRightToLeft = false;
    double left = 0;
    double right = 0;
};

TextEdges textEdges(const PageWords& page) {
    QString letters;
    double left = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    for (const PageWord& word : page.words) {
        letters += word.text;
        left = std::min(left, word.box.left());
        right = std::max(right, word.box.right());
    }
    return TextEdges{.direction = mainDirection(letters),
                     .holdsRightToLeft = holdsRightToLeft(letters),
                     .left = left,
                     .right = right};
}

// Whether a line of a page with these edges begins at the right: it ends at
// the text's right edge and starts well short of its left.
bool flushRight(const QRectF& rect, double height, const TextEdges& edges) {
    return rect.right() >= edges.right - limits::rightEdgeHeights * height &&
           rect.left() > edges.left + limits::rightStartGapHeights * height;
}

// The words of one line of a text layer, gathered as poppler chains them.
class LineOfWords {
public:
    bool isEmpty() const { return words_.empty(); }

    void add(const PageWord& word) {
        Word& added = words_.emplace_back(Word{word.text, word.box, word.spaceAfter, {}});
        measureLetters(word, added.letters);
    }

    // The line in reading order, measured from the page's bottom edge as
    // lines are (poppler measures from the top), with a page number set
    // apart at either end as a line of its own. Empty texts are dropped.
    void take(double pageHeight, const TextEdges& edges, QList<Line>& lines) {
        const size_t count = words_.size();
        const bool leading = count > 1 && setApart(0, 1, 0);
        const bool trailing =
            count > (leading ? 2 : 1) && setApart(count - 2, count - 1, count - 1);
        const size_t begin = leading ? 1 : 0;
        const size_t end = trailing ? count - 1 : count;
        if (leading)
            append(0, 1, pageHeight, edges, lines);
        append(begin, end, pageHeight, edges, lines);
        if (trailing)
            append(end, count, pageHeight, edges, lines);
        words_.clear();
    }

    // The line split where its words stand further apart than a gutter, as
    // `take` would make each piece; whether it was split. Columns the text
    // layer chained row by row come apart here.
    bool takePieces(double pageHeight, const TextEdges& edges, QList<Line>& pieces) const {
        size_t begin = 0;
        for (size_t k = 1; k < words_.size(); ++k) {
            const QRectF& a = words_[k - 1].box;
            const QRectF& b = words_[k].box;
            if (b.left() - a.right() > limits::gutterHeights * std::max(a.height(), b.height())) {
                append(begin, k, pageHeight, edges, pieces);
                begin = k;
            }
        }
        if (begin == 0)
            return false;
        append(begin, words_.size(), pageHeight, edges, pieces);
        return true;
    }

private:
    struct Word {
        QString text;
        QRectF box;
        bool spaceAfter = false;
        std::vector<LetterWidth> letters;
    };

    // Whether the word at `number`, one of two neighbours, is a page number
    // far from the other.
    bool setApart(size_t left, size_t right, size_t number) const {
        const QRectF& a = words_[left].box;
        const QRectF& b = words_[right].box;
        return b.left() - a.right() >
                   limits::pageNumberGapHeights * std::max(a.height(), b.height()) &&
               isPageNumber(text::trimmedWhitespaceAndNewlines(words_[number].text));
    }

    void append(size_t begin, size_t end, double pageHeight, const TextEdges& edges,
                QList<Line>& lines) const {
        if (begin >= end)
            return;
        QString text;
        std::vector<double> heights;
        std::vector<LetterWidth> letters;
        // The union is taken by hand: QRectF::united drops empty boxes.
        double x0 = words_[begin].box.left(), y0 = words_[begin].box.top();
        double x1 = words_[begin].box.right(), y1 = words_[begin].box.bottom();
        for (size_t i = begin; i < end; ++i) {
            const Word& w = words_[i];
            x0 = std::min(x0, w.box.left()), y0 = std::min(y0, w.box.top());
            x1 = std::max(x1, w.box.right()), y1 = std::max(y1, w.box.bottom());
            heights.push_back(w.box.height());
            const size_t room = size_t(limits::faceLettersPerLine) - letters.size();
            letters.insert(letters.end(), w.letters.begin(),
                           w.letters.begin() + qsizetype(std::min(room, w.letters.size())));
            text += w.text;
            if (w.spaceAfter)
                text += u' ';
        }
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        const double height = heights[heights.size() / 2];
        // A short paragraph of a right-to-left page begins at the right, and
        // its line reads right to left even where most of its letters are
        // Latin: the neutrals at its ends follow the paragraph.
        const bool atRight = flushRight(QRectF(x0, y0, x1 - x0, y1 - y0), height, edges);
        const bool startsRight = edges.direction == Direction::rightToLeft && atRight;
        const QString visual = text;
        text = text::trimWhitespaceAndNewlines(plainLetters(logicalOrder(
            visual, edges.direction,
            {.paragraph = startsRight ? std::optional(Direction::rightToLeft) : std::nullopt,
             .placedRight = edges.holdsRightToLeft && atRight})));
        if (text.isEmpty())
            return;
        std::optional<QString> inRightToLeftParagraph;
        if (edges.holdsRightToLeft && !holdsRightToLeft(text) &&
            std::any_of(text.cbegin(), text.cend(),
                        [](QChar c) { return c.direction() == QChar::DirL; })) {
            QString reading =
                text::trimWhitespaceAndNewlines(plainLetters(rightToLeftOrder(visual)));
            if (reading != text)
                inRightToLeftParagraph = std::move(reading);
        }
        lines.append(Line{.text = std::move(text),
                          .rect = QRectF(x0, pageHeight - y1, x1 - x0, y1 - y0),
                          .typeHeight = height,
                          .letters = std::move(letters),
                          .startsRight = startsRight,
                          .inRightToLeftParagraph = std::move(inRightToLeftParagraph)});
    }

    std::vector<Word> words_;
};

// On a page without right-to-left letters whose lines mostly begin at the
// right, ragged at their left, each such line reads right to left where
// that sets its punctuation right: its paragraph is a right-to-left one. An
// indented block of justified text reaches the right edge too, but its
// lines start level with each other.
void readRightAlignedLines(QList<Line>& lines, const TextEdges& edges) {
    if (edges.holdsRightToLeft || lines.isEmpty())
        return;
    const auto height = [](const Line& l) {
        return l.typeHeight > 0 ? l.typeHeight : l.rect.height();
    };
    std::vector<Line*> atRight;
    for (Line& l : lines)
        if (flushRight(l.rect, height(l), edges))
            atRight.push_back(&l);
    if (double(atRight.size()) < limits::rightAlignedShare * double(lines.size()))
        return;
    // The most lines that start level with each other, within half a line
    // height of the first of them.
    std::vector<double> lefts, heights;
    for (const Line* l : atRight)
        lefts.push_back(l->rect.left()), heights.push_back(height(*l));
    std::sort(lefts.begin(), lefts.end());
    std::nth_element(heights.begin(), heights.begin() + qsizetype(heights.size() / 2),
                     heights.end());
    const double reach = limits::rightEdgeHeights * heights[heights.size() / 2];
    size_t level = 0;
    for (size_t first = 0, last = 0; first < lefts.size(); ++first) {
        while (last < lefts.size() && lefts[last] - lefts[first] < reach)
            ++last;
        level = std::max(level, last - first);
    }
    if (double(level) >= limits::rightAlignedShare * double(atRight.size()))
        return;
    for (Line* l : atRight)
        l->text = logicalOrder(l->text, Direction::leftToRight, {.placedRight = true});
}

// The lines of a page's text layer in the library's reading order, each
// with its letters measured. A line with as many letters running either way
// reads in the page's direction.
QList<Line> pageLines(const PageWords& page) {
    const double pageHeight = page.size.height();
    const TextEdges edges = textEdges(page);
    const Direction direction = edges.direction;
    QList<Line> lines;
    // The lines again, split at wide gaps, for a gutter to show between.
    QList<Line> pieces;
    bool split = false;
    LineOfWords current;
    const auto take = [&] {
        const qsizetype from = lines.size();
        const bool splitHere = current.takePieces(pageHeight, edges, pieces);
        current.take(pageHeight, edges, lines);
        if (!splitHere)
            pieces.append(lines.mid(from));
        split = split || splitHere;
    };
    for (const PageWord& word : page.words) {
        if (!current.isEmpty() && word.startsLine)
            take();
        current.add(word);
    }
    take();
    // Pages set in columns read column after column; others as the library
    // reads them.
    std::optional<QList<Line>> columns = inColumns(split ? pieces : lines, pageHeight, direction);
    QList<Line> read = columns ? std::move(*columns) : std::move(lines);
    readRightAlignedLines(read, edges);
    return read;
}

bool scanned(const QList<Line>& lines) {
    QString all;
    for (const Line& l : lines)
        all += l.text;
    return text::characterCount(text::trimmedWhitespaceAndNewlines(all)) <
           limits::scannedPageCharacters;
}

// A scanned page on its way through recognition.
struct Recognition {
    qsizetype slot = 0; // the page's place in the read's page list
    QImage image;
    QRectF box;
    QList<Line> lines;
    bool failed = false;
    QString reason;          // the recognizer's sentence, when it gave one
    bool sideways = false;   // read turned by a quarter: the lines lie on the page turned upright
    bool partlyRead = false; // some text was seen that could not be read
};

// Dots per inch to draw a page at, along its width and height.
struct Resolution {
    double across = 0;
    double down = 0;
};

// Whether a page image at `dpi` takes the scan's pixels one for one: the
// scan is square to the page, from its corner, at that resolution.
bool pixelForPixel(const PageImage& scan, double dpi) {
    const auto near = [dpi](double own) {
        return std::abs(own - dpi) <= limits::samePixelShare * dpi;
    };
    return scan.pixelsAcross > 0 && scan.pixelsDown > 0 && near(scan.across) && near(scan.down) &&
           std::abs(scan.corner.x()) < limits::cornerPoints &&
           std::abs(scan.corner.y()) < limits::cornerPoints;
}

// The resolution to draw a scanned page at: a fine scan's, within bounds, and
// otherwise twice the page's size.
Resolution drawingResolution(const std::optional<PageImage>& scan) {
    const double twice = kPointsPerInch * limits::renderScale;
    const double fine = limits::fineScanResolution;
    if (!scan || !(std::max(scan->across, scan->down) >= fine))
        return {twice, twice};
    if (!pixelForPixel(*scan, fine))
        return {fine, fine};
    // The PDF library's drawing covers every pixel an image touches: an
    // image N pixels wide drawn N pixels wide would spread over N + 1, each
    // pixel blended with its neighbour. Drawn half a pixel narrower, it
    // lands pixel for pixel.
    const auto halfPixelLess = [](double own, int pixels) { return own * (pixels - 0.5) / pixels; };
    return {halfPixelLess(scan->across, scan->pixelsAcross),
            halfPixelLess(scan->down, scan->pixelsDown)};
}

// The page drawn at `resolution`, or less where that would pass the pixel
// cap, on white without alpha. A null image when the page has no area or
// cannot be drawn; `failed` tells the two apart.
QImage pageImage(const Poppler::Page& page, const QSizeF& size, Resolution resolution,
                 bool& failed) {
    const double pixels = size.width() * resolution.across / kPointsPerInch * size.height() *
                          resolution.down / kPointsPerInch;
    if (pixels > limits::maxRenderPixels) {
        const double shrink = std::sqrt(limits::maxRenderPixels / pixels);
        resolution = {resolution.across * shrink, resolution.down * shrink};
    }
    const double width = std::floor(size.width() * resolution.across / kPointsPerInch);
    const double height = std::floor(size.height() * resolution.down / kPointsPerInch);
    // Either side at least 1 and the area capped keeps both within int.
    if (!(width >= 1 && height >= 1))
        return {};
    QImage image =
        page.renderToImage(resolution.across, resolution.down, 0, 0, int(width), int(height));
    if (image.isNull()) {
        failed = true;
        return {};
    }
    if (image.format() != QImage::Format_RGB32)
        image.convertTo(QImage::Format_RGB32);
    // Recognition judges the size of print by the image's resolution, an
    // inch being 0.0254 m.
    image.setDotsPerMeterX(int(std::lround(resolution.across / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(resolution.down / 0.0254)));
    return image;
}

void recognize(Recognition& job, const OCR::Perform& perform) {
    try {
        const OCRKit::OCRSettings settings{.level = OCRKit::OCRSettings::Level::accurate,
                                           .languageCorrection = true,
                                           .candidates = 1};
        const bool rereadMissedRegions = true;
        const OCR::PageReading reading =
            OCR::readUpright(job.image, settings, rereadMissedRegions, limits::maxRereads,
                             limits::recoveredConfidenceFloor, OCR::textGap, perform);
        // A page that reads as text no way up is reported, not compared as
        // the letters the recognizer guessed.
        if (!reading.legible) {
            job.failed = true;
        } else {
            job.sideways = reading.sideways();
            if (job.sideways)
                job.box = job.box.transposed();
            job.lines = recognizedLines(reading.result.lines, job.box);
            job.partlyRead = !reading.result.unread.isEmpty();
        }
    } catch (const OCRKit::RecognitionFailure& f) {
        job.failed = true;
        job.reason = f.message();
    } catch (...) {
        job.failed = true;
    }
    job.image = QImage();
}

// "page 4", "pages 1, 2, 3" or "7 pages".
QString pagesText(const QList<int>& pages) {
    if (pages.size() == 1)
        return QStringLiteral("page ") + QString::number(pages.first());
    if (pages.size() <= limits::listedPages) {
        QStringList numbers;
        for (int p : pages)
            numbers.append(QString::number(p));
        return QStringLiteral("pages ") + numbers.join(QStringLiteral(", "));
    }
    return QString::number(pages.size()) + QStringLiteral(" pages");
}

Band bandOf(const Line& line, double pageHeight, double pageBottom) {
    const double centre = midY(line.rect) - pageBottom;
    const double r = pageHeight > 1 ? centre / pageHeight : centre;
    if (line.running)
        return r > 0.5 ? Band::header : Band::footer;
    if (line.band)
        return *line.band;
    if (r > limits::headerBand)
        return Band::header;
    if (r < limits::footerBand)
        return Band::footer;
    return Band::body;
}

// The width the full lines of a page reach.
double commonWidth(const QList<Line>& lines) {
    if (lines.isEmpty())
        return 0;
    std::vector<double> widths;
    for (const Line& l : lines)
        widths.push_back(l.rect.width());
    // A width that is not a number sorts last rather than breaking the sort.
    std::sort(widths.begin(), widths.end(),
              [](double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    const size_t n = widths.size();
    return widths[std::min(n - 1, size_t(std::floor(limits::commonWidthPercentile * double(n))))];
}

// The distance from the foot of `upper` to the foot of `lower`, the line
// below it. A line holding code or a raised mark has a taller box over the
// same baseline, which the gap between the boxes would take for space.
double pitch(const Line& upper, const Line& lower) {
    return minY(upper.rect) - minY(lower.rect);
}

// The pitch the lines of a paragraph keep from the line before them: a low
// percentile of the pitches of lines that follow one another within a
// paragraph's spacing; 0 when there are none.
double pitchOf(const QList<Line>& lines, double lineHeight) {
    std::vector<double> pitches;
    for (qsizetype k = 1; k < lines.size(); ++k) {
        const double gap = minY(lines[k - 1].rect) - maxY(lines[k].rect);
        if (gap > -lineHeight && gap <= limits::paragraphGapHeights * lineHeight &&
            std::abs(midY(lines[k - 1].rect) - midY(lines[k].rect)) >=
                limits::sameLineHeights * lineHeight)
            pitches.push_back(pitch(lines[k - 1], lines[k]));
    }
    if (pitches.empty())
        return 0;
    const size_t k =
        std::min(pitches.size() - 1, size_t(limits::leadingPercentile * double(pitches.size())));
    std::nth_element(pitches.begin(), pitches.begin() + qsizetype(k), pitches.end());
    return pitches[k];
}

// Whether two type heights differ markedly, as a heading's and the text's
// after it do. Recognized lines have none.
bool sizeChanges(double a, double b) {
    if (!(a > 0 && b > 0))
        return false;
    return std::max(a, b) > limits::headingHeightRatio * std::min(a, b);
}

// Where a line stands among its neighbours in the text of a page.
struct Neighbours {
    const Line* next = nullptr;   // the line after it, if any
    bool beginsParagraph = false; // the line before it ended a paragraph
    // It stands apart from the line before or after it by more than the
    // page's pitch, as a heading or a block of code does.
    bool spacedAbove = false;
    bool spacedBelow = false;
    bool isShort = false; // it is a short line itself
};

// Whether the face changes between two lines as it does around a heading
// set at the text's size or a block of code: into a line in a bold face
// after a short line, or into a short one set apart by space, whatever the
// face before it (a heading, a term in bold code); out of a short bold line
// (a line of text mixed with code words may measure bold, and is no
// heading); from the text to a line in another face set apart from it by
// space (a block of code, a term in code) or set apart below when the
// text's line is short; and back from a line in another face set apart from
// the text, or from a short one that began its own paragraph. A code word or
// a title in another face that fills a line of running text, at the text's
// leading, goes on with it.
bool changesFace(const Line& previous, const Line& line, const Neighbours& around,
                 bool previousShort) {
    const bool intoBold = line.face == Face::bold && previous.face != Face::bold;
    const bool outOfBold =
        previous.face == Face::bold && line.face != Face::bold && line.lead != Face::bold;
    if (intoBold)
        return previousShort || (around.isShort && around.spacedAbove);
    if (outOfBold)
        return previousShort;
    const auto setApart = [](Face f) { return f == Face::fixed || f == Face::other; };
    if (previous.face == Face::body)
        return setApart(line.face) && (around.spacedAbove || (previousShort && around.spacedBelow));
    // A term in code alone on its paragraph's short first line, followed by
    // a sentence in the text's face: a definition list's term. The sentence
    // may open with a code word of its own.
    const bool term = setApart(previous.face) && previousShort && around.beginsParagraph &&
                      line.face == Face::body && !line.text.isEmpty() &&
                      line.text.front().isUpper();
    if (term)
        return true;
    if (line.lead != Face::body)
        return false;
    return setApart(previous.face) &&
           (around.spacedAbove || (previousShort && around.beginsParagraph));
}

bool closesSentence(const QString& text) {
    return text.endsWith(u'.') || text.endsWith(u':') || text.endsWith(u';') ||
           text.endsWith(u'!') || text.endsWith(u'?');
}

// The width of the first word of `text` and the space after it, in the
// widths of its letters.
double openingWordLength(const QString& text) {
    const qsizetype space = text.indexOf(u' ');
    return double(text::characterCount(space < 0 ? QStringView(text)
                                                 : QStringView(text).first(space))) +
           limits::spaceLetters;
}

// The average width of a letter of `line`, a space taken as the share of a
// letter a space is; 0 when it has none.
double letterWidth(const Line& line) {
    const qsizetype characters = text::characterCount(line.text);
    const qsizetype spaces = line.text.count(u' ');
    const double letters = double(characters - spaces) + limits::spaceLetters * double(spaces);
    return letters > 0 && line.rect.width() > 0 ? line.rect.width() / letters : 0;
}

// A break between the last line of a column or page and the first line of
// the next.
struct Break {
    QString before; // the text before the break
    // Its last line was broken there: it fills the measure, leaving no room
    // for the first word after the break.
    bool broken = false;
    // The rows on either side are no widow or orphan: Word and LibreOffice
    // keep a single row of a paragraph off a page or column by default.
    bool rowsAround = false;
    QString after;                // the text after it
    bool startsParagraph = false; // its first line is indented as a paragraph's first
};

// Whether the text goes on over a break: the line after it begins in lower
// case after a line that closes no sentence, or the line before was broken
// there and the line after is not indented as a paragraph's first, and
// either the line before closes no sentence or the rows on either side say
// the paragraph was broken (a sentence may end at a page's foot).
bool goesOnOver(const Break& at) {
    if (at.after.isEmpty())
        return false;
    const bool closes = closesSentence(at.before);
    if (!closes && text::isLowercase(text::firstScalar(at.after)))
        return true;
    return at.broken && !at.startsParagraph && (!closes || at.rowsAround);
}

// Whether a line begins at the right: by its place, or by most of its letters.
bool readsRightToLeft(const Line& line) {
    return line.startsRight || mainDirection(line.text) == Direction::rightToLeft;
}

// Whether a line starts further in from the side its text begins on (the
// right for right-to-left text) than the line after it, by more than a
// word space: a paragraph's indented first line.
bool indentedFrom(const Line& line, const Line& next, double lineHeight) {
    const double inset = readsRightToLeft(line) ? next.rect.right() - line.rect.right()
                                                : line.rect.left() - next.rect.left();
    return inset > limits::indentHeights * lineHeight;
}

// The room `line` leaves before the far edge of its column (the left for
// right-to-left text), the furthest that lines starting with it reach, in
// its average character widths.
double roomInColumn(const Line& line, const QList<Line>& lines, double lineHeight) {
    const double width = letterWidth(line);
    if (!(width > 0))
        return 0;
    const bool leftward = readsRightToLeft(line);
    double edge = leftward ? line.rect.left() : line.rect.right();
    for (const Line& l : lines) {
        if (leftward && std::abs(l.rect.right() - line.rect.right()) < lineHeight)
            edge = std::min(edge, l.rect.left());
        else if (!leftward && std::abs(l.rect.left() - line.rect.left()) < lineHeight)
            edge = std::max(edge, l.rect.right());
    }
    const double room = leftward ? line.rect.left() - edge : edge - line.rect.right();
    return room / width;
}

// Whether `line`, set beside `previous` and higher up, goes on with its
// text in the next column. `rows` is the paragraph's rows so far, `next`
// the line after `line`.
bool goesOnInTheNextColumn(const Line& previous, const Line& line, const Line* next, int rows,
                           const QList<Line>& lines, double lineHeight) {
    const bool beside =
        line.rect.left() >= previous.rect.right() || line.rect.right() <= previous.rect.left();
    // A column ends with its lowest line; a table's cell has the next row's
    // below it.
    const bool endsColumn = std::none_of(lines.begin(), lines.end(), [&](const Line& l) {
        return maxY(l.rect) <= minY(previous.rect) &&
               std::abs(l.rect.left() - previous.rect.left()) < lineHeight &&
               l.rect.width() < limits::columnSpanShare * previous.rect.width();
    });
    if (!beside || !endsColumn)
        return false;
    const bool nextBelow =
        next && maxY(next->rect) <= minY(line.rect) &&
        minY(line.rect) - maxY(next->rect) <= limits::paragraphGapHeights * lineHeight;
    return goesOnOver(Break{.before = previous.text,
                            .broken = roomInColumn(previous, lines, lineHeight) <
                                      double(openingWordLength(line.text)),
                            .rowsAround = rows >= limits::rowsAroundBreak && nextBelow,
                            .after = line.text,
                            .startsParagraph = nextBelow && indentedFrom(line, *next, lineHeight)});
}

// Whether `line` starts the next cell of a table's row beside the paragraph
// that `first` began and `previous` ended: level with that paragraph's
// first line, across a gap wider than any word space. Only cells of running
// text, whose first line is as wide as a column of text, stand apart: the
// rows of a table of a word or two a cell cannot be told from the lines of
// one cell, and its cells read together keep their words nearer their rows.
bool startsTheNextCell(const Line& first, const Line& previous, const Line& line,
                       double lineHeight) {
    const bool level =
        std::abs(maxY(line.rect) - maxY(first.rect)) < limits::sameLineHeights * lineHeight;
    const double apart = std::max(line.rect.left() - previous.rect.right(),
                                  previous.rect.left() - line.rect.right());
    return level && apart > limits::gutterHeights * lineHeight &&
           !(first.rect.width() < limits::columnMinHeights * lineHeight);
}

// Where a paragraph goes on with the next piece of its text.
enum class Joint {
    sameLine,  // a piece of the same line
    lineBreak, // the next line, on this page or the next
};

// Appends a piece of text to a paragraph: a piece of the same line after a
// space, the next line as its hyphen says by the document's `words` (a word
// broken across the lines mended, a hyphen that belongs to the text kept).
// Never joins across a space.
void join(QString& current, const QString& next, Joint joint, const DocumentWords& words) {
    const LineJoin how = joint == Joint::lineBreak
                             ? lineJoin(current, next, words, Lexicon::shared())
                             : LineJoin::spaced;
    switch (how) {
    case LineJoin::mended:
        current.chop(1);
        break;
    case LineJoin::kept:
    case LineJoin::unspaced:
        break;
    case LineJoin::spaced:
        current += u' ';
        break;
    }
    current += next;
}

// Whether a line that begins with a dash or an asterisk is a line of a box
// drawn in text: closed by the same character set apart ("*  the warranty
// *"), or the box's rule, wholly of that character ("* ******", where a
// word processor wrapped the rule after the side's last asterisk), unlike
// a word broken at the line's end ("- the well-").
bool boxLine(QStringView text, const ListMarker& marker) {
    const QStringView kept = text::trimmedSpacesAndTabs(text);
    if (marker.unmistakable || kept.size() <= marker.length || kept.back() != kept.front() ||
        kept.front().isLetterOrNumber() || kept.front() == u'(')
        return false;
    const bool rule = std::all_of(kept.begin(), kept.end(), [&](QChar c) {
        return c == kept.front() || text::isSpaceOrTab(c.unicode());
    });
    return rule || text::isSpaceOrTab(kept[kept.size() - 2].unicode());
}

// Whether `line` begins a list item after `previous`: it begins with a
// bullet no sentence begins with or a marker set off by a tab, or with a
// number, letter or dash after a short line, or after a full line that
// closes a sentence where its list goes on on the page (`listGoesOn`). A
// label-like opening alone goes on a full line: "… at once." "E. coli …".
bool beginsItem(const Line& previous, const Line& line, double commonWidth, bool listGoesOn) {
    const ListMarker marker = leadingListMarker(line.text);
    if (marker.length == 0 || boxLine(line.text, marker))
        return false;
    // A sentence in brackets or quotes closes before them.
    QString before = previous.text;
    while (!before.isEmpty() && (before.back().category() == QChar::Punctuation_Close ||
                                 before.back().category() == QChar::Punctuation_FinalQuote ||
                                 before.back() == u'"' || before.back() == u'\''))
        before.chop(1);
    // A marker set off from its text by a tab is no dash of running text.
    const bool setOff = line.text[marker.length - 1] == u'\t';
    return marker.unmistakable || setOff ||
           previous.rect.width() < limits::shortLineShare * commonWidth ||
           (listGoesOn && closesSentence(before));
}

// For each line, whether the label it begins with goes on a list on its page.
QList<bool> listsGoingOn(const QList<Line>& lines) {
    QList<QStringView> texts;
    texts.reserve(lines.size());
    for (const Line& l : lines)
        texts.append(l.text);
    return labelsInSequence(texts);
}

// The lines with every list marker that stands alone (a bullet or number the
// library read apart from its item's text, often after it, as markers set
// off by a tab in a column of their own) joined to the front of the text on
// its row, to its right, after a tab: so the item begins with its marker,
// and the tab tells it from a dash that begins a line of running text. A
// marker with no text beside it stays as it is.
QList<Line> markersWithTheirText(const QList<Line>& lines) {
    const auto markerOnly = [](const Line& l) {
        return leadingListMarker(l.text).length == l.text.size();
    };
    if (std::none_of(lines.begin(), lines.end(), markerOnly))
        return lines;
    // Text lines by the height of their centres, so each marker looks along
    // its own row only.
    std::vector<qsizetype> byHeight;
    for (qsizetype t = 0; t < lines.size(); ++t)
        if (!markerOnly(lines[t]))
            byHeight.push_back(t);
    std::sort(byHeight.begin(), byHeight.end(),
              [&](qsizetype a, qsizetype b) { return midY(lines[a].rect) < midY(lines[b].rect); });
    QList<Line> out = lines;
    QList<bool> joined(lines.size(), false);
    for (qsizetype m = 0; m < lines.size(); ++m) {
        if (!markerOnly(lines[m]))
            continue;
        const QRectF& marker = lines[m].rect;
        const double reach = limits::sameLineHeights * marker.height();
        auto t = std::lower_bound(byHeight.begin(), byHeight.end(), midY(marker) - reach,
                                  [&](qsizetype a, double y) { return midY(lines[a].rect) < y; });
        qsizetype owner = -1;
        double nearest = INFINITY;
        for (int seen = 0; t != byHeight.end() && midY(lines[*t].rect) <= midY(marker) + reach &&
                           seen < limits::rowPieces;
             ++t, ++seen) {
            const double gap = lines[*t].rect.left() - marker.right();
            if (gap >= 0 && gap < nearest) {
                nearest = gap;
                owner = *t;
            }
        }
        if (owner < 0)
            continue;
        Line& text = out[owner];
        text.text = lines[m].text + u'\t' + text.text;
        text.rect = QRectF(QPointF(marker.left(), std::min(minY(marker), minY(text.rect))),
                           QPointF(text.rect.right(), std::max(maxY(marker), maxY(text.rect))));
        joined[m] = true;
    }
    QList<Line> kept;
    kept.reserve(out.size());
    for (qsizetype k = 0; k < out.size(); ++k)
        if (!joined[k])
            kept.append(std::move(out[k]));
    return kept;
}

struct Page {
    int number = 0; // from 1
    QSizeF size;
    QList<Line> lines;
    bool recognized = false;
    bool invisibleText = false; // its text layer is drawn invisibly
    // A scan whose only text is a page label stamped on it: scanned, however
    // long the label.
    bool stamped = false;
};

// The text layer of one page; absent for a page the library does not return.
struct PageText {
    bool present = false;
    QSizeF size;
    QList<Line> lines;
    bool invisible = false;
    bool contentLost = false; // named by the page, missing from the file
};

PageText readText(const TextLayer& layer, int index) {
    const std::optional<PageWords> page = layer.page(index);
    if (!page)
        return {};
    return PageText{.present = true,
                    .size = page->size,
                    .lines = pageLines(*page),
                    .invisible = page->invisible,
                    .contentLost = page->contentLost};
}

// The text layers of a document's pages.
struct DocumentText {
    std::vector<PageText> pages;
    // The library had to rebuild the file's cross-reference table.
    bool rebuilt = false;
};

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested())
        throw Stopped();
}

// Every page's text layer. A poppler document is read on one thread at a
// time, so the pages of a long document are shared out between threads that
// each open a document of their own; pages they leave are read here.
DocumentText readTexts(const QByteArray& data, int pageCount, int threads,
                       const std::stop_token& stop) {
    std::vector<PageText> texts(static_cast<size_t>(pageCount));
    std::vector<char> done(static_cast<size_t>(pageCount), 0);
    std::atomic<bool> rebuilt{false};
    // Every thread's document reads the one copy of the file.
    const int workers = std::min(threads, pageCount / limits::pagesPerThread);
    if (workers > 1) {
        std::atomic<int> next{0};
        std::vector<int> shares(static_cast<size_t>(workers));
        QtConcurrent::blockingMap(shares, [&](int&) {
            try {
                const TextLayer own(data);
                if (!own.isOpen())
                    return;
                for (int p = next++; p < pageCount && !stop.stop_requested(); p = next++) {
                    texts[size_t(p)] = readText(own, p);
                    done[size_t(p)] = 1;
                    if (own.rebuilt())
                        rebuilt = true;
                }
            } catch (...) {
                // The pages this thread did not finish are read again below.
            }
        });
    }
    std::optional<TextLayer> layer;
    for (int p = 0; p < pageCount; ++p) {
        throwIfStopped(stop);
        if (done[size_t(p)])
            continue;
        if (!layer)
            layer.emplace(data);
        texts[size_t(p)] = readText(*layer, p);
    }
    return DocumentText{.pages = std::move(texts),
                        .rebuilt = rebuilt || (layer && layer->rebuilt())};
}

// --- The steps of a read ----------------------------------------------------

ReadError notReadable(const QString& name) {
    return ReadError(quoted(name) + QStringLiteral(" isn’t a PDF that can be read."));
}

ReadError passwordProtected(const QString& name) {
    return ReadError(quoted(name) +
                     QStringLiteral(" is password-protected. Open it in a PDF viewer, enter the "
                                    "password and export an unlocked copy."));
}

// The document in `data`, set up to draw pages for recognition. Throws
// ReadError when it cannot be opened or is locked.
// Whether the file declares more objects than a file of its length holds:
// the PDF library would set aside room for them all before reading one.
bool declaresTooManyObjects(const QByteArray& data) {
    const qint64 bound = std::max<qint64>(limits::declaredObjectsFloor,
                                          qint64(limits::declaredObjectsPerByte) * data.size());
    return declaredObjects(data) > bound;
}

std::unique_ptr<Poppler::Document> open(const QByteArray& data, const QString& name) {
    silencePoppler();
    prepareDrawing();
    if (declaresTooManyObjects(data))
        throw notReadable(name);
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(data);
    if (!doc)
        throw notReadable(name);
    if (doc->isLocked())
        throw passwordProtected(name);
    doc->setPaperColor(Qt::white);
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    return doc;
}

// What a damaged file left to read: the pages that could be read, when the
// library had to rebuild the file's cross-reference table or could not read
// every page it lists.
struct Damage {
    bool damaged = false;
    QList<int> read; // from 1, in order
};

Damage damageOf(const DocumentText& text) {
    Damage damage{.damaged = text.rebuilt};
    for (size_t p = 0; p < text.pages.size(); ++p) {
        if (text.pages[p].present && !text.pages[p].contentLost)
            damage.read.append(int(p) + 1);
        else
            damage.damaged = true;
    }
    return damage;
}

// The pages the library returns, in order, with their text layers.
QList<Page> textPages(std::vector<PageText> texts) {
    QList<Page> pages;
    for (size_t p = 0; p < texts.size(); ++p) {
        if (texts[p].present)
            pages.append(Page{.number = int(p) + 1,
                              .size = texts[p].size,
                              .lines = std::move(texts[p].lines),
                              .invisibleText = texts[p].invisible});
    }
    return pages;
}

// Whether `scan` covers the page of `size` (points), near enough edge to
// edge: a page that is one scanned picture.
bool coversPage(const std::optional<PageImage>& scan, const QSizeF& size) {
    if (!scan || !(scan->across > 0) || !(scan->down > 0))
        return false;
    const double width = scan->pixelsAcross / scan->across * kPointsPerInch;
    const double height = scan->pixelsDown / scan->down * kPointsPerInch;
    return width >= limits::scanCoverShare * size.width() &&
           height >= limits::scanCoverShare * size.height();
}

// Whether every line of a text layer is a page label ("3", "Page 3 of 10").
bool labelsOnly(const QList<Line>& lines) {
    return !lines.isEmpty() && std::all_of(lines.begin(), lines.end(),
                                           [](const Line& l) { return isPageNumber(l.text); });
}

// Pages that are a scan under a text layer of their own: the text a
// recognizer wrote invisibly over the scan is laid out as recognized rows
// are; a page label stamped on the scan leaves the page scanned, and without
// recognition it is no text of the document (else a scan of labelled pages
// would read as its labels, with no word that it is scanned).
void takeScans(const QByteArray& data, QList<Page>& pages, bool ocr) {
    std::optional<PageImages> images; // opened for the first page that needs it
    for (Page& page : pages) {
        const bool labelled = labelsOnly(page.lines);
        if (!labelled && !(page.invisibleText && !scanned(page.lines)))
            continue;
        if (!images)
            images.emplace(data);
        if (!coversPage(images->largest(page.number - 1), page.size))
            continue;
        if (labelled) {
            page.stamped = true;
            if (!ocr)
                page.lines.clear();
        } else {
            page.lines = recognizedLayer(page.lines, page.size.height());
        }
    }
}

// Scanned pages that recognition could not read, in page order, and the
// recognizer's sentences why.
struct Unread {
    QList<int> pages;
    QStringList reasons;
    // Recognized pages on which some text could not be read.
    QList<int> partly;
};

// Scanned pages are drawn one at a time and recognized in batches of one
// page per thread, so no more page images are held than are being read.
// Results go back to their pages in page order, whatever order they finish in.
class ScanBatches {
public:
    ScanBatches(QList<Page>& pages, const OCR::Perform& perform, int threads)
        : pages_(pages), perform_(perform), threads_(threads) {}

    void add(Recognition job) {
        batch_.append(std::move(job));
        if (batch_.size() >= threads_)
            recognizeBatch();
    }

    void unreadable(int page) { unread_.pages.append(page); }

    Unread finish() {
        recognizeBatch();
        std::sort(unread_.pages.begin(), unread_.pages.end());
        std::sort(unread_.partly.begin(), unread_.partly.end());
        return std::move(unread_);
    }

private:
    void recognizeBatch() {
        if (threads_ > 1 && batch_.size() > 1)
            QtConcurrent::blockingMap(
                batch_, [perform = &perform_](Recognition& job) { recognize(job, *perform); });
        else
            for (Recognition& job : batch_)
                recognize(job, perform_);
        for (const Recognition& job : batch_)
            takeResult(job);
        batch_.clear();
    }

    void takeResult(const Recognition& job) {
        Page& page = pages_[job.slot];
        if (!job.lines.isEmpty()) {
            page.lines = job.lines;
            page.recognized = true;
            // The lines lie on the page turned upright.
            if (job.sideways)
                page.size.transpose();
            if (job.partlyRead)
                unread_.partly.append(page.number);
        } else if (job.failed) {
            unread_.pages.append(page.number);
            if (!job.reason.isEmpty() && !unread_.reasons.contains(job.reason))
                unread_.reasons.append(job.reason);
        }
    }

    QList<Page>& pages_;
    const OCR::Perform& perform_;
    const int threads_;
    QList<Recognition> batch_;
    Unread unread_;
};

// Replaces the lines of scanned pages by what recognition reads on them.
// A stop ends the recognition under way at its next call of the recognizer
// and the read before its next page.
Unread recognizeScannedPages(const QByteArray& data, const Poppler::Document& doc,
                             QList<Page>& pages, const OCR::Perform& perform, int threads,
                             const std::stop_token& stop) {
    const OCR::Perform stoppable = [&perform, &stop](const OCRKit::ImageRequestHandler& handler,
                                                     std::vector<OCRKit::OCRRequest>& requests) {
        throwIfStopped(stop);
        perform(handler, requests);
    };
    ScanBatches batches(pages, stop.stop_possible() ? stoppable : perform, threads);
    std::optional<PageImages> images; // opened for the first scanned page
    for (qsizetype slot = 0; slot < pages.size(); ++slot) {
        throwIfStopped(stop);
        const Page& page = pages[slot];
        if (!scanned(page.lines) && !page.stamped)
            continue;
        const std::unique_ptr<Poppler::Page> drawn = doc.page(page.number - 1);
        if (!drawn)
            continue;
        if (!images)
            images.emplace(data);
        bool failed = false;
        QImage image = pageImage(*drawn, page.size,
                                 drawingResolution(images->largest(page.number - 1)), failed);
        if (failed)
            batches.unreadable(page.number);
        else if (!image.isNull())
            batches.add(Recognition{
                .slot = slot, .image = std::move(image), .box = QRectF(QPointF(0, 0), page.size)});
    }
    Unread unread = batches.finish();
    throwIfStopped(stop);
    return unread;
}

// A paragraph's text once its lines are joined: a soft hyphen inside it
// was drawn as nothing, one that ends it as the hyphen of a broken word.
QString withoutInnerSoftHyphens(QString text) {
    const bool ends = text.endsWith(text::kSoftHyphen);
    text::removeSoftHyphens(text);
    if (ends)
        text += text::kSoftHyphen;
    return text;
}

// The block of a paragraph, numbered by the running count of its kind.
struct BlockNumbers {
    int bodies = 0;
    int headers = 0;
    int footers = 0;

    Block block(Group group, const Page& page, int id) {
        Block b;
        b.id = id;
        switch (group.band) {
        case Band::header:
            b.kind = BlockKind::header();
            b.paragraph = ++headers;
            break;
        case Band::footer:
            b.kind = BlockKind::footer();
            b.paragraph = ++footers;
            break;
        case Band::body:
            b.kind = BlockKind::paragraph();
            b.paragraph = ++bodies;
            break;
        }
        b.text = withoutInnerSoftHyphens(std::move(group.text));
        b.page = page.number;
        b.ocr = page.recognized;
        return b;
    }
};

// One page's paragraphs.
struct PageGroups {
    const Page* page = nullptr;
    QList<Group> groups;
    // The page is filled with text to its end, whose last line is full: its
    // paragraph may go on over the page break.
    bool filled = false;
    // The room left at the end of that last line before the document's
    // right margin (the left for right-to-left text), in points, and the
    // line's average letter width.
    double room = 0;
    double lastLetterWidth = 0;
    // The average letter width of the page's first line of body text: a word
    // carried over from the page before is set in its type.
    double openingLetterWidth = 0;
    // The page's text reaches down far enough for its last paragraph to go
    // on over the page break at all.
    bool reachesFoot = false;
    // The page's first line of body text is indented as a paragraph's first.
    bool opensIndented = false;
};

// The last line of body text among `lines`, if any.
const Line* lastBodyLine(const QList<Line>& lines, double pageHeight) {
    const auto last = std::find_if(lines.crbegin(), lines.crend(), [&](const Line& l) {
        return bandOf(l, pageHeight, 0) == Band::body;
    });
    return last == lines.crend() ? nullptr : &*last;
}

// Whether the last line of body text among `lines` is a full line at the
// bottom of the page.
bool filledToTheEnd(const QList<Line>& lines, double pageHeight) {
    const Line* last = lastBodyLine(lines, pageHeight);
    return last && minY(last->rect) < limits::filledPageBottom * pageHeight &&
           !(last->rect.width() < limits::shortLineShare * commonWidth(lines));
}

// The edges the body text of a document reaches on the left and right.
struct Measure {
    double left = INFINITY;
    double right = -INFINITY;
};

// The edges most body lines of the document stay within: a page of short
// paragraphs does not reach them, and the odd line set into the margin is
// left out.
Measure measureOf(const QList<Page>& pages) {
    std::vector<double> lefts, rights;
    for (const Page& page : pages)
        for (const Line& l : page.lines)
            if (bandOf(l, page.size.height(), 0) == Band::body) {
                lefts.push_back(l.rect.left());
                rights.push_back(l.rect.right());
            }
    if (lefts.empty())
        return {};
    const auto at = [](std::vector<double>& v, double share) {
        const size_t k = std::min(v.size() - 1, size_t(share * double(v.size())));
        std::nth_element(v.begin(), v.begin() + qsizetype(k), v.end());
        return v[k];
    };
    return Measure{.left = at(lefts, 1 - limits::measureShare),
                   .right = at(rights, limits::measureShare)};
}

// The room in points between the end of the last line of body text among
// `lines` and the edge the document's body lines reach.
double roomAtTheEnd(const QList<Line>& lines, double pageHeight, const Measure& measure) {
    const Line* last = lastBodyLine(lines, pageHeight);
    if (!last)
        return 0;
    // A right-to-left line ends at its left.
    const bool leftward = readsRightToLeft(*last);
    double margin = leftward ? std::min(last->rect.left(), measure.left)
                             : std::max(last->rect.right(), measure.right);
    for (const Line& l : lines)
        if (bandOf(l, pageHeight, 0) == Band::body)
            margin = leftward ? std::min(margin, l.rect.left()) : std::max(margin, l.rect.right());
    return leftward ? last->rect.left() - margin : margin - last->rect.right();
}

// The first line of body text among `lines`, if any.
const Line* firstBodyLine(const QList<Line>& lines, double pageHeight) {
    const auto first = std::find_if(lines.cbegin(), lines.cend(), [&](const Line& l) {
        return bandOf(l, pageHeight, 0) == Band::body;
    });
    return first == lines.cend() ? nullptr : &*first;
}

// Whether the first line of body text among `lines` is indented from the
// next line of body text below it.
bool opensIndented(const QList<Line>& lines, double pageHeight) {
    const Line* first = nullptr;
    for (const Line& l : lines) {
        if (bandOf(l, pageHeight, 0) != Band::body)
            continue;
        if (!first) {
            first = &l;
        } else if (maxY(l.rect) < minY(first->rect)) {
            // Heights are compared with the first line's own; a line further
            // down than a paragraph's leading is another paragraph's.
            const double h = first->rect.height();
            return minY(first->rect) - maxY(l.rect) <= limits::paragraphGapHeights * h &&
                   indentedFrom(*first, l, h);
        }
    }
    return false;
}

// Whether the last line of body text among `lines` lies low enough on its
// page for its paragraph to go on overleaf.
bool reachesTheFoot(const QList<Line>& lines, double pageHeight) {
    const Line* last = lastBodyLine(lines, pageHeight);
    return last && minY(last->rect) < limits::runOnPageBottom * pageHeight;
}

// Each page's paragraphs, page numbers standing alone left out or kept.
QList<PageGroups> pageParagraphs(const QList<Page>& pages, PageNumbers pageNumbers,
                                 const DocumentWords& words) {
    const Measure measure = measureOf(pages);
    const auto widthOf = [](const Line* line) { return line ? letterWidth(*line) : 0.0; };
    QList<PageGroups> paragraphs;
    for (const Page& page : pages) {
        QList<Group> groups = group(page.lines, page.size.height(), 0, pageNumbers, words);
        if (pageNumbers == PageNumbers::leftOut)
            groups.removeIf(
                [](const Group& g) { return g.band != Band::body && isPageNumber(g.text); });
        paragraphs.append(
            PageGroups{.page = &page,
                       .groups = std::move(groups),
                       .filled = filledToTheEnd(page.lines, page.size.height()),
                       .room = roomAtTheEnd(page.lines, page.size.height(), measure),
                       .lastLetterWidth = widthOf(lastBodyLine(page.lines, page.size.height())),
                       .openingLetterWidth = widthOf(firstBodyLine(page.lines, page.size.height())),
                       .reachesFoot = reachesTheFoot(page.lines, page.size.height()),
                       .opensIndented = opensIndented(page.lines, page.size.height())});
    }
    return paragraphs;
}

bool noParagraphs(const QList<PageGroups>& pages) {
    return std::all_of(pages.cbegin(), pages.cend(),
                       [](const PageGroups& p) { return p.groups.isEmpty(); });
}

// Each page's paragraphs, with the lines that run along the page edges as
// headers and footers, and without page numbers standing alone, unless the
// text layer holds nothing else: a file of page labels is still a file with
// text.
QList<PageGroups> paragraphsOf(QList<Page>& pages, const DocumentWords& words) {
    QList<EdgePage> edges;
    QList<QList<Line>*> faces;
    for (Page& page : pages) {
        edges.append(EdgePage{.lines = &page.lines, .height = page.size.height()});
        faces.append(&page.lines);
    }
    markRunningLines(edges);
    assignFaces(faces);

    QList<PageGroups> paragraphs = pageParagraphs(pages, PageNumbers::leftOut, words);
    if (noParagraphs(paragraphs))
        paragraphs = pageParagraphs(pages, PageNumbers::kept, words);
    return paragraphs;
}

// Whether `after` begins a list item after `before`: with a bullet no
// sentence begins with, a marker set off by a tab, or the label that comes
// after the one `before` begins with.
bool beginsNextItem(const Group& before, const Group& after) {
    const ListMarker marker = leadingListMarker(after.text);
    return marker.length > 0 &&
           (marker.unmistakable || after.text.first(marker.length).contains(u'\t') ||
            labelFollows(before.text, after.text));
}

// Whether a paragraph broken by the end of a page goes on in `after`, the
// first paragraph of `next`: its page's text reaches the foot, `after`
// begins no next list item (a label-like opening alone goes on, "(b) of the
// lease"), and its sentence goes on over the break. A short paragraph at a
// page's foot that closes no sentence (a heading, an address line) stays
// there.
bool runsOn(const Group& before, const PageGroups& page, const Group& after,
            const PageGroups& next) {
    if (!page.reachesFoot || beginsNextItem(before, after))
        return false;
    // The word carried over is measured in the type of the line it opens.
    const double letter =
        next.openingLetterWidth > 0 ? next.openingLetterWidth : page.lastLetterWidth;
    return goesOnOver(
        Break{.before = before.text,
              .broken = page.filled && page.room < openingWordLength(after.text) * letter,
              .rowsAround =
                  before.rows >= limits::rowsAroundBreak && after.rows >= limits::rowsAroundBreak,
              .after = after.text,
              .startsParagraph = next.opensIndented});
}

// The cells of a table's row among a page's body groups: a left cell, the
// right one beside it, or one alone where the other is empty.
struct RowCells {
    qsizetype left = -1;
    qsizetype right = -1;
    bool any() const { return left >= 0 || right >= 0; }
};

// The indices of a page's body groups, in order.
QList<qsizetype> bodyGroups(const PageGroups& page) {
    QList<qsizetype> body;
    for (qsizetype i = 0; i < page.groups.size(); ++i)
        if (page.groups[i].band == Band::body)
            body.append(i);
    return body;
}

enum class PageEdge { start, end };

// The row a page's body text begins or ends with at `edge`, when it does so
// in a table. A row reads its left cell, then its right: at the end, a
// right cell may have the left one before it; at the start, a left cell
// the right one after it.
RowCells rowAtEdge(const PageGroups& page, PageEdge edge) {
    const QList<qsizetype> body = bodyGroups(page);
    const bool atEnd = edge == PageEdge::end;
    const CellSide paired = atEnd ? CellSide::right : CellSide::left;
    RowCells row;
    for (qsizetype k = atEnd ? body.size() - 1 : 0; k >= 0 && k < body.size();
         k += atEnd ? -1 : 1) {
        const CellSide side = page.groups[body[k]].cell;
        if (side == CellSide::none)
            break;
        qsizetype& cell = side == CellSide::left ? row.left : row.right;
        if (cell >= 0)
            break;
        cell = body[k];
        if (side != paired)
            break;
    }
    return row;
}

// Whether the table's row `end` cut by the end of `page` goes on in the row
// `start` that `next` begins with: the page's text reaches its foot, and
// every cell of `start` goes on with the cell above it, whose last row has
// no room for its first word. A cell that ended on the page has nothing
// overleaf, so a row that has both cells there was cut in both; a new row's
// first words would have fitted after some cell's short last row.
bool rowGoesOn(const PageGroups& page, const RowCells& end, const PageGroups& next,
               const RowCells& start) {
    if (!page.reachesFoot)
        return false;
    const auto cut = [&](qsizetype before, qsizetype after) {
        if (after < 0)
            return true;
        if (before < 0)
            return false;
        const Group& cell = page.groups[before];
        return cell.room < openingWordLength(next.groups[after].text) * cell.letterWidth;
    };
    return cut(end.left, start.left) && cut(end.right, start.right);
}

// Joins each paragraph that runs over a page break into one, on the page
// where it starts, mending a word hyphenated across the break. A table's
// row cut by the break goes on cell by cell.
void joinAcrossPages(QList<PageGroups>& pages, const DocumentWords& words) {
    const auto isBody = [](const Group& g) { return g.band == Band::body; };
    Group* last = nullptr;
    PageGroups* lastPage = nullptr;
    for (PageGroups& page : pages) {
        const RowCells end = lastPage ? rowAtEdge(*lastPage, PageEdge::end) : RowCells{};
        const RowCells start = rowAtEdge(page, PageEdge::start);
        if (end.any() && start.any()) {
            if (rowGoesOn(*lastPage, end, page, start)) {
                QList<qsizetype> taken;
                for (auto [before, after] :
                     {std::pair{end.left, start.left}, std::pair{end.right, start.right}}) {
                    if (before < 0 || after < 0)
                        continue;
                    Group& cell = lastPage->groups[before];
                    join(cell.text, page.groups[after].text, Joint::lineBreak, words);
                    cell.rows += page.groups[after].rows;
                    taken.append(after);
                }
                std::sort(taken.rbegin(), taken.rend());
                for (qsizetype i : taken)
                    page.groups.removeAt(i);
            }
            const auto lastHere = std::find_if(page.groups.rbegin(), page.groups.rend(), isBody);
            if (lastHere != page.groups.rend()) {
                last = &*lastHere;
                lastPage = &page;
            }
            continue;
        }
        const auto first = std::find_if(page.groups.begin(), page.groups.end(), isBody);
        bool joined = false;
        if (last && first != page.groups.end() && runsOn(*last, *lastPage, *first, page)) {
            join(last->text, first->text, Joint::lineBreak, words);
            last->rows += first->rows;
            page.groups.erase(first);
            joined = true;
        }
        const auto lastHere = std::find_if(page.groups.rbegin(), page.groups.rend(), isBody);
        if (lastHere != page.groups.rend())
            last = &*lastHere;
        if (joined || lastHere != page.groups.rend())
            lastPage = &page;
    }
}

// Every paragraph as a block, numbered through the whole document. A header
// or footer is one block where it first appears, however often it repeats, as
// a Word document has one per header part.
QList<Block> numberedBlocks(const QList<PageGroups>& pages) {
    QList<Block> blocks;
    BlockNumbers numbers;
    QSet<QString> placed[2]; // header texts, footer texts
    for (const PageGroups& page : pages) {
        for (Group g : page.groups) {
            if (g.band != Band::body) {
                QSet<QString>& seen = placed[g.band == Band::footer ? 1 : 0];
                if (seen.contains(g.text))
                    continue;
                seen.insert(g.text);
            }
            blocks.append(numbers.block(g, *page.page, int(blocks.size())));
        }
    }
    return blocks;
}

// The words of every line of the document, which decide its line-end
// hyphens: a word's breaks and its whole occurrences may lie pages apart.
DocumentWords documentWords(const QList<Page>& pages, Typesetter typesetter) {
    DocumentWords words;
    for (const Page& page : pages)
        for (const Line& line : page.lines)
            words.add(line.text);
    words.settle(typesetter);
    return words;
}

// An office suite's print, by the application the file names as its maker
// or its converter.
Typesetter typesetterOf(const Poppler::Document& doc) {
    const QString makers =
        doc.info(QStringLiteral("Producer")) + u'\n' + doc.info(QStringLiteral("Creator"));
    const auto names = [&](QStringView suite) {
        return makers.contains(suite, Qt::CaseInsensitive);
    };
    const bool officeSuite =
        names(u"LibreOffice") || names(u"OpenOffice") || (names(u"Microsoft") && names(u"Word"));
    return officeSuite ? Typesetter::officeSuite : Typesetter::unknown;
}

// Every page's paragraphs as blocks.
QList<Block> blocksOf(QList<Page>& pages, Typesetter typesetter) {
    const DocumentWords words = documentWords(pages, typesetter);
    QList<PageGroups> paragraphs = paragraphsOf(pages, words);
    joinAcrossPages(paragraphs, words);
    return numberedBlocks(paragraphs);
}

QList<int> recognizedPages(const QList<Page>& pages) {
    QList<int> numbers;
    for (const Page& page : pages)
        if (page.recognized)
            numbers.append(page.number);
    return numbers;
}

// "page 4", "pages 1–3", "pages 1–3, 5, 7–9".
QString pageRanges(const QList<int>& pages) {
    QStringList ranges;
    for (qsizetype i = 0; i < pages.size();) {
        qsizetype last = i;
        while (last + 1 < pages.size() && pages[last + 1] == pages[last] + 1)
            ++last;
        ranges.append(last == i ? QString::number(pages[i])
                                : QString::number(pages[i]) + u'–' + QString::number(pages[last]));
        i = last + 1;
    }
    const bool one = pages.size() == 1;
    return (one ? QStringLiteral("page ") : QStringLiteral("pages ")) +
           ranges.join(QStringLiteral(", "));
}

QString damagedNote(const QString& name, const QList<int>& read, int pageCount) {
    const QString pages = pageRanges(read);
    if (read.size() < pageCount)
        return quoted(name) + QStringLiteral(" is damaged: only ") + pages +
               QStringLiteral(" of ") + QString::number(pageCount) +
               QStringLiteral(" could be read, so the rest is not part of the comparison.");
    const bool one = read.size() == 1;
    return quoted(name) + QStringLiteral(" is damaged: ") + pages +
           (one ? QStringLiteral(" was read, but some of its text may be missing.")
                : QStringLiteral(" were read, but some of their text may be missing."));
}

QString recognizedNote(const QList<int>& pages) {
    return QStringLiteral("OCR: ") + pagesText(pages) +
           QStringLiteral(" had no text layer (scanned) and ") +
           (pages.size() == 1 ? QStringLiteral("was") : QStringLiteral("were")) +
           QStringLiteral(" read with OCR. Check changes on those pages against the original; "
                          "OCR can misread characters.");
}

QString turnOnRecognitionNote() {
    return QStringLiteral("This PDF has no text layer (it looks scanned). Turn on OCR to read it.");
}

QString unreadNote(const Unread& unread) {
    QString note = QStringLiteral("OCR: ") + pagesText(unread.pages) +
                   QStringLiteral(" had no text layer (scanned) and could not be read with OCR, "
                                  "so ") +
                   (unread.pages.size() == 1 ? QStringLiteral("its") : QStringLiteral("their")) +
                   QStringLiteral(" text is not part of the comparison.");
    for (const QString& r : unread.reasons)
        note += u' ' + r;
    return note;
}

QString partlyReadNote(const QList<int>& pages) {
    return QStringLiteral("OCR: some text on ") + pagesText(pages) +
           QStringLiteral(" could not be read with OCR, so it is not part of the comparison. "
                          "Check ") +
           (pages.size() == 1 ? QStringLiteral("that page") : QStringLiteral("those pages")) +
           QStringLiteral(" against the original.");
}

// What the user should know about the read: which pages recognition read,
// or that a scanned document needs it turned on, and which pages it could
// not read, whole or in part (without that, two unreadable scans would
// compare as identical).
QStringList notesOf(const ExtractedDocument& doc, int pageCount, bool ocr, const Unread& unread) {
    QStringList notes;
    if (!doc.ocrPages.isEmpty())
        notes.append(recognizedNote(doc.ocrPages));
    else if (!ocr && doc.blocks.isEmpty() && pageCount > 0)
        notes.append(turnOnRecognitionNote());
    if (!unread.pages.isEmpty())
        notes.append(unreadNote(unread));
    if (!unread.partly.isEmpty())
        notes.append(partlyReadNote(unread.partly));
    return notes;
}

// Whether `line` sits as the last row of a right-to-left paragraph does
// under `previous`: its right edge level with that row's, either way (a
// wider line is no such row), and short of its left.
bool endsRightToLeftParagraph(const Line& previous, const Line& line, double h) {
    return std::abs(line.rect.right() - previous.rect.right()) < limits::rightEdgeHeights * h &&
           line.rect.left() > previous.rect.left() + limits::rightStartGapHeights * h;
}

} // namespace

QList<Group> group(const QList<Line>& pageLines, double pageHeight, double pageBottom,
                   PageNumbers pageNumbers, const DocumentWords& words) {
    if (pageLines.isEmpty())
        return {};
    const QList<Line> lines = markersWithTheirText(pageLines);
    const QList<bool> goesOn = listsGoingOn(lines);

    std::vector<double> heights;
    for (const Line& l : lines)
        if (l.rect.height() > 0)
            heights.push_back(l.rect.height());
    std::sort(heights.begin(), heights.end());
    const double h = heights.empty() ? limits::defaultLineHeight : heights[heights.size() / 2];
    const double common = commonWidth(lines);
    const double linePitch = pitchOf(lines, h);

    // The edges of each column of a table on the page, which a cell's text
    // runs on from: the right for left-to-right text, the left for
    // right-to-left.
    struct Edges {
        double left = INFINITY;
        double right = -INFINITY;
    };
    Edges sides[int(CellSide::right) + 1];
    for (const Line& l : lines) {
        Edges& e = sides[int(l.cell)];
        e.left = std::min(e.left, l.rect.left());
        e.right = std::max(e.right, l.rect.right());
    }

    QList<Group> groups;
    QString current;
    Band band = Band::body;
    // The largest type of the paragraph so far: a raised note mark set
    // apart as a line of its own leaves it unchanged.
    double typeHeight = 0;
    int rows = 0;
    const Line* previous = nullptr;
    const Line* first = nullptr; // the paragraph's first line
    const auto finish = [&] {
        QString text = text::trimSpacesAndTabs(current);
        if (text.isEmpty())
            return;
        Group g{std::move(text), band, rows};
        if (first->cell != CellSide::none) {
            const Edges& e = sides[int(first->cell)];
            g.cell = first->cell;
            g.room = readsRightToLeft(*previous) ? previous->rect.left() - e.left
                                                 : e.right - previous->rect.right();
            g.letterWidth = letterWidth(*previous);
        }
        groups.append(std::move(g));
    };

    for (qsizetype k = 0; k < lines.size(); ++k) {
        const Line& line = lines[k];
        const Band lineBand = bandOf(line, pageHeight, pageBottom);
        // A page number says nothing about the text, and would make every
        // running head differ from the next.
        if (pageNumbers == PageNumbers::leftOut && lineBand != Band::body &&
            isPageNumber(line.text))
            continue;
        bool split = false;
        // A scanned page's layout has made its rows and said where they
        // stand apart.
        const bool sameRow =
            !line.opens && previous &&
            std::abs(midY(previous->rect) - midY(line.rect)) < limits::sameLineHeights * h;
        if (!previous || lineBand != band) {
            split = true;
        } else if (line.continuesCell) {
            split = false;
        } else if (!sameRow) {
            const double gap = minY(previous->rect) - maxY(line.rect);
            const Line* next = k + 1 < lines.size() ? &lines[k + 1] : nullptr;
            const Neighbours around{
                .next = next,
                .beginsParagraph = rows == 1,
                .spacedAbove = pitch(*previous, line) > linePitch + limits::spacedHeights * h,
                .spacedBelow = next && pitch(line, *next) > linePitch + limits::spacedHeights * h,
                .isShort = line.rect.width() < limits::shortLineShare * common};
            // A recognized page's layout says where its rows stand apart;
            // the rules of text go on between rows it keeps together.
            const bool apart = line.opens ? *line.opens
                                          : gap > limits::paragraphGapHeights * h ||
                                                sizeChanges(typeHeight, line.typeHeight);
            if (!line.opens && gap < -limits::backwardsGapHeights * h)
                split = !goesOnInTheNextColumn(*previous, line, around.next, rows, lines, h);
            else if (!line.opens && startsTheNextCell(*first, *previous, line, h))
                split = true;
            else if (apart)
                split = true;
            else if (previous->face == Face::fixed && line.face == Face::fixed &&
                     !around.spacedAbove)
                // Lines of code at the text's leading are one block, whatever
                // they end or begin with.
                split = false;
            else {
                const bool previousShort = previous->rect.width() < limits::shortLineShare * common;
                split = beginsItem(*previous, line, common, goesOn[&line - lines.constData()]) ||
                        (previousShort && closesSentence(previous->text)) ||
                        changesFace(*previous, line, around, previousShort);
            }
        }
        if (split) {
            finish();
            current = line.text;
            band = lineBand;
            typeHeight = line.typeHeight;
            rows = 1;
            first = &line;
        } else {
            const bool rightToLeftParagraph =
                line.inRightToLeftParagraph && endsRightToLeftParagraph(*previous, line, h) &&
                (first->startsRight || mainDirection(current) == Direction::rightToLeft);
            join(current, rightToLeftParagraph ? *line.inRightToLeftParagraph : line.text,
                 sameRow ? Joint::sameLine : Joint::lineBreak, words);
            typeHeight = std::max(typeHeight, line.typeHeight);
            rows += !sameRow;
        }
        previous = &line;
    }
    finish();
    return groups;
}

ExtractedDocument read(QByteArrayView bytes, const QString& name, bool ocr, std::stop_token stop) {
    return read(bytes, name, ocr, &OCR::plainPerform, std::max(1, QThread::idealThreadCount()),
                std::move(stop));
}

ExtractedDocument read(QByteArrayView bytes, const QString& name, bool ocr,
                       const OCR::Perform& perform, int threads, std::stop_token stop) {
    const QByteArray data(bytes.data(), bytes.size());
    const std::unique_ptr<Poppler::Document> doc = open(data, name);
    const int pageCount = std::max(0, doc->numPages());
    DocumentText text = readTexts(data, pageCount, threads, stop);
    const Damage damage = damageOf(text);
    if (damage.read.isEmpty())
        throw notReadable(name);
    QList<Page> pages = textPages(std::move(text.pages));
    takeScans(data, pages, ocr);
    const Unread unread =
        ocr ? recognizeScannedPages(data, *doc, pages, perform, threads, stop) : Unread();

    ExtractedDocument result;
    result.name = name;
    result.format = SourceFormat::pdf;
    result.blocks = blocksOf(pages, typesetterOf(*doc));
    result.pageCount = std::max(1, pageCount);
    result.ocrPages = recognizedPages(pages);
    result.notes = notesOf(result, pageCount, ocr, unread);
    if (damage.damaged)
        result.notes.prepend(damagedNote(name, damage.read, pageCount));
    return result;
}

} // namespace vellumet::PDFReader
