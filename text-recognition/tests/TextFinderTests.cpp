/*
 * Draws pages with known print, lets TextFinder::textBoxes() look for it, and compares the boxes
 * it returns with the rectangles where the ink went down. drawn() makes the image and the expected
 * rectangles in the same pass, so a new case needs no hand-measured coordinates. mismatch() then
 * pairs the two lists and returns an empty string when they agree, which is the value the table
 * test expects. A second test covers input that must yield no boxes.
 */
#include "text-recognition/ocr/TextFinder.h"

#include <QBuffer>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>
#include <random>

using namespace vellumet::OCRKit;

namespace {

constexpr int kDpi = 300;

// Print on the page: its text, where its baseline starts, its size in
// points and its grey level.
struct Print {
    const char* text;
    QPoint at;
    double points = 10;
    int grey = 0;
};

// What is drawn besides print.
struct Marks {
    QList<QLine> rules;
    int specks = 0;     // dots of one to three pixels, scattered
    bool noise = false; // grey-level noise on the paper, saved as JPEG
};

struct Page {
    QImage image;
    QList<QRect> ink; // where each print's ink lies
};

// The order of the steps counts: print first, then rules and specks over it, then noise on the
// finished picture. The ink rectangles come from font metrics, not from the pixels, so noise and
// JPEG coding leave them unchanged.
Page drawn(const QList<Print>& prints, const Marks& marks = {}, QSize size = {2000, 1200}) {
    Page page{QImage(size, QImage::Format_Grayscale8), {}};
    page.image.fill(255);
    QPainter p(&page.image);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Print& t : prints) {
        QFont font(QStringLiteral("DejaVu Sans"));
        // A point is 1/72 inch, so 10 points at 300 dpi give 41.67, rounded to 42 pixels, and 7
        // points give 29.
        font.setPixelSize(int(std::lround(t.points * kDpi / 72)));
        // Qt silently substitutes another family when the requested one is not installed; this
        // check makes that show up as a failure of its own.
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
        p.setFont(font);
        p.setPen(QColor(t.grey, t.grey, t.grey));
        const QString text = QString::fromUtf8(t.text);
        p.drawText(t.at, text);
        // The metrics give a rectangle relative to the start of the baseline, so it has to be
        // moved by the print's position to become page coordinates.
        page.ink.append(QFontMetrics(font).tightBoundingRect(text).translated(t.at));
    }
    p.setPen(QPen(Qt::black, 2));
    for (const QLine& l : marks.rules)
        p.drawLine(l);
    // The constant seed repeats the same specks and grain on each run, so a failure can be
    // reproduced. Both draw from this one generator, so a changed speck count also changes the
    // grain.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> x(0, size.width() - 1), y(0, size.height() - 1), r(1, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int i = 0; i < marks.specks; ++i)
        p.drawEllipse(QPoint(x(rng), y(rng)), r(rng) / 2 + 1, r(rng) / 2 + 1);
    // Painting has to end here, because the code below writes to the pixels directly and then
    // replaces the image the painter was working on.
    p.end();
    if (marks.noise) {
        std::normal_distribution<double> grain(0, 6);
        for (int row = 0; row < size.height(); ++row) {
            uchar* line = page.image.scanLine(row);
            // White paper becomes 255 * 0.96, about 245, give or take the grain. The clamp comes
            // before the narrowing to uchar: without it a black pixel with grain -3 would wrap to
            // 253 and turn nearly white.
            for (int col = 0; col < size.width(); ++col)
                line[col] = uchar(std::clamp(std::lround(line[col] * 0.96 + grain(rng)), 0L, 255L));
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        page.image.save(&buffer, "JPEG", 55);
        page.image = QImage::fromData(jpeg, "JPEG");
    }
    return page;
}

// The boxes found matched to the ink drawn, one to one, each within a few
// pixels; a description of what does not match, or nothing.
QString mismatch(const QList<QRect>& found, const QList<QRect>& ink) {
    // In pixels; at 300 dpi this is about half a millimetre for each edge.
    const int slack = 6;
    const auto close = [&](const QRect& a, const QRect& b) {
        return std::abs(a.left() - b.left()) <= slack && std::abs(a.right() - b.right()) <= slack &&
               std::abs(a.top() - b.top()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
    };
    const auto show = [](const QRect& r) {
        return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QStringList problems;
    // Each match is taken out of this copy, so one box cannot serve two prints, and a second box
    // over the same print remains and is reported below.
    QList<QRect> left = found;
    for (const QRect& i : ink) {
        const auto match =
            std::find_if(left.begin(), left.end(), [&](const QRect& f) { return close(f, i); });
        if (match == left.end())
            problems.append(QStringLiteral("no box for ink ") + show(i));
        else
            left.erase(match);
    }
    for (const QRect& f : left)
        problems.append(QStringLiteral("a box where no print is ") + show(f));
    return problems.join(QStringLiteral("; "));
}

} // namespace

TEST(TextFinder, FindsPrintAndNothingElse) {
    struct Case {
        const char* name;
        QList<Print> prints;
        Marks marks;
    };
    // The grey levels follow from the percentages: 153 of 255 is 60 % brightness, hence 40 % grey,
    // and 191 of 255 is about 75 %, hence 25 % grey.
    const Case cases[] = {
        {"black, 40 % and 25 % grey print alike",
         {{"Payment due within 30 days", {100, 200}},
          {"Light small print: 60 days", {100, 400}, 7, 153},
          {"12 March 2026", {100, 600}, 9, 191}}},
        {"a figure alone far from other text",
         {{"Quarterly report", {100, 200}}, {"7", {1500, 700}}}},
        {"columns of a table row apart, words of a phrase together",
         {{"Total due", {100, 300}}, {"42.00 EUR", {1200, 300}}}},
        {"ruled table: rules are no text",
         {{"Qty", {120, 260}}, {"5", {150, 460}}, {"Paper rolls", {400, 460}}},
         {.rules = {QLine(80, 150, 1900, 150), QLine(80, 320, 1900, 320), QLine(80, 520, 1900, 520),
                    QLine(80, 150, 80, 520), QLine(330, 150, 330, 520),
                    QLine(1900, 150, 1900, 520)}}},
        {"specks are no text", {{"Invoice 58213", {100, 300}}}, {.specks = 300}},
        {"paper grain and JPEG ringing are no text",
         {{"p. 4", {900, 1000}, 9, 153}},
         {.noise = true}},
    };
    for (const Case& c : cases) {
        const Page page = drawn(c.prints, c.marks);
        // Comparing with an empty string makes a failure print the list of problems, and the loop
        // still goes on to the remaining cases.
        EXPECT_EQ(mismatch(TextFinder::textBoxes(page.image, kDpi), page.ink), QString()) << c.name;
    }
}

TEST(TextFinder, NothingOnBlankOrTinyImages) {
    QImage blank(800, 600, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(TextFinder::textBoxes(blank, kDpi).isEmpty());
    EXPECT_TRUE(TextFinder::textBoxes(QImage(), kDpi).isEmpty());
    QImage dot(1, 1, QImage::Format_Grayscale8);
    dot.fill(0);
    EXPECT_TRUE(TextFinder::textBoxes(dot, kDpi).isEmpty());
    // This page does carry print, so the empty result is owed to the resolution of 0 alone.
    EXPECT_TRUE(TextFinder::textBoxes(drawn({{"Text", {100, 300}}}).image, 0).isEmpty());
}
