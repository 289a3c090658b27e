/*
 * Pins down how text is cut into tokens and how tokens are turned into the keys that decide
 * whether two texts are the same. Hand-written tables give the exact lead, text and kind expected,
 * while random texts are compared with a second tokenization that runs the bare expression through
 * ICU. Many checks rest on one property: the leads and texts of the tokens, joined in order, give
 * back the input without its trailing white space. The tests share constants and helper functions
 * but no changing state, so they can run in any order.
 */
#include "TokenPrinters.h"
#include "base/Errors.h"
#include "compare/Tokenizer.h"
#include "text/Text.h"

#include <QSet>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <thread>
#include <unicode/regex.h>
#include <unicode/utext.h>

using namespace vellumet;

namespace {

constexpr Token::Kind kWord = Token::Kind::word();
constexpr Token::Kind kPunct = Token::Kind::punctuation();
// The number kinds share one case of Token::Kind and differ in the NumberKind inside, so comparing
// two kinds has to look at both parts.
constexpr Token::Kind kDate = Token::Kind::number(NumberKind::date);
constexpr Token::Kind kAmount = Token::Kind::number(NumberKind::amount);
constexpr Token::Kind kPercent = Token::Kind::number(NumberKind::percent);
constexpr Token::Kind kNumber = Token::Kind::number(NumberKind::number);

// One row of an expected token list, with the lead first, as the eye meets it in the text. Token
// itself is initialised text first, and both fields are strings, so a swapped pair would still
// compile.
struct Expected {
    const char16_t* lead;
    const char16_t* text;
    Token::Kind kind;
};

// Builds the tokens a row list describes and puts each text and lead into the order Token wants.
QList<Token> made(std::initializer_list<Expected> expected) {
    QList<Token> out;
    for (const Expected& e : expected)
        out.append(Token{QString::fromUtf16(e.text), QString::fromUtf16(e.lead), e.kind});
    return out;
}

// The tokens as the expression alone finds them: every match from left to
// right, the kind from the first capture group that took part.
QList<Token> referenceTokens(const QString& text) {
    // ICU calls do nothing once the status holds a failure, so a single check after the loop
    // covers every call made with it.
    UErrorCode status = U_ZERO_ERROR;
    // This constructor refers to the characters of `text` without copying them, and false says
    // they need not end in a null. The matcher in turn refers to `input`, so both must outlive it;
    // the order of declaration sees to that for `input`.
    const icu::UnicodeString input(false, reinterpret_cast<const UChar*>(text.utf16()),
                                   int32_t(text.size()));
    std::unique_ptr<icu::RegexMatcher> m(Tokenizer::expression().matcher(input, status));
    // Indexed by capture group less one, so the order must follow the groups of the expression:
    // group 1 is a date, group 5 a word.
    const Token::Kind kinds[] = {kDate, kAmount, kPercent, kNumber, kWord};
    QList<Token> out;
    qsizetype previousEnd = 0;
    // A failing find also returns false and ends the loop like the end of the text; the status
    // check below tells the two apart.
    while (m->find(status)) {
        const qsizetype start = m->start(status);
        const qsizetype end = m->end(status);
        // The lead is whatever lies between the last match and this one. In "a, b" the matches
        // start at 0, 1 and 3, so "b" gets the single space at 2 as its lead, and the comma, which
        // follows "a" directly, gets an empty one.
        Token t{text.sliced(start, end - start), text.sliced(previousEnd, start - previousEnd),
                kPunct};
        for (int32_t g = 1; g <= 5; ++g) {
            // ICU gives -1 as the start of a group that took no part. When that holds for all
            // five, the token keeps the punctuation kind it began with.
            if (m->start(g, status) >= 0) {
                t.kind = kinds[g - 1];
                break;
            }
        }
        out.append(t);
        previousEnd = end;
    }
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    return out;
}

// Rebuilds the text the tokens came from. White space after the last token is in no lead, so
// callers compare with a text that has it removed.
QString joined(const QList<Token>& tokens) {
    QString out;
    for (const Token& t : tokens)
        out += t.lead + t.text;
    return out;
}

// Unicode has no white space beyond the Basic Multilingual Plane, so looking at one UTF-16 unit at
// a time is enough. A text of white space alone becomes empty, which is also what joining no
// tokens gives.
QString withoutTrailingWhiteSpace(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text::isWhiteSpace(text[end - 1].unicode()))
        --end;
    return text.left(end);
}

