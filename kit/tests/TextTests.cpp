/*
 * Checks the Unicode helpers for text and UTF-8: character properties, trimming, splitting,
 * grapheme clusters, case and decoding. Tables with expected results cover the known edge cases.
 * Random input is then run through the helpers and through slower, simpler versions written out
 * here, which must give the same words or UTF-16 units. The UTF-8 sequence rule is further
 * compared with a second statement of the same rule over every lead byte from 0x80 up.
 */
#include "TestPrinters.h"
#include "text/Text.h"
#include "text/UTF8.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <unicode/uchar.h>
#include <utility>

using namespace vellumet::text;

namespace {

// The word walk as it was written first, scalar by scalar with a property
// look-up each: the oracle for the walk that tells ASCII apart on its own.
QStringList wordsScalarByScalar(QStringView s) {
    // Scalars that join the character before them: combining marks, the zero width joiner and
    // spacing marks. After a space they form one character with it, so they can't begin a word.
    const auto extendsCluster = [](char32_t c) {
        const auto gcb = u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
        return gcb == U_GCB_EXTEND || gcb == U_GCB_ZWJ || gcb == U_GCB_SPACING_MARK;
    };
    QStringList words;
    qsizetype i = 0;
    qsizetype wordStart = -1;
    while (i < s.size()) {
        // nextScalar moves i past the scalar it reads, so the start is kept first; a word ends
        // where the white space begins, not after it.
        const qsizetype at = i;
        if (isWhiteSpace(nextScalar(s, i))) {
            if (wordStart >= 0) {
                words.append(s.sliced(wordStart, at - wordStart).toString());
                wordStart = -1;
            }
            while (i < s.size()) {
                qsizetype j = i;
                if (!extendsCluster(nextScalar(s, j)))
                    break;
                i = j;
            }
        } else if (wordStart < 0) {
            wordStart = at;
        }
    }
    // A word that runs to the end has no white space to close it.
    if (wordStart >= 0)
        words.append(s.sliced(wordStart).toString());
    return words;
}

// The UTF-8 decode as it was written first, one appended unit at a time:
// the oracle for the decode that writes straight into its string.
QString decodedUnitByUnit(QByteArrayView bytes) {
    // Read as unsigned, because plain char may be signed and bytes from 0x80 up would then be
    // negative in the comparisons below.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b0 = p[i];
        if (b0 < 0x80) {
            out.append(QChar(char16_t(b0)));
            ++i;
            continue;
        }
        int need = 0;
        // The range allowed for the second byte. Some leads narrow it; later bytes have the full
        // range 0x80 to 0xBF.
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp = 0;
        // Two-byte leads begin at 0xC2, since 0xC0 and 0xC1 could only encode values below 0x80,
        // which fit in one byte.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            cp = b0 & 0x0F;
            // After 0xE0 a second byte below 0xA0 would encode a value under 0x800, which is too
            // long a form. After 0xED one above 0x9F would give a surrogate.
            lo = b0 == 0xE0 ? 0xA0 : 0x80;
            hi = b0 == 0xED ? 0x9F : 0xBF;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            cp = b0 & 0x07;
            // After 0xF0 a second byte below 0x90 would stay under 0x10000; after 0xF4 one above
            // 0x8F would go past U+10FFFF.
            lo = b0 == 0xF0 ? 0x90 : 0x80;
            hi = b0 == 0xF4 ? 0x8F : 0xBF;
        } else {
            // A continuation byte without a lead, or a byte no sequence begins with, is replaced
            // by itself, and reading goes on at the next byte.
            out.append(QChar(0xFFFD));
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n || p[j] < (k == 0 ? lo : 0x80) || p[j] > (k == 0 ? hi : 0xBF)) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x02 to 0x82
            // to 0x20AC, the euro sign.
            cp = (cp << 6) | (p[j] & 0x3F);
        }
        if (!ok) {
            // The part that was valid so far gives one replacement, and the byte that broke it is
            // read again as a new start. E2 82 41 becomes one replacement and "A", while ED A0 80
            // fails at its second byte and ends up as three.
            out.append(QChar(0xFFFD));
            i = j;
            continue;
        }
        // Values above the BMP need two UTF-16 units: U+1F600 becomes D83D DE00.
        if (cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i = j;
    }
    return out;
}

