// The spreadsheet exports: CSV fields and their guard, the change list, the
// option and count sentences, the report's paragraphs and runs, its PDF and
// the notice of a report cut at the page cap.

#include "SheetPrinters.h"
#include "redline/RedlineStyle.h"
#include "samples/SheetSamples.h"
#include "sheet/SheetCompare.h"
#include "sheetexport/SheetExporter.h"
#include "styledtext/DateText.h"

#include <gtest/gtest.h>
#include <poppler-qt6.h>

using namespace vellumet;

namespace {

using Kind = SheetChangeKind;

// The greys are spelled out, so a changed shade in the report fails here. Red and blue are read
// from RedlineStyle and follow its hex values.
const Color kInk = Color::grey(0.08);
const Color kMuted = Color::grey(0.38);
const Color kRed = RedlineStyle::color(RedlineStyle::deletedHex);
const Color kBlue = RedlineStyle::color(RedlineStyle::insertedHex);

// The parameters run before, indent, after, while ParagraphStyle is filled as before, after,
// indent. So styled(font, colour, 0, 6) means an indent of 6 with the default 2 after, not a space
// of 6.
TextAttributes styled(Font font, Color colour, double before, double indent = 0, double after = 2) {
    TextAttributes a;
    a.font = font;
    a.foreground = colour;
    a.paragraph = ParagraphStyle{before, after, indent};
    return a;
}

// Splits at line feeds only, so a U+2028 inside a cell's text stays within its paragraph.
QStringList paragraphsOf(const StyledText& text) {
    QStringList lines = text.string().split(u'\n');
    // A text that ends with a line feed leaves one empty piece behind: "a\nb\n" splits into "a",
    // "b" and "". Only that last piece goes, so an unexpected blank paragraph elsewhere still
    // shows up in the comparison.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The runs of the paragraph whose text is `line`, each as its text.
QList<StyledText::Run> runsOf(const StyledText& text, const QString& line) {
    // Holds the pieces of the paragraph being read, with their joined text in sofar. Both outlive
    // a single run because a paragraph can be made of several runs in different styles.
    QList<StyledText::Run> paragraph;
    QString sofar;
    for (const StyledText::Run& run : text.runs()) {
        // A run may carry the line feed that ends its paragraph, or span several paragraphs, so it
        // is cut first. Empty pieces are dropped below, which keeps the line feed itself out of
        // the runs returned.
        const QStringList pieces = run.text.split(u'\n');
        for (qsizetype k = 0; k < pieces.size(); ++k) {
            if (!pieces[k].isEmpty()) {
                paragraph.append({pieces[k], run.attributes});
                sofar += pieces[k];
            }
            // Each piece except the last was followed by a line feed, so the paragraph is complete
            // here. The last piece stays open and the next run continues it.
            if (k + 1 < pieces.size()) {
                if (sofar == line)
                    return paragraph;
                paragraph.clear();
                sofar.clear();
            }
        }
    }
    // Also reached when the wanted paragraph is the last one and has no line feed after it. The
    // empty list then fails against the expected runs.
    return {};
}

// The attributes of the first run that holds `text`.
std::optional<TextAttributes> attributesOf(const StyledText& styled, const QString& text) {
    // The search looks inside one run at a time, so the text asked for must not cross a change of
    // style. When several runs hold it the first wins, so callers pass enough text to single out
    // the run they mean.
    for (const StyledText::Run& r : styled.runs())
        if (r.text.contains(text))
            return r.attributes;
    // An empty optional never equals real attributes, so a text that is absent fails the
    // expectation instead of passing unnoticed.
    return std::nullopt;
}

// Builds a comparison from hand-written changes without running the comparer, so a test can set up
// exactly the kinds and missing fields it wants. The list is taken by value, and numbering it
// leaves the caller's copy alone.
SheetComparison comparisonOf(QList<SheetChange> changes, const SheetCompareOptions& options = {},
                             QList<SheetDiff> sheets = {}) {
    // Ids follow the list from 0, whereas the exports are expected to number the same changes from
    // 1.
    for (qsizetype i = 0; i < changes.size(); ++i)
        changes[i].id = int(i);
    // Without sheets given, one sheet takes all the change ids. Its name need not match the sheet
    // named in the changes, which the tests set to "S" or "=Sheet".
    if (sheets.isEmpty()) {
        SheetDiff sheet{.name = QStringLiteral("Sheet1")};
        for (qsizetype i = 0; i < changes.size(); ++i)
            sheet.changeIDs.append(int(i));
        sheets.append(sheet);
    }
    // The grids are empty because the changes already carry their addresses, values and formulas.
    const Workbook old{.name = QStringLiteral("old.xlsx"), .sheets = {SheetGrid()}};
    const Workbook revised{
        .name = QStringLiteral("new.csv"), .format = SheetFormat::csv, .sheets = {SheetGrid()}};
    // The current time does no harm: the tests built on this helper check the CSV, or the report
    // from the first change on, and not the paragraph with the date.
    return SheetComparison(old, revised, options, sheets, changes, QDateTime::currentDateTimeUtc());
}

// Matching Bookings by its key column decides which rows count as moved or edited, so the change
// numbers and totals expected below depend on it.
SheetComparison samplesComparison() {
    SheetCompareOptions options;
    options.keyColumns.insert(QStringLiteral("Bookings"), SheetSamples::keyColumn());
    return SheetComparer::compare(SheetSamples::old(), SheetSamples::new_(), options);
}

// Owns the parsed document. A failed load counts as 0 pages, so a test has to assert the page
// count before it calls words() or reads the document's info, both of which dereference the
// pointer.
struct Pdf {
    std::unique_ptr<Poppler::Document> document;
    int pages() const { return document ? document->numPages() : 0; }
    // The null rectangle asks Poppler for the text of the whole page. simplified() turns line
    // breaks and repeated spaces into single spaces, so a sentence wrapped over two lines can
    // still be found, and expected texts must use single spaces.
    QString words(int i) const { return document->page(i)->text(QRectF()).simplified(); }
};

Pdf readPdf(const QByteArray& bytes) {
    return Pdf{Poppler::Document::loadFromData(bytes)};
}

} // namespace

// Whatever a spreadsheet application would run as a formula is guarded,
// whole numbers with a leading minus excepted; the guard goes inside quotes.
TEST(SheetExporterCsv, Fields) {
    // The value is optional because a change can lack a side. Both a missing and an empty value
    // must give an empty field.
    struct Case {
        const char* name;
        std::optional<QString> value;
        QString field;
    };
    // The rules meet in some cases. "-1,234.50" passes as a number and gets no guard, but its
    // comma still calls for quotes. "\r=1" gets the guard for its first character and quotes for
    // the carriage return. "-1+1" begins like a number but isn't one as a whole, so it is guarded,
    // while " =1" starts with a space and is left as it is.
    const Case cases[] = {
        {"none", std::nullopt, ""},
        {"empty", QString(), ""},
        {"plain", "Total", "Total"},
        {"formula", "=SUM(A1:A3)", "'=SUM(A1:A3)"},
        {"plus", "+1", "'+1"},
        {"at", "@SUM(1)", "'@SUM(1)"},
        {"tab", "\t=1", "'\t=1"},
        {"carriage return", "\r=1", "\"'\r=1\""},
        {"nul", QString(QChar(0)) + "=1", "'" + QString(QChar(0)) + "=1"},
        {"lone minus", "-", "'-"},
        {"minus word", "-x", "'-x"},
        {"minus sum", "-1+1", "'-1+1"},
        {"minus payload", "-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
        {"minus fraction", "-\u00BD", "'-\u00BD"},
        {"negative", "-5", "-5"},
        {"negative point", "-.5", "-.5"},
        {"negative with separators", "-1,234.50", "\"-1,234.50\""},
        {"guard inside quotes", "=a,b", "\"'=a,b\""},
        {"leading space", " =1", " =1"},
        {"quote", "a\"b", "\"a\"\"b\""},
        {"line feed", "a\nb", "\"a\nb\""},
        {"carriage return inside", "a\rb", "\"a\rb\""},
        {"CR LF", "a\r\nb", "\"a\r\nb\""},
        {"controls and bidi marks stay", "a\u0001\u202Eb", "a\u0001\u202Eb"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message. The expectation doesn't stop the loop, so one run
        // reports each case that fails.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SheetExporter::csvField(c.value), c.field);
    }
}

// Covers the ten columns and how a change fills them: which stay empty, and what Detail says for
// each kind.
TEST(SheetExporterCsv, ChangeList) {
    // Formulas are stored without their equals sign. The two format changes differ only in the old
    // style, missing in one and empty in the other, and the second also has a detail of its own.
    const SheetComparison c = comparisonOf({
        {.sheet = "=Sheet",
         .kind = Kind::valueChanged,
         .oldAddress = "B2",
         .newAddress = "B3",
         .oldValue = "1,5",
         .newValue = "2",
         .oldFormula = "A1",
         .newFormula = "SUM(A1:A3)",
         .formulaAlsoChanged = true},
        {.sheet = "S",
         .kind = Kind::formatChanged,
         .oldAddress = "C1",
         .newAddress = "C1",
         .newStyle = "bold"},
        {.sheet = "S",
         .kind = Kind::formatChanged,
         .oldAddress = "C2",
         .newAddress = "C2",
         .oldStyle = "",
         .newStyle = "bold",
         .detail = "ignored"},
        {.sheet = "S", .kind = Kind::rowInserted, .newAddress = "row 4", .detail = "Row 4: a"},
        {.sheet = "S", .kind = Kind::cellAdded, .newAddress = "D1", .newValue = "x"},
    });
    // The export first adds the equals sign and then the guard, so the stored "A1" comes out as
    // '=A1. A missing old style reads "plain" and an empty one stays empty. The styles take the
    // place of the detail "ignored", whereas the inserted row keeps its detail.
    EXPECT_EQ(SheetExporter::csv(c),
              "Change,Sheet,Kind,Original cell,Revised cell,Original value,Revised value,Original "
              "formula,Revised formula,Detail\r\n"
              "1,'=Sheet,Value changed (formula too),B2,B3,\"1,5\",2,'=A1,'=SUM(A1:A3),\r\n"
              "2,S,Format changed,C1,C1,,,,,plain \u2192 bold\r\n"
              "3,S,Format changed,C2,C2,,,,, \u2192 bold\r\n"
              "4,S,Row inserted,,row 4,,,,,Row 4: a\r\n"
              "5,S,Cell filled in,,D1,,x,,,\r\n");
}

TEST(SheetExporterTexts, OptionsAndCounts) {
    struct OptionsCase {
        const char* name;
        SheetCompareOptions options;
        QString line;
    };
    // Fields not named keep their defaults, and spacing is ignored by default, which is why most
    // cases end with that phrase or switch it off. Only the first phrase gets a capital: "Formulas
    // not compared." alone, but "; formulas not compared" after the tolerance.
    const OptionsCase options[] = {
        {"defaults", {}, "Extra spaces ignored."},
        {"nothing", {.ignoreSpacing = false}, ""},
        {"tolerance",
         {.tolerance = 0.5},
         "Number differences up to 0.5 ignored; extra spaces ignored."},
        {"large tolerance",
         {.tolerance = 1e16, .ignoreSpacing = false},
         "Number differences up to 1e+16 ignored."},
        {"every option",
         {.tolerance = 2, .compareFormulas = false, .compareFormats = true, .ignoreCase = true},
         "Number differences up to 2 ignored; formulas not compared; formats compared; case "
         "ignored; extra spaces ignored."},
        {"formulas off first",
         {.compareFormulas = false, .ignoreSpacing = false},
         "Formulas not compared."},
        {"moves and keys not mentioned",
         {.ignoreSpacing = false, .detectMoves = false, .keyColumns = {{"S", "ID"}}},
         ""},
    };
    for (const OptionsCase& c : options) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SheetExporter::optionsLine(c.options), c.line);
    }

    struct CountsCase {
        const char* name;
        SheetCounts counts;
        QString line;
    };
    // Zero counts are left out, and 1 takes the singular. The sentence goes by the single counts
    // and not by total, which stays 0 in the last two cases. Formats come last in the line
    // although the field stands before the row counts.
    const CountsCase counts[] = {
        {"none", {}, ""},
        {"one and two", {.values = 1, .rowsMoved = 2, .total = 3}, "1 changed value, 2 rows moved"},
        {"formats last",
         {.values = 2,
          .formulas = 1,
          .added = 1,
          .removed = 3,
          .formats = 1,
          .rowsInserted = 1,
          .rowsDeleted = 2,
          .columns = 1,
          .sheets = 2},
         "2 changed values, 1 formula change, 1 cell filled in, 3 cells cleared, 1 row inserted, "
         "2 rows deleted, 1 column inserted or deleted, 2 sheets added or removed, 1 format "
         "change"},
        {"plurals",
         {.formulas = 2, .added = 2, .formats = 2, .columns = 2, .sheets = 1},
         "2 formula changes, 2 cells filled in, 2 columns inserted or deleted, 1 sheet added or "
         "removed, 2 format changes"},
    };
    for (const CountsCase& c : counts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SheetExporter::countsLine(c.counts), c.line);
    }
}

