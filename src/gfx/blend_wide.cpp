// The wide rows of the blend at 32 bits per pixel: AVX2, eight pixels per
// step in 16-bit lanes, with the same arithmetic as the packed SSE2 rows (the
// mix a * (256 - alpha) + b * alpha is at most 65280, so every pixel equals
// BlendPixel's). One loop per combination of the flags, so that no flag is
// tested per step. With a mask, eight mask bytes of 0 give A and (without
// BLEND_ADD) eight of 255 give B without mixing: the rule gives exactly those
// channel values there. The last pixels of a row that fill no whole step go
// through the packed SSE2 row.
#include "gfx/blend_rows.h"
#include "gfx/cpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TESSIVON_WIDE_ROWS 1
#else
#define TESSIVON_WIDE_ROWS 0
#endif

namespace {

// Set only by SetBlendWideRows (the tests); never written while blends run.
int gWideRowsOff = 0;

} // namespace

#if TESSIVON_WIDE_ROWS

namespace {

#define WIDE_TARGET __attribute__((target("avx2")))

// The weights of eight pixels from eight mask bytes (m + 1, or 0 where m is
// 0), each spread over the four 16-bit lanes of its pixel in the order the
// byte unpacks leave the pixels: lo holds pixels 0, 1 | 4, 5 and hi pixels
// 2, 3 | 6, 7.
WIDE_TARGET inline void MaskWeights8(__m128i bytes, __m256i* lo, __m256i* hi) {
    const __m256i spreadLo =
        _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1, //
                         4, -1, 4, -1, 4, -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1);
    const __m256i spreadHi =
        _mm256_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1, //
                         6, -1, 6, -1, 6, -1, 6, -1, 7, -1, 7, -1, 7, -1, 7, -1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi16(1);
    __m256i both = _mm256_broadcastsi128_si256(bytes);
    __m256i mLo = _mm256_shuffle_epi8(both, spreadLo);
    __m256i mHi = _mm256_shuffle_epi8(both, spreadHi);
    // m + 1, and 0 where m is 0 (the compare adds -1 there).
    *lo = _mm256_add_epi16(_mm256_add_epi16(mLo, one), _mm256_cmpeq_epi16(mLo, zero));
    *hi = _mm256_add_epi16(_mm256_add_epi16(mHi, one), _mm256_cmpeq_epi16(mHi, zero));
}

// Eight 8-8-8 pixels of A and B mixed with the weights (per 16-bit lane); the
// fourth bytes are mixed too and cleared by the caller.
template <bool kAdd>
WIDE_TARGET inline __m256i Mix8(__m256i a, __m256i b, __m256i wLo, __m256i wHi) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i bLo = _mm256_unpacklo_epi8(b, zero), bHi = _mm256_unpackhi_epi8(b, zero);
    if (kAdd) {
        __m256i tLo = _mm256_srli_epi16(_mm256_mullo_epi16(bLo, wLo), 8);
        __m256i tHi = _mm256_srli_epi16(_mm256_mullo_epi16(bHi, wHi), 8);
        return _mm256_adds_epu8(a, _mm256_packus_epi16(tLo, tHi));
    }
    const __m256i full = _mm256_set1_epi16(256);
    __m256i aLo = _mm256_unpacklo_epi8(a, zero), aHi = _mm256_unpackhi_epi8(a, zero);
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(aLo, _mm256_sub_epi16(full, wLo)),
                                  _mm256_mullo_epi16(bLo, wLo));
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(aHi, _mm256_sub_epi16(full, wHi)),
                                  _mm256_mullo_epi16(bHi, wHi));
    return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
}

// The mixed pixels with only their colour bytes kept, or A whole where B's
// colour bytes are the key.
template <bool kKey>
WIDE_TARGET inline __m256i Finish8(__m256i mixed, __m256i a, __m256i b, __m256i colour,
                                   __m256i key) {
    __m256i out = _mm256_and_si256(mixed, colour);
    if (kKey) {
        __m256i hit = _mm256_cmpeq_epi32(_mm256_and_si256(b, colour), key);
        out = _mm256_blendv_epi8(out, a, hit);
    }
    return out;
}

