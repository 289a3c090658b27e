/*
 * Checks the sentences a summary gives for a group of changes. Each case builds a change by hand
 * with its texts, segments and number changes, passes it to the summarizer together with proposed
 * names and a fixed noun list, and compares the whole line. A usable name gives "The late fee:
 * from 5% to 6%"; otherwise the value is quoted with a few words around it. Other tests cover
 * negations, which can add a note to such a line, and the plain line used without values.
 */
#include "SummaryTestSupport.h"

#include <gtest/gtest.h>

using namespace vellumet;

namespace {

using CS = ChangeSummarizer;

// One row of the table: a label for failure messages, the change to describe, the names proposed
// for its values in the order of the values, and the whole expected sentence.
struct LineCase {
    const char* row;
    Change lead;
    QStringList names;
    QString line;
};

// One value changed inside otherwise equal text.
Change oneValue(const QString& before, const QString& old, const QString& now,
                const QString& after) {
    // The changed segments carry the space before them, so the equal segment in front is trimmed:
    // "within " with 4 and 5 gives "within", " 4" removed and " 5" added. The full texts keep the
    // space as passed in.
    return edited(
        0, before + old + after, before + now + after,
        {same(before.trimmed()), removed(" " + old, true), added(" " + now, true), same(after)},
        {value(old, now)});
}

TEST(SummaryLines, ValuesLines) {
    // Five values without other words between them, so each excerpt takes its neighbours from the
    // values themselves.
    const QString rates = "Rates 1% 2% 3% 4% 5% apply";
    Change five = edited(0, rates, "Rates 6% 7% 8% 9% 10% apply", {same("Rates")},
                         {value("1%", "6%"), value("2%", "7%"), value("3%", "8%"),
                          value("4%", "9%"), value("5%", "10%")});
    // Each value follows a different noun, so each can have a name of its own. The single equal
    // segment doesn't show the edit; the number changes do.
    const Change twoValues =
        edited(0, "A fee of 5% and a rent of $40.", "A fee of 6% and a rent of $50.",
               {same("A fee of 5% and a rent of $40.")}, {value("5%", "6%"), value("$40", "$50")});
    // Both values follow the word "fee", so the same name is proposed twice and can't tell them
    // apart.
    const Change sameName = edited(
        0, "The fee of 5% and the fee of $40.", "The fee of 6% and the fee of $50.",
        {same("The fee of 5% and the fee of $40.")}, {value("5%", "6%"), value("$40", "$50")});
    // A "not" is added along with the new amount, so the line has to report a change of meaning as
    // well as a value.
    const Change tenant = edited(0, "The tenant shall pay $500.", "The tenant shall not pay $600.",
                                 {same("The tenant shall"), added(" not"), same(" pay"),
                                  removed(" $500", true), added(" $600", true), same(".")},
                                 {value("$500", "$600")});
    // A word other than the value changes too, "fee" to "charge", which the line must mention.
    const Change reworded = edited(0, "A late fee of 5% applies.", "A late charge of 6% applies.",
                                   {same("A late"), removed(" fee"), added(" charge"), same(" of"),
                                    removed(" 5%", true), added(" 6%", true), same(" applies.")},
                                   {value("5%", "6%")});
    // No old value: the 30 is found in the new text alone, so the line quotes one excerpt instead
    // of a pair.
    Change addedDays = edited(0, "Payment is due within days.", "Payment is due within 30 days.",
                              {same("Payment is due within"), added(" 30", true), same(" days.")},
                              {value(std::nullopt, "30")});
    // No new value: the 5% is gone from the revised text, and so is the wording around it.
    Change removedFee =
        edited(0, "A late fee of 5% applies.", "No fee applies.", {}, {value("5%", std::nullopt)});

    // An excerpt here holds up to two words before the value and one after it: "A late fee of 5%
    // applies." gives "fee of 5% applies". It ends early at a clause word, so "5% and a rent"
    // stops at 5%. With five values, three are quoted and the other 5 - 3 = 2 are counted. "The
    // charge" is unusable as a name for a text that never says it, and a name is also left unused
    // where a value was added.
    const QList<LineCase> cases = {
        {"named value", lateFee(), {"late fee"}, "The late fee: from 5% to 6%."},
        {"no names: excerpts, filler word taken, full stop trimmed",
         lateFee(),
         {},
         "\u201Cfee of 5% applies\u201D \u2192 \u201Cfee of 6% applies\u201D."},
        {"unusable name",
         lateFee(),
         {"the charge"},
         "\u201Cfee of 5% applies\u201D \u2192 \u201Cfee of 6% applies\u201D."},
        {"added value", addedDays, {}, "Added \u201Cwithin 30 days\u201D."},
        {"added value, named", addedDays, {"payment"}, "Added \u201Cwithin 30 days\u201D."},
        {"removed value, named", removedFee, {"late fee"}, "The late fee: 5% removed."},
        {"a clause word ends the excerpt",
         oneValue("", "4%", "5%", " and a fee"),
         {},
         "\u201C4%\u201D \u2192 \u201C5%\u201D."},
        {"a unit and a rate word",
         oneValue("within ", "4", "5", " days per week"),
         {},
         "\u201Cwithin 4 days per\u201D \u2192 \u201Cwithin 5 days per\u201D."},
        {"five values: three parts and a count",
         five,
         {},
         "\u201CRates 1% 2%\u201D \u2192 \u201CRates 6% 7%\u201D; \u201C1% 2% 3%\u201D "
         "\u2192 \u201C6% 7% 8%\u201D; \u201C2% 3% 4%\u201D \u2192 \u201C7% 8% 9%\u201D; "
         "2 more values changed."},
        {"two values, both named",
         twoValues,
         {"fee", "rent"},
         "The fee: from 5% to 6%; the rent: from $40 to $50."},
        {"one name for two values: none used",
         twoValues,
         {"fee"},
         "\u201Cfee of 5%\u201D \u2192 \u201Cfee of 6%\u201D; \u201Crent of $40\u201D \u2192 "
         "\u201Crent of $50\u201D."},
        {"one name twice: only the last keeps it",
         sameName,
         {"fee", "the fee"},
         "\u201Cfee of 5%\u201D \u2192 \u201Cfee of 6%\u201D; the fee: from $40 to $50."},
        {"negation added before excerpts",
         tenant,
         {},
         "\u201Cnot\u201D added (The tenant shall not pay $600.); \u201Cpay $500\u201D \u2192 "
         "\u201Cpay $600\u201D."},
        {"wording changed",
         reworded,
         {},
         "\u201Cfee of 5% applies\u201D \u2192 \u201Ccharge of 6% applies\u201D; with wording "
         "changes."},
    };
    for (const LineCase& c : cases) {
        // The lead is also the group's one change, so the whole line comes from it. The style is
        // values in every row, whether names or excerpts were used.
        const SummaryPoint p = CS::valuesPoint(c.lead, c.names, {c.lead}, testNouns());
        EXPECT_EQ(p.text, c.line) << c.row;
        EXPECT_EQ(p.style, SummaryPoint::Style::values) << c.row;
    }
}

// With a named value the negation follows it, while in the table's tenant row it comes before the
// excerpts. The note quotes the new text from near the added "no", and an ellipsis marks the words
// left out in front.
TEST(SummaryLines, NegationAfterANamedValueClosesTheLine) {
    const Change c = edited(
        0, "Late fee of 5% applies to all tenants", "Late fee of 6% applies to no tenants here",
        {same("Late fee of"), removed(" 5%", true), added(" 6%", true), same(" applies to"),
         removed(" all"), added(" no"), same(" tenants"), added(" here")},
        {value("5%", "6%")});
    EXPECT_EQ(CS::valuesPoint(c, {"late fee"}, {c}, testNouns()).text,
              "The late fee: from 5% to 6%; \u201Cno\u201D added (\u20266% applies to no "
              "tenants here).");
}

TEST(SummaryLines, NegationCountAndNote) {
    EXPECT_EQ(CS::negationCount("We don\u2019t, cannot and will NOT; nothing else"), 3);
    EXPECT_EQ(CS::negationCount("Notice: no-one"), 1);
    const Change removedNever =
        edited(0, "Rent is never due on the first day of each month",
               "Rent is due on the first day of each month",
               {same("Rent is"), removed(" never,"), same(" due on the first day of each month")});
    // A removed word is quoted from the old text, where it still stands. The comma in the segment
    // is dropped from the quoted word, and the long sentence is cut after "on".
    EXPECT_EQ(CS::negationNote(removedNever),
              "\u201Cnever\u201D removed (Rent is never due on\u2026)");
    const Change both = edited(0, "We do not pay", "We never pay",
                               {same("We do"), removed(" not"), added(" never")});
    // One negation goes and another comes, so the sentence is negative on both sides and there is
    // no note.
    EXPECT_EQ(CS::negationNote(both), std::nullopt);
}

// The text comes from the first change of the group alone, but the point lists the ids of both, 3
// and 7, in the order given.
TEST(SummaryLines, PlainLineIsTheLeadsSummary) {
    const Change a = edited(3, "The office closes at noon.", "The office closes at one.",
                            {same("The office closes at"), removed(" noon."), added(" one.")});
    const Change b = insertedParagraph(7, "A new paragraph");
    const SummaryPoint p = CS::plainPoint({a, b});
    EXPECT_EQ(p.text, a.summary());
    EXPECT_EQ(p.changes, (QList<int>{3, 7}));
    EXPECT_EQ(p.style, SummaryPoint::Style::plain);
}

} // namespace
