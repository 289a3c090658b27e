/*
 * Turns recognition requests into lines with word boxes, and finds out which way up a page is to
 * be read. readPage() makes one reading and, when recovery is wanted, hands its lines and the
 * detected text rectangles to recoverPage(). readUpright() repeats read() for one orientation
 * after another and compares the results through legibility(). readRegion() reads part of a page,
 * halving it when nothing legible turns up, and mergeHalves() joins the halves. Regions are worked
 * on in pixels of the oriented page, while readRow() and a reading without recovery return boxes
 * as fractions of it.
 */
#include "text-recognition/ocr/OCRReader.h"

#include "text-recognition/ocr/ModelCache.h"
#include "text-recognition/ocr/ReaderInternals.h"
#include "text/Text.h"

#include <algorithm>
#include <iterator>

namespace vellumet::OCRKit::OCRReader {

namespace {

// The text request a perform left in place, or none when it replaced it.
const RecognizeTextRequest* textRequest(const std::vector<OCRRequest>& requests, size_t i) {
    // A perform may change the vector it is given, so both the length and the type held are
    // checked.
    return i < requests.size() ? std::get_if<RecognizeTextRequest>(&requests[i]) : nullptr;
}

const DetectTextRectanglesRequest* rectanglesRequest(const std::vector<OCRRequest>& requests,
                                                     size_t i) {
    return i < requests.size() ? std::get_if<DetectTextRectanglesRequest>(&requests[i]) : nullptr;
}

QList<OCRLine> textLines(const std::vector<OCRRequest>& requests, std::optional<Rect> region,
                         int candidates, Size size) {
    const RecognizeTextRequest* request = textRequest(requests, 0);
    return request ? lines(*request, region, candidates, size) : QList<OCRLine>{};
}

// A box normalized to `region` (itself normalized) in pixels of `size`.
Rect toPixels(const Rect& b, const Rect& region, Size size) {
    // A box at x 0.5 in a region that starts at 0.2 and is 0.4 wide lies at (0.2 + 0.4 * 0.5) *
    // 1000 = 400 on a page 1000 pixels wide.
    return {(region.x + region.width * b.x) * size.width,
            (region.y + region.height * b.y) * size.height, region.width * b.width * size.width,
            region.height * b.height * size.height};
}

QList<OCRLine> normalized(QList<OCRLine> found, Size size) {
    // Divides by both sides of the page, so neither may be zero.
    for (OCRLine& l : found)
        l = scaled(std::move(l), 1 / size.width, 1 / size.height);
    return found;
}

// Negative when the rectangles lie apart: spans 0 to 4 and 6 to 9 give 4 - 6 = -2, the gap between
// them.
double verticalOverlap(const Rect& a, const Rect& b) {
    return std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
}

double horizontalOverlap(const Rect& a, const Rect& b) {
    return std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
}

double area(const Rect& r) {
    return r.absWidth() * r.absHeight();
}

struct Half {
    QList<OCRLine> lines;
    bool left = true;
};

// Joins the words the two halves of a region read into lines: each half
// keeps the words centred on its side of the middle, a word already taken
// from an earlier line is not taken twice, and words on the row of a line
// already merged join that line.
QList<OCRLine> mergeHalves(const Half& left, const Half& right, double middle) {
    QList<OCRLine> merged;
    for (const Half* half : {&left, &right}) {
        for (const OCRLine& hl : half->lines) {
            // Gathered before this line adds anything, so words of the same line are not taken for
            // duplicates of each other.
            QList<OCRWord> taken;
            for (const OCRLine& m : merged)
                taken += m.words;
            QList<OCRWord> kept;
            for (const OCRWord& w : hl.words) {
                const double mid = w.box.midX();
                // A word centred exactly on the middle goes to the right half, so each word has
                // one owner although the halves overlap. Being negated, both tests also drop a
                // centre that is not a number.
                if (half->left ? !(mid < middle) : !(mid >= middle))
                    continue;
                const bool duplicate =
                    std::any_of(taken.begin(), taken.end(), [&](const OCRWord& t) {
                        // Measured against the narrower word, so a fragment lying within a long
                        // word counts as fully covered.
                        return horizontalOverlap(w.box, t.box) >
                               limits::duplicateWordShare *
                                   std::min(w.box.absWidth(), t.box.absWidth());
                    });
                if (!duplicate)
                    kept.append(w);
            }
            if (kept.isEmpty())
                continue;
            Rect box = kept.first().box;
            for (const OCRWord& w : kept)
                box = box.united(w.box);
            auto row = std::find_if(merged.begin(), merged.end(), [&](const OCRLine& m) {
                return verticalOverlap(m.box, box) >
                       limits::sameRowShare * std::min(m.box.absHeight(), box.absHeight());
            });
            if (row != merged.end())
                *row = assembleLine(row->words + kept, std::min(hl.confidence, row->confidence));
            else
                merged.append(assembleLine(kept, hl.confidence));
        }
    }
    return merged;
}

} // namespace

// Mirroring leaves the sides as they are, so the mirrored quarter turns swap width and height just
// as the plain ones do.
bool turnsByAQuarter(ImageOrientation orientation) {
    switch (orientation) {
    case ImageOrientation::leftMirrored:
    case ImageOrientation::right:
    case ImageOrientation::rightMirrored:
    case ImageOrientation::left:
        return true;
    default:
        return false;
    }
}

Size orientedSize(const QImage& image, ImageOrientation orientation) {
    const double w = image.width();
    const double h = image.height();
    return turnsByAQuarter(orientation) ? Size{h, w} : Size{w, h};
}

// The cases form pairs, so applying this twice gives the first orientation back, and a mirrored
// orientation stays mirrored.
ImageOrientation halfTurned(ImageOrientation orientation) {
    switch (orientation) {
    case ImageOrientation::up:
        return ImageOrientation::down;
    case ImageOrientation::upMirrored:
        return ImageOrientation::downMirrored;
    case ImageOrientation::down:
        return ImageOrientation::up;
    case ImageOrientation::downMirrored:
        return ImageOrientation::upMirrored;
    case ImageOrientation::leftMirrored:
        return ImageOrientation::rightMirrored;
    case ImageOrientation::right:
        return ImageOrientation::left;
    case ImageOrientation::rightMirrored:
        return ImageOrientation::leftMirrored;
    case ImageOrientation::left:
        return ImageOrientation::right;
    }
    // Reached for a value that none of the cases names; it is treated like up.
    return ImageOrientation::down;
}

bool hasLetterOrNumber(QStringView s) {
    const QList<qsizetype> bounds = text::characterBoundaries(s);
    // The last boundary only closes the last character, hence i + 1. A character is judged by its
    // first scalar, so a letter followed by combining marks still counts.
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        if (text::isLetterOrNumber(text::firstScalar(s.sliced(bounds[i]))))
            return true;
    }
    return false;
}

