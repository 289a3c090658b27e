/*
 * Checks how redline segments turn into styled runs and into spoken text. The styling tests build
 * segments, pass them to redlineText() or highlightMatches(), and flatten the result with
 * describe() into one string that a table can hold. That string also exposes runs that fail to
 * cover the text exactly. The spoken tests compare the plain string from spokenSegments()
 * directly.
 */
#include "TestPrinters.h"
#include "views/common/RedlineText.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::views;

namespace {

using Op = Segment::Op;

// A colour without a case here reads as "other", so an unexpected one shows up as a mismatch
// instead of passing for a known one.
QString name(WindowColor c) {
    switch (c) {
    case WindowColor::deleted:
        return "deleted";
    case WindowColor::inserted:
        return "inserted";
    case WindowColor::moved:
        return "moved";
    case WindowColor::numberHighlight:
        return "amber";
    case WindowColor::accent:
        return "accent";
    default:
        return "other";
    }
}

// Each run as [text|style]; a gap or overlap between runs shows as <cut>.
QString describe(const StyledRuns& styled) {
    QString out;
    // End of the runs read so far, which is where the next run has to start. With runs 0 to 4 and
    // 5 to 8, the second start differs from 4 and a cut is written.
    qsizetype at = 0;
    for (const StyledRun& run : styled.runs) {
        if (run.start != at || run.length <= 0)
            out += "<cut>";
        // Moves on even after a cut, so one gap is reported once and not again for the runs that
        // follow.
        at = run.end();
        QStringList style;
        if (run.foreground)
            style << name(*run.foreground);
        if (run.underline)
            style << "underline";
        if (run.strikeOut)
            style << "strike";
        if (run.bold)
            style << "bold";
        if (run.background)
            style << "on " + name(*run.background) +
                         (run.backgroundOpacity == 1
                              ? QString()
                              : "@" + QString::number(run.backgroundOpacity));
        out += "[" + styled.text.mid(run.start, run.length) +
               (style.isEmpty() ? QString() : "|" + style.join(' ')) + "]";
    }
    // Text after the last run has no run to reveal it, so the tail is checked here.
    if (at != styled.text.size())
        out += "<cut>";
    return out;
}

Segment eq(const QString& t) {
    return {.op = Op::equal, .text = t};
}
Segment ins(const QString& t) {
    return {.op = Op::inserted, .text = t};
}
Segment del(const QString& t) {
    return {.op = Op::deleted, .text = t};
}
Segment number(Op op, const QString& t) {
    return {.op = op, .text = t, .numeric = true};
}

// Holds both wordings at once: leaving out insertions gives "The old lease", leaving out deletions
// gives "The new lease".
const QList<Segment> kChangedRow = {eq("The "), del("old"), ins("new"), eq(" lease")};

} // namespace

