#include "ocr/ReaderInternals.h"

#include <algorithm>

namespace vellumet::OCRKit::OCRReader {

OCRResult recoverPage(QList<OCRLine> pageLines, const QList<Rect>& boxes, const QImage& image,
                      ImageOrientation orientation, const OCRSettings& settings, int maxRereads,
                      Size size, float recoveredConfidenceFloor, double widestGap,
                      bool orientationCopyCut, const Perform& perform) {
    Q_UNUSED(boxes);
    Q_UNUSED(widestGap);
    RereadBudget budget{std::max(maxRereads, 0), 0};
    bool complete = true;

    // A broken cached orientation model can make the recognizer read a page
    // as if it were upside down, so the page is read once more turned over.
    if (orientationCopyCut && maxRereads > 0) {
        --budget.budget;
        budget.rereads = 1;
        try {
            addHalfTurned(readHalfTurned(image, orientation, settings, size, perform), pageLines,
                          recoveredConfidenceFloor);
        } catch (...) {
            complete = false;
        }
    }

    pageLines.removeIf([&](const OCRLine& l) {
        return l.recovered && !(l.confidence >= recoveredConfidenceFloor);
    });
    OCRResult result;
    for (const OCRLine& l : pageLines)
        result.lines.append(scaled(l, 1 / size.width, 1 / size.height));
    result.rereads = budget.rereads;
    result.complete = complete;
    return result;
}

} // namespace vellumet::OCRKit::OCRReader
