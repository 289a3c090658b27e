#pragma once

// The one rule of well-formed UTF-8 that every byte decoder of the library
// follows: a sequence is as Unicode's table of well-formed byte sequences
// has it (no overlong forms, no surrogates, nothing past U+10FFFF), and a
// malformed one is cut at its maximal ill-formed subsequence, the unit that
// one U+FFFD replaces. Inline: decoders call it for every non-ASCII byte.

#include <QtGlobal>

namespace vellumet::text {

// A sequence of UTF-8 at some byte: how many bytes it takes and, when it is
// well-formed, the scalar it encodes (0 otherwise).
struct UTF8Sequence {
    qsizetype length = 1;
    char32_t scalar = 0;
    bool wellFormed = false;
};

// The sequence starting at p[i], a byte of 0x80 or more, with p holding n
// bytes. A malformed sequence's length is that of its maximal ill-formed
// subsequence: the lead byte and the fitting continuation bytes after it,
// at least 1; the byte that does not fit starts anew.
inline UTF8Sequence utf8Sequence(const uchar* p, qsizetype i, qsizetype n) {
    const uchar b0 = p[i];
    int need = 0;
    // The range of the first continuation byte: the lead bytes at the edges
    // narrow it to rule out overlong forms, surrogates and scalars past
    // U+10FFFF; later continuation bytes are always 80..BF.
    uchar lo = 0x80, hi = 0xBF;
    char32_t scalar = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        scalar = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        scalar = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;
        else if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        scalar = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        else if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return {};
    }
    qsizetype j = i + 1;
    for (int k = 0; k < need; ++k, ++j) {
        const uchar lower = k == 0 ? lo : 0x80;
        const uchar upper = k == 0 ? hi : 0xBF;
        if (j >= n || p[j] < lower || p[j] > upper)
            return {.length = j - i};
        scalar = (scalar << 6) | (p[j] & 0x3F);
    }
    return {.length = j - i, .scalar = scalar, .wellFormed = true};
}

} // namespace vellumet::text
