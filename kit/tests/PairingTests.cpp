#include "CompareTestSupport.h"
#include "compare/Pairing.h"

#include <gtest/gtest.h>
#include <random>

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
            for (Floor bound : {Floor::included, Floor::excluded}) {
                const bool reaches = bound == Floor::excluded ? s > floor : s >= floor;
                const double got = diceSimilarityAbove(a, b, floor, bound);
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

namespace {

// Random bags for the index oracles: `vocabulary` distinct keys, sizes drawn
// between `smallest` and `largest`; a small vocabulary repeats keys within
// bags and makes every bag share ordinary keys with every other. Ids `spread`
// apart are many beside the keys, which the index numbers by hashing.
struct BagShape {
    const char* name;
    int vocabulary;
    int smallest;
    int largest;
    int spread = 1;
};

std::vector<KeyBag> randomBags(std::mt19937& rng, const BagShape& shape, int count) {
    std::vector<KeyBag> bags;
    std::uniform_int_distribution<int> size(shape.smallest, shape.largest);
    std::uniform_int_distribution<int> key(0, shape.vocabulary - 1);
    for (int b = 0; b < count; ++b) {
        KeyBag bag;
        for (int k = size(rng); k > 0; --k)
            bag.ids.push_back(key(rng) * shape.spread);
        std::sort(bag.ids.begin(), bag.ids.end());
        bags.push_back(std::move(bag));
    }
    return bags;
}

const BagShape kBagShapes[] = {
    {"small vocabulary, uneven sizes", 12, 0, 30},
    {"small vocabulary, even sizes", 28, 38, 42},
    {"large vocabulary", 400, 1, 25},
    {"near copies of few bags", 6, 8, 10},
    {"sparse ids", 60, 4, 20, 1000},
    // At the pairing threshold these need two shared keys or three, the
    // sizes where a search weighs meetings against either need: with few
    // words every block is met again and again, with more mostly once.
    {"short bags needing two keys or three, few words", 10, 3, 6},
    {"short bags needing two keys or three, more words", 40, 3, 6},
};

} // namespace

TEST(Similarity, SearchesInRangesNeverMissABlockThatReaches) {
    // Every block of the range whose similarity reaches the threshold (or
    // exceeds it, when the threshold is excluded) must be returned, whatever the thresholds,
    // ranges and declared query sizes; the thresholds include similarities
    // that occur, where reaching and exceeding differ.
    std::mt19937 rng(7);
    for (const BagShape& shape : kBagShapes) {
        SCOPED_TRACE(shape.name);
        const std::vector<KeyBag> indexed = randomBags(rng, shape, 160);
        const std::vector<KeyBag> queries = randomBags(rng, shape, 40);
        std::vector<const KeyBag*> pointers;
        for (const KeyBag& b : indexed)
            pointers.push_back(&b);
        QuerySizes declared{.smallest = queries[0].size(), .largest = queries[0].size()};
        for (const KeyBag& q : queries) {
            declared.smallest = std::min(declared.smallest, q.size());
            declared.largest = std::max(declared.largest, q.size());
        }
        for (double built : {0.5, 0.85}) {
            for (const QuerySizes sizes : {QuerySizes{}, declared}) {
                SimilarityIndex index(pointers, built, sizes);
                for (const KeyBag& query : queries) {
                    index.setQuery(query);
                    std::vector<double> thresholds = {built, 0.9, 1.0};
                    for (int k = 0; k < 3; ++k) {
                        const double s = diceSimilarity(query, indexed[rng() % indexed.size()]);
                        if (s >= built)
                            thresholds.push_back(s);
                    }
                    for (double threshold : thresholds) {
                        for (Floor bound : {Floor::included, Floor::excluded}) {
                            const int from = int(rng() % 80);
                            const int to = from + int(rng() % 100);
                            const std::vector<int> found =
                                index.candidates(from, to, threshold, bound);
                            ASSERT_TRUE(std::is_sorted(found.begin(), found.end()));
                            ASSERT_TRUE(std::adjacent_find(found.begin(), found.end()) ==
                                        found.end());
                            for (int p : found)
                                ASSERT_TRUE(p >= from && p < to) << p;
                            for (int p = from; p < std::min(to, int(indexed.size())); ++p) {
                                const double s = diceSimilarity(query, indexed[size_t(p)]);
                                if (bound == Floor::excluded ? s > threshold : s >= threshold) {
                                    ASSERT_TRUE(std::binary_search(found.begin(), found.end(), p))
                                        << "missed " << p << " at " << threshold
                                        << (bound == Floor::excluded ? " excluded" : "");
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(Similarity, AnIndexSearchedManyTimesFindsWhatAFreshOneFinds) {
    // An index counts each search's meetings without clearing the last
    // search's: after thousands of searches of every kind it must still find
    // exactly what an index built for one search finds.
    std::mt19937 rng(11);
    const BagShape shape{"large vocabulary", 400, 1, 25};
    const std::vector<KeyBag> indexed = randomBags(rng, shape, 160);
    const std::vector<KeyBag> queries = randomBags(rng, shape, 50);
    std::vector<const KeyBag*> pointers;
    for (const KeyBag& b : indexed)
        pointers.push_back(&b);
    SimilarityIndex worn(pointers, 0.5);
    constexpr int kSearches = 5000;
    for (int k = 0; k < kSearches; ++k) {
        const KeyBag& query = queries[size_t(k) % queries.size()];
        worn.setQuery(query);
        const std::vector<int> found =
            worn.candidates(0, int(indexed.size()), 0.5, Floor::included);
        if (k % 97 != 0 && k < kSearches - int(queries.size()))
            continue;
        SimilarityIndex fresh(pointers, 0.5);
        fresh.setQuery(query);
        ASSERT_EQ(found, fresh.candidates(0, int(indexed.size()), 0.5, Floor::included))
            << "search " << k;
    }
}

TEST(Pairing, IndexedGapsMatchTheDirectScan) {
    // Large random gaps, paired through the index, against the plain rule:
    // the greedy pass measuring every revised block at or after the cursor,
    // then the completion; table cells of one place pair whatever their text.
    std::mt19937 rng(11);
    const auto plainPairs = [](const Gap& gap) {
        QList<BlockPair> pairs;
        int cursor = 0;
        for (int o = 0; o < gap.oldBlocks.size(); ++o) {
            int best = -1;
            double bestScore = 0;
            for (int n = cursor; n < gap.newBlocks.size(); ++n) {
                double s = 1.0;
                if (!sameTableCell(gap.oldBlocks[o], gap.newBlocks[n])) {
                    s = diceSimilarity(gap.oldKeys[size_t(o)], gap.newKeys[size_t(n)]);
                    if (s < 0.5)
                        continue;
                }
                if (best < 0 || s > bestScore) {
                    best = n;
                    bestScore = s;
                }
            }
            if (best >= 0) {
                pairs.append({o, best});
                cursor = best + 1;
            }
        }
        return pairs;
    };
    for (const BagShape& shape : kBagShapes) {
        SCOPED_TRACE(shape.name);
        for (int round = 0; round < 12; ++round) {
            Gap gap;
            const int olds = 20 + int(rng() % 40);
            const int news = 20 + int(rng() % 40);
            const auto kind = [&] {
                return rng() % 5 == 0 ? BlockKind::tableCell(1, int(rng() % 3), int(rng() % 2))
                                      : kPara;
            };
            for (KeyBag& bag : randomBags(rng, shape, olds)) {
                gap.oldBlocks.append({int(gap.oldBlocks.size()), kind(), "", 1, 1, false});
                gap.oldKeys.push_back(std::move(bag));
            }
            // Revised blocks: some edited copies of original ones, some new.
            for (KeyBag& bag : randomBags(rng, shape, news)) {
                if (rng() % 2 == 0) {
                    bag = gap.oldKeys[rng() % gap.oldKeys.size()];
                    if (!bag.ids.empty() && rng() % 2 == 0)
                        bag.ids.erase(bag.ids.begin() + qsizetype(rng() % bag.ids.size()));
                }
                gap.newBlocks.append({int(gap.newBlocks.size()), kind(), "", 1, 1, false});
                gap.newKeys.push_back(std::move(bag));
            }
            QList<BlockPair> expected = plainPairs(gap);
            // The completion: one original and one revised block alone
            // between two pairs (or an end) pair when accepted.
            const QList<BlockPair> greedy = expected;
            BlockPair previous{-1, -1};
            for (qsizetype k = 0; k <= greedy.size(); ++k) {
                const BlockPair next = k < greedy.size() ? greedy[k]
                                                         : BlockPair{int(gap.oldBlocks.size()),
                                                                     int(gap.newBlocks.size())};
                const int o = previous.old + 1;
                const int n = previous.new_ + 1;
                if (next.old - o == 1 && next.new_ - n == 1 &&
                    lonePairAccepted(gap.oldBlocks[o], gap.newBlocks[n], gap.oldKeys[size_t(o)],
                                     gap.newKeys[size_t(n)]))
                    expected.append({o, n});
                previous = next;
            }
            std::sort(expected.begin(), expected.end(),
                      [](const BlockPair& a, const BlockPair& b) { return a.old < b.old; });
            ASSERT_EQ(gap.pairs(), expected) << "round " << round;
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
