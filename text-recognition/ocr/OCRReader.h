#pragma once

// Page recognition: runs a recognizer over one page image and returns its
// lines of text with their words and boxes.
//
// Every recognition goes through a caller-supplied perform function, the one
// place where a recognizer runs; plainPerform uses the system's recognizer.

#include "text-recognition/ocr/Geometry.h"
#include "text-recognition/ocr/OCRTypes.h"
#include "text-recognition/ocr/Recognizer.h"

#include <QImage>
#include <QList>
#include <functional>
#include <vector>

namespace vellumet::OCRKit::OCRReader {

// Share of a detected box's width that lines must cover for it to count as read.
inline constexpr double coveredShare = 0.85;
// A widest-gap value in box heights for text pages; the PDF reader's choice.
inline constexpr double textGap = 1.5;
// A stricter widest-gap value in box heights, for redaction checks.
inline constexpr double redactionGap = 1.0;

// Runs the requests on the handler so that each one's results are filled, or
// throws; one call is one recognition.
using Perform = std::function<void(const ImageRequestHandler&, std::vector<OCRRequest>&)>;

// Recognizes the text of a page image. With `recover` on, the recognizer is
// also asked where text is, and regions the first pass missed are read again
// within `maxRereads` further recognitions; lines found that way stay only
// with a confidence of at least `recoveredConfidenceFloor`, and `widestGap`
// (in box heights) is the widest uncovered stretch a box may keep and still
// count as read. Throws only what the first call of `perform` throws.
OCRResult read(const QImage& image, ImageOrientation orientation, const OCRSettings& settings,
               bool recover, int maxRereads, float recoveredConfidenceFloor, double widestGap,
               const Perform& perform);

// Reads again, as `read` does with `recover` on, the regions that an earlier
// recognition of the same image missed: `lines` and `boxes` are its lines and
// detected boxes, normalized. Never throws; a failing recognition ends the
// run early and leaves the result incomplete.
OCRResult recovered(const QList<OCRLine>& lines, const QList<Rect>& boxes, const QImage& image,
                    ImageOrientation orientation, const OCRSettings& settings, int maxRereads,
                    float recoveredConfidenceFloor, double widestGap, const Perform& perform);

// A page read the right way up.
struct PageReading {
    // Boxes normalized to the image turned as `orientation` says.
    OCRResult result;
    ImageOrientation orientation = ImageOrientation::up;
    // False when no way up reads as text (print upside down and sideways
    // alike reads as unsure letters): `result` is then the surest attempt,
    // which must not be taken for the page's text.
    bool legible = true;

    // The page was read turned by a quarter: its width and height swapped.
    bool sideways() const;
};

// Reads a page image that may lie turned by quarter turns, as `read` does:
// first as it lies; when that reads as unsure or sideways text, the
// recognizer is asked which way the text lies and the page is read that way,
// and then, if need be, the other ways, until one reads as upright text.
// Throws what `perform` throws.
PageReading readUpright(const QImage& image, const OCRSettings& settings, bool recover,
                        int maxRereads, float recoveredConfidenceFloor, double widestGap,
                        const Perform& perform);

// Runs the requests with the system's recognizer; its failure is thrown unchanged.
void plainPerform(const ImageRequestHandler& handler, std::vector<OCRRequest>& requests);

// The lines of a text request that has run over the whole image, with
// normalized boxes and at most `candidates` readings each.
QList<OCRLine> lines(const RecognizeTextRequest& request, int candidates);

// The boxes where the recognizer sees text, normalized. Throws what `perform` throws.
QList<Rect> detect(const QImage& image, ImageOrientation orientation, const Perform& perform);

// Reads one normalized region of the page on its own, trying its halves
// (and theirs) when a wide, flat region yields nothing; with `split` on it
// goes straight to the halves. Spends at most seven recognitions. Throws
// what `perform` throws.
QList<OCRLine> readRow(const Rect& region, const QImage& image, ImageOrientation orientation,
                       const OCRSettings& settings, bool split, const Perform& perform);

} // namespace vellumet::OCRKit::OCRReader