TEST(RedlineText, StylesSegmentsByOpRoleAndNumber) {
    struct Case {
        const char* name;
        QList<Segment> segments;
        Row::Role role;
        OpSet ops;
        QString styled;
    };
    // The search is empty here, so style comes from op, role and number alone. A number is bold
    // and its amber replaces the faint tint of its op. On a moved-from row a deletion takes the
    // moved colour but keeps the deleted tint; on a moved-to row the equal words take that colour
    // and insertions stay as they are.
    const Case cases[] = {
        {"empty list", {}, Row::Role::changed, kAllOps, ""},
        {"every op left out",
         {ins("new"), ins(" more")},
         Row::Role::changed,
         {Op::equal, Op::deleted},
         ""},
        {"original side of a changed row",
         kChangedRow,
         Row::Role::changed,
         {Op::equal, Op::deleted},
         "[The ][old|deleted strike on deleted@0.1][ lease]"},
        {"revised side of a changed row",
         kChangedRow,
         Row::Role::changed,
         {Op::equal, Op::inserted},
         "[The ][new|inserted underline on inserted@0.1][ lease]"},
        {"numeric insertion on amber",
         {eq("Rent "), number(Op::inserted, "1,350")},
         Row::Role::changed,
         kAllOps,
         "[Rent ][1,350|inserted underline bold on amber]"},
        {"numeric equal text",
         {number(Op::equal, "12")},
         Row::Role::same,
         kAllOps,
         "[12|bold on amber]"},
        {"moved-from row: deletions green on faint red",
         {eq("a "), del("b")},
         Row::Role::movedFrom,
         kAllOps,
         "[a ][b|moved strike on deleted@0.1]"},
        {"moved-to row: equal words green",
         {eq("a "), ins("b")},
         Row::Role::movedTo,
         kAllOps,
         "[a |moved][b|inserted underline on inserted@0.1]"},
        {"an empty segment adds nothing",
         {eq(""), ins("x"), del("")},
         Row::Role::inserted,
         kAllOps,
         "[x|inserted underline on inserted@0.1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(redlineText(c.segments, c.role, c.ops, u"")), c.styled);
    }
}

TEST(RedlineText, HighlightsSearchMatches) {
    struct Case {
        const char* name;
        QList<Segment> segments;
        QString search;
        QString styled;
    };
    // Spaces and tabs around the search are trimmed but a line break counts, so "end\n" does not
    // match "end next". Matches do not overlap: "aa" in "aaa" takes the first two letters and
    // leaves one. A match includes combining accents, so the six letters of "resume" cover eight
    // code units in the decomposed case. The highlight replaces only the background, and a match
    // across segments is split where the style changes.
    const Case cases[] = {
        {"nothing to find in nothing", {}, "lease", ""},
        {"only spaces", {eq("a lease")}, "   ", "[a lease]"},
        {"trimmed, any case",
         {eq("Lease: the lease, LEASE")},
         " lease\t",
         "[Lease|on accent@0.35][: the ][lease|on accent@0.35][, ][LEASE|on accent@0.35]"},
        {"composed accents",
         {eq(QStringLiteral("My R\u00E9sum\u00E9"))},
         "resume",
         QStringLiteral("[My ][R\u00E9sum\u00E9|on accent@0.35]")},
        {"decomposed accents",
         {eq(QStringLiteral("Re\u0301sume\u0301"))},
         "resume",
         QStringLiteral("[Re\u0301sume\u0301|on accent@0.35]")},
        {"two in four", {eq("aaaa")}, "aa", "[aa|on accent@0.35][aa|on accent@0.35]"},
        {"one in three", {eq("aaa")}, "aa", "[aa|on accent@0.35][a]"},
        {"a line break is searched for",
         {eq("end\nnext")},
         "end\n",
         "[end\n|on accent@0.35][next]"},
        {"a line break is not a space", {eq("end next")}, "end\n", "[end next]"},
        {"inside a deleted run",
         {del("old words")},
         "WORD",
         "[old |deleted strike on deleted@0.1][word|deleted strike on accent@0.35]"
         "[s|deleted strike on deleted@0.1]"},
        {"across segments",
         {eq("The le"), ins("ase"), eq(" ends")},
         "lease",
         "[The ][le|on accent@0.35][ase|inserted underline on accent@0.35][ ends]"},
        {"over a number",
         {number(Op::inserted, "1,350")},
         "350",
         "[1,|inserted underline bold on amber][350|inserted underline bold on accent@0.35]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(redlineText(c.segments, Row::Role::changed, kAllOps, c.search)),
                  c.styled);
    }
}

// The runs are changed in place: one run of 11 characters becomes 6 plain and 5 highlighted ones,
// and the text keeps its own case.
TEST(RedlineText, HighlightsPlainTextInPlace) {
    StyledRuns plain;
    plain.append("Total lease", {});
    highlightMatches(plain, u"LEASE");
    EXPECT_EQ(describe(plain), "[Total ][lease|on accent@0.35]");
}

TEST(RedlineText, SpokenSegments) {
    struct Case {
        const char* name;
        QList<Segment> segments;
        QString spoken;
    };
    // An inserted or deleted segment is trimmed of spaces and tabs and wrapped as " inserted: new;
    // ". The wrapping brings its own outer spaces, which is why doubled spaces appear beside equal
    // text and between neighbours. A segment of spaces alone is still announced, with nothing
    // after the colon.
    const Case cases[] = {
        {"empty list", {}, ""},
        {"equal runs run together", {eq("The "), eq("lease")}, "The lease"},
        {"an insertion of spaces", {ins("   ")}, " inserted: ; "},
        {"equal, deleted, inserted", kChangedRow, "The  deleted: old;  inserted: new;  lease"},
        {"words trimmed, line breaks kept", {del(" \tten\n")}, " deleted: ten\n; "},
        {"numbers read as words", {number(Op::inserted, " 1,350")}, " inserted: 1,350; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spokenSegments(c.segments), c.spoken);
    }
}
