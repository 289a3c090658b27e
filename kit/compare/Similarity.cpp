#include "compare/Similarity.h"

#include "text/Text.h"

#include <algorithm>

namespace vellumet::Comparer {

namespace {

quint64 packElement(int id, int occurrence) {
    return (quint64(quint32(id)) << 32) | quint32(occurrence);
}

} // namespace

KeyInterner::Ids KeyInterner::ids(const QString& key) {
    const auto known = byKey_.constFind(key);
    if (known != byKey_.constEnd())
        return *known;
    const QString folded = text::canonical(text::lowercased(key));
    auto it = folded_.constFind(folded);
    if (it == folded_.constEnd())
        it = folded_.insert(folded, int(folded_.size()));
    const Ids made{int(byKey_.size()), *it};
    byKey_.insert(key, made);
    return made;
}

int KeyInterner::intern(const QString& key) {
    return ids(key).folded;
}

KeyBag KeyInterner::bag(const QStringList& keys, QList<int>* exactIds) {
    KeyBag b;
    b.ids.reserve(size_t(keys.size()));
    for (const QString& k : keys) {
        const Ids i = ids(k);
        b.ids.push_back(i.folded);
        if (exactIds)
            exactIds->append(i.exact);
    }
    std::sort(b.ids.begin(), b.ids.end());
    return b;
}

namespace {

// The keys two bags share, counted as multisets; -1 as soon as fewer than
// `need` can still be shared.
qsizetype commonKeys(const KeyBag& a, const KeyBag& b, qsizetype need) {
    qsizetype common = 0;
    auto i = a.ids.begin();
    auto j = b.ids.begin();
    while (i != a.ids.end() && j != b.ids.end()) {
        if (common + std::min(a.ids.end() - i, b.ids.end() - j) < need)
            return -1;
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++common;
            ++i;
            ++j;
        }
    }
    return common < need ? -1 : common;
}

} // namespace

double diceSimilarity(const KeyBag& a, const KeyBag& b) {
    if (a.empty() && b.empty())
        return 1.0;
    if (a.empty() || b.empty())
        return 0.0;
    return 2.0 * double(commonKeys(a, b, 0)) / double(a.size() + b.size());
}

double diceSimilarity(const QStringList& a, const QStringList& b) {
    KeyInterner interner;
    return diceSimilarity(interner.bag(a), interner.bag(b));
}

double diceSimilarityAbove(const KeyBag& a, const KeyBag& b, double floor, Floor bound) {
    const auto reaches = [&](double s) {
        return bound == Floor::excluded ? s > floor : s >= floor;
    };
    if (a.empty() || b.empty()) {
        const double s = diceSimilarity(a, b);
        return reaches(s) ? s : -1.0;
    }
    const double total = double(a.size() + b.size());
    // The fewest common keys that reach the floor, by the same arithmetic as
    // the similarity itself.
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype need = std::max<qsizetype>(0, qsizetype(floor * total / 2.0) - 1);
    while (need <= most && !reaches(2.0 * double(need) / total))
        ++need;
    if (need > most)
        return -1.0;
    const qsizetype common = commonKeys(a, b, need);
    return common < 0 ? -1.0 : 2.0 * double(common) / total;
}

