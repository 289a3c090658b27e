/*
 * Shows one side's file as a painted panel and reports the user's wishes through two signals,
 * without opening a file itself. Two states decide the painting: content_, replaced as a whole by
 * setContent(), and targeted_, driven by drags. Entering with a usable drag sets targeted_;
 * leaving or dropping clears it. A drop does not alter what the slot shows: the receiver of
 * filesDropped() has to call setContent() for that.
 */
#include "views/common/DropSlotWidget.h"

#include "views/common/MiddleElidedLabel.h"
#include "views/common/SymbolView.h"
#include "views/common/TextStyles.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellumet::views {

namespace {

constexpr int kSymbolSize = 42;
constexpr int kSpacing = 10;
constexpr int kPadding = 22;
constexpr int kMinimumHeight = 210;
// The empty fill and the resting border, as fractions of the secondary colour.
constexpr double kRestingFill = 0.06;
constexpr double kRestingStroke = 0.35;
constexpr double kTargetedFill = 0.12;
constexpr qreal kMiterLimit = 10;

} // namespace

// Looks only at the URL's scheme, so folders and paths that do not exist pass too. The result is
// empty when nothing qualifies, which both drag handlers take as a refusal.
QList<QUrl> localFiles(const QList<QUrl>& urls) {
    QList<QUrl> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            files << url;
    return files;
}

DropSlotWidget::DropSlotWidget(WindowColor symbolTint, QWidget* parent)
    : QWidget(parent), symbol_(new SymbolView({}, symbolTint, kSymbolSize, this)),
      title_(new QLabel(this)), name_(new MiddleElidedLabel(2, Qt::AlignHCenter, this)),
      info_(new QLabel(this)), hint_(new QLabel(this)), button_(new QPushButton(this)) {
    setAcceptDrops(true);
    setMinimumHeight(kMinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    title_->setFont(textFont(TextStyle::title3, QFont::DemiBold));
    name_->setFont(textFont(TextStyle::callout));
    info_->setFont(textFont(TextStyle::caption));
    hint_->setFont(textFont(TextStyle::callout));
    for (QLabel* label : {title_, info_, hint_}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
    }
    info_->setWordWrap(true);
    hint_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);
    // This stretch and the one at the end share the spare height, keeping the group centred
    // vertically.
    layout->addStretch(1);
    layout->addWidget(symbol_, 0, Qt::AlignHCenter);
    layout->addWidget(title_);
    layout->addWidget(name_);
    layout->addWidget(info_);
    layout->addWidget(hint_);
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // One signal is passed straight on as the other, so whoever listens decides how a file is
    // chosen.
    connect(button_, &QPushButton::clicked, this, &DropSlotWidget::chooseRequested);
    applyColors();
}

// The name alone decides between the two looks: empty shows the hint, otherwise the name and info
// appear. Hidden labels take no room in the layout, so the group closes up. The dashed flag is
// taken as given, not derived from the name, so the caller has to keep the two in step.
void DropSlotWidget::setContent(const SlotContent& content) {
    content_ = content;
    const bool loaded = !content.name.isEmpty();
    symbol_->setSymbolName(content.symbol);
    title_->setText(content.title);
    name_->setText(content.name);
    info_->setText(content.info);
    hint_->setText(content.hint);
    name_->setVisible(loaded);
    info_->setVisible(loaded);
    hint_->setVisible(!loaded);
    button_->setText(content.buttonTitle);
    setAccessibleName(content.accessibleLabel);
    // The border is painted by the slot itself, so a changed dashed flag needs a repaint of its
    // own.
    update();
}

void DropSlotWidget::setTargeted(bool targeted) {
    if (targeted == targeted_)
        return;
    targeted_ = targeted;
    update();
}

void DropSlotWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    // Stroked along the inside of the edge: the line's centre lies half its
    // width in, so nothing of it is clipped.
    const qreal inset = kSlotLineWidth / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kSlotCornerRadius,
                         kSlotCornerRadius);
    painter.fillPath(shape, targeted_ ? resolved(WindowColor::accent, p, kTargetedFill)
                                      : resolved(WindowColor::secondary, p, kRestingFill));
    // Flat caps keep each dash at its set length; square or round ones would add half a line width
    // at both ends and eat into the gaps.
    QPen pen(targeted_ ? resolved(WindowColor::accent, p)
                       : resolved(WindowColor::secondary, p, kRestingStroke),
             kSlotLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(kMiterLimit);
    if (content_.dashed)
        pen.setDashPattern({kSlotDash / kSlotLineWidth, kSlotGap / kSlotLineWidth});
    painter.strokePath(shape, pen);
}

void DropSlotWidget::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void DropSlotWidget::applyColors() {
    setTextColor(info_, WindowColor::secondary);
    setTextColor(hint_, WindowColor::secondary);
}

void DropSlotWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (localFiles(event->mimeData()->urls()).isEmpty()) {
        // An ignored drag is offered to the parent widgets, and this slot stays untargeted.
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setTargeted(true);
}

void DropSlotWidget::dragLeaveEvent(QDragLeaveEvent* event) {
    setTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void DropSlotWidget::dropEvent(QDropEvent* event) {
    // Qt sends no leave event after a drop, so the highlight must be cleared here, before the
    // early return for a refused drop.
    setTargeted(false);
    // Filtered again from the drop's own data, which keeps the signal's promise of at least one
    // local file.
    const QList<QUrl> files = localFiles(event->mimeData()->urls());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(files);
}

} // namespace vellumet::views
