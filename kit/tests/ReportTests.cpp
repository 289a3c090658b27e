/*
 * Checks the change report at two levels: the styled text that Exporter builds from a Comparison,
 * and the PDF pages drawn from such text. The text tests compare paragraphs, wording and run
 * attributes directly. The PDF tests write a file into memory, load it back with Poppler and judge
 * the words, page sizes and positions that a reader would get. The helpers in the unnamed
 * namespace turn both forms into comparable strings, and one of them measures how many lines fill
 * a page, so that tests of page ends follow the installed font.
 */
#include "RedlinePrinters.h"
#include "compare/Comparer.h"
#include "redline/Exporter.h"
#include "redline/RedlineStyle.h"
#include "styledtext/PdfPages.h"
#include "styledtext/PdfTextLayer.h"
#include "styledtext/TextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <poppler-qt6.h>

using namespace vellumet;

namespace {

using Role = Row::Role;
using Op = Segment::Op;
using Kind = Change::Kind;

// Empty text gives an empty list, because splitting it yields a single empty string, which is then
// dropped.
QStringList paragraphsOf(const StyledText& text) {
    QStringList lines = text.string().split(u'\n');
    // A text that ends in a newline splits into one extra empty string: "a\nb\n" gives "a", "b"
    // and "". One such string is removed, so a blank paragraph before the final newline still
    // shows up in a comparison.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The attributes of the first run that holds `text`.
std::optional<TextAttributes> attributesOf(const StyledText& styled, const QString& text) {
    // The search looks inside single runs, so a string that spans two runs is not found even if
    // the paragraph holds it. Pass text that lies within one run, and text that does not occur in
    // an earlier run with other attributes.
    for (const StyledText::Run& r : styled.runs())
        if (r.text.contains(text))
            return r.attributes;
    // Compared with a TextAttributes, an empty optional is unequal, so a missing run fails the
    // expectation without being read.
    return std::nullopt;
}

// The two greys are written out here and have to be changed along with the report's own; the three
// colours below are taken from RedlineStyle and follow it.
const Color kInk = Color::grey(0.08);
const Color kMuted = Color::grey(0.38);
const Color kRed = RedlineStyle::color(RedlineStyle::deletedHex);
const Color kBlue = RedlineStyle::color(RedlineStyle::insertedHex);
const Color kAmber = RedlineStyle::color(RedlineStyle::numberHex);

// Builds the expected attributes of a paragraph. Only the first value of the paragraph style
// varies between callers; the 2 and the 0 are the same in all expectations made here.
// Strikethrough, underline and background keep their defaults until a test sets them.
TextAttributes styled(Font font, Color colour, double before) {
    TextAttributes a;
    a.font = font;
    a.foreground = colour;
    a.paragraph = ParagraphStyle{before, 2, 0};
    return a;
}

// Owns a loaded document. A failed load leaves the pointer null and pages() then returns 0, so an
// assertion on the page count stops a test before the other two methods, which check neither the
// pointer nor the index, reach the document.
struct Pdf {
    std::unique_ptr<Poppler::Document> document;
    int pages() const { return document ? document->numPages() : 0; }
    // A null rectangle asks Poppler for the text of the whole page.
    QString pageText(int i) const { return document->page(i)->text(QRectF()); }
    QSizeF pageSize(int i) const { return document->page(i)->pageSizeF(); }
};

// Loading from memory lets a test read what was written without a temporary file.
Pdf readPdf(const QByteArray& bytes) {
    return Pdf{Poppler::Document::loadFromData(bytes)};
}

// Pages count from 1 here, while Pdf counts from 0, so loops pass i + 1. The arg calls apply to
// the literal before the title is joined on, so a percent sign in a title is left alone.
// footer("Long", 2, 5) gives "Long · page 2 of 5".
QString footer(const QString& title, int page, int count) {
    return title + QStringLiteral(" \u00B7 page %1 of %2").arg(page).arg(count);
}

// Poppler puts line breaks between the lines of a page; the words are what
// matter.
QString words(const QString& text) {
    // Runs of white space also shrink to one space, so expected strings for PDF text are written
    // with single spaces even where the report has two.
    return text.simplified();
}

// The number of one-line paragraphs of `a` that fill the text area, from
// the layout's own line spacing.
int linesFillingAPage(const TextAttributes& a) {
    // The byte array, buffer, writer and layout are declared in the order they depend on each
    // other, so each is destroyed before what it uses. The bytes written are thrown away.
    QByteArray scratch;
    QBuffer buffer(&scratch);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter device(&buffer);
    device.setResolution(PdfPages::kResolution);
    // Two equal paragraphs are laid out, so that the top of the last one is the height a paragraph
    // adds, spacing included. This holds as long as the last block is the second paragraph.
    const PdfPages::PageLayout probe(StyledText("x\nx\n", a), device);
    const QTextDocument& d = probe.document();
    const double advance = d.documentLayout()->blockBoundingRect(d.lastBlock()).top();
    // The text height is in points and the advance in device units, hence the factor of resolution
    // over 72. With made-up numbers, 720 points at 300 dots per inch are 3000 units; an advance of
    // 59 gives 50.8, cut to 50, since a part of a line does not fit.
    return int(PdfPages::kTextHeight * PdfPages::kResolution / 72.0 / advance);
}

// A device that takes `limit` bytes and then refuses, as a full disk would.
class FailingDevice : public QIODevice {
public:
    // The device opens itself, so a writer can use it at once and its failure comes from the
    // refused bytes, not from a closed device.
    explicit FailingDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }

protected:
    // QIODevice leaves this pure virtual, so it has to exist; the device is write-only and has
    // nothing to read.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override {
        // A block is taken whole or refused whole, and a refused one is not counted. With a limit
        // of 100, a write of 60 passes, a following 50 is refused, and a following 40 still passes
        // because it lands exactly on the limit.
        if (written_ + length > limit_)
            return -1;
        written_ += length;
        return length;
    }

private:
    qint64 limit_;
    qint64 written_ = 0;
};

} // namespace