// Text, words, box and confidence of a line come from the best candidate; the others are kept only
// as strings. Observations without a candidate, or with nothing but white space, give no line.
// Boxes are read as fractions of `region`, or of the whole page when there is none, and come out
// in pixels of `size`.
QList<OCRLine> lines(const RecognizeTextRequest& request, std::optional<Rect> region,
                     int candidates, Size size) {
    const Rect r = region.value_or(Rect{0, 0, 1, 1});
    QList<OCRLine> out;
    if (!request.results)
        return out;
    for (const RecognizedTextObservation& obs : *request.results) {
        // Asks for at least one candidate even when the caller passes zero, since the line is
        // built from the first.
        const QList<RecognizedText> cands = obs.topCandidates(std::max(candidates, 1));
        if (cands.isEmpty())
            continue;
        const RecognizedText& best = cands.first();
        OCRLine line;
        line.text = text::trimWhitespaceAndNewlines(best.string);
        if (line.text.isEmpty())
            continue;
        line.box = toPixels(obs.boundingBox, r, size);

        // Words are the runs of characters that do not begin with white space.
        const QStringView reading = best.string;
        const QList<qsizetype> bounds = text::characterBoundaries(reading);
        // Runs count whole characters while the recognizer is asked by UTF-16 position; `bounds`
        // turns one into the other.
        for (const text::CharacterRun run : text::wordRuns(reading, bounds)) {
            const qsizetype from = bounds[run.first], to = bounds[run.end];
            OCRWord word;
            word.text = reading.sliced(from, to - from).toString();
            word.offsets = {run.first, run.end};
            // Set first, so it remains when the recognizer offers no box function, returns no box
            // or throws.
            word.box = line.box;
            if (best.boundingBox) {
                try {
                    if (const std::optional<Rect> b = best.boundingBox(from, to))
                        word.box = toPixels(*b, r, size);
                } catch (...) {
                    // The line's box stands in for a word the recognizer cannot place.
                }
            }
            line.words.append(word);
        }

        for (const RecognizedText& c : cands)
            line.candidates.append(c.string);
        line.confidence = best.confidence;
        line.block = obs.block;
        out.append(line);
    }
    return out;
}

