/*
 * Finds the parts of detected text boxes that the read lines leave uncovered, reads them again
 * within a budget and merges what is found into the page. recovered() turns normalized lines and
 * boxes into pixels; recoverPage() works in pixels and divides by the page size again at the end.
 * A pass leads from partlyReadBoxes() or unreadParts() through preparedRegions() and readRegion()
 * to addRecovered(), and the next pass measures coverage against the lines just added. The passes
 * share the page's lines, the regions already tried and the budget.
 */
#include "text-recognition/ocr/ModelCache.h"
#include "text-recognition/ocr/ReaderInternals.h"
#include "text/Text.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vellumet::OCRKit::OCRReader {

namespace {

double verticalOverlap(const Rect& a, const Rect& b) {
    // Negative when the boxes lie apart, so sameRow() and joinsRow() turn such pairs down without
    // a separate test.
    return std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
}

bool sameRow(const Rect& a, const Rect& b) {
    // Measured against the lower of the two boxes, so small print beside a tall box can still
    // share its row.
    return verticalOverlap(a, b) > limits::sameRowShare * std::min(a.absHeight(), b.absHeight());
}

double coverPad(const Rect& r) {
    return std::max(limits::coverPadShare * r.absHeight(), limits::coverPadPixels);
}

Rect grownBy(const Rect& r, double dx, double dy) {
    // Standardized first, because a rectangle of negative width or height would otherwise shrink
    // where it should grow.
    const Rect s = r.standardized();
    return {s.x - dx, s.y - dy, s.width + 2 * dx, s.height + 2 * dy};
}

QList<Rect> lineBoxes(const QList<OCRLine>& lines) {
    QList<Rect> out;
    out.reserve(lines.size());
    for (const OCRLine& l : lines)
        out.append(l.box);
    return out;
}

// Lower case with everything but letters and numbers left out, so that
// readings compare by their content whatever their punctuation and spacing.
QString comparable(QStringView s) {
    const QString lower = text::canonical(text::lowercased(s));
    const QList<qsizetype> bounds = text::characterBoundaries(lower);
    QString out;
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        // A whole character is kept or dropped by its first scalar, so a letter keeps the
        // combining marks that follow it.
        const QStringView c = QStringView(lower).sliced(bounds[i], bounds[i + 1] - bounds[i]);
        if (text::isLetterOrNumber(text::firstScalar(c)))
            out += c;
    }
    return out;
}

} // namespace

// The stretches of a box that no line of its row covers, at the full height of the box, or nothing
// when they are too slight to matter. With a pad of 2, a box from 0 to 100 with lines from 0 to 40
// and from 60 to 100 leaves one stretch, 42 to 58.
QList<Rect> uncoveredParts(const Rect& box, const QList<Rect>& lines, double widestGap) {
    const Rect b = box.standardized();
    const double pad = coverPad(b);
    QList<std::pair<double, double>> covered;
    for (const Rect& l : lines)
        if (sameRow(l, b))
            covered.append({l.minX() - pad, l.maxX() + pad});
    // The sweep below moves only rightwards, so the covered spans must come in order of their left
    // ends.
    std::stable_sort(covered.begin(), covered.end(),
                     [](const auto& a, const auto& c) { return a.first < c.first; });

    QList<std::pair<double, double>> gaps;
    double cursor = b.minX();
    for (const auto& [lo, hi] : covered) {
        if (cursor >= b.maxX())
            break;
        // A span that ends inside what is already covered must not pull the cursor back: after 0
        // to 50, a span 10 to 30 would reopen 30 to 50.
        if (!(hi > cursor))
            continue;
        if (lo > cursor)
            gaps.append({cursor, std::min(lo, b.maxX())});
        cursor = hi;
    }
    if (b.maxX() > cursor)
        gaps.append({cursor, b.maxX()});

    double total = 0;
    bool wide = false;
    QList<Rect> regions;
    for (const auto& [start, end] : gaps) {
        if (!(end > start))
            continue;
        total += end - start;
        wide = wide || end - start > b.height * widestGap;
        regions.append(Rect{start, b.y, end - start, b.height});
    }
    // Many small gaps count by their sum, and one wide gap counts by itself, as a missed figure in
    // a long line is a small share of the width. Either way all the gaps are returned, not just
    // the wide one.
    if (total > (1 - coveredShare) * b.width || wide)
        return regions;
    return {};
}