// Gives one key per token in text order, empty keys included, so that positions in the result line
// up with the tokens.
QStringList keys(const QString& text, const CompareOptions& options) {
    QStringList out;
    for (const Token& t : Tokenizer::tokens(text))
        out.append(comparisonKey(t, options));
    return out;
}

} // namespace

// Each row is checked three ways: as token values, as exact code points, and by joining the tokens
// back into the text.
TEST(Tokenizer, CutsTexts) {
    struct Case {
        const char* name;
        const char16_t* text;
        QList<Token> tokens;
    };
    const Case cases[] = {
        {"sentence with an amount", u"The rent is $1,200.50 per month",
         made({{u"", u"The", kWord},
               {u" ", u"rent", kWord},
               {u" ", u"is", kWord},
               {u" ", u"$1,200.50", kAmount},
               {u" ", u"per", kWord},
               {u" ", u"month", kWord}})},
        {"empty", u"", {}},
        {"white space only", u" \t\n\u00A0\u2028", {}},
        {"trailing white space belongs to no token", u"\tend  \n", made({{u"\t", u"end", kWord}})},
        {"leads keep line breaks and no-break spaces", u"a\n\tb\u00A0c\u000Bd",
         made({{u"", u"a", kWord},
               {u"\n\t", u"b", kWord},
               {u"\u00A0", u"c", kWord},
               {u"\u000B", u"d", kWord}})},
        // Dates.
        {"slashed date", u"12/31/2024", made({{u"", u"12/31/2024", kDate}})},
        {"ISO date", u"2024-12-31", made({{u"", u"2024-12-31", kDate}})},
        {"mixed separators, short year", u"14.03-24", made({{u"", u"14.03-24", kDate}})},
        {"month and day first", u"March 3, 2024", made({{u"", u"March 3, 2024", kDate}})},
        {"abbreviation, ordinal", u"Sept. 3rd 2024", made({{u"", u"Sept. 3rd 2024", kDate}})},
        {"any letter case", u"DEC 25 2024", made({{u"", u"DEC 25 2024", kDate}})},
        {"day of month", u"3rd of March, 2024", made({{u"", u"3rd of March, 2024", kDate}})},
        {"day first", u"5 June 2024", made({{u"", u"5 June 2024", kDate}})},
        {"month and year is no date", u"March 2024",
         made({{u"", u"March", kWord}, {u" ", u"2024", kNumber}})},
        {"month and day is no date", u"March 3",
         made({{u"", u"March", kWord}, {u" ", u"3", kNumber}})},
        {"month name inside a word", u"Summary 3, 2024",
         made({{u"", u"Summary", kWord},
               {u" ", u"3", kNumber},
               {u"", u",", kPunct},
               {u" ", u"2024", kNumber}})},
        {"long s folds to s", u"\u017Fept 3 2024", made({{u"", u"\u017Fept 3 2024", kDate}})},
        // Amounts.
        {"scale word", u"$10k", made({{u"", u"$10k", kAmount}})},
        {"code, space, scale", u"USD 12 million", made({{u"", u"USD 12 million", kAmount}})},
        {"euro", u"\u20AC5K", made({{u"", u"\u20AC5K", kAmount}})},
        {"code after", u"1,200 EUR", made({{u"", u"1,200 EUR", kAmount}})},
        {"dollars", u"40 dollars", made({{u"", u"40 dollars", kAmount}})},
        {"codes keep their letter case", u"40 Dollars usd 5",
         made({{u"", u"40", kNumber},
               {u" ", u"Dollars", kWord},
               {u" ", u"usd", kWord},
               {u" ", u"5", kNumber}})},
        {"scale ends at a word boundary", u"$5 more",
         made({{u"", u"$5", kAmount}, {u" ", u"more", kWord}})},
        {"scale without currency", u"10k", made({{u"", u"10", kNumber}, {u"", u"k", kWord}})},
        // Percentages.
        {"percent sign", u"12.5%", made({{u"", u"12.5%", kPercent}})},
        {"percent word", u"12 percent", made({{u"", u"12 percent", kPercent}})},
        {"percent word in lower case only", u"12 Percent",
         made({{u"", u"12", kNumber}, {u" ", u"Percent", kWord}})},
        // Numbers.
        {"grouped", u"1,234", made({{u"", u"1,234", kNumber}})},
        {"bad group", u"1,23",
         made({{u"", u"1", kNumber}, {u"", u",", kPunct}, {u"", u"23", kNumber}})},
        {"decimal, ordinal", u"1,234.5 3rd",
         made({{u"", u"1,234.5", kNumber}, {u" ", u"3rd", kNumber}})},
        {"digits then letters", u"123abc", made({{u"", u"123", kNumber}, {u"", u"abc", kWord}})},
        {"other decimal digits", u"\u0663\u0664", made({{u"", u"\u0663\u0664", kNumber}})},
        // Words and punctuation.
        {"apostrophes", u"don\u2019t O'Neil 'n'",
         made({{u"", u"don\u2019t", kWord},
               {u" ", u"O'Neil", kWord},
               {u" ", u"'", kPunct},
               {u"", u"n", kWord},
               {u"", u"'", kPunct}})},
        {"marks, other numbers, underscores", u"cafe\u0301 \u216B x_1",
         made({{u"", u"cafe\u0301", kWord}, {u" ", u"\u216B", kWord}, {u" ", u"x_1", kWord}})},
        {"one scalar per punctuation mark", u"(\U0001F44D)!",
         made({{u"", u"(", kPunct},
               {u"", u"\U0001F44D", kPunct},
               {u"", u")", kPunct},
               {u"", u"!", kPunct}})},
        {"zero width space is no white space", u"a\u200Bb",
         made({{u"", u"a", kWord}, {u"", u"\u200B", kPunct}, {u"", u"b", kWord}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf16(c.text);
        const QList<Token> tokens = Tokenizer::tokens(text);
        // Equality of tokens accepts canonically equal texts, so this alone would miss a tokenizer
        // that composed "e" and U+0301 into U+00E9. It does not stop the test, hence the loop
        // below runs only to the shorter of the two lists.
        EXPECT_EQ(tokens, c.tokens);
        // Exact texts, not only canonically equal ones.
        for (qsizetype i = 0; i < std::min(tokens.size(), c.tokens.size()); ++i) {
            EXPECT_EQ(tokens[i].text.toUcs4(), c.tokens[i].text.toUcs4());
            EXPECT_EQ(tokens[i].lead.toUcs4(), c.tokens[i].lead.toUcs4());
        }
        // Catches characters that were lost, doubled or moved.
        EXPECT_EQ(joined(tokens), withoutTrailingWhiteSpace(text));
    }
}

// Words that can begin no number are matched without the month names; the
// result must be what the whole expression gives everywhere.
TEST(Tokenizer, AgreesWithTheExpressionOnMixedTexts) {
    // Pieces that begin or break dates, amounts, percentages and numbers,
    // separated by '|'.
    const QStringList pieces =
        QString::fromUtf16(u"March|mar|Ma|ju|jan|Feb|APR|may|July|aug|sep|Sept|Oct|nov|Dec|"
                           u"made|section|Mayday|june.|DECEMBER|seP|days|Of|Percent|usd|EUR |)|;|:|"
                           u"\u017F|of|3|12|2024|3rd|st| 3, 2024| 14th 2024|5 of |, |.|-|/| |  |"
                           u"\n|\t|\u00A0|$|\u20AC|USD|US|EU|GB|GBP|Us|k|m|million|dollars|%|"
                           u"percent|'|\u2019|\u0301|\u00E9|_|x|q|\u65E5\u672C|\U0001F600|"
                           u"\u0663|1,234|12.5|\u200B|\u000B|\u0085")
            .split(u'|');
    // The fixed seed repeats the same texts on every run with a given standard library. The
    // distributions may give other values with another library.
    std::mt19937 random(20240314);
    // Both bounds are included, hence the size less one.
    std::uniform_int_distribution<qsizetype> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 14);
    for (int i = 0; i < 3000; ++i) {
        QString text;
        // Pieces are joined with nothing between them, so that they form tokens together: "12.5"
        // followed by "%" makes a percentage that neither holds alone.
        for (int n = length(random); n > 0; --n)
            text += pieces[pick(random)];
        SCOPED_TRACE(text.toStdString());
        const QList<Token> tokens = Tokenizer::tokens(text);
        // Stops at the first text that differs, and the trace above prints that text.
        ASSERT_EQ(tokens, referenceTokens(text));
        ASSERT_EQ(joined(tokens), withoutTrailingWhiteSpace(text));
    }
}

// Runs this long exhaust ICU's backtracking stack; the rest of the text must
// still be tokenized, and the run itself cut into few long tokens.
TEST(Tokenizer, KeepsEveryPartOfVeryLongRuns) {
    // Fixes only the kind of the first token. Where a long run is cut is left open, and just the
    // number of tokens is bounded.
    struct Case {
        QString text;
        Token::Kind first;
    };
    // The runs are 200,000 spaces, as many digits, and a word and a grouped number of 1,200,001
    // characters each. The word, for instance, is one "a" and 600,000 times two characters.
    const Case cases[] = {
        {"1" + QString(200000, ' ') + "tail", kNumber},
        {QString(200000, '7') + " tail", kNumber},
        {"a" + QString("'b").repeated(600000) + " tail", kWord},
        {"1" + QString(",000").repeated(300000) + " tail", kNumber},
    };
    for (const Case& c : cases) {
        const QList<Token> tokens = Tokenizer::tokens(c.text);
        // Must stop the test here, because first() and last() below need a list that is not empty.
        ASSERT_FALSE(tokens.isEmpty());
        EXPECT_EQ(tokens.first().kind, c.first);
        // One token per character would give more than 200,000 for the run of digits, far above
        // this bound.
        EXPECT_LT(tokens.size(), 1000);
        EXPECT_EQ(tokens.last().text, "tail");
        // These texts end in "tail", so there is no trailing white space to take off first.
        EXPECT_EQ(joined(tokens), c.text);
    }
}

TEST(Tokenizer, RunsOnSeveralThreadsAtOnce) {
    const QString text =
        QString("On March 3, 2024 the rent rose 12.5% to $1,200.50 (don\u2019t ask). ")
            .repeated(50);
    // Computed before any thread starts and only read afterwards, so the threads can share it
    // without a lock.
    const QList<Token> expected = Tokenizer::tokens(text);
    std::vector<std::thread> threads;
    std::atomic<int> mismatches = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // The four threads make 80 comparisons in all. They only count mismatches, and the
            // expectation itself runs on the test's own thread.
            for (int i = 0; i < 20; ++i)
                if (Tokenizer::tokens(text) != expected)
                    ++mismatches;
        });
    // The threads hold references to the locals above, and destroying a thread that was not joined
    // ends the program, so all are joined before the count is read.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(mismatches, 0);
}

