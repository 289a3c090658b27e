/*
 * Runs the region reader on a blank page against a scripted recognizer, then checks which regions
 * it asked for, what it spent and which lines came back. A region is read whole first; if that
 * gives nothing and the region is wide and flat, its overlapping halves are read and their words
 * merged into rows. The script has to be set before the read, while the calls and the budget are
 * looked at afterwards. Scripts and results are in page pixels, except for readRow, which takes
 * and returns fractions of the page.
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

// Built on first use and shared by the tests. Its size must agree with kPage, by which pixel
// regions are turned into fractions.
const QImage& page() {
    static const QImage image = whitePage(1000, 100);
    return image;
}

const Size kPage{1000, 100};

// Holds the state of one test. The budget is updated by the read, and a second read on the same
// object would go on from what is left.
struct RegionRun {
    ScriptedRecognizer rec;
    // Seven recognitions left and none done: just enough for a region, its two halves and their
    // four halves.
    RereadBudget budget{7, 0};

    QList<OCRLine> read(const Rect& region, bool splitFirst = false) {
        return readRegion(page(), ImageOrientation::up, accurateSettings(), 0, splitFirst, budget,
                          region, kPage, rec.performer());
    }
};

// The ranges can stay empty because assembleLine numbers the words itself.
OCRWord word(const char* text, Rect box) {
    return OCRWord{QString::fromUtf8(text), {0, 0}, box};
}

} // namespace

TEST(RegionReading, NoBudgetReadsNothing) {
    RegionRun run;
    run.budget = {0, 3};
    // Text is there to be found, so an empty result can only come from the spent budget.
    run.rec.page({ScriptedLine{"Total", Rect{110, 30, 50, 20}}});
    EXPECT_TRUE(run.read(Rect{100, 20, 600, 50}).isEmpty());
    EXPECT_TRUE(run.rec.calls.isEmpty());
    EXPECT_EQ(run.budget.budget, 0);
    EXPECT_EQ(run.budget.rereads, 3);
}

TEST(RegionReading, ReadsTheRegionAlone) {
    RegionRun run;
    // The region covers x 100 to 700, so the first line lies inside it and the second, at 800,
    // does not.
    run.rec.page({ScriptedLine{"Total 42", Rect{110, 30, 80, 20}, 0.7f},
                  ScriptedLine{"Elsewhere", Rect{800, 30, 80, 20}}});
    const QList<OCRLine> found = run.read(Rect{100, 20, 600, 50});
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(near(found[0].box, Rect{110, 30, 80, 20}, 1e-9));
    // Eight characters share 80 pixels, 10 each. "42" starts at the seventh, so at 110 + 60 = 170,
    // and is 20 wide.
    EXPECT_TRUE(near(found[0].words[1].box, Rect{170, 30, 20, 20}, 1e-9));
    // Reading a region does not mark its lines; addRecovered does that when it adds them to the
    // page.
    EXPECT_FALSE(found[0].recovered);
    // A region that yields a line is not split, whatever its shape.
    EXPECT_EQ(run.rec.textRegions(), QList<Rect>{(Rect{100, 20, 600, 50})});
    EXPECT_EQ(run.budget.budget, 6);
    EXPECT_EQ(run.budget.rereads, 1);
    // The recognizer is asked in fractions: 100 / 1000, 20 / 100, 600 / 1000 and 50 / 100.
    EXPECT_TRUE(
        near(run.rec.calls[0].requests[0].configured.regionOfInterest, Rect{0.1, 0.2, 0.6, 0.5}));
}

TEST(RegionReading, SplitsOnlyWideFlatRegions) {
    RegionRun wide;
    EXPECT_TRUE(wide.read(Rect{100, 20, 600, 50}).isEmpty());
    const QList<Rect> regions = wide.rec.textRegions();
    // At 600 by 50 the region is 12 times as wide as high and its halves, 400 wide, are 8 times,
    // so both levels are split: 1 + 2 + 4 reads. The next pieces, about 267 wide, are below six
    // times. The left half is finished before the right one starts, which puts the right half at
    // index 4.
    ASSERT_EQ(regions.size(), 7);
    EXPECT_TRUE(near(regions[1], Rect{100, 20, 400, 50}, 1e-9));
    // Each half takes two thirds of the width, so they share 300 to 500 and a word across the
    // middle can be read whole.
    EXPECT_TRUE(near(regions[4], Rect{300, 20, 400, 50}, 1e-9));
    EXPECT_EQ(wide.budget.rereads, 7);

    // Exactly six times as wide as high is not split.
    RegionRun exact;
    exact.read(Rect{100, 20, 300, 50});
    EXPECT_EQ(exact.rec.calls.size(), 1);

    // Lines without a letter or number count as nothing read.
    RegionRun dashes;
    dashes.rec.page({ScriptedLine{"-- .. --", Rect{110, 30, 80, 20}}});
    EXPECT_TRUE(dashes.read(Rect{100, 20, 600, 50}).isEmpty());
    // As many calls as for a blank region: such lines are dropped before it is decided whether to
    // split.
    EXPECT_EQ(dashes.rec.calls.size(), 7);
}

TEST(RegionReading, BudgetLimitsTheSplits) {
    RegionRun run;
    // The region, its left half and that half's two halves use four recognitions. The last one
    // goes to the right half, which then cannot be split although it reads nothing.
    run.budget = {5, 0};
    run.read(Rect{100, 20, 600, 50});
    const QList<Rect> regions = run.rec.textRegions();
    // A second half starts a sixth of the width before the middle: for the left half, 300 - 400 /
    // 6, about 233, up to 500.
    const QList<Rect> expected = {
        Rect{100, 20, 600, 50},                       // the region
        Rect{100, 20, 400, 50},                       // its left half
        Rect{100, 20, 400.0 * 4 / 6, 50},             // the left half's halves
        Rect{300 - 400.0 / 6, 20, 400.0 * 4 / 6, 50}, //
        Rect{300, 20, 400, 50},                       // the right half alone
    };
    ASSERT_EQ(regions.size(), expected.size());
    for (qsizetype i = 0; i < regions.size(); ++i)
        EXPECT_TRUE(near(regions[i], expected[i], 1e-9)) << i;
    EXPECT_EQ(run.budget.budget, 0);
    EXPECT_EQ(run.budget.rereads, 5);

    // Going straight to the halves skips the whole region.
    RegionRun split;
    split.read(Rect{100, 20, 600, 50}, true);
    // Two halves and their four halves; the read of the whole region is saved.
    EXPECT_EQ(split.rec.calls.size(), 6);
    EXPECT_TRUE(near(split.rec.textRegions()[0], Rect{100, 20, 400, 50}, 1e-9));
}

TEST(RegionReading, MergesTheHalves) {
    // The region (100, 20, 600, 50) reads nothing; its middle is at 400. The
    // scripted recognizer places each character 30 pixels wide.
    RegionRun run;
    run.rec.region(Rect{100, 20, 600, 50}, {});
    // The left half reads "Net" (200 to 290) and "amount" (320 to 500),
    // which is centred right of the middle.
    run.rec.region(Rect{100, 20, 400, 50},
                   {ScriptedLine{"Net amount", Rect{200, 30, 300, 20}, 0.9f}});
    // The right half reads "amount" (320 to 500) and "due" on that row, and
    // a page number on the row below.
    run.rec.region(Rect{300, 20, 400, 50},
                   {ScriptedLine{"amount due", Rect{320, 30, 300, 20}, 0.6f},
                    ScriptedLine{"Page 2", Rect{630, 22, 60, 8}, 0.8f}});
    const QList<OCRLine> merged = run.read(Rect{100, 20, 600, 50});
    // Both halves gave a line, so neither is split further: one read for the region and two for
    // the halves.
    EXPECT_EQ(run.rec.calls.size(), 3);
    ASSERT_EQ(merged.size(), 2);

    // "amount" comes from the right half and joins the left half's row.
    EXPECT_EQ(merged[0].text, QStringLiteral("Net amount due"));
    // A merged row takes the lowest confidence of its parts, here 0.6 rather than 0.9.
    EXPECT_EQ(merged[0].confidence, 0.6f);
    EXPECT_EQ(merged[0].candidates, QStringList{QStringLiteral("Net amount due")});
    ASSERT_EQ(merged[0].words.size(), 3);
    // Ranges are counted anew in the merged text: "Net " takes four characters, so "amount" moves
    // from 0..6 in its own reading to 4..10.
    EXPECT_EQ(merged[0].words[1].offsets, (CharacterRange{4, 10}));
    EXPECT_TRUE(near(merged[0].words[1].box, Rect{320, 30, 180, 20}, 1e-9));
    // The row runs from "Net" at 200 to the end of "due" at 530 + 90 = 620.
    EXPECT_TRUE(near(merged[0].box, Rect{200, 30, 420, 20}, 1e-9));
    // This line covers y 22 to 30 and shares no height with the row at 30 to 50, so it stays apart
    // and keeps its own confidence.
    EXPECT_EQ(merged[1].text, QStringLiteral("Page 2"));
    EXPECT_EQ(merged[1].confidence, 0.8f);
    EXPECT_FALSE(merged[1].recovered);
}

TEST(RegionReading, MergeDropsARightHalfDuplicate) {
    RegionRun run;
    run.rec.region(Rect{100, 20, 600, 50}, {});
    // Its centre is 347.5, left of the middle at 400, so the left half keeps it.
    run.rec.region(Rect{100, 20, 400, 50}, {ScriptedLine{"Left", Rect{300, 30, 95, 20}}});
    // Centred on the middle, so the right half may keep it, but lying over
    // the kept "Left" by 50 pixels, more than half of the narrower 95.
    run.rec.region(Rect{300, 20, 400, 50}, {ScriptedLine{"Left", Rect{345, 30, 110, 20}}});
    const QList<OCRLine> merged = run.read(Rect{100, 20, 600, 50});
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].words.size(), 1);
    // The left half's box survives unchanged; the duplicate neither replaces nor widens it.
    EXPECT_TRUE(near(merged[0].box, Rect{300, 30, 95, 20}, 1e-9));
}

TEST(RegionReading, FailuresStopTheRead) {
    RegionRun run;
    run.rec.region(Rect{100, 20, 600, 50}, {});
    // This half would read well, so its missing call shows that the failure ended the work.
    run.rec.region(Rect{300, 20, 400, 50}, {ScriptedLine{"Right", Rect{600, 30, 50, 20}}});
    run.rec.failRegion(Rect{100, 20, 400, 50});
    // The error goes through to the caller and no partial list comes back. In readPage such a
    // failure gives an incomplete result instead.
    EXPECT_THROW(run.read(Rect{100, 20, 600, 50}), OCRError);
    EXPECT_EQ(run.rec.calls.size(), 2); // the right half is not read
}

TEST(RegionReading, ReadRowWorksInNormalizedValues) {
    ScriptedRecognizer rec;
    rec.page({ScriptedLine{"Due 1 May", Rect{150, 30, 90, 20}, 0.8f}});
    const QList<OCRLine> found = readRow(Rect{0.1, 0.2, 0.6, 0.5}, page(), ImageOrientation::up,
                                         accurateSettings(), false, rec.performer());
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(near(found[0].box, Rect{0.15, 0.3, 0.09, 0.2}));
    // "Due" is 3 of 9 characters in 90 pixels, so 30 pixels or 0.03 of the page width.
    EXPECT_TRUE(near(found[0].words[0].box, Rect{0.15, 0.3, 0.03, 0.2}));

    ScriptedRecognizer blank;
    EXPECT_TRUE(readRow(Rect{0.1, 0.2, 0.6, 0.5}, page(), ImageOrientation::up, accurateSettings(),
                        true, blank.performer())
                    .isEmpty());
    // The halves are split again, which shows that the shape is judged in pixels: in fractions, a
    // half of 0.4 by 0.5 would not even look wide.
    EXPECT_EQ(blank.calls.size(), 6);
}

TEST(RegionReading, AssembleLine) {
    // Given out of order, because the line must sort its words by their left edge. The emoji and
    // the c with its cedilla take two code units each but count as one character, which the ranges
    // below depend on.
    const QList<OCRWord> words = {word("c\u0327a", Rect{200, 0, 30, 10}),
                                  word("\U0001F600", Rect{100, 5, 10, 10}),
                                  word("va", Rect{150, 0, 20, 10})};
    const OCRLine line = assembleLine(words, 0.4f);
    EXPECT_EQ(line.text, QStringLiteral("\U0001F600 va c\u0327a"));
    EXPECT_EQ(line.candidates, QStringList{line.text});
    EXPECT_EQ(line.confidence, 0.4f);
    EXPECT_FALSE(line.recovered);
    // Encloses all three boxes: x 100 to 230, and y 0 to 15 because the emoji sits 5 lower or
    // higher than the others.
    EXPECT_EQ(line.box, (Rect{100, 0, 130, 15}));
    ASSERT_EQ(line.words.size(), 3);
    EXPECT_EQ(line.words[0].offsets, (CharacterRange{0, 1}));
    EXPECT_EQ(line.words[1].offsets, (CharacterRange{2, 4}));
    EXPECT_EQ(line.words[2].offsets, (CharacterRange{5, 7}));
    EXPECT_EQ(line.words[2].box, words[0].box);

    const OCRLine empty = assembleLine({}, 0.9f);
    EXPECT_TRUE(empty.text.isEmpty());
    EXPECT_TRUE(empty.words.isEmpty());
    // Without words the box is the zero rectangle, not the null one, so a union with it would
    // still take in the origin.
    EXPECT_EQ(empty.box, (Rect{0, 0, 0, 0}));
}
