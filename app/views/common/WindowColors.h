#pragma once

// The colours of the comparison windows, resolved against a palette when
// drawn.
//
// Each adaptive colour is a fixed pair of sRGB values, one for a light and
// one for a dark appearance; which one applies is decided from the palette
// at paint time, so a switch of appearance needs no rebuilt colour, only a
// repaint (widgets get QEvent::PaletteChange). These are the window's
// colours only: the exported redlines keep their own (RedlineStyle).
// Everything here is a constant or a pure function of its arguments, but
// setTextColor, which writes the colour into a widget's palette and keeps it
// there, and followPalette.

#include <QColor>
#include <QPalette>
#include <functional>

class QWidget;

namespace vellumet::views {

// One colour as sRGB components between 0 and 1.
struct Rgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    QColor color() const { return QColor::fromRgbF(red, green, blue, alpha); }
};

struct AdaptiveColor {
    Rgba light;
    Rgba dark;

    QColor resolved(const QPalette& palette) const;
};

// A palette whose window colour is darker than the middle grey draws a dark
// appearance (the platform hint for the colour scheme is newer than our Qt).
inline constexpr int kDarkWindowLightness = 128;

bool isDark(const QPalette& palette);

// Deleted words and removed items (red).
inline constexpr AdaptiveColor deletedColor{.light = {0.75, 0.16, 0.13, 1.0},
                                            .dark = {1.0, 0.48, 0.45, 1.0}};
// Inserted words and added items (blue).
inline constexpr AdaptiveColor insertedColor{.light = {0.1, 0.35, 0.78, 1.0},
                                             .dark = {0.5, 0.7, 1.0, 1.0}};
// Moved text and move notes (green).
inline constexpr AdaptiveColor movedColor{.light = {0.1, 0.5, 0.25, 1.0},
                                          .dark = {0.45, 0.85, 0.55, 1.0}};
// The background of changed numbers, dates, amounts and percentages (amber);
// the only one with its own alpha.
inline constexpr AdaptiveColor numberHighlightColor{.light = {1.0, 0.85, 0.2, 0.5},
                                                    .dark = {0.55, 0.45, 0.05, 0.45}};

// The standard orange, purple and yellow of the desktop's colour set, in
// their light and dark forms.
// Changed cell values; also the colour of edited paragraphs.
inline constexpr AdaptiveColor valueChangeColor{.light = {1.0, 149 / 255.0, 0.0, 1.0},
                                                .dark = {1.0, 159 / 255.0, 10 / 255.0, 1.0}};
// Changed formulas; also the table-cell marks.
inline constexpr AdaptiveColor formulaChangeColor{
    .light = {175 / 255.0, 82 / 255.0, 222 / 255.0, 1.0},
    .dark = {191 / 255.0, 90 / 255.0, 242 / 255.0, 1.0}};
// Changed formats; also the number chips of the document list.
inline constexpr AdaptiveColor formatChangeColor{.light = {1.0, 204 / 255.0, 0.0, 1.0},
                                                 .dark = {1.0, 214 / 255.0, 10 / 255.0, 1.0}};

// A colour named by what it shows, so values such as styled runs can hold
// colours without holding a palette.
enum class WindowColor {
    deleted,
    inserted,
    moved,
    numberHighlight,
    valueChange,
    formulaChange,
    formatChange,
    accent,    // the selection colour of the palette
    text,      // the palette's text
    secondary, // the palette's text, subdued
    tertiary,  // the palette's text, more subdued
};

QColor resolved(WindowColor color, const QPalette& palette);
// The colour at `opacity` times its own alpha.
QColor resolved(WindowColor color, const QPalette& palette, double opacity);

// The widget's text (a label's window text and a button's button text) in
// `color`, resolved against the palette the widget
// inherits (its parent's; the application's for a window or a widget
// without a parent), never against its own, which holds the colour set
// here: setting a colour again, or after another one, always gives the
// colour itself. From then on the widget follows that palette: a new
// appearance or a new parent resolves the colour again. The last colour set
// wins.
void setTextColor(QWidget* widget, WindowColor color);

// Calls `apply` now and again whenever `widget`'s palette changes (a new
// appearance, a new parent), for colours a palette does not hold, such as a
// tinted icon. `apply` must not set the widget's own palette.
void followPalette(QWidget* widget, std::function<void()> apply);

} // namespace vellumet::views