// The singular and the word "about" are independent of each other, so the cases pair an estimate
// and an exact count with both one page and several.
TEST(ReportTexts, PageCountAndOptions) {
    ExtractedDocument d;
    const struct {
        int pages;
        bool estimate;
        const char* text;
    } pageCases[] = {{1, false, "1 page"},
                     {3, false, "3 pages"},
                     {1, true, "about 1 page"},
                     {12, true, "about 12 pages"}};
    for (const auto& c : pageCases) {
        // One document serves all the cases, so both fields are set on each pass and nothing
        // carries over from the case before.
        d.pageCount = c.pages;
        d.pageCountIsEstimate = c.estimate;
        EXPECT_EQ(Exporter::pageCountText(d), c.text);
    }

    // The flags stand in the order of optionsLine's parameters. Headers and footers share one flag
    // and one phrase, which is why the full list has commas throughout and its only "and" comes
    // from that phrase.
    const struct {
        bool ignoreCase, whitespace, punctuation, headers;
        const char* line;
    } optionCases[] = {
        {false, false, false, false, "Nothing ignored."},
        {false, true, false, false, "Ignoring spacing."},
        {true, false, false, false, "Ignoring case."},
        {false, false, false, true, "Ignoring headers and footers."},
        {true, true, true, true, "Ignoring case, spacing, punctuation, headers and footers."},
        {true, false, true, false, "Ignoring case, punctuation."},
    };
    for (const auto& c : optionCases)
        EXPECT_EQ(Exporter::optionsLine(c.ignoreCase, c.whitespace, c.punctuation, c.headers),
                  c.line);
}

TEST(ReportTexts, LongDateShortTime) {
    // The date lies before summer time begins in Europe, so London still agrees with UTC at 14:07
    // and Berlin is one hour ahead at 15:07.
    const QDateTime date(QDate(2024, 3, 5), QTime(14, 7), QTimeZone::utc());
    // The character before PM is a narrow no-break space, U+202F; an ordinary space there would
    // not compare equal.
    EXPECT_EQ(Exporter::dateText(date, "en_US", "UTC"),
              QString::fromUtf16(u"March 5, 2024 at 2:07\u202FPM"));
    EXPECT_EQ(Exporter::dateText(date, "en_GB", "Europe/London"), "5 March 2024 at 14:07");
    EXPECT_EQ(Exporter::dateText(date, "de_DE", "Europe/Berlin"), "5. M\u00E4rz 2024 um 15:07");
}

