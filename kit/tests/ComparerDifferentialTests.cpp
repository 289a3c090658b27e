// The comparer against a plain, slow comparer written straight from the
// rules: strings for keys, a scan of every candidate for pairs and moves,
// no indexes and no interning. Random documents and options, every result
// turned into one comparable text.

#include "CompareTestSupport.h"
#include "compare/CompareLimits.h"
#include "compare/Comparer.h"
#include "compare/Myers.h"
#include "compare/Tokenizer.h"
#include "compare/WordDiff.h"
#include "document/ListMarkers.h"
#include "text/Text.h"

#include <QHash>
#include <QSet>
#include <deque>
#include <gtest/gtest.h>
#include <random>

using namespace vellumet;
using namespace vellumet::Comparer;

namespace {

// ----- The plain comparer ---------------------------------------------------

struct PlainBlock {
    Block block;
    ComparedMarker marker; // the list marker it begins with
    qsizetype cut = 0;     // the units of it left out of the keys
    QList<Token> tokens;
    QStringList keys;           // the non-empty keys, in order
    // Runs parallel to tokens, so an index from a diff of these keys is also an index into tokens.
    // The shorter lists keys and similarityKeys can't be used that way.
    QStringList tokenKeys;      // one per token, empty ones kept
    QStringList similarityKeys; // keys with runs of one punctuation mark as one
    // The keys joined by U+0001, so that "ab","c" and "a","bc" give different block keys.
    // Alignment and exact moves compare this string.
    QString blockKey;
};

// Walks the tokens run by run and leaves out those without a key. Only a run that begins with a
// punctuation token can shrink: from limits::punctuationRunAsOneKey equal keys on it counts as one
// key, while a shorter run keeps them all. A long row of dots or dashes therefore can't dominate
// the similarity of two blocks.
QStringList similarityKeysOf(const QList<Token>& tokens, const QStringList& tokenKeys) {
    QStringList out;
    for (qsizetype k = 0; k < tokens.size();) {
        if (tokenKeys[k].isEmpty()) {
            ++k;
            continue;
        }
        qsizetype end = k + 1;
        if (tokens[k].kind.isPunctuation())
            while (end < tokens.size() && tokenKeys[end] == tokenKeys[k])
                ++end;
        const qsizetype kept = end - k >= limits::punctuationRunAsOneKey ? 1 : end - k;
        for (qsizetype r = 0; r < kept; ++r)
            out.append(tokenKeys[k]);
        k = end;
    }
    return out;
}

// Keys a block with its first `cut` units (a list marker and the white
// space after it) left out: the tokens inside them have no key, and the
// token after them takes no lead from them.
void keyBlock(PlainBlock& p, qsizetype cut, const CompareOptions& options) {
    // May be called again with another cut, so the lists are cleared first; the tokens themselves
    // stay as they were.
    p.cut = cut;
    p.keys.clear();
    p.tokenKeys.clear();
    qsizetype end = 0;
    // A copy, because the lead is shortened for the key only. The stored token keeps its full
    // lead, which the word diff later writes into the segments.
    for (Token t : p.tokens) {
        const qsizetype start = end + t.lead.size();
        end = start + t.text.size();
        if (end <= cut) {
            p.tokenKeys.append(QString());
            continue;
        }
        // A lead that straddles the cut keeps only the part behind it. With a cut of 4 and a
        // two-unit lead at 3 to 5, the text starts at 5 and one unit of lead remains; if the text
        // starts right at the cut, none does. A token whose text itself straddles the cut keeps
        // its key and lead.
        if (start >= cut && start - t.lead.size() < cut)
            t.lead = t.lead.right(start - cut);
        const QString key = comparisonKey(t, options);
        p.tokenKeys.append(key);
        if (!key.isEmpty())
            p.keys.append(key);
    }
    p.similarityKeys = similarityKeysOf(p.tokens, p.tokenKeys);
    p.blockKey = p.keys.join(QChar(1));
}

// The blocks of a document, keyed with every list marker left out.
QList<PlainBlock> plainBlocks(const ExtractedDocument& doc, const CompareOptions& options) {
    QList<Block> selected;
    for (const Block& b : doc.blocks)
        if (!options.ignoreHeadersFooters || !b.kind.isHeaderFooter())
            selected.append(b);
    // Markers are worked out over the selected blocks only, after headers and footers have been
    // dropped if the options ask for it, so markers[k] belongs to selected[k]. From here on the
    // comparer works with positions in this list, which can differ from block ids.
    const std::vector<ComparedMarker> markers = comparedListMarkers(selected);
    QList<PlainBlock> out;
    for (qsizetype k = 0; k < selected.size(); ++k) {
        PlainBlock p;
        p.block = selected[k];
        p.marker = markers[size_t(k)];
        p.tokens = Tokenizer::tokens(p.block.text);
        keyBlock(p, p.marker.length, options);
        out.append(p);
    }
    return out;
}

// A marker stays out where some block of either side with the same keys
// without it leaves its pairs' markers out; the others keep theirs.
void settleMarkers(QList<PlainBlock>& a, QList<PlainBlock>& b, const CompareOptions& options) {
    // Collected from both sides before any block is keyed again, since keying again changes the
    // very block keys that are looked up here.
    QSet<QString> leftOut;
    for (const QList<PlainBlock>* side : {&a, &b})
        for (const PlainBlock& p : *side)
            if (leavesOutPairedMarkers(p.block, p.marker))
                leftOut.insert(text::canonical(p.blockKey));
    // Blocks with a cut of 0 have no marker to put back. For the others the lookup uses the key
    // without the marker, and only then does keyBlock replace it with the key that includes the
    // marker.
    for (QList<PlainBlock>* side : {&a, &b})
        for (PlainBlock& p : *side)
            if (p.cut > 0 && !leftOut.contains(text::canonical(p.blockKey)))
                keyBlock(p, 0, options);
}

// Dice similarity over bags of keys: twice the common keys divided by the keys of both sides.
// Repeats count as often as both sides have them, so {a, a, b} against {a, c} shares one key and
// scores 2 * 1 / 5 = 0.4. Case is folded here whatever the options say. Two empty lists score 1,
// one empty list scores 0.
double dice(const QStringList& a, const QStringList& b) {
    if (a.isEmpty() && b.isEmpty())
        return 1.0;
    QHash<QString, int> bag;
    for (const QString& k : a)
        ++bag[text::canonical(text::lowercased(k))];
    int common = 0;
    for (const QString& k : b) {
        int& left = bag[text::canonical(text::lowercased(k))];
        if (left > 0) {
            --left;
            ++common;
        }
    }
    return 2.0 * common / double(a.size() + b.size());
}

// Headings, paragraphs and list items share class 1, so a paragraph turned into a heading can
// still pair; table cells, headers and footers each have a class of their own.
int kindClass(const Block& b) {
    if (b.kind.isTableCell())
        return 0;
    if (b.kind.kind == BlockKind::Case::header)
        return 2;
    if (b.kind.kind == BlockKind::Case::footer)
        return 3;
    return 1;
}

bool sameCell(const Block& o, const Block& n) {
    return o.kind.isTableCell() && n.kind.isTableCell() && o.kind.table == n.kind.table &&
           o.kind.row == n.kind.row && o.kind.column == n.kind.column;
}

// The test for one original and one revised block left alone with each other. Within one kind
// class it is enough that either side is short, in which case the similarity isn't computed, or
// that they are similar enough. Two blocks at the same table position are accepted whatever their
// text.
bool loneAccepted(const PlainBlock& o, const PlainBlock& n) {
    const bool isShort = o.similarityKeys.size() < limits::lonePairShortKeys ||
                         n.similarityKeys.size() < limits::lonePairShortKeys;
    if (kindClass(o.block) == kindClass(n.block) &&
        (isShort || dice(o.similarityKeys, n.similarityKeys) >= limits::lonePairSimilarity))
        return true;
    return sameCell(o.block, n.block);
}

// Pairs the blocks of one gap; olds and news hold ascending positions in a and b. Each original in
// turn takes the most similar revised block at or after c, and c then moves past it, so pairs
// never cross. With olds {4, 5} and news {7, 8, 9}, if 4 takes 8, only 9 is left for 5, and 7
// stays unpaired in this pass. An original that finds nothing leaves c where it is.
QList<std::pair<int, int>> plainPairs(const QList<int>& olds, const QList<int>& news,
                                      const QList<PlainBlock>& a, const QList<PlainBlock>& b) {
    if (olds.isEmpty() || news.isEmpty())
        return {};
    if (olds.size() == 1 && news.size() == 1) {
        if (loneAccepted(a[olds[0]], b[news[0]]))
            return {{olds[0], news[0]}};
        return {};
    }
    QList<std::pair<int, int>> pairs;
    qsizetype c = 0;
    for (int o : olds) {
        if (c >= news.size())
            break;
        // A position in news, not a block number; c is set from it below.
        qsizetype best = -1;
        double bestScore = 0;
        for (qsizetype p = c; p < news.size(); ++p) {
            double s = 1.0;
            // The same table position counts as a full match without a look at the text.
            if (!sameCell(a[o].block, b[news[p]].block)) {
                s = dice(a[o].similarityKeys, b[news[p]].similarityKeys);
                if (s < limits::pairSimilarity)
                    continue;
            }
            // Strictly greater, so on a tie the earliest revised block wins.
            if (best < 0 || s > bestScore) {
                best = p;
                bestScore = s;
            }
        }
        if (best >= 0) {
            pairs.append({o, news[best]});
            c = best + 1;
        }
    }
    // A second pass looks at what is left between neighbouring pairs, where exactly one block on
    // each side gets the lone test. With olds {4, 5, 6}, news {7, 8, 9} and the pairs 4-7 and 6-9,
    // blocks 5 and 8 are tested. The bounds -1 and INT_MAX stand in for pairs before the first and
    // after the last.
    QList<std::pair<int, int>> noted;
    std::pair<int, int> previous{-1, -1};
    for (qsizetype k = 0; k <= pairs.size(); ++k) {
        const std::pair<int, int> current =
            k < pairs.size() ? pairs[k] : std::pair<int, int>{INT_MAX, INT_MAX};
        QList<int> u, v;
        for (int o : olds)
            if (o > previous.first && o < current.first)
                u.append(o);
        for (int n : news)
            if (n > previous.second && n < current.second)
                v.append(n);
        if (u.size() == 1 && v.size() == 1 && loneAccepted(a[u[0]], b[v[0]]))
            noted.append({u[0], v[0]});
        previous = current;
    }
    pairs.append(noted);
    // The noted pairs were added at the end, while the caller walks the pairs in the order of the
    // originals. As pairs don't cross, this order sorts the revised blocks too.
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Diffs the token keys and writes the segments from the tokens, so two tokens with equal keys
// count as equal even where their text differs. Deleted and inserted tokens are also gathered in
// two lists, which pairNumberChanges turns into number changes at each equal token and once more
// after the loop, for edits at the end of the text.
WordDiff plainWordDiff(const PlainBlock& o, const PlainBlock& n) {
    WordDiff result;
    QList<Token> deleted, inserted;
    for (const Myers::Op& op : diffStrings(o.tokenKeys, n.tokenKeys, limits::wordDiffCap)) {
        if (op.kind == Myers::Op::Case::equal) {
            pairNumberChanges(deleted, inserted, result.numberChanges);
            // Equal text is shown as the revised block spells it: if case is ignored, "Rent"
            // against "rent" shows "rent".
            const Token& t = n.tokens[op.j];
            appendSegment(Segment::Op::equal, t.text, t.lead, false, result.segments);
        } else if (op.kind == Myers::Op::Case::delete_) {
            // A token without a key, such as one inside a cut marker, must not show up as a
            // change. On the original side it is dropped; on the revised side, below, it becomes
            // equal text, so the revised text stays complete.
            if (o.tokenKeys[op.i].isEmpty())
                continue;
            const Token& t = o.tokens[op.i];
            deleted.append(t);
            appendSegment(Segment::Op::deleted, t.text, t.lead, t.kind.isNumber(), result.segments);
        } else {
            const Token& t = n.tokens[op.j];
            if (n.tokenKeys[op.j].isEmpty()) {
                appendSegment(Segment::Op::equal, t.text, t.lead, false, result.segments);
                continue;
            }
            inserted.append(t);
            appendSegment(Segment::Op::inserted, t.text, t.lead, t.kind.isNumber(),
                          result.segments);
        }
    }
    pairNumberChanges(deleted, inserted, result.numberChanges);
    return result;
}

// Either a matched pair, with i and j set and both lists empty, or a gap, with i and j at -1 and
// the unmatched blocks of each side in the lists. The numbers are positions in the block lists,
// not block ids.
struct PlainItem {
    int i = -1;
    int j = -1;
    QList<int> olds = {};
    QList<int> news = {};
};

// Rows and changes of the plain comparer, as comparable text. Documents are
// kept below the alignment cap, so the plain alignment is the edit script.
QString plainCompare(const ExtractedDocument& oldDoc, const ExtractedDocument& newDoc,
                     const CompareOptions& options);

// Declared ahead because plainCompare ends by calling it.
QString describe(const QList<Row>& rows, const QList<Change>& changes);

// Works in stages that build on each other: key the blocks and settle their markers, align equal
// block keys into items, look for moves among the blocks in gaps, and then walk the items once to
// write rows and changes. Moves have to be known before the walk, because a block that moves takes
// no part in the pairing of its gap.
QString plainCompare(const ExtractedDocument& oldDoc, const ExtractedDocument& newDoc,
                     const CompareOptions& options) {
    QList<PlainBlock> a = plainBlocks(oldDoc, options);
    QList<PlainBlock> b = plainBlocks(newDoc, options);
    settleMarkers(a, b, options);
    // A pair leaves out both its markers or keeps both.
    const auto pairDiff = [&](const PlainBlock& o, const PlainBlock& n) {
        // If either block is keyed without its marker, or the pair as such leaves markers out,
        // both are keyed again without them, each by its own marker length. This is done on
        // copies, so the similarities and keys used for other blocks don't depend on which pairs
        // were diffed before.
        if (o.cut == 0 && n.cut == 0 && !pairLeavesOutMarkers(o.block, o.marker, n.block, n.marker))
            return plainWordDiff(o, n);
        PlainBlock oc = o, nc = n;
        keyBlock(oc, o.marker.length, options);
        keyBlock(nc, n.marker.length, options);
        return plainWordDiff(oc, nc);
    };
    // Taken only now, as settleMarkers may have changed the block keys.
    QStringList oldKeys, newKeys;
    for (const PlainBlock& p : a)
        oldKeys.append(p.blockKey);
    for (const PlainBlock& p : b)
        newKeys.append(p.blockKey);

    // Body blocks are aligned with body blocks, headers and footers with
    // headers and footers; each of the latter items then stands before the
    // first body item holding a later original block (a later revised one,
    // for an item of revised blocks only).
    const auto align = [&](bool edges) {
        // Map a position in the filtered key lists back to one in a or b; the diff below knows
        // only the filtered positions.
        QList<int> olds, news;
        QStringList oldPart, newPart;
        for (qsizetype k = 0; k < a.size(); ++k)
            if (a[k].block.kind.isHeaderFooter() == edges) {
                olds.append(int(k));
                oldPart.append(oldKeys[k]);
            }
        for (qsizetype k = 0; k < b.size(); ++k)
            if (b[k].block.kind.isHeaderFooter() == edges) {
                news.append(int(k));
                newPart.append(newKeys[k]);
            }
        QList<PlainItem> items;
        PlainItem pending;
        // Ends the current gap and stores it unless it is empty. Runs before each matched pair and
        // once after the loop, without which edits at the end of the documents would be lost.
        const auto close = [&] {
            if (!pending.olds.isEmpty() || !pending.news.isEmpty())
                items.append(pending);
            pending = PlainItem();
        };
        Myers::Stats stats;
        for (const Myers::Op& op :
             diffStrings(oldPart, newPart, limits::blockAlignmentCap, &stats)) {
            if (op.kind == Myers::Op::Case::delete_) {
                pending.olds.append(olds[op.i]);
            } else if (op.kind == Myers::Op::Case::insert) {
                pending.news.append(news[op.j]);
            } else {
                close();
                items.append(PlainItem{.i = olds[op.i], .j = news[op.j]});
            }
        }
        close();
        EXPECT_FALSE(stats.gaveUp) << "the generated documents must stay below the cap";
        return items;
    };
    const QList<PlainItem> body = align(false);
    const QList<PlainItem> edges = align(true);
    // For a gap this is its first block of that side, or -1 if it has none.
    const auto firstOld = [](const PlainItem& p) { return p.i >= 0 ? p.i : p.olds.value(0, -1); };
    const auto firstNew = [](const PlainItem& p) { return p.j >= 0 ? p.j : p.news.value(0, -1); };
    // Decides by the first body item from k on that has a block on the side being compared; items
    // without one are passed over. For an edge item starting at original 3, a gap of revised
    // blocks only is skipped, and a following item starting at original 5 gives 3 < 5, so the edge
    // item goes first. With nothing left to compare with, it goes first as well.
    const auto comesBefore = [&](const PlainItem& edge, qsizetype k) {
        for (qsizetype later = k; later < body.size(); ++later) {
            const int o = firstOld(body[later]);
            const int n = firstNew(body[later]);
            if (firstOld(edge) >= 0 ? o >= 0 : n >= 0)
                return firstOld(edge) >= 0 ? firstOld(edge) < o : firstNew(edge) < n;
        }
        return true;
    };
    QList<PlainItem> items;
    qsizetype e = 0;
    // Runs one step past the last body item, so that the remaining header and footer items are
    // still added. Only the next one in line is tested, which keeps them in their own order.
    for (qsizetype k = 0; k <= body.size(); ++k) {
        while (e < edges.size() && (k == body.size() || comesBefore(edges[e], k)))
            items.append(edges[e++]);
        if (k < body.size())
            items.append(body[k]);
    }

    // target leads from a moved original to its revised block and source leads back; both are set
    // together. oldGap and newGap hold the item a block lies in. Only blocks in gaps are entered,
    // so a block matched by the alignment can't move.
    QHash<int, int> target, source, oldGap, newGap;
    QList<int> gapOlds, gapNews;
    // Headers and footers never move.
    for (qsizetype g = 0; g < items.size(); ++g) {
        for (int o : items[g].olds) {
            if (a[o].block.kind.isHeaderFooter())
                continue;
            gapOlds.append(o);
            oldGap[o] = int(g);
        }
        for (int n : items[g].news) {
            if (b[n].block.kind.isHeaderFooter())
                continue;
            gapNews.append(n);
            newGap[n] = int(g);
        }
    }
    // With moves off, target and source stay empty, and blocks left without a partner become plain
    // deletions and insertions.
    if (options.detectMoves) {
        // Exact moves first: originals with the same key queue up in order, and each revised block
        // takes the first one from another gap. If originals 3 and 9 share a key with revised 5
        // and 12, all in different gaps, 5 takes 3 and 12 takes 9. Blocks of one and the same gap
        // are left to the pairing.
        QHash<QString, std::deque<int>> byKey;
        for (int o : gapOlds)
            if (a[o].keys.size() >= limits::exactMoveMinKeys)
                byKey[a[o].blockKey].push_back(o);
        for (int n : gapNews) {
            if (b[n].keys.size() < limits::exactMoveMinKeys)
                continue;
            std::deque<int>& list = byKey[b[n].blockKey];
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (oldGap[*it] == newGap[n])
                    continue;
                target[*it] = n;
                source[n] = *it;
                // Used up, so no second revised block can claim it. The erase invalidates the
                // iterator, hence the break.
                list.erase(it);
                break;
            }
        }
        // Then similar blocks, in the order of the originals, so an earlier one has first claim on
        // a revised block. The search covers all unclaimed revised blocks, those of its own gap
        // included.
        for (int o : gapOlds) {
            if (target.contains(o) || a[o].similarityKeys.size() < limits::fuzzyMoveMinKeys)
                continue;
            int best = -1;
            double bestScore = 0;
            for (int n : gapNews) {
                if (source.contains(n) || b[n].similarityKeys.size() < limits::fuzzyMoveMinKeys)
                    continue;
                const double s = dice(a[o].similarityKeys, b[n].similarityKeys);
                if (s >= limits::fuzzyMoveSimilarity && (best < 0 || s > bestScore)) {
                    best = n;
                    bestScore = s;
                }
            }
            // If the best match lies in the block's own gap, it doesn't move, even if a second
            // best elsewhere would qualify; the pairing of that gap deals with it.
            if (best < 0 || oldGap[o] == newGap[best])
                continue;
            // No original block of the target's gap, not moving itself, may
            // be more like it.
            const bool betterAtHome = std::any_of(gapOlds.begin(), gapOlds.end(), [&](int other) {
                return oldGap[other] == newGap[best] && !target.contains(other) &&
                       dice(a[other].similarityKeys, b[best].similarityKeys) > bestScore;
            });
            if (!betterAtHome) {
                target[o] = best;
                source[best] = o;
            }
        }
    }

    QList<Row> rows;
    QList<Change> changes;
    QHash<int, int> rowOf;
    // The change number and the original's position for each move, kept until every row exists.
    QList<std::pair<int, int>> links;
    // The id is the change's position in the list, and row is the number the next added row will
    // get. So the change has to be added before its row, with no other row in between.
    const auto addChange = [&](Change::Kind kind, std::optional<Block> o, std::optional<Block> n,
                               WordDiff d) {
        changes.append(Change{.id = int(changes.size()),
                              .kind = kind,
                              .old = o,
                              .new_ = n,
                              .segments = d.segments,
                              .numberChanges = d.numberChanges,
                              .row = int(rows.size()),
                              .fromRow = {}});
        return int(changes.size()) - 1;
    };
    const auto addRow = [&](std::optional<Block> l, std::optional<Block> r, Row::Role role,
                            std::optional<int> change) {
        rows.append(Row{int(rows.size()), l, r, role, change});
    };
    // A moved original gets a row without a change for now; the change is made at the place it
    // moved to and linked in at the end.
    const auto originalOnly = [&](int o) {
        rowOf[o] = int(rows.size());
        if (target.contains(o)) {
            addRow(a[o].block, std::nullopt, Row::Role::movedFrom, std::nullopt);
            return;
        }
        // A block that is wholly gone is one segment with its full text, list marker included, and
        // has no number changes. An inserted block is written the same way.
        const int c = addChange(Change::Kind::deleted, a[o].block, std::nullopt,
                                {{{Segment::Op::deleted, a[o].block.text, false}}, {}});
        addRow(a[o].block, std::nullopt, Row::Role::deleted, c);
    };
    const auto revisedOnly = [&](int n) {
        if (source.contains(n)) {
            const int o = source[n];
            // A move is recorded as a change even if the word diff finds the two texts equal.
            const int c =
                addChange(Change::Kind::moved, a[o].block, b[n].block, pairDiff(a[o], b[n]));
            addRow(std::nullopt, b[n].block, Row::Role::movedTo, c);
            links.append({c, o});
            return;
        }
        const int c = addChange(Change::Kind::inserted, std::nullopt, b[n].block,
                                {{{Segment::Op::inserted, b[n].block.text, false}}, {}});
        addRow(std::nullopt, b[n].block, Row::Role::inserted, c);
    };
    for (const PlainItem& item : items) {
        // Equal block keys need no word diff: whatever still differs between the texts is
        // something the keys leave out.
        if (item.i >= 0) {
            rowOf[item.i] = int(rows.size());
            addRow(a[item.i].block, b[item.j].block, Row::Role::same, std::nullopt);
            continue;
        }
        QList<int> olds, news;
        for (int o : item.olds)
            if (!target.contains(o))
                olds.append(o);
        for (int n : item.news)
            if (!source.contains(n))
                news.append(n);
        const QList<std::pair<int, int>> pairs = plainPairs(olds, news, a, b);
        qsizetype j = 0, k = 0;
        // Walks all originals of the gap, moving ones included, and puts the revised blocks in
        // between. Before a pair's row, the revised blocks ahead of its partner are written. With
        // olds {4, 5}, news {7, 8} and the pair 4-8, the order is 7 alone, 4 beside 8, then 5
        // alone.
        for (int o : item.olds) {
            if (k < pairs.size() && pairs[k].first == o) {
                // Needs no bounds check: the partner comes from this same list, and pairs ascend
                // on both sides, so it still lies ahead of j.
                while (item.news[j] != pairs[k].second)
                    revisedOnly(item.news[j++]);
                ++j;
                const int n = pairs[k++].second;
                rowOf[o] = int(rows.size());
                WordDiff d = pairDiff(a[o], b[n]);
                const bool allEqual =
                    std::all_of(d.segments.begin(), d.segments.end(),
                                [](const Segment& s) { return s.op == Segment::Op::equal; });
                // Paired blocks that differ only in what the options ignore make a plain row
                // without a change. No segments at all counts as equal too.
                if (allEqual) {
                    addRow(a[o].block, b[n].block, Row::Role::same, std::nullopt);
                } else {
                    const int c = addChange(Change::Kind::modified, a[o].block, b[n].block, d);
                    addRow(a[o].block, b[n].block, Row::Role::changed, c);
                }
            } else {
                originalOnly(o);
            }
        }
        while (j < item.news.size())
            revisedOnly(item.news[j++]);
    }
    // Only now are the rows of all originals known, since a block can move up as well as down. The
    // move gets the row it came from, and that row gets the move's change.
    for (const auto& [c, o] : links) {
        changes[c].fromRow = rowOf[o];
        rows[rowOf[o]].change = c;
    }
    return describe(rows, changes);
}

// ----- Comparable text ------------------------------------------------------

QString blockTag(const std::optional<Block>& b) {
    return b ? QString::number(b->id) : QStringLiteral("-");
}

// Both results pass through this one function, so any difference in the text is a difference in
// rows or changes. Blocks appear by id and a missing value as - or -1; a row reads like "row 3
// changed 4|5 change=2".
QString describe(const QList<Row>& rows, const QList<Change>& changes) {
    QString out;
    for (const Row& r : rows)
        out += QStringLiteral("row %1 %2 %3|%4 change=%5\n")
                   .arg(r.id)
                   .arg(QLatin1String(roleName(r.role)), blockTag(r.left), blockTag(r.right))
                   .arg(r.change ? *r.change : -1);
    for (const Change& c : changes) {
        out += QStringLiteral("change %1 %2 %3|%4 row=%5 from=%6 [")
                   .arg(c.id)
                   .arg(rawValue(c.kind), blockTag(c.old), blockTag(c.new_))
                   .arg(c.row)
                   .arg(c.fromRow ? *c.fromRow : -1);
        // Segment texts are joined on with + rather than passed to arg, which would take a percent
        // sign followed by a digit in them for a place marker.
        for (const Segment& s : c.segments)
            out += QLatin1String(opName(s.op)) + u'"' + s.text + u'"' +
                   QLatin1String(s.numeric ? "# " : " ");
        out += u']';
        for (const NumberChange& n : c.numberChanges)
            out += u' ' + n.old.value_or(QStringLiteral("-")) + u'>' +
                   n.new_.value_or(QStringLiteral("-")) + u'/' + rawValue(n.kind);
        out += u'\n';
    }
    return out;
}

// ----- Random documents -----------------------------------------------------

// Few distinct words, so blocks repeat, pair and move; spellings that differ
// only by case, quotes, composition or spacing; numbers of every kind; and
// punctuation runs.
const QStringList kPieces = {
    "rent",     "Rent",      "RENT",       "the",         "tenant",        "shall",
    "pay",      "caf\u00E9", "cafe\u0301", "don't",       "don\u2019t",    "notice",
    "$1,200",   "5",         "7",          "12%",         "March 3, 2024", "2024-03-14",
    ",",        ".",         ";",          ". . . . . .", "-----",         "\u201Cterm\u201D",
    "\"term\"", "clause",    "A",          "b",           "\u00A0due",     "  twice",
};

// List markers a text may begin with: labels that go on from block to
// block or do not, bullets, and a dash that may also begin a sentence.
const QStringList kMarkers = {"1.", "2.", "3.", "(a)", "(b)", "\u2022", "-"};

// Joins 1 to longest pieces, with a list marker in front of about one text in four and a line
// break instead of a space about one time in ten. The order of the draws is part of what a seed
// means: one draw more or less changes everything generated after it.
QString randomText(std::mt19937& rng, int longest) {
    const int words = std::uniform_int_distribution<int>(1, longest)(rng);
    std::uniform_int_distribution<qsizetype> pick(0, kPieces.size() - 1);
    QString text;
    if (std::uniform_int_distribution<int>(0, 3)(rng) == 0)
        text =
            kMarkers[std::uniform_int_distribution<qsizetype>(0, kMarkers.size() - 1)(rng)] + u' ';
    for (int w = 0; w < words; ++w) {
        if (w > 0)
            text += std::uniform_int_distribution<int>(0, 9)(rng) == 0 ? QStringLiteral("\n")
                                                                       : QStringLiteral(" ");
        text += kPieces[pick(rng)];
    }
    return text;
}

// Of 13 equally likely draws, 7 give a paragraph, 2 a table cell and 1 each a heading, header,
// footer and list item. The cells share six positions in one table, so the same position often
// turns up in both documents.
BlockKind randomKind(std::mt19937& rng) {
    switch (std::uniform_int_distribution<int>(0, 12)(rng)) {
    case 12:
        return BlockKind::listItem();
    case 0:
        return BlockKind::heading();
    case 1:
        return BlockKind::header();
    case 2:
        return BlockKind::footer();
    case 3:
    case 4:
        return BlockKind::tableCell(1, std::uniform_int_distribution<int>(0, 2)(rng),
                                    std::uniform_int_distribution<int>(0, 1)(rng));
    default:
        return BlockKind::paragraph();
    }
}

ExtractedDocument documentOf(const QList<std::pair<BlockKind, QString>>& blocks) {
    QList<Block> out;
    // Ids are positions in this document, so an unchanged block can have a different id on each
    // side once something before it was added or removed.
    for (qsizetype i = 0; i < blocks.size(); ++i)
        out.append(Block{int(i), blocks[i].first, blocks[i].second, 1, int(i) + 1, false});
    return ExtractedDocument(QStringLiteral("doc"), SourceFormat::text, out, 1, true, {}, {});
}

// A word-level edit of a text: a piece replaced, added or removed.
QString edited(QString text, std::mt19937& rng) {
    // Splits at spaces only: a piece with inner spaces, such as the row of dots, counts as several
    // words, and words joined by a line break count as one. The list has at least one entry even
    // for an empty text, so the range below is valid.
    QStringList words = text.split(u' ');
    const qsizetype at = std::uniform_int_distribution<qsizetype>(0, words.size() - 1)(rng);
    switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
    case 0:
        words[at] = kPieces[std::uniform_int_distribution<qsizetype>(0, kPieces.size() - 1)(rng)];
        break;
    case 1:
        words.insert(at, QStringLiteral("added"));
        break;
    default:
        // A lone word is kept, so the text can come back unchanged.
        if (words.size() > 1)
            words.removeAt(at);
    }
    return words.join(u' ');
}

