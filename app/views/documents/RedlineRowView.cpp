/*
 * The common ground of the redline views: text layout and drawing helpers, and a row view that
 * handles selection, clicks and a read-only editor for copying text. A click only sets the model's
 * selected change; the scrolling follows from the model's signal, so a selection made elsewhere
 * moves the view in the same way. A double click lays the editor over the text, and it is closed
 * as soon as the rows scroll or are rebuilt, or it loses the focus.
 */
#include "views/documents/RedlineRowView.h"

#include "views/common/TextStyles.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

namespace vellumet::views {

// Selection and search affect painting alone, so a change of just these roles keeps the layouts.
// An empty list is Qt's way of saying that anything may have changed, so it counts as a layout
// change.
bool RedlinePainter::changesLayout(const QList<int>& roles) const {
    return std::any_of(roles.begin(), roles.end(),
                       [](int role) { return role != kRowSelectedRole && role != kSearchRole; }) ||
           roles.isEmpty();
}

// Remembers the figures for one font, as rows ask for them again and again. The result refers to
// shared storage that a call with another font overwrites, so copy it if it has to last.
const EstimateFonts& estimateFonts(const QFont& viewFont) {
    static QFont font;
    static EstimateFonts figures;
    static bool known = false;
    if (!known || !(viewFont == font)) {
        const QFontMetricsF body(textFont(TextStyle::body, viewFont));
        const QFontMetricsF title3(textFont(TextStyle::title3, viewFont, QFont::DemiBold));
        // The floor of 1 keeps a font that reports no average width from making each paragraph
        // look one line long.
        figures = EstimateFonts{.bodyChar = std::max(body.averageCharWidth(), 1.0),
                                .bodyLine = int(std::ceil(body.lineSpacing())),
                                .title3Char = std::max(title3.averageCharWidth(), 1.0),
                                .title3Line = int(std::ceil(title3.lineSpacing())),
                                .caption2Line =
                                    QFontMetrics(textFont(TextStyle::caption2, viewFont)).height()};
        font = viewFont;
        known = true;
    }
    return figures;
}

// Breaks the text into lines of the given width and reports the total height, which is at least
// one line of the font, even for empty text.
std::unique_ptr<QTextLayout> layOutText(const StyledRuns& text, const QFont& font,
                                        const QPalette& palette, int width, int leading,
                                        int* height) {
    auto layout = std::make_unique<QTextLayout>(text.text, font);
    layout->setFormats(formatRanges(text, palette));
    QTextOption option;
    // A word longer than the line is broken inside rather than running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    // Keeps the shaped glyphs after the layout ends, so repeated painting does not shape the text
    // again.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(std::max(width, 1));
        // Leading goes between lines only: three lines of height 20 with a leading of 3 sit at 0,
        // 23 and 46 and end at 66.
        if (y > 0)
            y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    *height = std::max(int(std::ceil(y)), QFontMetrics(font).height());
    return layout;
}

void drawText(QPainter& painter, const QTextLayout& layout, QPointF position, const QString& search,
              const QPalette& palette) {
    // Matches are passed as extra formats for this drawing only. They set just a background, so
    // the lines stay where they are.
    QList<QTextLayout::FormatRange> matches;
    if (!search.isEmpty()) {
        QTextCharFormat match;
        match.setBackground(resolved(WindowColor::accent, palette, kMatchOpacity));
        for (const auto& [start, length] : searchMatches(layout.text(), search))
            matches.append({.start = int(start), .length = int(length), .format = match});
    }
    layout.draw(&painter, position, matches);
}

RedlineRowView::RedlineRowView(RedlineRowsModel* rows, std::unique_ptr<RedlinePainter> painter,
                               std::shared_ptr<const MotionPreference> motion, FirstShow firstShow,
                               QWidget* parent)
    : VirtualRowView(std::move(painter), std::move(motion), parent), rows_(rows),
      centreOnShow_(firstShow == FirstShow::centreSelection) {
    // The view owns the model from here on and deletes it as its child.
    rows_->setParent(this);
    setModel(rows_);
    setFrameShape(QFrame::NoFrame);
    connect(rows_->app(), &models::AppModel::selectedChanged, this,
            &RedlineRowView::followSelection);
}

RedlinePainter& RedlineRowView::redlinePainter() const {
    // Holds because the constructor accepts nothing but a RedlinePainter.
    return static_cast<RedlinePainter&>(painter());
}

void RedlineRowView::pressRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    // A row without a change leaves the selection as it is.
    if (const std::optional<int> change = rows_->changeOfRow(row))
        rows_->app()->setSelected(change);
}

void RedlineRowView::paintEvent(QPaintEvent* event) {
    // The first paint comes with the final size, so the middle is right.
    if (centreOnShow_) {
        // Cleared before scrolling, so a paint that the scrolling causes does not centre again. It
        // is spent even if the selection has no row.
        centreOnShow_ = false;
        const int row = rows_->rowOfChange(rows_->app()->selected());
        if (row >= 0)
            scrollToRow(row, PositionAtCenter, false);
    }
    VirtualRowView::paintEvent(event);
}

