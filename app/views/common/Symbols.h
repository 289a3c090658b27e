#pragma once

// The window's symbols, named as the views name them ("doc.badge.plus",
// "chevron.up", "tablecells"): small one-colour drawings of our own, kept
// in the application's resources and tinted when drawn, so one drawing
// serves every colour and appearance. An unknown name draws nothing.
// Pixmaps are cached by name, size, colour and pixel ratio; icons render on
// demand and hold no palette.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace vellumet::views::Symbols {

bool exists(const QString& name);
// Every symbol the resources hold, sorted.
QStringList names();

// The symbol in a square of `size` device-independent pixels, in `color`;
// a null pixmap for an unknown name.
QPixmap pixmap(const QString& name, int size, const QColor& color, qreal devicePixelRatio = 1);

// The symbol as an icon in `color` (dimmed when drawn disabled).
QIcon icon(const QString& name, const QColor& color);

} // namespace vellumet::views::Symbols
