#include "compare/Keys.h"

#include "text/Text.h"

#include <QHashFunctions>
#include <algorithm>
#include <bit>

namespace vellumet::Comparer {

namespace {

// Texts made only of characters below U+0300 are in canonical form already
// (nothing there composes) and hold no typographic quote, so their key is
// built without Unicode tables.
constexpr char16_t kFirstComposing = 0x0300;

bool allBelow(QStringView s, char16_t limit) {
    return std::all_of(s.begin(), s.end(), [limit](QChar c) { return c.unicode() < limit; });
}

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

} // namespace

KeyTable::KeyTable(const CompareOptions& options)
    : options_(options), slots_(1024), seed_(QHashSeed::globalSeed()) {}

int KeyTable::id(QStringView text, qsizetype leadStart, const TokenSpan& token) {
    const bool punctuation = token.kind.isPunctuation();
    if (punctuation && options_.ignorePunctuation)
        return kNoKey;
    const QStringView word = text.sliced(token.start, token.end - token.start);
    const QStringView lead = text.sliced(leadStart, token.start - leadStart);
    const bool withLead = !options_.ignoreWhitespace && !lead.isEmpty();
    const char16_t limit = options_.ignoreCase ? 0x80 : kFirstComposing;
    if (allBelow(word, limit) && (!withLead || allBelow(lead, kFirstComposing))) {
        if (!options_.ignoreCase && !withLead)
            return intern(word, punctuation);
        buffer_.clear();
        if (withLead)
            for (QChar c : lead)
                buffer_.push_back(c.unicode() == 0x00A0 ? u' ' : c.unicode());
        for (QChar c : word)
            buffer_.push_back(options_.ignoreCase ? asciiLower(c.unicode()) : c.unicode());
        return intern(QStringView(buffer_.data(), qsizetype(buffer_.size())), punctuation);
    }
    const QString key =
        comparisonKey(Token{word.toString(), lead.toString(), token.kind}, options_);
    return key.isEmpty() ? kNoKey : intern(key, punctuation);
}

int KeyTable::intern(QStringView key, bool punctuation) {
    const size_t hash = qHash(key, seed_);
    const auto tag = std::uint32_t(std::uint64_t(hash) >> 32);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.idPlusOne == 0)
            break;
        if (slot.tag == tag && QStringView(entries_[slot.idPlusOne - 1].key) == key)
            return int(slot.idPlusOne) - 1;
    }
    Entry entry{key.toString(), 0, punctuation};
    const QString folded =
        allBelow(key, 0x80) ? entry.key.toLower() : text::canonical(text::lowercased(entry.key));
    auto known = foldedIds_.constFind(folded);
    if (known == foldedIds_.constEnd())
        known = foldedIds_.insert(folded, int(foldedIds_.size()));
    entry.folded = *known;
    entries_.push_back(std::move(entry));
    if (entries_.size() * 2 > slots_.size())
        grow();
    else
        for (size_t i = hash & mask;; i = (i + 1) & mask)
            if (slots_[i].idPlusOne == 0) {
                slots_[i] = {std::uint32_t(entries_.size()), tag};
                break;
            }
    return int(entries_.size()) - 1;
}

// Doubles the slots and places every key again.
void KeyTable::grow() {
    slots_.assign(slots_.size() * 2, Slot());
    const size_t mask = slots_.size() - 1;
    for (size_t id = 0; id < entries_.size(); ++id) {
        const size_t hash = qHash(QStringView(entries_[id].key), seed_);
        for (size_t i = hash & mask;; i = (i + 1) & mask)
            if (slots_[i].idPlusOne == 0) {
                slots_[i] = {std::uint32_t(id + 1), std::uint32_t(std::uint64_t(hash) >> 32)};
                break;
            }
    }
}

} // namespace vellumet::Comparer