// The list is of unsigned char so that values such as 0xC3 can be written in braces without a
// narrowing error. It may hold zero bytes, which a string literal passed as const char* would end
// at.
QByteArray bytes(std::initializer_list<unsigned char> list) {
    QByteArray b;
    for (unsigned char c : list)
        b.append(char(c));
    return b;
}

const QString kReplacement = QString(QChar(0xFFFD));

} // namespace

TEST(TextProperties, ClassifiesScalars) {
    struct Case {
        char32_t c;
        bool spaceOrTab, whiteSpace, lineBreak, alphabetic, numeric, currency, punctuation;
    };
    // Each row gives the answers of all seven tests. A line break is white space but not a space
    // or tab, and a zero width space is neither. Digits of other scripts and fractions are
    // numeric, and ideographs are alphabetic.
    const Case cases[] = {
        {U' ', true, true, false, false, false, false, false},
        {U'\t', true, true, false, false, false, false, false},
        {U'\n', false, true, true, false, false, false, false},
        {U'\r', false, true, true, false, false, false, false},
        {0x00A0, true, true, false, false, false, false, false},   // no-break space
        {0x2003, true, true, false, false, false, false, false},   // em space
        {0x2028, false, true, true, false, false, false, false},   // line separator
        {0x0085, false, true, true, false, false, false, false},   // next line
        {0x200B, false, false, false, false, false, false, false}, // zero width space
        {U'a', false, false, false, true, false, false, false},
        {0x00E9, false, false, false, true, false, false, false},
        {0x4E2D, false, false, false, true, false, false, false},
        {U'7', false, false, false, false, true, false, false},
        {0x00BD, false, false, false, false, true, false, false}, // one half
        {0x0663, false, false, false, false, true, false, false}, // Arabic-Indic three
        {U'$', false, false, false, false, false, true, false},
        {0x20AC, false, false, false, false, false, true, false}, // euro
        {U'.', false, false, false, false, false, false, true},
        {0x201C, false, false, false, false, false, false, true}, // left double quote
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << uint32_t(c.c));
        EXPECT_EQ(isSpaceOrTab(c.c), c.spaceOrTab);
        EXPECT_EQ(isWhiteSpace(c.c), c.whiteSpace);
        EXPECT_EQ(isLineBreak(c.c), c.lineBreak);
        EXPECT_EQ(isAlphabetic(c.c), c.alphabetic);
        EXPECT_EQ(isNumeric(c.c), c.numeric);
        EXPECT_EQ(isCurrencySymbol(c.c), c.currency);
        EXPECT_EQ(isPunctuation(c.c), c.punctuation);
    }
}

TEST(TextScalars, AtEitherEndOfAText) {
    // A pair of surrogates is one scalar; a lone one reads as itself.
    struct Case {
        const char* name;
        QString text;
        char32_t first;
        char32_t last;
    };
    // An empty text gives 0 at both ends. The lone row begins with a low surrogate and ends with a
    // high one, so neither has a partner and each is returned as its own value.
    const Case cases[] = {
        {"empty", QString(), 0, 0},
        {"one letter", QStringLiteral("a"), U'a', U'a'},
        {"a pair at each end", QString::fromUcs4(U"\U0001F600ab\U00020000"), 0x1F600, 0x20000},
        {"lone surrogates", QString(QChar(0xDC00)) + u'x' + QChar(0xD800), 0xDC00, 0xD800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstScalar(c.text), c.first);
        EXPECT_EQ(lastScalar(c.text), c.last);
    }
}

