/*
 * Checks the comparison model without running a comparison: changes are put together by hand and
 * asked for their texts, counts and search results. change() fills in a Change from the parts a
 * test cares about, and comparisonOf() wraps a list of them in an otherwise empty Comparison. The
 * first group of tests covers the wording shown for a change, the second the filters, the lookup
 * by id and the names of kinds and filters.
 */
#include "CompareTestSupport.h"

#include <gtest/gtest.h>

using namespace vellumet;

namespace {

using Op = Segment::Op;

// Leaves the id and the row numbers as Change sets them up. Tests that need ids pass the changes
// through comparisonOf().
Change change(Change::Kind kind, std::optional<Block> old, std::optional<Block> revised,
              QList<Segment> segments = {}, QList<NumberChange> numbers = {}) {
    Change c;
    c.kind = kind;
    c.old = std::move(old);
    c.new_ = std::move(revised);
    c.segments = std::move(segments);
    c.numberChanges = std::move(numbers);
    return c;
}

// Takes the list by value because it numbers the changes itself: each id becomes the position in
// the list, which the filter and lookup tests rely on.
Comparison comparisonOf(QList<Change> changes) {
    for (int i = 0; i < changes.size(); ++i)
        changes[i].id = i;
    return Comparison({}, {}, CompareOptions(), {}, changes, QDateTime::currentDateTimeUtc());
}

QString repeated(QChar c, int n) {
    // QString's constructor takes the count first and the character second, the reverse of this
    // helper.
    return QString(n, c);
}

} // namespace

