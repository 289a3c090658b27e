/*
 * Draws the parts of a list row and works out how text fits into it. Text is measured with the
 * same font it is drawn in, and a text too wide is elided before it reaches the painter. The
 * functions that change the painter's font, pen or render hints save and restore it, so callers
 * can mix them freely within one row.
 */
#include "views/common/RowPainting.h"

#include "views/common/Symbols.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>

namespace vellumet::views {

namespace {

constexpr qreal kSelectionCornerRadius = 5;
// The selection fill's opacity of the accent: the row's own colours stay
// legible on it.
constexpr double kSelectionOpacity = 0.28;

} // namespace

void paintRowSelection(QPainter& painter, const QRect& rowRect, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rowRect.adjusted(kRowSelectionInset, 1, -kRowSelectionInset, -1)),
                         kSelectionCornerRadius, kSelectionCornerRadius);
    painter.fillPath(shape, resolved(WindowColor::accent, palette, kSelectionOpacity));
    painter.restore();
}

void drawSymbol(QPainter& painter, const QString& name, const QRect& box, int size,
                const QColor& color) {
    // The pixmap is requested for the device's pixel ratio, so it stays sharp on high-density
    // screens, while the centring below works in logical pixels.
    const QPixmap pixmap =
        Symbols::pixmap(name, size, color, painter.device()->devicePixelRatioF());
    if (pixmap.isNull())
        return;
    painter.drawPixmap(
        QPoint(box.left() + (box.width() - size) / 2, box.top() + (box.height() - size) / 2),
        pixmap);
}

QString fitted(const QString& text, const QFont& font, int width, Qt::TextElideMode mode) {
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(text) <= width
               ? text
               : metrics.elidedText(text, mode, std::max(width, 0));
}

QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines) {
    if (text.isEmpty() || maxLines <= 0)
        return {QString()};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(width, 1));
        // With maxLines 3, the first two lines are stored as wrapped, and the third, reached when
        // two are stored, takes all text from its start onwards.
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest, cut.
            const QFontMetrics metrics(font);
            // Simplifying turns line breaks and runs of spaces in the remainder into single
            // spaces, so that it can be elided as one line.
            lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight,
                                        width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines.isEmpty() ? QStringList{QString()} : lines;
}

int drawValue(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
              const QRect& line, int maxWidth, ValueMark mark) {
    // The marks are set before measuring, so that fitting, the returned width and the drawing
    // share one font.
    QFont styled = font;
    styled.setStrikeOut(mark == ValueMark::struck);
    styled.setUnderline(mark == ValueMark::underlined);
    const QFontMetrics metrics(styled);
    const QString shown = fitted(text, styled, maxWidth);
    const int width = metrics.horizontalAdvance(shown);
    painter.save();
    painter.setFont(styled);
    painter.setPen(color);
    painter.drawText(QRect(line.left(), line.top(), width, line.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter.restore();
    // This is the width of the text as shown, after any cut, so a caller can place what follows
    // directly behind it.
    return width;
}

} // namespace vellumet::views