QList<OCRLine> lines(const RecognizeTextRequest& request, int candidates) {
    // With no region and a page of 1 by 1, toPixels() leaves the boxes as fractions.
    return lines(request, std::nullopt, candidates, Size{1, 1});
}

OCRLine scaled(OCRLine line, double sx, double sy) {
    line.box = line.box.scaled(sx, sy);
    for (OCRWord& w : line.words)
        w.box = w.box.scaled(sx, sy);
    return line;
}

QList<OCRLine> readHalfTurned(const QImage& image, ImageOrientation orientation,
                              const OCRSettings& settings, Size size, const Perform& perform) {
    const ImageOrientation turned = halfTurned(orientation);
    const Size turnedSize = orientedSize(image, turned);
    std::vector<OCRRequest> requests{settings.request()};
    perform(ImageRequestHandler{image, turned}, requests);

    // Maps a box from the turned page back to the page as `orientation` shows it. The far edge
    // becomes the near one: on a page 100 wide, x 10 with width 20 becomes 100 - 30 = 70.
    const auto flip = [&](const Rect& b) {
        return Rect{size.width - (b.x + b.width), size.height - (b.y + b.height), b.width,
                    b.height};
    };
    QList<OCRLine> kept;
    for (OCRLine line : textLines(requests, std::nullopt, settings.candidateCount(), turnedSize)) {
        if (!hasLetterOrNumber(line.text))
            continue;
        line.box = flip(line.box);
        for (OCRWord& w : line.words)
            w.box = flip(w.box);
        kept.append(line);
    }
    return kept;
}

void addHalfTurned(const QList<OCRLine>& found, QList<OCRLine>& page, float confidenceFloor) {
    for (OCRLine line : found) {
        // Written as a negation so that a confidence that is not a number is dropped too.
        if (!(line.confidence >= confidenceFloor))
            continue;
        const double a = area(line.box);
        // A box without area has no share to compare, so it goes before the overlap test.
        if (a <= 0)
            continue;
        // The page grows inside this loop, so a line is also compared with those just added. The
        // smaller of the two areas is the measure, so a short line inside a large one is
        // recognised as a repeat.
        const bool duplicate = std::any_of(page.begin(), page.end(), [&](const OCRLine& p) {
            const Rect common = p.box.intersected(line.box);
            return !common.isNull() &&
                   area(common) > limits::duplicateLineShare * std::min(area(p.box), a);
        });
        if (duplicate)
            continue;
        line.recovered = true;
        line.block = -1; // a block of the other reading's layout
        page.append(line);
    }
}

