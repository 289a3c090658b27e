// Comparison keys as the comparer builds them: the key texts and ids of a
// block's tokens against comparisonKey, the rule they stand in for.

#include "compare/Keys.h"
#include "compare/Tokenizer.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>

using namespace vellumet;
using namespace vellumet::Comparer;

namespace {

// Spellings that differ only by case, quotes, composition, spacing or a
// compatibility character, with numbers and punctuation between them.
const QStringList kPieces = {
    "rent",       "Rent",
    "RENT",       "caf\u00E9",
    "cafe\u0301", "don't",
    "don\u2019t", "$1,200",
    "12%",        "March 3, 2024",
    ",",          ".",
    ". . . .",    "\u201Cterm\u201D",
    "\"term\"",   "\u212Aelvin",
    "Kelvin",     "a\u037E",
    "a;",         "\u00A0due",
    "\t",         "\n",
    "  ",         "\u00A0",
};

QString randomText(std::mt19937& rng) {
    std::uniform_int_distribution<qsizetype> pick(0, kPieces.size() - 1);
    const int pieces = std::uniform_int_distribution<int>(1, 12)(rng);
    QString text;
    for (int p = 0; p < pieces; ++p) {
        if (p > 0 && std::bernoulli_distribution(0.7)(rng))
            text += u' ';
        text += kPieces[pick(rng)];
    }
    return text;
}

} // namespace

// Every token's key text is comparisonKey's, under every setting of the three
// key options; the table gives equal ids exactly to equal keys, and equal
// keys hash alike.
TEST(Keys, KeyTextsAndIdsFollowTheComparisonKey) {
    for (int flags = 0; flags < 8; ++flags) {
        const CompareOptions options{.ignoreCase = (flags & 1) != 0,
                                     .ignoreWhitespace = (flags & 2) != 0,
                                     .ignorePunctuation = (flags & 4) != 0};
        SCOPED_TRACE(flags);
        KeyTable table(options);
        QHash<QString, int> idOfKey;
        QHash<int, QString> keyOfId;
        std::mt19937 rng(unsigned(flags) + 1);
        KeyScratch scratch;
        for (int n = 0; n < 300; ++n) {
            const QString text = randomText(rng);
            std::vector<TokenSpan> spans;
            Tokenizer::spans(text, spans);
            const QList<Token> tokens = Tokenizer::tokens(text);
            ASSERT_EQ(qsizetype(spans.size()), tokens.size());
            qsizetype leadStart = 0;
            for (size_t k = 0; k < spans.size(); ++k) {
                const QString expected = comparisonKey(tokens[qsizetype(k)], options);
                const QString got = keyText(text, leadStart, spans[k], options, scratch).toString();
                ASSERT_EQ(got.toStdString(), expected.toStdString()) << text.toStdString();
                const int id = table.id(text, leadStart, spans[k]);
                leadStart = spans[k].end;
                if (expected.isEmpty()) {
                    EXPECT_EQ(id, kNoKey);
                    continue;
                }
                EXPECT_EQ(idOfKey.value(expected, id), id) << expected.toStdString();
                EXPECT_EQ(keyOfId.value(id, expected), expected) << expected.toStdString();
                idOfKey.insert(expected, id);
                keyOfId.insert(id, expected);
                EXPECT_EQ(keyHash(got, 7), keyHash(expected, 7));
            }
        }
    }
}
