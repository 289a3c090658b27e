/*
 * Answers the filter and search of the change lists from one long folded string. ChangeIndex::of
 * puts each text in canonical form, and append folds it and records where it ends and which item
 * owns it. A query turns the search into a key by the same two steps, finds the key in the long
 * string and maps each position back to its item. ChangeQuery keeps the last key and its hits,
 * from which it then picks by range and filter bits.
 */
#include "models/ChangeSearch.h"

#include "text/CaseFold.h"
#include "text/Text.h"

#include <algorithm>

namespace vellumet::models {

QString searchKey(const QString& search) {
    return text::simpleCaseFolded(text::canonical(text::trimmedSpacesAndTabs(search)));
}

bool needsLibrarySearch(const QString& search) {
    const QStringView s(search);
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A high surrogate followed by a low one is a whole character and is stepped over as two
        // units; a surrogate met any other way is unpaired.
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (s[i].isSurrogate())
            return true;
    }
    return false;
}

ChangeIndex ChangeIndex::of(const Comparison& comparison) {
    ChangeIndex index;
    // Room for the texts as they are (NFC hardly changes a length) and a
    // location each, so the folded texts are not copied as they grow.
    constexpr qsizetype kLocationRoom = 48;
    // An old text of 10 units and a new one of 12 add 22 + 48 = 70 units.
    qsizetype room = 0;
    for (const Change& c : comparison.changes())
        room +=
            (c.old ? c.old->text.size() : 0) + (c.new_ ? c.new_->text.size() : 0) + kLocationRoom;
    index.reserve(comparison.changes().size(), room);
    for (const Change& c : comparison.changes()) {
        Mask mask = 0;
        for (ChangeFilter f : allChangeFilters())
            if (matches(f, c))
                mask |= bit(f);
        const QString oldText = c.old ? text::canonical(c.old->text) : QString();
        const QString newText = c.new_ ? text::canonical(c.new_->text) : QString();
        const QString location = text::canonical(c.location());
        index.append(mask, {oldText, newText, location});
    }
    return index;
}

ChangeIndex ChangeIndex::of(const SheetComparison& comparison) {
    ChangeIndex index;
    // No room is set aside for the texts here; append grows the string as they come.
    index.reserve(comparison.changes().size(), 0);
    const auto canonical = [](const std::optional<QString>& t) {
        return t ? text::canonical(*t) : QString();
    };
    for (const SheetChange& c : comparison.changes()) {
        Mask mask = 0;
        for (SheetFilter f : allSheetFilters())
            if (matches(f, c))
                mask |= bit(f);
        index.append(mask, {text::canonical(c.address()), canonical(c.oldValue),
                            canonical(c.newValue), canonical(c.oldFormula), canonical(c.newFormula),
                            canonical(c.detail), text::canonical(c.sheet)});
    }
    return index;
}

// Texts "Ab", "" and "C" as the first item leave folded_ "abc", textStart_ {0, 2, 3}, textItem_
// {0, 0} and firstText_ {0, 2}. Skipping empty texts also keeps the starts strictly ascending,
// which textAt relies on.
void ChangeIndex::append(Mask mask, std::initializer_list<QStringView> texts) {
    const int item = size();
    masks_.append(mask);
    for (QStringView t : texts) {
        // An empty text contains no key the search uses.
        if (t.isEmpty())
            continue;
        const qsizetype at = folded_.size();
        // Grown by halves, not to the size asked, which would copy the
        // whole text for every append.
        if (at + t.size() > folded_.capacity())
            folded_.reserve(std::max(at + t.size(), folded_.capacity() + folded_.capacity() / 2));
        // The fold writes straight into this new room, so it must not yield more units than the
        // text had.
        folded_.resize(at + t.size());
        text::simpleCaseFoldInto(t, reinterpret_cast<char16_t*>(folded_.data()) + at);
        textStart_.append(folded_.size());
        textItem_.append(item);
    }
    // Added even when every text was empty: the item then owns an empty range, and item numbers
    // stay in step with masks_.
    firstText_.append(int(textItem_.size()));
}

