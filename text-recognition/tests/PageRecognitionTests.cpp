/*
 * Runs the page-reading functions against a scripted recognizer instead of a real one. A test sets
 * what is to be read at each orientation, hands over `performer()`, and then checks both the
 * result and the recorded calls: how many there were, which way up, and what each asked for. Calls
 * are numbered from 1, which is how `failCall` picks the one that throws. Scripted boxes are in
 * pixels of the page as that orientation shows it, while `readPage` and `detect` answer in
 * fractions of the page; the lower-level steps are tested in pixels.
 */
#include "ScriptedRecognizer.h"
#include "text-recognition/ocr/OCRReader.h"
#include "text-recognition/ocr/ReaderInternals.h"

#include <gtest/gtest.h>

using namespace vellumet::OCRKit;
using vellumet::OCRKit::testing::accurateSettings;
using vellumet::OCRKit::testing::whitePage;
using namespace vellumet::OCRKit::OCRReader;
using vellumet::OCRKit::testing::near;
using vellumet::OCRKit::testing::ScriptedLine;
using vellumet::OCRKit::testing::ScriptedRecognizer;

namespace {

// The last field, the function that places a word within the line, is left empty, so words take
// the whole line's box unless a test sets it.
RecognizedText reading(const char* s, float confidence = 0.9f) {
    return RecognizedText{QString::fromUtf8(s), confidence, {}};
}

RecognizeTextRequest finished(QList<RecognizedTextObservation> observations) {
    RecognizeTextRequest r;
    r.results = std::move(observations);
    return r;
}

// Makes a line as the later steps receive it, without going through `lines`. The whole text is a
// single word, spaces included, and shares the line's box.
OCRLine pixelLine(const char* text, Rect box, float confidence = 0.9f) {
    OCRLine l;
    l.text = QString::fromUtf8(text);
    l.candidates = {l.text};
    l.confidence = confidence;
    l.box = box;
    l.words = {OCRWord{l.text, {0, l.text.size()}, box}};
    return l;
}

const auto never = [] { return false; };
// As the verdict on the orientation model this means broken, which makes a recovering `readPage`
// add its upside-down read.
const auto always = [] { return true; };

} // namespace

TEST(PageRecognition, OrientedSizeAndHalfTurns) {
    const QImage img = whitePage(100, 60);
    struct Case {
        std::uint32_t orientation;
        Size size;
        std::uint32_t turned;
    };
    // Orientations 5 to 8 swap width and height. A half turn pairs 1 with 3, 2 with 4, 5 with 7
    // and 6 with 8, and values outside 1 to 8, such as 0 and 9, count as 1.
    const Case cases[] = {
        {1, {100, 60}, 3}, {2, {100, 60}, 4}, {3, {100, 60}, 1}, {4, {100, 60}, 2},
        {5, {60, 100}, 7}, {6, {60, 100}, 8}, {7, {60, 100}, 5}, {8, {60, 100}, 6},
        {0, {100, 60}, 3}, {9, {100, 60}, 3},
    };
    for (const Case& c : cases) {
        const auto o = ImageOrientation(c.orientation);
        EXPECT_EQ(orientedSize(img, o), c.size) << c.orientation;
        EXPECT_EQ(halfTurned(o), ImageOrientation(c.turned)) << c.orientation;
        // A half turn keeps the size, so boxes read on the turned page can be mapped back within
        // the same width and height.
        EXPECT_EQ(orientedSize(img, halfTurned(o)), orientedSize(img, o)) << c.orientation;
    }
}

