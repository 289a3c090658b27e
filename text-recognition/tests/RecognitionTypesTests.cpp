/*
 * Checks the value types that the reading code passes around: rectangles, settings and the
 * requests they build, lines, and results. Nothing is recognized here; the tests build values by
 * hand and check what is derived from them. The least obvious part is boxFor, which turns a range
 * of a line's text into a rectangle by way of the word ranges, and these count from the first
 * candidate rather than from the text. The tests share no state, so they can run in any order.
 */
#include "ScriptedRecognizer.h"
#include "text-recognition/ocr/Geometry.h"
#include "text-recognition/ocr/OCRTypes.h"
#include "text-recognition/ocr/Recognizer.h"

#include <gtest/gtest.h>

using namespace vellumet::OCRKit;
using vellumet::OCRKit::testing::accurateSettings;
using vellumet::OCRKit::testing::near;
using vellumet::OCRKit::testing::whitePage;

namespace {

// The range is half-open and counts from the start of the line's first candidate, so "alpha" at
// the start is 0 to 5 and the space after it is position 5.
OCRWord word(const char* text, qsizetype lo, qsizetype hi, Rect box) {
    return OCRWord{QString::fromUtf8(text), {lo, hi}, box};
}

} // namespace

TEST(Geometry, StandardizesAndReadsEdges) {
    // Negative sizes reach back from the origin: x runs from 10 - 4 = 6 to 10 and y from 20 - 6 =
    // 14 to 20, with its middle at 17. The edge readers must give these values without a call to
    // standardized first.
    const Rect r{10, 20, -4, -6};
    EXPECT_EQ(r.standardized(), (Rect{6, 14, 4, 6}));
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.midY(), 17);
    EXPECT_EQ(r.absWidth(), 4);
}

TEST(Geometry, UnionKeepsZeroSizeAndIgnoresNull) {
    EXPECT_EQ((Rect{0, 0, 0, 0}).united(Rect{1, 1, 1, 1}), (Rect{0, 0, 2, 2}));
    // A rectangle without size still counts as a point: (5, 5) joined to the square from 1 to 2
    // spans 1 to 5. Only the null rectangle adds nothing.
    EXPECT_EQ((Rect{5, 5, 0, 0}).united(Rect{1, 1, 1, 1}), (Rect{1, 1, 4, 4}));
    EXPECT_EQ(Rect::null().united(Rect{1, 1, 1, 1}), (Rect{1, 1, 1, 1}));
    EXPECT_EQ((Rect{1, 1, 1, 1}).united(Rect::null()), (Rect{1, 1, 1, 1}));
    // Negative sizes are resolved before joining: the second rectangle covers x 2 to 3 and y -2 to
    // -1.
    EXPECT_EQ((Rect{0, 0, 1, 1}).united(Rect{3, -2, -1, 1}), (Rect{0, -2, 3, 3}));
}

TEST(Geometry, IntersectionAndContainment) {
    const Rect a{0, 0, 10, 10};
    EXPECT_EQ(a.intersected(Rect{5, 5, 10, 10}), (Rect{5, 5, 5, 5}));
    // A shared edge gives a rectangle of no width, which is not null; a distance of 1, as in the
    // next check, gives null.
    EXPECT_EQ(a.intersected(Rect{10, 0, 5, 5}), (Rect{10, 0, 0, 5})); // touching edges
    EXPECT_TRUE(a.intersected(Rect{11, 0, 5, 5}).isNull());
    EXPECT_TRUE(a.intersected(Rect::null()).isNull());

    EXPECT_TRUE(a.contains(a));
    EXPECT_TRUE(a.contains(Rect{0, 0, 10, 4}));
    // Bounds are inclusive, so even a point on the far corner is contained.
    EXPECT_TRUE(a.contains(Rect{10, 10, 0, 0}));
    EXPECT_FALSE(a.contains(Rect{0, 0, 10.5, 4}));
    EXPECT_FALSE(a.contains(Rect::null()));
}

TEST(RecognitionSettings, CandidatesAreAtLeastOne) {
    const std::pair<int, int> cases[] = {{0, 1}, {-3, 1}, {1, 1}, {5, 5}};
    for (auto [given, held] : cases)
        EXPECT_EQ(accurateSettings(given).candidateCount(), held) << given;
}

