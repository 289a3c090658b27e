#include "pdf/RecognizedPage.h"

#include "pdf/UpwardRects.h"

#include <QChar>
#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

namespace vellumet::PDFReader {

namespace {

// The union of two rectangles, empty ones included (QRectF::united drops them).
QRectF unionOf(const QRectF& a, const QRectF& b) {
    return QRectF(QPointF(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
                  QPointF(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

double median(std::vector<double> values, double fallback) {
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !(v > 0); }),
                 values.end());
    if (values.empty())
        return fallback;
    std::nth_element(values.begin(), values.begin() + qsizetype(values.size() / 2), values.end());
    return values[values.size() / 2];
}

bool hasLetterOrDigit(const QString& text) {
    const QList<uint> scalars = text.toUcs4();
    return std::any_of(scalars.begin(), scalars.end(),
                       [](uint c) { return QChar::isLetterOrNumber(char32_t(c)); });
}

// A piece of a row: one recognized line, or one line of a text layer.
struct Piece {
    QString text;
    QRectF rect; // points, y up
    QList<QRectF> words;
    int block = 0;
    // The height of its baseline, where words tell it.
    std::optional<double> baseline;
};

// The mean of the middle half of some values: a word's edge lies on a
// pixel, and the mean of many words' lies between pixels, as the line does;
// the outer quarters hold what a speck or an accent moved.
double middleMean(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t quarter = values.size() / 4;
    double sum = 0;
    for (size_t i = quarter; i < values.size() - quarter; ++i)
        sum += values[i];
    return sum / double(values.size() - 2 * quarter);
}

// Whether a word reaches below the baseline: a letter with a descender,
// or a comma, bracket or the like.
bool descends(const QString& word) {
    static const QString below = QStringLiteral("gjpqyQ,;()[]{}|/@$\u00B5\u00E7");
    return std::any_of(word.begin(), word.end(), [](QChar c) { return below.contains(c); });
}

// The baseline of a line's words: the foot most of its words standing on
// it share. A speck glued to a word, or an accent, moves that word alone.
std::optional<double> baselineOf(const QList<OCRKit::OCRWord>& words,
                                 const std::function<QRectF(const OCRKit::Rect&)>& onPage) {
    std::vector<double> feet;
    for (const OCRKit::OCRWord& w : words)
        if (hasLetterOrDigit(w.text) && !descends(w.text))
            feet.push_back(minY(onPage(w.box)));
    if (feet.empty())
        return std::nullopt;
    return middleMean(std::move(feet));
}

// What follows a row's baseline from row to row. A recognized line's box is
// its ink, which descenders, accents and specks stretch: the feet of its
// words without descenders stand on the baseline. A text layer's boxes are
// its font's, whose depth below the baseline changes less with the type
// size than the height above it.
enum class Level { baseline, bottom };

// One row of a block: its pieces joined left to right.
struct Row {
    Line line;
    int block = 0;
    bool table = false; // pieces far apart: table cells
    double level = 0;   // the height of its edge that follows the baseline
    // What its distance from the row above is measured in: points on a
    // scan, whose pitch holds across the page; its own height in a text
    // layer, whose rows a recognizer sets each in the size of its print.
    double unit = 1;
    // The stretches between its pieces wider than a word space, left to right.
    QList<std::pair<double, double>> gaps;
};

// --- Specks ------------------------------------------------------------------

// Whether a word is one mark of those a dot is read as: a separator dot
// between words, or a speck, reads as a full stop, a hyphen or a quote in
// one scan and as nothing in the next (its box, where the recognizer puts
// one, may reach the line's height).
bool isDotMark(const QString& word) {
    static const QString marks = QStringLiteral(".,-'`\u00B7\u2018\u2019\u2022");
    return word.size() == 1 && marks.contains(word.front());
}

// The line in points, its words of tiny punctuation left out; nothing when
// the whole line is a speck.
std::optional<Piece> withoutSpecks(const OCRKit::OCRLine& l, const QRectF& page,
                                   double lineHeight) {
    const std::function<QRectF(const OCRKit::Rect&)> onPage = [&](const OCRKit::Rect& b) {
        return QRectF(page.x() + b.x * page.width(), page.y() + b.y * page.height(),
                      b.width * page.width(), b.height * page.height());
    };
    const QRectF box = onPage(l.box);
    if (!hasLetterOrDigit(l.text) && (box.height() < limits::speckHeightShare * lineHeight ||
                                      !(l.confidence >= limits::speckConfidence)))
        return std::nullopt;
    const QList<OCRKit::OCRWord>& words = l.words;
    const auto tiny = [&](const OCRKit::OCRWord& w) {
        const QRectF r = onPage(w.box);
        if (isDotMark(w.text))
            return r.width() < limits::separatorWordShare * lineHeight;
        return !hasLetterOrDigit(w.text) && r.width() < limits::speckWordShare * lineHeight &&
               r.height() < limits::speckWordShare * lineHeight;
    };
    QList<OCRKit::OCRWord> kept;
    for (const OCRKit::OCRWord& w : words)
        if (!tiny(w))
            kept.append(w);
    if (words.isEmpty() || kept.size() == words.size()) {
        Piece p{l.text, box, {}, l.block, baselineOf(words, onPage)};
        for (const OCRKit::OCRWord& w : words)
            p.words.append(onPage(w.box));
        return p;
    }
    if (kept.isEmpty())
        return std::nullopt;
    Piece p{{}, onPage(kept.first().box), {}, l.block, baselineOf(kept, onPage)};
    for (const OCRKit::OCRWord& w : kept) {
        if (!p.text.isEmpty())
            p.text += u' ';
        p.text += w.text;
        const QRectF r = onPage(w.box);
        p.words.append(r);
        p.rect = unionOf(p.rect, r);
    }
    return p;
}

// --- Blocks ------------------------------------------------------------------

struct Block {
    QList<Piece> pieces;
    QRectF rect;
};

QRectF extent(const QList<Piece>& pieces) {
    QRectF r = pieces.first().rect;
    for (const Piece& p : pieces)
        r = unionOf(r, p.rect);
    return r;
}

double heightOverlap(const QRectF& a, const QRectF& b) {
    return std::min(maxY(a), maxY(b)) - std::max(minY(a), minY(b));
}

bool sideBySide(const QRectF& a, const QRectF& b) {
    return heightOverlap(a, b) > limits::sideBySideShare * std::min(a.height(), b.height());
}

bool sameRow(const Piece& a, const Piece& b, double lineHeight) {
    return std::abs(midY(a.rect) - midY(b.rect)) < limits::sameLineHeights * lineHeight;
}

// The pieces by the recognizer's blocks. A piece of no block (found by
// re-reading) goes to the block it lies in; else to the block of the
// nearest piece on its row, which it ends or begins (a figure set apart);
// else to the nearest block.
QList<Block> blocksOf(const QList<Piece>& pieces, double lineHeight) {
    QList<Block> blocks;
    QList<int> ids;
    for (const Piece& p : pieces) {
        if (p.block < 0)
            continue;
        qsizetype at = ids.indexOf(p.block);
        if (at < 0) {
            ids.append(p.block);
            blocks.append(Block{});
            at = blocks.size() - 1;
        }
        blocks[at].pieces.append(p);
    }
    for (Block& b : blocks)
        b.rect = extent(b.pieces);
    const QList<Block> laid = blocks; // the layout's blocks, before any piece joins them
    for (const Piece& p : pieces) {
        if (p.block >= 0)
            continue;
        if (laid.isEmpty()) {
            if (blocks.isEmpty())
                blocks.append(Block{{}, p.rect});
            blocks.first().pieces.append(p);
            blocks.first().rect = unionOf(blocks.first().rect, p.rect);
            continue;
        }
        const QPointF centre = p.rect.center();
        const auto distance = [&](const QRectF& r) {
            const double dx = std::max({r.left() - centre.x(), 0.0, centre.x() - r.right()});
            const double dy = std::max({minY(r) - centre.y(), 0.0, centre.y() - maxY(r)});
            return std::hypot(dx, dy);
        };
        qsizetype home = -1;
        for (qsizetype b = 0; b < laid.size() && home < 0; ++b)
            if (laid[b].rect.contains(centre))
                home = b;
        if (home < 0) {
            double nearest = 0;
            for (qsizetype b = 0; b < laid.size(); ++b)
                for (const Piece& q : laid[b].pieces)
                    if (sameRow(p, q, lineHeight) && (home < 0 || distance(q.rect) < nearest)) {
                        home = b;
                        nearest = distance(q.rect);
                    }
        }
        if (home < 0) {
            home = 0;
            for (qsizetype b = 1; b < laid.size(); ++b)
                if (distance(laid[b].rect) < distance(laid[home].rect))
                    home = b;
        }
        blocks[home].pieces.append(p);
        blocks[home].rect = unionOf(blocks[home].rect, p.rect);
    }
    return blocks;
}

// Whether `a` has a piece at the height of most pieces of `b`.
bool sharesRows(const Block& a, const Block& b, double lineHeight) {
    int shared = 0;
    for (const Piece& p : b.pieces)
        shared += std::any_of(a.pieces.begin(), a.pieces.end(), [&](const Piece& q) {
            return std::abs(midY(p.rect) - midY(q.rect)) < limits::sameLineHeights * lineHeight;
        });
    return shared >= limits::sharedRowShare * double(b.pieces.size());
}

double medianWidth(const Block& b) {
    std::vector<double> widths;
    for (const Piece& p : b.pieces)
        widths.push_back(p.rect.width());
    return median(widths, 0);
}

// Blocks that are columns of one table joined, so that the table reads row
// by row.
QList<Block> tablesJoined(QList<Block> blocks, double pageWidth, double lineHeight) {
    for (bool joined = true; joined;) {
        joined = false;
        for (qsizetype i = 0; i < blocks.size() && !joined; ++i)
            for (qsizetype j = i + 1; j < blocks.size() && !joined; ++j) {
                Block& a = blocks[i];
                const Block& b = blocks[j];
                // A heading beside a column of text shares a row with it
                // too: columns of a table are narrow, and hold rows.
                const bool narrow =
                    std::max(medianWidth(a), medianWidth(b)) < limits::tableColumnShare * pageWidth;
                const bool rows = std::min(a.pieces.size(), b.pieces.size()) >= 2;
                const Block& fewer = a.pieces.size() <= b.pieces.size() ? a : b;
                const Block& more = &fewer == &a ? b : a;
                if (narrow && rows && sideBySide(a.rect, b.rect) &&
                    sharesRows(more, fewer, lineHeight)) {
                    a.pieces += b.pieces;
                    a.rect = unionOf(a.rect, b.rect);
                    blocks.removeAt(j);
                    joined = true;
                }
            }
    }
    return blocks;
}

bool across(const QRectF& p, const QRectF& q) {
    return p.left() < q.right() && q.left() < p.right();
}

// Narrow blocks whose every piece stands on a row of another block, beside
// it, joined to those blocks: a figure set apart at a row's end, or an amount
// printed in grey, that the layout took for a block of its own, and would
// read after the column it stands beside. A block near above or below it in
// its width but not in its rows' (a column it heads or ends) keeps it.
QList<Block> rowEndsJoined(QList<Block> blocks, double pageWidth, double lineHeight) {
    const qsizetype n = blocks.size();
    // For each piece of a narrow block, the block of the nearest piece beside
    // it on its row; none for a block with a piece standing alone.
    std::vector<std::optional<QList<qsizetype>>> partners(static_cast<size_t>(n));
    for (qsizetype b = 0; b < n; ++b) {
        if (!(medianWidth(blocks[b]) < limits::tableColumnShare * pageWidth))
            continue;
        QList<qsizetype> homes;
        for (const Piece& p : blocks[b].pieces) {
            qsizetype home = -1;
            double nearest = 0;
            for (qsizetype a = 0; a < n; ++a)
                for (const Piece& q : blocks[a].pieces) {
                    if (a == b || !sameRow(p, q, lineHeight) || across(p.rect, q.rect))
                        continue;
                    const double gap =
                        std::max(p.rect.left() - q.rect.right(), q.rect.left() - p.rect.right());
                    if (home < 0 || gap < nearest) {
                        home = a;
                        nearest = gap;
                    }
                }
            if (home < 0)
                break;
            homes.append(home);
        }
        if (homes.size() == blocks[b].pieces.size())
            partners[size_t(b)] = homes;
    }
    const auto headsColumn = [&](qsizetype b) {
        const QRectF& r = blocks[b].rect;
        return std::any_of(blocks.begin(), blocks.end(), [&](const Block& c) {
            const qsizetype ci = &c - blocks.data();
            if (ci == b || partners[size_t(ci)] || !across(c.rect, r))
                return false;
            const double apart = std::max(minY(r) - maxY(c.rect), minY(c.rect) - maxY(r));
            if (apart > limits::columnMateHeights * lineHeight)
                return false;
            return std::none_of(partners[size_t(b)]->begin(), partners[size_t(b)]->end(),
                                [&](qsizetype a) { return across(c.rect, blocks[a].rect); });
        });
    };
    std::vector<char> joins(size_t(n), 0);
    for (qsizetype b = 0; b < n; ++b)
        joins[size_t(b)] = partners[size_t(b)] && !headsColumn(b);
    // A row the layout cut wholly into narrow blocks (a footer's parts
    // apart) is read from its leftmost one.
    std::vector<char> anchors(size_t(n), 0);
    for (qsizetype b = 0; b < n; ++b) {
        if (!joins[size_t(b)])
            continue;
        const QList<qsizetype>& others = *partners[size_t(b)];
        anchors[size_t(b)] = std::all_of(others.begin(), others.end(), [&](qsizetype a) {
            return joins[size_t(a)] && blocks[b].rect.left() < blocks[a].rect.left();
        });
    }
    for (qsizetype b = 0; b < n; ++b)
        if (anchors[size_t(b)])
            joins[size_t(b)] = 0;
    // A piece goes to the block of the nearest piece beside it on its row
    // that stays where it is.
    const auto homeOf = [&](const Piece& p, qsizetype own) {
        qsizetype home = own;
        double nearest = 0;
        for (qsizetype a = 0; a < n; ++a) {
            if (joins[size_t(a)])
                continue;
            for (const Piece& q : blocks[a].pieces) {
                if (!sameRow(p, q, lineHeight) || across(p.rect, q.rect))
                    continue;
                const double gap =
                    std::max(p.rect.left() - q.rect.right(), q.rect.left() - p.rect.right());
                if (home == own || gap < nearest) {
                    home = a;
                    nearest = gap;
                }
            }
        }
        return home;
    };
    QList<Block> out = blocks;
    for (Block& b : out)
        b.pieces.clear();
    for (qsizetype b = 0; b < n; ++b)
        for (qsizetype i = 0; i < blocks[b].pieces.size(); ++i)
            out[joins[size_t(b)] ? homeOf(blocks[b].pieces[i], b) : b].pieces.append(
                blocks[b].pieces[i]);
    out.removeIf([](const Block& b) { return b.pieces.isEmpty(); });
    for (Block& b : out)
        b.rect = extent(b.pieces);
    return out;
}

// Whether block `a` is read before block `b`: it lies above `b` and they
// share some width, or it lies wholly left of `b` and no block that shares
// width with both lies between their heights (a heading across two columns
// parts what is above it from what is below).
bool before(const Block& a, const Block& b, const QList<Block>& blocks) {
    if (across(a.rect, b.rect))
        return midY(a.rect) > midY(b.rect);
    if (!(a.rect.right() <= b.rect.left()))
        return false;
    const double high = std::max(midY(a.rect), midY(b.rect));
    const double low = std::min(midY(a.rect), midY(b.rect));
    return std::none_of(blocks.begin(), blocks.end(), [&](const Block& c) {
        return &c != &a && &c != &b && midY(c.rect) < high && midY(c.rect) > low &&
               across(c.rect, a.rect) && across(c.rect, b.rect);
    });
}

// The blocks in reading order: each block after every block read before it
// (columns one after the other, what spans them above or below), the
// highest first where the order leaves a choice.
void readingOrder(QList<Block>& blocks) {
    const qsizetype n = blocks.size();
    std::vector<std::vector<char>> first(size_t(n), std::vector<char>(size_t(n), 0));
    for (qsizetype a = 0; a < n; ++a)
        for (qsizetype b = 0; b < n; ++b)
            first[size_t(a)][size_t(b)] = a != b && before(blocks[a], blocks[b], blocks);
    QList<Block> ordered;
    std::vector<char> done(size_t(n), 0);
    for (qsizetype round = 0; round < n; ++round) {
        qsizetype pick = -1;
        // Free blocks first; among mutual claims (overlapping blocks) the
        // highest goes.
        for (const bool free : {true, false}) {
            for (qsizetype b = 0; b < n; ++b) {
                if (done[size_t(b)])
                    continue;
                const bool waits =
                    free && std::any_of(first.begin(), first.end(), [&](const auto& row) {
                        const qsizetype a = &row - first.data();
                        return !done[size_t(a)] && row[size_t(b)];
                    });
                if (!waits && (pick < 0 || maxY(blocks[b].rect) > maxY(blocks[pick].rect)))
                    pick = b;
            }
            if (pick >= 0)
                break;
        }
        done[size_t(pick)] = 1;
        ordered.append(blocks[pick]);
    }
    blocks = std::move(ordered);
}

// --- Rows --------------------------------------------------------------------

// The gaps between the words of pieces in reading order, the widest.
double widestGap(const QList<Piece>& pieces) {
    QList<QRectF> words;
    for (const Piece& p : pieces)
        words += p.words.isEmpty() ? QList<QRectF>{p.rect} : p.words;
    double widest = 0;
    for (qsizetype i = 1; i < words.size(); ++i)
        widest = std::max(widest, words[i].left() - words[i - 1].right());
    return widest;
}

// The widest gap between the words of a row that is a word space: over
// a line height and a half, and well over the page's own word spaces (a
// heading set letter-spaced, a short line set justified).
double cellGapOf(const QList<Piece>& pieces, double lineHeight) {
    std::vector<double> spaces;
    for (const Piece& p : pieces)
        for (qsizetype i = 1; i < p.words.size(); ++i)
            spaces.push_back(p.words[i].left() - p.words[i - 1].right());
    return std::max(limits::cellGapHeights * lineHeight,
                    limits::cellGapWordSpaces * median(spaces, 0));
}

// The pieces of one block as rows, top to bottom, each row's pieces left to
// right; pieces further apart than `cellGap` are cells of a table row.
QList<Row> rowsOf(QList<Piece> pieces, int block, double lineHeight, double cellGap, Level level) {
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return midY(a.rect) > midY(b.rect); });
    QList<QList<Piece>> rows;
    for (const Piece& p : pieces) {
        if (!rows.isEmpty() && std::abs(midY(rows.last().first().rect) - midY(p.rect)) <
                                   limits::sameLineHeights * lineHeight)
            rows.last().append(p);
        else
            rows.append({p});
    }
    QList<Row> out;
    for (QList<Piece>& r : rows) {
        std::stable_sort(r.begin(), r.end(), [](const Piece& a, const Piece& b) {
            return a.rect.left() < b.rect.left();
        });
        Row row{Line{.text = r.first().text, .rect = r.first().rect}, block, false};
        for (qsizetype i = 1; i < r.size(); ++i) {
            row.line.text += u' ' + r[i].text;
            row.line.rect = unionOf(row.line.rect, r[i].rect);
        }
        row.table = widestGap(r) > cellGap;
        for (qsizetype i = 1; i < r.size(); ++i)
            if (r[i].rect.left() - r[i - 1].rect.right() > cellGap)
                row.gaps.append({r[i - 1].rect.right(), r[i].rect.left()});
        std::vector<double> baselines;
        for (const Piece& p : r)
            if (p.baseline)
                baselines.push_back(*p.baseline);
        // A row of words that all descend stands its depth above its foot.
        const double foot =
            minY(row.line.rect) + (level == Level::baseline && descends(row.line.text)
                                       ? limits::descentHeights * lineHeight
                                       : 0);
        row.level = level == Level::baseline && !baselines.empty() ? median(baselines, foot) : foot;
        if (level == Level::bottom && row.line.rect.height() > 0)
            row.unit = row.line.rect.height();
        out.append(row);
    }
    return out;
}

// --- Paragraphs and bands ---------------------------------------------------

// The distance from one row down to the next.
double distance(const Row& above, const Row& below) {
    return above.level - below.level;
}

// The same in the rows' unit: the smaller of their two.
double spacing(const Row& above, const Row& below) {
    return distance(above, below) / std::min(above.unit, below.unit);
}

// The distance beyond which rows of a block are apart: in the widest empty
// stretch between the page's row pitch and the next larger distance between
// rows, within bounds.
double paragraphDistance(const QList<Row>& rows, double lineHeight) {
    std::vector<double> distances;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const double d = spacing(rows[i - 1], rows[i]);
        if (!rows[i].table && !rows[i - 1].table && d > 0 &&
            d < limits::backwardsGapHeights * lineHeight)
            distances.push_back(d);
    }
    // A few rows tell no pitch: they may all stand apart.
    if (distances.size() < size_t(limits::pitchRows))
        return limits::plainPitches * limits::defaultPitchHeights * lineHeight;
    std::sort(distances.begin(), distances.end());
    // The pitch: the distances near the smallest usual one (a tenth of them
    // may be closer: raised marks and lines set tight).
    const double low = distances[distances.size() / 10];
    std::vector<double> near;
    for (double d : distances)
        if (d <= low * (1 + 2 * limits::pitchTolerance))
            near.push_back(d);
    const double pitch = std::min(median(near, low), limits::mostPitchHeights * lineHeight);
    double inside = pitch;
    std::optional<double> next;
    for (double d : distances) {
        if (d <= pitch * (1 + limits::pitchTolerance))
            inside = std::max(inside, d);
        else if (!next)
            next = d;
    }
    if (!next)
        return limits::plainPitches * pitch;
    return std::clamp((inside + *next) / 2, limits::fewestPitches * pitch,
                      limits::mostPitches * pitch);
}

