#include "gfx/scale_packed.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "gfx/display.h"
#include "gfx/scale.h"
#include "gfx/gfx_blocks.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

ScaleKernels gScale = {-1, 1};
const ScaleKernels& view::gScale = ::gScale;

namespace {

// The significant bits of an axis's weights: 14 less the trailing zero bits
// that all of them share (0 when every weight is 0). With b bits every pair
// (2^14 - w, w) is 2^(14 - b) times a pair of whole numbers summing to 2^b.
int32_t WeightBits(const ScaleWeights& w) {
    uint32_t any = 0;
    for (uint32_t v : w.weight) {
        any |= v;
    }
    return any ? SCALE_FIX_SHIFT - std::countr_zero(any) : 0;
}

#if defined(__SSE2__)
// The columns of the 16-bit kernel below: per destination column the byte
// offset of the pixel pair it mixes and the pair's weights (w0 w1 summing to
// 2^bits) as 16-bit lanes, four of the left pixel's, then four of the right
// one's. The last source column, which mixes with itself, is read as the pair
// that ends there with weights (0, 2^bits): the same sum, and no read past
// the row. pad more entries repeat the last column, so that a group of four
// may run past the end. The source must be at least two pixels wide.
struct PairColumns {
    std::vector<int64_t> at;
    M128Array weights;
};

PairColumns MakePairColumns(const ScaleWeights& cols, int32_t bits, size_t pad) {
    size_t n = cols.at0.size();
    PairColumns p;
    p.at.resize(n + pad);
    p.weights.Allocate(n + pad);
    int32_t drop = SCALE_FIX_SHIFT - bits;
    for (size_t i = 0; i < n + pad; ++i) {
        size_t k = std::min(i, n - 1);
        int16_t w1 = int16_t(cols.weight[k] >> drop), w0 = int16_t((1 << bits) - w1);
        int64_t at = cols.at0[k];
        if (cols.at1[k] == at) {
            at -= 4;
            w0 = 0;
            w1 = int16_t(1 << bits);
        }
        p.at[i] = at;
        p.weights[i] = _mm_set_epi16(w1, w1, w1, w1, w0, w0, w0, w0);
    }
    return p;
}

// The bilinear mix of the standard 32-bit layout when the column weights
// have bitsX significant bits and the row weights bitsY, with
// 1 <= bitsX + bitsY <= 8 (every whole-number reduction and enlargement by
// two mixes halves: one bit each). Then every step is exact in 16-bit lanes:
// the vertical mix of a column is at most 255 * 2^bitsY, the sum S of the
// four weighted pixels at most 255 * 2^(bitsX + bitsY) < 2^16, so the order
// of the mixes does not matter (columns first here, eight lanes at a time).
// The plain truncating mix is floor(S 2^(28 - m) / 2^28) with
// m = bitsX + bitsY, that is S >> m; the plain rounding mix makes the same
// sum in single precision, where every product and sum has fewer than 24
// significant bits and is exact, and rounds S / 2^m to nearest, ties to even.
template <int Rounding>
void ScaleNarrowWeights(const uint8_t* base, uint8_t* out0, int64_t outPitch, int32_t dw,
                        int32_t dh, const ScaleWeights& cols, const ScaleWeights& rows,
                        int32_t bitsX, int32_t bitsY) {
    PairColumns pc = MakePairColumns(cols, bitsX, 3);
    const int64_t* at = pc.at.data();
    const __m128i* wx = pc.weights.data();
    const int32_t m = bitsX + bitsY;
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i bias = _mm_set1_epi16(int16_t((1 << m >> 1) - 1));
    const __m128i count = _mm_cvtsi32_si128(m);
    for (int32_t j = 0; j < dh; ++j) {
        const uint8_t* top = base + rows.at0[size_t(j)];
        const uint8_t* bottom = base + rows.at1[size_t(j)];
        int16_t y1 = int16_t(rows.weight[size_t(j)] >> (SCALE_FIX_SHIFT - bitsY));
        __m128i vy1 = _mm_set1_epi16(y1), vy0 = _mm_set1_epi16(int16_t((1 << bitsY) - y1));
        // Two pixel pairs (destination columns i and i + 1) of a row.
        auto pairs = [&](const uint8_t* row, int32_t i) {
            return _mm_unpacklo_epi64(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[i])),
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[i + 1])));
        };
        // Destination pixels i and i + 1 as 16-bit lanes.
        auto mix2 = [&](int32_t i) {
            __m128i t = pairs(top, i), b = pairs(bottom, i);
            __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), vy0),
                                       _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), vy1));
            __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), vy0),
                                       _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), vy1));
            lo = _mm_mullo_epi16(lo, wx[i]);
            hi = _mm_mullo_epi16(hi, wx[i + 1]);
            __m128i s = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
            if (Rounding) { // S + 2^(m-1) - 1, and 1 more when S >> m is odd
                s = _mm_add_epi16(_mm_add_epi16(s, bias),
                                  _mm_and_si128(_mm_srl_epi16(s, count), one));
            }
            return _mm_srl_epi16(s, count);
        };
        uint8_t* out = out0 + outPitch * j;
        int32_t i = 0;
        for (; i + 4 <= dw; i += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i),
                             _mm_and_si128(_mm_packus_epi16(mix2(i), mix2(i + 2)), colour));
        }
        if (i < dw) {
            alignas(16) uint8_t last[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(last),
                            _mm_and_si128(_mm_packus_epi16(mix2(i), mix2(i + 2)), colour));
            memcpy(out + 4 * i, last, size_t(dw - i) * 4);
        }
    }
}

