/*
 * Finds a change of an earlier comparison in a new one by comparing what it is and where it
 * stands, never its number. Both overloads of sameChange share one search and differ only in
 * isSame. After a swap of sides, the change goes through mirrored() first and its result is then
 * searched for.
 */
#include "models/SameChange.h"

#include <algorithm>
#include <utility>

namespace vellumet::models {

namespace {

// A missing side becomes nullopt, and two missing sides compare equal. An insertion without an old
// block thus matches only a change that has none either.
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
    // The first match in list order wins; what is returned is its id in the new comparison, not
    // its position.
    return found == changes.end() ? std::nullopt : std::optional(found->id);
}

} // namespace

Change mirrored(const Change& change) {
    Change seen = change;
    std::swap(seen.old, seen.new_);
    if (change.kind == Change::Kind::inserted)
        seen.kind = Change::Kind::deleted;
    else if (change.kind == Change::Kind::deleted)
        seen.kind = Change::Kind::inserted;
    return seen;
}

SheetChange mirrored(const SheetChange& change) {
    using K = SheetChangeKind;
    // Kinds that stand in no pair look alike from both sides and keep their kind.
    static const QList<std::pair<K, K>> kOpposites = {{K::cellAdded, K::cellRemoved},
                                                      {K::rowInserted, K::rowDeleted},
                                                      {K::columnInserted, K::columnDeleted},
                                                      {K::sheetAdded, K::sheetRemoved}};
    SheetChange seen = change;
    std::swap(seen.oldAddress, seen.newAddress);
    for (const auto& [one, other] : kOpposites) {
        // Tests the kind of the untouched argument, so a kind already turned round in `seen` can't
        // be turned back.
        if (change.kind == one)
            seen.kind = other;
        else if (change.kind == other)
            seen.kind = one;
    }
    return seen;
}

std::optional<int> sameChange(const Comparison& next, const Change& before) {
    return findSame(next.changes(), before);
}

std::optional<int> sameChange(const SheetComparison& next, const SheetChange& before) {
    return findSame(next.changes(), before);
}

} // namespace vellumet::models
