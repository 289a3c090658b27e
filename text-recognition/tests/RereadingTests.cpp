#include "ScriptedRecognizer.h"
#include "text-recognition/ocr/OCRReader.h"
#include "text-recognition/ocr/ReaderInternals.h"

#include <gtest/gtest.h>
#include <random>

using namespace vellumet::OCRKit;
using vellumet::OCRKit::testing::accurateSettings;
using vellumet::OCRKit::testing::whitePage;
using namespace vellumet::OCRKit::OCRReader;
using vellumet::OCRKit::testing::near;
using vellumet::OCRKit::testing::ScriptedLine;
using vellumet::OCRKit::testing::ScriptedRecognizer;

namespace {

const QImage& page() {
    static const QImage image = whitePage(1000, 800);
    return image;
}

const Size kPage{1000, 800};

Rect normalized(const Rect& r) {
    return r.scaled(1 / kPage.width, 1 / kPage.height);
}

// A line whose words each take an equal share of its box.
OCRLine pixelLine(const char* text, Rect box, float confidence = 0.9f) {
    const QStringList words = QString::fromUtf8(text).split(u' ');
    OCRLine l;
    l.text = QString::fromUtf8(text);
    l.candidates = {l.text};
    l.confidence = confidence;
    l.box = box;
    const double w = box.width / double(words.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        l.words.append(OCRWord{words[i],
                               {start, start + words[i].size()},
                               Rect{box.x + w * double(i), box.y, w, box.height}});
        start += words[i].size() + 1;
    }
    return l;
}

struct PageRun {
    ScriptedRecognizer rec;
    bool verdict = false;
    OCRSettings options = accurateSettings();

    OCRResult read(int maxRereads, float floor = 0.5f, double widestGap = textGap) {
        return readPage(
            page(), ImageOrientation::up, options, true, maxRereads, floor, widestGap,
            [this] { return verdict; }, rec.performer());
    }
    // The regions read after the first pass.
    QList<Rect> rereadRegions() const { return rec.textRegions().mid(1); }
};

// Row grouping as the rule states it: every row and every box looked at.
QList<Rect> plainRows(QList<Rect> rects, const QList<Rect>& boxes) {
    std::stable_sort(rects.begin(), rects.end(),
                     [](const Rect& a, const Rect& b) { return a.minX() < b.minX(); });
    QList<Rect> rows;
    for (const Rect& c : rects) {
        bool joined = false;
        for (Rect& g : rows) {
            const double h = std::min(g.height, c.height);
            const double overlap = std::min(g.maxY(), c.maxY()) - std::max(g.minY(), c.minY());
            if (!(overlap > 0.5 * h) || !(c.minX() - g.maxX() < 4 * h))
                continue;
            const double middle = (g.maxX() + c.minX()) / 2;
            bool neighbour = false;
            bool across = false;
            for (const Rect& b : boxes) {
                const double d = std::abs(b.midY() - c.midY());
                if (d > h && d < 5 * h) {
                    neighbour = true;
                    across = across || (b.minX() < middle && middle < b.maxX());
                }
            }
            if (!neighbour || across) {
                g = g.united(c);
                joined = true;
                break;
            }
        }
        if (!joined)
            rows.append(c);
    }
    return rows;
}

} // namespace