TEST(PageRecognition, LinesFromAFinishedRequest) {
    // A 1000 x 600 image turned by orientation 6 is 600 wide and 1000 high.
    const Size size = orientedSize(whitePage(1000, 600), ImageOrientation::right);
    ASSERT_EQ(size, (Size{600, 1000}));
    RecognizedTextObservation obs{Rect{0.5, 0.5, 0.25, 0.1}, {reading("Total")}, 3};
    QList<OCRLine> found = lines(finished({obs}), std::nullopt, 1, size);
    ASSERT_EQ(found.size(), 1);
    // Fractions are scaled by the oriented size, not the stored one: 0.5 and 0.25 of 600 give 300
    // and 150, 0.5 and 0.1 of 1000 give 500 and 100.
    EXPECT_EQ(found[0].box, (Rect{300, 500, 150, 100}));
    EXPECT_EQ(found[0].block, 3);                   // the recognizer's layout block
    EXPECT_EQ(found[0].words[0].box, found[0].box); // no word placement: the line's box

    // A request made for the right half reports boxes relative to it.
    obs.boundingBox = Rect{0, 0, 1, 1};
    found = lines(finished({obs}), Rect{0.5, 0, 0.5, 1}, 1, Size{800, 400});
    // The box fills its region, so it starts at 0.5 of 800 and is 0.5 of 800 wide.
    EXPECT_EQ(found[0].box, (Rect{400, 0, 400, 400}));

    // Normalized, unscaled.
    EXPECT_EQ(OCRReader::lines(finished({obs}), 1)[0].box, (Rect{0, 0, 1, 1}));

    // Nothing comes of a request without results, an observation without
    // readings, or a reading of white space alone.
    EXPECT_TRUE(lines(RecognizeTextRequest{}, std::nullopt, 1, size).isEmpty());
    // The second reading holds an em space (U+2003) too, which must count as white space like the
    // plain ones.
    const QList<RecognizedTextObservation> empties = {
        RecognizedTextObservation{Rect{0, 0, 1, 1}, {}},
        RecognizedTextObservation{Rect{0, 0, 1, 1}, {reading(" \n\t\u2003")}}};
    EXPECT_TRUE(lines(finished(empties), std::nullopt, 1, size).isEmpty());
}

TEST(PageRecognition, WordsCountFromTheReadingAsRecognized) {
    RecognizedText best = reading("  total 42 ", 0.75f);
    QList<std::pair<qsizetype, qsizetype>> asked;
    // Records each range it is asked for, so the test can check that every word is asked about
    // once, in order. The range starting at 8 is "42"; throwing there must cost that word its
    // place, not the line, even though the error is the one for a stop.
    best.boundingBox = [&](qsizetype b, qsizetype e) -> std::optional<Rect> {
        asked.append({b, e});
        if (b == 8)
            throw OCRError::stopped();
        return Rect{0.1, 0.2, 0.3, 0.4};
    };
    const RecognizedTextObservation obs{Rect{0, 0, 1, 0.5}, {best, reading("tota1 42", 0.5f)}};
    const QList<OCRLine> found = lines(finished({obs}), std::nullopt, 1, Size{100, 10});
    ASSERT_EQ(found.size(), 1);
    const OCRLine& line = found[0];
    // The text is trimmed, but the candidate keeps its spaces and the word offsets count from the
    // untrimmed reading, which is why "total" starts at 2.
    EXPECT_EQ(line.text, QStringLiteral("total 42"));
    EXPECT_EQ(line.candidates, QStringList{QStringLiteral("  total 42 ")});
    EXPECT_EQ(line.confidence, 0.75f);
    EXPECT_FALSE(line.recovered);
    ASSERT_EQ(line.words.size(), 2);
    // On a page of 100 by 10, the fractions 0.1, 0.2, 0.3 and 0.4 become 10, 2, 30 and 4.
    EXPECT_EQ(line.words[0], (OCRWord{QStringLiteral("total"), {2, 7}, Rect{10, 2, 30, 4}}));
    // A word the recognizer cannot place takes the line's box.
    EXPECT_EQ(line.words[1], (OCRWord{QStringLiteral("42"), {8, 10}, Rect{0, 0, 100, 5}}));
    EXPECT_EQ(asked, (QList<std::pair<qsizetype, qsizetype>>{{2, 7}, {8, 10}}));

    // Characters, not code units; a space with a combining mark stays a gap.
    const RecognizedTextObservation marks{Rect{0, 0, 1, 1},
                                          {reading("e\u0301\u0301 \u0301\U0001F600x")}};
    const OCRLine accented = lines(finished({marks}), std::nullopt, 1, Size{1, 1})[0];
    ASSERT_EQ(accented.words.size(), 2);
    EXPECT_EQ(accented.words[0].offsets, (CharacterRange{0, 1}));
    EXPECT_EQ(accented.words[1].text, QStringLiteral("\U0001F600x"));
    // The letter with its two marks is character 0, the space with its mark is 1, the emoji 2 and
    // the x 3. Counted in UTF-16 units, the same word would run from 5 to 8.
    EXPECT_EQ(accented.words[1].offsets, (CharacterRange{2, 4}));
}

