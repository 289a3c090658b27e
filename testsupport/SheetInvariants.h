#pragma once

// The properties every spreadsheet comparison holds, checked by the comparer's
// tests and by the fuzz targets of the spreadsheet readers: ids are
// positions, each change belongs to exactly one diff's contiguous run, every
// row and column of both grids is listed once, and every mark links to a
// change of its own sheet. Reads the comparison only; header-only so that
// the fuzz targets need no test library.

#include "sheet/SheetComparison.h"

#include <algorithm>
#include <optional>
#include <string>

namespace vellumet {

// What the comparison breaks, or none when it holds every property.
inline std::optional<std::string> brokenInvariant(const SheetComparison& c) {
    const QList<SheetChange>& changes = c.changes();
    for (qsizetype i = 0; i < changes.size(); ++i)
        if (changes[i].id != i)
            return "change " + std::to_string(i) + " has id " + std::to_string(changes[i].id);
    QList<int> owner(changes.size(), -1);
    for (qsizetype s = 0; s < c.sheets().size(); ++s) {
        const SheetDiff& d = c.sheets()[s];
        const std::string sheet = "sheet " + std::to_string(s);
        for (qsizetype k = 0; k < d.changeIDs.size(); ++k) {
            const int id = d.changeIDs[k];
            if (id < 0 || id >= changes.size() || owner[id] != -1 ||
                (k > 0 && id != d.changeIDs[k - 1] + 1))
                return "bad change id " + std::to_string(id) + " in " + sheet;
            owner[id] = int(s);
        }
        const auto listsEachOnce = [](const auto& entries, auto side, qsizetype count) {
            QList<int> seen;
            for (const auto& e : entries)
                if (const std::optional<int> v = side(e))
                    seen.append(*v);
            std::sort(seen.begin(), seen.end());
            for (qsizetype k = 0; k < seen.size(); ++k)
                if (seen[k] != k)
                    return false;
            return seen.size() == count;
        };
        const qsizetype oldRows = d.old ? d.old->rowCount() : 0;
        const qsizetype newRows = d.new_ ? d.new_->rowCount() : 0;
        const qsizetype oldColumns = d.old ? d.old->columnCount() : 0;
        const qsizetype newColumns = d.new_ ? d.new_->columnCount() : 0;
        if (!listsEachOnce(
                d.rows, [](const AlignedRow& r) { return r.old; }, oldRows) ||
            !listsEachOnce(
                d.rows, [](const AlignedRow& r) { return r.new_; }, newRows) ||
            !listsEachOnce(
                d.columns, [](const AlignedColumn& a) { return a.old; }, oldColumns) ||
            !listsEachOnce(
                d.columns, [](const AlignedColumn& a) { return a.new_; }, newColumns))
            return sheet + " misses or repeats a row or column";
        for (int r = 0; r < d.rows.size(); ++r)
            for (int col = 0; col < d.columns.size(); ++col) {
                if (d.mark({r, col}) == CellMark::same)
                    continue;
                const std::optional<int> id = d.cellChange({r, col});
                if (!id || !d.changeIDs.contains(*id))
                    return "mark at " + std::to_string(r) + ", " + std::to_string(col) + " of " +
                           sheet + " has no change";
            }
    }
    for (qsizetype i = 0; i < changes.size(); ++i)
        if (owner[i] == -1)
            return "change " + std::to_string(i) + " belongs to no sheet";
    return std::nullopt;
}

} // namespace vellumet
