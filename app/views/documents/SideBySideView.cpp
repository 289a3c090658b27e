/*
 * Shows the original and revised text of each row in two columns under painted titles. The painter
 * works in stages: a cheap height estimate from character counts, then a real layout with wrapped
 * text, from which painting and double-click lookup both take their positions. Those stages repeat
 * the same paddings and spacings, so a change to one must be made in the others. Selection and
 * search are read while painting and not kept in the layout, so a change in either needs only a
 * repaint.
 */
#include "views/documents/SideBySideView.h"

#include "views/common/Divider.h"
#include "views/common/TextStyles.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace vellumet::views {

namespace {

// Header metrics.
constexpr int kHeaderPaddingH = 16;
constexpr int kHeaderPaddingV = 6;
constexpr int kHeaderRevisedLeading = 16;

// Used both to measure the header and to draw it; the two must agree or the titles would not fit
// their room.
QFont headerFont() {
    return textFont(TextStyle::caption, QFont::DemiBold);
}

// One column of a row, with x relative to the row's left edge. When `content` is absent, `text`
// stays null and `textHeight` 0, so test `content` before using them.
struct CellLayout {
    std::optional<RowCell> content;
    int x = 0;
    int width = 0;
    int textHeight = 0;
    QFont font;
    std::unique_ptr<QTextLayout> text;
};

// The inherited height is top + contentHeight, plus the list's bottom padding on the last row.
// content() leaves both list paddings out, which keeps the tint, bar and frame off them.
struct SideBySideLayout : RowLayout {
    int top = 0; // the list's padding above the first row
    int contentHeight = 0;
    int dividerX = 0;
    int metaHeight = 0;
    QFont metaFont;
    std::optional<WindowColor> kind;
    CellLayout cells[2];

    QRect content(int width) const { return QRect(0, top, width, contentHeight); }
};

QFont cellFont(const QWidget& view, bool heading) {
    return heading ? textFont(TextStyle::body, view.font(), QFont::DemiBold)
                   : textFont(TextStyle::body, view.font());
}

// Never below 1, however narrow the cell, so estimatedHeight() can divide by it.
int textWidth(int cellWidth) {
    return std::max(cellWidth - 2 * kCellPaddingH, 1);
}

// One pixel goes to the divider and an odd one left over to the right cell. Width 801 gives 400,
// divider at 400, 400; width 800 gives 399, divider at 399, 400. The clamps keep both widths at 0
// or more for an empty view.
void cellGeometry(int width, CellLayout (&cells)[2], int* dividerX) {
    const int left = std::max(width - 1, 0) / 2;
    *dividerX = left;
    cells[0].x = 0;
    cells[0].width = left;
    cells[1].x = left + 1;
    cells[1].width = std::max(width - left - 1, 0);
}

// A long location or note is cut at the cell's edge instead of running into the other column.
// Intersecting keeps any clip already set, and the restore at the end frees the body text from
// this one.
void drawMeta(QPainter& painter, const RowCell& cell, const QFont& font, const QPalette& palette,
              QPoint topLeft, int width) {
    painter.save();
    painter.setFont(font);
    painter.setClipRect(QRect(topLeft, QSize(width, QFontMetrics(font).height())),
                        Qt::IntersectClip);
    const QFontMetrics metrics(font);
    int x = topLeft.x();
    const int baseline = topLeft.y() + metrics.ascent();
    // Draws one piece and moves x past it. The gap goes before a piece and only once x has moved,
    // so an empty location leaves no gap at the start of the line.
    const auto piece = [&](const QString& text, WindowColor color) {
        if (x > topLeft.x())
            x += kMetaSpacing;
        painter.setPen(resolved(color, palette));
        painter.drawText(QPoint(x, baseline), text);
        x += metrics.horizontalAdvance(text);
    };
    piece(cell.location, WindowColor::tertiary);
    if (cell.ocr)
        piece(QStringLiteral("OCR"), WindowColor::valueChange);
    if (cell.note)
        piece(*cell.note, WindowColor::moved);
    painter.restore();
}

} // namespace

