#pragma once

// A list view for many rows of varied height (tens of thousands of
// wrapped paragraphs) that lays out only the rows in or near view.
//
// It shows the rows of the root of any item model (column 0), top to
// bottom, drawn by a RowPainter, with no widget per row:
// - every row starts with the painter's estimated height (cheap: no text
//   layout); a row in view, or within half a viewport of it, is laid out by
//   the painter and its exact height replaces the estimate;
// - heights sit in a RowHeights (prefix sums), so the scroll range, the row
//   at an offset and a row's offset cost O(log n);
// - when exact heights replace estimates above the top of the viewport, the
//   scroll position moves by the difference, so the row at the top stays
//   where it was on screen;
// - layouts are cached per row and width (the most recent few thousand);
//   a width change drops them, estimates every row again at the new width
//   and keeps the top row in place. dataChanged drops a row's layout only
//   when the painter says the changed roles change layout (a search
//   highlight drawn over the laid-out text, say, does not).
//
// What the model tells the view beyond the painter's data (all optional):
// - Qt::AccessibleTextRole: the row's spoken name (QString);
// - kRowSelectedRole: whether the row is shown selected (bool); the view
//   keeps no selection of its own (NoSelection), so "selected" can come from
//   anywhere, e.g. an application model; a dataChanged naming this role
//   tells assistive technology the row's selected state changed;
// - kRowPressableRole: whether a click or the accessibility press action
//   does something on this row (bool); such rows are announced as buttons.
// Row models use Qt::UserRole up to kRowSelectedRole - 1 for their own.
//
// Clicks emit the item view's clicked(index) (also for the accessibility
// press action); the view never edits. The view follows the model's row
// insertions, removals, moves, layout changes and resets by estimating
// every row again (O(n), no layout). Everything runs on the GUI thread.

#include "views/common/MotionPreference.h"
#include "views/common/RowHeights.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QHash>
#include <memory>
#include <vector>

class QVariantAnimation;

namespace vellumet::views {

inline constexpr int kRowSelectedRole = Qt::UserRole + 1000;
inline constexpr int kRowPressableRole = Qt::UserRole + 1001;

// How long a scroll that follows a new selection glides (ease in and out).
inline constexpr int kFollowScrollMs = 200;

// A row laid out at one width: its exact height and whatever the painter
// needs to draw it again without laying it out. Lives in the view's cache
// until the row's data, the width or the font changes, or it is pushed
// out by newer layouts.
struct RowLayout {
    virtual ~RowLayout() = default;
    int height = 0;
};

// How one view lays out and draws its rows. Called on the GUI thread only,
// with the view whose font and palette apply and a valid index of its
// model. `width` is the viewport's width.
class RowPainter {
public:
    virtual ~RowPainter() = default;

    // A guess of the row's height without laying it out (text length times
    // the font's average character width, over the width); called for every
    // row on a reset or width change, so it must cost no more than a few
    // field reads.
    virtual int estimatedHeight(const QWidget& view, const QModelIndex& index, int width) const = 0;
    // The row laid out: its exact height and what paint needs.
    virtual std::unique_ptr<RowLayout> layOut(const QWidget& view, const QModelIndex& index,
                                              int width) const = 0;
    // Draws the row in `rect` (full width, the layout's height, viewport
    // coordinates) from its layout; the painter is clipped to what shows.
    virtual void paint(QPainter& painter, const QWidget& view, const QModelIndex& index,
                       const RowLayout& layout, const QRect& rect) const = 0;
    // Whether a dataChanged of these roles changes the rows' layout; an
    // empty list means any role.
    virtual bool changesLayout(const QList<int>& roles) const {
        Q_UNUSED(roles);
        return true;
    }
};

class VirtualRowView : public QAbstractItemView {
    Q_OBJECT

public:
    // `motion` decides whether scrollToRow glides; none means never.
    VirtualRowView(std::unique_ptr<RowPainter> painter,
                   std::shared_ptr<const MotionPreference> motion, QWidget* parent = nullptr);
    ~VirtualRowView() override;

    void setModel(QAbstractItemModel* model) override;
    RowPainter& painter() const { return *painter_; }

    int rowCount() const;
    // The row's rectangle in viewport coordinates, with its current height
    // (estimated or exact); empty for a row outside the model.
    QRect rowRect(int row) const;
    // The row under a viewport point; -1 below the last row or with none.
    int rowAt(const QPoint& viewportPoint) const;
    const RowHeights& heights() const { return heights_; }
    bool hasExactHeight(int row) const;
    // The row's layout at the current width, laid out now when not cached
    // (its exact height is stored as for a row in view); null outside the
    // model.
    const RowLayout* layoutOf(int row);
    // The rows currently laid out and cached.
    int cachedLayoutCount() const { return int(cache_.size()); }

    // Scrolls so the row stands where `hint` says: EnsureVisible moves the
    // least (nothing when the row shows whole), PositionAtCenter puts its
    // middle at the viewport's middle. With `glide`, under full motion,
    // it glides for kFollowScrollMs, aiming at where the row is when each
    // frame is drawn (heights above it may turn exact on the way); else it
    // jumps. A row outside the model does nothing. A user's wheel or key
    // scroll stops a glide.
    void scrollToRow(int row, ScrollHint hint, bool glide);
    bool isGliding() const;

    // Lays out the rows that show (and the margin around them) now, instead
    // of at the next paint; tests and benchmarks use it.
    void layOutVisibleRows();

    // QAbstractItemView: scrollTo jumps (no glide).
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

    // The accessibility press action on a row; by default what a click
    // does: clicked(index).
    virtual void pressRow(int row);
    // The accessible interface of one row, made on first request and kept
    // until the model's rows change.
    QAccessibleInterface* accessibleRow(int row);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = {}) override;
    void reset() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Called after the rows were estimated afresh (reset, structure).
    virtual void rowsRebuilt() {}

private:
    struct CachedLayout {
        int width = 0;
        std::shared_ptr<const RowLayout> layout;
    };

    void structureChanged();
    void rebuildIfNeeded();
    void reestimate();
    int viewportWidth() const;
    int maxScroll() const;
    // Stores exact heights, moving the scroll position by the change of
    // rows above the top one; the scroll range follows.
    void setExactHeight(int row, int height);
    void flushScroll();
    const RowLayout* cachedLayout(int row);
    void trimCache(int keepFirst, int keepLast);
    int targetScroll(int row, ScrollHint hint);
    void jumpToRow(int row, ScrollHint hint);
    void stopGlide();
    void dropAccessibleRows();

    std::unique_ptr<RowPainter> painter_;
    std::shared_ptr<const MotionPreference> motion_;
    RowHeights heights_;
    std::vector<bool> exact_; // at layoutWidth_
    int layoutWidth_ = -1;
    bool structureDirty_ = true;
    QHash<int, CachedLayout> cache_;
    // A shift of the scroll position owed by height changes above the top.
    qint64 pendingShift_ = 0;
    bool painting_ = false;

    QVariantAnimation* glide_ = nullptr;
    int glideRow_ = -1;
    ScrollHint glideHint_ = EnsureVisible;
    qint64 glideStart_ = 0;

    QHash<int, QAccessible::Id> accessibleRows_;
};

} // namespace vellumet::views
