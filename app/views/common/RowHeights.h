#pragma once

// The heights of a list's rows as prefix sums (a Fenwick tree), so a view
// of many rows finds "the row at offset y", "the offset of row r" and the
// total, and changes one height, in O(log n) each. Heights are whole pixels,
// never negative (a negative height is stored as 0); offsets and the total
// are 64-bit, so no count of rows overflows them. A plain value: copying it
// copies the heights; nothing refers to anything outside it.

#include <QtGlobal>
#include <functional>
#include <vector>

namespace vellumet::views {

class RowHeights {
public:
    RowHeights() = default;
    // `count` rows, row i with height(i); O(count).
    RowHeights(int count, const std::function<int(int)>& height);

    int count() const { return int(heights_.size()); }
    int height(int row) const { return heights_[size_t(row)]; }
    // Replaces one height; O(log n).
    void setHeight(int row, int height);

    // The sum of the heights of the rows before `row` (0 <= row <= count).
    qint64 offset(int row) const;
    qint64 total() const { return offset(count()); }
    // The row whose span [offset, offset + height) holds `y`: the first row
    // for y < 0 and the last for y >= total; -1 when there are no rows.
    // Rows of height 0 hold no offset and are never the answer unless they
    // are the last row.
    int rowAt(qint64 y) const;

private:
    std::vector<int> heights_;
    std::vector<qint64> tree_; // 1-based Fenwick sums
};

} // namespace vellumet::views
