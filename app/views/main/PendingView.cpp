/*
 * Paints a dashed frame with the object's name centred in it.
 */
#include "views/main/PendingView.h"

#include "views/common/TextStyles.h"
#include "views/common/WindowColors.h"

#include <QPainter>

namespace vellumet::views {

PendingView::PendingView(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setAccessibleName(name);
}

void PendingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(resolved(WindowColor::tertiary, palette()), 1, Qt::DashLine));
    // The right and bottom edges move in one pixel further because QPainter draws a one-pixel
    // outline at x + width and y + height.
    painter.drawRect(rect().adjusted(4, 4, -5, -5));
    painter.setFont(textFont(TextStyle::callout));
    painter.setPen(resolved(WindowColor::secondary, palette()));
    painter.drawText(rect(), Qt::AlignCenter, objectName());
}

} // namespace vellumet::views