// The columns of the kernel below: per destination column the byte offset of
// the pixel pair it mixes (as PairColumns) and the pair's 14-bit weights
// (2^14 - w, w) in every 32-bit lane, low half first, for pmaddwd. pad more
// entries repeat the last column.
struct MaddColumns {
    std::vector<int64_t> at;
    M128Array weights;
};

MaddColumns MakeMaddColumns(const ScaleWeights& cols, size_t pad) {
    size_t n = cols.at0.size();
    MaddColumns p;
    p.at.resize(n + pad);
    p.weights.Allocate(n + pad);
    for (size_t i = 0; i < n + pad; ++i) {
        size_t k = std::min(i, n - 1);
        uint32_t w1 = cols.weight[k], w0 = SCALE_FIX_ONE - w1;
        int64_t at = cols.at0[k];
        if (cols.at1[k] == at) {
            at -= 4;
            w0 = 0;
            w1 = SCALE_FIX_ONE;
        }
        p.at[i] = at;
        p.weights[i] = _mm_set1_epi32(int32_t(w0 | w1 << 16));
    }
    return p;
}

// The horizontal mix of the pixel pair at p: per channel a (2^14 - w) + b w
// in a 32-bit lane (blue, green, red, then the fourth byte's).
inline __m128i MixPair(const uint8_t* p, __m128i weights) {
    __m128i q = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    q = _mm_unpacklo_epi8(q, _mm_srli_epi64(q, 32)); // a0 b0 a1 b1 a2 b2 a3 b3
    return _mm_madd_epi16(_mm_unpacklo_epi8(q, _mm_setzero_si128()), weights);
}

// The vertical mix of one destination row for the kernels below, from the
// horizontal mixes T (above) and B (below): whole numbers under 2^22 per
// channel, in 32-bit lanes. Truncating: the vertical mix of
// ScaleBilinearPixels. Rounding: the plain mix's upper value is T / 2^14
// exactly, so with the row fractions scaled by 2^-14 (also exact) the
// single-precision products and their sum are the plain mix's own, rounded
// the same way.
template <int Rounding> struct VerticalMix {
    __m128i wy;
    __m128 viy, vy;
};

template <int Rounding> VerticalMix<Rounding> MakeVerticalMix(const ScaleWeights& rows, int32_t j) {
    const float unit = 1.0f / float(SCALE_FIX_ONE);
    float fy = rows.frac[size_t(j)];
    return {_mm_set1_epi32(int32_t(rows.weight[size_t(j)])), _mm_set1_ps((1.0f - fy) * unit),
            _mm_set1_ps(fy * unit)};
}

template <int Rounding>
inline __m128i MixVertical(const VerticalMix<Rounding>& v, __m128i t, __m128i b) {
    if (Rounding) {
        return _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(t), v.viy),
                                          _mm_mul_ps(_mm_cvtepi32_ps(b), v.vy)));
    }
    // floor((T 2^6 + Dh y + floor(Dl y / 2^8)) / 2^20) with D = B - T = Dh 2^8 + Dl.
    __m128i d = _mm_sub_epi32(b, t);
    __m128i hi = _mm_madd_epi16(_mm_srai_epi32(d, 8), v.wy);
    __m128i lo = _mm_srli_epi32(_mm_madd_epi16(_mm_and_si128(d, _mm_set1_epi32(0xFF)), v.wy), 8);
    return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(t, 6), hi), lo), 20);
}