namespace {

// Fibonacci hashing: the top `bits` bits of the product spread ids and
// occurrences over a table of 2^bits slots.
size_t slotOf(quint64 key, int bits) {
    return size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

// An element's place in the global order (see elementsOf) for an element no
// indexed bag holds: every indexed one is held by one bag at least.
constexpr quint64 kNotIndexed = 0;

// The number of the element at a place in the global order; -1 for one no
// indexed bag holds.
int numberAt(quint64 place) {
    return place == kNotIndexed ? -1 : int(quint32(place));
}

// Marks an indexed block the current search has ruled out.
constexpr int kDropped = -1;

// How many of their rarest keys a query and a block must share (when they
// need that many in all) to be measured. Unrelated text of one vocabulary
// shares two rare words by chance now and then, three seldom; each more
// costs one more list per bag.
constexpr qsizetype kPrefixShared = 3;

// The id table stands in for hashing when the largest id is at most this
// many times the keys indexed: it costs a slot per id, hashing a slot per key.
constexpr qsizetype kIdTableKeys = 4;

// A block's entry in met_ counts its meetings in its low bits, up to
// kPrefixShared; the high bits mark the search that counted them.
constexpr quint32 kMeetingsMask = 3;
static_assert(kPrefixShared <= kMeetingsMask);

// How many postings ahead a list's walk asks for the block it will meet.
constexpr qsizetype kPrefetchAhead = 8;

// How much of each of its lists a search asks for before walking them, a
// line at a time.
constexpr qsizetype kPrefetchListBytes = 1024;
constexpr qsizetype kCacheLineBytes = 64;

// How many keys of their prefixes a query and a block needing `need` keys
// must share.
int sharedInPrefixes(int need) {
    return int(std::min<qsizetype>(kPrefixShared, need));
}

// Whether `shared` keys common to two bags of `total` keys in all reach the
// threshold: the very arithmetic of the similarity, so bounds drawn from it
// agree with the measured similarity to the last bit.
bool reaches(qsizetype shared, qsizetype total, double threshold, Floor bound) {
    const double s = 2.0 * double(shared) / double(total);
    return bound == Floor::excluded ? s > threshold : s >= threshold;
}

// The fewest keys a bag of `own` keys must share with a bag of `other` keys
// to reach the threshold; more than either holds when it cannot.
qsizetype fewestShared(qsizetype own, qsizetype other, double threshold, Floor bound) {
    const qsizetype most = std::min(own, other);
    qsizetype m =
        std::clamp<qsizetype>(qsizetype(threshold * double(own + other) / 2.0) - 1, 0, most + 1);
    while (m > 0 && reaches(m - 1, own + other, threshold, bound))
        --m;
    while (m <= most && !reaches(m, own + other, threshold, bound))
        ++m;
    return m;
}

// The fewest keys a bag of `own` keys must share with any bag of `smallest`
// to `largest` keys to reach the threshold; more than `own` when none can.
// Sharing m keys, the other bag holds at least max(smallest, m), and the
// similarity is highest when it holds no more; that best case only improves
// as m grows, so the first m it reaches with is found by halving.
qsizetype fewestSharedWithAny(qsizetype own, qsizetype smallest, qsizetype largest,
                              double threshold, Floor bound) {
    qsizetype low = 0;
    qsizetype high = std::min(own, largest) + 1; // past the last m possible
    if (smallest > largest)
        return own + 1;
    while (low < high) {
        const qsizetype m = low + (high - low) / 2;
        if (reaches(m, own + std::max(smallest, m), threshold, bound))
            high = m;
        else
            low = m + 1;
    }
    return low <= std::min(own, largest) ? low : own + 1;
}

} // namespace

SimilarityIndex::Elements::Elements(size_t expected) {
    bits_ = 10;
    while ((size_t(1) << bits_) < expected * 2)
        ++bits_;
    slots_.assign(size_t(1) << bits_, Slot{0, -1});
}

int SimilarityIndex::Elements::find(int id, int occurrence, bool add) {
    const quint64 key = packElement(id, occurrence) + 1;
    const size_t mask = slots_.size() - 1;
    size_t i = slotOf(key, bits_);
    for (; slots_[i].key != 0; i = (i + 1) & mask)
        if (slots_[i].key == key)
            return slots_[i].number;
    if (!add)
        return -1;
    slots_[i] = {key, count_};
    ++count_;
    if (size_t(count_) * 2 > slots_.size()) {
        ++bits_;
        std::vector<Slot> grown(size_t(1) << bits_, Slot{0, -1});
        const size_t wider = grown.size() - 1;
        for (const Slot& s : slots_) {
            if (s.key == 0)
                continue;
            size_t j = slotOf(s.key, bits_);
            while (grown[j].key != 0)
                j = (j + 1) & wider;
            grown[j] = s;
        }
        slots_ = std::move(grown);
    }
    return count_ - 1;
}

SimilarityIndex::SimilarityIndex(const std::vector<const KeyBag*>& bags, double threshold,
                                 QuerySizes querySizes)
    : threshold_(threshold), elements_(0), blocks_(bags.size()), met_(bags.size(), 0) {
    Q_ASSERT(threshold > 0);
    const qsizetype keys = measureBags(bags);
    std::vector<size_t> firsts;
    std::vector<int> numbers = numberElements(bags, keys, firsts);
    neededBySize_.assign(size_t(largestBag_) + 1, 0);
    neededStamps_.assign(size_t(largestBag_) + 1, -1);
    const std::vector<size_t> ends = keepPrefixes(bags, querySizes, firsts, numbers);
    listPostings(numbers, ends);
}

// Every bag's size, the smallest and largest of them, and the keys in all.
// Every element of every bag is then numbered by a table of ids when the
// ids are few beside the keys (one look-up in a small array), else by
// hashing: this makes the table, element (id, occurrence) standing at
// firstById_[id] + occurrence for the occurrences some bag holds.
qsizetype SimilarityIndex::measureBags(const std::vector<const KeyBag*>& bags) {
    qsizetype keys = 0;
    int smallestId = 0;
    int largestId = -1;
    for (size_t p = 0; p < bags.size(); ++p) {
        const std::vector<int>& ids = bags[p]->ids;
        blocks_[p].size = int(ids.size());
        keys += qsizetype(ids.size());
        if (ids.empty())
            continue;
        smallestBag_ = largestId < 0 ? ids.size() : std::min(smallestBag_, qsizetype(ids.size()));
        largestBag_ = std::max(largestBag_, qsizetype(ids.size()));
        smallestId = largestId < 0 ? ids.front() : std::min(smallestId, ids.front());
        largestId = std::max(largestId, ids.back());
    }
    if (smallestId >= 0 && largestId >= 0 && qsizetype(largestId) <= kIdTableKeys * keys) {
        std::vector<int> most(size_t(largestId) + 1, 0);
        for (const KeyBag* bag : bags)
            for (size_t k = 0, run = 0; k < bag->ids.size(); ++k) {
                run = k > 0 && bag->ids[k] == bag->ids[k - 1] ? run + 1 : 1;
                int& m = most[size_t(bag->ids[k])];
                m = std::max(m, int(run));
            }
        firstById_.assign(size_t(largestId) + 2, 0);
        for (size_t id = 0; id < most.size(); ++id)
            firstById_[id + 1] = firstById_[id] + most[id];
        frequency_.assign(size_t(firstById_.back()), 0);
    }
    return keys;
}

// The numbers of every bag's elements (`keys` in all), bag after bag (bag
// p's from firsts[p]), counting how many bags hold each.
std::vector<int> SimilarityIndex::numberElements(const std::vector<const KeyBag*>& bags,
                                                 qsizetype keys, std::vector<size_t>& firsts) {
    std::vector<int> numbers;
    numbers.reserve(size_t(keys));
    firsts.assign(bags.size(), 0);
    for (size_t p = 0; p < bags.size(); ++p) {
        firsts[p] = numbers.size();
        const std::vector<int>& ids = bags[p]->ids;
        int occurrence = 0;
        for (size_t k = 0; k < ids.size(); ++k) {
            occurrence = k > 0 && ids[k] == ids[k - 1] ? occurrence + 1 : 0;
            const int e = firstById_.empty() ? elements_.find(ids[k], occurrence, true)
                                             : firstById_[size_t(ids[k])] + occurrence;
            if (size_t(e) >= frequency_.size())
                frequency_.resize(size_t(e) + 1, 0);
            ++frequency_[size_t(e)];
            numbers.push_back(e);
        }
    }
    return numbers;
}

// Narrows `numbers` to each bag's prefix, in the global order; returns where
// each bag's prefix ends. A bag that shares m keys with a query shares its
// kPrefixShared rarest among its first size - m + kPrefixShared (see
// candidates), and m is at least the fewest it can share with any query
// size to reach the threshold.
std::vector<size_t> SimilarityIndex::keepPrefixes(const std::vector<const KeyBag*>& bags,
                                                  QuerySizes querySizes,
                                                  const std::vector<size_t>& firsts,
                                                  std::vector<int>& numbers) {
    std::vector<quint64> elements;
    std::vector<size_t> ends(bags.size(), 0);
    size_t kept = 0;
    for (size_t p = 0; p < bags.size(); ++p) {
        const KeyBag& bag = *bags[p];
        if (bag.empty())
            emptyPositions_.push_back(int(p));
        elementsOf(bag, numbers.data() + firsts[p], elements);
        const qsizetype fewest = fewestSharedWithAny(
            bag.size(), querySizes.smallest, querySizes.largest, threshold_, Floor::included);
        const auto length =
            fewest > bag.size()
                ? size_t(0)
                : size_t(std::clamp<qsizetype>(bag.size() - fewest + kPrefixShared, 0, bag.size()));
        const auto prefixEnd = elements.begin() + qsizetype(length);
        if (prefixEnd != elements.end())
            std::nth_element(elements.begin(), prefixEnd, elements.end());
        std::sort(elements.begin(), prefixEnd);
        for (size_t k = 0; k < length; ++k)
            numbers[kept++] = numberAt(elements[k]);
        ends[p] = kept;
    }
    numbers.resize(kept);
    return ends;
}

// The postings laid out by element, each list in position order.
void SimilarityIndex::listPostings(const std::vector<int>& prefixes,
                                   const std::vector<size_t>& ends) {
    starts_.assign(frequency_.size() + 1, 0);
    for (int e : prefixes)
        ++starts_[size_t(e) + 1];
    for (size_t e = 1; e < starts_.size(); ++e)
        starts_[e] += starts_[e - 1];
    postings_.resize(prefixes.size());
    std::vector<size_t> next(starts_.begin(), starts_.end() - 1);
    size_t k = 0;
    for (size_t p = 0; p < ends.size(); ++p)
        for (int rank = 0; k < ends[p]; ++k, ++rank) {
            const size_t at = next[size_t(prefixes[k])]++;
            postings_[at] = {int(p), rank};
        }
}

int SimilarityIndex::numberOf(int id, int occurrence) {
    if (firstById_.empty())
        return elements_.find(id, occurrence, false);
    if (id < 0 || size_t(id) + 1 >= firstById_.size())
        return -1;
    const int number = firstById_[size_t(id)] + occurrence;
    return number < firstById_[size_t(id) + 1] ? number : -1;
}

// The global order: rarer elements first (by how many indexed bags hold
// them), then by number; an element no indexed bag holds comes before all,
// as the rarest. Any one order serves the filter, as long as index and
// queries share it; a single integer sorts fastest.
void SimilarityIndex::elementsOf(const KeyBag& bag, const int* numbers,
                                 std::vector<quint64>& elements) {
    elements.clear();
    elements.reserve(bag.ids.size());
    int occurrence = 0;
    for (size_t k = 0; k < bag.ids.size(); ++k) {
        const int id = bag.ids[k];
        occurrence = k > 0 && id == bag.ids[k - 1] ? occurrence + 1 : 0;
        const int number = numbers ? numbers[k] : numberOf(id, occurrence);
        elements.push_back(number < 0 ? kNotIndexed
                                      : (quint64(quint32(frequency_[size_t(number)])) << 32) |
                                            quint32(number));
    }
}

void SimilarityIndex::setQuery(const KeyBag& query) {
    query_ = &query;
    elementsOf(query, nullptr, queryOrder_);
    std::sort(queryOrder_.begin(), queryOrder_.end());
    queryElements_.resize(queryOrder_.size());
    for (size_t i = 0; i < queryOrder_.size(); ++i)
        queryElements_[i] = numberAt(queryOrder_[i]);
}

inline int SimilarityIndex::needed(int size) {
    if (neededStamps_[size_t(size)] != stamp_) [[unlikely]] {
        neededStamps_[size_t(size)] = stamp_;
        neededBySize_[size_t(size)] =
            int(fewestShared(query_->size(), size, searchThreshold_, searchBound_));
    }
    return neededBySize_[size_t(size)];
}

std::vector<int> SimilarityIndex::candidates(const KeyBag& query, int from, double threshold) {
    setQuery(query);
    return candidates(from, std::numeric_limits<int>::max(), threshold, Floor::included);
}

// Why no block that reaches the threshold is missed. Order all elements
// globally (rarest first, as elementsOf places them). Say the query x (n
// keys) and an indexed block y (size keys) share m keys, at least the
// `needed(size)` that reach the threshold, and let s = min(kPrefixShared,
// need); call the s rarest shared elements c1 < ... < cs.
// - At least m - s shared elements follow cs in both bags, so c1..cs stand
//   among the first n - m + s elements of x and the first size - m + s of y.
//   The index keeps that prefix of y (m is at least the fewest y can share
//   with any query size to reach the index's threshold, which this one is at
//   least), so y is met in the lists of c1..cs.
// - The lists are walked in x's order. When y is first met, at the i-th
//   element of x and the r-th of y's prefix, that element is c1: a rarer
//   shared one would have met y earlier. So at most 1 + min(n - i - 1,
//   size - r - 1) keys can be shared; likewise after each later meeting.
//   A block whose bound falls below its need is dropped (where blocks are
//   met again and again; where they are mostly met once, the meetings are
//   only counted, which keeps a few blocks more).
// - m is at least `fewest`, the least need of any indexed size, so c1 stands
//   within the first n - fewest + 1 elements of x and cs within the first
//   n - fewest + s: lists past the first n - fewest + 1 can only complete
//   blocks met before, and lists past n - fewest + kPrefixShared nothing.
// - A block is kept once it met s of the query's lists.
// One search: the query's lists walked for the blocks in [from, to), by the
// strategy that suits how often the lists meet the same blocks.
class SimilarityIndex::Search {
public:
    Search(SimilarityIndex& index, int from, int to, qsizetype fewest)
        : index_(index), from_(from), to_(to), n_(index.query_->size()),
          opening_(size_t(std::min(n_, n_ - fewest + 1))),
          closing_(size_t(std::min(n_, n_ - fewest + kPrefixShared))), fewest_(fewest) {}

