// The packed rows of the blend: SSE2, four pixels per step at 24 and 32 bits
// per pixel and eight at 16 bits, in 16-bit lanes. The mix a * (256 - alpha)
// + b * alpha is at most 65280, so unsigned 16-bit lanes hold it exactly and
// every pixel equals BlendPixel's. At 32 bits each set of flags has its own
// loop. The last pixels of a row that fill no whole step go through
// BlendPixel itself.
#include "gfx/blend_rows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)

namespace {

// 1 when the field is one of the low three bytes of the pixel.
int IsByteField(uint32_t mask) {
    return mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u;
}

// The weights of four pixels from four mask bytes, each spread over the four
// byte lanes of its pixel: lo holds pixels 0 and 1, hi pixels 2 and 3.
inline void MaskWeights4(const uint8_t* m, __m128i* lo, __m128i* hi) {
    uint32_t bytes;
    memcpy(&bytes, m, 4);
    __m128i zero = _mm_setzero_si128();
    __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(bytes)), zero);
    // m + 1, and 0 where m is 0 (the compare adds -1 there).
    v = _mm_add_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_cmpeq_epi16(v, zero));
    __m128i pairs = _mm_unpacklo_epi16(v, v);
    *lo = _mm_unpacklo_epi32(pairs, pairs);
    *hi = _mm_unpackhi_epi32(pairs, pairs);
}

// Four 8-8-8 pixels of A and B mixed with the weights (per 16-bit lane).
inline __m128i Mix4(__m128i a, __m128i b, __m128i wLo, __m128i wHi, uint32_t add) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    __m128i bLo = _mm_unpacklo_epi8(b, zero), bHi = _mm_unpackhi_epi8(b, zero);
    if (add) {
        __m128i tLo = _mm_srli_epi16(_mm_mullo_epi16(bLo, wLo), 8);
        __m128i tHi = _mm_srli_epi16(_mm_mullo_epi16(bHi, wHi), 8);
        return _mm_adds_epu8(a, _mm_packus_epi16(tLo, tHi));
    }
    __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
    __m128i lo =
        _mm_add_epi16(_mm_mullo_epi16(aLo, _mm_sub_epi16(full, wLo)), _mm_mullo_epi16(bLo, wLo));
    __m128i hi =
        _mm_add_epi16(_mm_mullo_epi16(aHi, _mm_sub_epi16(full, wHi)), _mm_mullo_epi16(bHi, wHi));
    return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

// Four pixels in 32-bit lanes (the fourth byte of A and B whatever it is):
// the blended pixels with only the colour bytes kept, or A where B is the key.
inline __m128i Blend4(const BlendRowParams& p, __m128i a, __m128i b, __m128i wLo, __m128i wHi,
                      __m128i colour, __m128i key) {
    __m128i out = _mm_and_si128(Mix4(a, b, wLo, wHi, p.flags & BLEND_ADD), colour);
    if (p.flags & BLEND_KEY) {
        __m128i hit = _mm_cmpeq_epi32(_mm_and_si128(b, colour), key);
        out = _mm_or_si128(_mm_and_si128(hit, a), _mm_andnot_si128(hit, out));
    }
    return out;
}

// 24 bits per pixel without key or mask: every byte is a channel with the
// same weight, so the row is mixed as a run of bytes.
void BlendBytes24(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
                  int32_t w) {
    int32_t n = w * 3, i = 0;
    __m128i weight = _mm_set1_epi16(short(p.alpha));
    for (; i + 16 <= n; i += 16) {
        __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         Mix4(va, vb, weight, weight, p.flags & BLEND_ADD));
    }
    // The last bytes one by one, by the same rule (every byte is a channel).
    for (; i < n; ++i) {
        uint32_t va = a[i], vb = b[i];
        uint32_t v = (p.flags & BLEND_ADD) ? va + (vb * p.alpha >> 8)
                                           : (va * (256 - p.alpha) + vb * p.alpha) >> 8;
        d[i] = uint8_t(v > 255 ? 255 : v);
    }
}

// 32 bits per pixel, four pixels per step, one loop per flag set. Through a
// mask, four mask bytes of 0 give A and (not additive) four of 255 give B
// without mixing, as the rule gives there.
template <bool kAdd, bool kKey, bool kMask>
void Row32(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
           const uint8_t* m, int32_t w) {
    const __m128i colour = _mm_set1_epi32(0xFFFFFF);
    const __m128i key = _mm_set1_epi32(int(p.key));
    const __m128i weight = _mm_set1_epi16(short(p.alpha));
    int32_t i = 0;
    for (; i + 4 <= w; i += 4) {
        __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i * 4));
        __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i * 4));
        __m128i mixed;
        if (kMask) {
            uint32_t all;
            memcpy(&all, m + i, sizeof all);
            if (all == 0) {
                mixed = va;
            } else if (!kAdd && all == ~0u) {
                mixed = vb;
            } else {
                __m128i wLo, wHi;
                MaskWeights4(m + i, &wLo, &wHi);
                mixed = Mix4(va, vb, wLo, wHi, kAdd);
            }
        } else {
            mixed = Mix4(va, vb, weight, weight, kAdd);
        }
        __m128i out = _mm_and_si128(mixed, colour);
        if (kKey) {
            // A key pixel takes A whole, its fourth byte included.
            __m128i hit = _mm_cmpeq_epi32(_mm_and_si128(vb, colour), key);
            out = _mm_or_si128(_mm_and_si128(hit, va), _mm_andnot_si128(hit, out));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), out);
    }
    BlendPixelsPlain(p, d + i * 4, a + i * 4, b + i * 4, kMask ? m + i : nullptr, w - i);
}

