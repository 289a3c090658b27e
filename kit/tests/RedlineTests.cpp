/*
 * Tests the way from a comparison to styled text, one stage at a time. redline turns rows and
 * changes into paragraphs, RedlineStyle gives segments, labels and notes their attributes, and
 * Exporter::redlineText joins title and paragraphs into one text. Most inputs are built by hand to
 * reach rows the comparer may not produce; two tests use the real comparer. Rows refer to changes
 * by position in the list, so ids, positions and row indexes in the tables have to stay in step.
 */
#include "RedlinePrinters.h"
#include "compare/Comparer.h"
#include "redline/Exporter.h"
#include "redline/RedlineParagraph.h"
#include "redline/RedlineStyle.h"
#include "styledtext/PdfPages.h"
#include "styledtext/TextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPdfWriter>
#include <QTextBlock>
#include <gtest/gtest.h>

using namespace vellumet;

namespace {

using Role = Row::Role;
using Op = Segment::Op;
using Kind = Change::Kind;

Segment seg(Op op, const QString& text, bool numeric = false) {
    return Segment{op, text, numeric};
}

// The role comes before the blocks here, unlike in Row itself, and the change index may be left
// out for rows without one.
Row row(int id, Role role, std::optional<Block> left, std::optional<Block> right,
        std::optional<int> change = std::nullopt) {
    return Row{id, std::move(left), std::move(right), role, change};
}

Change change(int id, Kind kind, std::optional<Block> old, std::optional<Block> revised,
              QList<Segment> segments, int rowIndex) {
    // Fields are set by name, and those not named here keep their defaults, among them the list of
    // number changes.
    Change c;
    c.id = id;
    c.kind = kind;
    c.old = std::move(old);
    c.new_ = std::move(revised);
    c.segments = std::move(segments);
    c.row = rowIndex;
    return c;
}

ExtractedDocument named(const QString& name) {
    ExtractedDocument d;
    d.name = name;
    return d;
}

// The fixed names give the title "Redline: old.docx → new.docx" in the text tests. The time
// differs on each run, so no expectation may depend on it.
Comparison comparisonOf(QList<Row> rows, QList<Change> changes) {
    return Comparison(named("old.docx"), named("new.docx"), CompareOptions(), std::move(rows),
                      std::move(changes), QDateTime::currentDateTimeUtc());
}

// Taken from the same hex constants as the styling, so the attribute tests check which colour is
// chosen. The actual values of blue and amber are pinned in ColourFromHexText.
const Color kRed = RedlineStyle::color(RedlineStyle::deletedHex);
const Color kBlue = RedlineStyle::color(RedlineStyle::insertedHex);
const Color kGreen = RedlineStyle::color(RedlineStyle::movedHex);
const Color kAmber = RedlineStyle::color(RedlineStyle::numberHex);
const Color kBlack = Color::black();

} // namespace

TEST(RedlineParagraphs, IdenticalDocumentsGiveSameParagraphs) {
    const QStringList paragraphs = {"First paragraph.", "Second one, unchanged.", "Third."};
    const Comparison c = Comparer::compare(plainDocument(paragraphs, "a.txt"),
                                           plainDocument(paragraphs, "b.txt"), CompareOptions());
    const QList<RedlineParagraph> out = redline(c);
    ASSERT_EQ(out.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Only id and segments are set, so role, change, label, note and heading flag must equal
        // those of a default paragraph.
        RedlineParagraph expected;
        expected.id = i;
        expected.segments = {seg(Op::equal, paragraphs[i])};
        EXPECT_EQ(out[i], expected);
    }
}