RowNeighbours::RowNeighbours(const QList<Rect>& boxes) {
    byMidY_.reserve(boxes.size());
    for (const Rect& b : boxes)
        // A centre that cannot be compared is never a neighbour.
        if (std::isfinite(b.midY()))
            byMidY_.append({b.midY(), b.standardized()});
    // joinsRow() searches this list by halves, which needs the order by centre; a NaN centre, kept
    // out above, would break the sort's comparison as well.
    std::stable_sort(byMidY_.begin(), byMidY_.end(),
                     [](const Entry& a, const Entry& b) { return a.midY < b.midY; });
}

// Whether c, to the right of row g, continues that row. Both must overlap in height and stand
// close; then the rows above and below decide. If there are any within reach, one of them must run
// across the middle of the gap, since a gap they all leave open looks like the space between
// columns. For g ending at 100 and c starting at 120, a nearby box from 0 to 200 spans the middle,
// 110, and joins them.
bool RowNeighbours::joinsRow(const Rect& g, const Rect& c) const {
    const double h = std::min(g.absHeight(), c.absHeight());
    if (!(verticalOverlap(g, c) > limits::sameRowShare * h))
        return false;
    if (!(c.minX() - g.maxX() < limits::rowGapHeights * h))
        return false;

    const double middle = (g.maxX() + c.minX()) / 2;
    const double reach = limits::neighbourReach * h;
    const double y = c.midY();
    auto it = std::upper_bound(byMidY_.begin(), byMidY_.end(), y - reach,
                               [](double v, const Entry& e) { return v < e.midY; });
    bool anyNeighbour = false;
    for (; it != byMidY_.end() && it->midY < y + reach; ++it) {
        const double d = std::abs(it->midY - y);
        // Boxes whose centres lie within h of c's belong to the same row and say nothing about the
        // rows around it.
        if (!(d > h && d < reach))
            continue;
        anyNeighbour = true;
        if (it->box.minX() < middle && middle < it->box.maxX())
            return true;
    }
    // With no row nearby to judge by, closeness alone is enough.
    return !anyNeighbour;
}

QList<Rect> groupIntoRows(QList<Rect> rects, const RowNeighbours& neighbours) {
    std::stable_sort(rects.begin(), rects.end(),
                     [](const Rect& a, const Rect& b) { return a.minX() < b.minX(); });
    QList<Rect> groups;
    // Rows that may still take a rectangle, in the order they were made. The
    // rectangles come left to right, so a row that ends more than four of its
    // heights left of one can take neither it nor any later one, and leaves.
    std::vector<qsizetype> open;
    for (const Rect& c : rects) {
        std::optional<qsizetype> joined;
        size_t kept = 0;
        for (size_t i = 0; i < open.size(); ++i) {
            const Rect& g = groups[open[i]];
            // Uses the row's own height, while joinsRow() uses the lower of the two, which is
            // never more. A row dropped here could therefore not have been joined.
            if (c.minX() - g.maxX() >= limits::rowGapHeights * g.absHeight())
                continue;
            // Rows still open are moved to the front of the list in place. The loop goes on after
            // a match so that the remaining rows are kept or dropped too; the earliest matching
            // row wins.
            open[kept++] = open[i];
            if (!joined && neighbours.joinsRow(g, c))
                joined = open[i];
        }
        open.resize(kept);
        if (joined) {
            groups[*joined] = groups[*joined].united(c);
        } else {
            // The index the new row is about to get, so this has to come before the append.
            open.push_back(groups.size());
            groups.append(c);
        }
    }
    return groups;
}

// The whole boxes that have uncovered parts, joined into rows. The neighbours come from all the
// boxes, so rows already fully read still help to tell columns apart.
QList<Rect> partlyReadBoxes(const QList<Rect>& boxes, const QList<OCRLine>& lines,
                            double widestGap) {
    const QList<Rect> covering = lineBoxes(lines);
    QList<Rect> partly;
    for (const Rect& b : boxes)
        if (!uncoveredParts(b, covering, widestGap).isEmpty())
            partly.append(b);
    return groupIntoRows(partly, RowNeighbours(boxes));
}