TEST(Rereading, UncoveredParts) {
    struct Case {
        const char* name;
        Rect box;
        QList<Rect> lines;
        double widestGap;
        QList<Rect> parts;
    };
    const Case cases[] = {
        {"tail of a row",
         Rect{100, 100, 400, 20},
         {Rect{100, 100, 200, 20}},
         1.5,
         {Rect{302, 100, 198, 20}}},
        {"no line on the row",
         Rect{100, 100, 400, 20},
         {Rect{100, 121, 400, 20}},
         1.5,
         {Rect{100, 100, 400, 20}}},
        {"fully covered", Rect{100, 100, 400, 20}, {Rect{90, 99, 420, 22}}, 1.5, {}},
        // 36 pixels between two lines: less than 15 % of the width, but wider
        // than 1.5 heights and not than 2.
        {"gap wider than the widest",
         Rect{0, 0, 1000, 20},
         {Rect{0, 0, 460, 20}, Rect{500, 0, 500, 20}},
         1.5,
         {Rect{462, 0, 36, 20}}},
        {"gap within the widest",
         Rect{0, 0, 1000, 20},
         {Rect{0, 0, 460, 20}, Rect{500, 0, 500, 20}},
         2.0,
         {}},
        // Three gaps of 28 pixels: each narrow, together more than 15 %.
        {"many narrow gaps",
         Rect{0, 0, 400, 20},
         {Rect{0, 0, 70, 20}, Rect{100, 0, 70, 20}, Rect{200, 0, 70, 20}, Rect{300, 0, 100, 20}},
         1.5,
         {Rect{72, 0, 26, 20}, Rect{172, 0, 26, 20}, Rect{272, 0, 26, 20}}},
        // Lines given right to left are swept left to right.
        {"head and middle",
         Rect{0, 0, 600, 20},
         {Rect{400, 0, 200, 20}, Rect{100, 0, 100, 20}},
         1.5,
         {Rect{0, 0, 98, 20}, Rect{202, 0, 196, 20}}},
    };
    for (const Case& c : cases) {
        const QList<Rect> parts = uncoveredParts(c.box, c.lines, c.widestGap);
        ASSERT_EQ(parts.size(), c.parts.size()) << c.name;
        for (qsizetype i = 0; i < parts.size(); ++i)
            EXPECT_TRUE(near(parts[i], c.parts[i], 1e-9)) << c.name << " " << i;
    }
}

TEST(Rereading, RowGrouping) {
    const QList<Rect> pair = {Rect{150, 0, 100, 20}, Rect{0, 0, 100, 20}};
    struct Case {
        const char* name;
        QList<Rect> boxes;
        qsizetype rows;
    };
    const Case cases[] = {
        {"no neighbouring rows", {}, 1},
        {"a row too far away to count", {Rect{0, 100, 110, 20}}, 1},
        {"a neighbour across the gap", {Rect{0, 40, 110, 20}, Rect{100, -40, 50, 20}}, 1},
        {"a column gutter", {Rect{0, 40, 110, 20}}, 2},
        {"a row too close to count", {Rect{0, 20, 110, 20}}, 1},
    };
    for (const Case& c : cases) {
        const QList<Rect> rows = groupIntoRows(pair, RowNeighbours(c.boxes));
        ASSERT_EQ(rows.size(), c.rows) << c.name;
        if (c.rows == 1) {
            EXPECT_EQ(rows[0], (Rect{0, 0, 250, 20})) << c.name;
        }
    }

    // Apart by four heights, or on different rows, nothing joins.
    const RowNeighbours none({});
    EXPECT_EQ(groupIntoRows({Rect{0, 0, 100, 20}, Rect{180, 0, 100, 20}}, none).size(), 2);
    EXPECT_EQ(groupIntoRows({Rect{0, 0, 100, 20}, Rect{120, 10, 100, 20}}, none).size(), 2);
    // A rectangle joins the first row it fits, and the row grows with it.
    const QList<Rect> rows = groupIntoRows(
        {Rect{300, 0, 50, 20}, Rect{0, 0, 100, 20}, Rect{0, 50, 100, 20}, Rect{160, 0, 100, 20}},
        none);
    EXPECT_EQ(rows, (QList<Rect>{Rect{0, 0, 350, 20}, Rect{0, 50, 100, 20}}));
}

TEST(Rereading, RowGroupingScalesWithNoise) {
    // A page of speckles: every candidate has many neighbours, which the
    // index must find without looking at every box.
    QList<Rect> specks;
    // Every other row is shifted so that its specks cross the gaps of the
    // rows next to it, which makes each row one.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            specks.append(Rect{x * 17.0 + (y % 2) * 8, y * 13.0, 12, 4});
    const QList<Rect> rows = groupIntoRows(specks, RowNeighbours(specks));
    ASSERT_EQ(rows.size(), 60);
    EXPECT_EQ(rows[0], (Rect{0, 0, 59 * 17.0 + 12, 4}));
    // Rows are made left to right: the shifted rows come after the others.
    EXPECT_EQ(rows[30], (Rect{8, 13, 59 * 17.0 + 12, 4}));

    // Scattered boxes of all sizes group as the plain rule groups them.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> x(0, 800), y(0, 600), w(3, 60), h(3, 20);
    QList<Rect> scattered;
    for (int i = 0; i < 1500; ++i)
        scattered.append(Rect{double(x(rng)), double(y(rng)), double(w(rng)), double(h(rng))});
    const QList<Rect> candidates = scattered.mid(0, 1000);
    const QList<Rect> grouped = groupIntoRows(candidates, RowNeighbours(scattered));
    EXPECT_EQ(grouped, plainRows(candidates, scattered));
    // Both rules are at work: rows join, and gutters keep some apart.
    const QList<Rect> free = groupIntoRows(candidates, RowNeighbours({}));
    EXPECT_LT(free.size(), grouped.size());
    EXPECT_LT(grouped.size(), candidates.size());
}