TEST(PageRecognition, KeepsUpToTheAskedCandidates) {
    const RecognizedTextObservation obs{
        Rect{0, 0, 1, 1},
        {reading(" best "), reading("second"), reading("third"), reading("fourth")}};
    const OCRLine three = lines(finished({obs}), std::nullopt, 3, Size{1, 1})[0];
    EXPECT_EQ(three.text, QStringLiteral("best"));
    EXPECT_EQ(three.candidates, (QStringList{" best ", "second", "third"}));
    // Words come from the best reading alone; the other candidates add none.
    EXPECT_EQ(three.words.size(), 1);
    // Asking for no candidates still keeps the best one.
    EXPECT_EQ(lines(finished({obs}), std::nullopt, 0, Size{1, 1})[0].candidates.size(), 1);
}

TEST(PageRecognition, ReadWithoutRecovering) {
    ScriptedRecognizer rec;
    rec.page({ScriptedLine{"Invoice 2024", Rect{100, 500, 300, 40}, 0.8f},
              ScriptedLine{"  Total  ", Rect{100, 100, 200, 30}}});
    int verdicts = 0;
    const OCRResult result = readPage(
        whitePage(1000, 800), ImageOrientation::up, accurateSettings(), false, 40, 0.5f, textGap,
        [&] { return ++verdicts, true; }, rec.performer());
    // Without recovering, the verdict is not even asked for, although it would have been true
    // here.
    EXPECT_EQ(verdicts, 0);
    ASSERT_EQ(rec.calls.size(), 1);
    ASSERT_EQ(rec.calls[0].requests.size(), 1);
    EXPECT_TRUE(rec.calls[0].requests[0].text);
    // The page is asked for as one region covering all of it, with no request for text rectangles
    // beside it.
    EXPECT_EQ(rec.calls[0].requests[0].region, (Rect{0, 0, 1000, 800}));
    EXPECT_TRUE(result.unread.isEmpty());
    EXPECT_EQ(result.rereads, 0);
    EXPECT_TRUE(result.complete);
    ASSERT_EQ(result.lines.size(), 2);
    EXPECT_TRUE(near(result.lines[0].box, Rect{0.1, 0.625, 0.3, 0.05}));
    EXPECT_EQ(result.lines[0].confidence, 0.8f);
    ASSERT_EQ(result.lines[0].words.size(), 2);
    // The second word starts at character 8 of 12 and is 4 long, so it lies 8/12 along the line's
    // width of 0.3 and takes 4/12 of it: x is 0.3 and the width 0.1.
    EXPECT_TRUE(near(result.lines[0].words[1].box, Rect{0.1 + 0.3 * 8 / 12, 0.625, 0.1, 0.05}));
    EXPECT_EQ(result.lines[1].text, QStringLiteral("Total"));
    EXPECT_EQ(result.lines[1].words[0].offsets, (CharacterRange{2, 7}));
}

