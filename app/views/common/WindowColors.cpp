#include "views/common/WindowColors.h"

#include <QApplication>
#include <QEvent>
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

// The palette `widget` would have without a text colour of its own.
QPalette inheritedPalette(const QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    return parent && !widget.isWindow() ? parent->palette() : QApplication::palette(&widget);
}

// Holds a widget's text colour by name and resolves it again whenever the
// palette the widget inherits may have changed. A child of the widget, so
// it lives as long as the widget does.
class TextColorKeeper final : public QObject {
    Q_OBJECT

public:
    explicit TextColorKeeper(QWidget* widget) : QObject(widget), widget_(widget) {
        widget->installEventFilter(this);
    }

    void set(WindowColor color) {
        color_ = color;
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Our own write comes back as a PaletteChange too; it resolves to
        // the same colour, which Qt does not announce again.
        if (watched == widget_ &&
            (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
            apply();
        return false;
    }

private:
    void apply() {
        const QColor ink = resolved(color_, inheritedPalette(*widget_));
        QPalette p = widget_->palette();
        // Labels draw in the window text, buttons in the button text.
        p.setColor(QPalette::WindowText, ink);
        p.setColor(QPalette::ButtonText, ink);
        widget_->setPalette(p);
    }

    QWidget* widget_;
    WindowColor color_ = WindowColor::text;
};

// Calls a function whenever its widget's palette changes; a child of the
// widget, so it lives as long as the widget does.
class PaletteFollower final : public QObject {
public:
    PaletteFollower(QWidget* widget, std::function<void()> apply)
        : QObject(widget), apply_(std::move(apply)) {
        widget->installEventFilter(this);
        apply_();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::PaletteChange)
            apply_();
        return false;
    }

private:
    std::function<void()> apply_;
};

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
    auto* keeper = widget->findChild<TextColorKeeper*>(QString(), Qt::FindDirectChildrenOnly);
    if (!keeper)
        keeper = new TextColorKeeper(widget);
    keeper->set(color);
}

void followPalette(QWidget* widget, std::function<void()> apply) {
    new PaletteFollower(widget, std::move(apply));
}

} // namespace vellumet::views

#include "WindowColors.moc"
