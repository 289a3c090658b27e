#pragma once

// One sheet difference as a table: rows are its aligned rows, columns its
// aligned columns, and each cell shows one value of the two versions,
// tinted by its mark. The header data describe the columns (title, key
// column, inserted or deleted) and the rows' gutters (title, moved, inserted
// or deleted).
//
// The model holds the comparison it was given and the position of the diff
// in it, and reads the diff's cells and marks when asked: it copies no cell,
// mark or row, so its size does not grow with the sheet. Colours are
// resolved against the palette last given (the application's at first).
// Main thread only; what a call returns is a value that owns its texts.

#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "sheet/SheetComparison.h"
#include "views/common/WindowColors.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QPalette>
#include <optional>

namespace vellumet::views {

// The tint of a mark behind a cell, a header cell or a gutter; none for
// `same`.
std::optional<QColor> markColor(CellMark mark, const QPalette& palette);

// Whether a cell shows "fx", and in which colour.
enum class FormulaMarker { none, plain, changed };

// Everything a grid cell shows, worked out once for painting.
struct GridCellLook {
    QString text;
    CellMark mark = CellMark::same;
    bool number = false; // aligned to the trailing edge
    bool key = false;    // semibold
    bool struck = false; // a removed value
    bool selected = false;
    FormulaMarker formula = FormulaMarker::none;
};

class SheetGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        MarkRole = Qt::UserRole + 1, // CellMark as int, of a cell or a header's row or column
        FormulaMarkerRole,           // FormulaMarker as int
        SelectedRole,                // bool
        KeyColumnRole,               // bool, of a cell or a column header
        SymbolRole,                  // the symbol's name of a header, empty for none
        SymbolColorRole,             // QColor
        MovedRole,                   // bool, of a row header
    };

    explicit SheetGridModel(QObject* parent = nullptr);

    // Shows the diff at `index` of the comparison's sheets; none, or an
    // index outside them, shows an empty table.
    void setDiff(models::SheetComparisonRef comparison, int index);
    const SheetDiff* diff() const;
    const models::SheetComparisonRef& comparison() const { return comparison_; }
    int diffIndex() const { return index_; }

    void setSelectedCell(const std::optional<GridPos>& cell);
    const std::optional<GridPos>& selectedCell() const { return selected_; }
    void setPalette(const QPalette& palette);
    const QPalette& palette() const { return palette_; }

    GridCellLook look(GridPos pos) const;
    // The font of a cell's value and of a column's title.
    static QFont cellFont(bool key);
    static QFont titleFont(bool removed);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QVariant cellData(GridPos pos, int role) const;
    QVariant columnData(int column, int role) const;
    QVariant rowData(int row, int role) const;
    QVariant tint(CellMark mark) const;

    models::SheetComparisonRef comparison_;
    int index_ = -1;
    std::optional<GridPos> selected_;
    QPalette palette_;
};

} // namespace vellumet::views
