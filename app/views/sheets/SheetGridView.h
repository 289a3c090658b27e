#pragma once

// The cell grid of the spreadsheet window: the shown sheet difference as a
// table of fixed 118 × 24 cells, a pinned column header (titles, the key
// column's key, struck titles of deleted columns, column tints) and a row
// gutter (row titles, the moved, plus and minus symbols, the moved bar and
// tints). A click on a cell selects it in the SheetModel.
//
// It follows the SheetModel's current diff and selected cell and keeps no
// state of its own beyond where it is scrolled. A new selected cell brings
// its row to 40 % of the height at once, then, a moment later, centres the
// cell (gliding unless motion is reduced). One timer serves every
// selection and each one restarts it, so a run of quick selections centres
// only the last cell. The keys of keyedCell move the selected cell, as a
// click would select it; the grid then scrolls only as far as brings that
// cell into view, so the sheet stays put while the keys walk through it.
// Main thread only.

#include "models/AppModel.h"
#include "views/common/MotionPreference.h"
#include "views/sheets/SheetGridModel.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <memory>
#include <optional>

namespace vellumet::views {

// Cell and gutter sizes: a cell fits about twelve characters of the cell
// font, a gutter a seven-digit row number with its symbol.
inline constexpr int kGridCellWidth = 118;
inline constexpr int kGridCellHeight = 24;
inline constexpr int kGridGutterWidth = 74;
// How long after the row jump the cell is centred: long enough for the
// rows that came into view to be laid out.
inline constexpr int kCentreDelayMs = 60;
// Where the selected row lands at once, as a fraction of the height.
inline constexpr double kRowAnchor = 0.4;

// Where a key moves the selected cell of a grid of `size` rows and columns
// with `pageRows` rows in view: an arrow one cell, Home and End to the first
// and last cell of the row, Ctrl+Home and Ctrl+End to the sheet's first and
// last cell, Page Up and Page Down a page of rows; every move stops at the
// sheet's edges. Without a selected cell a key starts from the first cell.
// None for any other key, and on an empty grid.
struct GridSize {
    int rows = 0;
    int columns = 0;
};
std::optional<GridPos> keyedCell(const std::optional<GridPos>& from, int key,
                                 Qt::KeyboardModifiers modifiers, GridSize size, int pageRows);

// Paints one cell from SheetGridModel::look: tint, value cut to one line,
// "fx", grid line and the selection stroke.
class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {kGridCellWidth, kGridCellHeight};
    }
};

// The column titles above the grid.
class ColumnHeaderView : public QHeaderView {
    Q_OBJECT

public:
    explicit ColumnHeaderView(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override;
};

// The row gutter beside the grid.
class GutterHeaderView : public QHeaderView {
    Q_OBJECT

public:
    explicit GutterHeaderView(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override;
};

class SheetGridView : public QTableView {
    Q_OBJECT

public:
    SheetGridView(models::AppModel* model, std::shared_ptr<const MotionPreference> motion,
                  QWidget* parent = nullptr);

    SheetGridModel* gridModel() const { return grid_; }
    GutterHeaderView* gutter() const { return gutter_; }
    // The pending centring of the newest selected cell.
    const QTimer& centreTimer() const { return centre_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followDiff();
    void followCell();
    void followRowChange();
    // The row of the selected cell at 40 % of the height, at once.
    void jumpToRow(GridPos pos);
    void centreCell();

    models::AppModel* model_;
    std::shared_ptr<const MotionPreference> motion_;
    SheetGridModel* grid_;
    ColumnHeaderView* columns_;
    GutterHeaderView* gutter_;
    QTimer centre_;
    // The selected cell is changing by a key.
    bool keyed_ = false;
};

} // namespace vellumet::views
