#pragma once

// The soft hyphen (U+00AD) marks where a word may break and shows only
// where a line does break there: inside a line it is no letter. The readers
// leave it out of the text they return, as Word's own soft-hyphen element
// is read as nothing, so a document compares equal to its print. Inline:
// every paragraph of every reader passes through it.

#include <QString>

namespace vellumet::text {

inline constexpr QChar kSoftHyphen{0x00AD};

// Removes every soft hyphen from `text`; a text without one is not copied.
inline void removeSoftHyphens(QString& text) {
    if (text.contains(kSoftHyphen))
        text.remove(kSoftHyphen);
}

} // namespace vellumet::text
