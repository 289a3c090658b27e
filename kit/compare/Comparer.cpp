#include "compare/Comparer.h"

#include "compare/CompareLimits.h"
#include "compare/Myers.h"
#include "compare/Pairing.h"
#include "compare/Similarity.h"
#include "compare/Tokenizer.h"
#include "compare/WordDiff.h"

#include <QHash>
#include <deque>
#include <optional>
#include <vector>

namespace vellumet::Comparer {

namespace {

// The tokens and keys of one side, computed once and shared by the
// alignment, the move search, the pairing and the word differences.
struct Side {
    QList<Block> blocks;
    std::vector<QList<Token>> tokens;
    std::vector<std::vector<int>> tokenKeys; // per token: its exact key id, or kNoKey
    std::vector<KeyBag> bags;                // interned keys, for similarity
    // Equal exactly when the two blocks' key lists are equal.
    std::vector<qint64> blockKeys;

    void prepare(const ExtractedDocument& doc, const CompareOptions& options, KeyInterner& interner,
                 QHash<QList<int>, qint64>& keyLists) {
        for (const Block& b : doc.blocks)
            if (!options.ignoreHeadersFooters || !b.kind.isHeaderFooter())
                blocks.append(b);
        const size_t n = size_t(blocks.size());
        tokens.reserve(n);
        tokenKeys.reserve(n);
        bags.reserve(n);
        blockKeys.reserve(n);
        QStringList keys;
        QList<int> exactIds;
        for (const Block& b : blocks) {
            tokens.push_back(Tokenizer::tokens(b.text));
            keys.clear();
            std::vector<int>& ids = tokenKeys.emplace_back();
            ids.reserve(size_t(tokens.back().size()));
            for (const Token& t : tokens.back()) {
                QString key = comparisonKey(t, options);
                ids.push_back(key.isEmpty() ? kNoKey : 0);
                if (!key.isEmpty())
                    keys.append(std::move(key));
            }
            exactIds.clear();
            bags.push_back(interner.bag(keys, &exactIds));
            auto exact = exactIds.cbegin();
            for (int& id : ids)
                if (id != kNoKey)
                    id = *exact++;
            const auto known = keyLists.constFind(exactIds);
            blockKeys.push_back(known != keyLists.constEnd()
                                    ? *known
                                    : *keyLists.insert(exactIds, keyLists.size()));
        }
    }

    qsizetype keyCount(int i) const { return bags[size_t(i)].size(); }
};

struct Item {
    bool isGap = false;
    int i = -1; // equal: the matched blocks
    int j = -1;
    QList<int> olds; // gap: the unmatched blocks
    QList<int> news;
};

std::vector<Item> alignBlocks(const Side& old, const Side& revised) {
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
    for (const Myers::Op& op :
         diffInts(old.blockKeys, revised.blockKeys, limits::blockAlignmentCap)) {
        switch (op.kind) {
        case Myers::Op::Case::delete_:
            pending.olds.append(op.i);
            break;
        case Myers::Op::Case::insert:
            pending.news.append(op.j);
            break;
        case Myers::Op::Case::equal:
            closeGap();
            items.push_back(Item{false, op.i, op.j, {}, {}});
            break;
        }
    }
    closeGap();
    return items;
}

struct Moves {
    QHash<int, int> target; // original block -> revised block
    QHash<int, int> source; // revised block -> original block
};

Moves findMoves(const std::vector<Item>& items, const Side& old, const Side& revised,
                int distinctKeys) {
    Moves moves;
    QList<int> gapOlds;
    QList<int> gapNews;
    QHash<int, int> oldGap; // block -> gap number
    QHash<int, int> newGap;
    int gapNumber = 0;
    for (const Item& item : items) {
        if (!item.isGap)
            continue;
        for (int o : item.olds) {
            gapOlds.append(o);
            oldGap.insert(o, gapNumber);
        }
        for (int n : item.news) {
            gapNews.append(n);
            newGap.insert(n, gapNumber);
        }
        ++gapNumber;
    }

    // Exact moves, first in first out. Two blocks of one gap never make a
    // move: a shortest script leaves no equal keys inside a gap, so they only
    // meet there past the alignment cap, where the gap's pairing handles them.
    QHash<qint64, std::deque<int>> byKey;
    for (int o : gapOlds)
        if (old.keyCount(o) >= limits::exactMoveMinKeys)
            byKey[old.blockKeys[size_t(o)]].push_back(o);
    for (int n : gapNews) {
        if (revised.keyCount(n) < limits::exactMoveMinKeys)
            continue;
        const auto list = byKey.find(revised.blockKeys[size_t(n)]);
        if (list == byKey.end())
            continue;
        const int gap = newGap.value(n);
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (oldGap.value(*it) == gap)
                continue;
            moves.target.insert(*it, n);
            moves.source.insert(n, *it);
            list->erase(it);
            break;
        }
    }