TEST(ReportTexts, NoDifferences) {
    const QStringList same = {"One paragraph.", "Another paragraph."};
    ExtractedDocument old = plainDocument(same, "old.txt");
    old.notes = {"Tracked changes were present."};
    // The revised side gets another format and an estimated page count, so the two file lines of
    // the report differ in every part that depends on the document.
    ExtractedDocument revised = plainDocument(same, "new.docx");
    revised.format = SourceFormat::docx;
    revised.pageCount = 3;
    revised.pageCountIsEstimate = true;
    // The default options are what produces "Ignoring spacing." in the expected text below.
    const Comparison c = Comparer::compare(old, revised, CompareOptions());
    const StyledText report = Exporter::reportText(c);

    // The date is taken from the comparison and formatted by Exporter, so the line holds whenever
    // the test runs. The original's note gets a line of its own, while the revised document, given
    // no notes, adds none.
    const QStringList expected = {
        "Vellumet change report",
        "Original: old.txt (Plain text, 1 page)",
        "Revised: new.docx (Word document, about 3 pages)",
        "Compared " + Exporter::dateText(c.date()) + " on this computer. Ignoring spacing.",
        "Original: Tracked changes were present.",
        "Summary",
        "No differences found in the text.",
        "0 number, date or amount changes \u00B7 0 table cells changed \u00B7 0 header/footer "
        "changes",
        "Text comparison only: page layout, images and formatting aren\u2019t compared. Check "
        "important changes against the documents themselves.",
    };
    // Comparing the whole list also catches surplus paragraphs, such as a heading for a list of
    // changes that would be empty.
    EXPECT_EQ(paragraphsOf(report), expected);

    // The paragraphs are looked up by their place in the list above: 4 is the note, 5 the
    // "Summary" heading, 6 the result and 8 the closing remark. Each has to sit whole in one run
    // to be found.
    EXPECT_EQ(attributesOf(report, expected[0]), styled(Font::bold(20), kInk, 0));
    EXPECT_EQ(attributesOf(report, expected[1]), styled(Font::system(10), kMuted, 4));
    EXPECT_EQ(attributesOf(report, expected[4]), styled(Font::system(9.5), kRed, 2));
    EXPECT_EQ(attributesOf(report, expected[5]), styled(Font::bold(14), kInk, 14));
    EXPECT_EQ(attributesOf(report, expected[6]), styled(Font::system(10), kInk, 0));
    EXPECT_EQ(attributesOf(report, expected[8]), styled(Font::system(8.5), kMuted, 16));
}

TEST(ReportTexts, OneChangeWithANumber) {
    // The equal first paragraph puts the change in the second one, which the report shows as ¶ 2.
    const Comparison c = Comparer::compare(
        plainDocument({"Intro.", "The price is $1,200 today."}, "a.txt"),
        plainDocument({"Intro.", "The price is $1,350 today."}, "b.txt"), CompareOptions());
    ASSERT_EQ(c.changes().size(), 1);
    const StyledText report = Exporter::reportText(c);
    const QStringList lines = paragraphsOf(report);
    EXPECT_TRUE(lines.contains("1 change: 0 inserted, 0 deleted, 1 edited, 0 moved."));
    EXPECT_TRUE(lines.contains("1 number, date or amount change \u00B7 0 table cells changed "
                               "\u00B7 0 header/footer changes"));
    EXPECT_TRUE(lines.contains("Numbers, dates and amounts"));
    // These lines come straight from the styled text, not through words(), so the double spaces
    // count.
    EXPECT_TRUE(lines.contains("#1  p. 1 \u00B6 2  Amount: $1,200  \u2192  $1,350"));
    EXPECT_TRUE(lines.contains(QString::fromUtf16(u"#1  Changed \u00B7 Page 1, \u00B6 2")));

    // The line's paragraph style sits on the run that opens it, checked at the end of this test.
    // The number runs after it are expected to carry none, hence the reset.
    TextAttributes old = styled(Font::bold(10), kRed, 0);
    old.paragraph.reset();
    old.strikethrough = true;
    old.background = kAmber;
    EXPECT_EQ(attributesOf(report, "$1,200"), old);
    // The new number keeps the bold font and amber background and differs in colour and line: blue
    // and underlined where the old one is red and struck out.
    TextAttributes revised = old;
    revised.foreground = kBlue;
    revised.strikethrough = false;
    revised.underline = true;
    EXPECT_EQ(attributesOf(report, "$1,350"), revised);
    EXPECT_EQ(attributesOf(report, "#1  p. 1 \u00B6 2  Amount: "),
              styled(Font::system(10), kMuted, 1));
}

