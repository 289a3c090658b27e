#include "TestPrinters.h"
#include "compare/Myers.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace vellumet;
using Myers::Op;

namespace {

constexpr auto E = Op::equal;
constexpr auto D = Op::delete_;
constexpr auto I = Op::insert;

// One element per letter: "ABA" is the list A, B, A.
QStringList letters(const char* s) {
    QStringList list;
    for (; *s; ++s)
        list.append(QString(QChar(*s)));
    return list;
}

// The same letters as integers that differ only above the low 32 bits, so a
// front end that narrowed its values would see them all as equal.
QList<qint64> letterInts(const char* s) {
    QList<qint64> list;
    for (; *s; ++s)
        list.append(qint64(*s) << 32);
    return list;
}

// A script is a path through both lists: each position once, both ascending,
// and every equal pairs equal elements.
template <typename T>
testing::AssertionResult isPath(const QList<T>& a, const QList<T>& b, const QList<Op>& script) {
    int x = 0, y = 0;
    for (const Op& op : script) {
        switch (op.kind) {
        case Op::Case::equal:
            if (op.i != x || op.j != y || !(a[x] == b[y]))
                return testing::AssertionFailure() << "bad equal at " << x << ", " << y;
            ++x;
            ++y;
            break;
        case Op::Case::delete_:
            if (op.i != x || op.j != -1)
                return testing::AssertionFailure() << "bad delete at " << x;
            ++x;
            break;
        case Op::Case::insert:
            if (op.j != y || op.i != -1)
                return testing::AssertionFailure() << "bad insert at " << y;
            ++y;
            break;
        }
    }
    if (x != a.size() || y != b.size())
        return testing::AssertionFailure() << "ends at " << x << ", " << y;
    return testing::AssertionSuccess();
}

int edits(const QList<Op>& script) {
    return int(std::count_if(script.begin(), script.end(),
                             [](const Op& op) { return op.kind != Op::Case::equal; }));
}

// The fewest edits turning a into b: n + m - 2 * LCS.
int editDistance(const QList<int>& a, const QList<int>& b) {
    std::vector<std::vector<int>> lcs(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (qsizetype i = 1; i <= a.size(); ++i)
        for (qsizetype j = 1; j <= b.size(); ++j)
            lcs[i][j] = a[i - 1] == b[j - 1] ? lcs[i - 1][j - 1] + 1
                                             : std::max(lcs[i - 1][j], lcs[i][j - 1]);
    return int(a.size() + b.size()) - 2 * lcs[a.size()][b.size()];
}

} // namespace

TEST(Myers, ScriptsFollowTheTieBreaks) {
    struct Case {
        const char* name;
        const char* oldItems;
        const char* newItems;
        int cap;
        QList<Op> script;
    };
    const Case cases[] = {
        {"both empty", "", "", 3000, {}},
        {"empty original", "", "AB", 3000, {I(0), I(1)}},
        {"empty revised", "AB", "", 3000, {D(0), D(1)}},
        {"identical", "ABC", "ABC", 3000, {E(0, 0), E(1, 1), E(2, 2)}},
        {"replaced", "X", "Y", 3000, {D(0), I(0)}},
        {"swap prefers deletion", "AB", "BA", 3000, {D(0), E(1, 0), I(1)}},
        {"classic",
         "ABCABBA",
         "CBABAC",
         3000,
         {D(0), D(1), E(2, 0), I(1), E(3, 2), E(4, 3), D(5), E(6, 4), I(5)}},
        {"exactly the cap", "ABC", "XBY", 4, {D(0), I(0), E(1, 1), D(2), I(2)}},
        {"over the cap", "ABC", "XBY", 3, {D(0), D(1), D(2), I(0), I(1), I(2)}},
        {"fallback keeps prefix and suffix", "AXB", "AYB", 0, {E(0, 0), D(1), I(1), E(2, 2)}},
        {"appended", "A", "AA", 3000, {E(0, 0), I(1)}},
        {"removed tail", "ABA", "A", 3000, {E(0, 0), D(1), D(2)}},
        {"prefix before suffix", "AB", "AAB", 3000, {E(0, 0), I(1), E(1, 2)}},
        {"negative cap counts as 0", "AXB", "AYB", -5, {E(0, 0), D(1), I(1), E(2, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Comparer::diffStrings(letters(c.oldItems), letters(c.newItems), c.cap), c.script);
        EXPECT_EQ(Comparer::diffInts(letterInts(c.oldItems), letterInts(c.newItems), c.cap),
                  c.script);
    }
}

TEST(Myers, StringsMatchUnderCanonicalEquivalence) {
    const QStringList oldItems = {QStringLiteral("caf\u00E9"), QStringLiteral("\uFB01"),
                                  QStringLiteral("a\u0323\u0307")};
    const QStringList newItems = {QStringLiteral("cafe\u0301"), QStringLiteral("fi"),
                                  QStringLiteral("a\u0307\u0323")};
    // Composed and decomposed forms match, and so do reordered marks; a
    // compatibility ligature does not match its letters.
    EXPECT_EQ(Comparer::diffStrings(oldItems, newItems, 3000),
              (QList<Op>{E(0, 0), D(1), I(1), E(2, 2)}));
    EXPECT_EQ(Comparer::diffStrings(QStringList{"Word"}, QStringList{"word"}, 3000),
              (QList<Op>{D(0), I(0)}));
}

TEST(Myers, DiffWithoutTrimmingFallsBackWhole) {
    const QList<int> a = {1, 7, 2};
    const QList<int> b = {1, 8, 2};
    EXPECT_EQ(Myers::diff(a, b, 2), (QList<Op>{E(0, 0), D(1), I(1), E(2, 2)}));
    EXPECT_EQ(Myers::diff(a, b, 1), (QList<Op>{D(0), D(1), D(2), I(0), I(1), I(2)}));
}

// Against a dynamic-programming edit distance: within the cap the script is a
// shortest path; past it the whole (or, through a front end, the middle) is
// deleted then inserted.
TEST(Myers, RandomScriptsAreShortestPathsWithinTheCap) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 1500; ++round) {
        const int alphabet = 1 + int(rng() % 4);
        QList<int> a, b;
        const int n = int(rng() % 14), m = int(rng() % 14);
        for (int i = 0; i < n; ++i)
            a.append(int(rng() % alphabet));
        for (int j = 0; j < m; ++j)
            b.append(int(rng() % alphabet));
        const int distance = editDistance(a, b);
        const int cap = int(rng() % (distance + 3));
        SCOPED_TRACE(testing::Message() << "round " << round << " cap " << cap);

        const QList<Op> plain = Myers::diff(a, b, cap);
        ASSERT_TRUE(isPath(a, b, plain));
        EXPECT_EQ(edits(plain), distance <= cap ? distance : n + m);

        const QList<qint64> wideA(a.begin(), a.end()), wideB(b.begin(), b.end());
        const QList<Op> trimmed = Comparer::diffInts(wideA, wideB, cap);
        ASSERT_TRUE(isPath(a, b, trimmed));
        QStringList textA, textB;
        for (int v : a)
            textA.append(QString::number(v));
        for (int v : b)
            textB.append(QString::number(v));
        EXPECT_EQ(Comparer::diffStrings(textA, textB, cap), trimmed);
        if (distance <= cap) {
            EXPECT_EQ(edits(trimmed), distance);
        } else {
            // Deletions and insertions form one block between the equal ends.
            const auto first = std::find_if(trimmed.begin(), trimmed.end(), [](const Op& op) {
                return op.kind != Op::Case::equal;
            });
            const auto last = std::find_if(first, trimmed.end(),
                                           [](const Op& op) { return op.kind == Op::Case::equal; });
            EXPECT_TRUE(std::all_of(last, trimmed.end(),
                                    [](const Op& op) { return op.kind == Op::Case::equal; }));
            EXPECT_TRUE(std::is_partitioned(
                first, last, [](const Op& op) { return op.kind == Op::Case::delete_; }));
        }
    }
}

TEST(Myers, SearchCostIsBoundedByTheCap) {
    QStringList oldItems, newItems;
    for (int i = 0; i < 2000; ++i) {
        oldItems.append(QStringLiteral("old %1").arg(i));
        newItems.append(QStringLiteral("new %1").arg(i));
    }
    Myers::Stats stats;
    const QList<Op> script = Comparer::diffStrings(oldItems, newItems, 50, &stats);
    EXPECT_EQ(edits(script), 4000);
    EXPECT_EQ(stats.passes, 51);
    // One snapshot per pass of at most cap + 2 integers.
    EXPECT_LE(stats.traceBytes, std::size_t(51 * 52 * 4));

    // A common prefix and suffix are set aside without any search.
    EXPECT_EQ(Comparer::diffStrings(oldItems, oldItems, 50, &stats).size(), 2000);
    EXPECT_EQ(stats.passes, 0);

    // Five edits in the middle of long lists take six passes.
    newItems = oldItems;
    newItems[700] = QStringLiteral("changed");
    newItems[1300] = QStringLiteral("changed too");
    newItems.removeAt(1500);
    EXPECT_EQ(edits(Comparer::diffStrings(oldItems, newItems, 50, &stats)), 5);
    EXPECT_EQ(stats.passes, 6);
}

TEST(Myers, PrintsOperationsReadably) {
    EXPECT_EQ(testing::PrintToString(QList<Op>{E(1, 0), D(2), I(3)}),
              "{ equal(1, 0), delete(2), insert(3) }");
}
