/*
 * Checks a scrolling list that lays out just the rows near its viewport, together with the height
 * index it keeps. The test model holds a true height per row and the painter first guesses a flat
 * estimate, so a row that turns exact changes the positions below it. ViewFixture shows the view
 * at 400 by 300 and lays out the first rows, which gives tests a settled layout count to compare
 * later counts with. Positions are read back in viewport coordinates, where 0 is the top edge.
 */
#include "views/common/RowHeights.h"
#include "views/common/VirtualRowView.h"

#include <QAbstractListModel>
#include <QAccessibleInterface>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <random>

using namespace vellumet::views;

namespace {

// Rows whose true height (kHeightRole) differs from the painter's guess of
// kEstimate, so every layout visibly changes a height.
constexpr int kHeightRole = Qt::UserRole;
// A role the painter's changesLayout() does not list, used to announce a change that should cause
// a repaint and no new layout.
constexpr int kBadgeRole = Qt::UserRole + 1;
constexpr int kEstimate = 30;

class TallRows : public QAbstractListModel {
public:
    explicit TallRows(std::vector<int> heights) : heights_(std::move(heights)) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : int(heights_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        switch (role) {
        case kHeightRole:
            return heights_[size_t(index.row())];
        case Qt::AccessibleTextRole:
            return QStringLiteral("Row %1").arg(index.row());
        case kRowSelectedRole:
            return index.row() == selected;
        case kRowPressableRole:
            // Even rows can be pressed and odd ones cannot, so neighbours 2 and 3 cover both
            // cases.
            return index.row() % 2 == 0;
        default:
            return {};
        }
    }
    void setHeight(int row, int height) {
        heights_[size_t(row)] = height;
        // Names the one role that changed, so the painter can tell that the row needs a new
        // layout.
        emit dataChanged(index(row), index(row), {kHeightRole});
    }
    // Announces a change without making one; what counts is how the view reacts to the role.
    void touchBadge(int row) { emit dataChanged(index(row), index(row), {kBadgeRole}); }

    // -1 matches no row. Setting it sends no signal, so it is seen when the model is next asked.
    int selected = -1;

private:
    std::vector<int> heights_;
};

struct CountingPainter : RowPainter {
    int estimatedHeight(const QWidget&, const QModelIndex&, int) const override {
        return kEstimate;
    }
    std::unique_ptr<RowLayout> layOut(const QWidget&, const QModelIndex& index,
                                      int) const override {
        // layOut() is const, so the count sits behind a pointer and can still go up.
        ++*layouts;
        auto layout = std::make_unique<RowLayout>();
        layout->height = index.data(kHeightRole).toInt();
        return layout;
    }
    void paint(QPainter& painter, const QWidget&, const QModelIndex& index, const RowLayout&,
               const QRect& rect) const override {
        painter.drawText(rect, QString::number(index.row()));
    }
    bool changesLayout(const QList<int>& roles) const override {
        // An empty list of roles is Qt's way of saying that anything may have changed, so it has
        // to count as a layout change.
        return roles.isEmpty() || roles.contains(kHeightRole);
    }

