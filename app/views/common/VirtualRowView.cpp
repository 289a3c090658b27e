/*
 * Turns a model's rows into a scrolling column whose heights start as estimates and become exact
 * as rows near the viewport are laid out. Model changes just mark the structure dirty; the next
 * layout, scroll request or key move rebuilds the heights from the painter's estimates. Painting
 * first settles the rows in range, then draws from cached layouts. Height corrections above the
 * top row collect in pendingShift_ until flushScroll moves the scroll bar, so a batch of
 * setExactHeight calls must end with a flush. Glides re-aim through the same path, and accessible
 * interfaces for rows are made on request and dropped when the structure changes.
 */
#include "views/common/VirtualRowView.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVariantAnimation>
#include <algorithm>
#include <limits>

namespace vellumet::views {

namespace {

// Layouts kept beyond what shows: a few screens of a long document, so
// scrolling back and forth does not lay rows out again, while 50,000 rows
// never all sit in memory.
constexpr qsizetype kMaxCachedLayouts = 2000;
// Rows on either side of the laid-out range kept when the cache is trimmed.
constexpr int kKeptAroundView = 200;
// Exact heights can bring further rows into the laid-out range (rows got
// shorter); a few passes settle it, and a bound keeps a painter whose
// heights never settle from looping.
constexpr int kMaxLayoutPasses = 8;
// One wheel notch or arrow press: about a line of body text.
constexpr int kScrollStep = 20;

// Narrows a 64-bit pixel offset to int, stopping at half the int limits, about 1.07 billion either
// way. The unused half leaves room for rowRect's QRect to add a row's height to a clamped top
// without overflowing.
int clampToInt(qint64 value) {
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min() / 2,
                                  std::numeric_limits<int>::max() / 2));
}

// Stands for one row towards assistive technology, reading its state from the model and view on
// request. It holds just a row number, so it has to be dropped when rows move, or it would
// describe a different row. The guarded view pointer turns null when the view is destroyed.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(VirtualRowView* view, int row) : view_(view), row_(row) {}

    // The other queries check this before calling index(), which dereferences the view and its
    // model unchecked. A client may still hold the interface after the view has gone or the model
    // has shrunk.
    bool isValid() const override {
        return view_ && view_->model() && row_ < view_->model()->rowCount(view_->rootIndex());
    }
    // With no QObject behind a row, Qt cannot find this interface through an object; accessibleRow
    // registers it explicitly and keeps its id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid())
            return {};
        // A valid but empty accessible name is used as it is; the display text steps in just when
        // the model returns no value for the role.
        const QVariant name = index().data(Qt::AccessibleTextRole);
        return name.isValid() ? name.toString() : index().data(Qt::DisplayRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        // Clipped to the viewport, so a half-scrolled row reports the part that shows and a row
        // out of view reports an empty rectangle.
        const QRect r = view_->rowRect(row_).intersected(view_->viewport()->rect());
        return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = pressable();
        s.selected = index().data(kRowSelectedRole).toBool();
        s.invisible = !view_->rowRect(row_).intersects(view_->viewport()->rect());
        s.offscreen = s.invisible;
        return s;
    }
    // The cast matters: the action interface is the second base class, so its address differs from
    // that of the object, and the caller reads the void pointer as that base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        return isValid() && pressable() ? QStringList{pressAction()} : QStringList{};
    }
    // Validity and pressability are checked again here because either may have changed since the
    // client asked for the action names.
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid() && pressable())
            view_->pressRow(row_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int row() const { return row_; }

private:
    QModelIndex index() const { return view_->model()->index(row_, 0, view_->rootIndex()); }
    bool pressable() const { return index().data(kRowPressableRole).toBool(); }

    QPointer<VirtualRowView> view_;
    int row_;
};

// Presents the view as a list whose children are model rows, in place of the child widgets a plain
// widget interface would report. The count comes from the model, so children exist for rows that
// were never laid out.
class ViewAccessible : public QAccessibleWidget {
public:
    explicit ViewAccessible(VirtualRowView* view) : QAccessibleWidget(view, QAccessible::List) {}

