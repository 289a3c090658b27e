/*
 * Checks the built-in sample documents at three levels: the items they are made from, the blocks
 * DocxReader gets back from the written files, and the changes Comparer finds between the two
 * agreement versions. The levels build on each other, so a failure in the item test usually
 * explains failures in the later ones. Indices into the items and into the list of changes are
 * fixed here, which means that adding, removing or reordering a clause in the samples shifts the
 * expectations of several tests.
 */
#include "CompareTestSupport.h"
#include "compare/Comparer.h"
#include "docx/DocxReader.h"
#include "samples/Samples.h"

#include <gtest/gtest.h>

using namespace vellumet;
using DocxWriter::Item;

namespace {

// Joins the runs of a paragraph, so that texts can be compared whatever their formatting; other
// kinds of item carry their text in plainText.
QString textOf(const Item& item) {
    if (item.kind == Item::Case::paragraph) {
        QString text;
        for (const DocxWriter::Run& run : item.runs)
            text += run.text;
        return text;
    }
    return item.plainText;
}

// A change as "kind: the start of its text [number changes]".
QString describe(const Change& c) {
    QStringList numbers;
    for (const NumberChange& n : c.numberChanges)
        numbers.append(n.label());
    // The limit of 25 counts the ellipsis, so a long text shows its first 24 characters, while
    // "Per card, at signing" fits whole. A deleted block shows its old text and a modified one its
    // new text.
    QString s = rawValue(c.kind) + QStringLiteral(": ") + truncateText(c.block()->text, 25);
    if (!numbers.isEmpty())
        s += QStringLiteral(" [") + numbers.join(QStringLiteral("; ")) + u']';
    return s;
}

QStringList textsOf(const ExtractedDocument& doc, BlockKind kind) {
    QStringList texts;
    for (const Block& b : doc.blocks)
        if (b.kind == kind)
            texts.append(b.text);
    return texts;
}

} // namespace

TEST(SamplesAgreement, VersionsDifferOnlyWhereIntended) {
    const QList<Item> original = Samples::agreementItems(Samples::Version::original);
    const QList<Item> revised = Samples::agreementItems(Samples::Version::revised);
    // Both versions have 16 items because one clause is dropped and another added. These checks
    // must be ASSERTs, since the fixed indices below would run past the end of a shorter list.
    ASSERT_EQ(original.size(), 16);
    ASSERT_EQ(revised.size(), 16);
    for (const QList<Item>* items : {&original, &revised}) {
        ASSERT_EQ((*items)[7].kind, Item::Case::table);
        EXPECT_EQ((*items)[7].rows.size(), 4);
        for (const QStringList& row : (*items)[7].rows)
            EXPECT_EQ(row.size(), 3);
    }
    // Headings, the signature and the table's first row are the same text.
    for (const auto& [o, r] :
         {std::pair{0, 0}, {2, 2}, {4, 4}, {8, 8}, {12, 10}, {14, 14}, {15, 15}}) {
        SCOPED_TRACE(o);
        // Each pair holds the original index and the revised one. They part only at the heading of
        // section 4, 12 against 10, because section 3 loses two clauses before it: the pets clause
        // moves away and the subletting clause is deleted.
        EXPECT_EQ(original[o], revised[r]);
    }
    EXPECT_EQ(original[7].rows[0], revised[7].rows[0]);
    EXPECT_EQ(original[10], revised[13]); // the pets clause, moved
    // The replacement touches every 7 in the clause, so this holds only while the number that
    // changes is the one place where a 7 occurs.
    EXPECT_EQ(textOf(original[13]).replace(u'7', u'3'), textOf(revised[11]));
    // The remaining shared positions must differ, or the comparison test below would have fewer
    // changes to find.
    for (int i : {1, 3, 5, 6, 7, 9})
        EXPECT_NE(original[i], revised[i]) << i;
    // The parties and the street are named alike everywhere.
    EXPECT_TRUE(textOf(original[1]).contains(textOf(original[15]).section(u' ', 2, 3)));
}

TEST(SamplesAgreement, ReadBackWithHeaderFootersAndPages) {
    const ExtractedDocument old = DocxReader::read(Samples::oldDocx(), Samples::oldName());
    const ExtractedDocument revised = DocxReader::read(Samples::newDocx(), Samples::newName());
    EXPECT_EQ(Samples::oldName(), QStringLiteral("Studio rental agreement v1.docx"));
    EXPECT_EQ(Samples::newName(), QStringLiteral("Studio rental agreement v2.docx"));
    EXPECT_EQ(old.name, Samples::oldName());
    for (const ExtractedDocument* doc : {&old, &revised}) {
        EXPECT_EQ(doc->pageCount, 2);
        // The page count must come from the document itself and not from the reader's guess.
        EXPECT_FALSE(doc->pageCountIsEstimate);
        EXPECT_TRUE(doc->notes.isEmpty());
        // The title and the five section headings.
        EXPECT_EQ(textsOf(*doc, BlockKind::heading()).size(), 6);
    }
    EXPECT_EQ(textsOf(old, BlockKind::header()), textsOf(revised, BlockKind::header()));
    ASSERT_EQ(textsOf(old, BlockKind::header()).size(), 1);
    EXPECT_TRUE(textsOf(old, BlockKind::header())[0].endsWith(u" · Rental Agreement"));
    EXPECT_EQ(textsOf(old, BlockKind::footer()), QStringList{"Draft for discussion"});
    EXPECT_EQ(textsOf(revised, BlockKind::footer()), QStringList{"Revised draft"});
}