Band bandAt(double share) {
    if (share > limits::headerBand)
        return Band::header;
    if (share < limits::footerBand)
        return Band::footer;
    return Band::body;
}

bool nearBandEdge(double share) {
    return std::abs(share - limits::footerBand) <= limits::bandEdgeMargin ||
           std::abs(share - limits::headerBand) <= limits::bandEdgeMargin;
}

// Whether a row centred at `share`, standing apart from its neighbours,
// lies at a band's edge: in the band, or just short of it. A page's first
// line (a title, a letterhead) stands apart a little further below the
// header band, a pixel or two higher in one scan than in the next.
bool atBandEdge(double share) {
    return share < limits::footerBand + limits::bandEdgeInnerMargin ||
           share > limits::headerBand - limits::bandEdgeInnerMargin;
}

// Each row's band: by the height of its centre, or for a row near a band's
// edge, by the rows around it at the row pitch: one that goes on at
// paragraph distance from a row of the body between it and the page's
// middle is body, one that goes on so from a row centred in the band
// beyond it is in that band (a footer of two lines), and one that stands
// apart is in the band when it lies at its edge.
void assignBands(QList<Row>& rows, double pageBottom, double pageHeight, double apart) {
    const auto share = [&](const Row& r) {
        return pageHeight > 1 ? (midY(r.line.rect) - pageBottom) / pageHeight : 0.5;
    };
    // Rows from the page's middle outward, so a neighbour nearer the middle
    // is decided first.
    QList<qsizetype> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return std::abs(share(rows[a]) - 0.5) < std::abs(share(rows[b]) - 0.5);
    });
    for (qsizetype i : order) {
        Row& row = rows[i];
        const double s = share(row);
        if (!nearBandEdge(s)) {
            row.line.band = bandAt(s);
            continue;
        }
        const bool atFoot = s < 0.5;
        const Band edge = atFoot ? Band::footer : Band::header;
        const auto towards = [&](const Row& r) {
            return atFoot ? distance(r, row) : distance(row, r);
        };
        // The nearest decided row on the middle's side, and the nearest row
        // on the edge's side.
        const Row* inward = nullptr;
        const Row* outward = nullptr;
        for (const Row& other : rows) {
            if (&other == &row)
                continue;
            if (other.line.band && towards(other) > 0 &&
                (!inward || towards(other) < towards(*inward)))
                inward = &other;
            if (towards(other) < 0 && (!outward || towards(other) > towards(*outward)))
                outward = &other;
        }
        const auto goesOnWith = [&](const Row* other) {
            return other &&
                   std::abs(distance(*other, row)) / std::min(other->unit, row.unit) <= apart;
        };
        if (goesOnWith(inward) && inward->line.band == Band::body)
            row.line.band = Band::body;
        else if (goesOnWith(outward) && bandAt(share(*outward)) == edge)
            row.line.band = edge;
        else
            row.line.band = atBandEdge(s) ? edge : Band::body;
    }
}

