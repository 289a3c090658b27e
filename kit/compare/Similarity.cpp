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

SimilarityIndex::SimilarityIndex(const std::vector<const KeyBag*>& bags, int distinctIds,
                                 double threshold)
    : threshold_(threshold), frequency_(size_t(std::max(distinctIds, 0)), 0),
      seen_(bags.size(), -1), shared_(bags.size(), 0), bound_(bags.size(), 0) {
    sizes_.reserve(bags.size());
    for (const KeyBag* bag : bags)
        for (int id : bag->ids)
            if (id >= 0 && size_t(id) < frequency_.size())
                ++frequency_[size_t(id)];
    for (size_t p = 0; p < bags.size(); ++p) {
        sizes_.push_back(bags[p]->size());
        if (bags[p]->empty()) {
            emptyPositions_.push_back(int(p));
            continue;
        }
        const std::vector<Element> elements = prefix(*bags[p]);
        for (size_t rank = 0; rank < elements.size(); ++rank)
            postings_[packElement(elements[rank].id, elements[rank].occurrence)].push_back(
                {int(p), int(rank)});
    }
}

int SimilarityIndex::frequency(int id) const {
    return id >= 0 && size_t(id) < frequency_.size() ? frequency_[size_t(id)] : 0;
}

std::vector<SimilarityIndex::Element> SimilarityIndex::prefix(const KeyBag& bag) const {
    std::vector<Element> elements;
    elements.reserve(bag.ids.size());
    for (size_t k = 0; k < bag.ids.size(); ++k) {
        const int occurrence =
            k > 0 && bag.ids[k] == bag.ids[k - 1] ? elements.back().occurrence + 1 : 0;
        elements.push_back({bag.ids[k], occurrence});
    }
    // Two blocks reaching the threshold share at least `overlap` keys, so
    // their rarest shared keys c1 <= c2 stand among the rarest
    // size - overlap + 2 keys of each: a pair that needs two shared keys is
    // found by sharing two there, which a chance meeting on one rare key
    // does not.
    const double needed = threshold_ * double(bag.size()) / (2.0 - threshold_);
    const qsizetype overlap = std::max<qsizetype>(1, qsizetype(std::ceil(needed - kOverlapSlack)));
    const size_t length = size_t(std::min(bag.size(), bag.size() - overlap + kPrefixShared));
    std::partial_sort(elements.begin(),
                      elements.begin() + qsizetype(std::min(length, elements.size())),
                      elements.end(), [this](const Element& a, const Element& b) {
                          const int fa = frequency(a.id);
                          const int fb = frequency(b.id);
                          if (fa != fb)
                              return fa < fb;
                          if (a.id != b.id)
                              return a.id < b.id;
                          return a.occurrence < b.occurrence;
                      });
    elements.resize(std::min(length, elements.size()));
    return elements;
}

std::vector<int> SimilarityIndex::candidates(const KeyBag& query, int from) {
    std::vector<int> found;
    if (query.empty()) {
        for (auto it = std::lower_bound(emptyPositions_.begin(), emptyPositions_.end(), from);
             it != emptyPositions_.end(); ++it)
            found.push_back(*it);
        return found;
    }
    ++stamp_;
    const std::vector<Element> elements = prefix(query);
    const auto byPosition = [](const Posting& a, int p) { return a.position < p; };
    for (size_t i = 0; i < elements.size(); ++i) {
        const auto posting =
            postings_.constFind(packElement(elements[i].id, elements[i].occurrence));
        if (posting == postings_.constEnd())
            continue;
        for (auto it = std::lower_bound(posting->begin(), posting->end(), from, byPosition);
             it != posting->end(); ++it) {
            const size_t p = size_t(it->position);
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
        const double total = double(query.size() + sizes_[size_t(p)]);
        const double needed = std::ceil(threshold_ * total / 2.0 - kOverlapSlack);
        const double sharedInPrefixes = std::min(double(kPrefixShared), needed);
        return double(bound_[size_t(p)]) >= needed &&
               double(shared_[size_t(p)]) >= sharedInPrefixes;
    };
    found.erase(std::remove_if(found.begin(), found.end(), [&](int p) { return !reachable(p); }),
                found.end());
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace vellumet::Comparer