TEST(PageRecognition, ReadWithRecoveringOnABlankPage) {
    ScriptedRecognizer rec;
    int verdicts = 0;
    OCRResult result = readPage(
        whitePage(400, 300), ImageOrientation::up, accurateSettings(), true, 40, 0.5f, textGap,
        [&] { return ++verdicts, false; }, rec.performer());
    // Recovering asks for the verdict once; false means no upside-down read, so one call remains.
    EXPECT_EQ(verdicts, 1);
    ASSERT_EQ(rec.calls.size(), 1);
    // The text rectangles are asked for in the same call as the text, not in a pass of their own.
    ASSERT_EQ(rec.calls[0].requests.size(), 2);
    EXPECT_TRUE(rec.calls[0].requests[0].text);
    EXPECT_FALSE(rec.calls[0].requests[1].text);
    EXPECT_TRUE(result.lines.isEmpty());
    EXPECT_TRUE(result.unread.isEmpty());
    EXPECT_EQ(result.rereads, 0);
    EXPECT_TRUE(result.complete);

    // A broken orientation model adds one upside-down read of the whole page.
    ScriptedRecognizer turned;
    result = readPage(whitePage(400, 300), ImageOrientation::up, accurateSettings(), true, 40, 0.5f,
                      textGap, always, turned.performer());
    ASSERT_EQ(turned.calls.size(), 2);
    EXPECT_EQ(turned.calls[1].orientation, ImageOrientation::down);
    EXPECT_EQ(turned.calls[1].requests.size(), 1);
    // The upside-down read counts as a reread and so needs room in the budget, here 40; the last
    // case gives it 0.
    EXPECT_EQ(result.rereads, 1);
    EXPECT_TRUE(result.complete);

    // No budget, no extra read.
    ScriptedRecognizer none;
    result = readPage(whitePage(400, 300), ImageOrientation::up, accurateSettings(), true, 0, 0.5f,
                      textGap, always, none.performer());
    EXPECT_EQ(none.calls.size(), 1);
    EXPECT_EQ(result.rereads, 0);
}

TEST(PageRecognition, UpsideDownReadJoinsThePage) {
    // What the recognizer reads on the turned page, in the turned page's frame.
    ScriptedRecognizer rec;
    // Of these three only the first may join the page: the second has neither letters nor figures,
    // and the third's 0.4 lies below the floor of 0.5.
    rec.page({ScriptedLine{"Kept", Rect{10, 10, 100, 20}, 0.9f},
              ScriptedLine{"--- ...", Rect{10, 400, 100, 20}, 0.9f},
              ScriptedLine{"Faint", Rect{10, 600, 100, 20}, 0.4f}},
             ImageOrientation::down);
    rec.page({ScriptedLine{"First pass", Rect{300, 300, 200, 20}, 0.3f}}, ImageOrientation::up);
    const OCRResult result =
        readPage(whitePage(1000, 800), ImageOrientation::up, accurateSettings(), true, 5, 0.5f,
                 textGap, always, rec.performer());
    ASSERT_EQ(result.lines.size(), 2);
    // First-pass lines stay whatever their confidence.
    EXPECT_EQ(result.lines[0].text, QStringLiteral("First pass"));
    EXPECT_FALSE(result.lines[0].recovered);
    EXPECT_EQ(result.lines[1].text, QStringLiteral("Kept"));
    EXPECT_TRUE(result.lines[1].recovered);
    // A half turn measures from the opposite corner: x is 1000 - 10 - 100 = 890 and y is 800 - 10
    // - 20 = 770, then divided by the page's size.
    EXPECT_TRUE(near(result.lines[1].box, Rect{0.89, 770.0 / 800, 0.1, 20.0 / 800}));
    EXPECT_TRUE(near(result.lines[1].words[0].box, result.lines[1].box));
    EXPECT_EQ(result.rereads, 1);
}

TEST(PageRecognition, UpsideDownReadInPixels) {
    ScriptedRecognizer rec;
    rec.page(
        {ScriptedLine{"Note 1", Rect{10, 10, 100, 20}}, ScriptedLine{"!!", Rect{500, 10, 100, 20}}},
        ImageOrientation::down);
    const QList<OCRLine> found =
        readHalfTurned(whitePage(1000, 800), ImageOrientation::up, accurateSettings(),
                       Size{1000, 800}, rec.performer());
    // The line of punctuation is dropped here already, before any line is compared with the page.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].box, (Rect{890, 770, 100, 20}));
    // The word boxes must be turned back together with the line's, or they would point to the
    // opposite corner of the page.
    EXPECT_EQ(found[0].words[1].box.y, 770);

    // An orientation outside 1 to 8 is turned to `down`.
    ScriptedRecognizer odd;
    readHalfTurned(whitePage(10, 10), ImageOrientation(42), accurateSettings(), Size{10, 10},
                   odd.performer());
    EXPECT_EQ(odd.calls[0].orientation, ImageOrientation::down);
}

