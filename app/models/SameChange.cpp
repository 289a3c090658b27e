#include "models/SameChange.h"

#include <algorithm>

namespace vellumet::models {

namespace {

std::optional<int> blockOf(const std::optional<Block>& block) {
    return block ? std::optional(block->id) : std::nullopt;
}

bool isSame(const Change& a, const Change& b) {
    return a.kind == b.kind && blockOf(a.old) == blockOf(b.old) &&
           blockOf(a.new_) == blockOf(b.new_);
}

bool isSame(const SheetChange& a, const SheetChange& b) {
    return a.kind == b.kind && a.sheet == b.sheet && a.oldAddress == b.oldAddress &&
           a.newAddress == b.newAddress;
}

template <class Changes, class Wanted>
std::optional<int> findSame(const Changes& changes, const Wanted& before) {
    const auto found =
        std::ranges::find_if(changes, [&](const auto& c) { return isSame(c, before); });
    return found == changes.end() ? std::nullopt : std::optional(found->id);
}

} // namespace

std::optional<int> sameChange(const Comparison& next, const Change& before) {
    return findSame(next.changes(), before);
}

std::optional<int> sameChange(const SheetComparison& next, const SheetChange& before) {
    return findSame(next.changes(), before);
}

} // namespace vellumet::models
