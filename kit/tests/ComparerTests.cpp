/*
 * Exercises Comparer::compare from outside: each test builds two small documents from lists of
 * texts, compares them and checks the rows, the changes or both. roles() and kinds() boil a
 * comparison down to lists that can be checked in one line, while changesOf() also spells out the
 * segments of each change. expectLinked() checks the cross-references between rows and changes and
 * is called on many of the results. Later tests build large documents to get past the alignment
 * cap, or tables of cases about list markers, where a trace names the failing case.
 */
#include "CompareTestSupport.h"
#include "compare/Comparer.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace vellumet;

namespace {

using Role = Row::Role;
using Kind = Change::Kind;

// Gives the role of each row in row order, so one check covers the number of rows, their order and
// their roles.
QList<Role> roles(const Comparison& c) {
    QList<Role> out;
    for (const Row& r : c.rows())
        out.append(r.role);
    return out;
}

// Works on changes as roles() works on rows. The two lists can differ in length: a move takes two
// rows but is one change, and a row with role same has no change.
QList<Kind> kinds(const Comparison& c) {
    QList<Kind> out;
    for (const Change& ch : c.changes())
        out.append(ch.kind);
    return out;
}

CompareOptions defaults() {
    return CompareOptions();
}

// Ids are positions, rows and changes point at each other.
void expectLinked(const Comparison& c) {
    // First direction, from rows to changes. A row that names a change must be named by that
    // change in turn, and a row without one must have the role same.
    for (int r = 0; r < c.rows().size(); ++r) {
        const Row& row = c.rows()[r];
        EXPECT_EQ(row.id, r);
        if (row.change) {
            const Change& ch = c.changes()[*row.change];
            // Either end will do because a move owns two rows. In MovedParagraph, rows 0 and 3
            // both carry change 0, which has fromRow 0 and row 3.
            EXPECT_TRUE(ch.row == r || ch.fromRow == r) << "row " << r;
        } else {
            EXPECT_TRUE(row.role == Role::same) << "row " << r;
        }
    }
    // Second direction, from changes to rows. It catches a change that no row refers to, which the
    // loop over the rows can't see.
    for (int k = 0; k < c.changes().size(); ++k) {
        const Change& ch = c.changes()[k];
        EXPECT_EQ(ch.id, k);
        // The row's change is an optional, so a row holding none compares unequal to k and fails
        // here instead of being read.
        EXPECT_EQ(c.rows()[ch.row].change, k);
        // A source row must be there for a move and must be absent for an insertion, a deletion or
        // a modification.
        EXPECT_EQ(ch.fromRow.has_value(), ch.kind == Kind::moved);
    }
}

// Long enough to be recognised as a move when it turns up elsewhere. MovedParagraph sets it
// against "two words", which is too short and is reported as a deletion and an insertion.
const QString kTenWords = "Alpha beta gamma delta epsilon zeta eta theta iota kappa.";

} // namespace

TEST(Comparer, EmptyAndIdentical) {
    // Two documents without blocks must give no rows at all, not one empty row.
    const Comparison none = Comparer::compare(plainDocument({}), plainDocument({}), defaults());
    EXPECT_TRUE(none.rows().isEmpty());
    EXPECT_TRUE(none.changes().isEmpty());

    // Unchanged paragraphs still get their rows, so three equal texts give three rows with role
    // same and an empty list of changes.
    const QStringList text = {"One.", "Two.", "Three."};
    const Comparison same = Comparer::compare(plainDocument(text), plainDocument(text), defaults());
    EXPECT_EQ(roles(same), (QList<Role>{Role::same, Role::same, Role::same}));
    EXPECT_TRUE(same.changes().isEmpty());
}

TEST(Comparer, InsertionsIntoAnEmptyOriginal) {
    const Comparison c = Comparer::compare(
        plainDocument({}), plainDocument({"One.", "Two two.", "Three."}), defaults());
    EXPECT_EQ(kinds(c), (QList<Kind>{Kind::inserted, Kind::inserted, Kind::inserted}));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(c.changes()[k].row, k);
        // An inserted paragraph is one inserted segment holding the block's whole text. It isn't
        // split into words, as there is no old text to set it against.
        EXPECT_EQ(c.changes()[k].segments,
                  (QList<Segment>{{Segment::Op::inserted, c.changes()[k].new_->text, false}}));
    }
    expectLinked(c);
}