    int childCount() const override { return view()->rowCount(); }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < childCount() ? view()->accessibleRow(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        auto* row = dynamic_cast<const RowAccessible*>(child);
        return row && row->isValid() ? row->row() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const int row = view()->rowAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return row >= 0 ? view()->accessibleRow(row) : nullptr;
    }

private:
    VirtualRowView* view() const { return static_cast<VirtualRowView*>(widget()); }
};

// Returning null for other objects lets Qt go on to its other factories. The cast also matches
// subclasses of the view.
QAccessibleInterface* rowViewAccessible(const QString&, QObject* object) {
    if (auto* view = qobject_cast<VirtualRowView*>(object))
        return new ViewAccessible(view);
    return nullptr;
}

} // namespace

VirtualRowView::VirtualRowView(std::unique_ptr<RowPainter> painter,
                               std::shared_ptr<const MotionPreference> motion, QWidget* parent)
    : QAbstractItemView(parent), painter_(std::move(painter)), motion_(std::move(motion)) {
    // The static initializer runs once per process, so creating more views does not install the
    // factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(rowViewAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    // Only explicit requests scroll: a click must not nudge a half-shown
    // row into view before the click's own reaction runs.
    setAutoScroll(false);
    // A bar that came and went with the content height would change the viewport's width, and a
    // new width means estimating the rows again.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar's value is used as a pixel offset into heights_ throughout.
    setVerticalScrollMode(ScrollPerPixel);
    viewport()->setBackgroundRole(QPalette::Base);
    // Grabbing the slider ends a glide, which would otherwise pull the position away from the
    // user's drag.
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, &VirtualRowView::stopGlide);
}

// The animation is a child object, destroyed by the base class after this class's members are
// gone, so it is stopped here while its callbacks can still be disconnected. The registered row
// interfaces are released as well.
VirtualRowView::~VirtualRowView() {
    stopGlide();
    dropAccessibleRows();
}

void VirtualRowView::setModel(QAbstractItemModel* model) {
    if (this->model())
        disconnect(this->model(), nullptr, this, nullptr);
    QAbstractItemView::setModel(model);
    if (model) {
        // reset() and rowsInserted() come through the base class; these do not.
        connect(model, &QAbstractItemModel::rowsRemoved, this, &VirtualRowView::structureChanged);
        connect(model, &QAbstractItemModel::rowsMoved, this, &VirtualRowView::structureChanged);
        connect(model, &QAbstractItemModel::layoutChanged, this, &VirtualRowView::structureChanged);
    }
    structureChanged();
}

int VirtualRowView::rowCount() const {
    return model() ? model()->rowCount(rootIndex()) : 0;
}

// Answers from heights_ without rebuilding, so between a structure change and the next rebuild it
// still describes the former rows.
QRect VirtualRowView::rowRect(int row) const {
    if (row < 0 || row >= heights_.count())
        return {};
    const qint64 top = heights_.offset(row) - verticalScrollBar()->value();
    return QRect(0, clampToInt(top), viewport()->width(), heights_.height(row));
}

// The point's x is ignored, since rows span the full width. The bounds are checked first so that
// empty space below the last row gives -1 and not a neighbouring row.
int VirtualRowView::rowAt(const QPoint& viewportPoint) const {
    const qint64 y = qint64(verticalScrollBar()->value()) + viewportPoint.y();
    if (y < 0 || y >= heights_.total())
        return -1;
    return heights_.rowAt(y);
}

bool VirtualRowView::hasExactHeight(int row) const {
    return row >= 0 && size_t(row) < exact_.size() && exact_[size_t(row)];
}

// The returned pointer belongs to the cache and lasts until that entry is dropped or replaced, so
// callers should not keep it across later calls or model changes.
const RowLayout* VirtualRowView::layoutOf(int row) {
    rebuildIfNeeded();
    if (row < 0 || row >= heights_.count())
        return nullptr;
    if (viewportWidth() != layoutWidth_)
        reestimate();
    const RowLayout* layout = cachedLayout(row);
    flushScroll();
    return layout;
}