TEST(TextProperties, Lowercase) {
    // Lower-case letters of any script, and the few lower-case marks; not
    // upper-case, uncased letters, digits or punctuation.
    for (char32_t c : {U'a', U'z', char32_t(0x00DF), char32_t(0x03C9), char32_t(0x0448),
                       char32_t(0x02B0), char32_t(0x0345)})
        EXPECT_TRUE(isLowercase(c)) << std::hex << uint32_t(c);
    // U+01C5 is a title-case letter and U+4E2D has no case, so being a letter that isn't
    // upper-case is not enough.
    for (char32_t c : {U'A', char32_t(0x01C5), char32_t(0x4E2D), U'7', U'-', U' '})
        EXPECT_FALSE(isLowercase(c)) << std::hex << uint32_t(c);
}

TEST(TextCanonical, EquivalentFormsShareAKey) {
    const QString composed = QStringLiteral("caf\u00E9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    // Makes sure the two strings really differ in their units; otherwise the equality checks below
    // would prove nothing.
    EXPECT_NE(composed, decomposed);
    EXPECT_EQ(canonical(decomposed), composed);
    EXPECT_TRUE(canonicallyEqual(composed, decomposed));
    EXPECT_FALSE(canonicallyEqual(QStringLiteral("cafe"), composed));
    // Canonical reordering of combining marks.
    EXPECT_TRUE(canonicallyEqual(QStringLiteral("a\u0323\u0307"), QStringLiteral("a\u0307\u0323")));
    // Compatibility forms are not canonical equivalents.
    EXPECT_FALSE(canonicallyEqual(QStringLiteral("\uFB01"), QStringLiteral("fi")));
    EXPECT_EQ(canonical(QString()), QString());
    // A text already in NFC is its own key, shared rather than copied.
    EXPECT_EQ(canonical(composed).constData(), composed.constData());
    // The overload for a view must give the same key as the one for a string.
    EXPECT_EQ(canonical(QStringView(decomposed)), composed);
}

TEST(TextTrim, TwoSets) {
    struct Case {
        const char16_t* in;
        const char16_t* spacesAndTabs;
        const char16_t* whiteSpace;
    };
    // The narrower set includes the no-break space and the em space but stops at a line end, so
    // "\na\n" keeps both of its breaks. White space in the middle stays, and a zero width space is
    // kept by both.
    const Case cases[] = {
        {u"  a b  ", u"a b", u"a b"},
        {u"\t\u00A0a\u2003", u"a", u"a"},
        {u"\na\n", u"\na\n", u"a"},
        {u" \r\n a \u2029", u"\r\n a \u2029", u"a"},
        {u"   ", u"", u""},
        {u"", u"", u""},
        {u"\u200Ba\u200B", u"\u200Ba\u200B", u"\u200Ba\u200B"},
    };
    for (const Case& c : cases) {
        // fromUtf16 without a length reads up to the terminating zero, so these table texts can't
        // contain U+0000.
        const QString in = QString::fromUtf16(c.in);
        SCOPED_TRACE(in.toStdString());
        EXPECT_EQ(trimSpacesAndTabs(in), QString::fromUtf16(c.spacesAndTabs));
        EXPECT_EQ(trimWhitespaceAndNewlines(in), QString::fromUtf16(c.whiteSpace));
    }
}

TEST(TextSplit, PiecesBetweenWhiteSpace) {
    struct Case {
        const char16_t* in;
        QStringList words;
    };
    // Runs of white space give no empty words, and neither does white space at the ends. A
    // no-break space does separate words; a zero width space doesn't.
    const Case cases[] = {
        {u"", {}},
        {u"   ", {}},
        {u"  one   two  ", {"one", "two"}},
        {u"a\nb\r\nc\td", {"a", "b", "c", "d"}},
        {u"x\u00A0y\u2028z", {"x", "y", "z"}},
        {u"no\u200Bbreak", {QString::fromUtf16(u"no\u200Bbreak")}},
        // A combining mark on a space belongs to the space.
        {u"a \u0301b", {"a", "b"}},
        {u"caf\u00E9 \U0001F600",
         {QString::fromUtf16(u"caf\u00E9"), QString::fromUtf16(u"\U0001F600")}},
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        SCOPED_TRACE(in.toStdString());
        EXPECT_EQ(splitOnWhitespace(in), c.words);
        EXPECT_EQ(countWords(in), c.words.size());
    }
}

// Random texts of spaces of every kind, marks after them (combining,
// joining and spacing ones), letters inside and outside the BMP and lone
// surrogates: the same words as the scalar-by-scalar walk.
TEST(TextSplit, SameWordsAsTheScalarWalk) {
    // Single UTF-16 units, not whole characters. D83D DE00 and DB40 DD00 form pairs when they
    // happen to meet in order, the second one a variation selector that joins the character before
    // it; otherwise they stay lone surrogates.
    const char16_t pieces[] = {u'a',   u'Z',   u'7',   u' ',   u'\t',  u'\n',  u'\r',
                               u'\v',  u'\f',  0x85,   0xA0,   0x1680, 0x2003, 0x2028,
                               0x3000, 0x0301, 0x200D, 0x0903, 0x20DD, 0x00E9, 0x4E2D,
                               0xD83D, 0xDE00, 0xDB40, 0xDD00, 0x180E, 0x200B, 0xFEFF};
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        QString s;
        // From 0 to 39 units, so empty texts come up too.
        const int length = int(rng() % 40);
        for (int k = 0; k < length; ++k)
            s.append(QChar(pieces[rng() % std::size(pieces)]));
        const QStringList expected = wordsScalarByScalar(s);
        ASSERT_EQ(splitOnWhitespace(s), expected) << round;
        // The count has to match the list on the same text, so the two can't drift apart in what
        // they take for a word.
        ASSERT_EQ(countWords(s), expected.size()) << round;
    }
}

