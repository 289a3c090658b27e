/*
 * Presents one sheet of a comparison as a read-only table: texts, tints, fonts, tooltips and
 * spoken labels for cells and for both headers. setDiff picks the sheet, and everything else reads
 * it through diff(), so no cell is copied into the model. A cell's two sides and its mark are
 * gathered in CellParts, from which both data() and look() derive their answers. The selected cell
 * and the palette are the only other state, and changing either signals the views to ask again.
 */
#include "views/sheets/SheetGridModel.h"

#include "views/common/TextStyles.h"

#include <QGuiApplication>
#include <utility>

namespace vellumet::views {

namespace {

// The opacities of the mark tints: strong enough to tell the kinds apart
// behind black text, light enough to keep the text legible.
constexpr double kAddedTint = 0.2;
constexpr double kRemovedTint = 0.2;
constexpr double kChangedTint = 0.28;
constexpr double kFormulaTint = 0.24;
constexpr double kFormatTint = 0.3;
// A moved row's gutter, whatever its cells' marks.
constexpr double kMovedTint = 0.18;
// Values in tooltips and spoken labels are cut here: a cell may hold
// megabytes of text, and a tooltip that long would take seconds to lay out.
constexpr qsizetype kDescribedCharacters = 500;

// The ellipsis comes on top of the limit: 500 characters stay as they are, 501 become 500 and "…".
QString shortened(const QString& text) {
    return text.size() > kDescribedCharacters ? text.left(kDescribedCharacters) + QChar(0x2026)
                                              : text;
}

// `old` and `new_` are the line's positions on the two sides. One that is missing decides the
// mark. A line present on both sides is `same` even when its cells differ, since those differences
// are marked on the cells.
CellMark lineMark(const std::optional<int>& old, const std::optional<int>& new_) {
    if (!old)
        return CellMark::added;
    if (!new_)
        return CellMark::removed;
    return CellMark::same;
}

CellMark rowMark(const AlignedRow& row) {
    return lineMark(row.old, row.new_);
}

CellMark columnMark(const AlignedColumn& column) {
    return lineMark(column.old, column.new_);
}

// The two cells at a position and its mark, read once per question.
struct CellParts {
    SheetDiff::Cells cells;
    CellMark mark = CellMark::same;

    // What the cell shows: the old value of a removed cell, else the new.
    QString shownText() const {
        // Falls back to the old value when there is no new cell, whatever the mark. The text is
        // passed on uncut, unlike in the tooltips and spoken labels.
        if (mark != CellMark::removed && cells.new_)
            return cells.new_->value();
        return cells.old ? cells.old->value() : QString();
    }
    // The cell whose number and formula the grid shows.
    const std::optional<SheetCell>& shownCell() const {
        // Returns a reference into this object, so the CellParts must outlive its use. That is why
        // callers keep it in a local variable.
        return cells.new_ ? cells.new_ : cells.old;
    }
    // These four give an empty string when their side has no cell or no formula, so the texts
    // built from them need no check of their own.
    QString oldValue() const { return cells.old ? shortened(cells.old->value()) : QString(); }
    QString newValue() const { return cells.new_ ? shortened(cells.new_->value()) : QString(); }
    QString oldFormula() const {
        return cells.old ? shortened(cells.old->formula().value_or(QString())) : QString();
    }
    QString newFormula() const {
        return cells.new_ ? shortened(cells.new_->formula().value_or(QString())) : QString();
    }

    // The changed marker is kept for cells where the formula alone differs. A cell whose value
    // changed too has the plain marker if the shown side holds a formula, as its tint already
    // reports the change.
    FormulaMarker formulaMarker() const {
        const std::optional<SheetCell>& shown = shownCell();
        if (!shown || !shown->formula())
            return FormulaMarker::none;
        return mark == CellMark::formulaOnly ? FormulaMarker::changed : FormulaMarker::plain;
    }