// Curly, low and reversed quotes and the prime signs become the plain ASCII quotes, while angle
// quotes stay. A following mark counts for its own quote only: of the two U+2019 in the marked
// row, the first is kept and the second folded.
TEST(Tokenizer, FoldsQuotes) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"\u2018a\u2019 \u201Ab\u201B", u"'a' 'b'"},
        {u"\u201Cq\u201D \u201Er\u201F", u"\"q\" \"r\""},
        {u"5\u2032 3\u2033", u"5' 3\""},
        {u"plain 'text\"", u"plain 'text\""},
        {u"", u""},
        // A quote carrying a mark is another character.
        {u"\u2019\u0301 x\u2019", u"\u2019\u0301 x'"},
        {u"\u00AB\u00BB\u2039", u"\u00AB\u00BB\u2039"},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        SCOPED_TRACE(in.toStdString());
        EXPECT_EQ(foldQuotes(in).toUcs4(), QString::fromUtf16(c.out).toUcs4());
    }
    const QString unchanged = "no quotes here";
    // Equal pointers show that a text with nothing to fold comes back sharing its buffer, without
    // a copy being made.
    EXPECT_EQ(foldQuotes(unchanged).constData(), unchanged.constData());
}

TEST(Tokenizer, KeysUnderTheOptions) {
    const CompareOptions defaults;
    const CompareOptions caseless{.ignoreCase = true};
    // White space is ignored by default, which is why the "defaults" row expects "$5" without the
    // two spaces before it. Making leads count therefore means setting this field to false.
    const CompareOptions spaced{.ignoreWhitespace = false};
    const CompareOptions unpunctuated{.ignorePunctuation = true};
    struct Case {
        const char* name;
        const char16_t* text;
        CompareOptions options;
        QStringList keys;
    };
    const Case cases[] = {
        {"defaults: texts with quotes folded",
         u"\u201CDon\u2019t\u201D,  $5",
         defaults,
         {"\"", "Don't", "\"", ",", "$5"}},
        {"canonical form", u"cafe\u0301", defaults, {QString::fromUtf16(u"caf\u00E9")}},
        {"lower case",
         u"Rent \u00C9T\u00C9",
         caseless,
         {"rent", QString::fromUtf16(u"\u00E9t\u00E9")}},
        {"lower case in the root locale", u"\u0130", caseless, {QString::fromUtf16(u"i\u0307")}},
        {"leads join the key", u"a  b\nc\u00A0d\te", spaced, {"a", "  b", "\nc", " d", "\te"}},
        {"leads are kept as written, texts are folded",
         u"x \u2019Tis",
         {.ignoreCase = true, .ignoreWhitespace = false},
         {"x", " '", "tis"}},
        {"punctuation has the empty key", u"a, b\u2019", unpunctuated, {"a", "", "b", ""}},
        {"with every option",
         u"One,\u00A0Two",
         {.ignoreCase = true, .ignoreWhitespace = false, .ignorePunctuation = true},
         {"one", "", " two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList got = keys(QString::fromUtf16(c.text), c.options);
        EXPECT_EQ(got, c.keys);
        for (qsizetype i = 0; i < std::min(got.size(), c.keys.size()); ++i)
            EXPECT_EQ(got[i].toUcs4(), c.keys[i].toUcs4());
    }
}

// Two texts count as the same when their lists of keys, without the empty ones, are equal in order
// and length.
TEST(Tokenizer, KeysDecideWhatIsTheSame) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        CompareOptions options;
        bool same;
    };
    // With leads counting, "a\nword" gives "a" and "\nword" but "a word" gives "a" and " word", so
    // they differ. The no-break space turns into a plain space, so that row is the same.
    const Case cases[] = {
        {u"don\u2019t", u"don't", {}, true},
        {u"Rent", u"rent", {}, false},
        {u"Rent", u"rent", {.ignoreCase = true}, true},
        {u"a  word", u"a word", {}, true},
        {u"a  word", u"a word", {.ignoreWhitespace = false}, false},
        {u"a\nword", u"a word", {.ignoreWhitespace = false}, false},
        {u"a\u00A0word", u"a word", {.ignoreWhitespace = false}, true},
        {u"a\u2000word", u"a\u2002word", {.ignoreWhitespace = false}, true}, // canonical spaces
        {u"cafe\u0301", u"caf\u00E9", {}, true},
        {u"a, b", u"a b", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.a).toStdString());
        QStringList a = keys(QString::fromUtf16(c.a), c.options);
        // QString() compares equal to every empty string, so this drops all empty keys.
        a.removeAll(QString());
        QStringList b = keys(QString::fromUtf16(c.b), c.options);
        b.removeAll(QString());
        EXPECT_EQ(a == b, c.same);
    }
    // "a, b" gives "a", "" and "b". Once the empty key is gone, the list equals that of "a b",
    // which has no punctuation and needs no removal.
    QStringList unpunctuated = keys("a, b", {.ignorePunctuation = true});
    unpunctuated.removeAll(QString());
    EXPECT_EQ(unpunctuated, keys("a b", {.ignorePunctuation = true}));
    // A word's key is never empty, even when it is all marks.
    EXPECT_EQ(keys(QString::fromUtf16(u"\u0301"), {.ignoreCase = true, .ignorePunctuation = true})
                  .value(0)
                  .size(),
              1);
}

