/*
 * Paints one named symbol in the middle of the widget, asking for the pixmap anew at each paint
 * with the current palette and pixel ratio; the setters only store a changed value and schedule a
 * repaint.
 */
#include "views/common/SymbolView.h"

#include "views/common/Symbols.h"

#include <QPainter>

namespace vellumet::views {

SymbolView::SymbolView(const QString& symbolName, WindowColor tint, int size, QWidget* parent)
    : QWidget(parent), symbolName_(symbolName), tint_(tint), size_(size) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbolName(const QString& name) {
    if (name == symbolName_)
        return;
    symbolName_ = name;
    update();
}

void SymbolView::setTint(WindowColor tint) {
    if (tint == tint_)
        return;
    tint_ = tint;
    update();
}

QSize SymbolView::sizeHint() const {
    return {size_, size_};
}

void SymbolView::paintEvent(QPaintEvent*) {
    const QPixmap p =
        Symbols::pixmap(symbolName_, size_, resolved(tint_, palette()), devicePixelRatioF());
    // An unknown name or a size of zero or less leaves the widget blank.
    if (p.isNull())
        return;
    QPainter painter(this);
    // Centres the symbol when the widget is larger: size 22 in a width of 40 starts at x = 9.
    painter.drawPixmap(QPoint((width() - size_) / 2, (height() - size_) / 2), p);
}

} // namespace vellumet::views