// Stores the dw pixels of a row of the standard 32-bit layout from mix(i),
// pixel i's channels in 32-bit lanes, four at a time (the fourth byte 0);
// mix must also accept up to three indices past dw - 1.
template <typename Mix> inline void StoreRow32(uint8_t* out, int32_t dw, Mix mix) {
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    auto four = [&](int32_t i) {
        return _mm_and_si128(_mm_packus_epi16(_mm_packs_epi32(mix(i), mix(i + 1)),
                                              _mm_packs_epi32(mix(i + 2), mix(i + 3))),
                             colour);
    };
    int32_t i = 0;
    for (; i + 4 <= dw; i += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), four(i));
    }
    if (i < dw) {
        alignas(16) uint8_t last[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(last), four(i));
        memcpy(out + 4 * i, last, size_t(dw - i) * 4);
    }
}

// The bilinear mix of the standard 32-bit layout for weights of any range,
// each destination row straight from its two source rows (no row buffers:
// for reductions, whose destination rows share few or no source rows), only
// the source pixels the destination samples.
template <int Rounding>
void ScaleFusedRows(const uint8_t* base, uint8_t* out0, int64_t outPitch, int32_t dw, int32_t dh,
                    const ScaleWeights& cols, const ScaleWeights& rows) {
    MaddColumns mc = MakeMaddColumns(cols, 3);
    const int64_t* at = mc.at.data();
    const __m128i* wx = mc.weights.data();
    for (int32_t j = 0; j < dh; ++j) {
        const uint8_t* top = base + rows.at0[size_t(j)];
        const uint8_t* bottom = base + rows.at1[size_t(j)];
        VerticalMix<Rounding> v = MakeVerticalMix<Rounding>(rows, j);
        StoreRow32(out0 + outPitch * j, dw, [&](int32_t i) {
            return MixVertical(v, MixPair(top + at[i], wx[i]), MixPair(bottom + at[i], wx[i]));
        });
    }
}

// Finds the row buffers (0 or 1) that hold the horizontal mixes of the rows
// at upperAt and lowerAt (holds[k]: the row buffer k holds, -1 for none),
// making a missing one with mix(k, rowAt) into a buffer the other row does
// not use.
template <typename Mix>
void ChooseRowBuffers(int64_t holds[2], int64_t upperAt, int64_t lowerAt, int* upper, int* lower,
                      Mix mix) {
    auto find = [&](int64_t at) { return holds[0] == at ? 0 : holds[1] == at ? 1 : -1; };
    int k[2] = {find(upperAt), find(lowerAt)};
    const int64_t at[2] = {upperAt, lowerAt};
    for (int r = 0; r < 2; ++r) {
        if (k[r] < 0) {
            k[r] = find(at[r]);
        }
        if (k[r] >= 0) {
            continue;
        }
        k[r] = k[1 - r] == 0 ? 1 : 0;
        mix(k[r], at[r]);
        holds[k[r]] = at[r];
    }
    *upper = k[0];
    *lower = k[1];
}

// The same for enlargements: each source row's horizontal mix is made once
// into one of two row buffers and used by every destination row that reads
// it.
template <int Rounding>
void ScaleSeparableRows(const uint8_t* base, uint8_t* out0, int64_t outPitch, int32_t dw,
                        int32_t dh, const ScaleWeights& cols, const ScaleWeights& rows) {
    MaddColumns mc = MakeMaddColumns(cols, 3);
    const int64_t* at = mc.at.data();
    const __m128i* wx = mc.weights.data();
    size_t width = size_t(dw) + 3;
    M128Array mixed[2] = {M128Array(width), M128Array(width)};
    int64_t holds[2] = {-1, -1};
    auto mixRow = [&](int k, int64_t rowAt) {
        const uint8_t* row = base + rowAt;
        __m128i* to = mixed[k].data();
        for (size_t i = 0; i < width; ++i) {
            to[i] = MixPair(row + at[i], wx[i]);
        }
    };
    for (int32_t j = 0; j < dh; ++j) {
        int k0, k1;
        ChooseRowBuffers(holds, rows.at0[size_t(j)], rows.at1[size_t(j)], &k0, &k1,
                         [&](int k, int64_t rowAt) { mixRow(k, rowAt); });
        const __m128i* upper = mixed[k0].data();
        const __m128i* lower = mixed[k1].data();
        VerticalMix<Rounding> v = MakeVerticalMix<Rounding>(rows, j);
        StoreRow32(out0 + outPitch * j, dw,
                   [&](int32_t i) { return MixVertical(v, upper[i], lower[i]); });
    }
}