TEST(Tokenizer, TokenValues) {
    const Token composed{QString::fromUtf16(u"caf\u00E9"), " ", kWord};
    const Token decomposed{QString::fromUtf16(u"cafe\u0301"), " ", kWord};
    EXPECT_EQ(composed, decomposed);
    // Equal tokens must hash alike, or hash containers would fail to find them, so the hash has to
    // treat both spellings of the accented letter as one.
    EXPECT_EQ(qHash(composed), qHash(decomposed));
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_NE(composed, (Token{composed.text, "", kWord}));
    EXPECT_NE(composed, (Token{composed.text, " ", kPunct}));

    EXPECT_EQ(kDate, Token::Kind::number(NumberKind::date));
    EXPECT_NE(kDate, kAmount);
    EXPECT_NE(kWord, kPunct);
    // The set drops duplicates, so a size of six means that no two kinds share a hash.
    const QSet<size_t> hashes = {qHash(kWord),   qHash(kPunct),   qHash(kDate),
                                 qHash(kAmount), qHash(kPercent), qHash(kNumber)};
    EXPECT_EQ(hashes.size(), 6);

    // The answer comes from the kind and not from the text: "five" is a word here and so has no
    // number kind.
    EXPECT_EQ((Token{"5%", "", kPercent}.numberKind()), NumberKind::percent);
    EXPECT_EQ((Token{"five", "", kWord}.numberKind()), std::nullopt);
    EXPECT_EQ((Token{".", "", kPunct}.numberKind()), std::nullopt);
}