// Whether a row of a block ends well short of the next one: text fills
// every line of a paragraph but its last, so the row ends a paragraph (a
// heading, a line of a letter's address), however close the next follows.
bool endsEarly(const Row& row, const Row& next) {
    return row.line.rect.width() < limits::shortLineShare * next.line.rect.width();
}

// Whether each row begins a paragraph: at a table row, after one unless it
// goes on in the row's cell (close below it: table rows stand apart by their
// cells' padding), and where the row stands apart from the one above it or
// lies higher up (the next column). The recognizer's blocks do not decide:
// it takes a heading and its text for one block in one scan and two in
// another.
void assignOpenings(QList<Row>& rows, double apart, double lineHeight) {
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i == 0) {
            rows[i].line.opens = true;
            continue;
        }
        const Row& above = rows[i - 1];
        const Row& row = rows[i];
        const double d = spacing(above, row);
        if (row.table || !(d > 0))
            rows[i].line.opens = true;
        else if (above.table)
            rows[i].line.opens = minY(above.line.rect) - maxY(row.line.rect) >
                                 limits::paragraphGapHeights * lineHeight;
        else
            rows[i].line.opens = d > apart || endsEarly(above, row);
    }
}

QList<Line> laidOut(QList<Row> rows, double pageBottom, double pageHeight, double lineHeight,
                    Level level) {
    // Spacing in a text layer is measured in row heights.
    const double apart = paragraphDistance(rows, level == Level::bottom ? 1.0 : lineHeight);
    assignBands(rows, pageBottom, pageHeight, apart);
    assignOpenings(rows, apart, lineHeight);
    QList<Line> lines;
    lines.reserve(rows.size());
    for (Row& r : rows)
        lines.append(std::move(r.line));
    return lines;
}

} // namespace