// Compares a workbook with itself, so what remains is the frame of the report: title, files, date,
// notes, summary and closing note.
TEST(SheetExporterReport, NoDifferences) {
    Workbook old = SheetSamples::old();
    // The note is set on the original only, so the report must print it once, under "Original:".
    old.notes = {QStringLiteral("Sheet \u201CChart1\u201D isn\u2019t a worksheet.")};
    const SheetComparison c =
        SheetComparer::compare(old, SheetSamples::old(), {.ignoreSpacing = false});
    // With no changes the CSV is still its header row, including the line ending.
    EXPECT_EQ(SheetExporter::csv(c),
              "Change,Sheet,Kind,Original cell,Revised cell,Original value,Revised value,Original "
              "formula,Revised formula,Detail\r\n");

    const StyledText report = SheetExporter::reportText(c);
    // The 18 rows are the sum of the three sheets, 8 + 8 + 2. The date comes from the comparison
    // itself, so the test doesn't depend on the clock. With spacing not ignored the options
    // sentence is empty, and the "Compared" paragraph ends in the space that would have come
    // before it.
    const QStringList expected = {
        "Vellumet spreadsheet change report",
        "Original: Studio bookings Q4 v1.xlsx (Excel workbook, 3 sheets \u00B7 18 rows)",
        "Revised: Studio bookings Q4 v1.xlsx (Excel workbook, 3 sheets \u00B7 18 rows)",
        "Compared " + dateText(c.date()) + " on this computer. ",
        "Original: Sheet \u201CChart1\u201D isn\u2019t a worksheet.",
        "Summary",
        "No differences found.",
        "\u2022 Bookings: no changes",
        "\u2022 Budget: no changes",
        "\u2022 Notes: no changes",
        "Cell values and formulas as saved in the files. Charts, comments, macros and pivot "
        "tables aren\u2019t compared. Check important changes against the workbooks themselves.",
    };
    EXPECT_EQ(paragraphsOf(report), expected);
    EXPECT_EQ(attributesOf(report, expected[0]), styled(Font::bold(20), kInk, 0));
    // "Original:" alone would be ambiguous, since the note's paragraph starts with it too; the
    // file name settles which one is meant.
    EXPECT_EQ(attributesOf(report, "Original: Studio"), styled(Font::system(10), kMuted, 4));
    EXPECT_EQ(attributesOf(report, "Revised: Studio"), styled(Font::system(10), kMuted, 0));
    EXPECT_EQ(attributesOf(report, "Compared "), styled(Font::system(10), kMuted, 0));
    EXPECT_EQ(attributesOf(report, "Chart1"), styled(Font::system(9.5), kRed, 2));
    // Unlike the sheet headings in the samples' report, this heading is expected without
    // keepWithNext, because styled() leaves it at its default.
    EXPECT_EQ(attributesOf(report, "Summary"), styled(Font::bold(14), kInk, 14));
    EXPECT_EQ(attributesOf(report, "No differences"), styled(Font::system(10), kInk, 0));
    EXPECT_EQ(attributesOf(report, "\u2022 Budget"), styled(Font::system(10), kMuted, 0, 6));
    EXPECT_EQ(attributesOf(report, "Cell values"), styled(Font::system(8.5), kMuted, 16));
}

