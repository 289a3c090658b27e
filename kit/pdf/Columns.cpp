#include "pdf/Columns.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vellumet::PDFReader {

namespace {

// Rectangles here grow upward: y is the bottom edge.
double bottomOf(const QRectF& r) {
    return r.y();
}
double topOf(const QRectF& r) {
    return r.y() + r.height();
}
double middleOf(const QRectF& r) {
    return r.y() + r.height() / 2;
}

// The gutter is looked for in steps of this share of a line height: fine
// enough to find a fifth of an inch between columns.
constexpr double binHeights = 0.25;
// At most this many steps across a page, however wide it is.
constexpr int maxBins = 4096;

using Indices = std::vector<qsizetype>;

class ColumnFinder {
public:
    explicit ColumnFinder(const QList<Line>& lines) : lines_(lines) {}

    // `among` in reading order: column after column where a gutter splits
    // them, as they are otherwise. Whether any columns were found.
    bool order(Indices& among, Direction direction, int depth) const {
        if (depth >= limits::columnDepth)
            return false;
        const std::optional<Split> split = splitOf(among);
        if (!split)
            return false;
        Indices first = split->left, second = split->right;
        if (direction == Direction::rightToLeft)
            std::swap(first, second);
        order(first, direction, depth + 1);
        order(second, direction, depth + 1);
        Indices ordered = split->above;
        ordered.insert(ordered.end(), first.begin(), first.end());
        ordered.insert(ordered.end(), second.begin(), second.end());
        ordered.insert(ordered.end(), split->below.begin(), split->below.end());
        among = std::move(ordered);
        return true;
    }

private:
    // Lines either side of a gutter, and the lines across it above and below
    // the columns; each list in the order the lines came in.
    struct Split {
        Indices above, left, right, below;
    };

    const QRectF& box(qsizetype i) const { return lines_[i].rect; }

    double lineHeight(const Indices& among) const {
        std::vector<double> heights;
        for (qsizetype i : among)
            if (box(i).height() > 0)
                heights.push_back(box(i).height());
        if (heights.empty())
            return 0;
        std::nth_element(heights.begin(), heights.begin() + qsizetype(heights.size() / 2),
                         heights.end());
        return heights[heights.size() / 2];
    }

    // The centre of the widest white gap, in the middle of the lines' width,
    // that fewest lines cross; none when more lines than a few cross it or it
    // is narrower than a gutter.
    std::optional<double> gutter(const Indices& among, double h) const {
        double x0 = INFINITY, x1 = -INFINITY;
        for (qsizetype i : among) {
            x0 = std::min(x0, box(i).left());
            x1 = std::max(x1, box(i).right());
        }
        const double width = x1 - x0;
        if (!(width >= 2 * limits::columnMinHeights * h))
            return std::nullopt;
        // Clamped before the conversion: a tiny height from a hostile page
        // would overflow an int.
        const int bins = int(std::clamp(width / (binHeights * h), 1.0, double(maxBins)));
        const double step = width / bins;
        std::vector<int> cover(size_t(bins) + 1, 0);
        for (qsizetype i : among) {
            const int from = std::clamp(int(std::floor((box(i).left() - x0) / step)), 0, bins - 1);
            const int to = std::clamp(int(std::ceil((box(i).right() - x0) / step)), from + 1, bins);
            ++cover[size_t(from)];
            --cover[size_t(to)];
        }
        for (int b = 1; b < bins; ++b)
            cover[size_t(b)] += cover[size_t(b - 1)];
        const int lo = int(limits::gutterEdgeShare * bins);
        const int hi = bins - lo;
        if (lo >= hi)
            return std::nullopt;
        const int fewest = *std::min_element(cover.begin() + lo, cover.begin() + hi);
        const int allowed = std::max(2, int(limits::spanningShare * double(among.size())));
        if (fewest > allowed)
            return std::nullopt;
        int bestFrom = -1, bestTo = -1;
        for (int b = lo; b < hi;) {
            if (cover[size_t(b)] != fewest) {
                ++b;
                continue;
            }
            int from = b, to = b;
            while (from > 0 && cover[size_t(from - 1)] == fewest)
                --from;
            while (to < bins && cover[size_t(to)] == fewest)
                ++to;
            if (to - from > bestTo - bestFrom)
                bestFrom = from, bestTo = to;
            b = to;
        }
        if (double(bestTo - bestFrom) * step < limits::gutterHeights * h)
            return std::nullopt;
        return x0 + (bestFrom + bestTo) / 2.0 * step;
    }

    // The width the full lines of a column reach.
    double commonWidth(const Indices& side) const {
        std::vector<double> widths;
        for (qsizetype i : side)
            widths.push_back(box(i).width());
        std::sort(widths.begin(), widths.end());
        const size_t n = widths.size();
        return widths[std::min(n - 1,
                               size_t(std::floor(limits::commonWidthPercentile * double(n))))];
    }