// Marks the heights stale without recomputing them, so several model changes before the next paint
// cost one pass over the rows. The glide stops because its target row number may now mean another
// row.
void VirtualRowView::structureChanged() {
    structureDirty_ = true;
    stopGlide();
    dropAccessibleRows();
    viewport()->update();
}

void VirtualRowView::rebuildIfNeeded() {
    if (!structureDirty_)
        return;
    structureDirty_ = false;
    layoutWidth_ = -1;
    reestimate();
    rowsRebuilt();
}

// Replaces the heights with fresh estimates and forgets exact heights and layouts. Example:
// scrolled to 525 with the top row at offset 500 and 100 high, the view is a quarter into it; if
// the row is now at 900 and 200 high, the new position is 950.
void VirtualRowView::reestimate() {
    const int width = viewportWidth();
    const int count = rowCount();
    // Keep the top row where it is, at the same fraction of its height.
    const int value = verticalScrollBar()->value();
    // The top row is kept only when the row count is unchanged, as its number may otherwise mean
    // another row. At position 0 there is nothing to keep, and the view stays at the start.
    const int topRow = value > 0 && count == heights_.count() ? heights_.rowAt(value) : -1;
    const double into = topRow >= 0 && heights_.height(topRow) > 0
                            ? double(value - heights_.offset(topRow)) / heights_.height(topRow)
                            : 0;
    const QAbstractItemModel* m = model();
    heights_ = RowHeights(count, [&](int row) {
        return painter_->estimatedHeight(*this, m->index(row, 0, rootIndex()), width);
    });
    exact_.assign(size_t(count), false);
    cache_.clear();
    layoutWidth_ = width;
    // A shift still owed was measured against the old heights and means nothing for the new ones.
    pendingShift_ = 0;
    // The range has to be updated before the value is set, because the scroll bar clamps a value
    // to its current range.
    updateGeometries();
    if (topRow >= 0)
        verticalScrollBar()->setValue(
            clampToInt(heights_.offset(topRow) + qint64(into * heights_.height(topRow))));
}

int VirtualRowView::viewportWidth() const {
    return std::max(viewport()->width(), 1);
}

int VirtualRowView::maxScroll() const {
    return clampToInt(std::max<qint64>(heights_.total() - viewport()->height(), 0));
}

// Records a measured height and, for a row before the top one, the shift that keeps the visible
// rows still. Example: a row above the view estimated at 40 and measured at 60 adds 20 to
// pendingShift_. The top row itself adds nothing, so it grows or shrinks downwards from its own
// start.
void VirtualRowView::setExactHeight(int row, int height) {
    exact_[size_t(row)] = true;
    const int old = heights_.height(row);
    if (old == height)
        return;
    // Includes the shift not yet applied, so later rows of a batch are compared with the position
    // the bar is about to take. Whether the row is above must be decided before setHeight moves
    // the offsets.
    const qint64 top = qint64(verticalScrollBar()->value()) + pendingShift_;
    const bool above = top > 0 && row < heights_.rowAt(top);
    heights_.setHeight(row, height);
    if (above)
        pendingShift_ += height - old;
}

// Applies the collected shift and the new scroll range once per batch. A running glide has its
// start moved by the same amount, so its path stays fixed to the content.
void VirtualRowView::flushScroll() {
    QScrollBar* bar = verticalScrollBar();
    const qint64 target = qint64(bar->value()) + pendingShift_;
    const qint64 shift = pendingShift_;
    pendingShift_ = 0;
    if (glide_)
        glideStart_ += shift;
    updateGeometries(); // the range may clamp the value; the target below restores it
    bar->setValue(clampToInt(target));
}

// Returns the cached layout or makes one and stores its height. It neither checks the row nor
// flushes, so callers pass a row inside heights_ and call flushScroll when heights may have
// changed.
const RowLayout* VirtualRowView::cachedLayout(int row) {
    auto found = cache_.constFind(row);
    if (found != cache_.constEnd() && found->width == layoutWidth_)
        return found->layout.get();
    std::shared_ptr<const RowLayout> layout =
        painter_->layOut(*this, model()->index(row, 0, rootIndex()), layoutWidth_);
    setExactHeight(row, layout->height);
    cache_.insert(row, CachedLayout{.width = layoutWidth_, .layout = layout});
    return layout.get();
}