// Must stay cheap, so no text is laid out. With characters 7 px wide, 100 of them need 100 * 7 *
// 1.08 = 756 px; in a 300 px column that is 2.52, rounded up to 3 lines. Headings are estimated
// with the body figures too.
int SideBySidePainter::estimatedHeight(const QWidget& view, const QModelIndex& index,
                                       int width) const {
    const Row& row = rows_->rowAt(index.row());
    const EstimateFonts& fonts = estimateFonts(view.font());
    // The left column's width stands for both; the right one is at most a pixel wider.
    const int cellText = textWidth(std::max(width - 1, 0) / 2);
    const auto cell = [&](const std::optional<Block>& block) {
        if (!block)
            return 0;
        const double chars = double(block->text.size()) * fonts.bodyChar * kEstimatedWrapWaste;
        // An empty block still counts as one line, as it does in layOutText().
        const int lines = std::max(1, int(std::ceil(chars / cellText)));
        return fonts.caption2Line + kCellLineSpacing + lines * fonts.bodyLine;
    };
    int height = std::max(cell(row.left), cell(row.right)) + 2 * kCellPaddingV;
    // Two separate tests, not a choice: a sole row is both first and last and gets the padding
    // twice.
    if (index.row() == 0)
        height += kRowListPaddingV;
    if (index.row() == rows_->rowCount() - 1)
        height += kRowListPaddingV;
    return height;
}

std::unique_ptr<RowLayout> SideBySidePainter::layOut(const QWidget& view, const QModelIndex& index,
                                                     int width) const {
    SideBySideRow row = rows_->row(index.row());
    auto layout = std::make_unique<SideBySideLayout>();
    layout->top = index.row() == 0 ? kRowListPaddingV : 0;
    layout->kind = row.kindColor;
    layout->metaFont = textFont(TextStyle::caption2, view.font());
    layout->metaHeight = QFontMetrics(layout->metaFont).height();
    cellGeometry(width, layout->cells, &layout->dividerX);
    // The taller cell sets the row's height. An absent cell adds nothing, and its side is left
    // blank.
    int content = 0;
    for (int side = 0; side < 2; ++side) {
        CellLayout& cell = layout->cells[side];
        // `row` is a local copy, so its cells can be moved out; row.left and row.right must not be
        // read after this.
        cell.content = side == 0 ? std::move(row.left) : std::move(row.right);
        if (!cell.content)
            continue;
        cell.font = cellFont(view, cell.content->heading);
        cell.text = layOutText(cell.content->text, cell.font, view.palette(), textWidth(cell.width),
                               0, &cell.textHeight);
        content = std::max(content, layout->metaHeight + kCellLineSpacing + cell.textHeight);
    }
    layout->contentHeight = content + 2 * kCellPaddingV;
    layout->height = layout->top + layout->contentHeight +
                     (index.row() == rows_->rowCount() - 1 ? kRowListPaddingV : 0);
    return layout;
}

// `rowLayout` must come from layOut() above, as the cast is unchecked. The order matters: the tint
// goes down first, then divider and text, and the bar and selection frame last so that nothing
// covers them.
void SideBySidePainter::paint(QPainter& painter, const QWidget& view, const QModelIndex& index,
                              const RowLayout& rowLayout, const QRect& rect) const {
    const auto& layout = static_cast<const SideBySideLayout&>(rowLayout);
    const QPalette& palette = view.palette();
    const QRect row = layout.content(rect.width()).translated(rect.topLeft());
    // Asked of the model now, since the layout may be older than the current selection.
    const bool selected = rows_->isSelected(index.row());
    if (layout.kind)
        painter.fillRect(row, resolved(*layout.kind, palette,
                                       selected ? kSelectedTintOpacity : kRowTintOpacity));
    painter.fillRect(QRect(row.left() + layout.dividerX, row.top(), 1, row.height()),
                     resolved(WindowColor::secondary, palette, kCellDividerOpacity));

    const QString& search = rows_->app()->search();
    for (const CellLayout& cell : layout.cells) {
        if (!cell.content)
            continue;
        const QPoint meta(row.left() + cell.x + kCellPaddingH, row.top() + kCellPaddingV);
        drawMeta(painter, *cell.content, layout.metaFont, palette, meta, textWidth(cell.width));
        // drawMeta() restored the painter, so the pen for the body text has to be set for each
        // cell.
        painter.setPen(palette.color(QPalette::Text));
        drawText(painter, *cell.text,
                 QPointF(meta.x(), meta.y() + layout.metaHeight + kCellLineSpacing), search,
                 palette);
    }

    if (layout.kind)
        painter.fillRect(QRect(row.left(), row.top(), kLeadingBarWidth, row.height()),
                         resolved(*layout.kind, palette));
    if (selected) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(resolved(WindowColor::accent, palette), kRowFrameWidth));
        painter.setBrush(Qt::NoBrush);
        // A pen strokes half its width on each side of the path. Without the inset, the outer half
        // would fall on the neighbouring rows.
        const double inset = kRowFrameWidth / 2; // stroked inside the row
        painter.drawRoundedRect(QRectF(row).adjusted(inset, inset, -inset, -inset), kRowFrameRadius,
                                kRowFrameRadius);
    }
}