    // An empty result means no tooltip, which is the case for an unchanged cell without a formula.
    // An unchanged cell with the formula A1+1 gives "=A1+1".
    QString toolTip() const {
        switch (mark) {
        case CellMark::same: {
            const QString formula = newFormula();
            return formula.isEmpty() ? QString() : QLatin1Char('=') + formula;
        }
        case CellMark::added:
            return QStringLiteral("Added");
        case CellMark::removed:
            return QStringLiteral("Removed (was ") + oldValue() + QLatin1Char(')');
        case CellMark::changed:
            return QStringLiteral("Was ") + oldValue() + QStringLiteral(" · now ") + newValue();
        case CellMark::formulaOnly:
            return QStringLiteral("Formula was =") + oldFormula() + QStringLiteral(" · now =") +
                   newFormula();
        case CellMark::format:
            return QStringLiteral("Format changed");
        }
        return QString();
    }

    // An absent side of a change is spoken as "empty", so that a listener does not hear a gap: a
    // value of 10 whose new cell is missing reads "10 changed to empty".
    QString spokenText() const {
        const QString empty = QStringLiteral("empty");
        const QString shown = cells.new_ ? newValue() : (cells.old ? oldValue() : empty);
        switch (mark) {
        case CellMark::same:
            return shown.isEmpty() ? empty : shown;
        case CellMark::added:
            return shown + QStringLiteral(", added");
        case CellMark::removed:
            return oldValue() + QStringLiteral(", removed");
        case CellMark::changed:
            return (cells.old ? oldValue() : empty) + QStringLiteral(" changed to ") +
                   (cells.new_ ? newValue() : empty);
        case CellMark::formulaOnly:
            return shown + QStringLiteral(", formula changed");
        case CellMark::format:
            return shown + QStringLiteral(", format changed");
        }
        return shown;
    }
};

CellParts partsAt(const SheetDiff& diff, GridPos pos) {
    return {.cells = diff.cells(pos), .mark = diff.mark(pos)};
}

} // namespace

// No colour means no tint at all, so the view's own background stays visible. The tints are
// resolved against the given palette and have to be asked for again when it changes.
std::optional<QColor> markColor(CellMark mark, const QPalette& palette) {
    switch (mark) {
    case CellMark::same:
        return std::nullopt;
    case CellMark::added:
        return resolved(WindowColor::inserted, palette, kAddedTint);
    case CellMark::removed:
        return resolved(WindowColor::deleted, palette, kRemovedTint);
    case CellMark::changed:
        return resolved(WindowColor::valueChange, palette, kChangedTint);
    case CellMark::formulaOnly:
        return resolved(WindowColor::formulaChange, palette, kFormulaTint);
    case CellMark::format:
        return resolved(WindowColor::formatChange, palette, kFormatTint);
    }
    return std::nullopt;
}

SheetGridModel::SheetGridModel(QObject* parent)
    : QAbstractTableModel(parent), palette_(QGuiApplication::palette()) {}

// The index is checked before the comparison is moved from. Afterwards either both members
// describe an existing sheet or they are null and -1, so diff() can index without a check. With
// three sheets, index 3 gives an empty table. The reset makes views drop their old indexes, while
// the selected cell is kept as it is.
void SheetGridModel::setDiff(models::SheetComparisonRef comparison, int index) {
    beginResetModel();
    const bool inside = comparison && index >= 0 && index < comparison->sheets().size();
    comparison_ = inside ? std::move(comparison) : nullptr;
    index_ = inside ? index : -1;
    endResetModel();
}

const SheetDiff* SheetGridModel::diff() const {
    return comparison_ ? &comparison_->sheets()[index_] : nullptr;
}

// Only the cell that loses the selection and the one that gains it are repainted, each with its
// own signal. A position outside the table is stored, but index() is invalid for it and nothing is
// emitted. The new value is in place before the signals go out, so views that ask at once read the
// new state.
void SheetGridModel::setSelectedCell(const std::optional<GridPos>& cell) {
    if (cell == selected_)
        return;
    const std::optional<GridPos> before = std::exchange(selected_, cell);
    for (const std::optional<GridPos>& changed : {before, selected_}) {
        if (!changed)
            continue;
        const QModelIndex at = index(changed->row, changed->column);
        if (at.isValid())
            emit dataChanged(at, at, {SelectedRole});
    }
}

// Text and background are the cell roles that depend on the palette, so just these are announced.
// An empty table has no corner indexes to name and skips that signal. The header signals carry no
// role, so views reread their sections in full.
void SheetGridModel::setPalette(const QPalette& palette) {
    palette_ = palette;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole});
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, rowCount() - 1));
}