// Like partlyReadBoxes(), but gives only the uncovered stretches, for reading gap by gap and for
// the final report of unread places.
QList<Rect> unreadParts(const QList<Rect>& boxes, const QList<OCRLine>& lines, double widestGap) {
    const QList<Rect> covering = lineBoxes(lines);
    QList<Rect> parts;
    for (const Rect& b : boxes)
        parts += uncoveredParts(b, covering, widestGap);
    return groupIntoRows(parts, RowNeighbours(boxes));
}

// Grows the candidates by a margin, clips them to the page and leaves out those too small to read
// or already tried. The candidates are not compared with each other; the caller adds to `tried` as
// it reads.
QList<Rect> preparedRegions(const QList<Rect>& candidates, const QList<Rect>& tried, Size size) {
    QList<Rect> out;
    for (const Rect& c : candidates) {
        const double h = c.absHeight();
        const Rect grown = grownBy(c, std::max(limits::growSideShare * h, limits::growSidePixels),
                                   std::max(limits::growEndShare * h, limits::growEndPixels));
        const Rect r = grown.intersected(Rect{0, 0, size.width, size.height});
        if (r.isNull() || r.width < limits::smallestRegion || r.height < limits::smallestRegion)
            continue;
        // Lying inside a tried region is not enough to be left out: a much narrower part may be
        // read again. With a share of 0.5, a stretch 30 wide inside a tried region 100 wide stays,
        // and one 80 wide goes.
        const bool triedBefore = std::any_of(tried.begin(), tried.end(), [&](const Rect& t) {
            return grownBy(t, limits::triedSlack, limits::triedSlack).contains(r) &&
                   r.width >= limits::retryWidthShare * t.absWidth();
        });
        if (!triedBefore)
            out.append(r);
    }
    return out;
}

// Merges one reread line into the page: added whole where nothing overlaps it, put in place of
// shorter pieces it contains, or cut down to its words that lie outside the existing lines.
// Returns false when nothing was added.
bool addRecovered(OCRLine n, QList<OCRLine>& page) {
    n.recovered = true;
    // Its block is one of another recognition's layout.
    n.block = -1;
    QList<qsizetype> overlapping;
    for (qsizetype i = 0; i < page.size(); ++i) {
        const Rect& l = page[i].box;
        if (sameRow(l, n.box) && n.box.minX() < l.maxX() && n.box.maxX() > l.minX())
            overlapping.append(i);
    }
    if (overlapping.isEmpty()) {
        page.append(n);
        return true;
    }

    const double pad = coverPad(n.box);
    const QString mine = comparable(n.text);
    bool inside = true;
    bool contained = true;
    double widthSum = 0;
    for (qsizetype i : overlapping) {
        const Rect& l = page[i].box;
        inside = inside && l.minX() >= n.box.minX() - pad && l.maxX() <= n.box.maxX() + pad;
        widthSum += l.absWidth();
        const QString theirs = comparable(page[i].text);
        // An empty text is contained in any other, so a piece of punctuation alone would otherwise
        // pass as read again.
        contained = contained && !theirs.isEmpty() && mine.contains(theirs);
    }
    // A longer reading of the same text replaces the pieces read before.
    if (contained && inside && n.box.absWidth() > widthSum + n.box.absHeight()) {
        // The indexes ascend, so removing from the back leaves the remaining ones valid.
        for (auto i = overlapping.crbegin(); i != overlapping.crend(); ++i)
            page.removeAt(*i);
        page.append(n);
        return true;
    }

    QList<OCRWord> kept;
    for (const OCRWord& w : n.words) {
        // A word counts as covered by its centre, so one that merely touches an existing line's
        // edge is kept.
        const Rect centre{w.box.midX(), w.box.midY(), 0, 0};
        const bool covered = std::any_of(overlapping.begin(), overlapping.end(), [&](qsizetype i) {
            return grownBy(page[i].box, pad, pad).contains(centre);
        });
        if (!covered)
            kept.append(w);
    }
    if (kept.isEmpty())
        return false;
    OCRLine line = assembleLine(kept, n.confidence);
    line.recovered = true;
    page.append(line);
    return true;
}

