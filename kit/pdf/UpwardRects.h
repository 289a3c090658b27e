#pragma once

// Edges of a page's rectangles as the PDF readers measure them: y grows
// upward from the page's bottom edge, so a rectangle's y is its bottom.

#include <QRectF>

namespace vellumet::PDFReader {

inline double minY(const QRectF& r) {
    return r.y();
}
inline double maxY(const QRectF& r) {
    return r.y() + r.height();
}
inline double midY(const QRectF& r) {
    return r.y() + r.height() / 2;
}

} // namespace vellumet::PDFReader
