#include "views/main/BusyOverlay.h"

#include "views/common/MiddleElidedLabel.h"
#include "views/common/TextStyles.h"
#include "views/common/WindowColors.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellumet::views {

namespace {

constexpr int kPadding = 24;
constexpr qreal kCornerRadius = 12;
constexpr int kSpacing = 10;
// Wide enough for "Reading <a long file name>…" on two lines.
constexpr int kTitleWidth = 280;
// A file name of the longest kind (255 characters) takes about seven lines;
// past five the panel would cover the window, so the name is shortened.
constexpr int kTitleLines = 5;
// The panel stands on the window colour, almost opaque, as the desktop's
// translucent materials do without a blur behind them.
constexpr double kPanelOpacity = 0.94;
constexpr double kOutlineOpacity = 0.12;

} // namespace

BusyOverlay::BusyOverlay(models::AppModel* model, QWidget* parent)
    : QWidget(parent), model_(model),
      title_(new MiddleElidedLabel(kTitleLines, Qt::AlignHCenter, this)),
      bar_(new QProgressBar(this)), cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // File names rarely have spaces: a name longer than the line breaks
    // anywhere instead of running past the panel's edges.
    title_->setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    title_->setFixedWidth(kTitleWidth);
    title_->setFont(textFont(TextStyle::body));
    bar_->setRange(0, 0);
    bar_->setTextVisible(false);
    bar_->setFixedWidth(kTitleWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    layout->addWidget(bar_, 0, Qt::AlignHCenter);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);

    connect(cancel_, &QPushButton::clicked, model_, &models::AppModel::cancelWork);
    connect(model_, &models::AppModel::busyChanged, this, &BusyOverlay::follow);
    parent->installEventFilter(this);
    follow();
}

void BusyOverlay::follow() {
    const std::optional<QString> busy = model_->busy();
    if (!busy) {
        hide();
        return;
    }
    title_->setText(*busy);
    title_->setAccessibleName(*busy);
    bar_->setAccessibleName(*busy);
    adjustSize();
    centre();
    raise();
    show();
}

void BusyOverlay::centre() {
    // The title's height follows the panel's width.
    QSize size = sizeHint();
    size.setHeight(heightForWidth(size.width()));
    resize(size);
    move((parentWidget()->width() - size.width()) / 2,
         (parentWidget()->height() - size.height()) / 2);
}

bool BusyOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        centre();
    return QWidget::eventFilter(watched, event);
}

void BusyOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius,
                         kCornerRadius);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(kPanelOpacity);
    painter.fillPath(panel, fill);
    painter.setPen(QPen(resolved(WindowColor::text, palette(), kOutlineOpacity), 1));
    painter.drawPath(panel);
}

} // namespace vellumet::views