// The same kernels two destination pixels per vector where the processor
// has AVX2 (chosen at run time; the SSE2 ones above stay for the others):
// the same whole-number and single-precision steps lane by lane, so the same
// pixels. Fused multiply-add is not enabled, so no product is contracted.
#define SCALE_AVX2 __attribute__((target("avx2")))

// The horizontal mixes of destination columns i and i + 1 (i even) of a row:
// column i's four channels in the low 128 bits, column i + 1's above.
SCALE_AVX2 inline __m256i MixPairs2(const uint8_t* row, const int64_t* at, const __m128i* wx,
                                    size_t i) {
    __m128i q = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[i]));
    q = _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(q), reinterpret_cast<const double*>(row + at[i + 1])));
    q = _mm_shuffle_epi8(q, _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15));
    return _mm256_madd_epi16(_mm256_cvtepu8_epi16(q),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wx + i)));
}

template <int Rounding>
SCALE_AVX2 inline __m256i MixVertical2(const VerticalMix<Rounding>& v, __m256i t, __m256i b) {
    if (Rounding) {
        __m256 viy = _mm256_broadcast_ps(&v.viy), vy = _mm256_broadcast_ps(&v.vy);
        return _mm256_cvtps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(t), viy),
                                                _mm256_mul_ps(_mm256_cvtepi32_ps(b), vy)));
    }
    __m256i wy = _mm256_broadcastsi128_si256(v.wy);
    __m256i d = _mm256_sub_epi32(b, t);
    __m256i hi = _mm256_madd_epi16(_mm256_srai_epi32(d, 8), wy);
    __m256i lo =
        _mm256_srli_epi32(_mm256_madd_epi16(_mm256_and_si256(d, _mm256_set1_epi32(0xFF)), wy), 8);
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(t, 6), hi), lo),
                             20);
}

// Stores eight pixels of the standard 32-bit layout (n of them when n < 8)
// from m[k], destination pixels 2k and 2k + 1 in 32-bit lanes.
SCALE_AVX2 inline void StoreEight32(uint8_t* out, const __m256i m[4], int32_t n) {
    // packs and packus work within each 128-bit half: the pixels come out in
    // the order 0 2 4 6 1 3 5 7, which the permutation undoes.
    __m256i p = _mm256_packus_epi16(_mm256_packs_epi32(m[0], m[1]), _mm256_packs_epi32(m[2], m[3]));
    p = _mm256_permutevar8x32_epi32(p, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    p = _mm256_and_si256(p, _mm256_set1_epi32(0x00FFFFFF));
    if (n >= 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), p);
        return;
    }
    alignas(32) uint8_t last[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(last), p);
    memcpy(out, last, size_t(n) * 4);
}

constexpr size_t kAvx2Pad = 8; // table entries past the last column: a group of eight

template <int Rounding>
SCALE_AVX2 void ScaleFusedRowsAvx2(const uint8_t* base, uint8_t* out0, int64_t outPitch, int32_t dw,
                                   int32_t dh, const ScaleWeights& cols, const ScaleWeights& rows) {
    MaddColumns mc = MakeMaddColumns(cols, kAvx2Pad);
    const int64_t* at = mc.at.data();
    const __m128i* wx = mc.weights.data();
    for (int32_t j = 0; j < dh; ++j) {
        const uint8_t* top = base + rows.at0[size_t(j)];
        const uint8_t* bottom = base + rows.at1[size_t(j)];
        VerticalMix<Rounding> v = MakeVerticalMix<Rounding>(rows, j);
        uint8_t* out = out0 + outPitch * j;
        for (int32_t i = 0; i < dw; i += 8) {
            __m256i m[4];
            for (size_t k = 0; k < 4; ++k) {
                size_t c = size_t(i) + 2 * k;
                m[k] = MixVertical2(v, MixPairs2(top, at, wx, c), MixPairs2(bottom, at, wx, c));
            }
            StoreEight32(out + 4 * i, m, dw - i);
        }
    }
}