// Reads a region given in pixels and, when no line holds a letter or digit, tries its two halves
// in the same way. The depth limit, the required aspect and the budget together end the recursion.
// The budget is passed by reference, so all branches draw on the same count.
QList<OCRLine> readRegion(const QImage& image, ImageOrientation orientation,
                          const OCRSettings& settings, int depth, bool splitFirst,
                          RereadBudget& budget, const Rect& region, Size size,
                          const Perform& perform) {
    const Rect r = region.standardized();
    QList<OCRLine> found;
    // Splitting first skips the reading of the whole region and spends nothing; the halves are
    // then read normally.
    if (!splitFirst) {
        if (budget.budget < 1)
            return {};
        --budget.budget;
        ++budget.rereads;
        // The request takes fractions of the page. The same rectangle goes to textLines(), which
        // uses it to move the boxes back into page pixels.
        const Rect interest{r.x / size.width, r.y / size.height, r.width / size.width,
                            r.height / size.height};
        std::vector<OCRRequest> requests{settings.request(interest)};
        perform(ImageRequestHandler{image, orientation}, requests);
        for (const OCRLine& l : textLines(requests, interest, settings.candidateCount(), size))
            if (hasLetterOrNumber(l.text))
                found.append(l);
    }
    // One legible line is enough to stop; splitting is only for regions that gave none.
    if (!found.isEmpty() || depth >= limits::deepestSplit)
        return found;
    if (!(r.width > limits::splitAspect * r.height))
        return found;

    const double middle = r.midX();
    // The halves overlap around the middle, so a word that the cut would divide can be whole in
    // one of them. For a region from 0 to 100 and a reach of 5 they run from 0 to 55 and from 45
    // to 100.
    const double reach = r.width * limits::halfReach;
    const Rect leftRegion{r.minX(), r.minY(), middle + reach - r.minX(), r.height};
    const Rect rightRegion{middle - reach, r.minY(), r.maxX() - middle + reach, r.height};
    // The left half is read completely, with all its own splits, before the right one, so it has
    // the first claim on the remaining budget.
    Half left{readRegion(image, orientation, settings, depth + 1, false, budget, leftRegion, size,
                         perform),
              true};
    Half right{readRegion(image, orientation, settings, depth + 1, false, budget, rightRegion, size,
                          perform),
               false};
    return mergeHalves(left, right, middle);
}

// A page without letters or digits counts as upright, so readUpright() does not go on turning a
// blank page.
bool Legibility::upright() const {
    return characters == 0 ||
           (confidence >= limits::uprightConfidence && sideways <= limits::sidewaysShare);
}

// Averages over letters and digits, not lines, so a long line weighs more than a stray mark: 8
// characters at 0.9 and 2 at 0.4 give (7.2 + 0.8) / 10 = 0.8. The line boxes must be fractions of
// the page, and `size` the page in the orientation that was read.
Legibility legibility(const QList<OCRLine>& lines, Size size) {
    double sure = 0;
    double sideways = 0;
    qsizetype characters = 0;
    for (const OCRLine& line : lines) {
        const QList<qsizetype> bounds = text::characterBoundaries(line.text);
        qsizetype count = 0;
        for (qsizetype i = 0; i + 1 < bounds.size(); ++i)
            count +=
                text::isLetterOrNumber(text::firstScalar(QStringView(line.text).sliced(bounds[i])));
        characters += count;
        sure += double(line.confidence) * double(count);
        // Fractions of a page that is not square cannot be compared directly, so both sides go
        // back to pixels. Very short lines are left out, since a single upright letter is often
        // taller than wide.
        if (count >= limits::sidewaysLeastCharacters &&
            line.box.absHeight() * size.height > line.box.absWidth() * size.width)
            sideways += double(count);
    }
    // Avoids dividing by zero when there was nothing to weigh.
    if (characters == 0)
        return {};
    return {.confidence = sure / double(characters),
            .sideways = sideways / double(characters),
            .characters = characters};
}

ImageOrientation turnedClockwise(ImageOrientation orientation, int degrees) {
    // An orientation turns the stored image clockwise by a number of
    // quarters and then, for the mirrored ones, mirrors it left to right; a
    // turn after a mirror is the mirror after the opposite turn.
    struct Pose {
        ImageOrientation orientation;
        int quarters;
        bool mirrored;
    };
    static constexpr Pose poses[] = {
        {ImageOrientation::up, 0, false},          {ImageOrientation::right, 1, false},
        {ImageOrientation::down, 2, false},        {ImageOrientation::left, 3, false},
        {ImageOrientation::upMirrored, 0, true},   {ImageOrientation::leftMirrored, 1, true},
        {ImageOrientation::downMirrored, 2, true}, {ImageOrientation::rightMirrored, 3, true},
    };
    // Only whole quarter turns can be expressed; any other angle leaves the orientation unchanged.
    if (degrees % 90 != 0)
        return orientation;
    const Pose* from = std::find_if(std::begin(poses), std::end(poses),
                                    [&](const Pose& p) { return p.orientation == orientation; });
    // An orientation missing from the table is handled as up.
    if (from == std::end(poses))
        from = std::begin(poses);
    const int turn = degrees / 90;
    // In C++ the remainder keeps the sign, so 4 is added before the second one: up turned by -90
    // gives -1, then 3, which is left. Mirrored poses count backwards: leftMirrored turned by 90
    // gives 1 - 1 = 0, which is upMirrored.
    const int quarters = (((from->quarters + (from->mirrored ? -turn : turn)) % 4) + 4) % 4;
    // The table holds each pairing of 0 to 3 quarters with mirrored or not, so the search finds an
    // entry and `to` can be read without a check.
    const Pose* to = std::find_if(std::begin(poses), std::end(poses), [&](const Pose& p) {
        return p.quarters == quarters && p.mirrored == from->mirrored;
    });
    return to->orientation;
}