// The samples' comparison: sheet lines, headings and the runs of each kind
// of change.
TEST(SheetExporterReport, SamplesComparison) {
    const SheetComparison c = samplesComparison();
    const StyledText report = SheetExporter::reportText(c);
    const QStringList lines = paragraphsOf(report);
    const qsizetype summary = lines.indexOf("Summary");
    // indexOf gives -1 for a missing line, and the slices below would then start in the wrong
    // place, so the test stops here.
    ASSERT_GE(summary, 0);
    // The numbers agree in two ways: the kinds add up to 14 + 1 + 1 + 1 + 1 + 2 = 20, and the
    // sheets to 10 + 8 + 1 + 1 = 20. The sheet only in the original comes last.
    EXPECT_EQ(lines.mid(summary + 1, 5),
              QStringList({
                  "20 changes: 14 changed values, 1 formula change, 1 row inserted, 1 row "
                  "deleted, 1 row moved, 2 sheets added or removed.",
                  "\u2022 Bookings: 10 changes \u00B7 rows matched by \u201CBooking ID\u201D",
                  "\u2022 Budget: 8 changes",
                  "\u2022 Vendors (new sheet): 1 change",
                  "\u2022 Notes (removed): 1 change",
              }));
    const qsizetype bookings = lines.indexOf("Sheet \u201CBookings\u201D");
    ASSERT_GE(bookings, 0);
    // B-104 moves from row 5 to row 2 and pushes the rows above it down by one, so the edited rate
    // is at E3 in the original and at E4 in the revision.
    EXPECT_EQ(lines.mid(bookings, 6),
              QStringList({
                  "Sheet \u201CBookings\u201D",
                  "#1  row 5 \u2192 row 2  Row moved",
                  "Moved from row 5 to row 2: B-104 \u00B7 Kilnhouse Ceramics \u00B7 1C \u00B7 6 "
                  "\u00B7 35 \u2026",
                  "#2  E3 \u2192 E4  Value changed",
                  "Value: 60  \u2192  65",
                  "#3  F3 \u2192 F4  Value changed",
              }));
    // Offset 6 is the value line of change 3, and its formula follows at 7. The text =D4*E4 refers
    // to row 4, the row of the revised cell F4.
    EXPECT_EQ(lines[bookings + 7], "Formula (unchanged): =D4*E4");
    // Here the result stays 560, so the formula gets the struck and underlined pair and the value
    // a single muted line.
    const qsizetype formula = lines.indexOf("#7  F7 \u2192 F6  Formula changed");
    ASSERT_GE(formula, 0);
    EXPECT_EQ(lines.mid(formula + 1, 2),
              QStringList({"Formula: =D7*E7  \u2192  =ROUND(D6*E6,2)", "Value unchanged: 560"}));
    EXPECT_TRUE(lines.contains("Sheet \u201CVendors\u201D"));
    // Bookings takes numbers 1 to 10 and Budget 11 to 18, which makes the added sheet 19. A change
    // to a whole sheet has no address between its number and its kind.
    EXPECT_TRUE(lines.contains("#19  Sheet added"));
    EXPECT_TRUE(lines.contains("3 rows, 3 columns"));

    // Headings go to the next page with the lines they head.
    const auto heading = [](Font font, double before) {
        // styled() has always set the paragraph by now, so the optional can be dereferenced.
        TextAttributes a = styled(font, kInk, before);
        a.paragraph->keepWithNext = true;
        return a;
    };
    EXPECT_EQ(attributesOf(report, "Sheet \u201CBudget\u201D"), heading(Font::bold(14), 14));
    EXPECT_EQ(attributesOf(report, "#2  E3"), heading(Font::bold(10), 6));
    EXPECT_EQ(attributesOf(report, "Moved from row 5"), styled(Font::system(9.5), kInk, 0, 18));
    EXPECT_EQ(attributesOf(report, "Formula (unchanged)"),
              styled(Font::system(9.5), kMuted, 0, 18));
    EXPECT_EQ(attributesOf(report, "Value unchanged"), styled(Font::system(9.5), kMuted, 0, 18));

    // These attributes have no paragraph style on purpose. Only the run that opens a paragraph
    // carries one, here the label, and the runs after it leave the field unset.
    TextAttributes old;
    old.font = Font::bold(10);
    old.foreground = kRed;
    old.strikethrough = true;
    TextAttributes arrow;
    arrow.font = Font::system(10);
    arrow.foreground = kMuted;
    // Starts as a copy of the old side, so the strikethrough has to be switched off again; what is
    // left in common is the bold font.
    TextAttributes revised = old;
    revised.foreground = kBlue;
    revised.strikethrough = false;
    revised.underline = true;
    const QList<StyledText::Run> value = {
        {"Value: ", styled(Font::system(9.5), kMuted, 1, 18, 1)},
        {"60", old},
        {"  \u2192  ", arrow},
        {"65", revised},
    };
    // The paragraph is looked up by its exact text, including the two spaces on each side of the
    // arrow.
    EXPECT_EQ(runsOf(report, "Value: 60  \u2192  65"), value);

    const Font mono = Font::monospaced(9.5);
    const Font monoSemibold = Font::monospaced(9.5, Font::Weight::semibold);
    // Formulas keep the colours, strike and underline of values and change only the font, so the
    // same attributes are reused. The label stays in the system font.
    old.font = revised.font = monoSemibold;
    arrow.font = mono;
    const QList<StyledText::Run> formulaRuns = {
        {"Formula: ", styled(Font::system(9.5), kMuted, 1, 18, 1)},
        {"=D7*E7", old},
        {"  \u2192  ", arrow},
        {"=ROUND(D6*E6,2)", revised},
    };
    EXPECT_EQ(runsOf(report, "Formula: =D7*E7  \u2192  =ROUND(D6*E6,2)"), formulaRuns);
}