QFont SheetGridModel::cellFont(bool key) {
    return textFont(TextStyle::callout, key ? QFont::DemiBold : QFont::Normal);
}

// Struck out for deleted columns. Deleted rows show a minus symbol instead, as rowData gives no
// font.
QFont SheetGridModel::titleFont(bool removed) {
    QFont font = textFont(TextStyle::caption, QFont::DemiBold);
    font.setStrikeOut(removed);
    return font;
}

// Gathers in one reading of the cell what data() would answer role by role. The position goes to
// the diff unchecked, and without a sheet the result is the default look.
GridCellLook SheetGridModel::look(GridPos pos) const {
    const SheetDiff* d = diff();
    if (!d)
        return {};
    const CellParts parts = partsAt(*d, pos);
    const std::optional<SheetCell>& shown = parts.shownCell();
    return {.text = parts.shownText(),
            .mark = parts.mark,
            .number = shown && shown->number().has_value(),
            .key = d->keyColumn == pos.column,
            .struck = parts.mark == CellMark::removed,
            .selected = selected_ == pos,
            .formula = parts.formulaMarker()};
}

// A table's cells have no children, so a valid parent has no rows, and the same goes for columns
// below.
int SheetGridModel::rowCount(const QModelIndex& parent) const {
    const SheetDiff* d = diff();
    return parent.isValid() || !d ? 0 : int(d->rows.size());
}

int SheetGridModel::columnCount(const QModelIndex& parent) const {
    const SheetDiff* d = diff();
    return parent.isValid() || !d ? 0 : int(d->columns.size());
}

// Cells are not selectable for Qt's own selection, because the selected cell is kept in this model
// and read through SelectedRole.
Qt::ItemFlags SheetGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

// An invalid QVariant tells the view to use its default background, which a transparent colour
// would not.
QVariant SheetGridModel::tint(CellMark mark) const {
    const std::optional<QColor> color = markColor(mark, palette_);
    return color ? QVariant(*color) : QVariant();
}

// The check also covers the missing sheet: without one there are no rows, so no index is valid and
// cellData can dereference diff().
QVariant SheetGridModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return cellData(GridPos{.row = index.row(), .column = index.column()}, role);
}

// Works in two steps to spare reading the cells. Selection, key column and font need at most the
// mark and are answered first, and unknown roles leave at the default. A new role that needs the
// cells must be listed in both switches, or the first one turns it away.
QVariant SheetGridModel::cellData(GridPos pos, int role) const {
    const SheetDiff& d = *diff();
    switch (role) {
    case SelectedRole:
        return selected_ == pos;
    case KeyColumnRole:
        return d.keyColumn == pos.column;
    case Qt::FontRole: {
        QFont font = cellFont(d.keyColumn == pos.column);
        font.setStrikeOut(d.mark(pos) == CellMark::removed);
        return font;
    }
    case Qt::DisplayRole:
    case Qt::TextAlignmentRole:
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
    case MarkRole:
    case FormulaMarkerRole:
        break;
    default:
        return {};
    }
    const CellParts parts = partsAt(d, pos);
    switch (role) {
    case Qt::DisplayRole:
        return parts.shownText();
    case Qt::TextAlignmentRole: {
        const std::optional<SheetCell>& shown = parts.shownCell();
        const bool number = shown && shown->number();
        // Sent as a plain int, the form item views read an alignment from. Leading and trailing
        // follow the layout direction, so numbers sit on the right in a left-to-right window.
        return int((number ? Qt::AlignTrailing : Qt::AlignLeading) | Qt::AlignVCenter);
    }
    case Qt::ForegroundRole:
        return resolved(parts.mark == CellMark::removed ? WindowColor::deleted : WindowColor::text,
                        palette_);
    case Qt::BackgroundRole:
        return tint(parts.mark);
    case Qt::ToolTipRole: {
        const QString tip = parts.toolTip();
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::AccessibleTextRole:
        return parts.spokenText();
    case MarkRole:
        return int(parts.mark);
    case FormulaMarkerRole:
        return int(parts.formulaMarker());
    default:
        return {};
    }
}

// The range checks here are what lets columnData and rowData index the sheet directly.
QVariant SheetGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const SheetDiff* d = diff();
    if (!d || section < 0)
        return {};
    if (orientation == Qt::Horizontal)
        return section < d->columns.size() ? columnData(section, role) : QVariant();
    return section < d->rows.size() ? rowData(section, role) : QVariant();
}