template <bool kAdd, bool kKey>
WIDE_TARGET void WideRow(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
                         int32_t w) {
    const __m256i colour = _mm256_set1_epi32(0xFFFFFF);
    const __m256i key = _mm256_set1_epi32(int(p.key));
    const __m256i weight = _mm256_set1_epi16(short(p.alpha));
    int32_t i = 0;
    for (; i + 8 <= w; i += 8) {
        __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i * 4));
        __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i * 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 4),
                            Finish8<kKey>(Mix8<kAdd>(va, vb, weight, weight), va, vb, colour, key));
    }
    if (i < w) {
        BlendRow32Packed(p, d + i * 4, a + i * 4, b + i * 4, nullptr, w - i);
    }
}

// Through the mask, eight pixels per step: where the eight mask bytes are 0
// the result is A (its colour bytes, or A whole at a key pixel), which in
// place over A with clear fourth bytes is A itself and is not stored again;
// where they are all 255 and the mix is not additive it is B's colour bytes
// (A whole at a key pixel); else the rule, with one weight where the eight
// bytes are equal.
template <bool kAdd, bool kKey>
WIDE_TARGET void WideMaskedRow(const BlendRowParams& p, uint8_t* d, const uint8_t* a,
                               const uint8_t* b, const uint8_t* m, int32_t w) {
    const __m256i colour = _mm256_set1_epi32(0xFFFFFF);
    const __m256i fourth = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i key = _mm256_set1_epi32(int(p.key));
    const bool inPlace = d == a;
    int32_t i = 0;
    for (; i + 8 <= w; i += 8) {
        uint64_t all;
        memcpy(&all, m + i, sizeof all);
        __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i * 4));
        __m256i mixed;
        if (all == 0) {
            if (inPlace && _mm256_testz_si256(va, fourth)) {
                continue;
            }
            mixed = va;
        } else {
            __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i * 4));
            if (!kAdd && all == ~uint64_t(0)) {
                mixed = vb;
            } else if (all == (all & 0xFF) * 0x0101010101010101u) {
                // One weight for the eight pixels (a window's see-through
                // inside): no spreading of the mask bytes.
                __m256i weight = _mm256_set1_epi16(short(MaskAlpha(uint8_t(all))));
                mixed = Mix8<kAdd>(va, vb, weight, weight);
            } else {
                __m256i wLo, wHi;
                MaskWeights8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + i)), &wLo, &wHi);
                mixed = Mix8<kAdd>(va, vb, wLo, wHi);
            }
            if (!kKey) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 4),
                                    _mm256_and_si256(mixed, colour));
                continue;
            }
        }
        __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i * 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 4),
                            Finish8<kKey>(mixed, va, vb, colour, key));
    }
    if (i < w) {
        BlendRow32Packed(p, d + i * 4, a + i * 4, b + i * 4, m + i, w - i);
    }
}

int CpuRunsWideRows() {
    return HasAvx2();
}

} // namespace

void BlendRow32Wide(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
                    const uint8_t* m, int32_t w) {
    int add = (p.flags & BLEND_ADD) != 0, key = (p.flags & BLEND_KEY) != 0;
    if (m) {
        if (add) {
            key ? WideMaskedRow<true, true>(p, d, a, b, m, w)
                : WideMaskedRow<true, false>(p, d, a, b, m, w);
        } else {
            key ? WideMaskedRow<false, true>(p, d, a, b, m, w)
                : WideMaskedRow<false, false>(p, d, a, b, m, w);
        }
    } else if (add) {
        key ? WideRow<true, true>(p, d, a, b, w) : WideRow<true, false>(p, d, a, b, w);
    } else {
        key ? WideRow<false, true>(p, d, a, b, w) : WideRow<false, false>(p, d, a, b, w);
    }
}

#else // no x86: the wide rows are the packed ones

namespace {
int CpuRunsWideRows() {
    return 0;
}
} // namespace

void BlendRow32Wide(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
                    const uint8_t* m, int32_t w) {
    BlendRow32Packed(p, d, a, b, m, w);
}

#endif

int UseBlendWideRows() {
    // Asked once, safely from any thread.
    static const int cpu = CpuRunsWideRows();
    return cpu && !gWideRowsOff;
}

int32_t SetBlendWideRows(int32_t on) {
    int32_t before = UseBlendWideRows();
    gWideRowsOff = on ? 0 : 1;
    return before;
}
