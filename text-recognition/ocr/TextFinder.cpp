#include "text-recognition/ocr/TextFinder.h"

#include "text-recognition/ocr/LeptonicaImages.h"

#include <algorithm>
#include <cmath>
#include <leptonica/allheaders.h>
#include <memory>
#include <optional>
#include <vector>

namespace vellumet::OCRKit::TextFinder {

namespace {

namespace limits {
// Contrast is evened out over tiles this many inches wide, about a line of
// body text: each tile's darkest print becomes black and its paper white.
constexpr double contrastTileInches = 0.1;
// A tile whose pixels differ by less than this holds no print (paper grain,
// scanner noise, JPEG ringing) and takes its neighbours' range instead.
// Print at 25 % grey on white differs by 64.
constexpr int leastContrast = 50;
// The darkest and lightest values are smoothed over this many tiles either
// side, so that a tile's edge does not cut a character in two shades; two
// tiles, on the scan bench, lightened the first and last letters of light
// print beside blank paper until they were lost.
constexpr int contrastSmoothing = 1;
// Half way between a stretched tile's black and white.
constexpr int middleGrey = 128;
// A straight run of ink at least this many inches long is a rule, not part
// of a character: longer than any stroke of a 14 pt heading.
constexpr double ruleInches = 0.4;
// ...and longer than this many of the print's typical heights, which keeps
// the strokes of print larger than the resolution suggests.
constexpr double ruleMarkHeights = 4;
// A rule a little off level, or straightened from a skewed scan, steps by a
// pixel along its length: steps this high are bridged...
constexpr int ruleStepPixels = 3;
// ...and the rule is taken out with its grey edges, this wide a band.
constexpr int ruleEdgePixels = 3;
// Marks whose larger side stays below this many points are specks: smaller
// than a lower-case letter of 7 pt print, larger than a scanner's dirt.
constexpr double smallestMarkPoints = 2.0;
// Marks taller than this many points are pictures, frames or a table's
// joined rules, not characters.
constexpr double tallestMarkPoints = 60;
// A thin mark this many times longer than wide is what is left of a rule
// that a skew kept from being taken out whole.
constexpr double ruleAspect = 10;
constexpr double ruleRemnantPoints = 14;
// A run alone needs at least this height in points: a lone mark lower than
// a 7 pt figure is punctuation or dirt.
constexpr double lowestRunPoints = 3.5;
// Two marks are on one row when they overlap vertically by more than this
// share of the lower one.
constexpr double sameRowShare = 0.5;
// Marks stand in one run when the gap between them is at most this many of
// the run's character heights: word spaces are a third of that, while
// table columns and figures set apart at a line's end lie further.
constexpr double runGapHeights = 1.0;
// A mark counts as a full character, to follow a skewed row by, when it is
// at least this share of the run's height.
constexpr double fullMarkShare = 0.5;
} // namespace limits

// The page in 8-bit grey, or none when no two of its pixels differ enough
// for print: a blank page has nothing to stretch.
Pix greyPix(const QImage& page) {
    const QImage grey = page.format() == QImage::Format_Grayscale8
                            ? page
                            : page.convertToFormat(QImage::Format_Grayscale8);
    uchar darkest = 255;
    uchar lightest = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            darkest = std::min(darkest, in[x]);
            lightest = std::max(lightest, in[x]);
        }
    }
    if (lightest - darkest < limits::leastContrast)
        return nullptr;
    return pixOf(grey);
}

// Leptonica reports its problems on standard error; a problem here only
// means less text is found.
void quietLeptonica() {
    static const bool quiet = [] {
        setMsgSeverity(L_SEVERITY_NONE);
        return true;
    }();
    Q_UNUSED(quiet);
}

int pixels(double inches, int dpi) {
    return std::max(1, int(std::lround(inches * dpi)));
}

double points(double pt, int dpi) {
    return pt * dpi / 72.0;
}

// The height of the middle one of the marks that may be characters, or 0
// when there are none: the size of most of the print.
double typicalHeight(PIX* ink, int dpi) {
    const Boxa boxes(pixConnCompBB(ink, 8));
    if (!boxes)
        return 0;
    const double smallest = points(limits::smallestMarkPoints, dpi);
    const double tallest = points(limits::tallestMarkPoints, dpi);
    std::vector<int> heights;
    for (int i = 0; i < boxaGetCount(boxes.get()); ++i) {
        int x = 0, y = 0, w = 0, h = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &w, &h) == 0 && std::max(w, h) >= smallest &&
            h <= tallest)
            heights.push_back(h);
    }
    if (heights.empty())
        return 0;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

// Ink as 1, paper as 0, with light-grey print kept. Once each tile's range
// is stretched to black and white, the middle grey is the local threshold:
// a pixel is ink when it lies nearer the darkest print around it than the
// paper.
Pix inkOf(PIX* grey, int dpi) {
    const int w = pixGetWidth(grey);
    const int h = pixGetHeight(grey);
    const int tile = std::max(5, pixels(limits::contrastTileInches, dpi));
    Pix even(w >= 2 * tile && h >= 2 * tile
                 ? pixContrastNorm(nullptr, grey, tile, tile, limits::leastContrast,
                                   limits::contrastSmoothing, limits::contrastSmoothing)
                 : pixCopy(nullptr, grey));
    if (!even)
        return nullptr;
    return Pix(pixThresholdToBinary(even.get(), limits::middleGrey));
}

