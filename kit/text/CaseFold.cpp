#include "text/CaseFold.h"

#include "text/Text.h"

#include <QChar>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vellumet::text {

// Writes the simple case folding of `text` to `out`, text.size() units: a
// code point folds to one as wide (the tests check every code point), and
// one that would not is written unchanged, so the width always holds.
void simpleCaseFoldInto(QStringView text, char16_t* out) {
    for (qsizetype i = 0; i < text.size();) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            *out++ = unit >= u'A' && unit <= u'Z' ? char16_t(unit + 0x20) : unit;
            ++i;
            continue;
        }
        const qsizetype start = i;
        const char32_t scalar = nextScalar(text, i);
        char32_t folded = QChar::toCaseFolded(scalar);
        if (QChar::requiresSurrogates(folded) != (i - start == 2))
            folded = scalar;
        if (i - start == 2) {
            *out++ = QChar::highSurrogate(folded);
            *out++ = QChar::lowSurrogate(folded);
        } else {
            *out++ = char16_t(folded);
        }
    }
}

QString simpleCaseFolded(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    simpleCaseFoldInto(text, reinterpret_cast<char16_t*>(out.data()));
    return out;
}

// Where `key` first starts in [from, to) of `text`, or -1. Keys of two or
// more units are found by their first and last unit, eight positions at a
// time, and only those candidates are compared whole. Measured on 26 M units
// of generated clauses (release, loaded machine): a key found nowhere 4 ms
// against 30-84 ms for QStringView::indexOf, a common word 9-10 ms against
// 15-19 ms.
qsizetype findUnits(QStringView text, qsizetype from, qsizetype to, QStringView key) {
    const qsizetype n = key.size();
    if (n == 1) {
        return text.first(to).indexOf(key.front(), from);
    }
    const char16_t* h = text.utf16();
    const char16_t* k = key.utf16();
    const qsizetype last = to - n; // the last start that fits
    const size_t middleBytes = size_t(n - 2) * sizeof(char16_t);
    qsizetype p = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(short(k[0]));
    const __m128i final = _mm_set1_epi16(short(k[n - 1]));
    for (; p + 7 <= last; p += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + p + n - 1));
        auto mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, final))));
        while (mask != 0) {
            const int bit = std::countr_zero(mask);
            const qsizetype q = p + bit / 2;
            if (std::memcmp(h + q + 1, k + 1, middleBytes) == 0)
                return q;
            mask &= ~(3u << bit); // both bytes of the unit
        }
    }
#endif
    for (; p <= last; ++p)
        if (h[p] == k[0] && h[p + n - 1] == k[n - 1] &&
            std::memcmp(h + p + 1, k + 1, middleBytes) == 0)
            return p;
    return -1;
}

} // namespace vellumet::text
