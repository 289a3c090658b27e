#pragma once

// Block similarity: the Dice coefficient over the lower-cased comparison keys
// of two blocks, counted as multisets.
//
// Keys are interned once per distinct text and kept per block as a sorted list
// of ids, so a similarity is one merge. A SimilarityIndex finds, among many
// blocks, every block that can reach a similarity threshold with a given one
// (prefix filtering), so large gaps are not compared all against all.

#include <QHash>
#include <QString>
#include <QStringList>
#include <limits>
#include <vector>

namespace vellumet::Comparer {

// The keys of one block as sorted interned ids (repeats kept).
struct KeyBag {
    std::vector<int> ids;

    qsizetype size() const { return qsizetype(ids.size()); }
    bool empty() const { return ids.empty(); }
};

// Gives equal ids to keys that are equal after lower-casing, under canonical
// equivalence. One hash lookup per key already seen.
class KeyInterner {
public:
    int intern(const QString& key);
    // The bag of a block's keys; `exactIds`, when given, receives one id per
    // key that only equal keys share (no case folding), in key order.
    KeyBag bag(const QStringList& keys, QList<int>* exactIds = nullptr);

private:
    struct Ids {
        int exact;
        int folded;
    };
    Ids ids(const QString& key);

    QHash<QString, Ids> byKey_;  // key as given -> its ids
    QHash<QString, int> folded_; // lower-cased canonical key -> id
};

double diceSimilarity(const KeyBag& a, const KeyBag& b);
double diceSimilarity(const QStringList& a, const QStringList& b);

// Whether a similarity equal to a floor reaches it.
enum class Floor { included, excluded };

// The similarity of two blocks when it reaches `floor` (or exceeds it, when
// the floor is excluded), else a negative value; gives up as soon as the
// floor is out of reach, so rejecting a block costs less than measuring it.
double diceSimilarityAbove(const KeyBag& a, const KeyBag& b, double floor, Floor bound);

// Finds, for a query block, the indexed blocks whose similarity to it may
// reach a threshold: never misses one, and usually returns few others.
// The sizes (numbers of keys) of the blocks that will query an index: a
// block reaches a threshold only with blocks of nearby sizes, so known sizes
// let each indexed block list fewer of its keys.
struct QuerySizes {
    qsizetype smallest = 0;
    qsizetype largest = std::numeric_limits<qsizetype>::max();
};

class SimilarityIndex {
public:
    SimilarityIndex(const std::vector<const KeyBag*>& bags, double threshold,
                    QuerySizes querySizes = {});

    // Positions (into the bags given at construction) at or after `from`, in
    // ascending order, that may reach `threshold` (at least the index's) with
    // `query`. A higher threshold looks at fewer, rarer keys.
    std::vector<int> candidates(const KeyBag& query, int from) {
        return candidates(query, from, threshold_);
    }
    std::vector<int> candidates(const KeyBag& query, int from, double threshold);

    // Several searches for one query: `setQuery` once (the bag must outlive
    // the searches), then any number of these.
    void setQuery(const KeyBag& query);
    // Positions in [from, to), ascending, whose similarity to the query may
    // reach `threshold` (at least the index's), or exceed it when the
    // threshold is excluded.
    std::vector<int> candidates(int from, int to, double threshold, Floor bound);
    // Up to `limit` positions at or after `from` that share the query's
    // rarest keys: likely the most similar ones, worth measuring first.
    std::vector<int> likely(int from, int limit) const;

private:
    // An element is a key with the number of keys equal to it before it in
    // its bag: bags are multisets, and the prefix filter works on sets of
    // these. Each element an indexed bag holds has a dense number.
    struct Posting {
        int position; // the indexed block
        int rank;     // the element's place in that block's prefix
    };
    // (id, occurrence) -> a dense element number, by open addressing.
    class Elements {
    public:
        explicit Elements(size_t expected);
        // The number of element (id, occurrence), made when `add` and the
        // element is new; -1 for an element not seen.
        int find(int id, int occurrence, bool add);
        int size() const { return count_; }

    private:
        struct Slot {
            quint64 key; // packed element + 1, 0 for an empty slot
            int number;
        };
        std::vector<Slot> slots_;
        int bits_ = 10; // the table has 2^bits_ slots
        int count_ = 0;
    };
    // Per indexed block: its size, and what the current search knows of it.
    struct Block {
        int size = 0;
        int stamp = -1; // the search that last met it
        int shared = 0; // prefix keys shared so far; kDropped when it cannot reach
        int need = 0;   // the keys it must share to reach
    };

    class Search; // one call of candidates(from, to, threshold, bound)

    // The construction's steps: what the bags hold, every element's number
    // (bag after bag), each bag's prefix, and the lists of the prefixes.
    qsizetype measureBags(const std::vector<const KeyBag*>& bags);
    std::vector<int> numberElements(const std::vector<const KeyBag*>& bags, qsizetype keys,
                                    std::vector<size_t>& firsts);
    std::vector<size_t> keepPrefixes(const std::vector<const KeyBag*>& bags, QuerySizes querySizes,
                                     const std::vector<size_t>& firsts, std::vector<int>& numbers);
    void listPostings(const std::vector<int>& prefixes, const std::vector<size_t>& ends);

    // The blocks without keys in [from, to): the only ones an empty query
    // reaches.
    std::vector<int> emptyBlocksIn(int from, int to) const;
    // Forgets what the last search knew of the blocks.
    void startSearch(double threshold, Floor bound);

    // The elements of a bag as their places in the global order (see
    // elementsOf); `numbers` gives their numbers when known, else they are
    // looked up.
    void elementsOf(const KeyBag& bag, const int* numbers, std::vector<quint64>& elements);
    // The number of element (id, occurrence); -1 when no indexed bag holds it.
    int numberOf(int id, int occurrence);
    // The fewest keys an indexed block of `size` keys must share with the
    // query to reach the threshold of the current search.
    int needed(int size);

    double threshold_;
    Elements elements_;          // numbers elements when firstById_ is empty
    std::vector<int> firstById_; // id -> its first element's number, one past the last id
    std::vector<int> frequency_; // element number -> how many indexed bags hold it
    std::vector<Block> blocks_;  // by position
    qsizetype smallestBag_ = 0;  // the sizes of the indexed bags that are not empty
    qsizetype largestBag_ = 0;
    // The blocks whose prefix holds an element, by position, element after
    // element: element e's are [starts_[e], starts_[e + 1]).
    std::vector<size_t> starts_;
    std::vector<Posting> postings_;
    std::vector<int> emptyPositions_; // blocks without keys match each other

    // The current query: its elements in the global order, and the current
    // search's threshold with the keys needed per block size.
    const KeyBag* query_ = nullptr;
    std::vector<quint64> queryOrder_; // their places in the global order
    std::vector<int> queryElements_;  // their numbers, -1 where no indexed bag holds one
    double searchThreshold_ = 0;
    Floor searchBound_ = Floor::included;
    std::vector<int> neededBySize_; // size -> keys needed, valid where stamped
    std::vector<int> neededStamps_;
    std::vector<int> pending_; // blocks met that may need more shared keys
    // By position: the meetings in the search marked `mark_` (the high bits;
    // any other mark counts as none), capped, in the low bits. Marking
    // searches spares clearing what each one counted.
    std::vector<quint32> met_;
    quint32 mark_ = 0;
    std::vector<int> touched_; // the blocks met in this search
    std::vector<int> twice_;   // the blocks that met two lists in this search
    int stamp_ = 0;
};

} // namespace vellumet::Comparer