// Only x picks the cell: a point on the location line or in the padding still finds that cell's
// text. The divider column belongs to neither cell and gives nothing, as does a side without a
// block.
std::optional<RowText> SideBySidePainter::textAt(const RowLayout& rowLayout, QPoint point) const {
    const auto& layout = static_cast<const SideBySideLayout&>(rowLayout);
    for (const CellLayout& cell : layout.cells) {
        if (!cell.content || point.x() < cell.x || point.x() >= cell.x + cell.width)
            continue;
        // The same offsets paint() uses, so an editor opened on this rectangle covers the drawn
        // text exactly.
        const QRect text(cell.x + kCellPaddingH,
                         layout.top + kCellPaddingV + layout.metaHeight + kCellLineSpacing,
                         textWidth(cell.width), cell.textHeight);
        return RowText{.rect = text, .text = cell.content->text, .font = cell.font};
    }
    return std::nullopt;
}

SideBySideView::SideBySideView(models::AppModel* model, models::ComparisonRef comparison,
                               std::shared_ptr<const MotionPreference> motion, QWidget* parent)
    : QWidget(parent) {
    // The painter and the row view share this one model. It gets no parent here because the row
    // view owns it.
    auto* rows = new SideBySideRows(model, std::move(comparison));
    rows_ = new RedlineRowView(rows, std::make_unique<SideBySidePainter>(rows), std::move(motion),
                               RedlineRowView::FirstShow::centreSelection, this);
    rows_->setObjectName("SideBySideRows");

    // The header has no widget of its own: a label, even a nameless one, is
    // read out by its text. Its room is the layout's top margin.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, columnHeaderRect().height(), 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new Divider(this));
    // The stretch of 1 gives the rows all the height the header margin and the divider leave.
    stack->addWidget(rows_, 1);
    rows_->setFrameShape(QFrame::NoFrame);
}

// The single source of the header's height: the constructor reserves it as the top margin and
// paintEvent() draws inside it.
QRect SideBySideView::columnHeaderRect() const {
    const QFontMetrics metrics(headerFont());
    return QRect(0, 0, width(), metrics.height() + 2 * kHeaderPaddingV);
}

void SideBySideView::paintEvent(QPaintEvent*) {
    // Two titles sharing the width inside the padding, "Revised" a gap
    // further in, each at the leading edge of its half.
    const QRect header = columnHeaderRect().adjusted(kHeaderPaddingH, kHeaderPaddingV,
                                                     -kHeaderPaddingH, -kHeaderPaddingV);
    // At width 800 the padding leaves 768, so each half is (768 - 16) / 2 = 376: "Original" starts
    // at 16 and "Revised" at 16 + 376 + 16 = 408. The clamp gives empty halves when the view is
    // narrower than the gap.
    const int half = std::max(header.width() - kHeaderRevisedLeading, 0) / 2;
    QPainter painter(this);
    painter.setFont(headerFont());
    painter.setPen(resolved(WindowColor::secondary, palette()));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.drawText(QRect(header.left(), header.top(), half, header.height()), flags,
                     QStringLiteral("Original"));
    painter.drawText(
        QRect(header.left() + half + kHeaderRevisedLeading, header.top(), half, header.height()),
        flags, QStringLiteral("Revised"));
}

} // namespace vellumet::views
