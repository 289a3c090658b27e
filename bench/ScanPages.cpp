/*
 * Makes synthetic scanned pages whose text is known exactly, and scores what recognition reads
 * from them. A page specification's seed drives a word source that fills a list of blocks; a
 * painter lays the blocks out and reports the lines it drew, which serve as the truth. The page is
 * painted twice: a trial tells how many blocks fit, word changes are planted among those, and the
 * second painting draws the same number of blocks. The scan's turn, skew and noise are applied to
 * the finished picture, so they never touch the truth. Scoring compares words as counted sets,
 * without regard to their order.
 */
#include "ScanPages.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <random>

namespace vellumet::bench::scans {

namespace {

// Inches per metre, for the image's recorded resolution.
constexpr double inchesPerMetre = 1 / 0.0254;
// Type sizes relative to the body: headings stand out, small print is the
// smallest size the pages use (7 pt) or a little below the body.
constexpr double headingScale = 1.4;
// A 12-point body gets small print of 9 points; a 9-point body would get 6.75, which font() raises
// to smallestPoints.
constexpr double smallPrintScale = 0.75;
constexpr double smallestPoints = 7;
// Table rows are this many line spacings high, like ruled forms.
constexpr double tableRowSpacings = 2.0;
// Paragraphs are separated by one blank line.
constexpr double paragraphGap = 1.0;
// Page margins in inches.
constexpr double margin = 1.0;
// Scan defects of a noisy page: grey-level noise, dark specks per square
// inch, the paper's own shade and the JPEG quality of the file.
constexpr double noiseSigma = 6;
constexpr double specksPerSquareInch = 1;
// White (255) is scaled down to this value and black stays 0, so the contrast shrinks a little
// before the noise is added.
constexpr int paperShade = 246;
constexpr int jpegQuality = 55;

// Words::changed() compares against these in lower case and swaps one word for one, so entries
// here and in adjectives() must be single lower-case words. Adding or reordering entries changes
// the page a seed gives.
const QStringList& nouns() {
    static const QStringList words{"account",  "agreement", "balance", "buyer",    "carrier",
                                   "contract", "delivery",  "deposit", "invoice",  "journey",
                                   "ledger",   "notice",    "office",  "order",    "parcel",
                                   "payment",  "period",    "price",   "report",   "seller",
                                   "service",  "supplier",  "tenant",  "transfer", "warranty"};
    return words;
}

const QStringList& adjectives() {
    static const QStringList words{"annual",  "current", "early",   "final",   "formal",
                                   "general", "monthly", "net",     "overdue", "partial",
                                   "regular", "revised", "standard"};
    return words;
}

// Holds an entry of two words, "sets out", so it is no source for changed(), whose replacements
// must keep the number of words.
const QStringList& verbs() {
    static const QStringList words{"confirms", "covers",   "follows", "includes", "lists",
                                   "meets",    "names",    "needs",   "replaces", "shows",
                                   "sets out", "supports", "updates"};
    return words;
}

const QStringList& months() {
    static const QStringList words{"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
    return words;
}

const QStringList& goods() {
    static const QStringList words{"Copper wire",   "Steel bolts",    "Oak panels",   "Glass jars",
                                   "Paper rolls",   "Cable ties",     "Brass hinges", "Wool felt",
                                   "Cotton sheets", "Ink cartridges", "Rubber seals", "Desk lamps",
                                   "Tile glue",     "Plastic crates", "Label tape"};
    return words;
}

const QStringList& names() {
    static const QStringList words{"Harbor",  "Linden", "Marlow", "Quarry",
                                   "Redwood", "Selwyn", "Thorne", "Vantage"};
    return words;
}

// A source of words and figures for one page.
class Words {
public:
    // The generator's sequence is fixed by the C++ standard, but how the distributions use it is
    // not: a seed names the same page only with the same standard library.
    explicit Words(unsigned seed) : rng_(seed) {}

    // Both ends are included, and lo must not exceed hi.
    int number(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // The list must not be empty, or the range would be 0 to -1. The result refers into the list,
    // which has to outlive it.
    const QString& pick(const QStringList& list) { return list[number(0, int(list.size()) - 1)]; }

    // Gives a figure such as "1,234.05". One comma is inserted at most, which is right up to
    // 999,999.
    QString amount(int lo, int hi) {
        const int whole = number(lo, hi);
        QString text = QString::number(whole);
        if (whole >= 1000)
            text.insert(text.size() - 3, u',');
        // Cents are padded to two digits: 5 becomes "05".
        return text + u'.' + QStringLiteral("%1").arg(number(0, 99), 2, 10, QChar(u'0'));
    }
    // Stops at 28 so that the day exists in every month, February included.
    QString day() { return QString::number(number(1, 28)); }
    QString year() { return QString::number(number(2019, 2031)); }
    QString percent() { return QStringLiteral("%1.%2%").arg(number(1, 19)).arg(number(0, 9)); }

    // Draws 0 to 3 give sentences with figures; 4 and 5 both reach the default, so about a third
    // of the sentences hold words alone.
    QString sentence() {
        switch (number(0, 5)) {
        case 0:
            return QStringLiteral("The payment of %1 EUR is due on %2 %3.")
                .arg(amount(10, 9999), day(), pick(months()));
        case 1:
            return QStringLiteral("We delivered %1 units of the %2 order at %3 each.")
                .arg(QString::number(number(2, 400)), pick(adjectives()), amount(1, 99));
        case 2:
            // The four values go in through one arg() call, which replaces all places in a single
            // pass, so the percent sign that percent() brings is not taken for another place.
            return QStringLiteral("Rates rise by %1 from %2 %3 %4.")
                .arg(percent(), day(), pick(months()), year());
        case 3:
            return QStringLiteral("Reference %1 covers the period to %2 %3.")
                .arg(QString::number(number(10000, 99999)), day(), pick(months()));
        default: {
            QString s = QStringLiteral("The ") + pick(adjectives()) + u' ' + pick(nouns()) + u' ' +
                        pick(verbs()) + QStringLiteral(" the ") + pick(nouns());
            if (number(0, 1))
                s += QStringLiteral(" and the ") + pick(adjectives()) + u' ' + pick(nouns());
            return s + u'.';
        }
        }
    }

    // A replacement for a word or figure: a figure keeps its shape with other
    // digits, a word becomes another word of the lists.
    QString changed(const QString& word) {
        // Only the last digit changes, the hardest kind of difference to notice: "1,234.05"
        // becomes "1,234.08", and a lone "9" becomes "1".
        if (isFigure(word)) {
            QString out = word;
            for (qsizetype i = out.size() - 1; i >= 0; --i)
                if (out[i].isDigit()) {
                    // The first digit of a number never becomes 0.
                    const bool leading = i == 0 || !out[i - 1].isDigit();
                    int d = out[i].digitValue();
                    // Both formulas give a digit other than d: a leading 1 to 8 goes up by one and
                    // 9 wraps to 1, while other digits move by 3 modulo 10.
                    d = leading ? 1 + (d % 9) : (d + 3) % 10;
                    out[i] = QChar(u'0' + d);
                    return out;
                }
        }
        // Draws again until the word differs, ignoring case, so that an edit is a real change. The
        // word must not be empty, since its first letter decides the capital of the replacement.
        QString other;
        do
            other = pick(number(0, 1) ? nouns() : adjectives());
        while (other == word.toLower());
        return word.front().isUpper() ? other.front().toUpper() + other.mid(1) : other;
    }

    std::mt19937& rng() { return rng_; }

private:
    std::mt19937 rng_;
};

// font() turns these into size and weight. The gaps between blocks and the height of table rows
// follow the body's line spacing whatever the style.
enum class Style { heading, body, small };

// A piece of text at a place on the row: x in inches from the left margin,
// the left edge or, for right-aligned figures, the right edge.
struct Cell {
    QString text;
    double x = 0;
    bool right = false;
    int ink = -1; // the row's ink when negative
};

// One paragraph (wrapped to the text width) or one table row.
struct Block {
    // draw() tells the two kinds apart by whether cells is empty: a block with cells never shows
    // its paragraph.
    Style style = Style::body;
    int ink = ink::black;
    QString paragraph;      // wrapped text, when not a table row
    QList<Cell> cells;      // a table row
    double spaceBefore = 0; // in line spacings of the body
    // Takes effect in table rows only. The first row that has it also marks the top of the table,
    // the last one its bottom.
    bool ruleBelow = false;
    bool editable = false; // a planted change may go here
};

// The page's flowing content, and what stands at its foot.
struct Content {
    QList<Block> blocks;
    QString pageNumber;
    // Column edges of the table's vertical rules, inches from the margin; none
    // without a grid.
    QList<double> gridColumns;
};

// The heading and the date are not editable, so planted changes go to the body paragraphs. Forty
// of these are supplied, and draw() leaves out what does not fit.
Content letter(Words& w, const PageSpec& spec) {
    Content c;
    c.blocks.append({.style = Style::heading,
                     .ink = spec.ink,
                     .paragraph = w.pick(names()) + QStringLiteral(" Supply ") +
                                  (w.number(0, 1) ? QStringLiteral("Quarterly Notice")
                                                  : QStringLiteral("Account Statement"))});
    c.blocks.append({.ink = spec.ink,
                     .paragraph = w.day() + u' ' + w.pick(months()) + u' ' + w.year(),
                     .spaceBefore = paragraphGap});
    for (int i = 0; i < 40; ++i) {
        QStringList sentences;
        const int count = w.number(2, 4);
        for (int s = 0; s < count; ++s)
            sentences.append(w.sentence());
        c.blocks.append({.ink = spec.ink,
                         .paragraph = sentences.join(u' '),
                         .spaceBefore = paragraphGap,
                         .editable = true});
    }
    c.pageNumber = w.number(0, 1) ? QStringLiteral("p. %1").arg(spec.number)
                                  : QStringLiteral("Page %1").arg(spec.number);
    return c;
}

// Amounts are kept as whole cents, so the printed lines, subtotal and total agree exactly until
// plant() changes a figure.
Content invoice(Words& w, const PageSpec& spec) {
    Content c;
    c.blocks.append(
        {.style = Style::heading,
         .ink = spec.ink,
         .paragraph = QStringLiteral("Invoice ") + QString::number(w.number(10000, 99999))});
    c.blocks.append(
        {.ink = spec.ink,
         .paragraph = QStringLiteral("Date ") + w.day() + u' ' + w.pick(months()) + u' ' + w.year(),
         .spaceBefore = paragraphGap,
         .editable = true});
    c.blocks.append({.ink = spec.ink,
                     .paragraph = QStringLiteral("Customer ") + w.pick(names()) + u' ' +
                                  w.pick(names()) + QStringLiteral(" Ltd")});
    // Quantity alone in its cell at the left, prices right-aligned.
    const double qty = 0.5, description = 1.0, unit = 4.6, total = 6.3;
    c.gridColumns = {0, 0.8, 3.6, 4.8, 6.5};
    c.blocks.append({.ink = spec.ink,
                     .cells = {{"Qty", 0.1},
                               {"Description", description},
                               {"Unit", unit, true},
                               {"Total", total, true}},
                     .spaceBefore = paragraphGap,
                     .ruleBelow = true});
    const int rows = w.number(5, 8);
    int sum = 0;
    for (int i = 0; i < rows; ++i) {
        const int n = w.number(1, 9);
        const int cents = w.number(100, 9999);
        // At most 8 rows of 9 times 9999 cents, 719,928 in all, far within an int even when
        // multiplied by 6 for the total due.
        sum += n * cents;
        // Needs no thousands comma: the largest row is 9 times 99.99, or 899.91.
        const auto money = [](int cents) {
            return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
        };
        c.blocks.append({.ink = spec.ink,
                         .cells = {{QString::number(n), qty, true},
                                   {w.pick(goods()), description},
                                   {money(cents), unit, true},
                                   {money(n * cents), total, true}},
                         .ruleBelow = true,
                         .editable = true});
    }
    // Sums can pass a thousand, so this one inserts a comma: 719,928 cents become "7,199.28".
    const auto money = [](int cents) {
        QString whole = QString::number(cents / 100);
        if (whole.size() > 3)
            whole.insert(whole.size() - 3, u',');
        return whole + QStringLiteral(".%1").arg(cents % 100, 2, 10, QChar(u'0'));
    };
    // Without a rule below, this row and the total stay outside the grid, which ends at the last
    // row of goods. The total adds a fifth, multiplying before dividing so that only a fraction of
    // a cent is lost: 101 becomes 121.
    c.blocks.append({.ink = spec.ink,
                     .cells = {{"Subtotal", unit - 1.2}, {money(sum), total, true}},
                     .spaceBefore = paragraphGap,
                     .editable = true});
    // The amount due stands in grey at the row's end.
    c.blocks.append({.ink = spec.ink,
                     .cells = {{"Total due", unit - 1.2},
                               {money(sum * 6 / 5) + QStringLiteral(" EUR"), total, true,
                                std::max(spec.ink, ink::grey40)}}});
    // A higher value is a lighter ink, so the maximum keeps the small print at least as light as
    // grey25 even on a page printed in black.
    c.blocks.append({.style = Style::small,
                     .ink = std::max(spec.ink, ink::grey25),
                     .paragraph = QStringLiteral("Light small print: payment due within %1 days "
                                                 "of this invoice.")
                                      .arg(w.number(2, 9) * 10),
                     .spaceBefore = 2 * paragraphGap,
                     .editable = true});
    c.pageNumber = QStringLiteral("p. %1").arg(spec.number);
    return c;
}

// With no grid columns, draw() gives this table neither vertical rules nor a line above its
// header, just the rules under the rows. The size is a single digit alone in its cell.
Content priceList(Words& w, const PageSpec& spec) {
    Content c;
    c.blocks.append({.style = Style::heading,
                     .ink = spec.ink,
                     .paragraph = QStringLiteral("Price list ") + w.year()});
    c.blocks.append(
        {.ink = spec.ink,
         .cells = {{"Code", 0}, {"Item", 1.0}, {"Size", 4.4, true}, {"Price", 6.0, true}},
         .spaceBefore = paragraphGap,
         .ruleBelow = true});
    for (int i = 0; i < 40; ++i)
        c.blocks.append({.ink = spec.ink,
                         .cells = {{QString::number(w.number(100, 999)), 0},
                                   {w.pick(goods()), 1.0},
                                   {QString::number(w.number(1, 9)), 4.4, true},
                                   {w.amount(1, 999), 6.0, true}},
                         .ruleBelow = true,
                         .editable = true});
    c.pageNumber = QString::number(spec.number);
    return c;
}

Content contentOf(const PageSpec& spec) {
    // One source serves the whole page, so an added or removed draw shifts everything drawn after
    // it.
    Words w(spec.seed);
    switch (spec.layout) {
    case Layout::letter:
        return letter(w, spec);
    case Layout::invoice:
        return invoice(w, spec);
    case Layout::priceList:
        return priceList(w, spec);
    }
    return {};
}

// Draws the content on a white page and returns the lines drawn; blocks that
// do not fit above the page number are left out (`fitting` receives how many
// fit when it is not given).
class PagePainter {
public:
    // Keeps a reference to the specification, which must outlive the painter. At 300 dpi a width
    // of 8.27 inches gives 2481 pixels.
    explicit PagePainter(const PageSpec& spec)
        : spec_(spec), page_(int(std::lround(spec.widthInches * spec.dpi)),
                             int(std::lround(spec.heightInches * spec.dpi)), QImage::Format_RGB32) {
        page_.fill(Qt::white);
        page_.setDotsPerMeterX(int(std::lround(spec.dpi * inchesPerMetre)));
        page_.setDotsPerMeterY(page_.dotsPerMeterX());
    }

    // A negative `fitting` measures; any other value is the number of blocks to draw. The lines
    // returned are the wrapped rows, the table rows with their cells joined by spaces, and last
    // the page number.
    QStringList draw(const Content& content, qsizetype& fitting) {
        QPainter p(&page_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const double left = margin * spec_.dpi;
        const double width = page_.width() - 2 * left;
        // Content ends 1.4 inches above the lower edge, while the page number's baseline stands at
        // 0.7 inches, so the two do not meet.
        const double bottom = page_.height() - 1.4 * margin * spec_.dpi;
        const double spacing = QFontMetricsF(font(Style::body)).lineSpacing();
        QStringList lines;
        double y = margin * spec_.dpi;
        double tableTop = -1;
        double tableBottom = -1;
        const qsizetype limit = fitting < 0 ? content.blocks.size() : fitting;
        qsizetype drawn = 0;
        // The counter outlives the loop because it is the result: the number of leading blocks
        // drawn. The first block that does not fit ends the page, even if a later, shorter one
        // would.
        for (; drawn < limit; ++drawn) {
            const Block& b = content.blocks[drawn];
            const QFont f = font(b.style);
            const QFontMetricsF m(f);
            const double top = y + b.spaceBefore * spacing;
            QStringList rows;
            double height = 0;
            if (b.cells.isEmpty()) {
                rows = wrapped(b.paragraph, m, width);
                height = rows.size() * m.lineSpacing();
            } else {
                height = tableRowSpacings * spacing;
            }
            // Checked while measuring only. On the second pass a replaced word may wrap a
            // paragraph onto one more row, and a check here could then drop a block that holds a
            // planted edit.
            if (fitting < 0 && top + height > bottom)
                break;
            p.setFont(f);
            p.setPen(QColor(b.ink, b.ink, b.ink));
            if (b.cells.isEmpty()) {
                for (qsizetype i = 0; i < rows.size(); ++i)
                    p.drawText(QPointF(left, top + i * m.lineSpacing() + m.ascent()), rows[i]);
                lines += rows;
            } else {
                // Centres the capitals in the row: with a height of 60 and capitals of 20, the
                // baseline lies 40 below the top, leaving 20 above and 20 below.
                const double baseline = top + (height + m.capHeight()) / 2;
                QStringList texts;
                for (const Cell& cell : b.cells) {
                    const double x = left + cell.x * spec_.dpi;
                    const double w = m.horizontalAdvance(cell.text);
                    const int shade = cell.ink < 0 ? b.ink : cell.ink;
                    p.setPen(QColor(shade, shade, shade));
                    p.drawText(QPointF(cell.right ? x - w : x, baseline), cell.text);
                    texts.append(cell.text);
                }
                lines.append(texts.join(u' '));
                if (tableTop < 0 && b.ruleBelow)
                    tableTop = top;
                if (b.ruleBelow) {
                    tableBottom = top + height;
                    rule(p, left, tableBottom, left + width, tableBottom);
                }
            }
            y = top + height;
        }
        // The vertical rules wait until after the loop, since the table's bottom is known only
        // once the last ruled row is drawn.
        if (!content.gridColumns.isEmpty() && tableTop >= 0) {
            rule(p, left, tableTop, left + width, tableTop);
            for (double x : content.gridColumns)
                rule(p, left + x * spec_.dpi, tableTop, left + x * spec_.dpi, tableBottom);
        }
        // Font and pen are set again because the last block may have left small print or a lighter
        // ink.
        p.setFont(font(Style::body));
        p.setPen(QColor(spec_.ink, spec_.ink, spec_.ink));
        const QFontMetricsF m(font(Style::body));
        const double w = m.horizontalAdvance(content.pageNumber);
        p.drawText(QPointF((page_.width() - w) / 2, page_.height() - 0.7 * margin * spec_.dpi),
                   content.pageNumber);
        lines.append(content.pageNumber);
        fitting = drawn;
        return lines;
    }

    QImage page() const { return page_; }

private:
    QFont font(Style style) const {
        QFont f(spec_.family);
        double points = spec_.pointSize;
        if (style == Style::heading)
            points *= headingScale;
        if (style == Style::small)
            points = std::max(smallestPoints, points * smallPrintScale);
        // Sizes are set in pixels so that they follow the specification's dpi and not the
        // screen's: 10 points at 300 dpi are 42 pixels. QFont takes no size below 1.
        f.setPixelSize(std::max(1, int(std::lround(points * spec_.dpi / 72))));
        f.setBold(style == Style::heading);
        return f;
    }

    void rule(QPainter& p, double x1, double y1, double x2, double y2) const {
        // A hairline of about a third of a point.
        p.save();
        // At 300 dpi the line is 1.5 pixels wide; below 200 dpi it stays at one pixel.
        p.setPen(QPen(QColor(spec_.ink, spec_.ink, spec_.ink), std::max(1.0, spec_.dpi / 200.0)));
        p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
        p.restore();
    }

    // Fills each row with as many words as fit, measuring the joined text. A word wider than the
    // page gets a row of its own, and empty text gives no rows.
    static QStringList wrapped(const QString& text, const QFontMetricsF& m, double width) {
        QStringList rows;
        QString row;
        for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
            const QString longer = row.isEmpty() ? word : row + u' ' + word;
            if (!row.isEmpty() && m.horizontalAdvance(longer) > width) {
                rows.append(row);
                row = word;
            } else {
                row = longer;
            }
        }
        if (!row.isEmpty())
            rows.append(row);
        return rows;
    }

    const PageSpec& spec_;
    QImage page_;
};

// The page as the scanner delivers it: turned, skewed, speckled, compressed.
QImage scanned(const QImage& page, const PageSpec& spec) {
    // One byte per pixel lets the noise loop below write grey levels directly.
    QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    // A quarter turn swaps width and height, so what follows takes its sizes from the image and
    // not from the specification.
    if (spec.turn % 360 != 0)
        grey = grey.transformed(QTransform().rotate(spec.turn));
    // Turns the page about its centre on a canvas of the same size: corners that leave it are cut
    // off, and the wedges laid bare are white.
    if (spec.skew != 0) {
        QImage skewed(grey.size(), QImage::Format_Grayscale8);
        skewed.fill(255);
        QPainter p(&skewed);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(grey.width() / 2.0, grey.height() / 2.0);
        p.rotate(spec.skew);
        p.translate(-grey.width() / 2.0, -grey.height() / 2.0);
        p.drawImage(0, 0, grey);
        p.end();
        grey = skewed;
    }
    if (spec.noisy) {
        // A generator apart from those of the words and the edits, so the original and the revised
        // page of one specification get the same noise.
        std::mt19937 rng(spec.seed * 7919u + 1);
        std::normal_distribution<double> noise(0, noiseSigma);
        for (int y = 0; y < grey.height(); ++y) {
            uchar* row = grey.scanLine(y);
            for (int x = 0; x < grey.width(); ++x) {
                // The paper's shade: white becomes a light grey, ink stays.
                const double shaded = row[x] * paperShade / 255.0;
                // Clamping keeps noise on black or near white from wrapping round in the byte. The
                // bounds are long because lround returns long.
                row[x] = uchar(std::clamp(std::lround(shaded + noise(rng)), 0L, 255L));
            }
        }
        const double squareInches = double(grey.width()) * grey.height() / spec.dpi / spec.dpi;
        // An A4 page of about 96.7 square inches gets 96 specks.
        const int specks = int(specksPerSquareInch * squareInches);
        std::uniform_int_distribution<int> px(0, grey.width() - 1);
        std::uniform_int_distribution<int> py(0, grey.height() - 1);
        // Radii grow with the resolution: 1 or 2 pixels at 300 dpi, 1 below that.
        std::uniform_int_distribution<int> size(1, std::max(1, spec.dpi / 150));
        QPainter p(&grey);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 60, 60));
        for (int i = 0; i < specks; ++i) {
            const int r = size(rng);
            p.drawEllipse(QPoint(px(rng), py(rng)), r, r);
        }
        // The painter must finish before the image is saved and replaced.
        p.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // Saving and loading again in memory leaves the losses of JPEG compression in the pixels.
        grey.save(&buffer, "JPEG", jpegQuality);
        grey = QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_Grayscale8);
    }
    // Set again because the skewed page and the decoded JPEG are new images that need not carry
    // the resolution.
    grey.setDotsPerMeterX(int(std::lround(spec.dpi * inchesPerMetre)));
    grey.setDotsPerMeterY(grey.dotsPerMeterX());
    return grey;
}

// The editable blocks that fit, `changes` of them spread over the page, each
// with one word or figure replaced.
QList<Edit> plant(Content& content, qsizetype fitting, int changes, unsigned seed) {
    // Looks only at the blocks that are drawn, so no edit is reported that the page does not show.
    QList<qsizetype> editable;
    for (qsizetype i = 0; i < fitting; ++i)
        if (content.blocks[i].editable)
            editable.append(i);
    // Its own generator leaves the page's text as it was: apart from the edits, a revised page
    // says what makePage() says for the same specification.
    Words w(seed * 31u + 17);
    QList<Edit> edits;
    const qsizetype n = std::min<qsizetype>(changes, editable.size());
    // With 10 editable blocks and 3 changes, the blocks taken are numbers 0, 3 and 6 of the list.
    for (qsizetype k = 0; k < n; ++k) {
        // Spread evenly, so no two changes share a block or sit side by side.
        Block& b = content.blocks[editable[(k * editable.size()) / n]];
        // Figures and words take turns.
        const bool figure = k % 2 == 0;
        // Points into the block itself, so writing through it below changes the content that is
        // drawn.
        QString* text = nullptr;
        QStringList words;
        if (b.cells.isEmpty()) {
            text = &b.paragraph;
        } else {
            // In a table row, the shortest figure, a quantity or size alone in
            // its cell, which recognition most easily misses; or the first
            // cell of words.
            for (Cell& cell : b.cells)
                if (isFigure(cell.text) == figure &&
                    (!text || (figure && cell.text.size() < text->size())))
                    text = &cell.text;
            // Reached when no cell is of the wanted kind.
            if (!text)
                text = &b.cells.first().text;
        }
        words = text->split(u' ');
        QList<qsizetype> choices;
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QString core = comparableWord(words[i]);
            // A figure may be a single digit, but a word needs at least two characters.
            if (!core.isEmpty() && isFigure(core) == figure && core.size() > 1 - int(figure))
                choices.append(i);
        }
        // Without a match of the wanted kind, such as a paragraph with no figures, any word will
        // do.
        if (choices.isEmpty())
            for (qsizetype i = 0; i < words.size(); ++i)
                if (!comparableWord(words[i]).isEmpty())
                    choices.append(i);
        // Nothing but punctuation: the block is passed over, and fewer edits than asked for are
        // returned.
        if (choices.isEmpty())
            continue;
        const qsizetype at = choices[w.number(0, int(choices.size()) - 1)];
        const QString before = comparableWord(words[at]);
        const QString after = w.changed(before);
        // Replaces the bare word inside its punctuation, so "order." can become "notice.". The
        // edit records both without it, in the form score() compares.
        words[at].replace(before, after);
        *text = words.join(u' ');
        edits.append({before, after});
    }
    return edits;
}