OCRLine assembleLine(QList<OCRWord> words, float confidence) {
    // Stable, so words with the same left edge keep the order they came in.
    std::stable_sort(words.begin(), words.end(), [](const OCRWord& a, const OCRWord& b) {
        return a.box.minX() < b.box.minX();
    });
    OCRLine line;
    for (OCRWord& w : words) {
        if (!line.text.isEmpty())
            line.text += u' ';
        // Offsets count characters of the new line text, not UTF-16 units, and replace those from
        // the earlier line: "ab" and "cde" get 0 to 2 and 3 to 6, with the space between them.
        const qsizetype start = text::characterCount(line.text);
        line.text += w.text;
        w.offsets = {start, start + text::characterCount(w.text)};
    }
    Rect box;
    // Starts from the first word's box, because a default Rect is a point at the origin and not
    // null, and a union with it would stretch the line to the page's corner.
    for (qsizetype i = 0; i < words.size(); ++i)
        box = i == 0 ? words[i].box : box.united(words[i].box);
    line.box = box;
    line.candidates = {line.text};
    line.confidence = confidence;
    line.words = std::move(words);
    line.recovered = false;
    return line;
}

OCRResult readPage(const QImage& image, ImageOrientation orientation, const OCRSettings& settings,
                   bool recover, int maxRereads, float recoveredConfidenceFloor, double widestGap,
                   const std::function<bool()>& orientationCopyCut, const Perform& perform) {
    const Size size = orientedSize(image, orientation);
    std::vector<OCRRequest> requests{settings.request()};
    // Must stay second: the text request is looked up at index 0 and this one at index 1.
    if (recover)
        requests.emplace_back(DetectTextRectanglesRequest{});
    perform(ImageRequestHandler{image, orientation}, requests);

    QList<OCRLine> found = textLines(requests, std::nullopt, settings.candidateCount(), size);
    if (!recover)
        return OCRResult{normalized(std::move(found), size), {}, 0, true};

    // Scaled to pixels to match the lines in `found`. Without a detection result the list stays
    // empty and recovery still runs.
    QList<Rect> boxes;
    if (const DetectTextRectanglesRequest* detected = rectanglesRequest(requests, 1);
        detected && detected->results)
        for (const Rect& b : *detected->results)
            boxes.append(b.scaled(size.width, size.height));
    // The state of the model cache is asked for only here, so a reading without recovery does not
    // touch the cache folder.
    return recoverPage(std::move(found), boxes, image, orientation, settings, maxRereads, size,
                       recoveredConfidenceFloor, widestGap, orientationCopyCut(), perform);
}

OCRResult read(const QImage& image, ImageOrientation orientation, const OCRSettings& settings,
               bool recover, int maxRereads, float recoveredConfidenceFloor, double widestGap,
               const Perform& perform) {
    // Supplies this process's own cache verdict; readPage() takes it as a function so that a
    // caller can pass another one.
    return readPage(image, orientation, settings, recover, maxRereads, recoveredConfidenceFloor,
                    widestGap, &ModelCache::orientationCopyCut, perform);
}

bool PageReading::sideways() const {
    return turnsByAQuarter(orientation);
}

