/*
 * Moves a formula's references from original to revised positions: remapped passes each one to
 * mapReference, which answers from the maps, sizes and shift the builder holds for the current
 * pair.
 */
#include "sheet/FormulaRemapping.h"

#include "sheet/SheetComparer.h"

namespace vellumet {

QString FormulaText::remapped(QStringView formula, const SheetComparer::Builder& builder) {
    return mapReferences(formula, [&](const Reference& r) {
        return builder.mapReference(r.row, r.column, r.otherSheet);
    });
}

std::optional<FormulaText::Position> SheetComparer::Builder::mapReference(qint64 row, qint64 column,
                                                                          bool otherSheet) const {
    // The maps describe this sheet pair only, so they cannot place a cell of another sheet.
    if (otherSheet)
        return std::nullopt;
    // The "$" markers play no part: absolute and relative references follow
    // the alignment alike.
    const std::optional<qint64> newRow = row < oldSize.rows
                                             ? std::optional<qint64>(rowMap.value(row))
                                             : FormulaText::shifted(row, shift.rows);
    // Columns past the original's last one are not in the map and move by the change in width:
    // from 5 columns to 7, the shift is 2.
    const std::optional<qint64> newColumn = column < oldSize.columns
                                                ? std::optional<qint64>(columnMap.value(column))
                                                : FormulaText::shifted(column, shift.columns);
    if (!newRow || !newColumn)
        return std::nullopt;
    return FormulaText::Position{.row = *newRow, .column = *newColumn};
}

} // namespace vellumet