TEST(TextCharacters, CountsAndCutsGraphemeClusters) {
    struct Case {
        const char16_t* in;
        qsizetype count;
        const char16_t* firstTwo;
    };
    // A character is a grapheme cluster: CR LF counts as one, as do a flag made of two scalars, an
    // emoji sequence with a joiner and a Hangul syllable in three jamo. A prefix must not cut
    // through one, so the first two of "a\r\nb" take three units.
    const Case cases[] = {
        {u"", 0, u""},
        {u"abc", 3, u"ab"},
        {u"a\r\nb", 3, u"a\r\n"},
        {u"e\u0301x", 2, u"e\u0301x"},
        {u"\U0001F1E9\U0001F1EA!", 2, u"\U0001F1E9\U0001F1EA!"},               // a flag
        {u"\U0001F469\u200D\U0001F4BB ok", 4, u"\U0001F469\u200D\U0001F4BB "}, // ZWJ sequence
        {u"\u1100\u1161\u11A8z", 2, u"\u1100\u1161\u11A8z"},                   // Hangul jamo
    };
    for (const Case& c : cases) {
        const QString in = QString::fromUtf16(c.in);
        SCOPED_TRACE(in.toStdString());
        EXPECT_EQ(characterCount(in), c.count);
        EXPECT_EQ(characterPrefix(in, 2), QString::fromUtf16(c.firstTwo));
        // There is a boundary before each character and one at the end of the text, so even an
        // empty text has one.
        EXPECT_EQ(characterBoundaries(in).size(), c.count + 1);
    }
    // Zero characters give an empty text, and asking for more than there are gives the whole text
    // instead of failing.
    EXPECT_EQ(characterPrefix(u"abc", 0), QString());
    EXPECT_EQ(characterPrefix(u"abc", 10), QStringLiteral("abc"));
}