// Frees layouts far from the kept range once more than 2000 are held. The exact flags stay set, so
// those rows keep their measured heights and are laid out again when next needed.
void VirtualRowView::trimCache(int keepFirst, int keepLast) {
    if (cache_.size() <= kMaxCachedLayouts)
        return;
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it.key() < keepFirst - kKeptAroundView || it.key() > keepLast + kKeptAroundView)
            it = cache_.erase(it);
        else
            ++it;
    }
}

void VirtualRowView::layOutVisibleRows() {
    rebuildIfNeeded();
    if (viewportWidth() != layoutWidth_)
        reestimate();
    if (heights_.count() == 0)
        return;
    int first = 0;
    int last = 0;
    for (int pass = 0; pass < kMaxLayoutPasses; ++pass) {
        const int height = viewport()->height();
        const qint64 top = verticalScrollBar()->value();
        // Half a viewport is added on either side: 600 high at position 1000, this covers offsets
        // 700 to 1900. Near the ends the offsets fall outside the rows, and the result indexes
        // exact_ unchecked, so RowHeights::rowAt must still return a real row.
        first = heights_.rowAt(top - height / 2);
        last = heights_.rowAt(top + height + height / 2);
        bool changed = false;
        for (int row = first; row <= last; ++row) {
            // Tests the exact flag and not the cache, so a row whose layout was trimmed is not
            // measured again here; paintEvent fetches the missing layout when it draws the row.
            if (!exact_[size_t(row)]) {
                cachedLayout(row);
                changed = true;
            }
        }
        flushScroll();
        if (!changed)
            break;
    }
    trimCache(first, last);
}

// Computes the position for a row from its exact height, within the scroll range. Laying the row
// out may itself move the scroll bar through the flush, so the offsets and the current value are
// read afterwards.
int VirtualRowView::targetScroll(int row, ScrollHint hint) {
    cachedLayout(row);
    flushScroll();
    const qint64 y = heights_.offset(row);
    const qint64 h = heights_.height(row);
    const qint64 shown = viewport()->height();
    const qint64 now = verticalScrollBar()->value();
    qint64 target = now;
    switch (hint) {
    case PositionAtTop:
        target = y;
        break;
    case PositionAtBottom:
        target = y + h - shown;
        break;
    case PositionAtCenter:
        // For a row at 1000 that is 40 high in a viewport of 400, the target is 1000 + 20 - 200 =
        // 820.
        target = y + h / 2 - shown / 2;
        break;
    case EnsureVisible:
        // A row taller than the viewport is aligned at its top so its beginning shows. Otherwise
        // the move is minimal: at position 100 with 400 showing, a row from 480 to 530 ends 30
        // below the edge and gives 130.
        if (y < now || h > shown)
            target = y;
        else if (y + h > now + shown)
            target = y + h - shown;
        break;
    }
    return clampToInt(std::clamp<qint64>(target, 0, maxScroll()));
}

// Arriving at a row lays out its neighbours, whose exact heights can move the target, so the jump
// repeats until target and position agree or the pass limit is reached.
void VirtualRowView::jumpToRow(int row, ScrollHint hint) {
    for (int pass = 0; pass < kMaxLayoutPasses; ++pass) {
        verticalScrollBar()->setValue(targetScroll(row, hint));
        layOutVisibleRows();
        if (targetScroll(row, hint) == verticalScrollBar()->value())
            break;
    }
}

