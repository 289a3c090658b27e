/*
 * Turns each token into a small integer by building its comparison key and interning that text, so
 * equal keys share an id. Plain tokens give a view of the document text or of a reused buffer, and
 * the rest go through comparisonKey. A key seen for the first time is also lower-cased and
 * interned in a second table, whose id is kept in the key's entry. Both tables hash with the
 * process's seed and hand out ids from 0 in order of first appearance.
 */
#include "compare/Keys.h"

#include "text/Text.h"

#include <QHashFunctions>
#include <algorithm>
#include <bit>
#include <cstring>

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

QStringView keyText(QStringView text, qsizetype leadStart, const TokenSpan& token,
                    const CompareOptions& options, KeyScratch& scratch) {
    const bool punctuation = token.kind.isPunctuation();
    if (punctuation && options.ignorePunctuation)
        return {};
    const QStringView word = text.sliced(token.start, token.end - token.start);
    const QStringView lead = text.sliced(leadStart, token.start - leadStart);
    const bool withLead = !options.ignoreWhitespace && !lead.isEmpty();
    // Under ignoreCase the word must be pure ASCII, because asciiLower changes only A to Z: "É"
    // takes the slow path. The lead is never lower-cased, so its limit stays at kFirstComposing.
    const char16_t limit = options.ignoreCase ? 0x80 : kFirstComposing;
    if (allBelow(word, limit) && (!withLead || allBelow(lead, kFirstComposing))) {
        if (!options.ignoreCase) {
            if (!withLead)
                return word;
            // The lead and the word stand together in the text: only a
            // no-break space in the lead makes the key differ from them.
            if (!lead.contains(QChar(0x00A0)))
                return text.sliced(leadStart, token.end - leadStart);
        }
        std::u16string& built = scratch.built;
        built.clear();
        if (withLead)
            for (QChar c : lead)
                built.push_back(c.unicode() == 0x00A0 ? u' ' : c.unicode());
        for (QChar c : word)
            built.push_back(options.ignoreCase ? asciiLower(c.unicode()) : c.unicode());
        return QStringView(built.data(), qsizetype(built.size()));
    }
    scratch.computed = comparisonKey(Token{word.toString(), lead.toString(), token.kind}, options);
    return scratch.computed;
}

KeyTable::KeyTable(const CompareOptions& options)
    : options_(options), keys_(QHashSeed::globalSeed()), folded_(QHashSeed::globalSeed()) {}

int KeyTable::id(QStringView text, qsizetype leadStart, const TokenSpan& token) {
    const QStringView key = keyText(text, leadStart, token, options_, scratch_);
    // An empty key is never stored, so kNoKey must not be passed to folded() or isPunctuation(),
    // which index by id.
    return key.isEmpty() ? kNoKey : intern(key, token.kind.isPunctuation());
}

int KeyTable::intern(QStringView key, bool punctuation) {
    const auto [id, added] = keys_.intern(key);
    if (!added)
        return id;
    // Reached once per distinct key. Without ignoreCase, "The" and "the" get two ids here but one
    // folded id.
    int folded;
    if (allBelow(key, 0x80)) {
        folding_.assign(key.utf16(), key.utf16() + key.size());
        for (char16_t& c : folding_)
            c = asciiLower(c);
        folded = folded_.intern(QStringView(folding_.data(), qsizetype(folding_.size()))).first;
    } else {
        folded = folded_.intern(text::canonical(text::lowercased(key.toString()))).first;
    }
    Entry& e = keys_.entry(id);
    e.folded = folded;
    e.punctuation = punctuation;
    return id;
}

std::pair<int, bool> KeyTable::Strings::intern(QStringView text) {
    const std::uint64_t hash = keyHash(text, seed_);
    const auto tag = std::uint32_t(hash >> 32);
    const size_t mask = slots_.size() - 1;
    size_t i = size_t(hash) & mask;
    // The low hash bits pick the slot and the high 32 form the tag, so most unequal texts are
    // skipped without reading them. The loop ends because an empty slot always remains.
    for (; slots_[i].idPlusOne != 0; i = (i + 1) & mask) {
        if (slots_[i].tag != tag)
            continue;
        const QStringView seen = this->text(int(slots_[i].idPlusOne) - 1);
        if (seen.size() == text.size() &&
            std::memcmp(seen.utf16(), text.utf16(), size_t(text.size()) * sizeof(char16_t)) == 0)
            return {int(slots_[i].idPlusOne) - 1, false};
    }
    // The offset is the buffer's size before the append, so this must come before the insert.
    entries_.push_back({chars_.size(), text.size(), 0, false});
    chars_.insert(chars_.end(), text.utf16(), text.utf16() + text.size());
    slots_[i] = {std::uint32_t(entries_.size()), tag};
    // With 1024 slots, the 513th text doubles them to 2048. The size stays a power of two, which
    // the mask needs.
    if (entries_.size() * 2 > slots_.size())
        grow();
    return {int(entries_.size()) - 1, true};
}

// Doubles the slots and places every text again.
void KeyTable::Strings::grow() {
    slots_.assign(slots_.size() * 2, Slot());
    const size_t mask = slots_.size() - 1;
    for (size_t id = 0; id < entries_.size(); ++id) {
        const std::uint64_t hash = keyHash(text(int(id)), seed_);
        size_t i = size_t(hash) & mask;
        // The stored texts are all distinct, so a free slot is enough and nothing is compared. Ids
        // stay the same, since entries_ is untouched.
        while (slots_[i].idPlusOne != 0)
            i = (i + 1) & mask;
        slots_[i] = {std::uint32_t(id + 1), std::uint32_t(hash >> 32)};
    }
}

} // namespace vellumet::Comparer