// The row under the point, or -1 when the point misses the painter's click area, such as in the
// gap between paragraphs. The area is in row coordinates, so the row's origin is subtracted.
int RedlineRowView::clickedRow(QPoint point) {
    const int row = rowAt(point);
    if (row < 0)
        return -1;
    const RowLayout* layout = layoutOf(row);
    const QRect rect = rowRect(row);
    return redlinePainter().clickArea(*layout, rect.width()).contains(point - rect.topLeft()) ? row
                                                                                              : -1;
}

void RedlineRowView::mousePressEvent(QMouseEvent* event) {
    // Another button sets -1, which also cancels a press still remembered.
    pressedRow_ = event->button() == Qt::LeftButton ? clickedRow(event->position().toPoint()) : -1;
    VirtualRowView::mousePressEvent(event);
}

void RedlineRowView::mouseReleaseEvent(QMouseEvent* event) {
    // Taken and cleared before the base class runs, so each press is used at most once. Pressing
    // on row 4 and releasing on row 5 selects nothing.
    const int pressed = pressedRow_;
    pressedRow_ = -1;
    VirtualRowView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && pressed >= 0 &&
        clickedRow(event->position().toPoint()) == pressed)
        pressRow(pressed);
}

void RedlineRowView::mouseDoubleClickEvent(QMouseEvent* event) {
    VirtualRowView::mouseDoubleClickEvent(event);
    // Uses rowAt() rather than clickedRow(), since textAt() in openEditor() decides whether there
    // is text at the point.
    const int row = rowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && row >= 0)
        openEditor(row, event->position().toPoint());
}

void RedlineRowView::openEditor(int row, QPoint point) {
    // There is at most one editor, and the old one goes even if the new point turns out to have no
    // text.
    closeEditor();
    const RowLayout* layout = layoutOf(row);
    const QRect rect = rowRect(row);
    const std::optional<RowText> text = redlinePainter().textAt(*layout, point - rect.topLeft());
    if (!text)
        return;
    auto* editor = new QTextEdit(viewport());
    editor->setObjectName("CellTextEditor");
    editor->setReadOnly(true);
    editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    editor->setFrameShape(QFrame::NoFrame);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->document()->setDocumentMargin(0);
    editor->setFont(text->font);
    QTextCursor cursor(editor->document());
    const QList<QTextLayout::FormatRange> formats = formatRanges(text->text, palette());
    // Copies the runs in order, with "at" as the end of what is already inserted. For "abcdef"
    // with one range at 2 of length 2 it inserts "ab" plain, "cd" formatted and, after the loop,
    // "ef" plain. This needs ranges that are sorted and do not overlap.
    qsizetype at = 0;
    for (const QTextLayout::FormatRange& range : formats) {
        // The empty format is passed on purpose: without one the cursor would go on in the format
        // of the run before.
        cursor.insertText(text->text.text.mid(at, range.start - at), QTextCharFormat());
        cursor.insertText(text->text.text.mid(range.start, range.length), range.format);
        at = range.start + range.length;
    }
    cursor.insertText(text->text.text.mid(at), QTextCharFormat());
    // A little wider than the laid-out text, so the editor wraps as it did.
    editor->setGeometry(text->rect.translated(rect.topLeft()).adjusted(0, 0, 4, 2));
    // The filter is how Escape and the loss of focus reach this view.
    editor->installEventFilter(this);
    editor->show();
    editor->setFocus(Qt::MouseFocusReason);
    editor_ = editor;
}

void RedlineRowView::closeEditor() {
    if (!editor_)
        return;
    QTextEdit* editor = editor_;
    // The pointer and the filter go before hide(), because hiding a focused editor sends it a
    // FocusOut that would lead back here. The deletion is deferred since this can run inside the
    // editor's own event delivery.
    editor_ = nullptr;
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
}

bool RedlineRowView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_) {
        const bool escape = event->type() == QEvent::KeyPress &&
                            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        // Escape is swallowed and gives the focus back to the rows. On FocusOut the event passes
        // on and the focus stays where the user put it.
        if (escape || event->type() == QEvent::FocusOut) {
            closeEditor();
            if (escape)
                setFocus(Qt::OtherFocusReason);
            return escape;
        }
    }
    return VirtualRowView::eventFilter(watched, event);
}

void RedlineRowView::scrollContentsBy(int dx, int dy) {
    // The editor is placed over one position of its row, so it closes before the rows move.
    closeEditor();
    VirtualRowView::scrollContentsBy(dx, dy);
}

void RedlineRowView::rowsRebuilt() {
    // The editor holds a copy of the old row's text, which may no longer match the new rows.
    closeEditor();
}

void RedlineRowView::followSelection() {
    // A selection without a row here leaves the scroll position alone. Unlike the centring at
    // first paint, this scroll is asked to be animated.
    const int row = rows_->rowOfChange(rows_->app()->selected());
    if (row >= 0)
        scrollToRow(row, PositionAtCenter, true);
}

} // namespace vellumet::views
