#pragma once

// The text styles of the windows, as sizes and weights derived from the
// application font (the body style is the application font itself), all in
// one table so every view names a style instead of a size. Fonts are plain
// values; nothing is cached.

#include <QFont>
#include <optional>

namespace vellumet::views {

enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    caption,
    caption2
};

// The style's font, derived from `base` (by default the application font);
// `weight` replaces the style's own weight ("callout, semibold").
QFont textFont(TextStyle style, std::optional<QFont::Weight> weight = std::nullopt);
QFont textFont(TextStyle style, const QFont& base,
               std::optional<QFont::Weight> weight = std::nullopt);

} // namespace vellumet::views