TEST(Comparer, IgnoredCaseAndHeaders) {
    CompareOptions ignoreCase;
    // The same pair of texts is compared twice, so the option alone decides the result: one row
    // with role same here, one modified change under the defaults.
    ignoreCase.ignoreCase = true;
    const auto a = plainDocument({"The Rent Is Due."});
    const auto b = plainDocument({"the rent is due."});
    EXPECT_EQ(roles(Comparer::compare(a, b, ignoreCase)), QList<Role>{Role::same});
    const Comparison strict = Comparer::compare(a, b, defaults());
    // The row's role is changed where the change's kind is modified: two names for the same
    // finding.
    EXPECT_EQ(roles(strict), QList<Role>{Role::changed});
    EXPECT_EQ(kinds(strict), QList<Kind>{Kind::modified});

    ExtractedDocument withHeader = plainDocument({"Body text."});
    withHeader.blocks.prepend(Block{0, BlockKind::header(), "Old header", 1, 1, false});
    ExtractedDocument otherHeader = plainDocument({"Body text."});
    otherHeader.blocks.prepend(Block{0, BlockKind::header(), "New header", 1, 1, false});
    CompareOptions noMargins;
    noMargins.ignoreHeadersFooters = true;
    const Comparison c = Comparer::compare(withHeader, otherHeader, noMargins);
    // Both documents have two blocks but there is one row, for the body text. The differing
    // headers give neither a row nor a change.
    EXPECT_EQ(roles(c), QList<Role>{Role::same});
    // The option affects the comparison and not the document kept in it: the old document still
    // has its header and its body paragraph.
    EXPECT_EQ(c.old().blocks.size(), 2);
}

TEST(Comparer, MovedParagraph) {
    const QStringList before = {kTenWords, "First other paragraph.", "Second other paragraph."};
    const QStringList after = {"First other paragraph.", "Second other paragraph.", kTenWords};
    const Comparison c = Comparer::compare(plainDocument(before), plainDocument(after), defaults());
    // The long paragraph leaves row 0 and arrives in row 3, with the two others unchanged between
    // them. Three paragraphs on each side therefore make four rows.
    EXPECT_EQ(roles(c), (QList<Role>{Role::movedFrom, Role::same, Role::same, Role::movedTo}));
    // Asserts instead of expecting, because the lines below read change 0 and must not run when
    // the list is empty.
    ASSERT_EQ(kinds(c), QList<Kind>{Kind::moved});
    const Change& move = c.changes()[0];
    EXPECT_EQ(move.fromRow, 0);
    EXPECT_EQ(move.row, 3);
    // The source row has to be checked by itself here. The change points at both rows, and the row
    // the paragraph left must carry the same change as the row it went to.
    EXPECT_EQ(c.rows()[0].change, 0);
    EXPECT_FALSE(move.movedAndEdited());
    expectLinked(c);

    CompareOptions noMoves;
    // With the search for moves off, the same paragraph is reported twice, as a deletion where it
    // was and an insertion where it is now.
    noMoves.detectMoves = false;
    EXPECT_EQ(kinds(Comparer::compare(plainDocument(before), plainDocument(after), noMoves)),
              (QList<Kind>{Kind::deleted, Kind::inserted}));

    // Too few keys for a move.
    const Comparison shortMove =
        Comparer::compare(plainDocument({"two words", "Other text here."}),
                          plainDocument({"Other text here.", "two words"}), defaults());
    EXPECT_EQ(kinds(shortMove), (QList<Kind>{Kind::deleted, Kind::inserted}));
}

// A document of body paragraphs with headers and footers set among them
// by tags: "H:" a header, "F:" a footer.
ExtractedDocument withMargins(const QStringList& texts) {
    // Starts from an empty document and appends blocks by hand, since the kind differs from text
    // to text.
    ExtractedDocument doc = plainDocument({});
    for (const QString& t : texts) {
        const BlockKind kind = t.startsWith("H:")   ? BlockKind::header()
                               : t.startsWith("F:") ? BlockKind::footer()
                                                    : BlockKind::paragraph();
        // The id is the number of blocks so far, taken before the append, so ids match positions:
        // 0 for the first block, 1 for the second.
        const int id = int(doc.blocks.size());
        // The two characters of the tag are cut off for headers and footers alone, so a body
        // paragraph keeps its text whole.
        doc.blocks.append(testBlock(id, kind.isHeaderFooter() ? t.mid(2) : t, 1, kind));
    }
    return doc;
}