TEST(SamplesAgreement, ComparisonFindsEveryIntendedChange) {
    const Comparison c = Comparer::compare(DocxReader::read(Samples::oldDocx(), Samples::oldName()),
                                           DocxReader::read(Samples::newDocx(), Samples::newName()),
                                           CompareOptions());
    QStringList changes;
    for (const Change& change : c.changes())
        changes.append(describe(change));
    // In document order of the revised text, with the deleted clause at its old place. A whole
    // date counts as one number, so "October 1, 2026" gives a single change and not two. The moved
    // clause stands where it arrived, and the footer comes last.
    EXPECT_EQ(changes, (QStringList{
                           "modified: This agreement is made o… [October 1, 2026 → November 1, "
                           "2026]",
                           "modified: The term begins on Novem… [October 1, 2026 → November 1, "
                           "2026; 12 → 18; 30 → 60]",
                           "modified: The Tenant pays rent of … [$1,450.00 → $1,525.00; 3% → 5%]",
                           "modified: A security deposit of $3… [$2,900.00 → $3,050.00]",
                           "modified: $1,525.00 [$1,450.00 → $1,525.00]",
                           "modified: $3,050.00 [$2,900.00 → $3,050.00]",
                           "modified: Per card, at signing",
                           "modified: The studio may be used f… [8 → 7]",
                           "deleted: The Tenant may sublet th…",
                           "modified: The Owner keeps the roof… [7 → 3]",
                           "inserted: One parking space in the…",
                           "moved: Pets are welcome in the …",
                           "modified: Revised draft",
                       }));
    // These totals follow from the list above: 1 + 1 + 10 + 1 makes its 13 entries, and the number
    // changes in brackets add up as 1 + 3 + 2 + 1 + 1 + 1 + 1 + 1 = 11.
    const Counts counts = c.counts();
    EXPECT_EQ(counts.inserted, 1);
    EXPECT_EQ(counts.deleted, 1);
    EXPECT_EQ(counts.modified, 10);
    EXPECT_EQ(counts.moved, 1);
    EXPECT_EQ(counts.numbers, 11);
    EXPECT_EQ(counts.tables, 3);
    EXPECT_EQ(counts.headersFooters, 1);

    // The table changes sit in the right cells, the footer is a footer and
    // the move runs from section 3 to the end of section 4.
    const QList<Change>& list = c.changes();
    // The arguments are table, row and column counted from 1: the last cell of the table with 4
    // rows and 3 columns is (1, 4, 3).
    EXPECT_EQ(list[4].new_->kind, BlockKind::tableCell(1, 2, 2));
    EXPECT_EQ(list[5].new_->kind, BlockKind::tableCell(1, 3, 2));
    EXPECT_EQ(list[6].old->text, QStringLiteral("At signing"));
    EXPECT_EQ(list[6].new_->kind, BlockKind::tableCell(1, 4, 3));
    EXPECT_EQ(list[12].new_->kind, BlockKind::footer());
    const Change& moved = list[11];
    EXPECT_FALSE(moved.movedAndEdited());
    // Entry 8 is the deleted clause. Consecutive ids on the old side show that the pets clause
    // stood directly before it.
    EXPECT_EQ(c.rows()[*moved.fromRow].left->id + 1, c.rows()[list[8].row].left->id);
    // On the new side the pets clause lands between the inserted parking clause, entry 10, and the
    // heading of section 5.
    EXPECT_EQ(c.rows()[moved.row - 1].right->text, list[10].new_->text);
    EXPECT_EQ(c.rows()[moved.row + 1].right->text, QStringLiteral("5. Signatures"));

    // The headings keep their typed numbers.
    QStringList headings;
    for (const Block& b : c.old().blocks)
        if (b.kind == BlockKind::heading())
            headings.append(b.text);
    EXPECT_EQ(headings, (QStringList{"Studio Rental Agreement", "1. Term", "2. Rent and deposit",
                                     "3. Use of the studio", "4. Repairs", "5. Signatures"}));
}

TEST(SamplesLong, SixtyItemsOverTwelvePages) {
    const ExtractedDocument doc =
        DocxReader::read(Samples::longDocx(), QStringLiteral("Schedule.docx"));
    // The heading is block 0, so block n holds item n, which the loop below relies on when it uses
    // the item number as an index.
    ASSERT_EQ(doc.blocks.size(), 61);
    EXPECT_EQ(doc.blocks[0].kind, BlockKind::heading());
    EXPECT_EQ(doc.blocks[0].text, QStringLiteral("Annual maintenance schedule"));
    EXPECT_EQ(doc.blocks[1].text,
              QStringLiteral("Item 1: inspect, clean and log the shared equipment in bay 2, and "
                             "note anything that needs a repair before the next booking."));
    // The bay is item % 8 + 1: item 7 is in bay 8, item 8 wraps to bay 1, and 60 % 8 = 4 gives bay
    // 5.
    for (const auto& [item, bay] : {std::pair{7, 8}, {8, 1}, {60, 5}})
        EXPECT_TRUE(doc.blocks[item].text.startsWith(
            QStringLiteral("Item %1: inspect, clean and log the shared equipment in bay %2,")
                .arg(item)
                .arg(bay)))
            << doc.blocks[item].text.toStdString();
    EXPECT_EQ(doc.pageCount, 12);
    EXPECT_FALSE(doc.pageCountIsEstimate);
    EXPECT_TRUE(textsOf(doc, BlockKind::header()).isEmpty());
    EXPECT_TRUE(textsOf(doc, BlockKind::footer()).isEmpty());
}
