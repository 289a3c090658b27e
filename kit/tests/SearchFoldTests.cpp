/*
 * Checks searching that ignores case and diacritics but reports ranges of the original text.
 * searchFold gives the folded text with a map back to original positions, originalRange turns a
 * folded range into an original one, and foldedMatches is tested for the two working together.
 * Positions are UTF-16 code units throughout.
 */
#include "TestPrinters.h"
#include "text/SearchFold.h"

#include <gtest/gtest.h>

using namespace vellumet::text;

namespace {

// Each match as the original characters it covers, in brackets.
QString matched(const QString& text, const QString& search) {
    QString out;
    for (const TextRange& r : foldedMatches(text, search))
        out += "[" + text.mid(r.begin, r.length()) + "]";
    return out;
}

} // namespace

TEST(SearchFold, FoldsCaseAndDiacriticsWithAMapBack) {
    struct Case {
        const char* name;
        const char16_t* in;
        const char16_t* folded;
        // One entry for each folded unit, giving where its original character starts, and a last
        // entry with the original length. In the sharp s case both folded letters map to 4 and the
        // closing entry is 6, the length of the input.
        QList<qsizetype> origin;
    };
    const Case cases[] = {
        {"ascii", u"AbC", u"abc", {0, 1, 2, 3}},
        {"sharp s grows", u"Stra\u00DFe", u"strasse", {0, 1, 2, 3, 4, 4, 5, 6}},
        {"capital sharp s", u"\u1E9E", u"ss", {0, 0, 1}},
        {"composed accent", u"R\u00E9", u"re", {0, 1, 2}},
        {"combining accent dropped", u"Re\u0301s", u"res", {0, 1, 3, 4}},
        {"outside the BMP", u"\U00010400x", u"\U00010428x", {0, 0, 2, 3}},
        {"dotted capital I", u"\u0130", u"i", {0, 1}},
        {"ligature folds to two letters", u"\uFB01", u"fi", {0, 0, 1}},
        {"empty", u"", u"", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FoldedText f = searchFold(QString::fromUtf16(c.in));
        EXPECT_EQ(f.text, QString::fromUtf16(c.folded));
        EXPECT_EQ(f.origin, c.origin);
    }
}

TEST(SearchFold, MatchesLandOnOriginalCharacters) {
    struct Case {
        const char* name;
        const char16_t* text;
        const char16_t* search;
        const char16_t* matches;
    };
    const Case cases[] = {
        {"sharp s against double s", u"Die Stra\u00DFe", u"STRASSE", u"[Stra\u00DFe]"},
        {"double s against sharp s", u"STRASSE", u"stra\u00DFe", u"[STRASSE]"},
        {"half of a sharp s", u"Stra\u00DFe", u"stras", u""},
        {"accent kept inside the match", u"Re\u0301sume\u0301!", u"resume",
         u"[Re\u0301sume\u0301]"},
        {"composed against decomposed", u"R\u00E9sum\u00E9", u"re\u0301sume\u0301",
         u"[R\u00E9sum\u00E9]"},
        {"outside the BMP", u"a\U00010400b\U00010400", u"\U00010428b", u"[\U00010400b]"},
        {"never overlapping", u"aaaa", u"aa", u"[aa][aa]"},
        {"one of three", u"aaa", u"aa", u"[aa]"},
        {"sharp s, then double s", u"\u00DFss", u"ss", u"[\u00DF][ss]"},
        {"a cut skipped, then a whole match", u"s\u00DF", u"ss", u"[\u00DF]"},
        {"only a mark", u"e\u0301", u"\u0301", u""},
        {"empty search", u"abc", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matched(QString::fromUtf16(c.text), QString::fromUtf16(c.search)),
                  QString::fromUtf16(c.matches));
    }
}

TEST(SearchFold, RangesCuttingAScalarHaveNoOriginal) {
    const FoldedText f = searchFold(u"a\u00DFb");
    // The folded text is "assb" with origins 0, 1, 1, 2, 3. The range 1 to 3 covers both letters
    // of the sharp s and maps to 1 to 2; ending or starting at 2 would split it. An empty range
    // and one past the end give nullopt as well.
    EXPECT_EQ(f.originalRange(1, 3), (TextRange{.begin = 1, .end = 2}));
    EXPECT_EQ(f.originalRange(1, 2), std::nullopt);
    EXPECT_EQ(f.originalRange(2, 4), std::nullopt);
    EXPECT_EQ(f.originalRange(0, 4), (TextRange{.begin = 0, .end = 3}));
    EXPECT_EQ(f.originalRange(2, 2), std::nullopt);
    EXPECT_EQ(f.originalRange(3, 9), std::nullopt);
}