TEST(Rereading, PreparedRegions) {
    // Grown by 4 pixels at the sides and 5 at the ends.
    const QList<Rect> first = preparedRegions({Rect{100, 100, 400, 20}}, {}, kPage);
    EXPECT_EQ(first, QList<Rect>{(Rect{96, 95, 408, 30})});
    // The same box again is tried; its gap, narrower than 0.7 of it, is not.
    EXPECT_TRUE(preparedRegions({Rect{100, 100, 400, 20}}, first, kPage).isEmpty());
    EXPECT_EQ(preparedRegions({Rect{302, 100, 198, 20}}, first, kPage),
              QList<Rect>{(Rect{298, 95, 206, 30})});
    // Clipped to the page; nothing left outside it or at its edge.
    EXPECT_EQ(preparedRegions({Rect{980, -4, 100, 20}}, {}, kPage),
              QList<Rect>{(Rect{976, 0, 24, 21})});
    EXPECT_TRUE(
        preparedRegions({Rect{1010, 10, 50, 20}, Rect{1003, 10, 50, 20}}, {}, kPage).isEmpty());
    // High bars are grown by their height's share.
    EXPECT_EQ(preparedRegions({Rect{100, 100, 100, 100}}, {}, kPage),
              QList<Rect>{(Rect{80, 75, 140, 150})});
}

TEST(Rereading, AddRecovered) {
    const OCRLine total = pixelLine("Total", Rect{0, 0, 100, 20});
    struct Case {
        const char* name;
        OCRLine line;
        QStringList texts; // of the page afterwards
    };
    const Case cases[] = {
        {"a row of its own", pixelLine("Due", Rect{0, 40, 100, 20}), {"Total", "Due"}},
        {"the longer reading replaces",
         pixelLine("Total 42.00 EUR", Rect{0, 0, 300, 20}),
         {"Total 42.00 EUR"}},
        // Not longer by more than its height: only the words outside stay.
        {"not long enough",
         assembleLine(
             {OCRWord{"Total", {}, Rect{0, 0, 100, 20}}, OCRWord{"42", {}, Rect{104, 0, 14, 20}}},
             0.9f),
         {"Total", "42"}},
        {"not around the line", pixelLine("Total 42", Rect{20, 0, 200, 20}), {"Total", "42"}},
        {"other text keeps its outside words",
         pixelLine("Tota1 42.00 EUR", Rect{0, 0, 300, 20}),
         {"Total", "42.00 EUR"}},
        {"no word outside", pixelLine("Iotal", Rect{10, 0, 90, 20}), {"Total"}},
    };
    for (const Case& c : cases) {
        QList<OCRLine> lines = {total};
        const bool changed = addRecovered(c.line, lines);
        QStringList texts;
        for (const OCRLine& l : lines)
            texts.append(l.text);
        EXPECT_EQ(texts, c.texts) << c.name;
        EXPECT_EQ(changed, texts != QStringList{"Total"}) << c.name;
        for (const OCRLine& l : lines) {
            EXPECT_EQ(l.recovered, l.text != "Total") << c.name;
        }
    }

    // A replacement takes out every piece it contains; the words kept outside
    // a line are renumbered.
    QList<OCRLine> pieces = {pixelLine("Net", Rect{0, 0, 60, 20}),
                             pixelLine("Head", Rect{0, 100, 100, 20}),
                             pixelLine("due", Rect{200, 0, 60, 20})};
    addRecovered(pixelLine("Net amount due", Rect{0, 0, 280, 20}), pieces);
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces[0].text, QStringLiteral("Head"));
    EXPECT_EQ(pieces[1].text, QStringLiteral("Net amount due"));
    EXPECT_TRUE(pieces[1].recovered);

    QList<OCRLine> outside = {total};
    addRecovered(pixelLine("Tota1 42.00 EUR", Rect{0, 0, 300, 20}, 0.7f), outside);
    ASSERT_EQ(outside.size(), 2);
    EXPECT_EQ(outside[1].words[1].offsets, (CharacterRange{6, 9}));
    EXPECT_EQ(outside[1].confidence, 0.7f);
    EXPECT_EQ(outside[1].box, (Rect{100, 0, 200, 20}));
}

