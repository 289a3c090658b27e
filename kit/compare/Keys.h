#pragma once

// Comparison keys interned once per comparison. Every token of both documents
// becomes one small id, so blocks are aligned, hashed and paired as lists of
// integers, and a key's text is built and stored once however often it
// occurs. Ids mean something only within the table that gave them; a table
// lives as long as one comparison.

#include "compare/CompareOptions.h"
#include "compare/Tokenizer.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>
#include <vector>

namespace vellumet::Comparer {

// The id of the empty key (punctuation under ignorePunctuation), which
// callers treat as no token at all.
inline constexpr int kNoKey = -1;

class KeyTable {
public:
    explicit KeyTable(const CompareOptions& options);

    // The id of the comparison key of `token`, a token of `text` whose lead
    // starts at `leadStart`; equal exactly when the keys are canonically
    // equal. kNoKey for the empty key.
    int id(QStringView text, qsizetype leadStart, const TokenSpan& token);

    // Equal for keys that are equal after lower-casing (the similarity's ids).
    int folded(int id) const { return entries_[size_t(id)].folded; }
    int foldedCount() const { return int(foldedIds_.size()); }
    // Whether the key is a punctuation mark's.
    bool isPunctuation(int id) const { return entries_[size_t(id)].punctuation; }

private:
    struct Entry {
        QString key;
        int folded = 0;
        bool punctuation = false;
    };
    struct Slot {
        std::uint32_t idPlusOne = 0; // 0 for an empty slot
        std::uint32_t tag = 0;       // high bits of the key's hash
    };

    int intern(QStringView key, bool punctuation);
    void grow();

    CompareOptions options_;
    std::vector<Entry> entries_;    // by id
    std::vector<Slot> slots_;       // open addressing, at most half full
    QHash<QString, int> foldedIds_; // lower-cased canonical key -> folded id
    std::u16string buffer_;         // a key being built
    size_t seed_;
};

} // namespace vellumet::Comparer