    // Whether a side reads as a column of running text: wide enough, and
    // mostly full lines.
    bool runningText(const Indices& side, double h) const {
        const double common = commonWidth(side);
        if (!(common >= limits::columnMinHeights * h))
            return false;
        const auto full = std::count_if(side.begin(), side.end(), [&](qsizetype i) {
            return !(box(i).width() < limits::shortLineShare * common);
        });
        return double(full) >= limits::columnFullShare * double(side.size());
    }

    // The tops of the lines of a side that begin a block: after a gap wider
    // than a paragraph's, or after a short line. The side's first line is
    // none.
    std::vector<double> blockStarts(Indices side, double h) const {
        std::sort(side.begin(), side.end(),
                  [&](qsizetype a, qsizetype b) { return topOf(box(a)) > topOf(box(b)); });
        const double common = commonWidth(side);
        std::vector<double> starts;
        for (size_t k = 1; k < side.size(); ++k) {
            const QRectF& before = box(side[k - 1]);
            const QRectF& line = box(side[k]);
            if (std::abs(middleOf(before) - middleOf(line)) < limits::sameLineHeights * h)
                continue;
            if (bottomOf(before) - topOf(line) > limits::paragraphGapHeights * h ||
                before.width() < limits::shortLineShare * common)
                starts.push_back(topOf(line));
        }
        return starts;
    }

    // Whether the blocks of the two sides start together, as a table's cells
    // start their row: most blocks of the side with fewer have a block of the
    // other side beside them. Blocks of running text in two columns start
    // where their paragraphs do, seldom beside each other.
    bool startTogether(const Indices& left, const Indices& right, double h) const {
        std::vector<double> a = blockStarts(left, h), b = blockStarts(right, h);
        if (a.size() > b.size())
            std::swap(a, b);
        if (a.empty())
            return false;
        const auto beside = std::count_if(a.begin(), a.end(), [&](double top) {
            return std::any_of(b.begin(), b.end(), [&](double other) {
                return std::abs(top - other) < limits::sameLineHeights * h;
            });
        });
        return 2 * beside >= qsizetype(a.size());
    }

    std::optional<Split> splitOf(const Indices& among) const {
        if (among.size() < size_t(2 * limits::columnMinLines))
            return std::nullopt;
        const double h = lineHeight(among);
        if (!(h > 0))
            return std::nullopt;
        const std::optional<double> centre = gutter(among, h);
        if (!centre)
            return std::nullopt;
        Split split;
        Indices across;
        for (qsizetype i : among) {
            if (box(i).right() < *centre)
                split.left.push_back(i);
            else if (box(i).left() > *centre)
                split.right.push_back(i);
            else
                across.push_back(i);
        }
        const size_t fewer = std::min(split.left.size(), split.right.size());
        const size_t more = std::max(split.left.size(), split.right.size());
        if (fewer < size_t(limits::columnMinLines) ||
            double(fewer) < limits::columnLineShare * double(more))
            return std::nullopt;

        // The columns' extent, and the text's.
        double top = -INFINITY, bottom = INFINITY;
        for (const Indices* side : {&split.left, &split.right})
            for (qsizetype i : *side)
                top = std::max(top, topOf(box(i))), bottom = std::min(bottom, bottomOf(box(i)));
        double textTop = top, textBottom = bottom;
        for (qsizetype i : across)
            textTop = std::max(textTop, topOf(box(i))),
            textBottom = std::min(textBottom, bottomOf(box(i)));
        if (top - bottom < limits::columnHeightShare * (textTop - textBottom))
            return std::nullopt;
        // A line across the gutter between the columns' top and foot is
        // text set over the whole width: there are no columns to read apart.
        for (qsizetype i : across) {
            const double middle = middleOf(box(i));
            if (middle < top && middle > bottom)
                return std::nullopt;
            (middle >= top ? split.above : split.below).push_back(i);
        }
        if (!runningText(split.left, h) || !runningText(split.right, h) ||
            startTogether(split.left, split.right, h))
            return std::nullopt;
        return split;
    }

    const QList<Line>& lines_;
};

} // namespace

std::optional<QList<Line>> inColumns(const QList<Line>& lines, double pageHeight,
                                     Direction direction) {
    // A box that is not a number would break the sorts below: such a page
    // keeps its order.
    const auto finite = [](const Line& l) {
        return std::isfinite(l.rect.x()) && std::isfinite(l.rect.y()) &&
               std::isfinite(l.rect.width()) && std::isfinite(l.rect.height());
    };
    if (!std::all_of(lines.begin(), lines.end(), finite))
        return std::nullopt;
    Indices head, text, foot;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double r = pageHeight > 1 ? middleOf(lines[i].rect) / pageHeight : 0.5;
        (r > 1 - limits::columnEdgeBand ? head
         : r < limits::columnEdgeBand   ? foot
                                        : text)
            .push_back(i);
    }
    if (!ColumnFinder(lines).order(text, direction, 0))
        return std::nullopt;
    QList<Line> ordered;
    ordered.reserve(lines.size());
    for (const Indices* part : {&head, &text, &foot})
        for (qsizetype i : *part)
            ordered.append(lines[i]);
    return ordered;
}

} // namespace vellumet::PDFReader
