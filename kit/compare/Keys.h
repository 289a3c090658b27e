#pragma once

// Comparison keys interned once per comparison. Every token of both documents
// becomes one small id, so blocks are aligned, hashed and paired as lists of
// integers, and a key's text is built and stored once however often it
// occurs. Ids mean something only within the table that gave them; a table
// lives as long as one comparison.

#include "compare/CompareOptions.h"
#include "compare/Tokenizer.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vellumet::Comparer {

// The id of the empty key (punctuation under ignorePunctuation), which
// callers treat as no token at all.
inline constexpr int kNoKey = -1;

// Room for a key that is not a plain slice of its text.
struct KeyScratch {
    std::u16string built;
    QString computed;
};

// The comparison key of `token`, a token of `text` whose lead starts at
// `leadStart`, under the options: what comparisonKey gives for the token, as
// a view into `text` or into `scratch` (valid until the scratch is used
// again). Empty for the empty key.
QStringView keyText(QStringView text, qsizetype leadStart, const TokenSpan& token,
                    const CompareOptions& options, KeyScratch& scratch);

// Folds one more value into a running hash, in order.
inline std::uint64_t mixHash(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product =
        (unsigned __int128)(a ^ 0xA0761D6478BD642Full) * (b ^ 0xE7037ED1A0B428DBull);
    return std::uint64_t(product) ^ std::uint64_t(product >> 64);
}

// A hash of a key's text under a seed, for the key and block tables: keys are
// a few characters long, so it is taken eight bytes at a time, inline. Every
// eight bytes are mixed with the seed, so no text can cancel the hash's state
// (make a factor zero) without knowing the seed: a document cannot be made
// of many texts that collide whatever the seed.
inline std::uint64_t keyHash(QStringView key, std::uint64_t seed) {
    const auto* p = reinterpret_cast<const unsigned char*>(key.utf16());
    size_t n = size_t(key.size()) * sizeof(char16_t);
    std::uint64_t h = mixHash(seed, n);
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        h = mixHash(h, v ^ seed);
    }
    if (n > 0) {
        std::uint64_t v = 0;
        std::memcpy(&v, p, n);
        h = mixHash(h, v ^ seed);
    }
    return h;
}

class KeyTable {
public:
    explicit KeyTable(const CompareOptions& options);

    // The id of the comparison key of `token`, a token of `text` whose lead
    // starts at `leadStart`; equal exactly when the keys are canonically
    // equal. kNoKey for the empty key.
    int id(QStringView text, qsizetype leadStart, const TokenSpan& token);
    // The id of a key's text as keyText gives it (never empty).
    int id(QStringView key, bool punctuation) { return intern(key, punctuation); }

    // Equal for keys that are equal after lower-casing (the similarity's ids).
    int folded(int id) const { return keys_.entry(id).folded; }
    // Whether the key is a punctuation mark's.
    bool isPunctuation(int id) const { return keys_.entry(id).punctuation; }

private:
    // Key texts live one after another in one buffer per table, so that a
    // new key costs no allocation of its own.
    struct Entry {
        size_t offset = 0; // into the table's characters
        qsizetype length = 0;
        int folded = 0;
        bool punctuation = false;
    };
    struct Slot {
        std::uint32_t idPlusOne = 0; // 0 for an empty slot
        std::uint32_t tag = 0;       // high bits of the key's hash
    };
    // Texts to ids by open addressing, at most half full.
    class Strings {
    public:
        explicit Strings(std::uint64_t seed) : slots_(1024), seed_(seed) {}
        // The id of `text`, and whether it was new.
        std::pair<int, bool> intern(QStringView text);
        QStringView text(int id) const {
            const Entry& e = entries_[size_t(id)];
            return {chars_.data() + e.offset, e.length};
        }
        Entry& entry(int id) { return entries_[size_t(id)]; }
        const Entry& entry(int id) const { return entries_[size_t(id)]; }
        int size() const { return int(entries_.size()); }

    private:
        void grow();

        std::vector<char16_t> chars_;
        std::vector<Entry> entries_; // by id
        std::vector<Slot> slots_;
        std::uint64_t seed_;
    };

    int intern(QStringView key, bool punctuation);

    CompareOptions options_;
    Strings keys_;           // comparison keys
    Strings folded_;         // lower-cased canonical keys -> folded ids
    KeyScratch scratch_;     // a key being built
    std::u16string folding_; // a key being lower-cased
};

} // namespace vellumet::Comparer