TEST(ComparisonTexts, TruncateText) {
    struct Case {
        QString in;
        int limit;
        QString out;
    };
    const QString hundred = repeated(u'x', 100);
    const QString ninety = repeated(u'y', 90);
    // The ellipsis counts towards the limit: 100 characters cut to 90 keep 89 and add one, while
    // exactly 90 stay as they are. Runs of white space shrink to one space and the ends are
    // trimmed. An accent written as a separate code point stays with its letter, so a limit of 2
    // keeps one accented letter and the ellipsis.
    const Case cases[] = {
        {hundred, 90, repeated(u'x', 89) + QStringLiteral("\u2026")},
        {ninety, 90, ninety},
        {"  two\n\nlines  and\tspaces ", 90, "two lines and spaces"},
        {QStringLiteral("e\u0301e\u0301e\u0301"), 2, QStringLiteral("e\u0301\u2026")},
        {"", 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(truncateText(c.in, c.limit), c.out);
}

TEST(ComparisonTexts, Locations) {
    const Block was = testBlock(7, "x", 3);
    Block now = testBlock(8, "x", 4);
    // The paragraph number shown is the id plus one, so block 8 is paragraph 9. The new place
    // comes first, and the old one is added only when it differs, as the next check shows.
    EXPECT_EQ(change(Change::Kind::modified, was, now).location(),
              QString::fromUtf16(u"Page 4, \u00B6 9 (was Page 3, \u00B6 8)"));
    EXPECT_EQ(change(Change::Kind::modified, was, was).location(),
              QString::fromUtf16(u"Page 3, \u00B6 8"));
    EXPECT_EQ(change(Change::Kind::inserted, std::nullopt, now).location(),
              QString::fromUtf16(u"Page 4, \u00B6 9"));
    EXPECT_EQ(change(Change::Kind::deleted, testBlock(4, "x", 2), std::nullopt).location(),
              QString::fromUtf16(u"Page 2, \u00B6 5 of the original"));
    // A change without a block on either side has no place to name and gives an empty string.
    EXPECT_EQ(change(Change::Kind::deleted, std::nullopt, std::nullopt).location(), QString());
}

TEST(ComparisonTexts, Summaries) {
    const Block longBlock = testBlock(0, repeated(u'w', 100));
    const Block shortBlock = testBlock(0, "A short paragraph");
    const NumberChange amount{"$1,200", "$1,350", NumberKind::amount};
    // A number without an old value. The label shows a dash in its place, as the last check of
    // this test expects.
    const NumberChange onlyNew{std::nullopt, "14", NumberKind::number};
    struct Case {
        const char* name;
        Change change;
        QString summary;
    };
    // Number changes win over the text, and those after the first are only counted: three give
    // "and 2 more". Otherwise the summary depends on which segments there are, with the outer
    // spaces of quoted text trimmed, so " green" is shown as "green". An edited move gets a prefix
    // that a plain move lacks.
    const Case cases[] = {
        {"numbers first", change(Change::Kind::modified, shortBlock, shortBlock, {}, {amount}),
         QStringLiteral("$1,200 \u2192 $1,350")},
        {"more numbers",
         change(Change::Kind::modified, shortBlock, shortBlock, {}, {amount, onlyNew, onlyNew}),
         QStringLiteral("$1,200 \u2192 $1,350 and 2 more")},
        {"inserted", change(Change::Kind::inserted, std::nullopt, longBlock),
         repeated(u'w', 89) + QStringLiteral("\u2026")},
        {"deleted", change(Change::Kind::deleted, shortBlock, std::nullopt), "A short paragraph"},
        {"replaced",
         change(Change::Kind::modified, shortBlock, shortBlock,
                {{Op::equal, "The", false},
                 {Op::deleted, " green", false},
                 {Op::inserted, " blue", false}}),
         QStringLiteral("\u201Cgreen\u201D \u2192 \u201Cblue\u201D")},
        {"added",
         change(Change::Kind::modified, shortBlock, shortBlock,
                {{Op::equal, "Old", false}, {Op::inserted, " new words", false}}),
         QStringLiteral("Added \u201Cnew words\u201D")},
        {"removed",
         change(Change::Kind::modified, shortBlock, shortBlock,
                {{Op::deleted, "gone words", false}, {Op::equal, " stay", false}}),
         QStringLiteral("Removed \u201Cgone words\u201D")},
        {"moved unchanged",
         change(Change::Kind::moved, shortBlock, shortBlock, {{Op::equal, "A short paragraph"}}),
         "A short paragraph"},
        {"moved and edited",
         change(Change::Kind::moved, shortBlock, shortBlock,
                {{Op::equal, "A short"}, {Op::inserted, " paragraph"}}),
         "Moved and edited: A short paragraph"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.change.summary(), c.summary);
    }
    EXPECT_EQ(onlyNew.label(), QStringLiteral("\u2014 \u2192 14"));
}

TEST(ComparisonTexts, TextEditsAndMoves) {
    const Block b = testBlock(0, "x");
    // Segments marked true don't count as text edits, and neither does an added comma in the next
    // check. An added word does.
    EXPECT_FALSE(
        change(Change::Kind::modified, b, b,
               {{Op::equal, "Rent"}, {Op::deleted, " 5", true}, {Op::inserted, " 7", true}})
            .hasTextEdits());
    EXPECT_FALSE(change(Change::Kind::modified, b, b, {{Op::equal, "a"}, {Op::inserted, ","}})
                     .hasTextEdits());
    EXPECT_TRUE(change(Change::Kind::modified, b, b, {{Op::equal, "a"}, {Op::inserted, " b"}})
                    .hasTextEdits());
    EXPECT_FALSE(change(Change::Kind::moved, b, b, {{Op::equal, "x"}}).movedAndEdited());
    EXPECT_TRUE(change(Change::Kind::moved, b, b, {{Op::deleted, "x"}}).movedAndEdited());
    // Edited segments are not enough: the change must also be a move.
    EXPECT_FALSE(change(Change::Kind::modified, b, b, {{Op::deleted, "x"}}).movedAndEdited());
}

TEST(ComparisonModel, CountsFiltersAndSearch) {
    const Block cell{0, BlockKind::tableCell(1, 1, 1), "Rent due", 1, 1, false};
    const Block header{1, BlockKind::header(), "Company", 1, 1, false};
    const Comparison comparison = comparisonOf({
        change(Change::Kind::inserted, std::nullopt, testBlock(0, "The Rent is high")),
        change(Change::Kind::deleted, testBlock(1, "Old clause"), std::nullopt),
        change(Change::Kind::modified, cell, testBlock(2, "Rent paid"), {},
               {{"5", "7", NumberKind::number}, {"1", "2", NumberKind::number}}),
        change(Change::Kind::moved, header, header),
    });
    const Counts counts = comparison.counts();
    // The first four fields count one change of each kind. The 2 comes from the two number changes
    // inside the single modified change, and total() leaves it out, as it gives 4.
    EXPECT_EQ(counts, (Counts{1, 1, 1, 1, 2, 1, 1}));
    EXPECT_EQ(counts.total(), 4);

    const auto ids = [&](ChangeFilter f, const QString& q) {
        QList<int> out;
        for (const Change& c : comparison.changes(f, q))
            out.append(c.id);
        return out;
    };
    EXPECT_EQ(ids(ChangeFilter::all, ""), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(ids(ChangeFilter::inserted, ""), (QList<int>{0}));
    EXPECT_EQ(ids(ChangeFilter::deleted, ""), (QList<int>{1}));
    EXPECT_EQ(ids(ChangeFilter::modified, ""), (QList<int>{2}));
    EXPECT_EQ(ids(ChangeFilter::moved, ""), (QList<int>{3}));
    EXPECT_EQ(ids(ChangeFilter::numbers, ""), (QList<int>{2}));
    // Only the old block of change 2 is a table cell, so a cell on one side is enough for this
    // filter.
    EXPECT_EQ(ids(ChangeFilter::tables, ""), (QList<int>{2}));
    // The search trims the query and ignores case: " rent " finds "The Rent is high" and the pair
    // "Rent due" and "Rent paid".
    EXPECT_EQ(ids(ChangeFilter::all, " rent "), (QList<int>{0, 2}));
    // No block contains this word. It is found in the location of the deletion, which ends in "of
    // the original".
    EXPECT_EQ(ids(ChangeFilter::all, "original"), (QList<int>{1}));
    EXPECT_EQ(ids(ChangeFilter::all, "Table 1"), (QList<int>{2}));
    // The summary is not searched.
    EXPECT_EQ(ids(ChangeFilter::all, "\u2192"), QList<int>());
    // Filter and search must both match. "rent" occurs in changes 0 and 2, but neither of them is
    // a deletion.
    EXPECT_EQ(ids(ChangeFilter::deleted, "rent"), QList<int>());

    EXPECT_EQ(comparison.change(std::nullopt), std::nullopt);
    EXPECT_EQ(comparison.change(-1), std::nullopt);
    // There are four changes, so 4 is the first id past the end. It gives no change, just as a
    // negative or absent id does.
    EXPECT_EQ(comparison.change(4), std::nullopt);
    EXPECT_EQ(comparison.change(0)->id, 0);

    const Comparison empty = comparisonOf({});
    EXPECT_EQ(empty.counts(), Counts());
    for (ChangeFilter f : allChangeFilters())
        EXPECT_TRUE(empty.changes(f, "x").isEmpty());
}

TEST(ComparisonModel, RawValuesAndLabels) {
    // Checks the size first, since the loop below would pass without testing anything if the list
    // were empty.
    EXPECT_EQ(allChangeFilters().size(), 7);
    for (ChangeFilter f : allChangeFilters())
        EXPECT_EQ(parseChangeFilter(rawValue(f)), f);
    EXPECT_EQ(label(ChangeFilter::numbers), "Numbers, Dates & Amounts");
    // Parsing expects the exact raw value, so a different case gives nothing instead of a near
    // match.
    EXPECT_EQ(parseChangeFilter("All"), std::nullopt);
    EXPECT_EQ(label(Change::Kind::modified), "Changed");
    EXPECT_EQ(parseChangeKind("moved"), Change::Kind::moved);
    EXPECT_EQ(parseChangeKind("Moved"), std::nullopt);

    // Equality compares blocks whole: cells that differ only by column differ.
    const Block a{0, BlockKind::tableCell(1, 1, 1), "x", 1, 1, false};
    // Starts as a full copy of the first cell, so the column set on the next line is the only
    // difference the comparison can find.
    Block b = a;
    b.kind.column = 2;
    EXPECT_NE(change(Change::Kind::modified, a, a), change(Change::Kind::modified, b, b));
}
