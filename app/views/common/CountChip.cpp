/*
 * Measures and paints a button that shows a number with a title behind it. A setter that changes
 * nothing returns at once; otherwise it renews the accessible texts through describe() and
 * schedules a repaint, and a new count also asks for a new layout. countWidth() is the common
 * measure: both size hints and the shortening of the title start from it, and paintEvent() places
 * the title by the same padding and gap. A click leaves the state alone, since active_ changes
 * only in setActive().
 */
#include "views/common/CountChip.h"

#include "views/common/TextStyles.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace vellumet::views {

namespace {

constexpr int kHorizontalPadding = 7;
constexpr int kVerticalPadding = 4;
constexpr int kSpacing = 4;
constexpr qreal kCornerRadius = 6;

// Measuring and painting both take the font from here; if they differed, the title would be cut at
// the wrong place.
QFont countFont() {
    return textFont(TextStyle::callout, QFont::Bold);
}

QFont titleFont() {
    return textFont(TextStyle::caption);
}

} // namespace

CountChip::CountChip(const QString& title, WindowColor color, QWidget* parent)
    : QAbstractButton(parent), title_(title), color_(color) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tab reaches the chip, but a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Needed here because setCount(0) and setActive(false) return early on a new chip, which would
    // otherwise have no accessible name.
    describe();
}

void CountChip::setCount(int count) {
    if (count == count_)
        return;
    count_ = count;
    describe();
    // The number's width is part of both size hints: going from 9 to 10 needs room for another
    // digit.
    updateGeometry();
    update();
}

void CountChip::setActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    describe();
    update();
}

void CountChip::describe() {
    setAccessibleName(QString::number(count_) + " " + title_);
    setAccessibleDescription(active_ ? QStringLiteral("Shows all changes")
                                     : QStringLiteral("Shows only these"));
}

// The width of the count, the gap after it and the padding on both sides.
int CountChip::countWidth() const {
    // A number 18 pixels wide gives 18 + 4 + 14 = 36; a chip 100 pixels wide then leaves 64 for
    // the title.
    return QFontMetrics(countFont()).horizontalAdvance(QString::number(count_)) + kSpacing +
           2 * kHorizontalPadding;
}

QString CountChip::shownTitle() const {
    return QFontMetrics(titleFont()).elidedText(title_, Qt::ElideRight, width() - countWidth());
}

QSize CountChip::sizeHint() const {
    const QFontMetrics countMetrics(countFont());
    const QFontMetrics titleMetrics(titleFont());
    const int height =
        std::max(countMetrics.height(), titleMetrics.height()) + 2 * kVerticalPadding;
    return {countWidth() + titleMetrics.horizontalAdvance(title_), height};
}

QSize CountChip::minimumSizeHint() const {
    // elidedText() keeps a letter only when it ends short of the room left
    // for it: one pixel more than the letter and the ellipsis.
    const QFontMetrics metrics(titleFont());
    return {countWidth() + metrics.horizontalAdvance(title_.left(1)) +
                metrics.horizontalAdvance(QChar(0x2026)) + 1,
            sizeHint().height()};
}

void CountChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(shape,
                     resolved(color_, palette(), active_ ? kActiveChipOpacity : kChipOpacity));

    const QString count = QString::number(count_);
    const QRect inner = rect().adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding,
                                        -kVerticalPadding);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(countFont());
    // Receives the bounds of the number as drawn. With a width of 18 the title starts at 7 + 18 +
    // 4 = 29, and its 64 pixels end at 93, just before the right padding.
    QRect used;
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, count, &used);
    painter.setFont(titleFont());
    painter.drawText(inner.adjusted(used.width() + kSpacing, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, shownTitle());

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace vellumet::views