// The content is taken by value, so the edits stay in this copy. They must be planted between the
// two drawings: after the first has counted the blocks, before the second returns the lines.
ScanPage render(Content content, const PageSpec& spec, int changes) {
    qsizetype fitting = -1;
    {
        PagePainter trial(spec);
        trial.draw(content, fitting);
    }
    ScanPage out;
    if (changes > 0)
        out.edits = plant(content, fitting, changes, spec.seed);
    PagePainter painter(spec);
    out.lines = painter.draw(content, fitting);
    out.image = scanned(painter.page(), spec);
    return out;
}

} // namespace

ScanPage makePage(const PageSpec& spec) {
    return render(contentOf(spec), spec, 0);
}

ScanPage makeRevisedPage(const PageSpec& spec, int changes) {
    return render(contentOf(spec), spec, changes);
}

QStringList wordsOf(const QStringList& lines) {
    QStringList out;
    for (const QString& l : lines)
        out += l.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return out;
}

// One digit is enough: "1,234.05", "5.3%" and "A4" are all figures, and an empty word is not.
bool isFigure(const QString& word) {
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

// Strips opening marks at the front and closing marks at the end: "(1,234.05)," becomes
// "1,234.05". Marks inside a word and percent signs stay, and a word of such marks alone becomes
// empty.
QString comparableWord(const QString& word) {
    static const QString opening = QStringLiteral("([\"'“‘");
    static const QString closing = QStringLiteral(".,;:!?)]\"'”’");
    qsizetype b = 0;
    qsizetype e = word.size();
    while (b < e && opening.contains(word[b]))
        ++b;
    while (e > b && closing.contains(word[e - 1]))
        --e;
    return word.mid(b, e - b);
}

// Adds counts, not ratios, so longer pages weigh more: 90 of 100 words and 10 of 10 give a recall
// of 100/110.
WordScore& WordScore::operator+=(const WordScore& o) {
    truthWords += o.truthWords;
    foundWords += o.foundWords;
    truthFigures += o.truthFigures;
    foundFigures += o.foundFigures;
    readWords += o.readWords;
    rightWords += o.rightWords;
    missedFigures += o.missedFigures;
    wrongWords += o.wrongWords;
    return *this;
}

double WordScore::recall() const {
    return truthWords ? double(foundWords) / truthWords : 1;
}

double WordScore::figureRecall() const {
    return truthFigures ? double(foundFigures) / truthFigures : 1;
}

// Having read nothing counts as 1, so precision means little without the recall beside it.
double WordScore::precision() const {
    return readWords ? double(rightWords) / readWords : 1;
}

// Each word read can match one word of the truth. For the truth "the the order" and the reading
// "the order order", two words are found, one "the" is missed and one "order" is wrong.
WordScore score(const QStringList& truthWords, const QStringList& readWords) {
    QHash<QString, int> read;
    WordScore s;
    for (const QString& w : readWords) {
        const QString c = comparableWord(w);
        // A speck read as a lone full stop is empty after stripping and does not lower the
        // precision.
        if (c.isEmpty())
            continue;
        ++read[c];
        ++s.readWords;
    }
    for (const QString& w : truthWords) {
        const QString c = comparableWord(w);
        if (c.isEmpty())
            continue;
        ++s.truthWords;
        const bool figure = isFigure(c);
        s.truthFigures += figure;
        // Looking up a word that was not read inserts it with a count of 0, which adds nothing to
        // the wrong words below.
        int& left = read[c];
        if (left > 0) {
            --left;
            ++s.foundWords;
            s.foundFigures += figure;
        } else if (figure) {
            s.missedFigures.append(c);
        }
    }
    // Read words the truth holds, each truth word counted once.
    s.rightWords = s.foundWords;
    // What is left in the counts matched nothing, so right and wrong words together make up the
    // words read.
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        for (int i = 0; i < it.value(); ++i)
            s.wrongWords.append(it.key());
    // The hash gives its keys in no fixed order; sorting keeps the list the same from run to run.
    s.wrongWords.sort();
    return s;
}

} // namespace vellumet::bench::scans
