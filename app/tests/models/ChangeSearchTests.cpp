/*
 * Compares the ids ChangeQuery finds through a ChangeIndex with those the library's own changes()
 * returns, on random comparisons built from fixed seeds, and pins single rules with small tables.
 * The generators add the texts they make to `held`, and randomSearch cuts pieces out of it, so
 * that many searches have something to hit. Searches that needsLibrarySearch picks out are skipped
 * there and checked through AppModel and SheetModel instead. The last tests drive AppModel alone:
 * moving the selection, the position text and the signals.
 */
#include "models/AppModel.h"
#include "models/ChangeSearch.h"
#include "models/SheetModel.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::models;

namespace {

// Pieces whose folding tells simple folding from full folding, locale rules
// and normalisation apart: sharp s and its capital, long s, the three
// sigmas, dotted and dotless i, the Kelvin and Ångström signs (folded, and
// in NFC), a ligature, a decomposed e with its acute, a lone combining mark,
// astral letters with case, and the spaces and tabs the search trims.
const QStringList kPieces = {
    "a", "s", "S", "ss", "SS", "ß",    "ẞ", "ſ",  "σ", "ς",       "Σ",       "i",      "I",
    "İ", "ı", "K", "k",  "Å",  "å",    "ﬀ", "ff", "é", "e\u0301", "E\u0301", "\u0301", "e",
    "E", "𐐀", "𐐨", " ",  "\t", "Page", "¶", "1",  "2", "(was",    "row",     "=",
};

// bounded() leaves out its upper end, so the + 1 makes maxPieces itself possible; 0 gives an empty
// text.
QString randomText(QRandomGenerator& random, int maxPieces) {
    QString t;
    const int n = random.bounded(maxPieces + 1);
    for (int i = 0; i < n; ++i)
        t += kPieces[random.bounded(int(kPieces.size()))];
    return t;
}

// A search: random pieces, or a piece of a text held, in another case.
QString randomSearch(QRandomGenerator& random, const QStringList& held) {
    if (random.bounded(3) == 0 && !held.isEmpty()) {
        const QString& source = held[random.bounded(int(held.size()))];
        // `from` may equal the size, where mid() gives an empty search. Positions count UTF-16
        // units, so a cut can also fall inside "𐐀" and leave half of a surrogate pair, which the
        // comparing tests pass over.
        const int from = random.bounded(int(source.size()) + 1);
        const QString piece = source.mid(from, random.bounded(4) + 1);
        // toUpper() maps in full, so a piece "ß" is searched as "SS". Such a search need not find
        // the text it was cut from; what counts is that index and library agree.
        return random.bounded(2) ? piece.toUpper() : piece;
    }
    return randomText(random, 3);
}

// Gives no block one time in four, so that changes with one side missing turn up. Pages run from 1
// to 11 and paragraphs from 1 to 29, as the upper bounds are excluded.
std::optional<Block> randomBlock(QRandomGenerator& random, int id) {
    if (random.bounded(4) == 0)
        return std::nullopt;
    const int shape = random.bounded(4);
    const BlockKind kind = shape == 0   ? BlockKind::tableCell(1, 2, 3)
                           : shape == 1 ? BlockKind::header()
                                        : BlockKind::paragraph();
    return Block{.id = id,
                 .kind = kind,
                 .text = randomText(random, 6),
                 .page = random.bounded(1, 12),
                 .paragraph = random.bounded(1, 30)};
}

Comparison randomComparison(QRandomGenerator& random, int count, QStringList& held) {
    QList<Change> changes;
    for (int id = 0; id < count; ++id) {
        Change c{.id = id, .kind = Change::Kind(random.bounded(4))};
        c.old = randomBlock(random, id);
        c.new_ = randomBlock(random, id);
        // Both sides are missing in about one change in sixteen (1/4 × 1/4); a new block is then
        // put in, so no change is left without a block.
        if (!c.old && !c.new_)
            c.new_ = Block{.id = id, .text = randomText(random, 6)};
        if (random.bounded(3) == 0)
            c.numberChanges.append(NumberChange{.old = "1", .new_ = "2"});
        for (const std::optional<Block>& b : {c.old, c.new_})
            if (b)
                held << b->text;
        changes.append(c);
    }
    return Comparison({}, {}, {}, {}, changes, QDateTime());
}

// Absent and empty are different results: nullopt one time in three, otherwise a text that may
// itself have no pieces.
std::optional<QString> randomOptional(QRandomGenerator& random, QStringList& held) {
    if (random.bounded(3) == 0)
        return std::nullopt;
    const QString t = randomText(random, 4);
    held << t;
    return t;
}

// Ids are handed out sheet after sheet, so a sheet's changeIDs form one unbroken run: with 3
// changes on the first sheet they are 0, 1, 2 and the next sheet starts at 3. The per-sheet test
// turns that run into a range and would be wrong without it. A sheet gets 0 to count / 2 changes.
SheetComparison randomSheetComparison(QRandomGenerator& random, int count, QStringList& held) {
    const QStringList names = {"Summary", "Daten ß", "ΣΊΣΥΦΟΣ", "İl"};
    QList<SheetChange> changes;
    QList<SheetDiff> sheets;
    for (const QString& name : names) {
        SheetDiff diff{.name = name};
        const int n = random.bounded(count / 2 + 1);
        for (int k = 0; k < n; ++k) {
            const int id = int(changes.size());
            diff.changeIDs.append(id);
            // The braces evaluate their members from left to right, so a seed gives the same draws
            // to the same fields on each run.
            changes.append(SheetChange{
                .id = id,
                .sheet = name,
                .kind = SheetChangeKind(random.bounded(12)),
                .oldAddress = randomOptional(random, held),
                .newAddress = randomOptional(random, held),
                .oldValue = randomOptional(random, held),
                .newValue = randomOptional(random, held),
                .oldFormula = randomOptional(random, held),
                .newFormula = randomOptional(random, held),
                .formulaAlsoChanged = random.bounded(4) == 0,
                .detail = randomOptional(random, held),
            });
        }
        sheets.append(diff);
    }
    return SheetComparison({}, {}, {}, sheets, changes, QDateTime());
}

// The search's code points, so a failure names what was searched.
std::string codePoints(const QString& s) {
    QStringList hex;
    for (char32_t c : s.toUcs4())
        hex << QString::number(uint(c), 16);
    return hex.join(' ').toStdString();
}

template <class T> QList<int> idsOf(const QList<T>& changes) {
    QList<int> ids;
    for (const T& c : changes)
        ids.append(c.id);
    return ids;
}

// The searches one user types: a word letter by letter, then deleted again,
// so the query narrows, repeats and widens.
QStringList keystrokes(const QString& word) {
    // "ab" gives "a", "ab", "a" and "". An empty word gives no searches, not even the empty one,
    // since the second loop would start at -1.
    QStringList typed;
    for (qsizetype n = 1; n <= word.size(); ++n)
        typed << word.first(n);
    for (qsizetype n = word.size() - 1; n >= 0; --n)
        typed << word.first(n);
    return typed;
}

TEST(ChangeSearch, DocumentResultsEqualTheLibrarys) {
    QRandomGenerator random(20261216);
    for (int round = 0; round < 40; ++round) {
        QStringList held;
        const Comparison comparison = randomComparison(random, 60, held);
        // One query serves the whole round, across words and filters, so a result wrongly carried
        // over from an earlier search would show as a difference.
        ChangeQuery query(std::make_shared<const ChangeIndex>(ChangeIndex::of(comparison)));
        for (int s = 0; s < 6; ++s) {
            for (const QString& search : keystrokes(randomSearch(random, held))) {
                if (needsLibrarySearch(search))
                    continue; // the models ask the library (below)
                for (ChangeFilter filter : allChangeFilters()) {
                    ASSERT_EQ(query.ids(ChangeIndex::bit(filter), search),
                              idsOf(comparison.changes(filter, search)))
                        << "search " << codePoints(search) << " filter "
                        << rawValue(filter).toStdString() << " round " << round;
                }
            }
        }
    }
}

TEST(ChangeSearch, SheetResultsEqualTheLibrarysForEverySheetAndAll) {
    QRandomGenerator random(1216);
    for (int round = 0; round < 40; ++round) {
        // Adds the sheet names in another case or spelling, so that some searches aim at a name.
        // "daten SS" would match "Daten ß" under full folding but not under simple folding.
        QStringList held = {"Summary", "daten SS", "σίσυφος", "i̇l"};
        const SheetComparison comparison = randomSheetComparison(random, 30, held);
        ChangeQuery query(std::make_shared<const ChangeIndex>(ChangeIndex::of(comparison)));
        for (int s = 0; s < 6; ++s) {
            for (const QString& search : keystrokes(randomSearch(random, held))) {
                if (needsLibrarySearch(search))
                    continue; // the models ask the library (below)
                for (SheetFilter filter : allSheetFilters()) {
                    const ChangeIndex::Mask bit = ChangeIndex::bit(filter);
                    ASSERT_EQ(query.ids(bit, search), idsOf(comparison.changes(filter, search)))
                        << "search " << codePoints(search) << " round " << round;
                    for (int sheet = 0; sheet < comparison.sheets().size(); ++sheet) {
                        const QList<int>& range = comparison.sheets()[sheet].changeIDs;
                        // The range is half open: ids 4, 5, 6 become (4, 7). A sheet without
                        // changes has no front() or back() to read, so it is answered without the
                        // query.
                        const auto ids =
                            range.isEmpty() ? QList<int>()
                                            : query.ids(bit, search,
                                                        std::pair(range.front(), range.back() + 1));
                        ASSERT_EQ(ids, idsOf(comparison.changes(filter, search, sheet)))
                            << "search " << codePoints(search) << " sheet " << sheet;
                    }
                }
            }
        }
    }
}

TEST(ChangeSearch, SearchKeysTrimSpacesAndTabsOnlyAndFoldSimply) {
    // Simple folding maps one character to one: ẞ becomes ß and not ss, and İ, which has no simple
    // folding, stays. Composing to NFC lets an E with a separate acute meet the single letter é.
    struct Case {
        const char* name;
        QString search;
        QString key;
    } cases[] = {
        {"trimmed", " \tRent\t ", "rent"},
        {"inner space kept", "A  B", "a  b"},
        {"line break kept", "a\n", "a\n"},
        {"sharp s stays", "STRAẞE", "straße"},
        {"long s", "ſ", "s"},
        {"final sigma", "ΟΔΟΣ", "οδοσ"},
        {"dotted capital I stays", "İ", "İ"},
        {"decomposed to NFC", "E\u0301", "é"},
        {"only spaces", "   ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchKey(c.search), c.key) << c.name;
}

TEST(ChangeSearch, NarrowingLooksOnlyAtThePreviousHitsAndWideningAtAll) {
    Comparison comparison(
        {}, {}, {}, {},
        {Change{.id = 0, .new_ = Block{.text = "rent due"}},
         Change{.id = 1, .kind = Change::Kind::deleted, .old = Block{.text = "Rental"}},
         Change{.id = 2, .new_ = Block{.text = "parent"}},
         Change{.id = 3, .old = Block{.text = "ab"}, .new_ = Block{.text = "cd"}}},
        QDateTime());
    ChangeQuery query(std::make_shared<const ChangeIndex>(ChangeIndex::of(comparison)));
    const auto all = ChangeIndex::bit(ChangeFilter::all);
    EXPECT_EQ(query.ids(all, "ren"), (QList<int>{0, 1, 2}));
    EXPECT_EQ(query.ids(all, "rent d"), (QList<int>{0}));
    // "rent d" left just change 0, so going back to "rent" must look beyond those hits to find 1
    // and 2 again; a query that kept narrowing would return {0}.
    EXPECT_EQ(query.ids(all, "rent"), (QList<int>{0, 1, 2}));
    EXPECT_EQ(query.ids(ChangeIndex::bit(ChangeFilter::deleted), "rent"), (QList<int>{1}));
    EXPECT_EQ(query.ids(all, "x"), QList<int>{});
    EXPECT_EQ(query.ids(all, "bc"), QList<int>{}) << "a match spanning two texts";
    EXPECT_EQ(query.ids(all, ""), (QList<int>{0, 1, 2, 3}));
}

TEST(ChangeSearch, SearchesWithUnpairedSurrogatesGoToTheLibrary) {
    EXPECT_FALSE(needsLibrarySearch("𐐀 ß"));
    EXPECT_TRUE(needsLibrarySearch(QString(QChar(0xDC00))));
    EXPECT_TRUE(needsLibrarySearch(QString(QChar(0xD801)) + "a"));

    QRandomGenerator random(3);
    QStringList held;
    AppModel app(false);
    app.setComparison(std::make_shared<const Comparison>(randomComparison(random, 80, held)));
    SheetModel& sheets = *app.sheets();
    sheets.setComparison(
        std::make_shared<const SheetComparison>(randomSheetComparison(random, 40, held)));
    // The halves come from letters in kPieces: 𐐀 is D801 DC00 and 𐐨 is D801 DC28, so the random
    // texts can hold these units inside whole pairs.
    for (const QString& search : {QString(QChar(0xDC00)), QString(QChar(0xDC28)),
                                  QString(QChar(0xD801)), "a" + QString(QChar(0xDC00))}) {
        app.setSearch(search);
        sheets.setSearch(search);
        EXPECT_EQ(app.filteredChanges(),
                  idsOf(app.comparison()->changes(ChangeFilter::all, search)))
            << codePoints(search);
        EXPECT_EQ(sheets.visibleChanges(),
                  idsOf(sheets.comparison()->changes(SheetFilter::all, search)))
            << codePoints(search);
    }
}

} // namespace

namespace {

// Changes 0..4: inserted, deleted, edited, moved, inserted.
std::shared_ptr<const Comparison> fiveChanges() {
    QList<Change> changes;
    // id % 4 gives change 4 the kind of change 0, so the inserted filter lists the two ends, 0 and
    // 4, and the deleted filter lists 1 alone.
    for (int id = 0; id < 5; ++id)
        changes.append(Change{.id = id,
                              .kind = Change::Kind(id % 4),
                              .new_ = Block{.text = QStringLiteral("item %1").arg(id)}});
    return std::make_shared<const Comparison>(ExtractedDocument{}, ExtractedDocument{},
                                              CompareOptions{}, QList<Row>{}, changes, QDateTime());
}

TEST(DocumentList, MovingWrapsAroundTheListedChangesAndThePositionLineFollows) {
    AppModel app(false);
    app.setComparison(fiveChanges());
    // A selection the list doesn't show counts as none: under inserted, which lists 0 and 4,
    // moving on from 1 goes to 0, not to the next higher id 4.
    struct Step {
        const char* name;
        ChangeFilter filter;
        std::optional<int> from;
        int delta;
        std::optional<int> to;
        QString position;
    } steps[] = {
        {"forward", ChangeFilter::all, 1, +1, 2, "3 of 5"},
        {"from the last to the first", ChangeFilter::all, 4, +1, 0, "1 of 5"},
        {"from the first back to the last", ChangeFilter::all, 0, -1, 4, "5 of 5"},
        {"nothing selected, forward", ChangeFilter::all, std::nullopt, +1, 0, "1 of 5"},
        {"nothing selected, back", ChangeFilter::all, std::nullopt, -1, 4, "5 of 5"},
        {"hidden selection, forward", ChangeFilter::inserted, 1, +1, 0, "1 of 2"},
        {"hidden selection, back", ChangeFilter::inserted, 1, -1, 4, "2 of 2"},
        {"one listed", ChangeFilter::deleted, 1, +1, 1, "1 of 1"},
        {"none listed: nothing moves", ChangeFilter::tables, 3, +1, 3, "0 changes"},
    };
    for (const Step& s : steps) {
        // The filter goes first, because setting it drops a selection it hides, and the hidden
        // cases need 1 still selected when move() runs.
        app.setFilter(s.filter);
        app.setSelected(s.from);
        app.move(s.delta);
        EXPECT_EQ(app.selected(), s.to) << s.name;
        EXPECT_EQ(app.positionText(), s.position) << s.name;
    }
    app.setFilter(ChangeFilter::deleted);
    // Change 0 is not among the deletions, so it has no position and the line gives the number
    // listed instead.
    app.setSelected(0);
    EXPECT_EQ(app.positionText(), "1 change");
    app.setComparison(nullptr);
    EXPECT_TRUE(app.filteredChanges().isEmpty());
}

TEST(DocumentList, TheListFollowsItsInputsAndIsAnnouncedWhenOneIsWritten) {
    AppModel app(false);
    QSignalSpy listed(&app, &AppModel::filteredChangesChanged);
    QSignalSpy position(&app, &AppModel::positionTextChanged);
    app.setComparison(fiveChanges());
    app.setSearch("ITEM 3");
    EXPECT_EQ(app.filteredChanges(), QList<int>{3});
    app.setSearch("ITEM 3");
    app.setFilter(ChangeFilter::moved);
    EXPECT_EQ(app.filteredChanges(), QList<int>{3});
    app.setSelected(3);
    // Four calls set an input of the list, yet three announcements are expected. The position line
    // has one more, since it depends on the selection as well.
    EXPECT_EQ(listed.count(), 3);
    EXPECT_EQ(position.count(), 4);
}

} // namespace