    // Asks for the first lines of the lists the search will walk, which lie
    // apart from each other, so that they arrive together rather than in
    // turn; returns how many postings the opening lists hold.
    size_t prefetchLists() const;
    // Blocks met about once each, as in unrelated text of one vocabulary.
    std::vector<int> byCounting();
    // Blocks met again and again, as in text of a small vocabulary.
    std::vector<int> byMarking();
    // Some block may reach the threshold with a single shared key.
    std::vector<int> byBounds();

private:
    using Postings = std::pair<size_t, size_t>;

    // The postings of query element i in [from, to), as [begin, end).
    Postings meeting(size_t i) const;
    // The meetings of block p in this search.
    int meetings(int p) const;
    // A block met again: one more shared key, and a tighter bound.
    void again(Block& b, size_t i, int rank, int position);
    // A block met once more, only counted.
    void count(int p);
    // A block met once more, marked at its first meeting and bounded after.
    void meet(int position, size_t i, int rank);
    // A block met by the single-key strategy's opening lists.
    void meetFirst(const Posting& posting, size_t i);
    // The closing lists only complete the blocks met before: each list is
    // walked when short beside them, else each such block is looked up in
    // it. `pending` holds those blocks (and maybe some completed or dropped
    // since: it is only narrowed for a list long beside it), `incomplete`
    // tells the ones still to complete, and `meetAgain` counts a meeting.
    template <typename Incomplete, typename MeetAgain>
    void closeWith(std::vector<int>& pending, const Incomplete& incomplete,
                   const MeetAgain& meetAgain);
    // The blocks found that no later meeting dropped, ascending.
    std::vector<int> keptFound();

