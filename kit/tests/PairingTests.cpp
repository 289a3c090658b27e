#include "CompareTestSupport.h"
#include "compare/Pairing.h"

#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::Comparer;

namespace vellumet::Comparer {
inline void PrintTo(const BlockPair& p, std::ostream* os) {
    *os << "(" << p.old << ", " << p.new_ << ")";
}
} // namespace vellumet::Comparer

namespace {

using Op = Segment::Op;

QStringList words(const char* text) {
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

// A gap fixture: blocks given as (kind, text); keys are the words.
struct Gap {
    QList<Block> oldBlocks;
    QList<Block> newBlocks;
    KeyInterner interner;
    std::vector<KeyBag> oldKeys;
    std::vector<KeyBag> newKeys;

    void addOld(BlockKind kind, const char* text) {
        oldBlocks.append({int(oldBlocks.size()), kind, text, 1, 1, false});
        oldKeys.push_back(interner.bag(words(text)));
    }
    void addNew(BlockKind kind, const char* text) {
        newBlocks.append({int(newBlocks.size()), kind, text, 1, 1, false});
        newKeys.push_back(interner.bag(words(text)));
    }
    QList<BlockPair> pairs() {
        QList<int> olds, news;
        for (int i = 0; i < oldBlocks.size(); ++i)
            olds.append(i);
        for (int j = 0; j < newBlocks.size(); ++j)
            news.append(j);
        return pairGap(olds, news, oldKeys, newKeys, oldBlocks, newBlocks);
    }
};

const BlockKind kPara = BlockKind::paragraph();

} // namespace

TEST(Similarity, DiceOverLowerCasedMultisets) {
    EXPECT_DOUBLE_EQ(diceSimilarity(QStringList(), QStringList()), 1.0);
    EXPECT_DOUBLE_EQ(diceSimilarity(QStringList(), QStringList{"a"}), 0.0);
    EXPECT_DOUBLE_EQ(diceSimilarity(QStringList{"Apple", "pear"}, QStringList{"apple", "PEAR"}),
                     1.0);
    EXPECT_DOUBLE_EQ(diceSimilarity(QStringList{"a", "a", "b"}, QStringList{"a", "b", "b"}),
                     4.0 / 6.0);
    EXPECT_DOUBLE_EQ(diceSimilarity(QStringList{QStringLiteral("caf\u00E9")},
                                    QStringList{QStringLiteral("CAFE\u0301")}),
                     1.0);
}

TEST(Similarity, ThresholdedSimilarityAgreesWithTheFullOne) {
    KeyInterner interner;
    quint32 seed = 99;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    const auto randomBag = [&] {
        QStringList keys;
        for (int k = int(next() % 12); k > 0; --k)
            keys.append(QString::number(next() % 8));
        return interner.bag(keys);
    };
    for (int round = 0; round < 2000; ++round) {
        const KeyBag a = randomBag();
        const KeyBag b = randomBag();
        const double s = diceSimilarity(a, b);
        for (double floor : {0.0, 0.2, 0.5, 0.85, s}) {
            for (bool strictly : {false, true}) {
                const bool reaches = strictly ? s > floor : s >= floor;
                const double got = diceSimilarityAbove(a, b, floor, strictly);
                if (reaches) {
                    ASSERT_EQ(got, s);
                } else {
                    ASSERT_LT(got, 0.0);
                }
            }
        }
    }
}

TEST(Similarity, IndexNeverMissesABlockAboveTheThreshold) {
    // Random blocks over a small vocabulary: every block the index skips must
    // be below the threshold.
    KeyInterner interner;
    std::vector<KeyBag> bags;
    quint32 seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int b = 0; b < 300; ++b) {
        QStringList keys;
        const int n = int(next() % 24);
        for (int k = 0; k < n; ++k)
            keys.append(QString::number(next() % 30));
        bags.push_back(interner.bag(keys));
    }
    // The last bags stay out of the index: queries with keys it never saw.
    constexpr size_t kIndexed = 250;
    std::vector<const KeyBag*> pointers;
    for (size_t b = 0; b < kIndexed; ++b)
        pointers.push_back(&bags[b]);
    // A query may ask for more than the index was built for.
    const std::pair<double, std::vector<double>> thresholds[] = {{0.5, {0.5, 0.7}},
                                                                 {0.85, {0.85, 0.9, 0.95, 1.0}}};
    for (const auto& [built, asked] : thresholds) {
        SimilarityIndex index(pointers, built);
        for (double threshold : asked)
            for (size_t q = 0; q < bags.size(); q += 7) {
                const std::vector<int> found = index.candidates(bags[q], 10, threshold);
                ASSERT_TRUE(std::is_sorted(found.begin(), found.end()));
                for (int p = 10; p < int(kIndexed); ++p) {
                    if (diceSimilarity(bags[q], bags[size_t(p)]) >= threshold) {
                        EXPECT_TRUE(std::binary_search(found.begin(), found.end(), p))
                            << "query " << q << " missed " << p << " at " << threshold;
                    }
                }
            }
    }
}

