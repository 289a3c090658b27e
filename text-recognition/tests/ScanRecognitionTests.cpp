// Generated scans, one small page for each class of the recognition bench
// (bench/scan_bench), read by the system's recognizer as the PDF reader
// reads a scanned page: every figure on the page must come back with its
// exact digits, and nearly all the words.

#include "ScanPages.h"
#include "ScriptedRecognizer.h"
#include "text-recognition/ocr/OCRReader.h"

#include <gtest/gtest.h>

using namespace vellumet::OCRKit;
using namespace vellumet::OCRKit::OCRReader;
using namespace vellumet::bench::scans;
using vellumet::OCRKit::testing::accurateSettings;

namespace {

QStringList wordsRead(const PageReading& reading) {
    QStringList lines;
    for (const OCRLine& l : reading.result.lines)
        lines.append(l.text);
    return wordsOf(lines);
}

} // namespace

TEST(ScanRecognition, EveryFigureIsFound) {
    // The pages are small, 30 to 80 words: below this share, more than a
    // few words on one of them are misread or missed.
    const double leastRecall = 0.9;
    struct Case {
        const char* name;
        PageSpec spec;
    };
    const Case cases[] = {
        {"an invoice with quantities alone in their cells, grey amount and small print",
         {.layout = Layout::invoice,
          .dpi = 150,
          .family = "DejaVu Serif",
          .pointSize = 10,
          .heightInches = 8,
          .number = 4,
          .seed = 11}},
        {"small print at 7 pt",
         {.layout = Layout::letter, .pointSize = 7, .heightInches = 3.5, .seed = 12}},
        {"a price list at 150 dpi",
         {.layout = Layout::priceList, .dpi = 150, .pointSize = 9, .heightInches = 5, .seed = 13}},
        {"print in 40 % grey",
         {.layout = Layout::priceList,
          .dpi = 200,
          .family = "DejaVu Sans Mono",
          .pointSize = 10,
          .ink = ink::grey40,
          .heightInches = 5,
          .seed = 14}},
        {"print in 25 % grey",
         {.layout = Layout::letter,
          .dpi = 200,
          .pointSize = 9,
          .ink = ink::grey25,
          .heightInches = 4,
          .seed = 15}},
        {"upside down",
         {.layout = Layout::letter,
          .dpi = 150,
          .family = "DejaVu Serif",
          .pointSize = 11,
          .turn = 180,
          .heightInches = 4,
          .seed = 16}},
        {"turned a quarter",
         {.layout = Layout::priceList,
          .dpi = 150,
          .pointSize = 10,
          .turn = 90,
          .heightInches = 5,
          .seed = 17}},
        {"skewed by 2 degrees",
         {.layout = Layout::invoice,
          .dpi = 150,
          .pointSize = 10,
          .skew = 2,
          .heightInches = 8,
          .seed = 18}},
        {"a price list skewed by 2 degrees at 144 dpi, as the PDF reader draws a scan",
         {.layout = Layout::priceList,
          .dpi = 144,
          .family = "DejaVu Sans Mono",
          .pointSize = 11,
          .skew = 2,
          .heightInches = 5,
          .seed = 19}},
        {"light noise and JPEG artefacts",
         {.layout = Layout::invoice,
          .dpi = 150,
          .pointSize = 10,
          .noisy = true,
          .heightInches = 8,
          .seed = 21}},
    };
    for (const Case& c : cases) {
        const ScanPage page = makePage(c.spec);
        const PageReading reading =
            readUpright(page.image, accurateSettings(), true, 40, 0.5f, textGap, &plainPerform);
        EXPECT_TRUE(reading.legible) << c.name;
        const QStringList read = wordsRead(reading);
        const WordScore s = score(wordsOf(page.lines), read);
        EXPECT_EQ(s.missedFigures.join(u' '), QString())
            << c.name << "; read: " << read.join(u' ').toStdString();
        EXPECT_GE(s.recall(), leastRecall) << c.name;
        EXPECT_GE(s.precision(), leastRecall) << c.name;
        EXPECT_GT(s.truthFigures, 3) << c.name; // the page holds figures to find
    }
}
