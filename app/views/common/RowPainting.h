#pragma once

// Drawing shared by the change lists' rows: the insets of a row, its
// selection fill, symbols, struck and underlined values, and text wrapped
// to a few lines with the last one cut. Pure functions of their arguments
// and the painter; only PerFont keeps what it derived.

#include "views/common/WindowColors.h"

#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class QPainter;

namespace vellumet::views {

// A row's selection fill stands this far inside the list's sides, the
// content further in; rows keep this much above and below their content
// (the row's own 2 pt and the list's spacing).
inline constexpr int kRowSelectionInset = 6;
inline constexpr int kRowContentInset = 14;
inline constexpr int kRowVerticalPadding = 5;

// The selection fill: the accent colour, rounded.
void paintRowSelection(QPainter& painter, const QRect& rowRect, const QPalette& palette);

// The symbol `name` centred in `box`, `size` pixels square.
void drawSymbol(QPainter& painter, const QString& name, const QRect& box, int size,
                const QColor& color);

// The text whole when it fits in `width`, else cut with "…" (eliding a text
// at its own measured width could cut it for a fraction of a pixel).
QString fitted(const QString& text, const QFont& font, int width,
               Qt::TextElideMode mode = Qt::ElideRight);

// The lines `text` wraps to at `width`, at most `maxLines`; the last is cut
// with "…" when more would follow. One empty line for an empty text.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines);

// How a changed value is marked: the old one struck through, the new one
// underlined.
enum class ValueMark { struck, underlined };

// A value drawn in one line from the left of `line`, vertically centred,
// cut to `maxWidth`, marked and in its colour. Returns the width used.
int drawValue(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
              const QRect& line, int maxWidth, ValueMark mark);

// A painter's fonts and sizes (`Metrics`, made from a font), derived from
// the view's font and made again only when that font changes: a painter's
// height estimate runs for every row.
template <class Metrics> class PerFont {
public:
    const Metrics& operator()(const QWidget& view) const {
        if (!metrics_ || font_ != view.font()) {
            font_ = view.font();
            metrics_.emplace(view.font());
        }
        return *metrics_;
    }

private:
    mutable QFont font_;
    mutable std::optional<Metrics> metrics_;
};

} // namespace vellumet::views
