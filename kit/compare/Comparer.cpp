#include "compare/Comparer.h"

#include "compare/CompareLimits.h"
#include "compare/Keys.h"
#include "compare/Moves.h"
#include "compare/Myers.h"
#include "compare/Pairing.h"
#include "compare/Similarity.h"
#include "compare/Tokenizer.h"
#include "compare/WordDiff.h"
#include "document/ListMarkers.h"

#include <QHash>
#include <QHashFunctions>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace vellumet::Comparer {

namespace {

struct Side;

// The list marker a block begins with has no keys where it is left out: a
// renumbered list, or a document against a PDF that prints its numbering,
// compares the items' text alone. The token after the marker takes no lead
// from it.
struct MarkerCut {
    qsizetype end = 0; // units of the marker and the white space after it

    bool leftOut(const TokenSpan& t) const { return t.end <= end; }
    // Where the lead of `t` starts, the previous token ending at `after`.
    qsizetype leadStart(qsizetype after, const TokenSpan& t) const {
        return t.start >= end ? std::max(after, end) : after;
    }
};

// Blocks with one text have one key list: the first block with a text (on
// either side) is cut into tokens, later ones copy its keys. Documents
// compared with an earlier version share most of their paragraphs.
class TextTable {
public:
    TextTable() : slots_(1024), seed_(QHashSeed::globalSeed()) {}

    // The block seen before with the text of `block` of `side`; remembers
    // this one when none was.
    std::optional<std::pair<const Side*, int>> find(const Side& side, int block);

private:
    struct Seen {
        const Side* side;
        int block;
        size_t hash;
    };
    void grow() {
        slots_.assign(slots_.size() * 2, 0);
        const size_t mask = slots_.size() - 1;
        for (size_t k = 0; k < seen_.size(); ++k) {
            size_t i = seen_[k].hash & mask;
            while (slots_[i] != 0)
                i = (i + 1) & mask;
            slots_[i] = std::uint32_t(k + 1);
        }
    }

    std::vector<std::uint32_t> slots_; // index into seen_ + 1, 0 for empty; at most half full
    std::vector<Seen> seen_;
    size_t seed_;
};

// The keys of one side, computed once and shared by the alignment, the move
// search, the pairing and the word differences. Tokens themselves are not
// kept: the blocks in gaps are cut again for their key ids, and the few
// compared word by word once more.
struct Side {
    // Where a block's key ids are, among the keys of every block cut.
    struct KeyRange {
        const std::vector<int>* arena = nullptr;
        size_t first = 0;
        size_t length = 0;
    };

    // Shared with the document: read through at() or a const Side, since
    // a writable access would copy the whole list.
    QList<Block> blocks;
    std::vector<KeyRange> ranges;            // block in a gap -> its key ids (or kNoKey)
    std::vector<int> keyCounts;              // block -> its keys that are not empty
    std::vector<int> blockKeys;              // equal exactly when two blocks' key lists are
    std::vector<ComparedMarker> listMarkers; // block -> the list marker it begins with
    std::vector<qsizetype> markers;          // block -> its list marker left out of the keys
    std::vector<KeyBag> bags;                // similarity keys, made for the blocks of gaps only
    // Block -> the first block (of either side) with its text.
    std::vector<std::pair<const Side*, int>> firstWithText;

    void select(const ExtractedDocument& doc, const CompareOptions& options) {
        const auto dropped = [&](const Block& b) {
            return options.ignoreHeadersFooters && b.kind.isHeaderFooter();
        };
        if (std::any_of(doc.blocks.begin(), doc.blocks.end(), dropped)) {
            for (const Block& b : doc.blocks)
                if (!dropped(b))
                    blocks.append(b);
        } else {
            blocks = doc.blocks; // shared, not copied
        }
        const size_t n = size_t(blocks.size());
        listMarkers = comparedListMarkers(blocks);
        // Left out until the blocks of both sides are known (Keying::settleMarkers).
        markers.resize(n);
        for (size_t b = 0; b < n; ++b)
            markers[b] = listMarkers[b].length;
        ranges.resize(n);
        firstWithText.resize(n);
        keyCounts.resize(n);
        blockKeys.resize(n);
        bags.resize(n);
    }

    std::span<const int> tokenKeys(int b) const {
        const KeyRange& r = ranges[size_t(b)];
        return r.arena ? std::span<const int>(r.arena->data() + r.first, r.length)
                       : std::span<const int>();
    }
    MarkerCut marker(int b) const { return {markers[size_t(b)]}; }
    bool isFirstWithText(int b) const {
        return firstWithText[size_t(b)] == std::pair<const Side*, int>(this, b);
    }
    MoveSide forMoves() const { return {blocks, keyCounts, blockKeys, bags}; }