TEST(ReportTexts, MovesTablesAndMissingNumbers) {
    // The comparison is built by hand, so the report is tested apart from what Comparer would
    // find. Paragraph indexes count from 0: this block, index 1 on the default page, is reported
    // as "p. 1 ¶ 2".
    const Block movedOld = testBlock(1, "Moved paragraph text here");
    const Block movedNew = testBlock(3, "Moved paragraph text there", 2);
    // Table, row and column are reported as given, so this cell on page 2 reads "p. 2 T1 R2 C1".
    const Block cell = testBlock(4, "Cell 14", 2, BlockKind::tableCell(1, 2, 1));
    Change moved;
    moved.id = 0;
    moved.kind = Kind::moved;
    moved.old = movedOld;
    moved.new_ = movedNew;
    moved.segments = {{Op::equal, "Moved paragraph text", false},
                      {Op::deleted, " here", false},
                      {Op::inserted, " there", false}};
    // These are positions in the list of rows below, where row 0 holds the old place and row 2 the
    // new one. They have to be kept in step with that list.
    moved.row = 2;
    moved.fromRow = 0;
    Change table;
    table.id = 1;
    table.kind = Kind::modified;
    table.old = cell;
    table.new_ = cell;
    table.segments = {{Op::equal, "Cell", false}, {Op::inserted, " 14", true}};
    // Each entry lacks one side: without an old value the report says "(none)", without a new one
    // "(removed)". The 7 is in no segment, so the line for it can only come from this list.
    table.numberChanges = {{std::nullopt, "14", NumberKind::number},
                           {"7", std::nullopt, NumberKind::number}};
    table.row = 3;
    // The last field names the change a row belongs to. Both rows of the move name change 0, so a
    // report that listed changes row by row would meet it twice.
    const QList<Row> rows = {
        {0, movedOld, std::nullopt, Role::movedFrom, 0},
        {1, testBlock(2, "Same"), testBlock(2, "Same"), Role::same, std::nullopt},
        {2, std::nullopt, movedNew, Role::movedTo, 0},
        {3, cell, cell, Role::changed, 1},
    };
    const Comparison c(ExtractedDocument(), ExtractedDocument(), CompareOptions(), rows,
                       {moved, table}, QDateTime::currentDateTimeUtc());
    const StyledText report = Exporter::reportText(c);
    const QStringList lines = paragraphsOf(report);

    const qsizetype every = lines.indexOf("Every change");
    // Without the heading indexOf gives -1, and the slice below would start at the top of the
    // report and fail in a misleading way.
    ASSERT_GE(every, 0);
    const QStringList tail = lines.mid(every + 1, 4);
    // Redline text joins the segments in order, deleted words included: "Moved paragraph text", "
    // here" and " there" make one line. Change ids 0 and 1 appear as #1 and #2.
    const QStringList expectedTail = {
        "#1  Moved and edited \u00B7 " + moved.location(),
        "Moved paragraph text here there  (Moved from p. 1 \u00B6 2, and edited)",
        "#2  Changed (table cell) \u00B7 " + table.location(),
        "Cell 14",
    };
    EXPECT_EQ(tail, expectedTail);
    EXPECT_EQ(lines.filter("here there").size(), 1) << "a move is listed once";

    EXPECT_TRUE(lines.contains("#2  p. 2 T1 R2 C1  Number: (none)  \u2192  14"));
    EXPECT_TRUE(lines.contains("#2  p. 2 T1 R2 C1  Number: 7  \u2192  (removed)"));
    // The words that replace a missing value take the colour of the side they stand on: "(none)"
    // the old side's red, "(removed)" the new side's blue.
    EXPECT_EQ(attributesOf(report, "(none)")->foreground, kRed);
    EXPECT_EQ(attributesOf(report, "(removed)")->foreground, kBlue);
    // The change that is both moved and edited counts once, as moved, so the four numbers add up
    // to the total.
    EXPECT_TRUE(lines.contains("2 changes: 0 inserted, 0 deleted, 1 edited, 1 moved."));

    // The redline paragraph under a heading: 10 points, no label, spacing 1.
    const std::optional<TextAttributes> edit = attributesOf(report, " there");
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->font, Font::system(10));
    EXPECT_EQ(edit->paragraph, (ParagraphStyle{1, 2, 0}));
}

TEST(ReportPdf, PagesTitleCreatorAndFooter) {
    const Comparison c = Comparer::compare(
        plainDocument({"Alpha beta.", "Gamma delta."}, "old.txt"),
        plainDocument({"Alpha beta.", "Gamma epsilon."}, "new.txt"), CompareOptions());
    const Pdf pdf = readPdf(Exporter::reportPDF(c));
    ASSERT_EQ(pdf.pages(), 1);
    // 612 by 792 points is US Letter.
    EXPECT_EQ(pdf.pageSize(0), QSizeF(612, 792));
    // The title names the revised file, not the original.
    EXPECT_EQ(pdf.document->info("Title"), "Vellumet change report: new.txt");
    EXPECT_EQ(pdf.document->info("Creator"), "Vellumet");
    const QString text = words(pdf.pageText(0));
    // "Gamma delta epsilon" shows the deleted and the inserted word side by side, as the redline
    // prints them.
    for (const char* expected :
         {"Vellumet change report", "Summary", "1 change: 0 inserted, 0 deleted, 1 edited",
          "Every change", "Gamma delta epsilon", "Check important changes"})
        EXPECT_TRUE(text.contains(expected)) << expected << " in " << text.toStdString();
    EXPECT_TRUE(text.endsWith(footer("Vellumet change report: new.txt", 1, 1)))
        << text.toStdString();
}