// Formula too, formats plain or empty, missing texts; a line break inside a
// cell stays inside its paragraph.
TEST(SheetExporterReport, KindsOfChange) {
    // Several changes leave out fields that the comparer might fill, to fix what the report prints
    // for them: the formula change has no values and the deleted row has no detail.
    const SheetComparison c = comparisonOf({
        {.sheet = "S",
         .kind = Kind::valueChanged,
         .oldAddress = "B2",
         .newAddress = "B2",
         .oldValue = "4",
         .newValue = "6",
         .oldFormula = "A1*2",
         .newFormula = "A1*3",
         .formulaAlsoChanged = true},
        {.sheet = "S",
         .kind = Kind::formatChanged,
         .oldAddress = "C1",
         .newAddress = "C1",
         .newStyle = "bold"},
        {.sheet = "S",
         .kind = Kind::formatChanged,
         .oldAddress = "C2",
         .newAddress = "C2",
         .oldStyle = "",
         .newStyle = "bold"},
        {.sheet = "S", .kind = Kind::cellRemoved, .oldAddress = "D1", .oldValue = "two\nlines"},
        {.sheet = "S",
         .kind = Kind::cellAdded,
         .newAddress = "D2",
         .newValue = "7",
         .newFormula = "3+4"},
        {.sheet = "S",
         .kind = Kind::formulaChanged,
         .oldAddress = "E1",
         .newAddress = "E1",
         .oldFormula = "1",
         .newFormula = "2"},
        {.sheet = "S", .kind = Kind::rowDeleted, .oldAddress = "row 3"},
    });
    const QStringList lines = paragraphsOf(SheetExporter::reportText(c));
    const qsizetype first = lines.indexOf("#1  B2  Value changed (formula too)");
    ASSERT_GE(first, 0);
    // Runs to the end of the report, so an extra line after the last change would fail too. An
    // address equal on both sides is printed once. A missing old style is "plain", but an empty
    // one, like a missing value, is "(empty)". The formula change without values ends in a bare
    // "Value unchanged: ", and the deleted row is a heading alone.
    EXPECT_EQ(lines.mid(first),
              QStringList({
                  "#1  B2  Value changed (formula too)",
                  "Value: 4  \u2192  6",
                  "Formula: =A1*2  \u2192  =A1*3",
                  "#2  C1  Format changed",
                  "Format: plain  \u2192  bold",
                  "#3  C2  Format changed",
                  "Format: (empty)  \u2192  bold",
                  "#4  D1  Cell cleared",
                  "Value: two\u2028lines  \u2192  (empty)",
                  "#5  D2  Cell filled in",
                  "Value: (empty)  \u2192  7",
                  "Formula (unchanged): =3+4",
                  "#6  E1  Formula changed",
                  "Formula: =1  \u2192  =2",
                  "Value unchanged: ",
                  "#7  row 3  Row deleted",
                  "Cell values and formulas as saved in the files. Charts, comments, macros and "
                  "pivot tables aren\u2019t compared. Check important changes against the "
                  "workbooks themselves.",
              }));
}