QList<Line> recognizedLines(QList<OCRKit::OCRLine> found, const QRectF& page) {
    std::vector<double> heights;
    for (const OCRKit::OCRLine& l : found)
        if (!l.text.isEmpty() && hasLetterOrDigit(l.text))
            heights.push_back(l.box.height * page.height());
    const double lineHeight = median(heights, limits::defaultLineHeight);

    QList<Piece> pieces;
    bool anyBlock = false;
    for (const OCRKit::OCRLine& l : found) {
        if (l.text.isEmpty())
            continue;
        std::optional<Piece> p = withoutSpecks(l, page, lineHeight);
        if (!p)
            continue;
        // Lines found by re-reading belong to no block of the page's layout.
        if (l.recovered)
            p->block = -1;
        anyBlock = anyBlock || p->block >= 0;
        pieces.append(std::move(*p));
    }
    if (pieces.isEmpty())
        return {};
    // A recognizer that tells no layout leaves one block.
    if (!anyBlock)
        for (Piece& p : pieces)
            p.block = 0;

    const double cellGap = cellGapOf(pieces, lineHeight);
    QList<Block> blocks =
        rowEndsJoined(tablesJoined(blocksOf(pieces, lineHeight), page.width(), lineHeight),
                      page.width(), lineHeight);
    readingOrder(blocks);
    QList<Row> rows;
    for (qsizetype b = 0; b < blocks.size(); ++b)
        rows += rowsOf(blocks[b].pieces, int(b), lineHeight, cellGap, Level::baseline);
    return laidOut(std::move(rows), page.y(), page.height(), lineHeight, Level::baseline);
}