void ChangeIndex::reserve(qsizetype items, qsizetype units) {
    masks_.reserve(items);
    firstText_.reserve(items + 1);
    folded_.reserve(units);
}

QList<int> ChangeIndex::passing(Mask filter, int begin, int end) const {
    QList<int> kept;
    for (int i = std::max(begin, 0); i < std::min(end, size()); ++i)
        if (masks_[i] & filter)
            kept.append(i);
    return kept;
}

QList<int> ChangeIndex::passing(Mask filter, const QList<int>& among) const {
    QList<int> kept;
    kept.reserve(among.size());
    for (int i : among)
        if (masks_[i] & filter)
            kept.append(i);
    return kept;
}

// With starts {0, 2, 3}, position 2 finds the 3 at index 2 and gives text 1.
int ChangeIndex::textAt(qsizetype at) const {
    // textStart_ ascends; the text holding `at` is the last starting at or before it.
    return int(std::upper_bound(textStart_.begin(), textStart_.end(), at) - textStart_.begin()) - 1;
}

// A match counts only if it ends within its own text. With texts "ab" and "c", the key "bc" is
// found at 1 but ends at 3, past the start of the next text at 2, so the search resumes at 2 and
// finds nothing.
void ChangeIndex::scan(QStringView key, qsizetype from, qsizetype to, QList<int>& hits) const {
    const qsizetype n = key.size();
    while (from + n <= to) {
        const qsizetype at = text::findUnits(folded_, from, to, key);
        if (at < 0)
            return;
        const int text = textAt(at);
        if (at + n <= textStart_[text + 1]) {
            const int item = textItem_[text];
            hits.append(item);
            // Jumping to the next item also keeps the hits ascending and free of duplicates. For
            // the last item, the closing entries of firstText_ and textStart_ give the end of the
            // string.
            from = itemStart(item + 1); // one hit is enough for an item
        } else {
            // Every later match starting in this text runs past its end too.
            from = textStart_[text + 1];
        }
    }
}

QList<int> ChangeIndex::containing(QStringView key, int begin, int end) const {
    begin = std::max(begin, 0);
    end = std::min(end, size());
    QList<int> hits;
    if (begin < end && !key.isEmpty())
        scan(key, itemStart(begin), itemStart(end), hits);
    return hits;
}

QList<int> ChangeIndex::containing(QStringView key, const QList<int>& among) const {
    QList<int> hits;
    if (key.isEmpty())
        return hits;
    for (int i : among)
        scan(key, itemStart(i), itemStart(i + 1), hits);
    return hits;
}

// The hits are looked up over all items and cut to the range and filter afterwards, so changing
// either one reuses them.
QList<int> ChangeQuery::ids(ChangeIndex::Mask filter, const QString& search,
                            std::optional<std::pair<int, int>> range) {
    if (!index_)
        return {};
    const auto [begin, end] = range.value_or(std::pair(0, index_->size()));
    const QString key = searchKey(search);
    if (key.isEmpty())
        return index_->passing(filter, begin, end);
    const QList<int>& found = hits(key);
    // Binary search works because the hits ascend.
    const auto first = std::lower_bound(found.begin(), found.end(), begin);
    const auto last = std::lower_bound(first, found.end(), end);
    QList<int> kept;
    for (auto i = first; i != last; ++i)
        if (index_->mask(*i) & filter)
            kept.append(*i);
    return kept;
}

// After "con", the key "contract" looks only through the earlier hits; going back to "con"
// searches the whole index again. The returned reference is to lastHits_, which the next call with
// another key overwrites.
const QList<int>& ChangeQuery::hits(const QString& key) {
    if (lastKey_ && *lastKey_ == key)
        return lastHits_;
    // Whatever contains the new key contains a key inside it.
    lastHits_ = lastKey_ && !lastKey_->isEmpty() && key.contains(*lastKey_)
                    ? index_->containing(key, lastHits_)
                    : index_->containing(key, 0, index_->size());
    lastKey_ = key;
    return lastHits_;
}

} // namespace vellumet::models
