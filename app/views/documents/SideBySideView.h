#pragma once

// The side-by-side view: the shown comparison as two aligned columns, the
// original on the left and the revised document on the right, one row per
// comparison row, under a column header ("Original", "Revised") and a
// divider. The header is painted by the view itself, so assistive
// technology meets no element for it: the rows name their sides. Rows with a change carry their
// kind's tint and leading bar; the selected change's rows are framed in the accent colour. Built on
// RedlineRowView: clicks select, a new selection glides to the middle, and
// the selection present when the view first shows is centred at once.
// Each comparison gets a view of its own; the view keeps the comparison it
// was given.

#include "views/documents/RedlineRowView.h"

#include <QWidget>

namespace vellumet::views {

// Cell metrics, in device-independent pixels.
inline constexpr int kCellPaddingH = 14;
inline constexpr int kCellPaddingV = 6;
inline constexpr int kCellLineSpacing = 3; // between the meta line and the text
inline constexpr int kMetaSpacing = 6;
inline constexpr int kLeadingBarWidth = 3;
inline constexpr int kRowListPaddingV = 8;
inline constexpr double kRowFrameWidth = 2;
inline constexpr double kRowFrameRadius = 4;
// The divider between the cells: the secondary colour, faint.
inline constexpr double kCellDividerOpacity = 0.2;

class SideBySidePainter : public RedlinePainter {
public:
    explicit SideBySidePainter(const SideBySideRows* rows) : rows_(rows) {}

    int estimatedHeight(const QWidget& view, const QModelIndex& index, int width) const override;
    std::unique_ptr<RowLayout> layOut(const QWidget& view, const QModelIndex& index,
                                      int width) const override;
    void paint(QPainter& painter, const QWidget& view, const QModelIndex& index,
               const RowLayout& layout, const QRect& rect) const override;
    std::optional<RowText> textAt(const RowLayout& layout, QPoint point) const override;

private:
    const SideBySideRows* rows_;
};

class SideBySideView : public QWidget {
    Q_OBJECT

public:
    SideBySideView(models::AppModel* model, models::ComparisonRef comparison,
                   std::shared_ptr<const MotionPreference> motion, QWidget* parent = nullptr);

    RedlineRowView* rowView() const { return rows_; }
    // Where the column header is painted, above the divider.
    QRect columnHeaderRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RedlineRowView* rows_;
};

} // namespace vellumet::views