TEST(Rereading, ReadsTheMissedTailOfARow) {
    PageRun run;
    run.rec.page({ScriptedLine{"Total", Rect{100, 100, 200, 20}, 0.4f}});
    run.rec.detects({Rect{100, 100, 400, 20}});
    run.rec.region(Rect{96, 95, 408, 30},
                   {ScriptedLine{"Total 42.00 EUR", Rect{100, 100, 400, 20}, 0.8f}});
    const OCRResult result = run.read(40);
    ASSERT_EQ(result.lines.size(), 1);
    EXPECT_EQ(result.lines[0].text, QStringLiteral("Total 42.00 EUR"));
    EXPECT_TRUE(result.lines[0].recovered);
    EXPECT_TRUE(near(result.lines[0].box, normalized(Rect{100, 100, 400, 20})));
    EXPECT_EQ(result.recoveredCount(), 1);
    EXPECT_EQ(result.rereads, 1);
    EXPECT_TRUE(result.complete);
    EXPECT_TRUE(result.unread.isEmpty());
}

TEST(Rereading, ReadsTheGapAfterTheWholeBox) {
    // Nothing more is read in the box: the whole box and its halves first,
    // then the gap and its halves, after which everything left is tried.
    PageRun run;
    run.rec.region(Rect{0, 0, 1000, 800}, {ScriptedLine{"Total", Rect{100, 100, 200, 20}}});
    run.rec.detects({Rect{100, 100, 400, 20}});
    const OCRResult result = run.read(40);
    const QList<Rect> regions = run.rereadRegions();
    ASSERT_EQ(regions.size(), 10); // 1 + 2 + 4 for the box, 1 + 2 for the gap
    EXPECT_EQ(regions[0], (Rect{96, 95, 408, 30}));
    EXPECT_EQ(regions[7], (Rect{298, 95, 206, 30}));
    EXPECT_EQ(result.rereads, 10);
    EXPECT_TRUE(result.complete);
    ASSERT_EQ(result.unread.size(), 1);
    EXPECT_TRUE(near(result.unread[0], normalized(Rect{302, 100, 198, 20})));
    ASSERT_EQ(result.lines.size(), 1);
    EXPECT_FALSE(result.lines[0].recovered);
}

TEST(Rereading, BudgetAndPasses) {
    // Six lone figures on rows of their own, none of which reads.
    QList<Rect> figures;
    for (int i = 0; i < 6; ++i)
        figures.append(Rect{100, 100.0 + 100 * i, 60, 20});

    PageRun short_;
    short_.rec.detects(figures);
    OCRResult result = short_.read(3);
    EXPECT_EQ(short_.rereadRegions(),
              (QList<Rect>{Rect{96, 95, 68, 30}, Rect{96, 195, 68, 30}, Rect{96, 295, 68, 30}}));
    EXPECT_EQ(result.rereads, 3);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.unread.size(), 6);

    // No budget: nothing beyond the first pass.
    for (int none : {0, -2}) {
        PageRun idle;
        idle.rec.detects(figures);
        result = idle.read(none);
        EXPECT_EQ(idle.rec.calls.size(), 1);
        EXPECT_EQ(result.rereads, 0);
        EXPECT_EQ(result.unread.size(), 6);
        EXPECT_TRUE(result.complete);
    }

    // A figure read in the first pass is read no more, and a region tried
    // without success is not tried again in the next pass.
    PageRun plenty;
    plenty.rec.detects(figures);
    plenty.rec.region(Rect{96, 95, 68, 30}, {ScriptedLine{"7", Rect{100, 100, 60, 20}}});
    result = plenty.read(40);
    EXPECT_EQ(result.rereads, 6);
    EXPECT_EQ(result.lines.size(), 1);
    EXPECT_EQ(result.unread.size(), 5);
    EXPECT_TRUE(result.complete);
}