TEST(PageRecognition, UpsideDownLinesSkipDuplicatesAndWeakReadings) {
    const QList<OCRLine> page = {pixelLine("a", Rect{0, 0, 30, 10})};
    struct Case {
        const char* name;
        OCRLine line;
        bool taken;
    };
    // The floor itself is enough, while a NaN confidence fails because no comparison with it is
    // true. Sharing counts against the smaller box: at x = 19 the boxes have 11 by 10 = 110 in
    // common, more than a third of 300, so the line is taken for one already read.
    const Case cases[] = {
        {"confidence at the floor", pixelLine("b", Rect{100, 0, 30, 10}, 0.5f), true},
        {"below the floor", pixelLine("b", Rect{100, 0, 30, 10}, 0.49f), false},
        {"no confidence to compare", pixelLine("b", Rect{100, 0, 30, 10}, std::nanf("")), false},
        {"no area", pixelLine("b", Rect{100, 0, 30, 0}), false},
        // The common area is 100, a third of the smaller area 300.
        {"overlap of exactly a third", pixelLine("b", Rect{20, 0, 30, 10}), true},
        {"overlap of more than a third", pixelLine("b", Rect{19, 0, 30, 10}), false},
        {"touching", pixelLine("b", Rect{30, 0, 30, 10}), true},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, as a taken line stays in the list and would affect
        // the next case.
        QList<OCRLine> lines = page;
        addHalfTurned({c.line}, lines, 0.5f);
        EXPECT_EQ(lines.size(), c.taken ? 2 : 1) << c.name;
        if (lines.size() == 2) {
            EXPECT_TRUE(lines[1].recovered) << c.name;
        }
    }
    // Lines added earlier in the same step count as page lines.
    QList<OCRLine> lines = page;
    // The two share 25 by 10 = 250 of 300, so the second is refused as a duplicate of the first,
    // although neither touches the line on the page.
    addHalfTurned({pixelLine("b", Rect{100, 0, 30, 10}), pixelLine("c", Rect{105, 0, 30, 10})},
                  lines, 0.5f);
    EXPECT_EQ(lines.size(), 2);
}

TEST(PageRecognition, FailuresOfPerform) {
    // The first pass throws: read throws the same error.
    ScriptedRecognizer first;
    // The first pass has nothing to fall back on, so its error goes to the caller.
    first.failCall(1);
    EXPECT_THROW(readPage(whitePage(100, 100), ImageOrientation::up, accurateSettings(), true, 40,
                          0.5f, textGap, always, first.performer()),
                 OCRError);

    // The upside-down read throws: the first pass's lines stay, incomplete.
    ScriptedRecognizer second;
    second.page({ScriptedLine{"Kept", Rect{10, 10, 50, 10}}});
    second.failCall(2);
    const OCRResult result = readPage(whitePage(100, 100), ImageOrientation::up, accurateSettings(),
                                      true, 40, 0.5f, textGap, always, second.performer());
    EXPECT_EQ(result.lines.size(), 1);
    EXPECT_FALSE(result.complete);
    // A read that throws is still counted, so a failing recognizer uses up the budget too.
    EXPECT_EQ(result.rereads, 1);
}