QList<Line> recognizedLayer(const QList<Line>& lines, double pageHeight) {
    if (lines.isEmpty())
        return {};
    std::vector<double> heights;
    for (const Line& l : lines)
        heights.push_back(l.rect.height());
    const double lineHeight = median(heights, limits::defaultLineHeight);
    // Where the library reads the layer down its columns, its order stands.
    int jumps = 0;
    for (qsizetype i = 1; i < lines.size(); ++i)
        jumps += midY(lines[i].rect) - midY(lines[i - 1].rect) > lineHeight;
    if (jumps < limits::scrambledJumps)
        return lines;
    // Elsewhere the library's reading order is no help: a recognizer places each word
    // on its own, stretched to the width it read, and the library takes the
    // spaces between them for columns. The rows go top to bottom, each read
    // left to right.
    QList<Piece> pieces;
    for (const Line& l : lines)
        pieces.append(Piece{l.text, l.rect, {}, 0});
    QList<Row> rows = rowsOf(std::move(pieces), 0, lineHeight, limits::cellGapHeights * lineHeight,
                             Level::bottom);
    // Rows parted at one place, row after row, are columns (or a table),
    // which one column of rows would run together: there the library's
    // order is the better. A recognizer's words set apart here and there
    // part no columns.
    for (const Row& r : rows)
        for (const auto& gap : r.gaps) {
            const auto parted = std::count_if(rows.begin(), rows.end(), [&](const Row& o) {
                return std::any_of(o.gaps.begin(), o.gaps.end(), [&](const auto& g) {
                    return g.first < gap.second && gap.first < g.second;
                });
            });
            if (double(parted) > limits::partedRowShare * double(rows.size()))
                return lines;
        }
    return laidOut(std::move(rows), 0, pageHeight, lineHeight, Level::bottom);
}

} // namespace vellumet::PDFReader
