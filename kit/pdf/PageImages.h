#pragma once

// The images a PDF page draws, as far as drawing the page at their own
// resolution needs them: a scanned page is one picture, and recognition
// reads its pixels best as they were scanned, neither thinned out nor
// smeared by resampling. Read through the PDF library's core, which its Qt
// interface does not open this far; no image is decoded, only the drawing
// instructions are followed. One PageImages is used on one thread at a time.
// Never throws: a file or page the library cannot read gives nothing.

#include <QByteArray>
#include <QPointF>
#include <memory>
#include <optional>

namespace vellumet::PDFReader {

// An image as it lies on a page shown upright (the page's own turn applied).
struct PageImage {
    // Its pixels per inch along the page's width and height. An image set
    // at a slant has its finer resolution both ways.
    double across = 0;
    double down = 0;
    // Its pixels along the page's width and height when its sides lie along
    // the page's edges (turned by quarters or not); 0 when set at a slant.
    int pixelsAcross = 0;
    int pixelsDown = 0;
    // The top-left corner of the area it covers, in points from the page's
    // top-left corner.
    QPointF corner;

    friend bool operator==(const PageImage&, const PageImage&) = default;
};

class PageImages {
public:
    // `bytes` must outlive the object.
    explicit PageImages(const QByteArray& bytes);
    ~PageImages();
    PageImages(const PageImages&) = delete;
    PageImages& operator=(const PageImages&) = delete;

    // The largest image, by the area it covers, drawn on the page numbered
    // `index` (from 0), within its crop box as the page is shown. Absent
    // when the page draws no image of any area, or the library has no such
    // page.
    std::optional<PageImage> largest(int index) const;

private:
    struct Core;
    std::unique_ptr<Core> core_;
};

} // namespace vellumet::PDFReader