PageReading readUpright(const QImage& image, const OCRSettings& settings, bool recover,
                        int maxRereads, float recoveredConfidenceFloor, double widestGap,
                        const Perform& perform) {
    const auto readAs = [&](ImageOrientation orientation) {
        return PageReading{read(image, orientation, settings, recover, maxRereads,
                                recoveredConfidenceFloor, widestGap, perform),
                           orientation};
    };
    PageReading best = readAs(ImageOrientation::up);
    // Measured with the sides of the orientation that was read, since legibility() compares line
    // heights and widths in pixels.
    Legibility seen = legibility(best.result.lines, orientedSize(image, best.orientation));
    if (seen.upright())
        return best;

    // The recognizer's judgement of the turn first; then the half turn, as
    // print upside down reads as unsure letters, or the quarter turns when
    // the lines run down the page.
    QList<int> turns;
    std::vector<OCRRequest> requests{DetectTextOrientationRequest{}};
    perform(ImageRequestHandler{image, ImageOrientation::up}, requests);
    // Turning by the rest of the circle undoes the detected turn: 90 gives 270, and -90 gives 450
    // % 360 = 90. A detected 0 gives 0, which is removed below because that reading has already
    // been made.
    if (const auto* detected = std::get_if<DetectTextOrientationRequest>(&requests.front());
        detected && detected->results)
        turns.append((360 - *detected->results % 360) % 360);
    const bool sideways = seen.sideways > limits::sidewaysShare;
    const QList<int> tried = sideways ? QList<int>{270, 90, 180} : QList<int>{180, 90, 270};
    // The detected turn keeps its place at the front, and no angle is tried twice.
    for (int turn : tried)
        if (!turns.contains(turn))
            turns.append(turn);
    turns.removeAll(0);

    // Lines read running down the page are read the wrong way: a reading
    // counts as the surest only when they run across it.
    const auto across = [](const Legibility& l) { return l.sideways <= limits::sidewaysShare; };
    // With -1 the first reading that runs across the page wins over one that ran down it. If it is
    // still -1 after the loop, no such reading was found.
    double surest = across(seen) ? seen.confidence : -1;
    for (int turn : turns) {
        PageReading turned = readAs(turnedClockwise(ImageOrientation::up, turn));
        const Legibility l =
            legibility(turned.result.lines, orientedSize(image, turned.orientation));
        // Text seen as the page lies and none this way: not the way up.
        if (l.characters == 0)
            continue;
        // The first upright reading ends the search, so the order of `turns` decides between
        // several and saves the remaining readings.
        if (l.upright())
            return turned;
        // A tie keeps the earlier reading.
        if (across(l) && l.confidence > surest) {
            surest = l.confidence;
            best = std::move(turned);
        }
    }
    // Only sideways readings: the text as it lies, if it was sure.
    if (surest < 0)
        surest = seen.confidence;
    // Set only when no reading passed as upright; the early returns leave the field as PageReading
    // initialises it.
    best.legible = surest >= limits::legibleConfidence;
    return best;
}

void plainPerform(const ImageRequestHandler& handler, std::vector<OCRRequest>& requests) {
    systemRecognizer().perform(handler, requests);
}

// Gives the boxes just as the recognizer reported them, without scaling; a perform that left no
// result yields an empty list.
QList<Rect> detect(const QImage& image, ImageOrientation orientation, const Perform& perform) {
    std::vector<OCRRequest> requests{DetectTextRectanglesRequest{}};
    perform(ImageRequestHandler{image, orientation}, requests);
    const DetectTextRectanglesRequest* detected = rectanglesRequest(requests, 0);
    return detected && detected->results ? *detected->results : QList<Rect>{};
}

QList<OCRLine> readRow(const Rect& region, const QImage& image, ImageOrientation orientation,
                       const OCRSettings& settings, bool split, const Perform& perform) {
    const Size size = orientedSize(image, orientation);
    // One allowance covers the row and all its splits, which bounds how often the recognizer is
    // called for it.
    RereadBudget budget{limits::rowRecognitions, 0};
    // `region` comes in as fractions of the page and readRegion() works in pixels, so it is scaled
    // here and the lines are scaled back on return.
    const QList<OCRLine> found = readRegion(image, orientation, settings, 0, split, budget,
                                            region.scaled(size.width, size.height), size, perform);
    return normalized(found, size);
}

} // namespace vellumet::OCRKit::OCRReader