struct Pair {
    ExtractedDocument old;
    ExtractedDocument revised;
    CompareOptions options;
};

// Small pairs with few edits; wide ones (`wide`) with large gaps, which the
// comparer searches through an index rather than block by block.
Pair randomPair(unsigned seed, bool wide) {
    std::mt19937 rng(seed);
    const int longest = std::uniform_int_distribution<int>(2, 24)(rng);
    // May be 0, which compares two empty documents.
    const int count = std::uniform_int_distribution<int>(0, wide ? 160 : 40)(rng);
    QList<std::pair<BlockKind, QString>> before;
    for (int i = 0; i < count; ++i)
        before.append({randomKind(rng), randomText(rng, longest)});
    QList<std::pair<BlockKind, QString>> after;
    QList<std::pair<BlockKind, QString>> moved;
    // Narrow pairs keep a block untouched for 13 of 20 draws, through the default case. In wide
    // pairs the range ends at 6, so the default is never reached, and few blocks stay as they
    // were. That is what makes the gaps large.
    std::uniform_int_distribution<int> fate(0, wide ? 6 : 19);
    for (const auto& block : before) {
        switch (fate(rng)) {
        case 0:
            break; // deleted
        case 1:
            after.append({randomKind(rng), randomText(rng, longest)}); // inserted
            after.append(block);
            break;
        case 2:
        case 3:
        case 4:
            after.append({block.first, edited(block.second, rng)});
            break;
        case 5:
            moved.append(block);
            break;
        case 6:
            moved.append({block.first, edited(block.second, rng)});
            break;
        default:
            after.append(block);
        }
    }
    // Put back only after the other blocks are in place, at any position from the front to the
    // very end. A block can land where it came from and then is no move at all.
    for (const auto& block : moved)
        after.insert(std::uniform_int_distribution<qsizetype>(0, after.size())(rng), block);
    std::bernoulli_distribution flag(0.5);
    const CompareOptions options{.ignoreCase = flag(rng),
                                 .ignoreWhitespace = flag(rng),
                                 .ignorePunctuation = flag(rng),
                                 .ignoreHeadersFooters = flag(rng),
                                 .useOCR = flag(rng),
                                 .detectMoves = !flag(rng) || flag(rng)};
    return {documentOf(before), documentOf(after), options};
}

