#pragma once

// Leptonica images owned as values, and 8-bit grey pages copied into them.
// Shared by the text finder and the Tesseract recognizer, the two parts of
// recognition that work on Leptonica's images. Never decodes or converts a
// page: callers hand over 8-bit grey. A Pix lives as long as its owner and
// shares nothing with the QImage it was copied from.

#include <QImage>
#include <leptonica/allheaders.h>
#include <memory>

namespace vellumet::OCRKit {

struct PixDeleter {
    void operator()(PIX* p) const { pixDestroy(&p); }
};
using Pix = std::unique_ptr<PIX, PixDeleter>;

struct BoxaDeleter {
    void operator()(BOXA* b) const { boxaDestroy(&b); }
};
using Boxa = std::unique_ptr<BOXA, BoxaDeleter>;

// A copy of `grey` (Format_Grayscale8) as an 8-bit Leptonica image, or none
// when Leptonica cannot make one of that size.
Pix pixOf(const QImage& grey);

} // namespace vellumet::OCRKit
