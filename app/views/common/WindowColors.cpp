#include "views/common/WindowColors.h"

#include <QWidget>

namespace vellumet::views {

namespace {

// How much of the text colour the subdued styles keep; close to the
// desktop's own secondary and tertiary labels.
constexpr double kSecondaryAlpha = 0.55;
constexpr double kTertiaryAlpha = 0.3;

QColor withAlpha(QColor c, double factor) {
    c.setAlphaF(float(c.alphaF() * factor));
    return c;
}

} // namespace

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < kDarkWindowLightness;
}

QColor AdaptiveColor::resolved(const QPalette& palette) const {
    return (isDark(palette) ? dark : light).color();
}

QColor resolved(WindowColor color, const QPalette& palette) {
    switch (color) {
    case WindowColor::deleted:
        return deletedColor.resolved(palette);
    case WindowColor::inserted:
        return insertedColor.resolved(palette);
    case WindowColor::moved:
        return movedColor.resolved(palette);
    case WindowColor::numberHighlight:
        return numberHighlightColor.resolved(palette);
    case WindowColor::valueChange:
        return valueChangeColor.resolved(palette);
    case WindowColor::formulaChange:
        return formulaChangeColor.resolved(palette);
    case WindowColor::formatChange:
        return formatChangeColor.resolved(palette);
    case WindowColor::accent:
        return palette.color(QPalette::Highlight);
    case WindowColor::text:
        return palette.color(QPalette::WindowText);
    case WindowColor::secondary:
        return withAlpha(palette.color(QPalette::WindowText), kSecondaryAlpha);
    case WindowColor::tertiary:
        return withAlpha(palette.color(QPalette::WindowText), kTertiaryAlpha);
    }
    return palette.color(QPalette::WindowText);
}

QColor resolved(WindowColor color, const QPalette& palette, double opacity) {
    return withAlpha(resolved(color, palette), opacity);
}

void setTextColor(QWidget* widget, WindowColor color) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, resolved(color, p));
    widget->setPalette(p);
}

} // namespace vellumet::views
