#pragma once

// The reader's inner steps, shared by page recognition, region reading and
// the re-reading of missed regions. Boxes here are in pixels of the oriented
// image, origin bottom-left, unless a function says otherwise.

#include "ocr/OCRReader.h"

#include <QStringView>
#include <functional>
#include <optional>

namespace vellumet::OCRKit::OCRReader {

namespace limits {
// A region reader's own budget: the region, two halves and four quarters.
inline constexpr int rowRecognitions = 7;
// Halves of halves are not split again, which bounds one region's cost.
inline constexpr int deepestSplit = 2;
// Only regions wider than this many heights are split: a line of text is
// wide and flat, while a taller region that reads nothing holds no line.
inline constexpr double splitAspect = 6.0;
// Each half reaches this share of the width past the middle, so a word cut
// by the middle is whole in one of them.
inline constexpr double halfReach = 1.0 / 6.0;
// Two boxes share a row when they overlap vertically by more than this share
// of the lower one's height.
inline constexpr double sameRowShare = 0.5;
// A word is the same word read twice when two readings overlap horizontally
// by more than this share of the narrower one.
inline constexpr double duplicateWordShare = 0.5;
// A line of the upside-down read duplicates a page line when their common
// area exceeds this share of the smaller box.
inline constexpr double duplicateLineShare = 1.0 / 3.0;
} // namespace limits

// What a run of re-reading may still spend and has spent; shared in place by
// every reader of one run.
struct RereadBudget {
    int budget = 0;
    int rereads = 0;
};

// The image's pixel size as the orientation turns it.
Size orientedSize(const QImage& image, ImageOrientation orientation);
// The orientation turned by half a turn; unknown values become `down`.
ImageOrientation halfTurned(ImageOrientation orientation);

// Whether some character's first scalar is alphabetic or numeric.
bool hasLetterOrNumber(QStringView text);

// The lines of a finished text request that ran on the normalized `region`
// (the whole image when absent), in pixels of an image of `size`.
QList<OCRLine> lines(const RecognizeTextRequest& request, std::optional<Rect> region,
                     int candidates, Size size);

// Every box of the line and its words with x and width times sx, y and height times sy.
OCRLine scaled(OCRLine line, double sx, double sy);

// Reads the whole page as if it were upside down and returns the lines with
// letters or numbers, mapped back into the page's frame of `size`. Throws
// what `perform` throws.
QList<OCRLine> readHalfTurned(const QImage& image, ImageOrientation orientation,
                              const OCRSettings& settings, Size size, const Perform& perform);

// Appends to `page` each line of the upside-down read that is confident
// enough, has an area and does not duplicate a line already there, marked
// recovered.
void addHalfTurned(const QList<OCRLine>& found, QList<OCRLine>& page, float confidenceFloor);

// Reads one region in pixels (see readRow); `depth` counts the halvings that
// led to it. Each recognition takes one from the budget; none runs once it is
// spent. Throws what `perform` throws.
QList<OCRLine> readRegion(const QImage& image, ImageOrientation orientation,
                          const OCRSettings& settings, int depth, bool splitFirst,
                          RereadBudget& budget, const Rect& region, Size size,
                          const Perform& perform);

// A line made of words, ordered left to right and joined by single spaces,
// with offsets counted in the new text.
OCRLine assembleLine(QList<OCRWord> words, float confidence);

// The re-reading of a page after its first pass: takes the first pass's lines
// and detected boxes in pixels and returns the page's result, normalized.
// Never throws. It runs the upside-down read when `orientationCopyCut` says
// the recognizer's orientation model is broken; it does not yet read the
// regions the first pass missed, so `unread` stays empty.
OCRResult recoverPage(QList<OCRLine> pageLines, const QList<Rect>& boxes, const QImage& image,
                      ImageOrientation orientation, const OCRSettings& settings, int maxRereads,
                      Size size, float recoveredConfidenceFloor, double widestGap,
                      bool orientationCopyCut, const Perform& perform);

// `read` with the orientation-model verdict supplied by the caller; it is
// asked once, and only when `recover` is on.
OCRResult readPage(const QImage& image, ImageOrientation orientation, const OCRSettings& settings,
                   bool recover, int maxRereads, float recoveredConfidenceFloor, double widestGap,
                   const std::function<bool()>& orientationCopyCut, const Perform& perform);

} // namespace vellumet::OCRKit::OCRReader