TEST(RedlineParagraphs, EveryRoleAndMissingChange) {
    // Labels follow from page and id: block 2 on page 2 reads "p. 2 ¶ 3". The table cell reads "p.
    // 2 T1 R2 C3" instead, from its table, row and column.
    const Block heading = testBlock(0, "Title", 1, BlockKind::heading());
    const Block o1 = testBlock(1, "Old text"), n1 = testBlock(1, "New text");
    const Block gone = testBlock(2, "Gone", 2);
    const Block added = testBlock(2, "Added", 3);
    const Block movedOld = testBlock(3, "Moved words here");
    const Block movedNew = testBlock(5, "Moved words there", 4);
    const Block cell = testBlock(6, "Cell", 2, BlockKind::tableCell(1, 2, 3));

    const QList<Segment> edit = {seg(Op::equal, "Old"), seg(Op::deleted, " text"),
                                 seg(Op::inserted, " text", true)};
    const QList<Segment> movedEdit = {seg(Op::equal, "Moved words"), seg(Op::deleted, " here"),
                                      seg(Op::inserted, " there")};
    // Row indexes here match the rows below; the move stores 5, the row where the paragraph
    // arrives.
    const QList<Change> changes = {
        change(0, Kind::modified, o1, n1, edit, 1),
        change(1, Kind::deleted, gone, std::nullopt, {seg(Op::deleted, "Gone")}, 2),
        change(2, Kind::inserted, std::nullopt, added, {seg(Op::inserted, "Added")}, 3),
        change(3, Kind::moved, movedOld, movedNew, movedEdit, 5),
    };
    // Rows 0 to 5 are well formed, and rows 4 and 5 share change 3. The rest lack a change or a
    // block, and must still give a paragraph each.
    const QList<Row> rows = {
        row(0, Role::same, heading, heading),
        row(1, Role::changed, o1, n1, 0),
        row(2, Role::deleted, gone, std::nullopt, 1),
        row(3, Role::inserted, std::nullopt, added, 2),
        row(4, Role::movedFrom, movedOld, std::nullopt, 3),
        row(5, Role::movedTo, std::nullopt, movedNew, 3),
        row(6, Role::changed, cell, cell, 99),         // change index outside the list
        row(7, Role::movedTo, std::nullopt, movedNew), // no change at all
        row(8, Role::same, heading, std::nullopt),     // no right block
        row(9, Role::movedFrom, std::nullopt, std::nullopt, 3),
    };

    const auto para = [](int id, Role role, QList<Segment> segments, std::optional<int> ch,
                         std::optional<QString> label, std::optional<QString> note,
                         bool heading = false) {
        return RedlineParagraph{id, role, segments, ch, label, note, heading};
    };
    // The old place of a move shows the whole left text as one deletion, and the new place shows
    // the change's segments. Row 6 keeps its index 99 but has no segments. Row 7 has a label but
    // no note, as the note needs the change. Row 8 takes its heading flag from the left block, and
    // row 9 still finds its target through change 3.
    const QList<RedlineParagraph> expected = {
        para(0, Role::same, {seg(Op::equal, "Title")}, {}, {}, {}, true),
        para(1, Role::changed, edit, 0, "p. 1 \u00B6 2", {}),
        para(2, Role::deleted, {seg(Op::deleted, "Gone")}, 1, "p. 2 \u00B6 3", {}),
        para(3, Role::inserted, {seg(Op::inserted, "Added")}, 2, "p. 3 \u00B6 3", {}),
        para(4, Role::movedFrom, {seg(Op::deleted, "Moved words here")}, 3, "p. 1 \u00B6 4",
             "Moved to p. 4 \u00B6 6"),
        para(5, Role::movedTo, movedEdit, 3, "p. 4 \u00B6 6",
             "Moved from p. 1 \u00B6 4, and edited"),
        para(6, Role::changed, {}, 99, "p. 2 T1 R2 C3", {}),
        para(7, Role::movedTo, {}, {}, "p. 4 \u00B6 6", {}),
        para(8, Role::same, {seg(Op::equal, "")}, {}, {}, {}, true),
        para(9, Role::movedFrom, {seg(Op::deleted, "")}, 3, {}, "Moved to p. 4 \u00B6 6"),
    };
    const QList<RedlineParagraph> out = redline(comparisonOf(rows, changes));
    // Stops on a wrong count, because the loop indexes expected by the size of out.
    ASSERT_EQ(out.size(), expected.size());
    for (qsizetype i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], expected[i]) << "row " << i;
}

