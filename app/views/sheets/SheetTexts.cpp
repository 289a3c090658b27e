/*
 * Maps workbook formats and kinds of change to symbols and colours, and turns an aligned cell
 * position into readable text. The mappings are plain switches with a fallback after them. For
 * locations, locationText puts the sheet's name before the result of cellLocation, which works out
 * the address in each workbook through the local address helper and compares the two.
 */
#include "views/sheets/SheetTexts.h"

#include <optional>

namespace vellumet::views {

QString formatSymbol(SheetFormat format) {
    switch (format) {
    case SheetFormat::csv:
    case SheetFormat::tsv:
        return QStringLiteral("list.bullet.rectangle");
    case SheetFormat::xlsx:
    case SheetFormat::numbers:
        break;
    }
    return QStringLiteral("tablecells");
}

// For additions and removals a square marks a single cell and a circle a whole row. A value
// outside the enumeration gives an empty string.
QString symbolName(SheetChangeKind kind) {
    switch (kind) {
    case SheetChangeKind::valueChanged:
        return QStringLiteral("pencil.circle.fill");
    case SheetChangeKind::formulaChanged:
        return QStringLiteral("function");
    case SheetChangeKind::cellAdded:
        return QStringLiteral("plus.square.fill");
    case SheetChangeKind::cellRemoved:
        return QStringLiteral("minus.square.fill");
    case SheetChangeKind::formatChanged:
        return QStringLiteral("paintbrush.fill");
    case SheetChangeKind::rowInserted:
        return QStringLiteral("plus.circle.fill");
    case SheetChangeKind::rowDeleted:
        return QStringLiteral("minus.circle.fill");
    case SheetChangeKind::rowMoved:
        return QStringLiteral("arrow.up.arrow.down.circle.fill");
    case SheetChangeKind::columnInserted:
        return QStringLiteral("rectangle.split.3x1.fill");
    case SheetChangeKind::columnDeleted:
        return QStringLiteral("rectangle.split.3x1");
    case SheetChangeKind::sheetAdded:
        return QStringLiteral("doc.badge.plus");
    case SheetChangeKind::sheetRemoved:
        return QStringLiteral("doc.badge.ellipsis");
    }
    return QString();
}

// Groups the kinds by effect: whatever was added shares one colour and whatever was removed
// another, be it a cell, row, column or sheet. Changed values, formulas, formats and moved rows
// have their own.
WindowColor color(SheetChangeKind kind) {
    switch (kind) {
    case SheetChangeKind::valueChanged:
        return WindowColor::valueChange;
    case SheetChangeKind::formulaChanged:
        return WindowColor::formulaChange;
    case SheetChangeKind::formatChanged:
        return WindowColor::formatChange;
    case SheetChangeKind::rowMoved:
        return WindowColor::moved;
    case SheetChangeKind::cellAdded:
    case SheetChangeKind::rowInserted:
    case SheetChangeKind::columnInserted:
    case SheetChangeKind::sheetAdded:
        return WindowColor::inserted;
    case SheetChangeKind::cellRemoved:
    case SheetChangeKind::rowDeleted:
    case SheetChangeKind::columnDeleted:
    case SheetChangeKind::sheetRemoved:
        return WindowColor::deleted;
    }
    return WindowColor::text;
}

namespace {

// A cell exists in a workbook only if both its row and its column do, so one missing index is
// enough for no address.
std::optional<QString> address(std::optional<int> row, std::optional<int> column) {
    if (!row || !column)
        return std::nullopt;
    return SheetGrid::address(*row, *column);
}

} // namespace

// An aligned position can lie in both workbooks, in one or in neither. The last happens where a
// row of the original only crosses a column of the revised workbook only: each side lacks one
// index, and the result is empty.
CellLocation cellLocation(const SheetDiff& diff, int row, int column) {
    const AlignedRow& r = diff.rows[row];
    const AlignedColumn& c = diff.columns[column];
    const std::optional<QString> old = address(r.old, c.old);
    const std::optional<QString> new_ = address(r.new_, c.new_);
    // Covers a cell new in the revised workbook and one whose address is the same in both; neither
    // needs a note.
    if (new_ && (!old || *old == *new_))
        return {.address = *new_};
    // Here the old address must exist and differ, or the test above would have returned. With "C7"
    // before and "C9" now, the address is "C9" and the note names C7.
    if (new_)
        return {.address = *new_, .note = QStringLiteral("  (was ") + *old + QLatin1Char(')')};
    if (old)
        return {.address = *old, .note = QStringLiteral(" (original)")};
    return {};
}

QString locationText(const SheetDiff& diff, int row, int column) {
    const CellLocation at = cellLocation(diff, row, column);
    // An empty address means the cell is in neither workbook, so the exclamation mark is left out
    // as well.
    if (at.address.isEmpty())
        return diff.name;
    return diff.name + QLatin1Char('!') + at.address + at.note;
}

} // namespace vellumet::views