// Pairs large enough that the comparer cuts their texts on several threads:
// every paragraph's text differs (a running number), and the revised one
// keeps most of them, some with their spacing changed (equal keys from
// different texts), some edited, moved, deleted or inserted.
Pair largePair(unsigned seed) {
    std::mt19937 rng(seed);
    QList<std::pair<BlockKind, QString>> before;
    qsizetype characters = 0;
    // Stops by total text length rather than by number of blocks, so the size follows the limit if
    // that is changed.
    for (int i = 0; characters < 4 * limits::identifyCharactersPerThread; ++i) {
        before.append(
            {BlockKind::paragraph(), randomText(rng, 40) + u' ' + QString::number(i) + u'.'});
        characters += before.back().second.size();
    }
    QList<std::pair<BlockKind, QString>> after;
    QList<std::pair<BlockKind, QString>> moved;
    // Of 100 draws, 94 leave the block as it is, so the gaps stay small in spite of the many
    // blocks.
    std::uniform_int_distribution<int> fate(0, 99);
    for (const auto& block : before) {
        switch (fate(rng)) {
        case 0:
            break; // deleted
        case 1:
            after.append(block);
            after.append({BlockKind::paragraph(), randomText(rng, 40)}); // inserted
            break;
        case 2:
            after.append({block.first, edited(block.second, rng)});
            break;
        case 3:
            moved.append(block);
            break;
        case 4:
        case 5:
            // Works on a copy, since replace changes the string in place and the block is still
            // part of the original document. Each space is doubled; line breaks stay.
            after.append({block.first, QString(block.second).replace(u' ', QStringLiteral("  "))});
            break;
        default:
            after.append(block);
        }
    }
    for (const auto& block : moved)
        after.insert(std::uniform_int_distribution<qsizetype>(0, after.size())(rng), block);
    std::bernoulli_distribution flag(0.5);
    // Set by the seed's parity rather than drawn, so that seeds 1 and 2 are sure to cover both
    // settings. Options not named here keep their defaults.
    const CompareOptions options{
        .ignoreCase = flag(rng), .ignoreWhitespace = seed % 2 == 1, .ignorePunctuation = flag(rng)};
    return {documentOf(before), documentOf(after), options};
}

} // namespace