OCRResult recoverPage(QList<OCRLine> pageLines, const QList<Rect>& detected, const QImage& image,
                      ImageOrientation orientation, const OCRSettings& settings, int maxRereads,
                      Size size, float recoveredConfidenceFloor, double widestGap,
                      bool orientationCopyCut, const Perform& perform) {
    // Boxes lower than the text the recognizer was told to skip would only
    // send it after text it will not read.
    QList<Rect> boxes;
    for (const Rect& b : detected) {
        // The minimum is a share of the page height, so it is turned into pixels first: 0.01 of a
        // page 2000 high is 20, which the share for detected boxes then scales.
        if (settings.minimumTextHeight &&
            !(b.absHeight() >=
              double(*settings.minimumTextHeight) * size.height * limits::detectedHeightShare))
            continue;
        boxes.append(b);
    }

    RereadBudget budget{std::max(maxRereads, 0), 0};
    QList<Rect> tried;
    bool complete = true;
    const auto confident = [&](const OCRLine& l) {
        return l.confidence >= recoveredConfidenceFloor;
    };

    // A lambda, so that its early returns end only the rereading; the result is still built from
    // the lines gathered so far.
    const auto passes = [&] {
        // A broken cached orientation model can make the recognizer read a
        // page as if it were upside down, so the page is read once more
        // turned over.
        if (orientationCopyCut && maxRereads > 0) {
            // Charged before the attempt, so a half-turned reading that fails still counts as a
            // reread.
            --budget.budget;
            budget.rereads = 1;
            try {
                addHalfTurned(readHalfTurned(image, orientation, settings, size, perform),
                              pageLines, recoveredConfidenceFloor);
            } catch (...) {
                complete = false;
                return;
            }
        }
        for (int pass = 1; pass <= limits::readingPasses; ++pass) {
            // Boxes the lines only partly cover are read whole first; what a
            // whole read leaves uncovered is then read gap by gap.
            QList<Rect> regions =
                preparedRegions(partlyReadBoxes(boxes, pageLines, widestGap), tried, size);
            if (regions.isEmpty())
                regions = preparedRegions(unreadParts(boxes, pageLines, widestGap), tried, size);
            if (regions.isEmpty() || budget.budget <= 0)
                return;
            for (const Rect& region : regions) {
                if (budget.budget <= 0)
                    return;
                // Noted before reading, so a region that yields nothing is not taken up again in
                // the next pass.
                tried.append(region);
                QList<OCRLine> found;
                try {
                    found = readRegion(image, orientation, settings, 0, false, budget, region, size,
                                       perform);
                } catch (...) {
                    // A failed reread ends the passes but keeps what was read before; the caller
                    // learns of it through `complete`.
                    complete = false;
                    return;
                }
                for (const OCRLine& l : found)
                    if (confident(l))
                        addRecovered(l, pageLines);
            }
        }
    };
    passes();

    OCRResult result;
    // Measured before the doubtful recovered lines are removed below, so the places they cover are
    // not reported as unread.
    for (const Rect& r : unreadParts(boxes, pageLines, widestGap))
        if (r.absWidth() >= limits::smallestRegion && r.absHeight() >= limits::smallestRegion)
            result.unread.append(r.scaled(1 / size.width, 1 / size.height));
    // Only recovered lines must reach the floor; the lines of the first reading stay whatever
    // their confidence.
    pageLines.removeIf([&](const OCRLine& l) { return l.recovered && !confident(l); });
    for (const OCRLine& l : pageLines)
        result.lines.append(scaled(l, 1 / size.width, 1 / size.height));
    result.rereads = budget.rereads;
    result.complete = complete;
    return result;
}

// Entry point for normalized input. Heights and widths can only be compared in pixels, since a
// normalized unit differs in length along the two sides: on a page 1000 by 2000, 0.1 is 100 across
// but 200 upwards.
OCRResult recovered(const QList<OCRLine>& lines, const QList<Rect>& boxes, const QImage& image,
                    ImageOrientation orientation, const OCRSettings& settings, int maxRereads,
                    float recoveredConfidenceFloor, double widestGap, const Perform& perform) {
    const Size size = orientedSize(image, orientation);
    QList<OCRLine> pixelLines;
    for (const OCRLine& l : lines)
        pixelLines.append(scaled(l, size.width, size.height));
    QList<Rect> pixelBoxes;
    for (const Rect& b : boxes)
        pixelBoxes.append(b.scaled(size.width, size.height));
    return recoverPage(std::move(pixelLines), pixelBoxes, image, orientation, settings, maxRereads,
                       size, recoveredConfidenceFloor, widestGap, ModelCache::orientationCopyCut(),
                       perform);
}

} // namespace vellumet::OCRKit::OCRReader