QVariant SheetGridModel::columnData(int column, int role) const {
    const SheetDiff& d = *diff();
    const CellMark mark = columnMark(d.columns[column]);
    const bool key = d.keyColumn == column;
    switch (role) {
    case Qt::DisplayRole:
        return d.columnTitle(column);
    case Qt::FontRole:
        return titleFont(mark == CellMark::removed);
    case Qt::BackgroundRole:
        return tint(mark);
    case Qt::AccessibleTextRole: {
        QString text = QStringLiteral("Column ") + d.columnTitle(column);
        if (mark == CellMark::added)
            text += QStringLiteral(", inserted");
        else if (mark == CellMark::removed)
            text += QStringLiteral(", deleted");
        return text;
    }
    case MarkRole:
        return int(mark);
    case KeyColumnRole:
        return key;
    case SymbolRole:
        return key ? QStringLiteral("key.fill") : QString();
    case SymbolColorRole:
        // Given for every column, though only the key column has a symbol to paint with it.
        return resolved(WindowColor::accent, palette_);
    default:
        return {};
    }
}

// A move takes precedence over the mark in the tint, the spoken label and the symbol. MarkRole
// still reports the mark alone, and the move has its own role.
QVariant SheetGridModel::rowData(int row, int role) const {
    const SheetDiff& d = *diff();
    const AlignedRow& aligned = d.rows[row];
    const CellMark mark = rowMark(aligned);
    switch (role) {
    case Qt::DisplayRole:
        return d.rowTitle(row);
    case Qt::ToolTipRole:
        if (!aligned.moved)
            return {};
        // Stored positions count from 0 and shown rows from 1, so an old position of 4 reads
        // "Moved from row 5".
        return aligned.old ? QStringLiteral("Moved from row %1").arg(*aligned.old + 1)
                           : QStringLiteral("Moved");
    case Qt::BackgroundRole:
        return aligned.moved ? QVariant(resolved(WindowColor::moved, palette_, kMovedTint))
                             : tint(mark);
    case Qt::AccessibleTextRole: {
        QString text = QStringLiteral("Row ") + d.rowTitle(row);
        if (aligned.moved)
            text += QStringLiteral(", moved");
        else if (mark == CellMark::added)
            text += QStringLiteral(", inserted");
        else if (mark == CellMark::removed)
            text += QStringLiteral(", deleted");
        return text;
    }
    case MarkRole:
        return int(mark);
    case MovedRole:
        return aligned.moved;
    case SymbolRole:
        if (aligned.moved)
            return QStringLiteral("arrow.up.arrow.down");
        if (mark == CellMark::removed)
            return QStringLiteral("minus");
        if (mark == CellMark::added)
            return QStringLiteral("plus");
        return QString();
    case SymbolColorRole:
        if (aligned.moved)
            return resolved(WindowColor::moved, palette_);
        if (mark == CellMark::removed)
            return resolved(WindowColor::deleted, palette_);
        // Also the answer for rows that are neither moved, added nor removed. Their symbol name is
        // empty, so the colour has nothing to paint.
        return resolved(WindowColor::inserted, palette_);
    default:
        return {};
    }
}

} // namespace vellumet::views