void VirtualRowView::scrollToRow(int row, ScrollHint hint, bool glide) {
    rebuildIfNeeded();
    stopGlide();
    if (row < 0 || row >= heights_.count())
        return;
    const bool glides = glide && motion_ && motion_->motion() == Motion::full && isVisible();
    if (!glides) {
        jumpToRow(row, hint);
        return;
    }
    // Measures the rows around the current position first, so the comparison and the glide's start
    // use settled values.
    layOutVisibleRows();
    if (targetScroll(row, hint) == verticalScrollBar()->value())
        return;
    glideRow_ = row;
    glideHint_ = hint;
    glideStart_ = verticalScrollBar()->value();
    glide_ = new QVariantAnimation(this);
    glide_->setDuration(kFollowScrollMs);
    glide_->setEasingCurve(QEasingCurve::InOutQuad);
    glide_->setStartValue(0.0);
    glide_->setEndValue(1.0);
    // The target is computed before glideStart_ is read, because targetScroll can flush a shift
    // that moves the start. From 100 to a target of 500, progress 0.5 gives 300.
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& progress) {
        // Aim at where the row is now: rows passed on the way turned exact.
        const qint64 target = targetScroll(glideRow_, glideHint_);
        verticalScrollBar()->setValue(
            clampToInt(glideStart_ + qint64((target - glideStart_) * progress.toDouble())));
    });
    connect(glide_, &QVariantAnimation::finished, this, [this] {
        // Cleared before the jump so that isGliding is already false and flushScroll no longer
        // adjusts a finished glide. The jump then corrects what the last frame missed.
        glide_ = nullptr; // deletes itself when stopped
        jumpToRow(glideRow_, glideHint_);
    });
    glide_->start(QAbstractAnimation::DeleteWhenStopped);
}

bool VirtualRowView::isGliding() const {
    return glide_ != nullptr;
}

// The pointer is cleared and the callbacks disconnected before stop, so ending a glide early
// cannot run the final jump. Stopping also deletes the animation, so it must not be touched
// afterwards.
void VirtualRowView::stopGlide() {
    if (!glide_)
        return;
    QVariantAnimation* running = glide_;
    glide_ = nullptr;
    running->disconnect(this);
    running->stop();
}

QRect VirtualRowView::visualRect(const QModelIndex& index) const {
    return index.isValid() && index.parent() == rootIndex() ? rowRect(index.row()) : QRect();
}

void VirtualRowView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (index.isValid() && index.parent() == rootIndex())
        scrollToRow(index.row(), hint, false);
}

QModelIndex VirtualRowView::indexAt(const QPoint& point) const {
    const int row = rowAt(point);
    return row >= 0 ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

// Checks against the model's row count and not heights_, which may lag behind until the next
// rebuild.
void VirtualRowView::pressRow(int row) {
    if (model() && row >= 0 && row < rowCount())
        emit clicked(model()->index(row, 0, rootIndex()));
}

// Registering hands the interface to Qt, which owns it from then on; the view keeps the id and
// uses it later to look up or delete the interface.
QAccessibleInterface* VirtualRowView::accessibleRow(int row) {
    auto found = accessibleRows_.constFind(row);
    if (found != accessibleRows_.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto* made = new RowAccessible(this, row);
    accessibleRows_.insert(row, QAccessible::registerAccessibleInterface(made));
    return made;
}

void VirtualRowView::dropAccessibleRows() {
    for (QAccessible::Id id : std::as_const(accessibleRows_))
        QAccessible::deleteAccessibleInterface(id);
    accessibleRows_.clear();
}

// Works out the row for a navigation key; the final clamp handles both ends. With no current row,
// current is -1, so up and down both land on row 0. Paging goes by pixels: with rows 30 high and a
// page of 300, page down from row 5 (offset 150) looks up offset 450, which is row 15.
QModelIndex VirtualRowView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    rebuildIfNeeded();
    const int count = heights_.count();
    if (count == 0)
        return {};
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const int page = viewport()->height();
    int row = current;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        row = current - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = current + 1;
        break;
    case MovePageUp:
        row = current < 0 ? 0 : heights_.rowAt(heights_.offset(current) - page);
        break;
    case MovePageDown:
        row = current < 0 ? 0 : heights_.rowAt(heights_.offset(current) + page);
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    default:
        break;
    }
    return model()->index(std::clamp(row, 0, count - 1), 0, rootIndex());
}

int VirtualRowView::verticalOffset() const {
    return verticalScrollBar()->value();
}

QRegion VirtualRowView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const QRect shown = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        const QRect top = rowRect(range.top());
        const QRect bottom = rowRect(range.bottom());
        region += QRect(top.topLeft(), bottom.bottomRight()).intersected(shown);
    }
    return region;
}

