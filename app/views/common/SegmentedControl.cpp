/*
 * Paints and runs a segmented picker built from checkable buttons in an exclusive button group.
 * The group holds the choice: the control keeps no index of its own and reads it back from the
 * checked button. The control paints the track, and its child buttons paint themselves on top, the
 * checked one with a raised fill. A user's click and a call to setCurrentIndex both end in a
 * button being checked, which is where the change signal comes from.
 */
#include "views/common/SegmentedControl.h"

#include "views/common/Symbols.h"
#include "views/common/TextStyles.h"
#include "views/common/WindowColors.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace vellumet::views {

namespace {

constexpr int kSymbolSize = 16;
constexpr int kHorizontalPadding = 10;
constexpr int kVerticalPadding = 4;
constexpr int kSpacing = 5;
constexpr int kTrackInset = 2; // between the track's edge and the chosen segment
constexpr qreal kTrackRadius = 7;
// The track's radius less the inset, 7 - 2 = 5, so the corners of the chosen segment run parallel
// to the track's.
constexpr qreal kSegmentRadius = 5;
// The track is the text colour this faint; the chosen segment stands on the
// base colour with an outline this faint.
constexpr double kTrackOpacity = 0.08;
constexpr double kOutlineOpacity = 0.18;

} // namespace

SegmentButton::SegmentButton(const QString& title, const QString& symbolName, QWidget* parent)
    : QAbstractButton(parent), symbolName_(symbolName) {
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    // Tab reaches a segment, but a click does not take the keyboard focus away from where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SegmentButton::sizeHint() const {
    const QFontMetrics metrics(textFont(TextStyle::body));
    // A name without a symbol takes no room, gap included. paintEvent makes the same test, and the
    // two must agree or the content sits off centre.
    const int symbol = Symbols::exists(symbolName_) ? kSymbolSize + kSpacing : 0;
    // A title 60 pixels wide with a symbol gives 16 + 5 + 60 + 2 * 10 = 101.
    return {symbol + metrics.horizontalAdvance(text()) + 2 * kHorizontalPadding,
            std::max(kSymbolSize, metrics.height()) + 2 * kVerticalPadding};
}

void SegmentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    if (isChecked()) {
        QPainterPath shape;
        // Half a pixel in from the edge, the one-pixel outline falls on whole pixels and is not
        // clipped by the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kSegmentRadius,
                             kSegmentRadius);
        painter.fillPath(shape, p.color(QPalette::Base));
        painter.setPen(QPen(resolved(WindowColor::text, p, kOutlineOpacity), 1));
        painter.drawPath(shape);
    }
    const QColor ink = isEnabled() ? (isChecked() ? resolved(WindowColor::text, p)
                                                  : resolved(WindowColor::secondary, p))
                                   : resolved(WindowColor::tertiary, p);
    // The hint less its padding is the size of symbol, gap and title together, which is then
    // centred as one block.
    const QSize content = sizeHint() - QSize(2 * kHorizontalPadding, 2 * kVerticalPadding);
    int x = (width() - content.width()) / 2;
    if (Symbols::exists(symbolName_)) {
        painter.drawPixmap(x, (height() - kSymbolSize) / 2,
                           Symbols::pixmap(symbolName_, kSymbolSize, ink, devicePixelRatioF()));
        x += kSymbolSize + kSpacing;
    }
    painter.setFont(textFont(TextStyle::body));
    painter.setPen(ink);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

SegmentedControl::SegmentedControl(const QString& title, const QList<Item>& items, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kTrackInset, kTrackInset, kTrackInset, kTrackInset);
    layout->setSpacing(0);
    group_->setExclusive(true);
    for (const Item& item : items) {
        auto* button = new SegmentButton(item.title, item.symbolName, this);
        // The group id is the segment's index, so the ids the group reports can be passed on as
        // they are.
        group_->addButton(button, int(buttons_.size()));
        buttons_.append(button);
        layout->addWidget(button);
    }
    // idClicked follows the user's clicks and not setChecked, which keeps activated silent when
    // the index is set from code. It also fires for a segment already chosen.
    connect(group_, &QButtonGroup::idClicked, this, [this](int index) { emit activated(index); });
    // A change toggles two buttons, the old one off and the new one on; just the second is
    // reported.
    connect(group_, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (checked)
            emit currentIndexChanged(index);
    });
}

int SegmentedControl::currentIndex() const {
    return group_->checkedId();
}

void SegmentedControl::setCurrentIndex(int index) {
    // As -1 is ignored too, a choice once made can be changed but not taken back.
    if (index < 0 || index >= count() || index == currentIndex())
        return;
    // The exclusive group unchecks the previous button, and the toggle emits currentIndexChanged.
    buttons_[index]->setChecked(true);
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), kTrackRadius, kTrackRadius);
    painter.fillPath(track, resolved(WindowColor::text, palette(), kTrackOpacity));
}

} // namespace vellumet::views