TEST(Tokenizer, NumberKinds) {
    // Both arrays follow the order of allNumberKinds, which starts with the amount. The capture
    // groups used in referenceTokens start with the date, so the two orders must not be mixed up.
    const char* raws[] = {"amount", "date", "percent", "number"};
    const char* labels[] = {"Amount", "Date", "Percent", "Number"};
    // Stops the test if the count differs, since the loop reads exactly four entries.
    ASSERT_EQ(allNumberKinds().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const NumberKind k = allNumberKinds()[i];
        EXPECT_EQ(rawValue(k), raws[i]);
        EXPECT_EQ(label(k), labels[i]);
        EXPECT_EQ(parseNumberKind(QString::fromLatin1(raws[i])), k);
        EXPECT_EQ(decodeNumberKind(encode(k)), k);
    }
    EXPECT_EQ(allNumberKinds()[0], NumberKind::amount);
    // Parsing minds letter case, so the label "Date" is not accepted in place of the raw value
    // "date". Unknown text gives no value here, whereas decoding JSON throws, both for an unknown
    // string and for a value that is not a string.
    EXPECT_EQ(parseNumberKind(u"Date"), std::nullopt);
    EXPECT_EQ(parseNumberKind(u""), std::nullopt);
    EXPECT_THROW(decodeNumberKind(QJsonValue("money")), DecodingError);
    EXPECT_THROW(decodeNumberKind(QJsonValue(1)), DecodingError);
}