    void makeBag(int b, const KeyTable& table) {
        KeyBag& bag = bags[size_t(b)];
        bag.ids.clear();
        const std::span<const int> ids = tokenKeys(b);
        for (size_t k = 0; k < ids.size();) {
            if (ids[k] == kNoKey) {
                ++k;
                continue;
            }
            // A run of one punctuation mark (". . . . .", "-----") is one key:
            // dot leaders would otherwise make unrelated contents lines alike.
            size_t end = k + 1;
            if (table.isPunctuation(ids[k]))
                while (end < ids.size() && ids[end] == ids[k])
                    ++end;
            const size_t run = end - k;
            const size_t kept = run >= size_t(limits::punctuationRunAsOneKey) ? 1 : run;
            for (size_t r = 0; r < kept; ++r)
                bag.ids.push_back(table.folded(ids[k]));
            k = end;
        }
        std::sort(bag.ids.begin(), bag.ids.end());
    }
};

std::optional<std::pair<const Side*, int>> TextTable::find(const Side& side, int block) {
    const QString& text = side.blocks[block].text;
    const size_t hash = qHash(text, seed_ + size_t(side.markers[size_t(block)]));
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    for (; slots_[i] != 0; i = (i + 1) & mask) {
        const Seen& s = seen_[slots_[i] - 1];
        if (s.hash == hash && s.side->blocks[s.block].text == text &&
            s.side->markers[size_t(s.block)] == side.markers[size_t(block)])
            return std::pair{s.side, s.block};
    }
    seen_.push_back({&side, block, hash});
    slots_[i] = std::uint32_t(seen_.size());
    if (seen_.size() * 2 > slots_.size())
        grow();
    return std::nullopt;
}

struct Item {
    bool isGap = false;
    int i = -1; // equal: the matched blocks
    int j = -1;
    QList<int> olds; // gap: the unmatched blocks
    QList<int> news;
};

// A hash of a text's key list (its keys that are not empty, in order) and
// the number of those keys. `spans` and `scratch` are the caller's room.
std::pair<std::uint64_t, int> keyListHash(QStringView text, MarkerCut marker,
                                          const CompareOptions& options, std::uint64_t seed,
                                          std::vector<TokenSpan>& spans, KeyScratch& scratch) {
    Tokenizer::spans(text, spans);
    std::uint64_t hash = seed;
    qsizetype leadStart = 0;
    int count = 0;
    for (const TokenSpan& t : spans) {
        const QStringView key =
            marker.leftOut(t) ? QStringView()
                              : keyText(text, marker.leadStart(leadStart, t), t, options, scratch);
        leadStart = t.end;
        if (key.isEmpty())
            continue;
        hash = mixHash(hash, keyHash(key, seed));
        ++count;
    }
    return {mixHash(hash, std::uint64_t(count)), count};
}

// Runs `work(first, end)` over [0, count) in slices: on this thread alone
// for a small job, else on up to limits::identifyThreads threads, each
// taking the next slice free. `characters` is the job's size. The first
// exception a slice throws is thrown here once every thread has ended.
template <class Work> void inSlices(size_t count, qsizetype characters, const Work& work) {
    const auto threads = unsigned(std::clamp<qsizetype>(
        characters / limits::identifyCharactersPerThread, 1,
        std::min<qsizetype>(limits::identifyThreads,
                            std::max(1u, std::thread::hardware_concurrency()))));
    if (threads == 1) {
        work(size_t(0), count);
        return;
    }
    std::atomic<size_t> next{0};
    std::mutex failed;
    std::exception_ptr failure;
    const auto slices = [&] {
        try {
            for (;;) {
                const size_t first = next.fetch_add(limits::identifySliceBlocks);
                if (first >= count)
                    return;
                work(first, std::min(count, first + limits::identifySliceBlocks));
            }
        } catch (...) {
            next = count; // the others stop at their next slice
            const std::lock_guard lock(failed);
            if (!failure)
                failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back(slices);
        slices();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Gives one id to each distinct key list (empty keys left out), so that two
// blocks share a block key exactly when their key lists are equal. Lists are
// told apart by a hash of their key texts, and no list is kept: when a new
// text's hash meets one seen before, both texts are cut again and compared
// key by key.
class BlockKeyTable {
public:
    explicit BlockKeyTable(const CompareOptions& options)
        : options_(options), slots_(1024), seed_(QHashSeed::globalSeed()) {}

    // The id of the key list of `block` of `side`, whose keys hash to `hash`
    // (keyListHash under seed()).
    int id(const Side& side, int block, std::uint64_t hash);
    std::uint64_t seed() const { return seed_; }
    // One past the largest id given so far.
    size_t size() const { return holders_.size(); }

private:
    struct Holder {
        const Side* side; // the first block with the list
        int block;
        MarkerCut marker; // as it was when the list was seen: a marker may be kept later
        std::uint64_t hash;
    };

    bool sameKeys(QStringView text, MarkerCut marker, const Holder& holder);

    void grow() {
        slots_.assign(slots_.size() * 2, 0);
        const size_t mask = slots_.size() - 1;
        for (size_t id = 0; id < holders_.size(); ++id) {
            size_t i = size_t(holders_[id].hash) & mask;
            while (slots_[i] != 0)
                i = (i + 1) & mask;
            slots_[i] = std::uint32_t(id + 1);
        }
    }

    const CompareOptions& options_;
    std::vector<std::uint32_t> slots_; // id + 1, 0 for empty; at most half full
    std::vector<Holder> holders_;      // by id
    std::uint64_t seed_;
    std::vector<TokenSpan> spans_[2]; // two blocks cut again to be compared
    KeyScratch scratch_[2];
};

int BlockKeyTable::id(const Side& side, int block, std::uint64_t hash) {
    const QString& text = side.blocks[block].text;
    const size_t mask = slots_.size() - 1;
    size_t i = size_t(hash) & mask;
    for (; slots_[i] != 0; i = (i + 1) & mask) {
        const Holder& h = holders_[slots_[i] - 1];
        if (h.hash == hash && sameKeys(text, side.marker(block), h))
            return int(slots_[i]) - 1;
    }
    holders_.push_back({&side, block, side.marker(block), hash});
    slots_[i] = std::uint32_t(holders_.size());
    if (holders_.size() * 2 > slots_.size())
        grow();
    return int(holders_.size()) - 1;
}

bool BlockKeyTable::sameKeys(QStringView text, MarkerCut marker, const Holder& holder) {
    const QString& seenText = holder.side->blocks[holder.block].text;
    Tokenizer::spans(text, spans_[0]);
    Tokenizer::spans(seenText, spans_[1]);
    // Walks one list's tokens to its next key that is not empty.
    struct Walk {
        QStringView text;
        MarkerCut marker;
        const std::vector<TokenSpan>& spans;
        KeyScratch& scratch;
        size_t next = 0;
        qsizetype leadStart = 0;

        std::optional<QStringView> key(const CompareOptions& options) {
            while (next < spans.size()) {
                const TokenSpan& t = spans[next++];
                const QStringView k =
                    marker.leftOut(t)
                        ? QStringView()
                        : keyText(text, marker.leadStart(leadStart, t), t, options, scratch);
                leadStart = t.end;
                if (!k.isEmpty())
                    return k;
            }
            return std::nullopt;
        }
    };
    Walk a{text, marker, spans_[0], scratch_[0]};
    Walk b{seenText, holder.marker, spans_[1], scratch_[1]};
    for (;;) {
        const std::optional<QStringView> ka = a.key(options_);
        const std::optional<QStringView> kb = b.key(options_);
        if (!ka || !kb)
            return !ka && !kb;
        if (*ka != *kb)
            return false;
    }
}

// Keys both sides. Every block's key list is identified first (the first
// block with each text is cut into tokens, later ones take its list); the
// key ids themselves are interned only for the blocks the alignment leaves
// in gaps, the only ones paired, searched for moves and compared word by
// word. Documents compared with an earlier version share most paragraphs.
class Keying {
public:
    explicit Keying(const CompareOptions& options)
        : options_(options), table_(options), blockTable_(options) {}

    void identify(Side& old, Side& revised) {
        // The first block with each text, in order: only these are cut.
        std::vector<std::pair<Side*, int>> firsts;
        qsizetype characters = 0;
        for (Side* side : {&old, &revised})
            for (int b = 0; b < int(side->blocks.size()); ++b) {
                if (const auto seen = texts_.find(*side, b)) {
                    side->firstWithText[size_t(b)] = *seen;
                    continue;
                }
                side->firstWithText[size_t(b)] = {side, b};
                firsts.push_back({side, b});
                characters += side->blocks.at(b).text.size();
            }
        identifyFirsts(firsts, characters);
        shareWithText(old, revised);
    }

    // Keeps the markers of the blocks whose pairs compare them: identify
    // left every marker out, so that blocks alike but for their markers
    // share a key list. A block's marker stays out where a block of that
    // list (of either side) leaves its pairs' markers out; the others'
    // lists are identified again with their markers. Blocks with one text
    // share one list, so they keep or leave out their markers together.
    void settleMarkers(Side& old, Side& revised) {
        std::vector<char> leftOut(blockTable_.size(), 0); // by key list
        for (const Side* side : {&old, &revised})
            for (qsizetype b = 0; b < side->blocks.size(); ++b)
                if (leavesOutPairedMarkers(side->blocks.at(b), side->listMarkers[size_t(b)]))
                    leftOut[size_t(side->blockKeys[size_t(b)])] = 1;
        std::vector<std::pair<Side*, int>> kept;
        qsizetype characters = 0;
        for (Side* side : {&old, &revised})
            for (int b = 0; b < int(side->blocks.size()); ++b)
                if (side->markers[size_t(b)] > 0 && !leftOut[size_t(side->blockKeys[size_t(b)])] &&
                    side->isFirstWithText(b)) {
                    side->markers[size_t(b)] = 0;
                    kept.push_back({side, b});
                    characters += side->blocks.at(b).text.size();
                }
        if (kept.empty())
            return;
        identifyFirsts(kept, characters);
        shareWithText(old, revised);
    }

    // Interns the keys of every block in a gap.
    void keyGaps(const std::vector<Item>& items, Side& old, Side& revised) {
        qsizetype characters = 0;
        for (const Item& item : items) {
            for (int o : item.olds)
                characters += old.blocks.at(o).text.size();
            for (int n : item.news)
                characters += revised.blocks.at(n).text.size();
        }
        // About one token in five characters: reserved once instead of grown
        // a dozen times (pages not used are never touched).
        keys_.reserve(size_t(characters / 4) + 16);
        for (const Item& item : items) {
            for (int o : item.olds)
                keyBlock(old, revised, old, o);
            for (int n : item.news)
                keyBlock(old, revised, revised, n);
        }
    }

    const KeyTable& table() const { return table_; }
    KeyTable& table() { return table_; }

private:
    // Identifies the key lists of `firsts`, the first blocks with their
    // texts. Cutting is most of a comparison's work and each text is cut on
    // its own, so large documents are cut on several threads; the lists are
    // then numbered in order on this one, as one thread would.
    void identifyFirsts(const std::vector<std::pair<Side*, int>>& firsts, qsizetype characters) {
        std::vector<std::uint64_t> hashes(firsts.size());
        const std::uint64_t seed = blockTable_.seed();
        inSlices(firsts.size(), characters, [&](size_t first, size_t end) {
            std::vector<TokenSpan> spans;
            KeyScratch scratch;
            for (size_t f = first; f < end; ++f) {
                Side& side = *firsts[f].first;
                const int b = firsts[f].second;
                const auto [hash, count] = keyListHash(side.blocks.at(b).text, side.marker(b),
                                                       options_, seed, spans, scratch);
                side.keyCounts[size_t(b)] = count;
                hashes[f] = hash;
            }
        });
        for (size_t f = 0; f < firsts.size(); ++f) {
            Side& side = *firsts[f].first;
            const int b = firsts[f].second;
            side.blockKeys[size_t(b)] = blockTable_.id(side, b, hashes[f]);
        }
    }

    // Every block takes the marker, the key count and the list of the first
    // block with its text.
    static void shareWithText(Side& old, Side& revised) {
        for (Side* side : {&old, &revised})
            for (size_t b = 0; b < side->firstWithText.size(); ++b) {
                const auto [firstSide, first] = side->firstWithText[b];
                side->markers[b] = firstSide->markers[size_t(first)];
                side->keyCounts[b] = firstSide->keyCounts[size_t(first)];
                side->blockKeys[b] = firstSide->blockKeys[size_t(first)];
            }
    }

    // Blocks with one text share their key ids (blocks with equal key lists
    // may still differ in their tokens: empty keys, spacing).
    void keyBlock(Side& old, Side& revised, Side& side, int b) {
        const auto [firstSide, first] = side.firstWithText[size_t(b)];
        Side& owner = firstSide == &old ? old : revised;
        Side::KeyRange& keys = owner.ranges[size_t(first)];
        if (!keys.arena) {
            const QString& text = owner.blocks.at(first).text;
            const MarkerCut marker = owner.marker(first);
            Tokenizer::spans(text, spans_);
            const size_t start = keys_.size();
            qsizetype leadStart = 0;
            for (const TokenSpan& t : spans_) {
                keys_.push_back(marker.leftOut(t)
                                    ? kNoKey
                                    : table_.id(text, marker.leadStart(leadStart, t), t));
                leadStart = t.end;
            }
            keys = {&keys_, start, keys_.size() - start};
        }
        side.ranges[size_t(b)] = keys;
    }

    const CompareOptions& options_;
    KeyTable table_;
    BlockKeyTable blockTable_;
    TextTable texts_;
    std::vector<TokenSpan> spans_;
    std::vector<int> keys_; // the key ids (or kNoKey) of every list interned, one after another
};

// At least this many edits turn one list of ids into the other: each id
// beyond the ones both lists can share is deleted or inserted. Lets a search
// that cannot stay within the cap be skipped (ids are small and not negative).
int fewestEdits(std::span<const int> a, std::span<const int> b) {
    int largest = -1;
    for (int k : a)
        largest = std::max(largest, k);
    for (int k : b)
        largest = std::max(largest, k);
    std::vector<int> count(size_t(largest + 1), 0);
    for (int k : a)
        ++count[size_t(k)];
    qsizetype shared = 0;
    for (int k : b)
        if (count[size_t(k)] > 0) {
            --count[size_t(k)];
            ++shared;
        }
    return int(qsizetype(a.size() + b.size()) - 2 * shared);
}

// The lengths of the common start and then the common end of two lists.
std::pair<size_t, size_t> commonEnds(std::span<const int> a, std::span<const int> b) {
    const size_t shorter = std::min(a.size(), b.size());
    size_t prefix = 0;
    while (prefix < shorter && a[prefix] == b[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < shorter - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    return {prefix, suffix};
}

// The capped script of two lists of block keys. One that cannot stay within
// the cap comes out without a search, as the search would give it: the common
// start and end equal, the middle all deletions then insertions.
QList<Myers::Op> cappedScript(std::span<const int> a, std::span<const int> b,
                              Myers::Stats* stats = nullptr) {
    if (fewestEdits(a, b) <= limits::blockAlignmentCap)
        return diffIds(a, b, limits::blockAlignmentCap, stats);
    const auto [prefix, suffix] = commonEnds(a, b);
    QList<Myers::Op> script;
    script.reserve(qsizetype(a.size() + b.size()));
    for (size_t k = 0; k < prefix; ++k)
        script.append(Myers::Op::equal(int(k), int(k)));
    for (size_t i = prefix; i < a.size() - suffix; ++i)
        script.append(Myers::Op::delete_(int(i)));
    for (size_t j = prefix; j < b.size() - suffix; ++j)
        script.append(Myers::Op::insert(int(j)));
    for (size_t k = 0; k < suffix; ++k)
        script.append(Myers::Op::equal(int(a.size() - suffix + k), int(b.size() - suffix + k)));
    if (stats)
        *stats = {.gaveUp = true};
    return script;
}

// The script of a section that lies past the cap: its blocks whose key
// occurs exactly once in the section on each side anchor it (the longest run
// of such pairs in order on both sides, as patience diffing takes them), and
// the capped script runs between anchors. Only a stretch between two anchors
// that is itself past the cap comes out as all deletions then insertions.
QList<Myers::Op> anchoredScript(std::span<const int> a, std::span<const int> b, int offsetA,
                                int offsetB) {
    QHash<int, std::pair<int, int>> seen; // key -> occurrences on each side
    for (int k : a)
        ++seen[k].first;
    for (int k : b)
        ++seen[k].second;
    QHash<int, int> uniqueInB; // key -> its position in b
    for (int j = 0; j < int(b.size()); ++j) {
        const auto& count = seen[b[size_t(j)]];
        if (count.first == 1 && count.second == 1)
            uniqueInB.insert(b[size_t(j)], j);
    }
    std::vector<std::pair<int, int>> candidates; // (i, j), i ascending
    for (int i = 0; i < int(a.size()); ++i) {
        const auto j = uniqueInB.constFind(a[size_t(i)]);
        if (j != uniqueInB.constEnd())
            candidates.push_back({i, *j});
    }
    // Longest increasing run of j: tails[l] ends the best run of length l + 1.
    std::vector<int> tails;
    std::vector<int> previous(candidates.size(), -1);
    for (int c = 0; c < int(candidates.size()); ++c) {
        const auto at =
            std::lower_bound(tails.begin(), tails.end(), candidates[size_t(c)].second,
                             [&](int t, int j) { return candidates[size_t(t)].second < j; });
        if (at != tails.begin())
            previous[size_t(c)] = *(at - 1);
        if (at == tails.end())
            tails.push_back(c);
        else
            *at = c;
    }
    std::vector<std::pair<int, int>> anchors;
    for (int c = tails.empty() ? -1 : tails.back(); c >= 0; c = previous[size_t(c)])
        anchors.push_back(candidates[size_t(c)]);
    std::reverse(anchors.begin(), anchors.end());
    anchors.push_back({int(a.size()), int(b.size())}); // the end closes the last stretch

    QList<Myers::Op> script;
    int i = 0;
    int j = 0;
    for (const auto& [ai, aj] : anchors) {
        for (const Myers::Op& op : cappedScript(a.subspan(size_t(i), size_t(ai - i)),
                                                b.subspan(size_t(j), size_t(aj - j))))
            script.append(
                {op.kind, op.i < 0 ? -1 : op.i + i + offsetA, op.j < 0 ? -1 : op.j + j + offsetB});
        if (ai < int(a.size()))
            script.append(Myers::Op::equal(ai + offsetA, aj + offsetB));
        i = ai + 1;
        j = aj + 1;
    }
    return script;
}

// The block alignment: the shortest edit script within the cap; past the cap
// the common start and end stay equal and the middle is anchored.
QList<Myers::Op> alignmentScript(std::span<const int> a, std::span<const int> b) {
    Myers::Stats stats;
    QList<Myers::Op> script = cappedScript(a, b, &stats);
    if (!stats.gaveUp)
        return script;
    const auto [prefix, suffix] = commonEnds(a, b);
    QList<Myers::Op> anchored;
    anchored.reserve(script.size());
    for (size_t k = 0; k < prefix; ++k)
        anchored.append(Myers::Op::equal(int(k), int(k)));
    anchored.append(anchoredScript(a.subspan(prefix, a.size() - prefix - suffix),
                                   b.subspan(prefix, b.size() - prefix - suffix), int(prefix),
                                   int(prefix)));
    for (size_t k = 0; k < suffix; ++k)
        anchored.append(Myers::Op::equal(int(a.size() - suffix + k), int(b.size() - suffix + k)));
    return anchored;
}

// The items of an alignment script over some blocks of each side: `olds` and
// `news` give the block each position of the script stands for.
std::vector<Item> itemsOf(const QList<Myers::Op>& script, std::span<const int> olds,
                          std::span<const int> news) {
    std::vector<Item> items;
    Item pending;
    pending.isGap = true;
    const auto closeGap = [&] {
        if (pending.olds.isEmpty() && pending.news.isEmpty())
            return;
        items.push_back(std::move(pending));
        pending = Item();
        pending.isGap = true;
    };
    for (const Myers::Op& op : script) {
        switch (op.kind) {
        case Myers::Op::Case::delete_:
            pending.olds.append(olds[size_t(op.i)]);
            break;
        case Myers::Op::Case::insert:
            pending.news.append(news[size_t(op.j)]);
            break;
        case Myers::Op::Case::equal:
            closeGap();
            items.push_back(Item{false, olds[size_t(op.i)], news[size_t(op.j)], {}, {}});
            break;
        }
    }
    closeGap();
    return items;
}

// The blocks of one side, as body blocks and as headers and footers.
struct Parts {
    std::vector<int> body, edges;        // block indexes
    std::vector<int> bodyKeys, edgeKeys; // their block keys
};

Parts partsOf(const Side& side) {
    Parts parts;
    for (int b = 0; b < int(side.blocks.size()); ++b) {
        const bool edge = side.blocks.at(b).kind.isHeaderFooter();
        (edge ? parts.edges : parts.body).push_back(b);
        (edge ? parts.edgeKeys : parts.bodyKeys).push_back(side.blockKeys[size_t(b)]);
    }
    return parts;
}

// The first block of a side an item holds; none when it holds none there.
std::optional<int> firstOld(const Item& item) {
    if (!item.isGap)
        return item.i;
    return item.olds.isEmpty() ? std::nullopt : std::optional<int>(item.olds.first());
}

std::optional<int> firstNew(const Item& item) {
    if (!item.isGap)
        return item.j;
    return item.news.isEmpty() ? std::nullopt : std::optional<int>(item.news.first());
}

// The body items with the header and footer items set among them where the
// original document has them (where the revised one has them, for those only
// it holds), each list in its own order.
std::vector<Item> interleaved(std::vector<Item> body, std::vector<Item> edges) {
    // From each body item on, the first block of each side still to come.
    std::vector<int> oldAhead(body.size() + 1, INT_MAX), newAhead(body.size() + 1, INT_MAX);
    for (size_t k = body.size(); k-- > 0;) {
        oldAhead[k] = firstOld(body[k]).value_or(oldAhead[k + 1]);
        newAhead[k] = firstNew(body[k]).value_or(newAhead[k + 1]);
    }
    const auto before = [&](const Item& edge, size_t k) {
        if (const std::optional<int> o = firstOld(edge))
            return *o < oldAhead[k];
        return *firstNew(edge) < newAhead[k];
    };
    std::vector<Item> items;
    items.reserve(body.size() + edges.size());
    size_t e = 0;
    for (size_t k = 0; k < body.size(); ++k) {
        while (e < edges.size() && before(edges[e], k))
            items.push_back(std::move(edges[e++]));
        items.push_back(std::move(body[k]));
    }
    while (e < edges.size())
        items.push_back(std::move(edges[e++]));
    return items;
}

// The block alignment. Headers and footers are aligned with headers and
// footers only, and body blocks with body blocks: a Word reader puts them
// after the body and a PDF reader on the page where they first appear, so
// their place among body blocks says nothing about the text.
std::vector<Item> alignBlocks(const Side& old, const Side& revised) {
    const Parts o = partsOf(old);
    const Parts n = partsOf(revised);
    std::vector<Item> body = itemsOf(alignmentScript(o.bodyKeys, n.bodyKeys), o.body, n.body);
    if (o.edges.empty() && n.edges.empty())
        return body;
    return interleaved(std::move(body),
                       itemsOf(alignmentScript(o.edgeKeys, n.edgeKeys), o.edges, n.edges));
}

// The gaps of an alignment, as the move search reads them.
std::vector<GapSides> gapsOf(const std::vector<Item>& items) {
    std::vector<GapSides> gaps;
    for (const Item& item : items)
        if (item.isGap)
            gaps.push_back({{item.olds.constData(), size_t(item.olds.size())},
                            {item.news.constData(), size_t(item.news.size())}});
    return gaps;
}

class Emitter {
public:
    Emitter(const Side& old, const Side& revised, const CompareOptions& options, const Moves& moves,
            KeyTable& table)
        : old_(old), revised_(revised), options_(options), moves_(moves), table_(table),
          rowOfOld_(size_t(old.blocks.size()), -1) {
        // Each block makes at most one row and one change.
        rows_.reserve(old.blocks.size() + revised.blocks.size());
        changes_.reserve(old.blocks.size() + revised.blocks.size());
    }

    void equal(int i, int j) {
        rowOfOld_[size_t(i)] = int(rows_.size());
        appendRow(old_.blocks[i], revised_.blocks[j], Row::Role::same, std::nullopt);
    }

    void gap(const Item& item) {
        QList<int> olds;
        for (int o : item.olds)
            if (!moves_.target.contains(o))
                olds.append(o);
        QList<int> news;
        for (int n : item.news)
            if (!moves_.source.contains(n))
                news.append(n);
        const QList<BlockPair> pairs =
            pairGap(olds, news, old_.bags, revised_.bags, old_.blocks, revised_.blocks);
        qsizetype j = 0;
        qsizetype k = 0;
        for (int o : item.olds) {
            if (k < pairs.size() && pairs[k].old == o) {
                while (j < item.news.size() && item.news[j] != pairs[k].new_)
                    revisedOnly(item.news[j++]);
                ++j;
                pair(o, pairs[k].new_);
                ++k;
            } else {
                originalOnly(o);
            }
        }
        while (j < item.news.size())
            revisedOnly(item.news[j++]);
    }

    Comparison finish(const ExtractedDocument& old, const ExtractedDocument& revised) {
        for (const auto& [change, o] : moveLinks_) {
            const int r = rowOfOld_[size_t(o)];
            changes_[change].fromRow = r;
            rows_[r].change = change;
        }
        return Comparison(old, revised, options_, std::move(rows_), std::move(changes_),
                          QDateTime::currentDateTime());
    }

private:
    void appendRow(std::optional<Block> left, std::optional<Block> right, Row::Role role,
                   std::optional<int> change) {
        rows_.append(Row{int(rows_.size()), std::move(left), std::move(right), role, change});
    }

    int appendChange(Change::Kind kind, std::optional<Block> o, std::optional<Block> n,
                     QList<Segment> segments, QList<NumberChange> numbers) {
        Change c;
        c.id = int(changes_.size());
        c.kind = kind;
        c.old = std::move(o);
        c.new_ = std::move(n);
        c.segments = std::move(segments);
        c.numberChanges = std::move(numbers);
        c.row = int(rows_.size());
        changes_.append(std::move(c));
        return changes_.last().id;
    }

    // The words of a pair, with their markers both left out or both kept.
    WordDiff diffWords(int o, int n) {
        const QString& oldText = old_.blocks[o].text;
        const QString& newText = revised_.blocks[n].text;
        Tokenizer::spans(oldText, oldSpans_);
        Tokenizer::spans(newText, newSpans_);
        const bool leaveOut =
            old_.markers[size_t(o)] > 0 || revised_.markers[size_t(n)] > 0 ||
            pairLeavesOutMarkers(old_.blocks[o], old_.listMarkers[size_t(o)], revised_.blocks[n],
                                 revised_.listMarkers[size_t(n)]);
        return wordDiff(
            KeyedTokens{oldText, oldSpans_, pairKeys(old_, o, oldSpans_, leaveOut, oldKeys_)},
            KeyedTokens{newText, newSpans_, pairKeys(revised_, n, newSpans_, leaveOut, newKeys_)});
    }

    // The key ids of block `b` in a pair: its own, unless the pair leaves
    // out a marker its list keeps; then keyed again without it.
    std::span<const int> pairKeys(const Side& side, int b, const std::vector<TokenSpan>& spans,
                                  bool leaveOut, std::vector<int>& keys) {
        const qsizetype length = side.listMarkers[size_t(b)].length;
        if (!leaveOut || length == 0 || side.markers[size_t(b)] == length)
            return side.tokenKeys(b);
        const QString& text = side.blocks[b].text;
        const MarkerCut marker{length};
        keys.clear();
        qsizetype leadStart = 0;
        for (const TokenSpan& t : spans) {
            keys.push_back(marker.leftOut(t) ? kNoKey
                                             : table_.id(text, marker.leadStart(leadStart, t), t));
            leadStart = t.end;
        }
        return keys;
    }

    void originalOnly(int o) {
        rowOfOld_[size_t(o)] = int(rows_.size());
        const Block& b = old_.blocks[o];
        if (moves_.target.contains(o)) {
            appendRow(b, std::nullopt, Row::Role::movedFrom, std::nullopt);
            return;
        }
        const int c = appendChange(Change::Kind::deleted, b, std::nullopt,
                                   {{Segment::Op::deleted, b.text, false}}, {});
        appendRow(b, std::nullopt, Row::Role::deleted, c);
    }

    void revisedOnly(int n) {
        const Block& b = revised_.blocks[n];
        const auto source = moves_.source.constFind(n);
        if (source != moves_.source.constEnd()) {
            WordDiff d = diffWords(*source, n);
            const int c = appendChange(Change::Kind::moved, old_.blocks[*source], b,
                                       std::move(d.segments), std::move(d.numberChanges));
            appendRow(std::nullopt, b, Row::Role::movedTo, c);
            moveLinks_.push_back({c, *source});
            return;
        }
        const int c = appendChange(Change::Kind::inserted, std::nullopt, b,
                                   {{Segment::Op::inserted, b.text, false}}, {});
        appendRow(std::nullopt, b, Row::Role::inserted, c);
    }

    void pair(int o, int n) {
        rowOfOld_[size_t(o)] = int(rows_.size());
        WordDiff d = diffWords(o, n);
        bool allEqual = true;
        for (const Segment& s : d.segments)
            allEqual = allEqual && s.op == Segment::Op::equal;
        if (allEqual) {
            appendRow(old_.blocks[o], revised_.blocks[n], Row::Role::same, std::nullopt);
            return;
        }
        const int c = appendChange(Change::Kind::modified, old_.blocks[o], revised_.blocks[n],
                                   std::move(d.segments), std::move(d.numberChanges));
        appendRow(old_.blocks[o], revised_.blocks[n], Row::Role::changed, c);
    }

    const Side& old_;
    const Side& revised_;
    const CompareOptions& options_;
    const Moves& moves_;
    KeyTable& table_; // keys a block again where its pair leaves out its marker
    std::vector<int> rowOfOld_;
    std::vector<std::pair<int, int>> moveLinks_; // (change, original block)
    std::vector<TokenSpan> oldSpans_;            // the tokens of the pair being compared
    std::vector<TokenSpan> newSpans_;
    std::vector<int> oldKeys_; // the pair's keys, where made again for it
    std::vector<int> newKeys_;
    QList<Row> rows_;
    QList<Change> changes_;
};

// The similarity keys of every block that takes part in pairing or moves.
// Each block's are made apart from the others', so large gaps are shared
// among threads as the cutting is.
void makeGapBags(const std::vector<Item>& items, Side& old, Side& revised, const KeyTable& table) {
    std::vector<std::pair<Side*, int>> blocks;
    qsizetype characters = 0;
    for (const Item& item : items) {
        for (int o : item.olds) {
            blocks.push_back({&old, o});
            characters += old.blocks.at(o).text.size();
        }
        for (int n : item.news) {
            blocks.push_back({&revised, n});
            characters += revised.blocks.at(n).text.size();
        }
    }
    inSlices(blocks.size(), characters, [&](size_t first, size_t end) {
        for (size_t k = first; k < end; ++k)
            blocks[k].first->makeBag(blocks[k].second, table);
    });
}

} // namespace

Comparison compare(const ExtractedDocument& old, const ExtractedDocument& revised,
                   const CompareOptions& options) {
    Side o;
    Side n;
    o.select(old, options);
    n.select(revised, options);
    Keying keying(options);
    keying.identify(o, n);
    keying.settleMarkers(o, n);
    KeyTable& table = keying.table();

    const std::vector<Item> items = alignBlocks(o, n);
    keying.keyGaps(items, o, n);
    makeGapBags(items, o, n, table);
    const Moves moves =
        options.detectMoves ? findMoves(gapsOf(items), o.forMoves(), n.forMoves()) : Moves();

    Emitter emitter(o, n, options, moves, table);
    for (const Item& item : items) {
        if (item.isGap)
            emitter.gap(item);
        else
            emitter.equal(item.i, item.j);
    }
    return emitter.finish(old, revised);
}

} // namespace vellumet::Comparer
