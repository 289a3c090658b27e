#pragma once

// Rectangles and sizes as the recognizer reports them: floating-point, origin
// at the bottom-left, y growing upward. A rectangle may have a negative width
// or height; the edge and centre readers look at its standardized form. The
// null rectangle stands for "no rectangle" (the intersection of disjoint
// rectangles) and is the one union ignores: a zero-size rectangle still
// counts, which is why QRectF (whose union drops empty rectangles) is not used.

#include <QtGlobal>
#include <cstddef>

namespace vellumet::OCRKit {

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // The rectangle with infinite origin and zero size that stands for none.
    static Rect null();
    bool isNull() const;

    // The same area with a non-negative width and height.
    Rect standardized() const;

    double minX() const;
    double maxX() const;
    double midX() const;
    double minY() const;
    double maxY() const;
    double midY() const;
    // Width and height of the standardized rectangle.
    double absWidth() const;
    double absHeight() const;

    // The smallest rectangle holding both; a null operand yields the other.
    Rect united(const Rect& other) const;
    // The common part, or null when they do not meet; rectangles that only
    // touch meet in a zero-width or zero-height rectangle.
    Rect intersected(const Rect& other) const;
    // Whether `other` lies inside, edges allowed to touch. Nothing contains a
    // null rectangle and a null rectangle contains nothing.
    bool contains(const Rect& other) const;

    // The rectangle with x and width multiplied by sx, y and height by sy.
    Rect scaled(double sx, double sy) const;

    friend bool operator==(const Rect&, const Rect&) = default;
};

size_t qHash(const Rect& r, size_t seed = 0);

} // namespace vellumet::OCRKit