// "role text" per row, the text of the row's left block or else its right.
QStringList rowTexts(const Comparison& c) {
    // Relies on each row having a block on at least one side. The right block is read without a
    // check when there is no left one, as in an inserted row.
    QStringList out;
    for (const Row& r : c.rows())
        out.append(QString::number(int(r.role)) + " " + (r.left ? r.left->text : r.right->text));
    return out;
}

TEST(Comparer, HeadersAndFootersMatchOnlyEachOtherAndNeverMove) {
    // A Word document has its header and footer after the body; its PDF has
    // them where they first appear.
    const QStringList body = {"First paragraph of the body text.", kTenWords,
                              "Third paragraph of the body text."};
    const ExtractedDocument word =
        withMargins(body + QStringList{"H:GNU General Public License", "F:Version three of it"});
    const ExtractedDocument pdf = withMargins(
        {"H:GNU General Public License", body[0], body[1], "F:Version three of it", body[2]});
    // Runs the comparison both ways round, as a match must not depend on which document is the
    // original. The pairs hold pointers, so the documents aren't copied into the list.
    for (const auto& [a, b] : {std::pair{&word, &pdf}, std::pair{&pdf, &word}}) {
        const Comparison c = Comparer::compare(*a, *b, defaults());
        EXPECT_TRUE(c.changes().isEmpty());
        // Five rows for five blocks a side: the header and the footer each share a row with their
        // counterpart although they stand at different positions.
        EXPECT_EQ(roles(c), QList<Role>(5, Role::same));
        expectLinked(c);
    }
    // Rows follow the original: its headers stand where it has them.
    EXPECT_EQ(rowTexts(Comparer::compare(pdf, word, defaults())).first(),
              QString::number(int(Role::same)) + " GNU General Public License");

    // An edited header is a modified header, wherever each side has it; a
    // body paragraph with a header's text is no header.
    const ExtractedDocument edited = withMargins({"H:GNU Lesser General Public License", body[0],
                                                  body[1], "F:Version three of it", body[2]});
    const Comparison c = Comparer::compare(word, edited, defaults());
    ASSERT_EQ(kinds(c), QList<Kind>{Kind::modified});
    // The one change must be the header's and not a body paragraph's, which the kind of change
    // alone would not show.
    EXPECT_TRUE(c.changes()[0].old->kind.isHeaderFooter());
    expectLinked(c);
    const Comparison asBody = Comparer::compare(
        word,
        withMargins(body + QStringList{"GNU General Public License", "F:Version three of it"}),
        defaults());
    // The texts are equal but the kinds of block differ, so they neither pair nor count as a move:
    // the header is deleted and the paragraph inserted.
    EXPECT_EQ(kinds(asBody), (QList<Kind>{Kind::deleted, Kind::inserted}));
}

TEST(Comparer, IdenticalCopiesMoveFirstWithFirst) {
    // The copies ending in A and B differ from the plain one by a single word, so they are
    // tempting but wrong partners for it.
    const QString copy = "Same words in every copy here.";
    const Comparison c =
        Comparer::compare(plainDocument({copy + " A", copy, "Middle.", copy + " B"}),
                          plainDocument({copy + " A", "Middle.", copy, copy + " B"}), defaults());
    expectLinked(c);
    ASSERT_EQ(kinds(c), QList<Kind>{Kind::moved});
    // Swapping the copy with "Middle." could be told as a move of either. It must be the plain
    // copy, block 1 of the original, and not "Middle." or one of its look-alikes, blocks 0 and 3.
    EXPECT_EQ(c.changes()[0].old->id, 1);
}