    // Fuzzy moves: the most similar long block elsewhere.
    std::vector<const KeyBag*> eligible;
    QList<int> eligibleNews;
    for (int n : gapNews) {
        if (revised.keyCount(n) < limits::fuzzyMoveMinKeys)
            continue;
        eligible.push_back(&revised.bags[size_t(n)]);
        eligibleNews.append(n);
    }
    if (eligible.empty())
        return moves;
    SimilarityIndex index(eligible, distinctKeys, limits::fuzzyMoveSimilarity);
    for (int o : gapOlds) {
        if (moves.target.contains(o) || old.keyCount(o) < limits::fuzzyMoveMinKeys)
            continue;
        const KeyBag& ok = old.bags[size_t(o)];
        int best = -1;
        double bestScore = 0;
        for (int p : index.candidates(ok, 0)) {
            const int n = eligibleNews[p];
            if (moves.source.contains(n))
                continue;
            const KeyBag& nk = revised.bags[size_t(n)];
            // Only a candidate that beats the best so far matters.
            const double s = best >= 0
                                 ? diceSimilarityAbove(ok, nk, bestScore, true)
                                 : diceSimilarityAbove(ok, nk, limits::fuzzyMoveSimilarity, false);
            if (s < limits::fuzzyMoveSimilarity)
                continue;
            if (best < 0 || s > bestScore) {
                best = n;
                bestScore = s;
            }
        }
        if (best < 0 || oldGap.value(o) == newGap.value(best))
            continue;
        moves.target.insert(o, best);
        moves.source.insert(best, o);
    }
    return moves;
}

class Emitter {
public:
    Emitter(const Side& old, const Side& revised, const CompareOptions& options, const Moves& moves)
        : old_(old), revised_(revised), options_(options), moves_(moves),
          rowOfOld_(size_t(old.blocks.size()), -1) {}

    void equal(int i, int j) {
        rowOfOld_[size_t(i)] = int(rows_.size());
        appendRow(old_.blocks[i], revised_.blocks[j], Row::Role::same, std::nullopt);
    }

    void gap(const Item& item, int distinctKeys) {
        QList<int> olds;
        for (int o : item.olds)
            if (!moves_.target.contains(o))
                olds.append(o);
        QList<int> news;
        for (int n : item.news)
            if (!moves_.source.contains(n))
                news.append(n);
        const QList<BlockPair> pairs = pairGap(olds, news, old_.bags, revised_.bags, old_.blocks,
                                               revised_.blocks, distinctKeys);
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

    WordDiff diffWords(int o, int n) const {
        return wordDiff(old_.tokens[size_t(o)], old_.tokenKeys[size_t(o)],
                        revised_.tokens[size_t(n)], revised_.tokenKeys[size_t(n)]);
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
    std::vector<int> rowOfOld_;
    std::vector<std::pair<int, int>> moveLinks_; // (change, original block)
    QList<Row> rows_;
    QList<Change> changes_;
};

} // namespace

Comparison compare(const ExtractedDocument& old, const ExtractedDocument& revised,
                   const CompareOptions& options) {
    KeyInterner interner;
    QHash<QList<int>, qint64> keyLists;
    Side o;
    Side n;
    o.prepare(old, options, interner, keyLists);
    n.prepare(revised, options, interner, keyLists);

    const std::vector<Item> items = alignBlocks(o, n);
    const Moves moves =
        options.detectMoves ? findMoves(items, o, n, interner.distinctCount()) : Moves();

    Emitter emitter(o, n, options, moves);
    for (const Item& item : items) {
        if (item.isGap)
            emitter.gap(item, interner.distinctCount());
        else
            emitter.equal(item.i, item.j);
    }
    return emitter.finish(old, revised);
}

} // namespace vellumet::Comparer