TEST(Pairing, LonePairs) {
    struct Case {
        const char* name;
        BlockKind oldKind;
        const char* oldText;
        BlockKind newKind;
        const char* newText;
        bool paired;
    };
    const Case cases[] = {
        {"long, nothing in common, paragraph and heading", kPara, "a b c d e f g",
         BlockKind::heading(), "h i j k l m n", false},
        {"short side pairs whatever the text", kPara, "a b c d e f g", BlockKind::heading(), "h i",
         true},
        {"header against paragraph never", BlockKind::header(), "a b", kPara, "a b", false},
        {"same cell pairs whatever the text", BlockKind::tableCell(1, 2, 3), "a b c d e f g",
         BlockKind::tableCell(1, 2, 3), "h i j k l m n", true},
        {"cells elsewhere pair by similarity", BlockKind::tableCell(1, 2, 3), "a b c d e f g",
         BlockKind::tableCell(1, 2, 4), "h i j k l m n", false},
        {"similar enough", kPara, "a b c d e f g", kPara, "a b x y z u v", true},
        {"empty keys pair", kPara, "", kPara, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gap gap;
        gap.addOld(c.oldKind, c.oldText);
        gap.addNew(c.newKind, c.newText);
        EXPECT_EQ(gap.pairs().size(), c.paired ? 1 : 0);
    }
}

TEST(Pairing, GreedyPassAndCompletion) {
    {
        // Equal scores: the earliest wins; the second original cannot go back
        // to its twin before the cursor, and the completion pairs the lone
        // leftovers after the pair.
        SCOPED_TRACE("equal scores and the cursor");
        Gap gap;
        gap.addOld(kPara, "a b c d");
        gap.addOld(kPara, "x y z w");
        gap.addNew(kPara, "x y z w");
        gap.addNew(kPara, "a b c q");
        gap.addNew(kPara, "a b c r");
        EXPECT_EQ(gap.pairs(), (QList<BlockPair>{{0, 1}, {1, 2}}));
    }
    {
        SCOPED_TRACE("a lone leftover between two pairs is completed");
        Gap gap;
        gap.addOld(kPara, "a1 a2 a3 a4 a5 a6 a7 a8");
        gap.addOld(kPara, "b1 b2 b3 b4 b5 b6 b7 b8");
        gap.addOld(kPara, "c1 c2 c3 c4 c5 c6 c7 c8");
        gap.addNew(kPara, "a1 a2 a3 a4 a5 a6 a7 x");
        gap.addNew(kPara, "b1 b2 b3 y1 y2 y3 y4 y5 y6 y7 y8 y9");
        gap.addNew(kPara, "c1 c2 c3 c4 c5 c6 c7 x");
        EXPECT_EQ(gap.pairs(), (QList<BlockPair>{{0, 0}, {1, 1}, {2, 2}}));
    }
    {
        SCOPED_TRACE("the best of several, not the first");
        Gap gap;
        gap.addOld(kPara, "a b c d e f");
        gap.addNew(kPara, "a b c x y z");
        gap.addNew(kPara, "a b c d e z");
        EXPECT_EQ(gap.pairs(), (QList<BlockPair>{{0, 1}}));
    }
    {
        SCOPED_TRACE("nothing similar: no pairs");
        Gap gap;
        gap.addOld(kPara, "a b c d e f g h");
        gap.addOld(kPara, "i j k l m n o p");
        gap.addNew(kPara, "q r s t u v w x");
        gap.addNew(kPara, "y z aa bb cc dd ee ff");
        EXPECT_TRUE(gap.pairs().isEmpty());
    }
}

TEST(Pairing, LargeGapMatchesTheDirectScan) {
    // Enough blocks to take the indexed path; the result must be the one the
    // plain rule gives: each original block paired with its own edit.
    Gap gap;
    QList<BlockPair> expected;
    for (int i = 0; i < 40; ++i) {
        QByteArray o, n;
        for (int w = 0; w < 10; ++w) {
            o += "w" + QByteArray::number(i) + "_" + QByteArray::number(w) + " the ";
            n += (w == 3 ? QByteArray("edited")
                         : "w" + QByteArray::number(i) + "_" + QByteArray::number(w)) +
                 " the ";
        }
        gap.addOld(kPara, o.constData());
        gap.addNew(kPara, n.constData());
        expected.append({i, i});
    }
    EXPECT_EQ(gap.pairs(), expected);
}
