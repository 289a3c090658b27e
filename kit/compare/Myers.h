#pragma once

// The shortest edit script between two sequences: Myers' greedy O(ND) search
// with a trace for backtracking, bounded by an edit cap. Past the cap the
// differing part is reported as all deletions followed by all insertions.
//
// Which of several equally short scripts comes out is fixed (a deletion wins
// a tie; each edit is followed by its run of equal elements), because the
// rows, changes and segments built from a script depend on it.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>

namespace vellumet {

namespace Myers {

// One step of an edit script, with 0-based positions in the two sequences.
struct Op {
    enum class Case : std::uint8_t {
        equal,   // original element i and revised element j match and stay, paired
        delete_, // original element i is removed
        insert,  // revised element j is added
    };

    Case kind = Case::equal;
    int i = -1; // position in the original; -1 for an insertion
    int j = -1; // position in the revised sequence; -1 for a deletion

    static constexpr Op equal(int i, int j) { return {Case::equal, i, j}; }
    static constexpr Op delete_(int i) { return {Case::delete_, i, -1}; }
    static constexpr Op insert(int j) { return {Case::insert, -1, j}; }

    friend bool operator==(const Op&, const Op&) = default;
};

// "equal(1, 0)", "delete(2)", "insert(3)".
void PrintTo(const Op& op, std::ostream* os);

// What one search cost, for tests and benchmarks.
struct Stats {
    int passes = 0;             // passes searched; 0 when the script needed no search
    std::size_t traceBytes = 0; // bytes the backtracking trace held at its largest
    bool gaveUp = false;        // the script needed more than the cap: the fallback came out
};

// The edit script of a into b: every position of a occurs once (in an equal or
// a deletion), every position of b once (in an equal or an insertion), both
// ascending along the script. A script needing more than `cap` edits (a
// negative cap counts as 0) is replaced by every deletion followed by every
// insertion. Time O((n + m) * D) and trace memory O(D^2) with D <= cap.
QList<Op> diff(std::span<const int> a, std::span<const int> b, int cap, Stats* stats = nullptr);

} // namespace Myers

namespace Comparer {

// The edit script of oldItems into newItems, with texts equal under canonical
// equivalence. The common prefix and then the common suffix stay equal
// operations; only the middle is searched, so the cap and its fallback apply to
// the middle alone. Positions refer to the lists passed in.
QList<Myers::Op> diffStrings(std::span<const QString> oldItems, std::span<const QString> newItems,
                             int cap, Myers::Stats* stats = nullptr);

// The same for integers.
QList<Myers::Op> diffInts(std::span<const qint64> oldItems, std::span<const qint64> newItems,
                          int cap, Myers::Stats* stats = nullptr);

// The same for ids that are already interned (equal exactly when the items
// are), which skips the interning.
QList<Myers::Op> diffIds(std::span<const int> oldIds, std::span<const int> newIds, int cap,
                         Myers::Stats* stats = nullptr);

} // namespace Comparer

} // namespace vellumet
