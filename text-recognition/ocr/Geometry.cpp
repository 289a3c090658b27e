/*
 * Does the rectangle arithmetic for text recognition: edges, centres, unions, intersections,
 * containment and scaling. The edge and centre readers go through standardized(), so the
 * operations built on them accept rectangles with a negative width or height. An infinite origin
 * marks the null rectangle, and united(), intersected() and contains() test for it before they
 * compare edges.
 */
#include "text-recognition/ocr/Geometry.h"

#include <QHashFunctions>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vellumet::OCRKit {

Rect Rect::null() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {inf, inf, 0, 0};
}

// One infinite coordinate of either sign is enough; the width and height are not looked at.
bool Rect::isNull() const {
    return std::isinf(x) || std::isinf(y);
}

Rect Rect::standardized() const {
    Rect r = *this;
    // The origin moves to the opposite edge while the width still has its sign: x 10 with width -4
    // becomes x 6 with width 4.
    if (r.width < 0) {
        r.x += r.width;
        r.width = -r.width;
    }
    if (r.height < 0) {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

double Rect::minX() const {
    return standardized().x;
}

double Rect::maxX() const {
    const Rect r = standardized();
    return r.x + r.width;
}

double Rect::midX() const {
    const Rect r = standardized();
    return r.x + r.width / 2;
}

double Rect::minY() const {
    return standardized().y;
}

double Rect::maxY() const {
    const Rect r = standardized();
    return r.y + r.height;
}

double Rect::midY() const {
    const Rect r = standardized();
    return r.y + r.height / 2;
}

double Rect::absWidth() const {
    return std::abs(width);
}

double Rect::absHeight() const {
    return std::abs(height);
}

Rect Rect::united(const Rect& other) const {
    if (isNull())
        return other;
    if (other.isNull())
        return *this;
    const double x0 = std::min(minX(), other.minX());
    const double y0 = std::min(minY(), other.minY());
    const double x1 = std::max(maxX(), other.maxX());
    const double y1 = std::max(maxY(), other.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::intersected(const Rect& other) const {
    if (isNull() || other.isNull())
        return null();
    const double x0 = std::max(minX(), other.minX());
    const double y0 = std::max(minY(), other.minY());
    const double x1 = std::min(maxX(), other.maxX());
    const double y1 = std::min(maxY(), other.maxY());
    // The negated comparisons also turn an edge that is not a number into null. Equality passes:
    // spans 0 to 5 and 5 to 9 give x0 = x1 = 5 and a width of 0.
    if (!(x0 <= x1) || !(y0 <= y1))
        return null();
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Rect::contains(const Rect& other) const {
    if (isNull() || other.isNull())
        return false;
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

// Works on the stored fields, so a negative width stays negative under a positive factor.
Rect Rect::scaled(double sx, double sy) const {
    return {x * sx, y * sy, width * sx, height * sy};
}

size_t qHash(const Rect& r, size_t seed) {
    return qHashMulti(seed, r.x, r.y, r.width, r.height);
}

} // namespace vellumet::OCRKit
