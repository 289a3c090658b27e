/*
 * Runs two texts through the tokenizer and the word diff and compares both results: the segments
 * to display and the list of changed numbers. Each row of the single test fixes one rule about
 * spaces, ignored differences or the pairing of numbers.
 */
#include "CompareTestSupport.h"
#include "compare/Tokenizer.h"
#include "compare/WordDiff.h"

#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::Comparer;

namespace {

using Op = Segment::Op;

// One comparison with its expected results. In a segment the flag after the text says whether it
// is a number. Equal segments carry the revised text and deleted ones the original.
struct WordCase {
    const char* name;
    QString oldText;
    QString newText;
    CompareOptions options;
    QList<Segment> segments;
    // Numbers within one edit are paired in order, and a surplus one has no partner: replacing "5
    // and 6" by "7" gives 5 to 7 and then 6 to nothing. The kind can come from the revised side,
    // so 5 to $7 is an amount.
    QList<NumberChange> numbers;
};

CompareOptions options(bool ignoreCase, bool ignoreWhitespace, bool ignorePunctuation) {
    CompareOptions o;
    o.ignoreCase = ignoreCase;
    o.ignoreWhitespace = ignoreWhitespace;
    o.ignorePunctuation = ignorePunctuation;
    return o;
}

} // namespace

// A token's leading space travels with it, so " 7" follows a deleted "5" without a separate space
// segment. The first segment drops its lead, which is why "  old" shows as "old" while the
// inserted "  new" after it keeps both spaces.
TEST(WordDiff, Segments) {
    const CompareOptions plain = options(false, false, false);
    // Whitespace is ignored along with punctuation here, so "Hello, world" and "Hello world"
    // become one equal segment spelled as in the revision.
    const CompareOptions noPunct = options(false, true, true);
    const WordCase cases[] = {
        {"changed number",
         "5 apples",
         "7 apples",
         plain,
         {{Op::deleted, "5", true}, {Op::inserted, " 7", true}, {Op::equal, " apples", false}},
         {{"5", "7", NumberKind::number}}},
        {"ignored comma in the original vanishes",
         "Hello, world",
         "Hello world",
         noPunct,
         {{Op::equal, "Hello world", false}},
         {}},
        {"ignored comma in the revision shows as equal",
         "Hello world",
         "Hello, world",
         noPunct,
         {{Op::equal, "Hello, world", false}},
         {}},
        {"line break in a lead becomes one space",
         "one\ntwo",
         "one\nthree",
         options(false, true, false),
         {{Op::equal, "one", false}, {Op::deleted, " two", false}, {Op::inserted, " three", false}},
         {}},
        {"first segment never starts with a space",
         "  old start",
         "  new start",
         plain,
         {{Op::deleted, "old", false},
          {Op::inserted, "  new", false},
          {Op::equal, " start", false}},
         {}},
        {"two numbers out, one in",
         "pay 5 and 6 now",
         "pay 7 now",
         plain,
         {{Op::equal, "pay", false},
          {Op::deleted, " 5", true},
          {Op::deleted, " and", false},
          {Op::deleted, " 6", true},
          {Op::inserted, " 7", true},
          {Op::equal, " now", false}},
         {{"5", "7", NumberKind::number}, {"6", std::nullopt, NumberKind::number}}},
        {"amount kind from the revision",
         "costs 5 today",
         "costs $7 today",
         plain,
         {{Op::equal, "costs", false},
          {Op::deleted, " 5", true},
          {Op::inserted, " $7", true},
          {Op::equal, " today", false}},
         {{"5", "$7", NumberKind::amount}}},
        {"punctuation is not glued apart",
         "end.",
         "end!",
         plain,
         {{Op::equal, "end", false}, {Op::deleted, ".", false}, {Op::inserted, "!", false}},
         {}},
        {"case ignored, revised spelling shown",
         "The Rent",
         "the rent",
         options(true, true, false),
         {{Op::equal, "the rent", false}},
         {}},
    };
    for (const WordCase& c : cases) {
        // Adds the row's name to failures below, as both checks share the same lines for all rows.
        SCOPED_TRACE(c.name);
        const WordDiff d =
            wordDiff(Tokenizer::tokens(c.oldText), Tokenizer::tokens(c.newText), c.options);
        EXPECT_EQ(d.segments, c.segments);
        EXPECT_EQ(d.numberChanges, c.numbers);
    }
}
