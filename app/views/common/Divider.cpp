#include "views/common/Divider.h"

#include "views/common/WindowColors.h"

#include <QPainter>

namespace vellumet::views {

namespace {

// As faint as the desktop's separators over the window colour.
constexpr double kDividerOpacity = 0.15;

} // namespace

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), resolved(WindowColor::text, palette(), kDividerOpacity));
}

} // namespace vellumet::views
