/*
 * Copies an 8-bit grey QImage pixel by pixel into a newly created Leptonica image.
 */
#include "text-recognition/ocr/LeptonicaImages.h"

namespace vellumet::OCRKit {

Pix pixOf(const QImage& grey) {
    Pix pix(pixCreate(grey.width(), grey.height(), 8));
    if (!pix)
        return nullptr;
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        l_uint32* line = data + qsizetype(y) * wpl;
        // Leptonica keeps pixels in 32-bit words, and SET_DATA_BYTE finds the right byte within a
        // word; copying whole rows would misplace pixels on little-endian machines.
        for (int x = 0; x < grey.width(); ++x)
            SET_DATA_BYTE(line, x, in[x]);
    }
    return pix;
}

} // namespace vellumet::OCRKit
