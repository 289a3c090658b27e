/*
 * Stores the original-to-revised number map as an array that grows on demand, with a running count
 * of its filled slots, and names columns for display.
 */
#include "sheet/SheetComparer.h"

#include "text/Text.h"

namespace vellumet::SheetComparer {

void IndexMap::insert(int from, int to) {
    if (from < 0)
        return;
    if (size_t(from) >= to_.size())
        to_.resize(size_t(from) + 1, -1);
    // Mapping the same number again replaces its target but must not raise the count.
    if (to_[size_t(from)] < 0)
        ++count_;
    to_[size_t(from)] = to;
}

std::optional<int> IndexMap::value(qint64 from) const {
    if (from < 0 || quint64(from) >= to_.size() || to_[size_t(from)] < 0)
        return std::nullopt;
    return to_[size_t(from)];
}

void IndexMap::clear() {
    to_.clear();
    count_ = 0;
}

QString columnName(const SheetGrid& grid, qint64 index, bool hasHeader) {
    if (hasHeader) {
        const QString header = text::trimSpacesAndTabs(grid.cell(0, index).value());
        if (!header.isEmpty())
            return header;
    }
    return QStringLiteral("Column ") + SheetGrid::columnName(index);
}

} // namespace vellumet::SheetComparer