void VirtualRowView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                 const QList<int>& roles) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    if (roles.contains(kRowSelectedRole) && QAccessible::isActive()) {
        // The event names which state flag changed, not its new value; a client reads that from
        // the row's state(), which asks the model.
        QAccessible::State selection;
        selection.selected = true;
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            if (!accessibleRows_.contains(row))
                continue; // nobody asked about it yet
            QAccessibleStateChangeEvent changed(accessibleRow(row), selection);
            QAccessible::updateAccessibility(&changed);
        }
    }
    // A pending rebuild discards all heights and layouts anyway, and the row numbers may not match
    // heights_ yet.
    if (structureDirty_ || !topLeft.isValid() || !painter_->changesLayout(roles))
        return;
    // The old height stays as the estimate: closer than any guess.
    const int last = std::min(bottomRight.row(), heights_.count() - 1);
    for (int row = std::max(topLeft.row(), 0); row <= last; ++row) {
        cache_.remove(row);
        exact_[size_t(row)] = false;
    }
    viewport()->update();
}

// Going to position 0 also means the later reestimate finds no top row to preserve, so the new
// content starts at its first row.
void VirtualRowView::reset() {
    QAbstractItemView::reset();
    structureChanged();
    verticalScrollBar()->setValue(0);
}

void VirtualRowView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    structureChanged();
}

void VirtualRowView::updateGeometries() {
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(kScrollStep);
    bar->setPageStep(viewport()->height());
    bar->setRange(0, maxScroll());
    QAbstractItemView::updateGeometries();
}

// Repaints the whole viewport instead of moving pixels. During a paint the request is suppressed,
// because the height corrections made there move the bar, and the rows are drawn at the corrected
// position in that same paint.
void VirtualRowView::scrollContentsBy(int, int) {
    if (!painting_)
        viewport()->update();
}

void VirtualRowView::paintEvent(QPaintEvent* event) {
    painting_ = true;
    layOutVisibleRows();
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    // Read after the layout step, which may have shifted the position.
    const qint64 top = verticalScrollBar()->value();
    // When the exposed area lies wholly below the last row there is nothing to draw; without this
    // test rowAt would be asked for offsets past the end.
    if (heights_.count() > 0 && top + exposed.top() < heights_.total()) {
        const int first = heights_.rowAt(top + exposed.top());
        const int last = heights_.rowAt(top + exposed.bottom());
        for (int row = first; row <= last; ++row) {
            // Usually a cache hit, but it lays the row out again if its layout was trimmed or
            // cleared by a palette change.
            const RowLayout* layout = cachedLayout(row);
            // Saving and restoring keeps pen, font or clip changes made for one row from reaching
            // the next.
            painter.save();
            painter_->paint(painter, *this, model()->index(row, 0, rootIndex()), *layout,
                            rowRect(row));
            painter.restore();
        }
    }
    painting_ = false;
}

// Just the scroll range and page step are refreshed here. A changed width is noticed at the next
// layout, when viewportWidth() differs from layoutWidth_.
void VirtualRowView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void VirtualRowView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // viewportWidth() is at least 1, so -1 can never match it and the next layout must
        // estimate again.
        layoutWidth_ = -1; // every estimate and layout again
        viewport()->update();
    } else if (event->type() == QEvent::PaletteChange) {
        cache_.clear(); // layouts carry resolved colours; heights stay exact
        viewport()->update();
    }
    QAbstractItemView::changeEvent(event);
}

void VirtualRowView::wheelEvent(QWheelEvent* event) {
    stopGlide();
    QAbstractItemView::wheelEvent(event);
}

// The base class moves the current index through moveCursor. As automatic scrolling is off, the
// new row is brought into view here, and just when the index really changed.
void VirtualRowView::keyPressEvent(QKeyEvent* event) {
    stopGlide();
    const QModelIndex before = currentIndex();
    QAbstractItemView::keyPressEvent(event);
    if (currentIndex() != before && currentIndex().isValid())
        scrollTo(currentIndex(), EnsureVisible);
}

} // namespace vellumet::views
