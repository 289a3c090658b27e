#pragma once

// The inline redline: AppModel.redline as one continuous document, one
// paragraph per redline paragraph, in a centred column at most
// kInlineColumnWidth wide. A changed paragraph may carry a caption line
// (its label, then its note in green) above its text; the selected
// change's paragraph is tinted and framed in the accent colour. Built on
// RedlineRowView: a click on a paragraph with a change selects it, a new
// selection glides to the middle, and nothing scrolls when the view first
// shows. A new redline rebuilds the paragraphs. Paragraphs announce their
// label only (no button or selected trait).

#include "views/documents/RedlineRowView.h"

namespace vellumet::views {

// The column, its padding included.
inline constexpr int kInlineColumnWidth = 820;
inline constexpr int kInlinePaddingH = 28;
inline constexpr int kInlinePaddingV = 18;
inline constexpr int kParagraphSpacing = 10;
inline constexpr int kParagraphPaddingH = 8;
inline constexpr int kParagraphPaddingV = 3;
inline constexpr int kCaptionSpacing = 2;     // between the caption line and the text
inline constexpr int kCaptionItemSpacing = 6; // between the label and the note
inline constexpr int kInlineLineSpacing = 3;
inline constexpr double kParagraphFrameWidth = 1.5;
inline constexpr double kParagraphRadius = 6;

class InlinePainter : public RedlinePainter {
public:
    explicit InlinePainter(const InlineParagraphs* paragraphs) : paragraphs_(paragraphs) {}

    int estimatedHeight(const QWidget& view, const QModelIndex& index, int width) const override;
    std::unique_ptr<RowLayout> layOut(const QWidget& view, const QModelIndex& index,
                                      int width) const override;
    void paint(QPainter& painter, const QWidget& view, const QModelIndex& index,
               const RowLayout& layout, const QRect& rect) const override;
    QRect clickArea(const RowLayout& layout, int width) const override;
    std::optional<RowText> textAt(const RowLayout& layout, QPoint point) const override;

private:
    const InlineParagraphs* paragraphs_;
};

class InlineRedlineView : public RedlineRowView {
    Q_OBJECT

public:
    InlineRedlineView(models::AppModel* model, std::shared_ptr<const MotionPreference> motion,
                      QWidget* parent = nullptr);

private:
    InlineRedlineView(InlineParagraphs* paragraphs, std::shared_ptr<const MotionPreference> motion,
                      QWidget* parent);
};

} // namespace vellumet::views