TEST(RecognitionSettings, ConfigureRequests) {
    // With every optional absent, only the level and the correction switch
    // depart from the recognizer's defaults.
    const OCRSettings plain{.level = OCRSettings::Level::fast, .languageCorrection = false};
    const RecognizeTextRequest defaults;
    const RecognizeTextRequest r = plain.request();
    EXPECT_EQ(r.recognitionLevel, OCRSettings::Level::fast);
    // Shows that the default differs from the value set, since otherwise the check before it would
    // pass even if the setting were never copied.
    EXPECT_NE(r.recognitionLevel, defaults.recognitionLevel);
    EXPECT_FALSE(r.usesLanguageCorrection);
    EXPECT_NE(r.usesLanguageCorrection, defaults.usesLanguageCorrection);
    // An absent optional must leave the request's own default in place, not overwrite it with zero
    // or an empty list.
    EXPECT_EQ(r.revision, defaults.revision);
    EXPECT_EQ(r.recognitionLanguages, defaults.recognitionLanguages);
    EXPECT_EQ(r.automaticallyDetectsLanguage, defaults.automaticallyDetectsLanguage);
    EXPECT_EQ(r.minimumTextHeight, defaults.minimumTextHeight);
    EXPECT_EQ(r.customWords, defaults.customWords);
    EXPECT_EQ(r.regionOfInterest, defaults.regionOfInterest);
    EXPECT_FALSE(r.results.has_value());

    const OCRSettings full{.level = OCRSettings::Level::accurate,
                           .languages = QStringList{"de-DE", "en-US"},
                           .automaticallyDetectsLanguage = true,
                           .languageCorrection = true,
                           .minimumTextHeight = 0.02f,
                           .revision = 3,
                           .customWords = {"Vellumet"},
                           .candidates = 2};
    // The region is given per request and is not part of the settings. It is in fractions of the
    // page, here the half from x = 0.5 to 1.
    const RecognizeTextRequest f = full.request(Rect{0.5, 0, 0.5, 1});
    EXPECT_EQ(f.recognitionLevel, OCRSettings::Level::accurate);
    EXPECT_EQ(f.recognitionLanguages, (QStringList{"de-DE", "en-US"}));
    EXPECT_EQ(f.automaticallyDetectsLanguage, true);
    EXPECT_TRUE(f.usesLanguageCorrection);
    EXPECT_EQ(f.minimumTextHeight, 0.02f);
    EXPECT_EQ(f.revision, 3);
    EXPECT_EQ(f.customWords, QStringList{"Vellumet"});
    EXPECT_EQ(f.regionOfInterest, (Rect{0.5, 0, 0.5, 1}));
}

TEST(RecognitionSettings, EqualityAndHashing) {
    OCRSettings a = accurateSettings();
    OCRSettings b = accurateSettings();
    EXPECT_EQ(a, b);
    // Equal settings must hash alike. Unequal ones are not checked for different hashes, because
    // collisions are allowed.
    EXPECT_EQ(qHash(a), qHash(b));
    b.minimumTextHeight = 0.0f;
    EXPECT_NE(a, b); // absent equals only absent
    // Starts again from equal values, so that the custom words are the only difference.
    b = a;
    b.customWords = {"x"};
    EXPECT_NE(a, b);
}

TEST(RecognizedLine, TopLeftBox) {
    OCRLine line;
    // The vertical axis is turned over: the box ends at 0.5 + 0.25 = 0.75, so its distance from
    // the other edge is 1 - 0.75 = 0.25.
    line.box = Rect{0.25, 0.5, 0.25, 0.25};
    EXPECT_EQ(line.topLeftBox(), (Rect{0.25, 0.25, 0.25, 0.25}));
    // The negative size covers 0.25 to 0.5 on both axes, so the flipped y is 1 - 0.5 = 0.5.
    // Flipping without resolving the sign first would give the wrong edge.
    line.box = Rect{0.5, 0.5, -0.25, -0.25};
    EXPECT_EQ(line.topLeftBox(), (Rect{0.25, 0.5, 0.25, 0.25}));
}