    SimilarityIndex& index_;
    const int from_;
    const int to_;
    const qsizetype n_;      // the query's keys
    const size_t opening_;   // the lists that may meet a block first
    const size_t closing_;   // the lists that may still complete one
    const qsizetype fewest_; // the least need of any indexed size
    std::vector<int> found_;
};

inline SimilarityIndex::Search::Postings SimilarityIndex::Search::meeting(size_t i) const {
    const int e = index_.queryElements_[i];
    const auto before = [](const Posting& a, int p) { return a.position < p; };
    const auto first = index_.postings_.begin() + qsizetype(index_.starts_[size_t(e)]);
    auto last = index_.postings_.begin() + qsizetype(index_.starts_[size_t(e) + 1]);
    const auto begin = std::lower_bound(first, last, from_, before);
    if (begin != last && (last - 1)->position >= to_)
        last = std::lower_bound(begin, last, to_, before);
    return {size_t(begin - index_.postings_.begin()), size_t(last - index_.postings_.begin())};
}

inline int SimilarityIndex::Search::meetings(int p) const {
    const quint32 m = index_.met_[size_t(p)];
    return (m & ~kMeetingsMask) == index_.mark_ ? int(m & kMeetingsMask) : 0;
}

inline void SimilarityIndex::Search::again(Block& b, size_t i, int rank, int position) {
    ++b.shared;
    const int bound = b.shared + int(std::min<qsizetype>(n_ - qsizetype(i) - 1, b.size - rank - 1));
    if (bound < b.need)
        b.shared = kDropped;
    else if (b.shared == sharedInPrefixes(b.need))
        found_.push_back(position);
}

template <typename Incomplete, typename MeetAgain>
void SimilarityIndex::Search::closeWith(std::vector<int>& pending, const Incomplete& incomplete,
                                        const MeetAgain& meetAgain) {
    const std::vector<Posting>& postings = index_.postings_;
    for (size_t i = opening_; i < closing_; ++i) {
        if (index_.queryElements_[i] < 0)
            continue;
        auto [k, end] = meeting(i);
        if (end - k > pending.size() * 8) {
            pending.erase(std::remove_if(pending.begin(), pending.end(),
                                         [&](int p) { return !incomplete(p); }),
                          pending.end());
            if (pending.empty())
                break;
        }
        if (end - k <= pending.size() * 8) {
            for (; k != end; ++k)
                if (incomplete(postings[k].position))
                    meetAgain(postings[k].position, i, postings[k].rank);
        } else {
            for (int p : pending) {
                const auto last = postings.begin() + qsizetype(end);
                const auto at =
                    std::lower_bound(postings.begin() + qsizetype(k), last, p,
                                     [](const Posting& a, int q) { return a.position < q; });
                if (at != last && at->position == p)
                    meetAgain(p, i, at->rank);
            }
        }
    }
}

size_t SimilarityIndex::Search::prefetchLists() const {
    size_t postings = 0; // on the opening lists, counted from their starts
    for (size_t i = 0; i < closing_; ++i) {
        const int e = index_.queryElements_[i];
        if (e < 0)
            continue;
        const size_t begin = index_.starts_[size_t(e)];
        const size_t end = index_.starts_[size_t(e) + 1];
        if (i < opening_)
            postings += end - begin;
        const auto* first = reinterpret_cast<const char*>(index_.postings_.data() + begin);
        const auto* last = reinterpret_cast<const char*>(index_.postings_.data() + end);
        for (const char* line = first; line < last && line < first + kPrefetchListBytes;
             line += kCacheLineBytes)
            __builtin_prefetch(line);
    }
    return postings;
}

inline void SimilarityIndex::Search::count(int p) {
    quint32& m = index_.met_[size_t(p)];
    if ((m & ~kMeetingsMask) != index_.mark_) {
        m = index_.mark_ | 1;
        index_.touched_.push_back(p);
        return;
    }
    const int times = int(m & kMeetingsMask) + 1;
    if (times > kPrefixShared)
        return;
    m = index_.mark_ | quint32(times);
    if (times == kPrefixShared)
        found_.push_back(p);
    else if (times == 2 && fewest_ < kPrefixShared)
        index_.twice_.push_back(p);
}

// The lists only count each block's meetings (up to the most any block
// needs), and a block met as often as it must share keys in prefixes is
// kept. Counting is the least work per posting; bounds would rule out few
// blocks. A block needs at least `fewest` keys, so min(kPrefixShared,
// fewest) meetings or more: one met kPrefixShared times is kept at once, one
// met twice when its own need allows.
std::vector<int> SimilarityIndex::Search::byCounting() {
    for (size_t i = 0; i < opening_; ++i) {
        if (index_.queryElements_[i] < 0)
            continue;
        for (auto [k, end] = meeting(i); k != end; ++k)
            count(index_.postings_[k].position);
    }
    closeWith(
        index_.touched_,
        [&](int p) {
            const int times = meetings(p);
            return times != 0 && times < kPrefixShared;
        },
        [&](int p, size_t, int) { count(p); });
    for (int p : index_.twice_)
        if (meetings(p) == 2 &&
            sharedInPrefixes(index_.needed(index_.blocks_[size_t(p)].size)) <= 2)
            found_.push_back(p);
    std::sort(found_.begin(), found_.end());
    return std::move(found_);
}

inline void SimilarityIndex::Search::meet(int position, size_t i, int rank) {
    quint32& m = index_.met_[size_t(position)];
    if ((m & ~kMeetingsMask) != index_.mark_) {
        m = index_.mark_ | 1;
        index_.touched_.push_back(position);
        return;
    }
    Block& b = index_.blocks_[size_t(position)];
    if ((m & kMeetingsMask) == 1) {
        m = index_.mark_ | 2;
        b.need = index_.needed(b.size);
        b.shared = 1;
    }
    if (b.shared != kDropped)
        again(b, i, rank, position);
}

// A first meeting only marks the block in a small array, its state is made
// at the second, and its bound after each meeting (which only tightens, so
// none is lost) rules out most of them.
std::vector<int> SimilarityIndex::Search::byMarking() {
    for (size_t i = 0; i < opening_; ++i) {
        if (index_.queryElements_[i] < 0)
            continue;
        for (auto [k, end] = meeting(i); k != end; ++k)
            meet(index_.postings_[k].position, i, index_.postings_[k].rank);
    }
    closeWith(
        index_.touched_,
        [&](int position) {
            const int times = meetings(position);
            const Block& b = index_.blocks_[size_t(position)];
            return times == 1 ||
                   (times == 2 && b.shared != kDropped && b.shared < sharedInPrefixes(b.need));
        },
        [&](int position, size_t i, int rank) { meet(position, i, rank); });
    return keptFound();
}

inline void SimilarityIndex::Search::meetFirst(const Posting& posting, size_t i) {
    const int position = posting.position;
    Block& b = index_.blocks_[size_t(position)];
    if (b.stamp == index_.stamp_) {
        if (b.shared != kDropped)
            again(b, i, posting.rank, position);
        return;
    }
    b.stamp = index_.stamp_;
    const int need = index_.needed(b.size);
    const int bound =
        1 + int(std::min<qsizetype>(n_ - qsizetype(i) - 1, b.size - posting.rank - 1));
    if (bound < need) {
        b.shared = kDropped;
        return;
    }
    b.shared = 1;
    b.need = need;
    if (sharedInPrefixes(need) == 1)
        found_.push_back(position);
    else
        index_.pending_.push_back(position);
}

// Every block met gets its state at once and is bounded after each meeting.
std::vector<int> SimilarityIndex::Search::byBounds() {
    const std::vector<Posting>& postings = index_.postings_;
    for (size_t i = 0; i < opening_; ++i) {
        if (index_.queryElements_[i] < 0)
            continue;
        for (auto [k, end] = meeting(i); k != end; ++k) {
            // The blocks a list names are scattered: ask for the ones a few
            // postings ahead while this one is handled.
            if (end - k > size_t(kPrefetchAhead))
                __builtin_prefetch(&index_.blocks_[size_t(postings[k + kPrefetchAhead].position)],
                                   1);
            meetFirst(postings[k], i);
        }
    }
    closeWith(
        index_.pending_,
        [&](int p) {
            const Block& b = index_.blocks_[size_t(p)];
            return b.stamp == index_.stamp_ && b.shared != kDropped &&
                   b.shared < sharedInPrefixes(b.need);
        },
        [&](int p, size_t i, int rank) { again(index_.blocks_[size_t(p)], i, rank, p); });
    return keptFound();
}

std::vector<int> SimilarityIndex::Search::keptFound() {
    found_.erase(
        std::remove_if(found_.begin(), found_.end(),
                       [&](int p) { return index_.blocks_[size_t(p)].shared == kDropped; }),
        found_.end());
    std::sort(found_.begin(), found_.end());
    return std::move(found_);
}

std::vector<int> SimilarityIndex::emptyBlocksIn(int from, int to) const {
    std::vector<int> found;
    for (auto it = std::lower_bound(emptyPositions_.begin(), emptyPositions_.end(), from);
         it != emptyPositions_.end() && *it < to; ++it)
        found.push_back(*it);
    return found;
}

void SimilarityIndex::startSearch(double threshold, Floor bound) {
    ++stamp_;
    mark_ = mark_ + kMeetingsMask + 1;
    if (mark_ == 0) { // every mark used (after 2^30 searches): clear the counts
        std::fill(met_.begin(), met_.end(), 0);
        mark_ = kMeetingsMask + 1;
    }
    touched_.clear();
    twice_.clear();
    searchThreshold_ = threshold;
    searchBound_ = bound;
    pending_.clear();
}

std::vector<int> SimilarityIndex::candidates(int from, int to, double threshold, Floor bound) {
    Q_ASSERT(threshold >= threshold_);
    Q_ASSERT(query_ != nullptr);
    if (query_->empty())
        return emptyBlocksIn(from, to);
    if (from >= to || largestBag_ == 0)
        return {};
    const qsizetype n = query_->size();
    const qsizetype fewest = fewestSharedWithAny(n, smallestBag_, largestBag_, threshold, bound);
    if (fewest > n)
        return {};
    startSearch(threshold, bound);
    Search search(*this, from, to, fewest);
    if (fewest < 2)
        return search.byBounds();
    // Every block needs two shared keys or more.
    if (search.prefetchLists() <= blocks_.size())
        return search.byCounting();
    return search.byMarking();
}

std::vector<int> SimilarityIndex::likely(int from, int limit) const {
    std::vector<int> out;
    if (query_ == nullptr)
        return out;
    for (const int number : queryElements_) {
        if (number < 0)
            continue;
        const auto end = postings_.begin() + qsizetype(starts_[size_t(number) + 1]);
        auto it = std::lower_bound(postings_.begin() + qsizetype(starts_[size_t(number)]), end,
                                   from, [](const Posting& a, int p) { return a.position < p; });
        for (; it != end && int(out.size()) < limit; ++it)
            out.push_back(it->position);
        // The rarest element held at all: its blocks are the likeliest.
        if (!out.empty() || int(out.size()) >= limit)
            break;
    }
    return out;
}

} // namespace vellumet::Comparer