TEST(Comparer, LightlyEditedMove) {
    // The two sentences share twelve of their thirteen words, with "each" turned into "every".
    // That is close enough to be one move instead of a deletion and an insertion.
    const QString moved = "The tenant shall pay the rent on the first day of each month.";
    const QString edited = "The tenant shall pay the rent on the first day of every month.";
    const Comparison c =
        Comparer::compare(plainDocument({moved, "Unrelated clause one.", "Unrelated clause two.",
                                         "Unrelated clause three."}),
                          plainDocument({"Unrelated clause one.", "Unrelated clause two.",
                                         "Unrelated clause three.", edited}),
                          defaults());
    ASSERT_EQ(kinds(c), QList<Kind>{Kind::moved});
    // The move must also report that its text was edited, which tells it from the plain move in
    // MovedParagraph.
    EXPECT_TRUE(c.changes()[0].movedAndEdited());
    expectLinked(c);
}

TEST(Comparer, LookAlikeSectionsKeepTheirPlaces) {
    // Thirty sections differing only in their numbers. Section 25 is as
    // like the edited Section 7 as a fuzzy move needs, but Section 7 is far
    // more like it: Section 7 was edited and Section 25 removed.
    const auto section = [](int n, int amount) {
        // The first arg() fills both places marked %1, the next two fill the week and the amount.
        // Section 7 reads "item 7 by week 9" and, unedited, "1070 euros".
        return QStringLiteral("Section %1. The parties agree that the supplier delivers item %1 "
                              "by week %2. Payment of %3 euros is due within thirty days of "
                              "delivery.")
            .arg(n)
            .arg(n + 2)
            .arg(amount);
    };
    QStringList before, after;
    for (int n = 1; n <= 30; ++n) {
        before.append(section(n, 1000 + 10 * n));
        // Leaves out section 25 and gives section 7 the amount 9999 in place of 1070. The revision
        // thus has 29 sections, and those after 24 stand one place earlier.
        if (n != 25)
            after.append(section(n, n == 7 ? 9999 : 1000 + 10 * n));
    }
    // Nothing was moved, so the report has to be the same whether or not moves are looked for.
    for (const bool detectMoves : {true, false}) {
        SCOPED_TRACE(detectMoves ? "moves found" : "moves not looked for");
        CompareOptions options;
        options.detectMoves = detectMoves;
        const Comparison c =
            Comparer::compare(plainDocument(before), plainDocument(after), options);
        QStringList reported;
        // Joins label, location and summary into one line per change, so a failure shows what a
        // reader of the change list would see.
        for (const Change& ch : c.changes())
            reported.append(label(ch.kind) + u' ' + ch.location() + QStringLiteral(": ") +
                            ch.summary());
        // Section 7 stands seventh on both sides, so its location has no "was" part. The deleted
        // section is before[24], counted from zero, which is paragraph 25, with its text cut to 90
        // characters.
        EXPECT_EQ(reported, (QStringList{"Changed Page 1, \u00B6 7: 1070 \u2192 9999",
                                         "Deleted Page 1, \u00B6 25 of the original: " +
                                             truncateText(before[24], 90)}));
        expectLinked(c);
    }

    // An edited section moved next to another edited one: that one's
    // original is less like it than its own original, so it moves.
    QStringList moved = after;
    // Takes section 1 from the front to index 20. The sections it passes shift down by one, so
    // section 22 is still at index 21, right behind it.
    moved.move(0, 20);
    // Section 1 names week 3 (1 + 2), so this edits the moved section itself. The next line edits
    // its new neighbour, section 22.
    moved[20].replace("week 3", "week 4");
    moved[21].replace("euros", "pounds");
    const Comparison c = Comparer::compare(plainDocument(after), plainDocument(moved), defaults());
    // Two changes and no more: section 1 moved and edited, section 22 modified in place. Pairing
    // section 1 with the original of section 22 would give other kinds.
    EXPECT_EQ(kinds(c), (QList<Kind>{Kind::moved, Kind::modified}));
    EXPECT_TRUE(c.changes()[0].movedAndEdited());
    expectLinked(c);
}