TEST(SheetExporterPdf, PagesTitleCreatorAndFooter) {
    const Pdf pdf = readPdf(SheetExporter::reportPDF(samplesComparison()));
    // Has to come before the info calls, which need a loaded document.
    ASSERT_GE(pdf.pages(), 1);
    // The title is built from the revised workbook's name, v2, and is used again in each page's
    // footer.
    const QString title = "Vellumet change report: Studio bookings Q4 v2.xlsx";
    EXPECT_EQ(pdf.document->info("Title"), title);
    EXPECT_EQ(pdf.document->info("Creator"), "Vellumet");
    QString all;
    for (int i = 0; i < pdf.pages(); ++i) {
        const QString page = pdf.words(i);
        // endsWith requires the footer to be the last text on the page. Its total must be the
        // final page count, which is known only once the whole report has been laid out.
        EXPECT_TRUE(page.endsWith(
            title + QStringLiteral(" \u00B7 page %1 of %2").arg(i + 1).arg(pdf.pages())))
            << page.toStdString();
        all += page + u' ';
    }
    // Searched in the text of all pages together, because where a section falls depends on the
    // page breaks.
    for (const char* expected :
         {"Vellumet spreadsheet change report", "20 changes:", "Sheet \u201CBudget\u201D",
          "=ROUND(D6*E6,2)", "Check important changes against the workbooks themselves."})
        EXPECT_TRUE(all.contains(expected)) << expected;
}

