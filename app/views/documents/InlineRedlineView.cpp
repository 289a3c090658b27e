/*
 * Measures, lays out and paints the paragraphs of the inline redline. A row gets a cheap height
 * from estimatedHeight(), and an exact one from layOut(), whose result the painting and the hit
 * tests then read. The estimate and the layout add up the same paddings, so a new spacing has to
 * go into both. Positions in a layout are relative to the row, and paint() moves them to the row's
 * place.
 */
#include "views/documents/InlineRedlineView.h"

#include "views/common/TextStyles.h"

#include <QPainter>
#include <cmath>

namespace vellumet::views {

namespace {

// The measured form of one row. It keeps the content and fonts beside the text layout, so painting
// and textAt() need not fetch or measure them again.
struct ParagraphLayout : RowLayout {
    QRect box; // the paragraph, padding included (row coordinates)
    InlineParagraph content;
    QFont captionFont;
    int captionHeight = 0; // 0 without a caption line
    QFont font;
    int textHeight = 0;
    std::unique_ptr<QTextLayout> text;

    // Below the caption line if there is one, else directly under the top padding.
    QPoint textTopLeft() const {
        return box.topLeft() +
               QPoint(kParagraphPaddingH,
                      kParagraphPaddingV + (captionHeight ? captionHeight + kCaptionSpacing : 0));
    }
};

// The column's left edge and width (its padding inside).
std::pair<int, int> column(int width) {
    // A view 1000 wide gives a column of 820 starting at 90; one 600 wide gives the full 600
    // starting at 0.
    const int columnWidth = std::min(width, kInlineColumnWidth);
    return {(width - columnWidth) / 2, columnWidth};
}

// At the full column width this is 820 - 56 - 16 = 748. The floor of 1 keeps a very narrow view
// from giving a zero or negative width, which estimatedHeight() divides by.
int paragraphTextWidth(int width) {
    return std::max(column(width).second - 2 * kInlinePaddingH - 2 * kParagraphPaddingH, 1);
}

// Spacing and list padding around paragraph `row` of `count`.
int above(int row) {
    // Only the first row has space above it; the gap between paragraphs belongs to the row over
    // it. A single paragraph gets the column's padding on both sides.
    return row == 0 ? kInlinePaddingV : 0;
}
int below(int row, int count) {
    return row == count - 1 ? kInlinePaddingV : kParagraphSpacing;
}

} // namespace

// Guesses the height from the number of characters and the average character width, without laying
// out text.
int InlinePainter::estimatedHeight(const QWidget& view, const QModelIndex& index, int width) const {
    const RedlineParagraph& p = paragraphs_->paragraphAt(index.row());
    const EstimateFonts& fonts = estimateFonts(view.font());
    qsizetype chars = 0;
    for (const Segment& segment : p.segments)
        chars += segment.text.size();
    const double charWidth = p.isHeading ? fonts.title3Char : fonts.bodyChar;
    const int line = p.isHeading ? fonts.title3Line : fonts.bodyLine;
    // Text that fills 2.3 widths, waste included, counts as 3 lines with 2 gaps between them. An
    // empty paragraph still counts as one line.
    const int lines = std::max(
        1, int(std::ceil(chars * charWidth * kEstimatedWrapWaste / paragraphTextWidth(width))));
    const int caption = p.label || p.note ? fonts.caption2Line + kCaptionSpacing : 0;
    return above(index.row()) + 2 * kParagraphPaddingV + caption + lines * line +
           (lines - 1) * kInlineLineSpacing + below(index.row(), paragraphs_->rowCount());
}

std::unique_ptr<RowLayout> InlinePainter::layOut(const QWidget& view, const QModelIndex& index,
                                                 int width) const {
    auto layout = std::make_unique<ParagraphLayout>();
    layout->content = paragraphs_->paragraph(index.row());
    layout->font = layout->content.heading
                       ? textFont(TextStyle::title3, view.font(), QFont::DemiBold)
                       : textFont(TextStyle::body, view.font());
    // Uses the same width as the estimate and also fills in textHeight, which the box height below
    // depends on.
    layout->text = layOutText(layout->content.text, layout->font, view.palette(),
                              paragraphTextWidth(width), kInlineLineSpacing, &layout->textHeight);
    layout->captionFont = textFont(TextStyle::caption2, view.font());
    // Left at 0 without a caption; the other methods take 0 to mean that there is no caption line.
    if (layout->content.hasCaption())
        layout->captionHeight = QFontMetrics(layout->captionFont).height();
    const auto [left, columnWidth] = column(width);
    const int boxHeight = 2 * kParagraphPaddingV + layout->textHeight +
                          (layout->captionHeight ? layout->captionHeight + kCaptionSpacing : 0);
    // In a view 1000 wide the box starts at 90 + 28 = 118 and is 820 - 56 = 764 wide, which leaves
    // 748 for the text after its own padding.
    layout->box = QRect(left + kInlinePaddingH, above(index.row()),
                        std::max(columnWidth - 2 * kInlinePaddingH, 1), boxHeight);
    // The row is taller than its box by the spacing around it, so a click in the gap hits the row
    // but not the paragraph.
    layout->height = above(index.row()) + boxHeight + below(index.row(), paragraphs_->rowCount());
    return layout;
}

void InlinePainter::paint(QPainter& painter, const QWidget& view, const QModelIndex& index,
                          const RowLayout& rowLayout, const QRect& rect) const {
    // The cast holds only for layouts made by layOut() of this class.
    const auto& layout = static_cast<const ParagraphLayout&>(rowLayout);
    const QPalette& palette = view.palette();
    const QRect box = layout.box.translated(rect.topLeft());
    // Tint and frame are drawn first, so the text lies on top. Saving the painter keeps the
    // antialiasing, pen and brush from leaking into what follows.
    if (paragraphs_->isSelected(index.row())) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(resolved(WindowColor::accent, palette, kSelectedTintOpacity));
        painter.drawRoundedRect(box, kParagraphRadius, kParagraphRadius);
        painter.setPen(QPen(resolved(WindowColor::accent, palette), kParagraphFrameWidth));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path, so moving the path in by 1.5 / 2 = 0.75 keeps the whole
        // line within the box.
        const double inset = kParagraphFrameWidth / 2; // stroked inside the paragraph
        painter.drawRoundedRect(QRectF(box).adjusted(inset, inset, -inset, -inset),
                                kParagraphRadius, kParagraphRadius);
        painter.restore();
    }
    if (layout.captionHeight) {
        painter.setFont(layout.captionFont);
        const QFontMetrics metrics(layout.captionFont);
        int x = box.left() + kParagraphPaddingH;
        // drawText() with a point takes the baseline, not the top, hence the ascent.
        const int baseline = box.top() + kParagraphPaddingV + metrics.ascent();
        if (layout.content.caption) {
            painter.setPen(resolved(WindowColor::tertiary, palette));
            painter.drawText(QPoint(x, baseline), *layout.content.caption);
            // Moves on only when a label was drawn, so a note without one starts at the left
            // padding.
            x += metrics.horizontalAdvance(*layout.content.caption) + kCaptionItemSpacing;
        }
        if (layout.content.note) {
            painter.setPen(resolved(WindowColor::moved, palette));
            painter.drawText(QPoint(x, baseline), *layout.content.note);
        }
    }
    painter.setPen(palette.color(QPalette::Text));
    // The search text is read at paint time, so a new search needs a repaint but no new layout.
    drawText(painter, *layout.text, layout.textTopLeft() + rect.topLeft(),
             paragraphs_->app()->search(), palette);
}