// 24 bits per pixel with a key or a mask: 3-byte pixels are moved into
// 32-bit lanes and packed back.
void Row24(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
           const uint8_t* m, int32_t w) {
    const __m128i colour = _mm_set1_epi32(0xFFFFFF);
    const __m128i key = _mm_set1_epi32(int(p.key));
    __m128i wLo = _mm_set1_epi16(short(p.alpha)), wHi = wLo;
    int32_t i = 0;
    for (; i + 4 <= w; i += 4) {
        if (m) {
            MaskWeights4(m + i, &wLo, &wHi);
        }
        uint32_t pa[4] = {}, pb[4] = {}, po[4];
        for (int k = 0; k < 4; ++k) {
            memcpy(&pa[k], a + (i + k) * 3, 3);
            memcpy(&pb[k], b + (i + k) * 3, 3);
        }
        __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pa));
        __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(po), Blend4(p, va, vb, wLo, wHi, colour, key));
        for (int k = 0; k < 4; ++k) {
            memcpy(d + (i + k) * 3, &po[k], 3);
        }
    }
    BlendPixelsPlain(p, d + i * 3, a + i * 3, b + i * 3, m ? m + i : nullptr, w - i);
}

} // namespace

int CanBlendPacked(const BlendRowParams& p) {
    if (p.bytes == 2) {
        return 1;
    }
    return IsByteField(p.mask[0]) && IsByteField(p.mask[1]) && IsByteField(p.mask[2]) &&
           (p.mask[0] | p.mask[1] | p.mask[2]) == 0xFFFFFFu;
}

void BlendRow32Packed(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
                      const uint8_t* m, int32_t w) {
    if (p.bytes == 3) {
        if (!(p.flags & (BLEND_KEY | BLEND_MASK))) {
            BlendBytes24(p, d, a, b, w);
        } else {
            Row24(p, d, a, b, m, w);
        }
        return;
    }
    bool add = p.flags & BLEND_ADD, key = p.flags & BLEND_KEY;
    if (m) {
        if (add) {
            key ? Row32<true, true, true>(p, d, a, b, m, w)
                : Row32<true, false, true>(p, d, a, b, m, w);
        } else {
            key ? Row32<false, true, true>(p, d, a, b, m, w)
                : Row32<false, false, true>(p, d, a, b, m, w);
        }
    } else if (add) {
        key ? Row32<true, true, false>(p, d, a, b, m, w)
            : Row32<true, false, false>(p, d, a, b, m, w);
    } else {
        key ? Row32<false, true, false>(p, d, a, b, m, w)
            : Row32<false, false, false>(p, d, a, b, m, w);
    }
}

void BlendRow16Packed(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
                      const uint8_t* m, int32_t w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const __m128i key = _mm_set1_epi16(short(p.key));
    __m128i fieldMask[3], fieldMax[3], fieldShift[3];
    for (int c = 0; c < 3; ++c) {
        fieldMask[c] = _mm_set1_epi16(short(p.mask[c]));
        fieldMax[c] = _mm_set1_epi16(short(p.max[c]));
        fieldShift[c] = _mm_cvtsi32_si128(int(p.shift[c]));
    }
    __m128i weight = _mm_set1_epi16(short(p.alpha));
    int32_t i = 0;
    for (; i + 8 <= w; i += 8) {
        if (m) {
            __m128i v =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m + i)), zero);
            weight = _mm_add_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_cmpeq_epi16(v, zero));
        }
        __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i * 2));
        __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i * 2));
        __m128i inverse = _mm_sub_epi16(full, weight);
        __m128i out = zero;
        for (int c = 0; c < 3; ++c) {
            __m128i ca = _mm_srl_epi16(_mm_and_si128(va, fieldMask[c]), fieldShift[c]);
            __m128i cb = _mm_srl_epi16(_mm_and_si128(vb, fieldMask[c]), fieldShift[c]);
            __m128i v;
            if (p.flags & BLEND_ADD) {
                v = _mm_min_epi16(_mm_add_epi16(ca, _mm_srli_epi16(_mm_mullo_epi16(cb, weight), 8)),
                                  fieldMax[c]);
            } else {
                v = _mm_srli_epi16(
                    _mm_add_epi16(_mm_mullo_epi16(ca, inverse), _mm_mullo_epi16(cb, weight)), 8);
            }
            out = _mm_or_si128(out, _mm_sll_epi16(v, fieldShift[c]));
        }
        if (p.flags & BLEND_KEY) {
            __m128i hit = _mm_cmpeq_epi16(vb, key);
            out = _mm_or_si128(_mm_and_si128(hit, va), _mm_andnot_si128(hit, out));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 2), out);
    }
    BlendPixelsPlain(p, d + i * 2, a + i * 2, b + i * 2, m ? m + i : nullptr, w - i);
}

#else // no SSE2: the packed rows are the plain ones

int CanBlendPacked(const BlendRowParams&) {
    return 1;
}

void BlendRow32Packed(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
                      const uint8_t* m, int32_t w) {
    BlendPixelsPlain(p, d, a, b, m, w);
}

void BlendRow16Packed(const BlendRowParams& p, uint8_t* d, const uint8_t* a, const uint8_t* b,
                      const uint8_t* m, int32_t w) {
    BlendPixelsPlain(p, d, a, b, m, w);
}

#endif