// The rules in the ink, with their grey edges, or none. Rules are found in
// the whole ink, before either kind is taken out, so that crossing rules do
// not cut each other into short pieces; print larger than its resolution
// suggests keeps its strokes.
Pix rulesOf(PIX* ink, int dpi) {
    const int rule = std::max(pixels(limits::ruleInches, dpi),
                              int(std::ceil(limits::ruleMarkHeights * typicalHeight(ink, dpi))));
    // A rule a little off level steps by a pixel now and then, so the steps
    // are bridged before the long runs are looked for, and what is taken out
    // reaches past the rule's edges, where it was drawn half grey.
    const Pix level(pixCloseBrick(nullptr, ink, 1, limits::ruleStepPixels));
    const Pix upright(pixCloseBrick(nullptr, ink, limits::ruleStepPixels, 1));
    if (!level || !upright)
        return nullptr;
    Pix rules(pixOpenCompBrick(nullptr, level.get(), rule, 1));
    const Pix down(pixOpenCompBrick(nullptr, upright.get(), 1, rule));
    if (!rules || !down)
        return nullptr;
    pixOr(rules.get(), rules.get(), down.get());
    return Pix(
        pixDilateBrick(nullptr, rules.get(), limits::ruleEdgePixels, limits::ruleEdgePixels));
}

// The marks that may be characters: neither specks nor pictures nor rules.
std::vector<QRect> characterMarks(PIX* ink, int dpi) {
    const Boxa boxes(pixConnCompBB(ink, 8));
    std::vector<QRect> marks;
    if (!boxes)
        return marks;
    const double smallest = points(limits::smallestMarkPoints, dpi);
    const double tallest = points(limits::tallestMarkPoints, dpi);
    const double remnant = points(limits::ruleRemnantPoints, dpi);
    const int n = boxaGetCount(boxes.get());
    marks.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        int x = 0, y = 0, w = 0, h = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &w, &h) != 0)
            continue;
        const int longer = std::max(w, h);
        const int shorter = std::min(w, h);
        if (longer < smallest || h > tallest)
            continue;
        if (longer >= remnant && longer >= limits::ruleAspect * shorter)
            continue;
        marks.emplace_back(x, y, w, h);
    }
    return marks;
}

double verticalOverlap(const QRect& a, const QRect& b) {
    return std::min(a.y() + a.height(), b.y() + b.height()) - std::max(a.y(), b.y());
}

// Marks joined left to right into runs of text.
struct Run {
    QRect box;
    QRect lastFull; // the latest mark of full height, which follows a skewed row
    int height = 0; // the tallest mark's
    int marks = 0;
};

QList<QRect> runsOf(std::vector<QRect> marks, int dpi) {
    std::stable_sort(marks.begin(), marks.end(),
                     [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    std::vector<Run> runs;
    std::vector<size_t> open; // runs that may still grow, by index
    const double widestGapHeights = limits::runGapHeights;
    for (const QRect& m : marks) {
        std::optional<size_t> best;
        double bestOverlap = 0;
        size_t kept = 0;
        for (size_t i = 0; i < open.size(); ++i) {
            const Run& r = runs[open[i]];
            const int reach = int(std::ceil(widestGapHeights * std::max(r.height, m.height())));
            const int gap = m.x() - (r.box.x() + r.box.width());
            // Marks come left to right, so a run this far behind takes no more.
            if (gap > reach + points(limits::tallestMarkPoints, dpi))
                continue;
            open[kept++] = open[i];
            if (gap > reach)
                continue;
            const double overlap = verticalOverlap(m, r.lastFull);
            if (overlap > limits::sameRowShare * std::min(m.height(), r.lastFull.height()) &&
                overlap > bestOverlap) {
                best = open[i];
                bestOverlap = overlap;
            }
        }
        open.resize(kept);
        if (!best) {
            open.push_back(runs.size());
            runs.push_back(Run{m, m, m.height(), 1});
            continue;
        }
        Run& r = runs[*best];
        r.box = r.box.united(m);
        r.height = std::max(r.height, m.height());
        if (m.height() >= limits::fullMarkShare * r.height)
            r.lastFull = m;
        ++r.marks;
    }
    QList<QRect> out;
    const double lowest = points(limits::lowestRunPoints, dpi);
    for (const Run& r : runs)
        if (r.marks > 1 || r.box.height() >= lowest)
            out.append(r.box);
    return out;
}

} // namespace

QList<QRect> textBoxes(const QImage& page, int dpi) {
    if (page.isNull() || dpi < 1)
        return {};
    quietLeptonica();
    const Pix grey = greyPix(page);
    if (!grey)
        return {};
    const Pix ink = inkOf(grey.get(), dpi);
    if (!ink)
        return {};
    if (const Pix rules = rulesOf(ink.get(), dpi))
        pixSubtract(ink.get(), ink.get(), rules.get());
    return runsOf(characterMarks(ink.get(), dpi), dpi);
}

} // namespace vellumet::OCRKit::TextFinder
