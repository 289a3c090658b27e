#pragma once

// The reader's inner steps, shared by page recognition, region reading and
// the re-reading of missed regions. Boxes here are in pixels of the oriented
// image, origin bottom-left, unless a function says otherwise.

#include "text-recognition/ocr/OCRReader.h"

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

// Passes over the page's missed regions; each pass reads what the previous
// ones left uncovered, and later passes rarely find more.
inline constexpr int readingPasses = 4;
// Detected boxes run a little lower than the text height the recognizer is
// told to ignore, so boxes are dropped only below this share of it.
inline constexpr double detectedHeightShare = 0.8;
// A region is grown by these shares of its height (and at least these many
// pixels) on each side, so the recognizer sees whole glyphs and some margin.
inline constexpr double growSideShare = 0.2;
inline constexpr double growSidePixels = 4;
inline constexpr double growEndShare = 0.25;
inline constexpr double growEndPixels = 2;
// Regions narrower or lower than this many pixels hold no readable text.
inline constexpr double smallestRegion = 2;
// A region inside a tried one (grown by this many pixels) is not read again
// unless it is narrower than this share of it: a narrow gap read on its own
// may succeed where the whole row failed.
inline constexpr double triedSlack = 2;
inline constexpr double retryWidthShare = 0.7;
// Lines cover a box's row this share of its height (at least these many
// pixels) beyond their ends, so the gap between two words is not a miss.
inline constexpr double coverPadShare = 0.1;
inline constexpr double coverPadPixels = 2;
// Two regions of a row join when the gap between them is below this many
// heights; wider gaps are separate texts.
inline constexpr double rowGapHeights = 4;
// Boxes whose centres lie more than one and less than this many heights
// above or below a region are its neighbouring rows.
inline constexpr double neighbourReach = 5;
// A reading whose letters and figures the recognizer is on average surer of
// than this is upright text. On the scan bench sound pages of every class
// scored 0.92 to 0.97, pages upside down 0.33 to 0.43.
inline constexpr double uprightConfidence = 0.75;
// No way up reading surer than this, the page is not text that can be read.
inline constexpr double legibleConfidence = 0.5;
// Text runs sideways when more than this share of its letters and figures
// lies in lines taller than wide: the recognizer reads a page turned by a
// quarter surely, but line by line down the page.
inline constexpr double sidewaysShare = 0.5;
// Lines shorter than this many letters and figures are too short to tell
// which way they run.
inline constexpr int sidewaysLeastCharacters = 3;
} // namespace limits

// How a reading of a page looks: how sure the recognizer is of its letters
// and figures, on average over them, and what share of them runs sideways.
struct Legibility {
    double confidence = 1;
    double sideways = 0;
    qsizetype characters = 0;

    // Sure, horizontal text, or none at all.
    bool upright() const;
};

Legibility legibility(const QList<OCRLine>& lines, Size size);

// The orientation that shows the image turned `degrees` further clockwise
// (a multiple of 90; other values count as none).
ImageOrientation turnedClockwise(ImageOrientation orientation, int degrees);

// What a run of re-reading may still spend and has spent; shared in place by
// every reader of one run.
struct RereadBudget {
    int budget = 0;
    int rereads = 0;
};

// Whether the orientation swaps the image's width and height.
bool turnsByAQuarter(ImageOrientation orientation);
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

// The parts of a detected box that no same-row line covers, one region per
// gap, or none when the lines cover the box well enough to count as read.
QList<Rect> uncoveredParts(const Rect& box, const QList<Rect>& lineBoxes, double widestGap);

// The detected boxes, ordered by the height of their centres, so that finding
// the rows just above and below a region does not scan every box.
class RowNeighbours {
public:
    explicit RowNeighbours(const QList<Rect>& boxes);

    // Whether a region `c` joins the row `group`: they share a row, the gap
    // between them is small, and text in the rows just above or below runs
    // across the middle of the gap (a gap that stays free there is a column
    // gutter).
    bool joinsRow(const Rect& group, const Rect& c) const;

private:
    struct Entry {
        double midY;
        Rect box;
    };
    QList<Entry> byMidY_;
};

// The rectangles joined into rows, left to right, each joining the first
// row it fits.
QList<Rect> groupIntoRows(QList<Rect> rects, const RowNeighbours& neighbours);

// The boxes that lines leave partly uncovered, whole, grouped into rows.
QList<Rect> partlyReadBoxes(const QList<Rect>& boxes, const QList<OCRLine>& lines,
                            double widestGap);
// The uncovered parts of every box, grouped into rows.
QList<Rect> unreadParts(const QList<Rect>& boxes, const QList<OCRLine>& lines, double widestGap);

// The candidate regions grown, clipped to the page and rid of those too small
// or already tried.
QList<Rect> preparedRegions(const QList<Rect>& candidates, const QList<Rect>& tried, Size size);

// Adds a re-read line to the page without duplicating what is there: it
// replaces the shorter lines it contains, or brings only the words that lie
// outside the lines it overlaps. The line is marked recovered. Returns
// whether the page changed.
bool addRecovered(OCRLine line, QList<OCRLine>& page);

// The re-reading of a page after its first pass: takes the first pass's lines
// and detected boxes in pixels and returns the page's result, normalized.
// Reads again, within `maxRereads` recognitions, the regions where text was
// detected but no line covers it, and turns the page over first when
// `orientationCopyCut` says the recognizer's orientation model is broken.
// Never throws: a failing recognition ends the run with what it found.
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