TEST(TextCharacters, WordRunsBeginAtCharactersThatAreNotWhite) {
    // Each run as its text between bars.
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"", ""},
        {u"   ", ""},
        {u"one", "|one|"},
        {u"  two  words ", "|two||words|"},
        {u"tab\tand\u00A0nbsp", "|tab||and||nbsp|"},
        {u"e\u0301t\u00E9 x", "|e\u0301t\u00E9||x|"},
    };
    for (const auto& [in, expected] : cases) {
        const QString text = QString::fromUtf16(in);
        // Runs are given as indices into these boundaries, not as positions in the text. In "  two
        // words " the first run goes from 2 up to but not including 5.
        const QList<qsizetype> bounds = characterBoundaries(text);
        QString got;
        for (const CharacterRun run : wordRuns(text, bounds))
            got += '|' + text.mid(bounds[run.first], bounds[run.end] - bounds[run.first]) + '|';
        EXPECT_EQ(got, QString::fromUtf8(expected)) << text.toStdString();
    }
}

TEST(TextCase, FullMappingInTheRootLocale) {
    struct Case {
        const char16_t* in;
        const char16_t* lower;
    };
    const Case cases[] = {
        {u"ABC xyz", u"abc xyz"},
        {u"\u00C9T\u00C9", u"\u00E9t\u00E9"},
        {u"I\u0130", u"ii\u0307"},                      // root locale, not Turkish
        {u"\u03A3\u039F\u03A3", u"\u03C3\u03BF\u03C2"}, // final sigma
        {u"\U00010400", u"\U00010428"},                 // Deseret, outside the BMP
    };
    // The result may have more units than the input: U+0130 becomes an i and a combining dot. The
    // last sigma of a word takes its final form, so the mapping has to see the neighbours and
    // can't go letter by letter.
    for (const Case& c : cases)
        EXPECT_EQ(lowercased(QString::fromUtf16(c.in)), QString::fromUtf16(c.lower));
    // Upper case can lengthen a text too: the sharp s becomes two letters, so six units turn into
    // seven.
    EXPECT_EQ(uppercased(u"stra\u00DFe"), QStringLiteral("STRASSE"));
}

TEST(TextUTF8, MaximalSubpartReplacement) {
    struct Case {
        const char* name;
        QByteArray in;
        QString out;
        bool valid;
    };
    const QString r = kReplacement;
    // The number of replacements is the point of the malformed rows. A sequence cut short, such as
    // E2 82, gives one for its two bytes. C0 AF gives two, because C0 can't begin a sequence and
    // AF can't stand alone.
    const Case cases[] = {
        {"ascii", "plain", "plain", true},
        {"two-byte", bytes({0xC3, 0xA9}), QStringLiteral("\u00E9"), true},
        {"four-byte", bytes({0xF0, 0x9F, 0x98, 0x80}), QString::fromUtf16(u"\U0001F600"), true},
        {"latin-1 letters", bytes({'c', 'a', 'f', 0xE9, ' ', 0xFC, 'b'}), "caf" + r + " " + r + "b",
         false},
        {"truncated three-byte", bytes({0xE2, 0x82}), r, false},
        {"truncated then ascii", bytes({0xE2, 0x82, 'A'}), r + "A", false},
        {"overlong", bytes({0xC0, 0xAF}), r + r, false},
        {"surrogate", bytes({0xED, 0xA0, 0x80}), r + r + r, false},
        {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), r + r + r + r, false},
        {"lone continuation", bytes({0x80, 'x'}), r + "x", false},
        {"F5 lead", bytes({0xF5, 0x80}), r + r, false},
        {"truncated four-byte", bytes({0xF0, 0x9F, 0x98}), r, false},
        {"empty", QByteArray(), QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8String(c.in), c.out);
        // The slower decode is held to the same written-out results, so the random test below
        // compares against something already checked.
        EXPECT_EQ(decodedUnitByUnit(c.in), c.out);
        // The strict form gives no text at all for malformed input, where the other puts in
        // replacements. Empty input is valid and gives an empty string, not nothing.
        const auto strict = strictUTF8String(c.in);
        EXPECT_EQ(strict.has_value(), c.valid);
        if (strict) {
            EXPECT_EQ(*strict, c.out);
        }
    }
}