TEST(ReportPdf, LongTextFlowsOverPagesWithoutLosingLines) {
    StyledText text;
    TextAttributes a;
    a.font = Font::system(11);
    a.paragraph = ParagraphStyle{3, 2, 0};
    constexpr int kLines = 200;
    // The numbers are padded to three digits and followed by a space, so a search for one line
    // cannot match part of another.
    for (int i = 1; i <= kLines; ++i)
        text.append(QStringLiteral("Line %1 of the long text.\n").arg(i, 3, 10, QChar(u'0')), a);
    const Pdf pdf = readPdf(Exporter::pdf(text, "Long"));
    // At least three pages are needed for the text to cross a page that is neither first nor last.
    ASSERT_GT(pdf.pages(), 2);

    QString all;
    for (int i = 0; i < pdf.pages(); ++i) {
        QString page = words(pdf.pageText(i));
        const QString expectedFooter = footer("Long", i + 1, pdf.pages());
        ASSERT_TRUE(page.endsWith(expectedFooter)) << page.toStdString();
        // The footer is cut off before the pages are joined, which leaves only body text for the
        // count below.
        all += page.chopped(expectedFooter.size()) + u' ';
        EXPECT_EQ(pdf.pageSize(i), QSizeF(612, 792));
    }
    // A count of exactly one catches a line lost at a page break as well as one drawn on both
    // pages.
    for (int i = 1; i <= kLines; ++i)
        EXPECT_EQ(all.count(QStringLiteral("Line %1 ").arg(i, 3, 10, QChar(u'0'))), 1) << i;
}

// The CJK fonts draw an ideograph and its Kangxi radical with one glyph;
// the text layer holds the document's own characters, so search and copy
// find them. The file stays one a reader takes whole.
TEST(ReportPdf, TheTextLayerHoldsIdeographsNotRadicals) {
    const QString ideographs = QStringLiteral("日本語 見る 言語 日曰 東京");
    StyledText text;
    text.append(QStringLiteral("Rent ") + ideographs + u'\n');
    // The title is ideographs too, so the footer is put to the same test as the body.
    const QByteArray bytes = Exporter::pdf(text, QStringLiteral("契約"));
    const Pdf pdf = readPdf(bytes);
    ASSERT_EQ(pdf.pages(), 1);
    const QString page = words(pdf.pageText(0));
    EXPECT_TRUE(page.startsWith(QStringLiteral("Rent ") + ideographs)) << page.toStdString();
    EXPECT_TRUE(page.endsWith(footer(QStringLiteral("契約"), 1, 1))) << page.toStdString();
    EXPECT_EQ(PdfTextLayer::withLetters(bytes), bytes) << "mended once, as written";
    // Another writer's bytes are given back as they came.
    const QByteArray other = QByteArrayLiteral("%PDF-1.4\nbegincmap <2F47>\n%%EOF\n");
    EXPECT_EQ(PdfTextLayer::withLetters(other), other);
}

