#include "views/common/TextStyles.h"

#include <QApplication>
#include <algorithm>

namespace vellumet::views {

namespace {

struct StyleMetrics {
    double scale; // of the body size
    QFont::Weight weight;
};

// Sizes relative to a 13-point body, as the desktop text styles the design
// was drawn with: 26, 22, 17, 15, 13 bold, 13, 12, 10 and 9 points.
constexpr double kBody = 13;

StyleMetrics metrics(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle:
        return {26 / kBody, QFont::Normal};
    case TextStyle::title:
        return {22 / kBody, QFont::Normal};
    case TextStyle::title2:
        return {17 / kBody, QFont::Normal};
    case TextStyle::title3:
        return {15 / kBody, QFont::Normal};
    case TextStyle::headline:
        return {1, QFont::Bold};
    case TextStyle::body:
        return {1, QFont::Normal};
    case TextStyle::callout:
        return {12 / kBody, QFont::Normal};
    case TextStyle::caption:
        return {10 / kBody, QFont::Normal};
    case TextStyle::caption2:
        return {9 / kBody, QFont::Normal};
    }
    return {1, QFont::Normal};
}

// Smaller text stops being legible on a screen at ordinary distance.
constexpr double kSmallestPointSize = 6;

} // namespace

QFont textFont(TextStyle style, std::optional<QFont::Weight> weight) {
    return textFont(style, QApplication::font(), weight);
}

QFont textFont(TextStyle style, const QFont& base, std::optional<QFont::Weight> weight) {
    const StyleMetrics m = metrics(style);
    QFont out = base;
    // A font sized in pixels has no point size; scale whichever it has.
    if (base.pointSizeF() > 0)
        out.setPointSizeF(std::max(kSmallestPointSize, base.pointSizeF() * m.scale));
    else
        out.setPixelSize(std::max(1, qRound(base.pixelSize() * m.scale)));
    out.setWeight(weight.value_or(m.weight));
    return out;
}

} // namespace vellumet::views