// Seeds 1 to 400 give narrow pairs and 401 to 440 wide ones. The first seed that differs ends the
// test, and its number in the message is enough to build the same pair again with the same
// standard library; another library's distributions may draw differently.
TEST(ComparerDifferential, AgreesWithThePlainComparerOnRandomPairs) {
    for (unsigned seed = 1; seed <= 440; ++seed) {
        const Pair p = randomPair(seed, seed > 400);
        const Comparison c = Comparer::compare(p.old, p.revised, p.options);
        const QString got = describe(c.rows(), c.changes());
        const QString expected = plainCompare(p.old, p.revised, p.options);
        ASSERT_EQ(got.toStdString(), expected.toStdString()) << "seed " << seed;
    }
}

// Two seeds, one for each setting of ignoreWhitespace in largePair.
TEST(ComparerDifferential, AgreesWithThePlainComparerOnPairsCutOnSeveralThreads) {
    for (unsigned seed = 1; seed <= 2; ++seed) {
        const Pair p = largePair(seed);
        const Comparison c = Comparer::compare(p.old, p.revised, p.options);
        const QString got = describe(c.rows(), c.changes());
        const QString expected = plainCompare(p.old, p.revised, p.options);
        ASSERT_EQ(got.toStdString(), expected.toStdString()) << "seed " << seed;
    }
}