TEST(RedlineParagraphs, MovedAndEditedParagraphFromTheComparer) {
    const QString fox = "The quick brown fox jumps over the lazy dog near the old river bank";
    // The fox paragraph goes from second to third place and changes its last word, so it is both
    // moved and edited, yet similar enough to be paired.
    const QStringList old = {"Opening words of the text.", fox + " today.",
                             "A middle paragraph that stays.", "Closing words of the text."};
    const QStringList revised = {"Opening words of the text.", "A middle paragraph that stays.",
                                 fox + " yesterday.", "Closing words of the text."};
    const Comparison c = Comparer::compare(plainDocument(old, "old.txt"),
                                           plainDocument(revised, "new.txt"), CompareOptions());
    const QList<RedlineParagraph> out = redline(c);

    // The comparer decides the rows, so the two ends of the move are looked up by role, not by
    // index.
    std::optional<RedlineParagraph> from, to;
    for (const RedlineParagraph& p : out) {
        if (p.role == Role::movedFrom)
            from = p;
        if (p.role == Role::movedTo)
            to = p;
    }
    // Both ends must exist before the optionals are dereferenced below.
    ASSERT_TRUE(from && to);
    ASSERT_EQ(from->segments.size(), 1);
    EXPECT_EQ(from->segments[0].op, Op::deleted);
    EXPECT_TRUE(from->note->startsWith("Moved to "));
    EXPECT_EQ(from->change, to->change);
    EXPECT_TRUE(to->note->startsWith("Moved from ")) << to->note->toStdString();
    // Read from the change instead of assumed, so the test checks that note and change agree,
    // whichever way the comparer classes the move.
    const bool edited = c.changes()[*to->change].movedAndEdited();
    EXPECT_EQ(to->note->endsWith(", and edited"), edited);
    EXPECT_EQ(to->segments, c.changes()[*to->change].segments);
}

TEST(RedlineStyle, ColourFromHexText) {
    struct Case {
        const char* hex;
        Color color;
    };
    // The text is read as a hexadecimal number of at most 32 bits, and its low three bytes are
    // divided by 255: C0 is 192, so red is 192/255. A leading plus is accepted, but a minus is
    // not, even for zero. Text that does not parse gives black.
    const Case cases[] = {
        {"C0392B", {192 / 255.0, 57 / 255.0, 43 / 255.0, 1}},
        {"1f5fbf", kBlue},
        {"FF1F5FBF", kBlue}, // the top byte is ignored
        {"+FF0000", {1, 0, 0, 1}},
        {"00000000FF", {0, 0, 1, 1}}, // leading zeros still fit 32 bits
        {"#1F5FBF", kBlack},
        {"", kBlack},
        {"+", kBlack},
        {"1G5FBF", kBlack},
        {"1FFFFFFFF", kBlack}, // needs 33 bits
        {"-0", kBlack},
        {"-1F5FBF", kBlack},
        {" 1F5FBF", kBlack},
        {"oops", kBlack},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RedlineStyle::color(QString(c.hex)), c.color) << c.hex;
    // Fixed numbers stand here because kBlue and kAmber come from the function under test, and the
    // cases above that expect kBlue would otherwise compare it with itself.
    EXPECT_EQ(kBlue, (Color{31 / 255.0, 95 / 255.0, 191 / 255.0, 1}));
    EXPECT_EQ(kAmber, (Color{1, 224 / 255.0, 122 / 255.0, 1}));
}