TEST(RecognizedLine, BoxOfARange) {
    OCRLine line;
    line.text = QStringLiteral("alpha beta gamma");
    line.candidates = {line.text};
    line.box = Rect{0, 0, 1, 0.1};
    const Rect alpha{0.0, 0.0, 0.2, 0.1};
    const Rect beta{0.3, 0.02, 0.2, 0.05};
    const Rect gamma{0.8, 0.0, 0.2, 0.1};
    line.words = {word("alpha", 0, 5, alpha), word("beta", 6, 10, beta),
                  word("gamma", 11, 16, gamma)};
    struct Case {
        const char* name;
        qsizetype begin, end;
        Rect expected;
    };
    // The result encloses the whole boxes of the words the range touches, even if it covers only
    // part of a word. A range that touches no word gives the line's box. An empty range counts as
    // touching a word only strictly inside it: 2 lies between 0 and 5, but 6 is where "beta"
    // begins.
    const Case cases[] = {
        {"space only", 5, 6, line.box},
        {"empty inside a word", 2, 2, alpha},
        {"empty at a word's first character", 6, 6, line.box},
        {"one word", 7, 9, beta},
        {"two words far apart", 0, 16, Rect{0, 0, 1, 0.1}},
        {"ends far apart", 4, 12, Rect{0, 0, 1, 0.1}},
        {"beyond the text is clamped", 12, 99, gamma},
    };
    for (const Case& c : cases)
        EXPECT_EQ(line.boxFor(c.begin, c.end), c.expected) << c.name;
    // The end is exclusive, so the range takes in just the "g" at 11, which is enough to add the
    // whole box of "gamma".
    EXPECT_EQ(line.boxFor(6, 12), beta.united(gamma));
}

TEST(RecognizedLine, BoxOfARangeCountsPastTheTrimmedStart) {
    // The words count from the untrimmed reading, two spaces in.
    OCRLine line;
    line.candidates = {QStringLiteral("  total 42 ")};
    line.text = QStringLiteral("total 42");
    line.box = Rect{0, 0, 1, 1};
    const Rect total{0.1, 0, 0.4, 1};
    const Rect number{0.6, 0, 0.2, 1};
    line.words = {word("total", 2, 7, total), word("42", 8, 10, number)};
    // Two trimmed spaces shift the range from 6..8 to 8..10, the range of "42". Likewise 0..5
    // becomes 2..7, and 5..6 becomes 7..8, the space between the words.
    EXPECT_EQ(line.boxFor(6, 8), number);
    EXPECT_EQ(line.boxFor(0, 5), total);
    EXPECT_EQ(line.boxFor(5, 6), line.box);

    // Characters, not code units: the accent is part of the first character.
    line.candidates = {QStringLiteral(" e\u0301t\u00E9 42")};
    line.text = QStringLiteral("e\u0301t\u00E9 42");
    // The first word has four code units but three characters, so it runs from 1 to 4 and "42"
    // starts at 5; counted in code units it would start at 6.
    line.words = {word("ete", 1, 4, total), word("42", 5, 7, number)};
    EXPECT_EQ(line.boxFor(5, 7), number);
    EXPECT_EQ(line.boxFor(2, 3), total);
}

TEST(RecognizedLine, EqualityCoversRecovered) {
    OCRLine a;
    a.text = QStringLiteral("x");
    a.candidates = {QStringLiteral("x")};
    a.confidence = 0.5f;
    OCRLine b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // The flag alone must make two lines unequal, even when text and confidence agree.
    b.recovered = true;
    EXPECT_NE(a, b);
    EXPECT_EQ(OCRError::stopped(), OCRError(OCRError::Case::stopped));
}

TEST(RecognitionResult, CountsRecoveredLines) {
    OCRResult result;
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.recoveredCount(), 0);
    OCRLine line;
    line.text = QStringLiteral("x");
    result.lines = {line, line};
    EXPECT_EQ(result.recoveredCount(), 0);
    // The count follows the flags of the lines, so changing one in place is enough.
    result.lines[1].recovered = true;
    EXPECT_EQ(result.recoveredCount(), 1);
}