// Shaping draws "fi", "ffl" and the like with one ligature glyph and Arabic
// letters with their contextual forms; the text layer still holds the
// letters typed, so search and copy find the words.
TEST(ReportPdf, TheTextLayerHoldsLettersNotLigatures) {
    // The sentence holds "fi", "ffi", "ffl" and "fl", some of them more than once.
    const QString latin = QStringLiteral("Confidential office: affluent waffles flow first.");
    const QString arabic = QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645");
    // Collects characters that stand in for ordinary letters: the CJK and Kangxi radicals from
    // U+2E80 to U+2FDF, and everything from U+FB00 up, which takes in the Latin ligatures, the
    // Arabic presentation forms and the replacement character U+FFFD. Surrogates lie below U+FB00
    // and are not caught.
    const auto standIns = [](const QString& text) {
        QString found;
        for (const QChar c : text)
            if ((c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) || c.unicode() >= 0xFB00)
                found += c;
        return found;
    };
    StyledText styled;
    styled.append(latin + u'\n');
    styled.append(arabic + u'\n');
    const Comparison comparison =
        Comparer::compare(plainDocument({QStringLiteral("The fee is confidential.")}, "old.txt"),
                          plainDocument({latin}, "new.txt"), CompareOptions());
    struct Case {
        const char* name;
        QByteArray pdf;
        QStringList words;
    };
    // For the report only a stretch of wholly new words is looked for, because the redline sets
    // deleted words among the others.
    const Case cases[] = {
        {"styled text",
         Exporter::pdf(styled, QStringLiteral("Confidential")),
         {latin, arabic, QStringLiteral("Confidential \u00B7 page 1 of 1")}},
        {"change report",
         Exporter::reportPDF(comparison),
         {QStringLiteral("affluent waffles flow first")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pdf pdf = readPdf(c.pdf);
        ASSERT_EQ(pdf.pages(), 1);
        const QString page = words(pdf.pageText(0));
        for (const QString& w : c.words)
            EXPECT_TRUE(page.contains(w)) << w.toStdString() << " in " << page.toStdString();
        // Comparing with an empty string, instead of testing for emptiness, makes a failure print
        // the characters found.
        EXPECT_EQ(standIns(page), QString()) << page.toStdString();
        EXPECT_EQ(PdfTextLayer::withLetters(c.pdf), c.pdf) << "mended once, as written";
    }
}

// What no installed font draws shows as empty boxes: those characters are
// named, each once; spaces and invisible marks need no font.
TEST(ReportPdf, CharactersWithoutFont) {
    StyledText text;
    // U+10FFFD is a private use character and appears twice to show that it is named once. It
    // takes two UTF-16 units, so the search has to go by whole code points. The ideographs need an
    // installed font that draws them, or they would be named as well.
    text.append(QStringLiteral("Rent \u65E5\u672C \u200B\t\U0010FFFD x\u00A0\U0010FFFD\n"));
    // The title is searched along with the text, and its character comes after those of the text.
    EXPECT_EQ(PdfPages::charactersWithoutFont(text, QStringLiteral("\u5951\u7D04 \U0010FFFC")),
              QStringLiteral("\U0010FFFD\U0010FFFC"));
    EXPECT_EQ(Exporter::reportFile(Comparer::compare(plainDocument({"Alpha."}, "old.txt"),
                                                     plainDocument({"Alpha."}, "new.txt"),
                                                     CompareOptions()))
                  .withoutFont,
              QString());
}

TEST(ReportPdf, EmptyTextAndAFullPage) {
    // Empty text still makes one page, which holds nothing but the footer.
    const Pdf empty = readPdf(Exporter::pdf(StyledText(), "Nothing"));
    ASSERT_EQ(empty.pages(), 1);
    EXPECT_EQ(words(empty.pageText(0)), footer("Nothing", 1, 1));

    TextAttributes a;
    a.font = Font::system(10);
    // The same attributes are measured here and used for the rows below; with others the count
    // would not match the page.
    const int fit = linesFillingAPage(a);

    const auto lines = [&a](int n) {
        StyledText t;
        for (int i = 0; i < n; ++i)
            t.append(QStringLiteral("Row %1\n").arg(i), a);
        return t;
    };
    const Pdf full = readPdf(Exporter::pdf(lines(fit), "Full"));
    ASSERT_EQ(full.pages(), 1);
    // Rows count from 0, so the last of `fit` rows is number fit - 1, and the one row too many
    // further down is number `fit`.
    EXPECT_TRUE(words(full.pageText(0))
                    .endsWith(QStringLiteral("Row %1 ").arg(fit - 1) + footer("Full", 1, 1)));
    const Pdf over = readPdf(Exporter::pdf(lines(fit + 1), "Over"));
    ASSERT_EQ(over.pages(), 2);
    EXPECT_EQ(words(over.pageText(1)), QStringLiteral("Row %1 ").arg(fit) + footer("Over", 2, 2));
}

// A heading goes over to the page of the paragraph it heads, with the
// headings right above it; where there is room it stays.
TEST(ReportPdf, AHeadingNeverEndsAPage) {
    TextAttributes body;
    body.font = Font::system(10);
    TextAttributes heading = body;
    // The heading has the body's font and differs in keepWithNext alone, so its lines should be as
    // high as the body's and `fit` can count both kinds.
    heading.paragraph = ParagraphStyle{.keepWithNext = true};
    const int fit = linesFillingAPage(body);

    struct Case {
        const char* name;
        int bodyLines; // before the headings
        int headings;
        const char* expected; // the last line of page 1 | the first of page 2
    };
    const std::vector<Case> cases = {
        {"a heading on the last line", fit - 1, 1, "Row | Heading 1"},
        {"two headings on the last lines", fit - 2, 2, "Row | Heading 1"},
        {"room for the heading and a line", fit - 2, 1, "Values | Row"},
    };
    for (const Case& c : cases) {
        StyledText text;
        for (int i = 0; i < c.bodyLines; ++i)
            text.append(QStringLiteral("Row\n"), body);
        for (int i = 1; i <= c.headings; ++i)
            text.append(QStringLiteral("Heading %1\n").arg(i), heading);
        text.append(QStringLiteral("Values\n"), body);
        // The extra rows make sure there is a second page in the last case too, where the heading
        // and its paragraph stay on the first.
        for (int i = 0; i < 3; ++i)
            text.append(QStringLiteral("Row\n"), body);
        const Pdf pdf = readPdf(Exporter::pdf(text, "T"));
        ASSERT_EQ(pdf.pages(), 2) << c.name;
        // The line breaks are needed here, so the page text is split into lines and not passed
        // through words().
        const QStringList first = pdf.pageText(0).split(u'\n', Qt::SkipEmptyParts);
        const QStringList second = pdf.pageText(1).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(first.size(), 2) << c.name;
        // The last line of a page is its footer, so the last body line is the one before it; the
        // assertion above guarantees that there are two.
        const QString got = first[first.size() - 2].trimmed() + " | " + second.first().trimmed();
        EXPECT_EQ(got.toStdString(), c.expected) << c.name;
    }
}

TEST(ReportPdf, DevicePagesKeepTheirPaperWithPrintMargins) {
    // As a print dialog leaves a printer: its own paper and orientation, and
    // margins of its own that the print margins do not add to.
    struct Case {
        const char* name;
        QPageSize::PageSizeId paper;
        QPageLayout::Orientation orientation;
        double deviceMargin; // points
    };
    const QList<Case> cases = {
        {"A4, no device margins", QPageSize::A4, QPageLayout::Portrait, 0},
        {"A4 with device margins", QPageSize::A4, QPageLayout::Portrait, 20},
        {"A5 landscape", QPageSize::A5, QPageLayout::Landscape, 12},
    };
    StyledText text;
    constexpr int kLines = 120;
    // The word "printed" is in lower case here, which keeps it apart from the title "Printed" when
    // the footer is looked for below.
    for (int i = 1; i <= kLines; ++i)
        text.append(QStringLiteral("Line %1 of the printed report.\n").arg(i, 3, 10, QChar(u'0')));
    constexpr double kTolerance = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const QPageLayout chosen(
            QPageSize(c.paper), c.orientation,
            QMarginsF(c.deviceMargin, c.deviceMargin, c.deviceMargin, c.deviceMargin),
            QPageLayout::Point);
        int drawn = 0;
        {
            // The writer lives in its own block because the PDF is completed when it is destroyed;
            // the bytes are read after that.
            QPdfWriter device(&buffer);
            device.setResolution(PdfPages::kResolution);
            ASSERT_TRUE(device.setPageLayout(chosen));
            drawn = PdfPages::drawPagesOnDevicePage(device, text, "Printed");
            // Drawing has to leave the device with the layout that was chosen for it.
            EXPECT_TRUE(device.pageLayout().isEquivalentTo(chosen));
        }
        const Pdf pdf = readPdf(bytes);
        ASSERT_GT(pdf.pages(), 1);
        EXPECT_EQ(pdf.pages(), drawn);
        // fullRect takes the orientation into account, so the landscape case expects a page wider
        // than it is high.
        const QSizeF paper = chosen.fullRect(QPageLayout::Point).size();
        QString all;
        for (int i = 0; i < pdf.pages(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(pdf.pageSize(i).width(), paper.width(), 1);
            EXPECT_NEAR(pdf.pageSize(i).height(), paper.height(), 1);
            const QString page = words(pdf.pageText(i));
            const QString expectedFooter = footer("Printed", i + 1, pdf.pages());
            ASSERT_TRUE(page.endsWith(expectedFooter)) << page.toStdString();
            all += page.chopped(expectedFooter.size()) + u' ';

            // The body within the print margins, measured from the paper's
            // edge; the footer below it, in the bottom margin.
            // The footer's words are those on the line of its title.
            const auto boxes = pdf.document->page(i)->textList();
            // Finds the height of the footer's line by the one word that is exactly the title.
            // Words whose middle lies within a point of it belong to the footer, the rest to the
            // body.
            double footerLine = 0;
            for (const auto& box : boxes)
                if (box->text() == QStringLiteral("Printed"))
                    footerLine = box->boundingBox().center().y();
            // A null rectangle united with another gives the other one, so both can start out
            // empty and grow word by word.
            QRectF body;
            QRectF foot;
            for (const auto& box : boxes) {
                const QRectF r = box->boundingBox();
                (std::abs(r.center().y() - footerLine) < 1 ? foot : body) |= r;
            }
            // Positions count from the paper's edge. If the device margin of 20 points were added
            // to the print margin, the text would start 20 points further in, well outside the
            // tolerance.
            EXPECT_NEAR(body.left(), PdfPages::kPrintMargin, kTolerance);
            EXPECT_NEAR(body.top(), PdfPages::kPrintMargin, 6);
            // The last page may end anywhere, so the body's lower edge has an upper bound only.
            EXPECT_LE(body.bottom(), paper.height() - PdfPages::kPrintMargin + kTolerance);
            EXPECT_NEAR(foot.left(), PdfPages::kPrintMargin, kTolerance);
            EXPECT_GT(foot.top(), paper.height() - PdfPages::kPrintMargin);
            // The footer has to end at least 18 points, a quarter of an inch, above the paper's
            // edge.
            EXPECT_LT(foot.bottom(), paper.height() - 18);
        }
        for (int i = 1; i <= kLines; ++i)
            EXPECT_EQ(all.count(QStringLiteral("Line %1 ").arg(i, 3, 10, QChar(u'0'))), 1) << i;
    }

    // The Letter path of the exports is unchanged by the device's paper.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter device(&buffer);
        device.setResolution(PdfPages::kResolution);
        // The device is set to A4 on purpose: drawPages has to bring its own Letter size in spite
        // of it.
        device.setPageSize(QPageSize(QPageSize::A4));
        PdfPages::drawPages(device, text, "Letter");
    }
    EXPECT_EQ(readPdf(bytes).pageSize(0), QSizeF(612, 792));
}

TEST(ReportPdf, TextBeyondThePageCapEndsWithANotice) {
    StyledText text;
    for (int i = 1; i <= 400; ++i)
        text.append(QStringLiteral("Paragraph %1 of a text too long for two pages.\n").arg(i));
    // The last argument is the page cap. The notice has to find room within those two pages, not
    // on a third.
    const Pdf pdf = readPdf(Exporter::pdf(text, "Capped", PdfPages::defaultCutNotice, 2));
    ASSERT_EQ(pdf.pages(), 2);
    const QString last = words(pdf.pageText(1));
    EXPECT_TRUE(last.endsWith("This text ends here because it reached 2 pages; the rest is left "
                              "out. " +
                              footer("Capped", 2, 2)))
        << last.toStdString();
}

TEST(ReportPdf, CappedReportCountsTheChangesLeftOut) {
    QStringList old, revised;
    // Each clause differs in one word, so every paragraph is one change and change k belongs to
    // clause k. The assertion on the number of changes guards this, since the counting below
    // relies on it.
    constexpr int kParagraphs = 120;
    for (int i = 1; i <= kParagraphs; ++i) {
        old.append(QStringLiteral("Clause %1 says the first thing.").arg(i));
        revised.append(QStringLiteral("Clause %1 says the second thing.").arg(i));
    }
    const Comparison c = Comparer::compare(plainDocument(old, "old.txt"),
                                           plainDocument(revised, "new.txt"), CompareOptions());
    ASSERT_EQ(c.changes().size(), kParagraphs);
    const Pdf pdf = readPdf(Exporter::reportPDF(c, 2));
    ASSERT_EQ(pdf.pages(), 2);
    const QString last = words(pdf.pageText(1));

    // The last heading shown, and whether its redline line made it too.
    int shown = 0;
    // The search runs upward and keeps the highest number found. The space after the number stops
    // "#1 Changed" from matching "#11 Changed", and words() has already shrunk the report's double
    // space to one.
    for (int k = 1; k <= kParagraphs; ++k)
        if (last.contains(QStringLiteral("#%1 Changed").arg(k)))
            shown = k;
    ASSERT_GT(shown, 0);
    const bool complete = last.contains(QStringLiteral("Clause %1 says the").arg(shown));
    // A change whose heading is there without its text counts as missing. If #40 is the last
    // heading, 80 changes are missing when its text is shown and 81 when it is not.
    const int missing = kParagraphs - shown + (complete ? 0 : 1);
    EXPECT_TRUE(last.contains(QStringLiteral("This report ends here because it reached 2 pages; "
                                             "%1 changes are missing or incomplete.")
                                  .arg(missing)))
        << last.toStdString();
    EXPECT_TRUE(last.endsWith(footer("Vellumet change report: new.txt", 2, 2)));
}

TEST(ReportPdf, FailuresAreReported) {
    const StyledText text("Some text.");
    QByteArray bytes;
    // The buffer is not opened, so this is the case of a device that cannot be written to at all.
    QBuffer closed(&bytes);
    EXPECT_THROW(PdfPages::writePDF(closed, text, "T"), ExportError);

    // 100 bytes are less than a PDF of this text needs, so the refusal comes while the file is
    // being written.
    FailingDevice full(100);
    // A try block is used where EXPECT_THROW would do for the type, because the message is checked
    // as well.
    try {
        PdfPages::writePDF(full, text, "T");
        FAIL() << "a device that refuses bytes must fail the PDF";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.message(), "The PDF could not be created.");
    }

    // The same text and title give a good file when written to memory, which shows that the
    // failures above come from the devices and not from the content.
    const QByteArray good = Exporter::pdf(text, "T");
    EXPECT_TRUE(good.startsWith("%PDF-"));
    EXPECT_EQ(readPdf(good).pages(), 1);
}