TEST(PageRecognition, Detect) {
    ScriptedRecognizer rec;
    rec.detects({Rect{100, 200, 300, 20}, Rect{0, 0, 50, 50}});
    const QList<Rect> boxes = detect(whitePage(1000, 400), ImageOrientation::up, rec.performer());
    ASSERT_EQ(boxes.size(), 2);
    // On a page of 1000 by 400, y is 200 / 400 = 0.5 and the height 20 / 400 = 0.05.
    EXPECT_TRUE(near(boxes[0], Rect{0.1, 0.5, 0.3, 0.05}));
    ASSERT_EQ(rec.calls.size(), 1);
    EXPECT_FALSE(rec.calls[0].requests[0].text);

    // Returns without filling in any results, which must give no boxes rather than an error.
    const Perform nothing = [](const ImageRequestHandler&, std::vector<OCRRequest>&) {};
    EXPECT_TRUE(detect(whitePage(10, 10), ImageOrientation::up, nothing).isEmpty());
    // The scripted recognizer has had one call so far, since the read just above used another
    // performer, so its next call is the second.
    rec.failCall(2);
    EXPECT_THROW(detect(whitePage(10, 10), ImageOrientation::up, rec.performer()), OCRError);
}

TEST(PageRecognition, LegibilityWeighsLettersAndFigures) {
    const Size size{1000, 1000};
    // Punctuation carries no weight; letters and figures weigh one each.
    const Legibility l = legibility({pixelLine("Total 42.00", Rect{0, 0, 300, 20}, 0.9f),
                                     pixelLine("--", Rect{0, 50, 30, 20}, 0.1f),
                                     pixelLine("ab", Rect{0, 100, 40, 20}, 0.5f)},
                                    size);
    // "Total 42.00" has 9 letters and figures without its space and point, "--" has none and "ab"
    // has 2. The weak reading of the dashes therefore cannot pull the confidence down, which comes
    // to about 0.83.
    EXPECT_EQ(l.characters, 11);
    EXPECT_NEAR(l.confidence, (0.9 * 9 + 0.5 * 2) / 11, 1e-6);
    EXPECT_EQ(l.sideways, 0);
    EXPECT_TRUE(l.upright());

    // Lines running down the page, and unsure ones, are not upright; short
    // lines say nothing about their direction, and no text at all is upright.
    const Legibility down = legibility({pixelLine("Invoice", Rect{0, 0, 20, 300}, 0.95f),
                                        pixelLine("7", Rect{100, 0, 20, 30}, 0.95f)},
                                       size);
    // Both boxes are taller than wide, but the single figure is too short to tell a direction: its
    // character counts in the total of 8, not among the 7 sideways.
    EXPECT_NEAR(down.sideways, 7.0 / 8, 1e-9);
    EXPECT_FALSE(down.upright());
    // A level line is not enough: at a confidence of 0.4 the page does not pass as upright.
    EXPECT_FALSE(legibility({pixelLine("Invoice", Rect{0, 0, 300, 20}, 0.4f)}, size).upright());
    // A page without text passes, so a blank page does not set off a search for another way up.
    EXPECT_TRUE(legibility({}, size).upright());
    // Boxes are measured in the page's proportions.
    EXPECT_EQ(legibility({pixelLine("Invoice", Rect{0, 0, 0.3, 0.02}, 0.9f)}, Size{1, 1}).sideways,
              0);
}

