#include "pdf/Columns.h"

#include "pdf/UpwardRects.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace vellumet::PDFReader {

namespace {

// The gutter is looked for in steps of this share of a line height: fine
// enough to find a fifth of an inch between columns, and the space a word
// processor leaves between a table's cells (0.08 inch either side of the
// border, 0.8 line heights in all at 11 points) to within a point.
constexpr double binHeights = 0.1;
// At most this many steps across a page, however wide it is.
constexpr int maxBins = 4096;

using Indices = std::vector<qsizetype>;

class ColumnFinder {
public:
    explicit ColumnFinder(const QList<Line>& lines)
        : lines_(lines), opens_(size_t(lines.size())), sides_(size_t(lines.size())) {}

    // `among` in reading order: column after column where a gutter splits
    // them, row after row where the two sides are a table's cells, as they
    // are otherwise. Whether any columns or cells were found.
    bool order(Indices& among, Direction direction, int depth) {
        if (depth >= limits::columnDepth)
            return false;
        const std::optional<Split> split = splitOf(among);
        if (!split)
            return false;
        if (split->table) {
            Indices ordered = split->above;
            const Indices cells = inRows(split->left, split->right, split->rows, split->lineHeight);
            ordered.insert(ordered.end(), cells.begin(), cells.end());
            ordered.insert(ordered.end(), split->below.begin(), split->below.end());
            among = std::move(ordered);
            return true;
        }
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

    // Whether the line numbered `i` begins a table's cell (or goes on with
    // one); unset for lines outside tables.
    std::optional<bool> opens(qsizetype i) const { return opens_[size_t(i)]; }
    CellSide side(qsizetype i) const { return sides_[size_t(i)]; }

private:
    // Lines either side of a gutter, and the lines across it above and below
    // the columns; each list in the order the lines came in. The sides are
    // a table's columns of cells where their blocks start together.
    struct Split {
        Indices above, left, right, below;
        bool table = false;
        // A table's: the tops of its rows after the first, and the height of
        // the lines split, which rows are measured in.
        std::vector<double> rows;
        double lineHeight = 0;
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
    // The left and right edges the lines reach.
    std::pair<double, double> extent(const Indices& among) const {
        double x0 = INFINITY, x1 = -INFINITY;
        for (qsizetype i : among) {
            x0 = std::min(x0, box(i).left());
            x1 = std::max(x1, box(i).right());
        }
        return {x0, x1};
    }

    std::optional<double> gutter(const Indices& among, double h) const {
        const auto [x0, x1] = extent(among);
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
        // The steps measure the gap short by up to two of them: its width is
        // taken from the edges of the lines either side.
        const double middle = x0 + (bestFrom + bestTo) / 2.0 * step;
        double gapLeft = x0, gapRight = x1;
        for (qsizetype i : among) {
            if (box(i).right() < middle)
                gapLeft = std::max(gapLeft, box(i).right());
            else if (box(i).left() > middle)
                gapRight = std::min(gapRight, box(i).left());
        }
        if (gapRight - gapLeft < limits::gutterHeights * h)
            return std::nullopt;
        return (gapLeft + gapRight) / 2;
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
                  [&](qsizetype a, qsizetype b) { return maxY(box(a)) > maxY(box(b)); });
        const double common = commonWidth(side);
        std::vector<double> starts;
        for (size_t k = 1; k < side.size(); ++k) {
            const QRectF& before = box(side[k - 1]);
            const QRectF& line = box(side[k]);
            if (std::abs(midY(before) - midY(line)) < limits::sameLineHeights * h)
                continue;
            if (minY(before) - maxY(line) > limits::paragraphGapHeights * h ||
                before.width() < limits::shortLineShare * common)
                starts.push_back(maxY(line));
        }
        return starts;
    }

    // The glyph gaps between each line of a side and the next below it, top
    // down, in line heights; lines level with each other left out.
    std::vector<std::pair<double, qsizetype>> gapsBelow(Indices side, double h) const {
        std::sort(side.begin(), side.end(),
                  [&](qsizetype a, qsizetype b) { return maxY(box(a)) > maxY(box(b)); });
        std::vector<std::pair<double, qsizetype>> gaps;
        for (size_t k = 1; k < side.size(); ++k) {
            const QRectF& before = box(side[k - 1]);
            const QRectF& line = box(side[k]);
            if (!(std::abs(midY(before) - midY(line)) < limits::sameLineHeights * h))
                gaps.emplace_back((minY(before) - maxY(line)) / h, side[k]);
        }
        return gaps;
    }

    // The tops of the lines of a side set apart from the line above them as
    // a table's rows are. The side's first line is none.
    std::vector<double> rowStarts(const Indices& side, double h) const {
        std::vector<double> starts;
        for (const auto& [gap, line] : gapsBelow(side, h))
            if (gap > limits::tableRowGapHeights)
                starts.push_back(maxY(box(line)));
        return starts;
    }

    // The tops in `a` that have one of `b` beside them.
    std::vector<double> besideAny(const std::vector<double>& a, const std::vector<double>& b,
                                  double h) const {
        std::vector<double> found;
        for (double top : a)
            if (std::any_of(b.begin(), b.end(), [&](double other) {
                    return std::abs(top - other) < limits::sameLineHeights * h;
                }))
                found.push_back(top);
        return found;
    }

    // The tops of the rows after the first, when the two sides are set in
    // rows apart from each other as a table's are: space above lines at the
    // same heights on both sides, nearly everywhere, and some cell of more
    // than one line. Two columns of text, or of an index, space their
    // paragraphs or groups where each column's own text has them; a table
    // whose every cell is one line is not told from two columns of lines set
    // wide apart, and keeps its order.
    std::optional<std::vector<double>> tableRows(const Indices& left, const Indices& right,
                                                 double h) const {
        const std::vector<double> a = rowStarts(left, h);
        const std::vector<double> b = rowStarts(right, h);
        std::vector<double> shared = besideAny(a, b, h);
        const auto tight = [&](const Indices& side) {
            const auto gaps = gapsBelow(side, h);
            return std::any_of(gaps.begin(), gaps.end(), [](const auto& gap) {
                return gap.first < limits::paragraphGapHeights;
            });
        };
        if (shared.size() + 1 < size_t(limits::tableMinRows) ||
            double(shared.size()) <
                limits::tableSharedRowShare * double(std::max(a.size(), b.size())) ||
            !(tight(left) || tight(right)))
            return std::nullopt;
        // A side's first line begins a row too, where a row of the other side
        // begins beside it: the rows above had that side's cell empty, or
        // were a row cut by the page break above.
        const auto top = [&](const Indices& side) {
            double highest = -INFINITY;
            for (qsizetype i : side)
                highest = std::max(highest, maxY(box(i)));
            return std::vector<double>{highest};
        };
        for (const auto& [starts, otherTop] : {std::pair{&a, top(right)}, std::pair{&b, top(left)}})
            for (double start : besideAny(*starts, otherTop, h))
                shared.push_back(start);
        return shared;
    }

    // Whether the blocks of the two sides start together, as a table's cells
    // start their row: most blocks of the side with fewer have a block of the
    // other side beside them. Blocks of running text in two columns start
    // where their paragraphs do, seldom beside each other.
    bool startTogether(const Indices& left, const Indices& right, double h) const {
        std::vector<double> a = blockStarts(left, h), b = blockStarts(right, h);
        if (a.size() > b.size())
            std::swap(a, b);
        return !a.empty() && 2 * besideAny(a, b, h).size() >= a.size();
    }

    // The lines of a table's two columns row by row, the left cell of a row
    // before the right whatever the page's direction (a table keeps its
    // columns' order; a right-to-left table is not told from its print),
    // each cell's lines in order, and which lines begin a cell. Rows after
    // the first begin at the tops `rows` (see tableRows): a short line inside
    // a cell, even one level with a short line of the cell beside it, begins
    // none.
    Indices inRows(Indices left, Indices right, const std::vector<double>& rows, double h) {
        const auto downward = [&](qsizetype a, qsizetype b) {
            return maxY(box(a)) > maxY(box(b)) + limits::sameLineHeights * h ||
                   (!(maxY(box(b)) > maxY(box(a)) + limits::sameLineHeights * h) &&
                    box(a).left() < box(b).left());
        };
        std::stable_sort(left.begin(), left.end(), downward);
        std::stable_sort(right.begin(), right.end(), downward);
        // The row a line lies in: how many rows begin at or above it.
        const auto rowOf = [&](qsizetype i) {
            return std::count_if(rows.begin(), rows.end(), [&](double top) {
                return top >= maxY(box(i)) - limits::sameLineHeights * h;
            });
        };
        Indices ordered;
        ordered.reserve(left.size() + right.size());
        size_t l = 0, r = 0;
        for (size_t row = 0; row <= rows.size(); ++row)
            for (auto [side, at, cell] :
                 {std::tuple{&left, &l, CellSide::left}, std::tuple{&right, &r, CellSide::right}}) {
                bool first = true;
                for (; *at < side->size() && size_t(rowOf((*side)[*at])) <= row; ++*at) {
                    ordered.push_back((*side)[*at]);
                    opens_[size_t((*side)[*at])] = first;
                    sides_[size_t((*side)[*at])] = cell;
                    first = false;
                }
            }
        return ordered;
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
                top = std::max(top, maxY(box(i))), bottom = std::min(bottom, minY(box(i)));
        double textTop = top, textBottom = bottom;
        for (qsizetype i : across)
            textTop = std::max(textTop, maxY(box(i))),
            textBottom = std::min(textBottom, minY(box(i)));
        if (top - bottom < limits::columnHeightShare * (textTop - textBottom))
            return std::nullopt;
        // A line across the gutter between the columns' top and foot is
        // text set over the whole width: there are no columns to read apart.
        for (qsizetype i : across) {
            const double middle = midY(box(i));
            if (middle < top && middle > bottom)
                return std::nullopt;
            (middle >= top ? split.above : split.below).push_back(i);
        }
        // A table's cells start their rows together. Its columns are as wide
        // as columns of text, from the gutter to the text's edge, though one
        // of them may hold a word a cell; a list of terms beside their
        // descriptions has a narrow column of terms, and keeps its order.
        if (startTogether(split.left, split.right, h)) {
            std::optional<std::vector<double>> rows = tableRows(split.left, split.right, h);
            if (!rows)
                return std::nullopt;
            const auto [x0, x1] = extent(among);
            const double narrowest = std::min(*centre - x0, x1 - *centre);
            if (!(narrowest >= limits::columnMinHeights * h) ||
                !(runningText(split.left, h) || runningText(split.right, h)))
                return std::nullopt;
            split.table = true;
            split.rows = std::move(*rows);
            split.lineHeight = h;
            return split;
        }
        if (!runningText(split.left, h) || !runningText(split.right, h))
            return std::nullopt;
        return split;
    }

    const QList<Line>& lines_;
    std::vector<std::optional<bool>> opens_;
    std::vector<CellSide> sides_;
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
        const double r = pageHeight > 1 ? midY(lines[i].rect) / pageHeight : 0.5;
        (r > 1 - limits::columnEdgeBand ? head
         : r < limits::columnEdgeBand   ? foot
                                        : text)
            .push_back(i);
    }
    ColumnFinder finder(lines);
    if (!finder.order(text, direction, 0))
        return std::nullopt;
    QList<Line> ordered;
    ordered.reserve(lines.size());
    for (const Indices* part : {&head, &text, &foot})
        for (qsizetype i : *part) {
            ordered.append(lines[i]);
            if (const std::optional<bool> opens = finder.opens(i)) {
                // A cell's first line opens a paragraph; its others go on
                // with it, whatever they end or begin with.
                if (*opens)
                    ordered.back().opens = true;
                else
                    ordered.back().continuesCell = true;
                ordered.back().cell = finder.side(i);
            }
        }
    return ordered;
}

} // namespace vellumet::PDFReader