// Random bytes in runs: ASCII runs across the eight-byte steps, well-formed
// sequences of every length, sequences cut short and bytes no sequence
// begins with; the same units as the unit-by-unit decode.
TEST(TextUTF8, SameAsTheUnitByUnitDecode) {
    // Pieces can combine where they meet: E2 82 followed by 80 is a complete U+2080, so the
    // outcome isn't just each piece decoded on its own.
    const QByteArray pieces[] = {
        "a",
        "plain text",
        "0123456789abcdef",
        bytes({0xC3, 0xA9}),
        bytes({0xE2, 0x82, 0xAC}),
        bytes({0xF0, 0x9F, 0x98, 0x80}),
        bytes({0xE2, 0x82}),
        bytes({0xF0, 0x9F}),
        bytes({0x80}),
        bytes({0xC0, 0xAF}),
        bytes({0xED, 0xA0, 0x80}),
        bytes({0xF4, 0x90, 0x80, 0x80}),
        bytes({0xFF}),
        QByteArray(1, '\0'),
    };
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        QByteArray in;
        const int length = int(rng() % 24);
        for (int k = 0; k < length; ++k)
            in += pieces[rng() % std::size(pieces)];
        // Failures print the input in hex, since it may hold bytes that can't be shown as text.
        ASSERT_EQ(utf8String(in), decodedUnitByUnit(in)) << in.toHex().toStdString();
    }
}