QRect InlinePainter::clickArea(const RowLayout& rowLayout, int) const {
    return static_cast<const ParagraphLayout&>(rowLayout).box;
}

// A point anywhere in the box counts, the caption and padding included, but the rectangle returned
// covers the text alone.
std::optional<RowText> InlinePainter::textAt(const RowLayout& rowLayout, QPoint point) const {
    const auto& layout = static_cast<const ParagraphLayout&>(rowLayout);
    if (!layout.box.contains(point))
        return std::nullopt;
    return RowText{.rect =
                       QRect(layout.textTopLeft(),
                             QSize(layout.box.width() - 2 * kParagraphPaddingH, layout.textHeight)),
                   .text = layout.content.text,
                   .font = layout.font};
}

// Makes the paragraphs here and passes them on, so that the view and its painter share one model.
// RedlineRowView becomes its parent and so its owner.
InlineRedlineView::InlineRedlineView(models::AppModel* model,
                                     std::shared_ptr<const MotionPreference> motion,
                                     QWidget* parent)
    : InlineRedlineView(new InlineParagraphs(model), std::move(motion), parent) {}

InlineRedlineView::InlineRedlineView(InlineParagraphs* paragraphs,
                                     std::shared_ptr<const MotionPreference> motion,
                                     QWidget* parent)
    : RedlineRowView(paragraphs, std::make_unique<InlinePainter>(paragraphs), std::move(motion),
                     FirstShow::stay, parent) {}

} // namespace vellumet::views