TEST(PageRecognition, ReadUprightTriesTheWaysUp) {
    // Pages lie on a landscape image; lines are in pixels of the image as
    // each orientation shows it.
    const ScriptedLine upright{"Invoice 58213", Rect{50, 300, 300, 30}, 0.95f};
    const ScriptedLine garbled{"ƐIZ8S ǝɔᴉoʌuI", Rect{50, 60, 300, 30}, 0.3f};
    // Surer than the garbled line but still not sure enough to be legible, so it wins only when no
    // orientation gives real text.
    const ScriptedLine doubtful{"lnvoiee 5B2l3", Rect{50, 60, 300, 30}, 0.45f};
    const ScriptedLine sideways{"Invoice 58213", Rect{50, 50, 30, 300}, 0.95f};
    struct Page {
        ImageOrientation orientation;
        ScriptedLine line;
    };
    struct Case {
        const char* name;
        QList<Page> pages;
        std::optional<int> turn; // the recognizer's judgement
        const char* outcome;
    };
    using O = ImageOrientation;
    // An outcome lists each call as orientation and requests, then the orientation chosen and its
    // text. 1 is up, 3 down, 6 right and 8 left. A judgement of 180 leads to 3 first and one of 90
    // to 8. The first case has a judgement ready that must not be asked for, and in the fourth the
    // blank readings at 3 and 6 must not win, although an empty page counts as upright.
    const Case cases[] = {
        {"sure upright text is read once",
         {{O::up, upright}},
         180,
         "1:text+rects → 1: Invoice 58213"},
        {"a blank page is read once", {}, std::nullopt, "1:text+rects → 1:"},
        {"upside down: the recognizer's judgement first",
         {{O::up, garbled}, {O::down, upright}},
         180,
         "1:text+rects 1:turn 3:text+rects → 3: Invoice 58213"},
        {"no judgement: the half turn, then the quarters, and no blank reading taken",
         {{O::up, garbled}, {O::left, upright}},
         std::nullopt,
         "1:text+rects 1:turn 3:text+rects 6:text+rects 8:text+rects → 8: Invoice 58213"},
        {"lines running down the page: the quarter turns first",
         {{O::up, sideways}, {O::left, upright}},
         std::nullopt,
         "1:text+rects 1:turn 8:text+rects → 8: Invoice 58213"},
        {"a wrong judgement costs one reading",
         {{O::up, garbled}, {O::down, upright}},
         90,
         "1:text+rects 1:turn 8:text+rects 3:text+rects → 3: Invoice 58213"},
        {"no way up is text: the surest reading, not legible",
         {{O::up, garbled}, {O::down, doubtful}},
         std::nullopt,
         "1:text+rects 1:turn 3:text+rects 6:text+rects 8:text+rects → 3 illegible: lnvoiee "
         "5B2l3"},
    };
    for (const Case& c : cases) {
        ScriptedRecognizer rec;
        for (const Page& p : c.pages)
            rec.page({p.line}, p.orientation);
        rec.turn(c.turn);
        // The judgement is asked for in a call of its own, after the first reading has turned out
        // doubtful.
        const PageReading reading = readUpright(whitePage(600, 400), accurateSettings(), true, 40,
                                                0.5f, textGap, rec.performer());
        QStringList calls;
        // Requests are told apart by their flags: one that is neither for text nor for orientation
        // is for text rectangles.
        for (const ScriptedRecognizer::Call& call : rec.calls) {
            QStringList kinds;
            for (const ScriptedRecognizer::Request& r : call.requests)
                kinds.append(r.text ? "text" : r.orientation ? "turn" : "rects");
            calls.append(QString::number(int(call.orientation)) + u':' + kinds.join(u'+'));
        }
        QStringList texts;
        for (const OCRLine& l : reading.result.lines)
            texts.append(l.text);
        QString outcome = calls.join(u' ') + QStringLiteral(" → ") +
                          QString::number(int(reading.orientation)) +
                          (reading.legible ? "" : " illegible") + u':';
        if (!texts.isEmpty())
            outcome += u' ' + texts.join(u'|');
        EXPECT_EQ(outcome, QString::fromUtf8(c.outcome)) << c.name;
        // The reading is sideways when a quarter turn was chosen, whether or not its text is
        // legible.
        EXPECT_EQ(reading.sideways(),
                  reading.orientation == O::left || reading.orientation == O::right)
            << c.name;
    }

    // A throw, a stop among them, ends the reading.
    ScriptedRecognizer failing;
    failing.page({garbled});
    // The second call is the one asking for the orientation. Its error goes to the caller although
    // a first reading exists, unlike the upside-down read in `readPage`, whose failure leaves the
    // page incomplete.
    failing.failCall(2);
    EXPECT_THROW(readUpright(whitePage(600, 400), accurateSettings(), true, 40, 0.5f, textGap,
                             failing.performer()),
                 OCRError);
}