// The sequence rule at the edges of each row of the table of well-formed
// sequences, and where a malformed sequence is cut: the decoders of text
// and of delimited files both stand on it.
TEST(TextUTF8, SequenceAtTheEdgesOfTheTable) {
    struct Case {
        const char* name;
        QByteArray in;
        qsizetype at;
        qsizetype length;
        char32_t scalar; // 0 when malformed
    };
    // The rows come in pairs around each limit: E0 A0 80 is U+0800, the first value that needs
    // three bytes, and E0 9F BF just below it is refused. The length of a malformed sequence is
    // how many bytes one replacement covers, up to the first byte that doesn't fit.
    const Case cases[] = {
        {"first two-byte", bytes({0xC2, 0x80}), 0, 2, 0x80},
        {"last two-byte", bytes({0xDF, 0xBF}), 0, 2, 0x7FF},
        {"overlong lead C1", bytes({0xC1, 0xBF}), 0, 1, 0},
        {"first three-byte", bytes({0xE0, 0xA0, 0x80}), 0, 3, 0x800},
        {"overlong three-byte", bytes({0xE0, 0x9F, 0xBF}), 0, 1, 0},
        {"last before surrogates", bytes({0xED, 0x9F, 0xBF}), 0, 3, 0xD7FF},
        {"surrogate cut after its lead", bytes({0xED, 0xA0, 0x80}), 0, 1, 0},
        {"first after surrogates", bytes({0xEE, 0x80, 0x80}), 0, 3, 0xE000},
        {"last three-byte", bytes({0xEF, 0xBF, 0xBF}), 0, 3, 0xFFFF},
        {"first four-byte", bytes({0xF0, 0x90, 0x80, 0x80}), 0, 4, 0x10000},
        {"overlong four-byte", bytes({0xF0, 0x8F, 0xBF, 0xBF}), 0, 1, 0},
        {"last scalar", bytes({0xF4, 0x8F, 0xBF, 0xBF}), 0, 4, 0x10FFFF},
        {"past the last scalar", bytes({0xF4, 0x90, 0x80, 0x80}), 0, 1, 0},
        {"lead F5", bytes({0xF5, 0x80, 0x80, 0x80}), 0, 1, 0},
        {"lone continuation", bytes({0x80}), 0, 1, 0},
        {"cut by ASCII after two bytes", bytes({0xE2, 0x82, 'A'}), 0, 2, 0},
        {"cut by a new lead after three bytes", bytes({0xF0, 0x9F, 0x98, 0xC3}), 0, 3, 0},
        {"cut by the end", bytes({0xF0, 0x9F, 0x98}), 0, 3, 0},
        {"inside the bytes", bytes({'a', 0xC3, 0xA9}), 1, 2, 0xE9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* p = reinterpret_cast<const uchar*>(c.in.constData());
        // The third argument is the end position counted from p, not a number of bytes from the
        // start position, as the last row shows with start 1 and end 3.
        const UTF8Sequence s = utf8Sequence(p, c.at, c.in.size());
        EXPECT_EQ(s.length, c.length);
        // A scalar of 0 marks a malformed row, so this table can't hold U+0000 as a well-formed
        // one.
        EXPECT_EQ(s.wellFormed, c.scalar != 0);
        EXPECT_EQ(s.scalar, c.scalar);
    }
    // The end given stops the sequence even where more bytes lie beyond it.
    const QByteArray euro = bytes({0xE2, 0x82, 0xAC});
    const UTF8Sequence cut = utf8Sequence(reinterpret_cast<const uchar*>(euro.constData()), 0, 2);
    EXPECT_FALSE(cut.wellFormed);
    EXPECT_EQ(cut.length, 2);
}

// Every lead byte and first continuation byte, the later bytes at the
// edges of the continuation range, against the rule said another way: a
// sequence is well-formed when its bits read loosely give a scalar (no
// surrogate, at most U+10FFFF) that needs exactly that many bytes.
TEST(TextUTF8, SequenceWellFormedExactlyByTheRule) {
    // Reads the bits first and judges the value afterwards, with no table of second-byte ranges,
    // so a mistake in such a table wouldn't be repeated here.
    const auto byTheRule = [](const uchar* p) -> std::optional<std::pair<qsizetype, char32_t>> {
        // The lead's high bits give the length. 0x80 to 0xBF are continuation bytes and give 0,
        // and leads from 0xF8 up are refused on the next line.
        const int length = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 0;
        if (length == 0 || p[0] >= 0xF8)
            return std::nullopt;
        // Keeps the payload bits of the lead: the mask is 0x1F for two bytes, 0x0F for three and
        // 0x07 for four.
        char32_t c = p[0] & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (p[k] & 0x3F);
        }
        // A value that fits in fewer bytes is refused as overlong: C1 BF reads as 0x7F, which
        // needs one byte and not two.
        const int fewest = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (fewest != length || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return std::nullopt;
        return std::pair(qsizetype(length), c);
    };
    // The values on either side of both limits of the continuation range, which is enough for
    // bytes whose range doesn't depend on the lead.
    const uchar edges[] = {0x7F, 0x80, 0xBF, 0xC0};
    // Bytes below 0x80 are left out, as they are whole characters by themselves. The loops make
    // 128 * 256 * 4 * 4 = 524288 sequences.
    for (int b0 = 0x80; b0 <= 0xFF; ++b0)
        for (int b1 = 0; b1 <= 0xFF; ++b1)
            for (const uchar b2 : edges)
                for (const uchar b3 : edges) {
                    // All four bytes are always there, so the rule can read as many as a lead asks
                    // for. A shorter sequence is judged without regard to the bytes after it.
                    const uchar p[] = {uchar(b0), uchar(b1), b2, b3};
                    const UTF8Sequence s = utf8Sequence(p, 0, 4);
                    const auto expected = byTheRule(p);
                    ASSERT_EQ(s.wellFormed, expected.has_value())
                        << std::hex << b0 << ' ' << b1 << ' ' << int(b2) << ' ' << int(b3);
                    if (expected) {
                        ASSERT_EQ(s.length, expected->first);
                        ASSERT_EQ(s.scalar, expected->second);
                    } else {
                        // At least one byte, so that a decoder always moves on, and at most three,
                        // because a four-byte sequence fails at its last byte at the latest.
                        ASSERT_GE(s.length, 1);
                        ASSERT_LE(s.length, 3);
                    }
                }
}
