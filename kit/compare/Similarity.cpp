#include "compare/Similarity.h"

#include "text/Text.h"

#include <algorithm>
#include <cmath>

namespace vellumet::Comparer {

namespace {

// Guards the prefix length against rounding: a prefix one element too long
// costs a little time, one too short would miss a match.
constexpr double kOverlapSlack = 1e-9;

// How many keys of their prefixes two candidates must share (when they need
// that many in all). Two cuts the candidates of large gaps of unrelated text
// to the few that share two rare keys; longer prefixes cost little.
constexpr qsizetype kPrefixShared = 2;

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

double diceSimilarityAbove(const KeyBag& a, const KeyBag& b, double floor, bool strictly) {
    const auto reaches = [&](double s) { return strictly ? s > floor : s >= floor; };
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

} // namespace

SimilarityIndex::Elements::Elements(size_t expected) {
    bits_ = 10;
    while ((size_t(1) << bits_) < expected * 2)
        ++bits_;
    keys_.assign(size_t(1) << bits_, 0);
    numbers_.assign(keys_.size(), -1);
}

int SimilarityIndex::Elements::find(Element e, bool add) {
    const quint64 key = packElement(e.id, e.occurrence) + 1;
    const size_t mask = keys_.size() - 1;
    size_t i = slotOf(key, bits_);
    for (; keys_[i] != 0; i = (i + 1) & mask)
        if (keys_[i] == key)
            return numbers_[i];
    if (!add)
        return -1;
    keys_[i] = key;
    numbers_[i] = count_;
    ++count_;
    if (size_t(count_) * 2 > keys_.size()) {
        ++bits_;
        std::vector<quint64> keys(size_t(1) << bits_, 0);
        std::vector<int> numbers(keys.size(), -1);
        const size_t wider = keys.size() - 1;
        for (size_t k = 0; k < keys_.size(); ++k) {
            if (keys_[k] == 0)
                continue;
            size_t j = slotOf(keys_[k], bits_);
            while (keys[j] != 0)
                j = (j + 1) & wider;
            keys[j] = keys_[k];
            numbers[j] = numbers_[k];
        }
        keys_ = std::move(keys);
        numbers_ = std::move(numbers);
    }
    return count_ - 1;
}

SimilarityIndex::SimilarityIndex(const std::vector<const KeyBag*>& bags, double threshold)
    : threshold_(threshold), elements_(bags.size()), seen_(bags.size(), -1),
      shared_(bags.size(), 0), bound_(bags.size(), 0) {
    // Every element of every bag gets its number and its count.
    std::vector<int> numbers;
    std::vector<size_t> firsts(bags.size(), 0);
    for (size_t p = 0; p < bags.size(); ++p) {
        firsts[p] = numbers.size();
        const std::vector<int>& ids = bags[p]->ids;
        int occurrence = 0;
        for (size_t k = 0; k < ids.size(); ++k) {
            occurrence = k > 0 && ids[k] == ids[k - 1] ? occurrence + 1 : 0;
            const int e = elements_.find({ids[k], occurrence}, true);
            if (size_t(e) >= frequency_.size())
                frequency_.resize(size_t(e) + 1, 0);
            ++frequency_[size_t(e)];
            numbers.push_back(e);
        }
    }
    // Then each bag's prefix, its elements replaced by their numbers; then
    // the postings laid out by element, each list in position order.
    sizes_.reserve(bags.size());
    std::vector<Element> elements;
    std::vector<size_t> ends(bags.size(), 0);
    size_t kept = 0;
    for (size_t p = 0; p < bags.size(); ++p) {
        sizes_.push_back(bags[p]->size());
        if (bags[p]->empty())
            emptyPositions_.push_back(int(p));
        elementsOf(*bags[p], numbers.data() + firsts[p], elements);
        prefix(elements, threshold_);
        for (const Element& e : elements)
            numbers[kept++] = e.number;
        ends[p] = kept;
    }
    numbers.resize(kept);
    starts_.assign(size_t(elements_.size()) + 1, 0);
    for (int e : numbers)
        ++starts_[size_t(e) + 1];
    for (size_t e = 1; e < starts_.size(); ++e)
        starts_[e] += starts_[e - 1];
    postings_.resize(numbers.size());
    std::vector<size_t> next(starts_.begin(), starts_.end() - 1);
    size_t k = 0;
    for (size_t p = 0; p < bags.size(); ++p)
        for (int rank = 0; k < ends[p]; ++k, ++rank)
            postings_[next[size_t(numbers[k])]++] = {int(p), rank};
}

void SimilarityIndex::elementsOf(const KeyBag& bag, const int* numbers,
                                 std::vector<Element>& elements) {
    elements.clear();
    elements.reserve(bag.ids.size());
    int occurrence = 0;
    for (size_t k = 0; k < bag.ids.size(); ++k) {
        const int id = bag.ids[k];
        occurrence = k > 0 && id == bag.ids[k - 1] ? occurrence + 1 : 0;
        const int number = numbers ? numbers[k] : elements_.find({id, occurrence}, false);
        // Rarer elements first: how many indexed bags hold the element (none
        // for one no indexed bag holds), then the id as a signed number.
        const int frequency = number >= 0 ? frequency_[size_t(number)] : 0;
        const quint64 order = (quint64(quint32(frequency)) << 32) | (quint32(id) ^ 0x80000000u);
        elements.push_back({id, occurrence, number, order});
    }
}

void SimilarityIndex::prefix(std::vector<Element>& elements, double threshold) const {
    // Two blocks reaching the threshold share at least `overlap` keys, so
    // their rarest shared elements c1 <= c2 stand among the rarest
    // size - overlap + 2 elements of each: a pair that needs two shared keys
    // is found by sharing two there, which a chance meeting on one rare key
    // does not.
    const auto size = qsizetype(elements.size());
    const double needed = threshold * double(size) / (2.0 - threshold);
    const qsizetype overlap = std::max<qsizetype>(1, qsizetype(std::ceil(needed - kOverlapSlack)));
    const size_t length = size_t(std::clamp<qsizetype>(size - overlap + kPrefixShared, 0, size));
    std::partial_sort(elements.begin(), elements.begin() + qsizetype(length), elements.end(),
                      [](const Element& a, const Element& b) {
                          if (a.order != b.order)
                              return a.order < b.order;
                          return a.occurrence < b.occurrence;
                      });
    elements.resize(length);
}

std::vector<int> SimilarityIndex::candidates(const KeyBag& query, int from, double threshold) {
    Q_ASSERT(threshold >= threshold_);
    std::vector<int> found;
    if (query.empty()) {
        for (auto it = std::lower_bound(emptyPositions_.begin(), emptyPositions_.end(), from);
             it != emptyPositions_.end(); ++it)
            found.push_back(*it);
        return found;
    }
    ++stamp_;
    elementsOf(query, nullptr, query_);
    prefix(query_, threshold);
    // The keys two blocks must share to reach the threshold, by the same
    // arithmetic as the similarity: no more than the smaller block holds.
    const auto needed = [&](qsizetype size) {
        return std::ceil(threshold * double(query.size() + size) / 2.0 - kOverlapSlack);
    };
    const auto byPosition = [](const Posting& a, int p) { return a.position < p; };
    for (size_t i = 0; i < query_.size(); ++i) {
        const int e = query_[i].number;
        if (e < 0)
            continue;
        const auto begin = postings_.begin() + qsizetype(starts_[size_t(e)]);
        const auto end = postings_.begin() + qsizetype(starts_[size_t(e) + 1]);
        for (auto it = std::lower_bound(begin, end, from, byPosition); it != end; ++it) {
            const size_t p = size_t(it->position);
            if (double(std::min(query.size(), sizes_[p])) < needed(sizes_[p]))
                continue;
            if (seen_[p] != stamp_) {
                seen_[p] = stamp_;
                shared_[p] = 0;
                found.push_back(it->position);
            }
            // Both bags list their keys in one global order, so keys shared
            // later stand after this one in both.
            ++shared_[p];
            bound_[p] = shared_[p] + std::min(query.size() - qsizetype(i) - 1,
                                              sizes_[p] - qsizetype(it->rank) - 1);
        }
    }
    // Keep the blocks that can still share enough keys to reach the threshold.
    const auto reachable = [&](int p) {
        const double need = needed(sizes_[size_t(p)]);
        const double sharedInPrefixes = std::min(double(kPrefixShared), need);
        return double(bound_[size_t(p)]) >= need && double(shared_[size_t(p)]) >= sharedInPrefixes;
    };
    found.erase(std::remove_if(found.begin(), found.end(), [&](int p) { return !reachable(p); }),
                found.end());
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace vellumet::Comparer
