#include "zip/CRC32.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELLUMET_CRC32_FOLDING 1
#include <immintrin.h>
#endif

namespace vellumet {

namespace {

#ifdef VELLUMET_CRC32_FOLDING

// Buffers shorter than this go to zlib: folding needs four blocks of 16
// bytes to start, and its set-up costs more than it saves on fewer.
constexpr qsizetype kShortestFolded = 64;

#define VELLUMET_FOLDING_TARGET [[gnu::target("pclmul,sse4.1")]]

VELLUMET_FOLDING_TARGET inline __m128i load(const uchar* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// a * x^(128 + k) folded onto b, for the constants k of the lane width.
VELLUMET_FOLDING_TARGET inline __m128i fold(__m128i a, __m128i k, __m128i b) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)), b);
}

// Folds the CRC-32 register `crc` (not inverted) over `n` bytes, a multiple
// of 16 and at least 64, with carry-less multiplication: four lanes of 16
// bytes folded 64 bytes at a time, then into one, then reduced to 32 bits
// (Barrett), as in Intel's "Fast CRC Computation for Generic Polynomials
// Using PCLMULQDQ Instruction". The constants are its bit-reflected ones
// for 0xEDB88320: powers of x mod P for the two fold distances and the last
// 64 bits, and P with its Barrett quotient. Every package part is checked
// as it is inflated; zlib's table-driven loop was 3% of reading a
// worksheet's time and 6% of its instructions, this one 7 times faster.
VELLUMET_FOLDING_TARGET quint32 folded(const uchar* p, qsizetype n, quint32 crc) {
    const __m128i fourLanes = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i oneLane = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i last64 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x2 = load(p + 16);
    __m128i x3 = load(p + 32);
    __m128i x4 = load(p + 48);
    p += 64;
    n -= 64;
    for (; n >= 64; p += 64, n -= 64) {
        x1 = fold(x1, fourLanes, load(p));
        x2 = fold(x2, fourLanes, load(p + 16));
        x3 = fold(x3, fourLanes, load(p + 32));
        x4 = fold(x4, fourLanes, load(p + 48));
    }
    x1 = fold(fold(fold(x1, oneLane, x2), oneLane, x3), oneLane, x4);
    for (; n >= 16; p += 16, n -= 16)
        x1 = fold(x1, oneLane, load(p));

    // 128 bits to 64, then to 32 with the Barrett reduction.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, oneLane, 0x10));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), last64, 0x00),
                       _mm_srli_si128(x1, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    return quint32(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool canFold() {
    static const bool supported =
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}

#endif

quint32 zlibUpdate(const uchar* p, qsizetype n, quint32 crc) {
    return quint32(crc32_z(crc, p, size_t(n)));
}

} // namespace

void crc32Update(QByteArrayView bytes, quint32& crc) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    qsizetype n = bytes.size();
#ifdef VELLUMET_CRC32_FOLDING
    if (n >= kShortestFolded && canFold()) {
        const qsizetype whole = n & ~qsizetype(15);
        crc = ~folded(p, whole, ~crc);
        p += whole;
        n -= whole;
    }
#endif
    crc = zlibUpdate(p, n, crc);
}

} // namespace vellumet