// The horizontal mixes of a source row into to, width entries (even).
SCALE_AVX2 void MixRowAvx2(__m128i* to, const uint8_t* row, const int64_t* at, const __m128i* wx,
                           size_t width) {
    for (size_t i = 0; i + 1 < width; i += 2) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), MixPairs2(row, at, wx, i));
    }
}

template <int Rounding>
SCALE_AVX2 void ScaleSeparableRowsAvx2(const uint8_t* base, uint8_t* out0, int64_t outPitch,
                                       int32_t dw, int32_t dh, const ScaleWeights& cols,
                                       const ScaleWeights& rows) {
    MaddColumns mc = MakeMaddColumns(cols, kAvx2Pad);
    const int64_t* at = mc.at.data();
    const __m128i* wx = mc.weights.data();
    size_t width = size_t(dw) + kAvx2Pad;
    M128Array mixed[2] = {M128Array(width), M128Array(width)};
    int64_t holds[2] = {-1, -1};
    for (int32_t j = 0; j < dh; ++j) {
        int k[2];
        ChooseRowBuffers(holds, rows.at0[size_t(j)], rows.at1[size_t(j)], &k[0], &k[1],
                         [&](int buffer, int64_t rowAt) {
                             MixRowAvx2(mixed[buffer].data(), base + rowAt, at, wx, width);
                         });
        const __m128i* upper = mixed[k[0]].data();
        const __m128i* lower = mixed[k[1]].data();
        VerticalMix<Rounding> v = MakeVerticalMix<Rounding>(rows, j);
        uint8_t* out = out0 + outPitch * j;
        for (int32_t i = 0; i < dw; i += 8) {
            __m256i m[4];
            for (size_t k2 = 0; k2 < 4; ++k2) {
                size_t c = size_t(i) + 2 * k2;
                m[k2] =
                    MixVertical2(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + c)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + c)));
            }
            StoreEight32(out + 4 * i, m, dw - i);
        }
    }
}

// Two pixel pairs of a row per 128 bits: destination columns i and i + 1
// below, i + 2 and i + 3 above.
SCALE_AVX2 inline __m256i LoadPairs4(const uint8_t* row, const int64_t* at, size_t i) {
    auto two = [](const uint8_t* a, const uint8_t* b) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(two(row + at[i], row + at[i + 1])),
                                   two(row + at[i + 2], row + at[i + 3]), 1);
}