TEST(Comparer, GapOrder) {
    // O1 and N1 share nothing; O2 and N2 pair: O1, N1, then O2/N2.
    const Comparison c = Comparer::compare(
        plainDocument({"Start.", "Completely different original text block here now.",
                       "The quick brown fox jumps over the lazy dog.", "End."}),
        plainDocument({"Start.", "Nothing alike in this revised sentence at all, really.",
                       "The quick brown fox leaps over the lazy dog.", "End."}),
        defaults());
    // The unpaired blocks take a row each, the deleted one before the inserted one, and both come
    // before the changed pair that follows them. Four blocks a side make five rows.
    EXPECT_EQ(roles(c),
              (QList<Role>{Role::same, Role::deleted, Role::inserted, Role::changed, Role::same}));
    expectLinked(c);
}

TEST(Comparer, PunctuationOnlyBlocks) {
    CompareOptions noPunct;
    // With punctuation ignored, "***" and "---" have nothing left to compare, and such blocks must
    // count as equal and not as a deletion and an insertion.
    noPunct.ignorePunctuation = true;
    EXPECT_EQ(roles(Comparer::compare(plainDocument({"Text.", "***"}),
                                      plainDocument({"Text.", "---"}), noPunct)),
              (QList<Role>{Role::same, Role::same}));
    const Comparison c = Comparer::compare(plainDocument({"Text.", "***"}),
                                           plainDocument({"Text.", "A new paragraph"}), noPunct);
    ASSERT_EQ(kinds(c), QList<Kind>{Kind::modified});
    // The old "***" is not shown as deleted, since ignored punctuation is no difference. What
    // remains is the new text as a single inserted segment.
    EXPECT_EQ(c.changes()[0].segments,
              (QList<Segment>{{Segment::Op::inserted, "A new paragraph", false}}));
}

TEST(Comparer, PastTheCapUnchangedParagraphsStaySame) {
    // More than 3000 edits between the common start and end: the middle is
    // one gap. Its unchanged paragraphs must pair as unchanged, not move.
    QStringList before, after;
    // Each turn adds one kept and one replaced paragraph to both sides. That makes 2000 deletions
    // and 2000 insertions, 4000 edits in all, with kept paragraphs scattered among them.
    for (int i = 0; i < 2000; ++i) {
        before.append(QStringLiteral("Kept paragraph number %1 stays exactly as it was.").arg(i));
        // Copies the text just added to the original, so it has to come before the next append
        // changes what last() returns.
        after.append(before.last());
        before.append(QStringLiteral("Removed clause %1 about old terms.").arg(i));
        after.append(QStringLiteral("Added clause %1 about fresh wording.").arg(i));
    }
    const Comparison c = Comparer::compare(plainDocument(before), plainDocument(after), defaults());
    expectLinked(c);
    const Counts counts = c.counts();
    EXPECT_EQ(counts.moved, 0);
    int same = 0;
    for (const Row& r : c.rows())
        same += r.role == Role::same ? 1 : 0;
    EXPECT_EQ(same, 2000);
    // With 2000 rows the same and no moves, 2000 paragraphs are left over on each side. A total of
    // 2000 changes is possible only if each of them is paired with one from the other side as a
    // modification.
    EXPECT_EQ(counts.total(), 2000);
}