    // Shared so that a test can still read the count after the painter has moved into the view.
    std::shared_ptr<int> layouts = std::make_shared<int>(0);
};

// Heights run from 20 to 109 in a scattered but repeatable order: rows 0 to 3 get 20, 57, 94 and
// 41. They average about 64, more than twice the estimate, so an uncorrected estimate shows up as
// a clear shift.
std::vector<int> mixedHeights(int count) {
    std::vector<int> heights(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        heights[size_t(i)] = 20 + (i * 37) % 90;
    return heights;
}

struct ViewFixture {
    explicit ViewFixture(std::vector<int> heights, Motion motion = Motion::reduced)
        : model(std::move(heights)) {
        auto counting = std::make_unique<CountingPainter>();
        // Taken before the move below, after which the painter belongs to the view.
        layouts = counting->layouts;
        view = std::make_unique<VirtualRowView>(std::move(counting),
                                                std::make_shared<FixedMotionPreference>(motion));
        view->setModel(&model);
        view->resize(400, 300);
        view->show();
        view->layOutVisibleRows();
    }

    int centreOffset(int row) const {
        // 0 means centred and a positive value means too low. Callers allow 1 px, since whole
        // pixels cannot always be halved evenly.
        return view->rowRect(row).center().y() - view->viewport()->rect().center().y();
    }

    TallRows model;
    std::shared_ptr<int> layouts;
    std::unique_ptr<VirtualRowView> view;
};

} // namespace

// Compares the index with a plain running sum after 500 random changes. The fixed seed makes a
// failure repeatable, and about one row in five starts with height 0.
TEST(RowHeights, AgreesWithPlainSums) {
    std::mt19937 rng(7);
    std::vector<int> plain(1000);
    for (int& h : plain)
        h = int(rng() % 5 == 0 ? 0 : rng() % 50);
    RowHeights tree(int(plain.size()), [&](int row) { return plain[size_t(row)]; });
    for (int change = 0; change < 500; ++change) {
        const int row = int(rng() % plain.size());
        plain[size_t(row)] = int(rng() % 60);
        tree.setHeight(row, plain[size_t(row)]);
    }
    qint64 sum = 0;
    for (int row = 0; row < int(plain.size()); ++row) {
        ASSERT_EQ(tree.offset(row), sum) << "row " << row;
        // Tries every pixel of the row. A row of height 0 skips this loop, so the offset it shares
        // with its successor must be reported as a later row.
        for (int y = 0; y < plain[size_t(row)]; ++y)
            ASSERT_EQ(tree.rowAt(sum + y), row) << "y " << sum + y;
        sum += plain[size_t(row)];
    }
    EXPECT_EQ(tree.total(), sum);
}

TEST(RowHeights, Edges) {
    const RowHeights none(0, [](int) { return 10; });
    // With no rows there is nothing to clamp to, so the answer is -1; with rows, offsets outside
    // the range clamp to the first or last one.
    EXPECT_EQ(none.rowAt(0), -1);
    EXPECT_EQ(none.total(), 0);

    RowHeights rows(3, [](int row) { return row == 1 ? -5 : 10; }); // negative stored as 0
    EXPECT_EQ(rows.height(1), 0);
    EXPECT_EQ(rows.rowAt(-1), 0);
    // Row 0 covers 0 to 9, row 1 is empty, and row 2 covers 10 to 19.
    EXPECT_EQ(rows.rowAt(10), 2) << "an empty row holds no offset";
    EXPECT_EQ(rows.rowAt(1000), 2);
}

TEST(VirtualRowView, LaysOutOnlyTheRowsNearTheViewport) {
    ViewFixture f(mixedHeights(50'000));
    const int laidOut = *f.layouts;
    EXPECT_GT(laidOut, 0);
    // 300 px plus 150 on each side is 600 px, which holds about 30 rows even at the smallest
    // height of 20.
    EXPECT_LT(laidOut, 40) << "300 px of rows of 20 to 110 px, half a viewport on each side";
    EXPECT_TRUE(f.view->hasExactHeight(0));
    EXPECT_FALSE(f.view->hasExactHeight(49'999));
    // The range is the sum of exact heights above and estimates below.
    EXPECT_EQ(f.view->verticalScrollBar()->maximum(),
              f.view->heights().total() - f.view->viewport()->height());

    f.view->viewport()->repaint();
    EXPECT_EQ(*f.layouts, laidOut) << "painting reuses the cached layouts";
}

TEST(VirtualRowView, ExactHeightsAboveKeepTheTopRowInPlace) {
    ViewFixture f(mixedHeights(10'000));
    f.view->scrollToRow(5000, QAbstractItemView::PositionAtTop, false);
    const int top = f.view->rowAt(QPoint(0, 0));
    const int before = f.view->rowRect(top).top();
    // Makes sure there are estimates left above the viewport; otherwise the loop below would
    // change nothing.
    ASSERT_FALSE(f.view->hasExactHeight(100));

    for (int row = 100; row < 4000; row += 3)
        f.view->layoutOf(row); // estimates of 30 become 20..110 above the viewport
    // The rows above grew or shrank, so the scroll value must have moved by the same amount to
    // keep this row still.
    EXPECT_EQ(f.view->rowAt(QPoint(0, 0)), top);
    EXPECT_EQ(f.view->rowRect(top).top(), before);

    f.view->verticalScrollBar()->setValue(f.view->verticalScrollBar()->value() - 200);
    const int upper = f.view->rowAt(QPoint(0, 0));
    const int upperTop = f.view->rowRect(upper).top();
    f.view->layOutVisibleRows(); // rows half a screen above turn exact
    EXPECT_EQ(f.view->rowRect(upper).top(), upperTop);
}

TEST(VirtualRowView, CentresARowFarBelow) {
    ViewFixture f(mixedHeights(50'000));
    f.view->scrollToRow(30'000, QAbstractItemView::PositionAtCenter, false);
    // Reached although nearly all the 30,000 rows above are still estimates; their heights move
    // the scroll value, not the row's place on screen.
    EXPECT_LE(std::abs(f.centreOffset(30'000)), 1);
    EXPECT_TRUE(f.view->hasExactHeight(30'000));

    // Least movement: a row that shows whole stays; one below comes to the bottom.
    const int value = f.view->verticalScrollBar()->value();
    // Row 30,000 is 50 px high and centred, and row 30,001 is 87 px, so it ends near 262 and fits
    // within the 300 px.
    f.view->scrollToRow(30'001, QAbstractItemView::EnsureVisible, false);
    EXPECT_EQ(f.view->verticalScrollBar()->value(), value);
    f.view->scrollToRow(30'040, QAbstractItemView::EnsureVisible, false);
    EXPECT_EQ(f.view->rowRect(30'040).bottom(), f.view->viewport()->rect().bottom());

    f.view->scrollToRow(50'000, QAbstractItemView::PositionAtCenter, false); // out of range
    EXPECT_EQ(f.view->rowRect(30'040).bottom(), f.view->viewport()->rect().bottom());
}

TEST(VirtualRowView, GlidesUnderFullMotion) {
    ViewFixture f(mixedHeights(20'000), Motion::full);
    f.view->scrollToRow(15'000, QAbstractItemView::PositionAtCenter, true);
    EXPECT_TRUE(f.view->isGliding());
    // The glide has started but not jumped: the bar is still near the top right after the call.
    EXPECT_LT(f.view->verticalScrollBar()->value(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(!f.view->isGliding(), 5 * kFollowScrollMs);
    // Rows turn exact on the way, so the end point has to be corrected during the glide to land in
    // the centre.
    EXPECT_LE(std::abs(f.centreOffset(15'000)), 1);

    // A wheel scroll by the user stops a glide where it is.
    f.view->scrollToRow(100, QAbstractItemView::PositionAtCenter, true);
    // An angle of 120 is one notch of an ordinary wheel. It goes to the viewport, where a scroll
    // area receives its wheel events.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.view->viewport(), &wheel);
    EXPECT_FALSE(f.view->isGliding());
}

TEST(VirtualRowView, DataChangesRelayOutOnlyForLayoutRoles) {
    ViewFixture f(mixedHeights(100));
    const int laidOut = *f.layouts;
    f.model.touchBadge(2);
    f.view->layOutVisibleRows();
    EXPECT_EQ(*f.layouts, laidOut) << "a role that does not change layout only repaints";

    f.model.setHeight(2, 200);
    f.view->layOutVisibleRows();
    // Exactly one more layout: row 2 is done again and its neighbours, which merely move, keep
    // theirs.
    EXPECT_EQ(*f.layouts, laidOut + 1);
    EXPECT_EQ(f.view->rowRect(2).height(), 200);
    // QRect::bottom() is the last pixel inside the rectangle, so the next row starts one below it.
    EXPECT_EQ(f.view->rowRect(3).top(), f.view->rowRect(2).bottom() + 1);
}

TEST(VirtualRowView, AWidthChangeEstimatesAgainAndKeepsTheTopRow) {
    ViewFixture f(mixedHeights(10'000));
    f.view->scrollToRow(4000, QAbstractItemView::PositionAtTop, false);
    const int laidOut = *f.layouts;
    f.view->resize(600, 300);
    f.view->layOutVisibleRows();
    // Heights depend on the width, so they are worked out afresh; row 4000 must stay the anchor
    // while the rows above it return to estimates.
    EXPECT_EQ(f.view->rowAt(QPoint(0, 0)), 4000);
    EXPECT_EQ(f.view->rowRect(4000).top(), 0);
    EXPECT_GT(*f.layouts, laidOut) << "the rows in view are laid out at the new width";
    EXPECT_FALSE(f.view->hasExactHeight(100));
}

TEST(VirtualRowView, AModelResetStartsAtTheTop) {
    ViewFixture f(mixedHeights(1000));
    f.view->scrollToRow(900, QAbstractItemView::PositionAtTop, false);
    // Three rows of 20, 57 and 94 px make 171, less than the 300 px viewport, so there is nothing
    // to scroll and y 299 lies below them. The view answers -1 there, where RowHeights would clamp
    // to the last row.
    TallRows fewer(mixedHeights(3));
    f.view->setModel(&fewer);
    f.view->layOutVisibleRows();
    EXPECT_EQ(f.view->heights().count(), 3);
    EXPECT_EQ(f.view->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(f.view->rowAt(QPoint(0, 0)), 0);
    EXPECT_EQ(f.view->rowAt(QPoint(0, 299)), -1) << "below the last row";
}

TEST(VirtualRowView, RowsAreAccessibleListItems) {
    ViewFixture f(mixedHeights(50));
    f.model.selected = 2;
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(f.view.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->role(), QAccessible::List);
    // Counts all rows of the model, including those far below the viewport that have not been laid
    // out.
    ASSERT_EQ(view->childCount(), 50);

    QAccessibleInterface* row = view->child(2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::ListItem);
    EXPECT_EQ(row->text(QAccessible::Name), "Row 2");
    EXPECT_TRUE(row->state().selected);
    EXPECT_EQ(view->indexOfChild(row), 2);
    EXPECT_FALSE(view->child(3)->state().selected);
    // Row 3 is odd and so not pressable, and it offers no action at all.
    EXPECT_TRUE(view->child(3)->actionInterface()->actionNames().isEmpty());

    QList<int> clicked;
    QObject::connect(f.view.get(), &QAbstractItemView::clicked,
                     [&](const QModelIndex& index) { clicked << index.row(); });
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Asking for the press anyway must do nothing, so row 2 is the one click recorded.
    view->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked, QList<int>{2});
}

TEST(VirtualRowView, AClickReportsTheRowUnderIt) {
    ViewFixture f(mixedHeights(50));
    QList<int> clicked;
    QObject::connect(f.view.get(), &QAbstractItemView::clicked,
                     [&](const QModelIndex& index) { clicked << index.row(); });
    // rowRect() is in viewport coordinates, so the click is sent to the viewport and not to the
    // view around it.
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, f.view->rowRect(1).center());
    EXPECT_EQ(clicked, QList<int>{1});
}