TEST(RedlineStyle, SegmentAttributes) {
    // A grey that differs from black shows that plain text takes the ink passed in and not a
    // built-in default.
    const Color ink = Color::grey(0.2);
    struct Case {
        const char* name;
        Segment segment;
        Role role;
        TextAttributes expected;
    };
    // Insertions stay blue and underlined even inside a move, while deletions turn from red to
    // green in both move roles. Equal text is green at the new place only. A number adds bold and
    // the amber background and leaves the text colour alone.
    const Case cases[] = {
        {"equal", seg(Op::equal, "a"), Role::changed, attrs(Font::system(12), ink)},
        {"equal moved to", seg(Op::equal, "a"), Role::movedTo, attrs(Font::system(12), kGreen)},
        {"equal moved from", seg(Op::equal, "a"), Role::movedFrom, attrs(Font::system(12), ink)},
        {"inserted", seg(Op::inserted, "a"), Role::changed,
         attrs(Font::system(12), kBlue, std::nullopt, true)},
        {"inserted in a move", seg(Op::inserted, "a"), Role::movedTo,
         attrs(Font::system(12), kBlue, std::nullopt, true)},
        {"deleted", seg(Op::deleted, "a"), Role::deleted,
         attrs(Font::system(12), kRed, std::nullopt, false, true)},
        {"deleted moved from", seg(Op::deleted, "a"), Role::movedFrom,
         attrs(Font::system(12), kGreen, std::nullopt, false, true)},
        {"deleted moved to", seg(Op::deleted, "a"), Role::movedTo,
         attrs(Font::system(12), kGreen, std::nullopt, false, true)},
        {"inserted number", seg(Op::inserted, "5", true), Role::changed,
         attrs(Font::bold(12), kBlue, kAmber, true)},
        {"equal number", seg(Op::equal, "5", true), Role::same, attrs(Font::bold(12), ink, kAmber)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RedlineStyle::attributes(c.segment, c.role, 12, ink), c.expected) << c.name;
}

TEST(RedlineStyle, ParagraphWithLabelHeadingAndNote) {
    RedlineParagraph p;
    p.role = Role::movedTo;
    p.segments = {seg(Op::equal, "Heading "), seg(Op::inserted, "12", true)};
    p.label = "p. 2 \u00B6 3";
    p.note = "Moved from p. 1 \u00B6 1";
    p.isHeading = true;

    // Sizes scale from the base of 10: the label is 0.78 × 10 = 7.8 and heading text 1.15 × 10 =
    // 11.5. The number in the heading stays at 10, since the number font replaces the heading
    // font.
    const TextAttributes label = attrs(Font::system(0.78 * 10), Color::grey(0.42));
    // The note shares the label's size but is green, and two spaces set it off from the text.
    TextAttributes note = label;
    note.foreground = kGreen;
    StyledText expected;
    expected.append("[p. 2 \u00B6 3] ", label);
    expected.append("Heading ", attrs(Font::bold(1.15 * 10), kGreen));
    expected.append("12", attrs(Font::bold(10), kBlue, kAmber, true));
    expected.append("  (Moved from p. 1 \u00B6 1)", note);
    EXPECT_EQ(RedlineStyle::attributed(p, 10, true), expected);

    // Switching the label off removes the bracketed place at the front but keeps the note.
    StyledText withoutLabel;
    withoutLabel.append("Heading ", attrs(Font::bold(1.15 * 10), kGreen));
    withoutLabel.append("12", attrs(Font::bold(10), kBlue, kAmber, true));
    withoutLabel.append("  (Moved from p. 1 \u00B6 1)", note);
    EXPECT_EQ(RedlineStyle::attributed(p, 10, false), withoutLabel);
}

TEST(RedlineText, TitleThenParagraphsWithSpacing) {
    const Comparison empty = comparisonOf({}, {});
    // The title is 1.3 × 10 = 13 points, has no colour of its own and includes the blank line
    // after it, so it is there even without rows.
    EXPECT_EQ(Exporter::redlineText(empty, 10),
              StyledText("Redline: old.docx \u2192 new.docx\n\n", attrs(Font::bold(1.3 * 10), {})));

    const Block a = testBlock(0, "Kept"), b = testBlock(1, "Added");
    const Comparison c =
        comparisonOf({row(0, Role::same, a, a), row(1, Role::inserted, std::nullopt, b, 0)},
                     {change(0, Kind::inserted, std::nullopt, b, {seg(Op::inserted, "Added")}, 1)});
    // No space before, 0.6 × 10 = 6 points after, and no indent.
    const ParagraphStyle style{0, 0.6 * 10, 0};
    // The argument is a copy, so adding the paragraph style does not touch the attributes passed
    // in.
    const auto with = [&style](TextAttributes t) {
        t.paragraph = style;
        return t;
    };
    StyledText expected("Redline: old.docx \u2192 new.docx\n\n", attrs(Font::bold(1.3 * 10), {}));
    expected.append("Kept", with(attrs(Font::system(10), kBlack)));
    // The line break is a run with the paragraph style but no font or colour. The unchanged
    // paragraph before it has no label, whereas the inserted one below starts with its place.
    expected.append("\n", with({}));
    expected.append("[p. 1 \u00B6 2] ", with(attrs(Font::system(0.78 * 10), Color::grey(0.42))));
    expected.append("Added", with(attrs(Font::system(10), kBlue, std::nullopt, true)));
    expected.append("\n", with({}));
    EXPECT_EQ(Exporter::redlineText(c, 10), expected);
}
