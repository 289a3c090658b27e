/*
 * Checks styled text and the Qt document laid out from it. Runs are first joined, compared and
 * given a paragraph style without any layout. The second test then turns styled text into a text
 * document for a PDF device and reads back its blocks, character formats and geometry. Lengths
 * given in points have to be scaled to the device's resolution before they are compared with what
 * the layout reports.
 */
#include "RedlinePrinters.h"
#include "styledtext/PdfPages.h"
#include "styledtext/StyledText.h"
#include "styledtext/TextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPdfWriter>
#include <QTextBlock>
#include <gtest/gtest.h>

using namespace vellumet;

namespace {

// Components are fractions of 1, so the eight-bit values are divided by 255. Dividing by a
// floating-point number avoids integer division, which would give 0.
constexpr Color kBlue{0x1F / 255.0, 0x5F / 255.0, 0xBF / 255.0};
constexpr Color kAmber{0xFF / 255.0, 0xE0 / 255.0, 0x7A / 255.0};
const Color kBlack = Color::black();

} // namespace

TEST(StyledText, MergesRunsAndSetsParagraphStyles) {
    const TextAttributes bold = attrs(Font::bold(10), std::nullopt);
    StyledText t;
    t.append("Hello", bold);
    // Appending nothing must neither add a run nor part its neighbours, even with other
    // attributes: "Hello" and ", world" still merge into one bold run.
    t.append("", TextAttributes());
    t.append(", world", bold);
    // The line end carries no bold attributes, so it starts a second run. The length is 12 + 1 =
    // 13.
    t.append("\n");
    EXPECT_EQ(t.runs().size(), 2);
    EXPECT_EQ(t.runs()[0].text, "Hello, world");
    EXPECT_EQ(t.string(), "Hello, world\n");
    EXPECT_EQ(t.length(), 13);

    // The same text built in other steps compares equal, because equality sees the merged runs and
    // not the calls that made them.
    StyledText other("Hello, world", bold);
    other.append(StyledText("\n"));
    EXPECT_EQ(t, other);

    const ParagraphStyle style{1, 2, 3};
    t.setParagraphStyle(style);
    ASSERT_EQ(t.runs().size(), 2);
    for (const StyledText::Run& r : t.runs())
        EXPECT_EQ(r.attributes.paragraph, style);
    // Setting the paragraph style on the whole text must leave each run's font alone, which is
    // also why the two runs don't merge.
    EXPECT_EQ(t.runs()[0].attributes.font, Font::bold(10));
    EXPECT_TRUE(StyledText().isEmpty());
}

// The layout document: one position per character, paragraph spacing that
// adds up, and the attributes of each run.
TEST(TextDocument, PositionsFormatsAndSpacing) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The PDF writer needs an open device to write to. The buffer stands in for a file, and its
    // content is never looked at.
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter device(&buffer);
    device.setResolution(PdfPages::kResolution);
    // Device units per point, as there are 72 points to an inch. An indent of 18 points is
    // therefore expected as 18 * ppp.
    const double ppp = PdfPages::kResolution / 72.0;

    struct Case {
        QString text;
        int blocks;
        int characters; // without the document's final separator
    };
    // In the third row "\r" and "\n" are separate breaks, so an empty block lies between "ab" and
    // "cd": 2 + 1 + 1 + 2 = 6 positions. U+FDD0 is a code Qt's text documents use inside for
    // frames; as text it must stay one position and not start a block.
    const Case cases[] = {
        {"", 1, 0},
        {"a\nb\n", 2, 3},   // a final line end makes no empty block
        {"a\n\n", 2, 2},    // an empty paragraph in the middle stays
        {"ab\r\ncd", 3, 6}, // each break is one position
        {QString("x") + QChar(0xFDD0) + "y", 1, 3},
    };
    for (const Case& c : cases) {
        const auto doc = textDocument(StyledText(c.text), device);
        EXPECT_EQ(doc->blockCount(), c.blocks) << c.text.toStdString();
        // Qt counts the separator that closes the last block, so one is taken off.
        EXPECT_EQ(doc->characterCount() - 1, c.characters) << c.text.toStdString();
    }

    StyledText t;
    TextAttributes first = attrs(Font::system(10), kBlack);
    first.paragraph = ParagraphStyle{0, 6, 0};
    t.append("First paragraph\n", first);
    TextAttributes second = attrs(Font::bold(10), kBlue, kAmber, true, true);
    second.paragraph = ParagraphStyle{4, 2, 18};
    t.append("Second", second);
    const auto doc = textDocument(t, device);
    // Fatal, because the checks below take the last block to be the second paragraph.
    ASSERT_EQ(doc->blockCount(), 2);

    const QTextBlock b2 = doc->lastBlock();
    const QTextCharFormat f = b2.begin().fragment().charFormat();
    EXPECT_EQ(f.font().family(), QString(kSystemFontFamily));
    EXPECT_EQ(f.font().weight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(f.font().pointSizeF(), 10);
    EXPECT_EQ(f.foreground().color(), toQColor(kBlue));
    EXPECT_EQ(f.background().color(), toQColor(kAmber));
    EXPECT_TRUE(f.fontUnderline());
    EXPECT_TRUE(f.fontStrikeOut());
    EXPECT_DOUBLE_EQ(b2.blockFormat().leftMargin(), 18 * ppp);

    // 6 points after the first paragraph plus 4 before the second.
    doc->setTextWidth(504 * ppp);
    const QRectF r1 = doc->documentLayout()->blockBoundingRect(doc->firstBlock());
    const QRectF r2 = doc->documentLayout()->blockBoundingRect(b2);
    // The two distances must add up to 10 points, not collapse to the larger one, 6. The tolerance
    // of 1.5 device units leaves room for rounding in the layout.
    EXPECT_NEAR(r2.top() - r1.bottom(), 10 * ppp, 1.5);
}