// Ligatures drawn for a cell's text are its letters in the text layer.
TEST(SheetExporterPdf, TheTextLayerHoldsLettersNotLigatures) {
    const Workbook old{.name = QStringLiteral("old.csv"),
                       .format = SheetFormat::csv,
                       .sheets = {SheetGrid(QStringLiteral("Sheet1"),
                                            QList<QStringList>{{QStringLiteral("Draft")}})}};
    // The new text holds letter groups that fonts often join: "fi" in "Confidential", "ffi" in
    // "office" and "ffl" in "waffle". A text layer with the joined glyphs would not contain the
    // plain words.
    const Workbook revised{
        .name = QStringLiteral("new.csv"),
        .format = SheetFormat::csv,
        .sheets = {SheetGrid(QStringLiteral("Sheet1"),
                             QList<QStringList>{{QStringLiteral("Confidential office waffle")}})}};
    const Pdf pdf = readPdf(
        SheetExporter::reportPDF(SheetComparer::compare(old, revised, SheetCompareOptions())));
    ASSERT_EQ(pdf.pages(), 1);
    const QString page = pdf.words(0);
    EXPECT_TRUE(page.contains(QStringLiteral("Confidential office waffle"))) << page.toStdString();
}

// The notice counts the changes cut and those never built: past the cap
// for certain, the text stops growing.
TEST(SheetExporterPdf, CappedReportCountsTheChangesLeftOut) {
    constexpr int kChanges = 1000;
    // Change number k is at A<k> but has the texts "old <k-1>" and "new <k-1>", an offset the
    // check for completeness relies on.
    QList<SheetChange> changes;
    for (int i = 0; i < kChanges; ++i)
        changes.append({.sheet = "S",
                        .kind = Kind::valueChanged,
                        .oldAddress = QStringLiteral("A%1").arg(i + 1),
                        .newAddress = QStringLiteral("A%1").arg(i + 1),
                        .oldValue = QStringLiteral("old %1").arg(i),
                        .newValue = QStringLiteral("new %1").arg(i)});
    const SheetComparison c = comparisonOf(changes);
    const Pdf pdf = readPdf(SheetExporter::reportPDF(c, 2));
    ASSERT_EQ(pdf.pages(), 2);
    const QString last = pdf.words(1);
    int shown = 0;
    // Keeps the highest number whose heading is on the last page. The space after the number stops
    // "#5" from matching "#57".
    for (int k = 1; k <= kChanges; ++k)
        if (last.contains(QStringLiteral("#%1 A%1 Value changed").arg(k)))
            shown = k;
    // Without a heading on the last page the count below would mean nothing.
    ASSERT_GT(shown, 0);
    // The cut can fall between a heading and its value line, so the last change shown may lack its
    // new text. The space at the end keeps "new 8" from matching "new 80".
    const bool complete = last.contains(QStringLiteral("new %1 ").arg(shown - 1));
    // A change without its value line counts as incomplete. With 80 as the last heading, the
    // notice must say 920 if its value is there and 921 if it isn't.
    const int missing = kChanges - shown + (complete ? 0 : 1);
    EXPECT_TRUE(last.contains(QStringLiteral("This report ends here because it reached 2 pages; "
                                             "%1 changes are missing or incomplete.")
                                  .arg(missing)))
        << last.toStdString();

    // Two pages hold fewer than a hundred changes: the text stops short of
    // the thousand, which the report without a cap holds.
    EXPECT_FALSE(SheetExporter::reportText(c, 2).string().contains("#500  A500"));
    EXPECT_TRUE(SheetExporter::reportText(c).string().contains("#1000  A1000"));
}