TEST(Rereading, FailuresEndTheRun) {
    // The second region throws: the line of the first stays, incomplete.
    PageRun run;
    run.rec.detects({Rect{100, 100, 60, 20}, Rect{100, 300, 60, 20}, Rect{100, 500, 60, 20}});
    run.rec.region(Rect{96, 95, 68, 30}, {ScriptedLine{"12", Rect{100, 100, 60, 20}}});
    run.rec.failRegion(Rect{96, 295, 68, 30});
    OCRResult result = run.read(40);
    ASSERT_EQ(result.lines.size(), 1);
    EXPECT_EQ(result.lines[0].text, QStringLiteral("12"));
    EXPECT_EQ(result.rereads, 2);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.unread.size(), 2);

    // The upside-down read throws: no passes at all.
    PageRun turned;
    turned.verdict = true;
    turned.rec.detects({Rect{100, 100, 60, 20}});
    turned.rec.failCall(2);
    result = turned.read(40);
    EXPECT_EQ(turned.rec.calls.size(), 2);
    EXPECT_EQ(result.rereads, 1);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.unread.size(), 1);

    // The upside-down read takes the only recognition there is.
    PageRun single;
    single.verdict = true;
    single.rec.detects({Rect{100, 100, 60, 20}});
    result = single.read(1);
    EXPECT_EQ(single.rec.calls.size(), 2);
    EXPECT_EQ(single.rec.calls[1].orientation, ImageOrientation::down);
    EXPECT_EQ(result.rereads, 1);
    EXPECT_TRUE(result.complete);
}

TEST(Rereading, ConfidenceFloor) {
    PageRun run;
    run.rec.page({ScriptedLine{"Faint heading", Rect{100, 600, 300, 20}, 0.1f}});
    run.rec.detects({Rect{100, 100, 60, 20}, Rect{100, 300, 60, 20}});
    run.rec.region(Rect{96, 95, 68, 30}, {ScriptedLine{"12", Rect{100, 100, 60, 20}, 0.49f}});
    run.rec.region(Rect{96, 295, 68, 30}, {ScriptedLine{"34", Rect{100, 300, 60, 20}, 0.5f}});
    const OCRResult result = run.read(40, 0.5f);
    ASSERT_EQ(result.lines.size(), 2);
    EXPECT_EQ(result.lines[0].text, QStringLiteral("Faint heading"));
    EXPECT_FALSE(result.lines[0].recovered);
    EXPECT_EQ(result.lines[1].text, QStringLiteral("34"));
    EXPECT_TRUE(result.lines[1].recovered);
    ASSERT_EQ(result.unread.size(), 1);
    EXPECT_TRUE(near(result.unread[0], normalized(Rect{100, 100, 60, 20})));
}

TEST(Rereading, LowBoxesAreIgnored) {
    // On a page 800 high, a minimum text height of 1/32 ignores boxes lower
    // than 20 pixels, also as neighbours that would keep two boxes apart.
    PageRun run;
    run.options = accurateSettings(1, 0.03125f);
    run.rec.detects({Rect{100, 100, 60, 19.9}, Rect{100, 300, 60, 20}, Rect{200, 300, 60, 20},
                     Rect{0, 330, 150, 19}});
    const OCRResult result = run.read(40);
    EXPECT_EQ(run.rereadRegions(), QList<Rect>{(Rect{96, 295, 168, 30})});
    ASSERT_EQ(result.unread.size(), 1);
    EXPECT_TRUE(near(result.unread[0], normalized(Rect{100, 300, 160, 20})));
}

TEST(Rereading, RecoveredWorksInNormalizedValues) {
    ScriptedRecognizer rec;
    rec.region(Rect{96, 95, 408, 30},
               {ScriptedLine{"Total 42.00 EUR", Rect{100, 100, 400, 20}, 0.8f}});
    OCRLine first = pixelLine("Total", Rect{100, 100, 200, 20});
    first = scaled(first, 1 / kPage.width, 1 / kPage.height);
    const OCRResult result =
        recovered({first}, {normalized(Rect{100, 100, 400, 20})}, page(), ImageOrientation::up,
                  accurateSettings(), 40, 0.5f, textGap, rec.performer());
    ASSERT_EQ(result.lines.size(), 1);
    EXPECT_TRUE(near(result.lines[0].box, normalized(Rect{100, 100, 400, 20})));
    EXPECT_TRUE(near(result.lines[0].words[2].box,
                     normalized(Rect{100 + 400.0 * 12 / 15, 100, 400.0 * 3 / 15, 20})));
    EXPECT_EQ(result.rereads, 1);
    EXPECT_TRUE(result.complete);
}
