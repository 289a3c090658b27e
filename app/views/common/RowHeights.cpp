#include "views/common/RowHeights.h"

#include <algorithm>
#include <bit>

namespace vellumet::views {

RowHeights::RowHeights(int count, const std::function<int(int)>& height)
    : heights_(size_t(std::max(count, 0))), tree_(heights_.size() + 1, 0) {
    // Linear build: each node passes its sum to its parent once.
    for (size_t i = 0; i < heights_.size(); ++i) {
        heights_[i] = std::max(height(int(i)), 0);
        tree_[i + 1] += heights_[i];
        const size_t parent = (i + 1) + ((i + 1) & (~(i + 1) + 1));
        if (parent < tree_.size())
            tree_[parent] += tree_[i + 1];
    }
}

void RowHeights::setHeight(int row, int height) {
    height = std::max(height, 0);
    const qint64 delta = qint64(height) - heights_[size_t(row)];
    if (delta == 0)
        return;
    heights_[size_t(row)] = height;
    for (size_t i = size_t(row) + 1; i < tree_.size(); i += i & (~i + 1))
        tree_[i] += delta;
}

qint64 RowHeights::offset(int row) const {
    qint64 sum = 0;
    for (size_t i = size_t(std::clamp(row, 0, count())); i > 0; i -= i & (~i + 1))
        sum += tree_[i];
    return sum;
}

int RowHeights::rowAt(qint64 y) const {
    if (heights_.empty())
        return -1;
    if (y < 0)
        return 0;
    // Descend the tree for the last prefix that stays at or below y: the
    // rows before the answer sum to at most y.
    size_t position = 0;
    qint64 remaining = y;
    for (size_t step = std::bit_floor(heights_.size()); step > 0; step >>= 1) {
        const size_t next = position + step;
        if (next < tree_.size() && tree_[next] <= remaining) {
            position = next;
            remaining -= tree_[next];
        }
    }
    return std::min(int(position), count() - 1);
}

} // namespace vellumet::views