// ScaleNarrowWeights four destination pixels per vector: the same 16-bit
// steps. The unpacking works within each 128-bit half, so the column weights
// are kept in the order 4g, 4g + 2, 4g + 1, 4g + 3 per group of four.
template <int Rounding>
SCALE_AVX2 void ScaleNarrowWeightsAvx2(const uint8_t* base, uint8_t* out0, int64_t outPitch,
                                       int32_t dw, int32_t dh, const ScaleWeights& cols,
                                       const ScaleWeights& rows, int32_t bitsX, int32_t bitsY) {
    PairColumns pc = MakePairColumns(cols, bitsX, kAvx2Pad);
    M128Array w4(pc.weights.size());
    for (size_t g = 0; g + 4 <= w4.size(); g += 4) {
        const size_t order[4] = {0, 2, 1, 3};
        for (size_t k = 0; k < 4; ++k) {
            w4[g + k] = pc.weights[g + order[k]];
        }
    }
    const int64_t* at = pc.at.data();
    const int32_t m = bitsX + bitsY;
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi16(1);
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i bias = _mm256_set1_epi16(int16_t((1 << m >> 1) - 1));
    const __m128i count = _mm_cvtsi32_si128(m);
    for (int32_t j = 0; j < dh; ++j) {
        const uint8_t* top = base + rows.at0[size_t(j)];
        const uint8_t* bottom = base + rows.at1[size_t(j)];
        int16_t y1 = int16_t(rows.weight[size_t(j)] >> (SCALE_FIX_SHIFT - bitsY));
        __m256i vy1 = _mm256_set1_epi16(y1), vy0 = _mm256_set1_epi16(int16_t((1 << bitsY) - y1));
        uint8_t* out = out0 + outPitch * j;
        for (int32_t i = 0; i < dw; i += 8) {
            __m256i s[2];
            for (size_t h = 0; h < 2; ++h) {
                size_t c = size_t(i) + 4 * h;
                __m256i t = LoadPairs4(top, at, c), b = LoadPairs4(bottom, at, c);
                __m256i lo =
                    _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), vy0),
                                     _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), vy1));
                __m256i hi =
                    _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), vy0),
                                     _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), vy1));
                lo = _mm256_mullo_epi16(
                    lo, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&w4[c])));
                hi = _mm256_mullo_epi16(
                    hi, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&w4[c + 2])));
                __m256i sum =
                    _mm256_add_epi16(_mm256_unpacklo_epi64(lo, hi), _mm256_unpackhi_epi64(lo, hi));
                if (Rounding) {
                    sum = _mm256_add_epi16(_mm256_add_epi16(sum, bias),
                                           _mm256_and_si256(_mm256_srl_epi16(sum, count), one));
                }
                s[h] = _mm256_srl_epi16(sum, count);
            }
            // Pixels 0 1 4 5 | 2 3 6 7 after the in-lane pack.
            __m256i p = _mm256_permute4x64_epi64(_mm256_packus_epi16(s[0], s[1]), 0xD8);
            p = _mm256_and_si256(p, colour);
            if (dw - i >= 8) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), p);
            } else {
                alignas(32) uint8_t last[32];
                _mm256_store_si256(reinterpret_cast<__m256i*>(last), p);
                memcpy(out + 4 * i, last, size_t(dw - i) * 4);
            }
        }
    }
}
#endif

// 1 when the 32-bit kernels may use AVX2: the processor has it and the
// packed kernels are on (not with TESSIVON_CPU=plain); checked once.
int UseAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    if (gScale.avx2 < 0) {
        gScale.avx2 = __builtin_cpu_supports("avx2") ? 1 : 0;
    }
    return gScale.avx2 > 0 && gDisplay.mmx;
#else
    return 0;
#endif
}

// The kernels of the standard 32-bit layout, chosen by the range of the
// weights, the direction and the processor: 1 when one of them has drawn the
// rectangle, 0 when the caller's kernel is to draw it (a source one pixel
// wide).
} // namespace

int ScaleStandard32(const uint8_t* base, uint8_t* out, int64_t outPitch, int32_t dw, int32_t dh,
                    int32_t sw, int32_t sh, const ScaleWeights& cols, const ScaleWeights& rows,
                    int32_t sse) {
#if defined(__SSE2__)
    if (sw < 2) {
        return 0;
    }
    int32_t bitsX = WeightBits(cols), bitsY = WeightBits(rows);
    if (bitsX + bitsY >= 1 && bitsX + bitsY <= 8) {
        using Narrow = void (*)(const uint8_t*, uint8_t*, int64_t, int32_t, int32_t,
                                const ScaleWeights&, const ScaleWeights&, int32_t, int32_t);
        static const Narrow narrow[2][2] = {{ScaleNarrowWeights<0>, ScaleNarrowWeights<1>},
                                            {ScaleNarrowWeightsAvx2<0>, ScaleNarrowWeightsAvx2<1>}};
        narrow[UseAvx2()][sse ? 1 : 0](base, out, outPitch, dw, dh, cols, rows, bitsX, bitsY);
        return 1;
    }
    using Kernel = void (*)(const uint8_t*, uint8_t*, int64_t, int32_t, int32_t,
                            const ScaleWeights&, const ScaleWeights&);
    // [avx2][reduction][rounding]
    static const Kernel kernels[2][2][2] = {
        {{ScaleSeparableRows<0>, ScaleSeparableRows<1>}, {ScaleFusedRows<0>, ScaleFusedRows<1>}},
        {{ScaleSeparableRowsAvx2<0>, ScaleSeparableRowsAvx2<1>},
         {ScaleFusedRowsAvx2<0>, ScaleFusedRowsAvx2<1>}}};
    kernels[UseAvx2()][dh < sh ? 1 : 0][sse ? 1 : 0](base, out, outPitch, dw, dh, cols, rows);
    return 1;
#else
    return 0;
#endif
}