TEST(Comparer, PastTheCapUniqueParagraphsAnchorTheAlignment) {
    // The revision keeps every fifth paragraph and merges the others in
    // pairs. From 3,000 paragraphs on that is past the alignment cap; the
    // kept paragraphs, each found once on each side, still align as same.
    struct Case {
        const char* name;
        int paragraphs;
    };
    // With n paragraphs, 4n/5 old ones go and 2n/5 merged ones come, so 6n/5 edits: 2400 for 2000
    // paragraphs, 3600 for 3000 and 9600 for 8000. Each count must be a multiple of five, because
    // the loop below reads up to before[i + 4].
    const Case cases[] = {{"below the cap", 2000}, {"just past it", 3000}, {"far past it", 8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList before, after;
        // The clause number makes each text unique. The term number alone would not, as it repeats
        // after 1000 paragraphs.
        for (int i = 0; i < c.paragraphs; ++i)
            before.append(QStringLiteral("Clause %1 sets out term %2 of this agreement in full.")
                              .arg(i)
                              .arg(i * 7 % 1000));
        // Turns five paragraphs into three: the first is kept, the second and third are joined,
        // and so are the fourth and fifth.
        for (int i = 0; i < c.paragraphs; i += 5) {
            after.append(before[i]);
            after.append(before[i + 1] + u' ' + before[i + 2]);
            after.append(before[i + 3] + u' ' + before[i + 4]);
        }
        const Comparison comparison =
            Comparer::compare(plainDocument(before), plainDocument(after), defaults());
        expectLinked(comparison);
        // A role that never occurs reads as zero from the map, so a missing role fails the count
        // and needs no check of its own.
        QMap<Role, int> byRole;
        for (const Row& r : comparison.rows())
            ++byRole[r.role];
        const int kept = c.paragraphs / 5;
        EXPECT_EQ(byRole[Role::same], kept);
        // Each merged paragraph is paired with one of its two sources, and the other source is
        // deleted. In a group of five that gives one row the same, two changed and two deleted.
        EXPECT_EQ(byRole[Role::changed], 2 * kept);
        EXPECT_EQ(byRole[Role::deleted], 2 * kept);
        // The three counts already add up to this number: 400 + 800 + 800 for 2000 paragraphs. Any
        // inserted or moved row would make the total too large.
        EXPECT_EQ(comparison.rows().size(), c.paragraphs);
    }
}

TEST(Comparer, DotLeadersCountAsOneKey) {
    // Two contents lines far apart share 60 dots and nothing else: a
    // deletion and an insertion, not a move.
    const QString dots = QStringLiteral(" .").repeated(60);
    QStringList body;
    for (int i = 0; i < 5; ++i)
        body.append(QStringLiteral("Body paragraph %1 stays as it was.").arg(i));
    // The contents line stands first in the original and last in the revision, with five unchanged
    // paragraphs between, so the pair could be matched only as a move.
    const QStringList before = QStringList{"Introduction" + dots + " 3"} + body;
    const QStringList after = body + QStringList{"Payment schedule" + dots + " 9"};
    const Comparison c = Comparer::compare(plainDocument(before), plainDocument(after), defaults());
    EXPECT_EQ(kinds(c), (QList<Kind>{Kind::deleted, Kind::inserted}));
    // The word difference still shows every dot.
    const Comparison same =
        Comparer::compare(plainDocument({"Introduction" + dots + " 3"}),
                          plainDocument({"Introduction" + dots + " 4"}), defaults());
    ASSERT_EQ(kinds(same), QList<Kind>{Kind::modified});
    // The first segment is the equal one. It must hold the title and all sixty dots as written,
    // although the dots weigh as one key when paragraphs are matched.
    EXPECT_EQ(same.changes()[0].segments[0].text, "Introduction" + dots);
}

namespace {

// A document of blocks given as texts, each optionally beginning with its
// kind: "li:" a list item (a Word paragraph with numbering), "c:" a cell.
ExtractedDocument blocksDocument(const QStringList& texts) {
    // Like withMargins(), builds the blocks one by one with ids equal to positions, but for list
    // items and table cells.
    ExtractedDocument doc = plainDocument({});
    for (const QString& spec : texts) {
        // A list item's text holds no marker, because its numbering is not part of the text. That
        // is what the tests set against markers typed into the text.
        const bool item = spec.startsWith(QLatin1StringView("li:"));
        const bool cell = spec.startsWith(QLatin1StringView("c:"));
        const BlockKind kind = item   ? BlockKind::listItem()
                               : cell ? BlockKind::tableCell(1, 1, int(doc.blocks.size()) + 1)
                                      : BlockKind::paragraph();
        doc.blocks.append(testBlock(int(doc.blocks.size()),
                                    spec.sliced(item   ? 3
                                                : cell ? 2
                                                       : 0),
                                    1, kind));
    }
    return doc;
}

// Every change as its kind and segments: "=same", "-deleted", "+inserted".
QString changesOf(const Comparison& c) {
    // A space after the sign belongs to the segment: "[+ K]" holds " K" and "[-J]" holds "J".
    // Without changes the result is the empty string.
    QStringList changes;
    for (const Change& ch : c.changes()) {
        QString shown = rawValue(ch.kind) + u':';
        for (const Segment& s : ch.segments)
            shown += QStringLiteral(" [") +
                     (s.op == Segment::Op::equal     ? u'='
                      : s.op == Segment::Op::deleted ? u'-'
                                                     : u'+') +
                     s.text + u']';
        changes.append(shown);
    }
    return changes.join(QStringLiteral("; "));
}

} // namespace

TEST(Comparer, ListMarkersComparedOnlyWhereAListGoesOn) {
    struct Case {
        const char* name;
        QStringList old;
        QStringList revised;
        const char* changes; // what is reported, as changesOf shows it
    };
    // The cases down to the cell with a label alone expect the marker to be compared, as no list
    // goes on there. From the numbered headings on, a differing marker must not be reported. Equal
    // segments show the revised text: "(b) The buyer signs the contract" was item (a) in the
    // original, and "9." had no counterpart in the old text at all.
    const Case cases[] = {
        {"an initial changed",
         {"J. Smith signed for the landlord."},
         {"K. Smith signed for the landlord."},
         "modified: [-J] [+ K] [=. Smith signed for the landlord.]"},
        {"a species' genus changed",
         {"E. coli was found in every sample."},
         {"S. coli was found in every sample."},
         "modified: [-E] [+ S] [=. coli was found in every sample.]"},
        {"a German date changed",
         {"3. Oktober ist der Stichtag."},
         {"4. Oktober ist der Stichtag."},
         "modified: [-3] [+ 4] [=. Oktober ist der Stichtag.]"},
        {"a transcript's speakers swapped",
         {"Q. Did you see the car?", "A. Yes, near the bridge."},
         {"A. Did you see the car?", "Q. Yes, near the bridge."},
         "modified: [-Q] [+ A] [=. Did you see the car?]; "
         "modified: [-A] [+ Q] [=. Yes, near the bridge.]"},
        {"a dialogue dash dropped",
         {"\u2014 Yes, said the tenant."},
         {"Yes, said the tenant."},
         "modified: [-\u2014] [=Yes, said the tenant.]"},
        {"an asterisk note doubled",
         {"* Prices exclude VAT."},
         {"** Prices exclude VAT."},
         "modified: [=*] [+*] [= Prices exclude VAT.]"},
        {"a cell of a label alone changed",
         {"c:1.", "c:C."},
         {"c:2.", "c:D."},
         "modified: [-1] [+ 2] [=.]; modified: [-C] [+ D] [=.]"},
        {"numbered headings against numbering that is no text",
         {"1. Term", "The lease runs a year.", "2. Rent", "Rent is due monthly."},
         {"li:Term", "The lease runs a year.", "li:Rent", "Rent is due monthly."},
         ""},
        {"printed outline numbers against numbering that is no text",
         {"1 Introduction", "Text.", "1.1 Scope", "2 Usage"},
         {"li:Introduction", "Text.", "li:Scope", "li:Usage"},
         ""},
        {"a typed list renumbered",
         {"1. Apples are red.", "2. Pears are green.", "3. Plums are blue."},
         {"1. Pears are green.", "2. Plums are blue."},
         "deleted: [-1. Apples are red.]"},
        {"a relettered item with the rest changed",
         {"(a) The buyer signs the contract today.", "(b) The seller hands over the keys."},
         {"(a) The agent checks the papers.", "(b) The buyer signs the contract tomorrow.",
          "(c) The seller hands over the keys."},
         "inserted: [+(a) The agent checks the papers.]; "
         "modified: [=(b) The buyer signs the contract] [- today] [+ tomorrow] [=.]"},
        {"bullets against numbering that is no text",
         {"\u2022 Only item", "\u2013\tA dash set off"},
         {"li:Only item", "li:A dash set off"},
         ""},
        {"a print's numbers out of their order against numbering that is no text",
         {"li:Definitions of the terms.", "li:Additional Terms apply here.",
          "li:Termination ends the rights."},
         {"0. Definitions of the terms.", "7. Additional Terms apply here.",
          "9. Termination ends the rights given."},
         "modified: [=9. Termination ends the rights] [+ given] [=.]"},
        {"a print's bullets before typed labels against the bullet items",
         {"li:0. Definitions.", "li:f) Requiring indemnification of licensors."},
         {"\u25CF 0. Definitions.", "\u25CF f) Requiring indemnification of licensors."},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Comparison result =
            Comparer::compare(blocksDocument(c.old), blocksDocument(c.revised), defaults());
        // The expected strings are plain char literals, some with characters outside ASCII, so
        // they are decoded as UTF-8 before the comparison.
        EXPECT_EQ(changesOf(result), QString::fromUtf8(c.changes));
        expectLinked(result);
    }
}

TEST(Comparer, ListMarkersComparedAlikeInEveryPair) {
    // A typed list whose items leave their order on one side: each item's
    // marker is left out of its list on one side and kept on the other, yet
    // a pair compares its markers alike.
    const QStringList clauses = {"1. The supplier delivers the goods.",
                                 "2. The buyer pays within thirty days.",
                                 "3. Either party may terminate this agreement.",
                                 "4. Notices are given in writing.",
                                 "5. The courts of Vienna decide disputes.",
                                 "6. Changes need both signatures.",
                                 "7. This agreement ends in 2030."};
    // Swaps clauses 3 and 4 and drops clause 5 but renumbers nothing, so the markers read 1, 2, 4,
    // 3, 6, 7 and are out of order on this side alone.
    const QStringList reordered = {clauses[0], clauses[1], clauses[3],
                                   clauses[2], clauses[5], clauses[6]};
    const QStringList items = {"(a) The buyer signs the contract.",
                               "(b) The seller hands over the keys.",
                               "(c) The agent keeps the deposit."};
    struct Case {
        const char* name;
        QStringList old;
        QStringList revised;
        const char* changes;   // as changesOf shows them
        const char* summaries; // the change list's lines, joined by " | "
    };
    // The first two cases are the same pair both ways round, and the clause said to move differs:
    // 3 one way, 4 the other. In the first, clause 3 stood before clause 5 but its move is listed
    // after the deletion, so the list doesn't go by where a move starts.
    const Case cases[] = {
        {"an item moved above the one before it and another removed", clauses, reordered,
         "deleted: [-5. The courts of Vienna decide disputes.]; "
         "moved: [=3. Either party may terminate this agreement.]",
         "5. The courts of Vienna decide disputes. | 3. Either party may terminate this "
         "agreement."},
        {"the same the other way round", reordered, clauses,
         "moved: [=4. Notices are given in writing.]; "
         "inserted: [+5. The courts of Vienna decide disputes.]",
         "4. Notices are given in writing. | 5. The courts of Vienna decide disputes."},
        {"a lettered item moved to the end",
         items,
         {items[0], items[2], items[1]},
         "moved: [=(b) The seller hands over the keys.]",
         "(b) The seller hands over the keys."},
        {"an item edited after an item removed without renumbering",
         {clauses[0], clauses[1], clauses[2]},
         {clauses[0], "3. Either party may end this agreement."},
         "deleted: [-2. The buyer pays within thirty days.]; "
         "modified: [=3. Either party may] [- terminate] [+ end] [= this agreement.]",
         "2. The buyer pays within thirty days. | \u201Cterminate\u201D \u2192 \u201Cend\u201D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Comparison result =
            Comparer::compare(blocksDocument(c.old), blocksDocument(c.revised), defaults());
        EXPECT_EQ(changesOf(result), QString::fromUtf8(c.changes));
        // The summaries are checked as well, because the marker must stay in the text shown for a
        // change even where it played no part in the matching.
        QStringList summaries;
        for (const Change& ch : result.changes())
            summaries.append(ch.summary());
        EXPECT_EQ(summaries.join(QStringLiteral(" | ")), QString::fromUtf8(c.summaries));
        expectLinked(result);
    }
}

TEST(Comparer, ListMarkersLeftOutUnderEveryKeyOption) {
    // The white space after a marker is no lead of the text's first word.
    for (const bool whitespace : {true, false})
        for (const bool punctuation : {true, false}) {
            // Goes through all four combinations of the two options. A marker followed by a tab or
            // by two spaces must vanish together with that white space, even when white space
            // counts.
            CompareOptions options;
            options.ignoreWhitespace = whitespace;
            options.ignorePunctuation = punctuation;
            SCOPED_TRACE(testing::Message() << whitespace << punctuation);
            const Comparison c =
                Comparer::compare(blocksDocument({"a)\tFirst item", "b)  Second item"}),
                                  blocksDocument({"li:First item", "li:Second item"}), options);
            EXPECT_EQ(changesOf(c), QString());
        }
}
