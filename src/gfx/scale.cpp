/*
 * Scales a rectangle of one surface into a rectangle of another, for 16-, 24- and 32-bit pixels
 * whose channel masks come from the display's pixel format, with an optional 8-bit alpha plane and
 * colour-key handling. ScaleSurface builds per-column and per-row taps (source position,
 * neighbour, block length, fraction) and then takes the first path that fits. Filtered single
 * pixels without alpha or key fixing go through a separable bilinear pass over byte-offset weight
 * tables. Unfiltered single pixels may go through point sampling. Everything else goes through a
 * general loop that averages blocks, mixes four neighbours and writes alpha. A source that shares
 * memory with the destination is copied first.
 */
#include "gfx/scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gfx/display.h"
#include "gfx/slots.h"
#include "gfx/scale_packed.h"
#include "gfx/scale_point.h"
#include "gfx/gfx_blocks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kFracMask = SCALE_FIX_ONE - 1;
constexpr uint64_t kBoxMinStep = 2 * SCALE_FIX_ONE; // below a 2:1 reduction: box 1
constexpr float kHalf = 0.5f;

ScaleLayout LayoutOf(const Surface* s) {
    const PixelFormatInfo& f = gDisplay.pixelFormat;
    // Masks are cut to 16 bits for 16-bit surfaces, so SplitPixel and JoinPixel never touch bits
    // past the pixel's two bytes.
    uint32_t pixelMask = s->format.bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    return {SurfaceBytesPerPixel(s),
            {f.blueMask & pixelMask, f.greenMask & pixelMask, f.redMask & pixelMask},
            {f.blueShift, f.greenShift, f.redShift}};
}

inline uint32_t LoadPixel(const uint8_t* at, int32_t bytes) {
    // Only the pixel's own bytes are copied into a zeroed word, so a 2- or 3-byte pixel reads
    // nothing past itself.
    uint32_t v = 0;
    memcpy(&v, at, size_t(bytes));
    return v;
}

inline ScaleSample SplitPixel(uint32_t p, const ScaleLayout& l) {
    return {uint8_t((p & l.mask[0]) >> l.shift[0]), uint8_t((p & l.mask[1]) >> l.shift[1]),
            uint8_t((p & l.mask[2]) >> l.shift[2]), 0};
}

inline uint32_t JoinPixel(const ScaleSample& s, const ScaleLayout& l) {
    // Masking after each shift drops channel bits that do not fit the layout.
    return ((uint32_t(s.blue) << l.shift[0]) & l.mask[0]) |
           ((uint32_t(s.green) << l.shift[1]) & l.mask[1]) |
           ((uint32_t(s.red) << l.shift[2]) & l.mask[2]);
}

inline int SameColour(const ScaleSample& a, const ScaleSample& b) {
    // Alpha is not compared.
    return a.blue == b.blue && a.green == b.green && a.red == b.red;
}

// Where one destination column or row samples: the first and the
// neighbouring source position, the block length at each (cut at the source
// rectangle) and the filter's fraction.
struct Tap {
    int32_t s0, s1;
    int32_t n0, n1;
    float frac;
};

// The taps of count destination positions over a source length of size.
// firstKeepsZero: a fraction of 0 at position 0 stays 0 (with an alpha plane).
// *box: the block length, half the reduction rounded down (1 below 4:1).
std::vector<Tap> MakeTaps(int32_t count, int32_t size, int32_t filter, int32_t firstKeepsZero,
                          int32_t* box) {
    // step is the source distance per destination position in units of 1/SCALE_FIX_ONE, and acc
    // adds it up, so position i starts at floor(i * step). Example: size 40, count 10 gives step =
    // 4 SCALE_FIX_ONE, box 2, and taps with s0 = 0, 4, 8 ..., each with s1 = s0 + 2, the next
    // block.
    uint64_t step = uint64_t(double(size) / double(count) * double(SCALE_FIX_ONE));
    *box = step < kBoxMinStep ? 1 : int32_t(step >> (SCALE_FIX_SHIFT + 1));
    const int32_t n = *box;
    std::vector<Tap> taps(static_cast<size_t>(count));
    uint64_t acc = 0;
    for (int32_t i = 0; i < count; ++i, acc += step) {
        Tap& t = taps[size_t(i)];
        // s0 and s1 are capped at size - 1, so n0 and n1 are always at least 1: a tap at s0 = 39
        // of a 40-wide source gets n0 = 1 and s1 = 39.
        t.s0 = int32_t(std::min<uint64_t>(acc >> SCALE_FIX_SHIFT, uint64_t(size - 1)));
        t.s1 = std::min(t.s0 + n, size - 1);
        t.n0 = std::min(n, size - t.s0);
        t.n1 = std::min(n, size - t.s1);
        t.frac = 0;
        if (filter) {
            t.frac = float(acc & kFracMask) / float(SCALE_FIX_ONE);
            // An exact zero fraction becomes a half-way mix, so a destination position landing on
            // a source position is still blended with its neighbour. With an alpha plane the first
            // tap keeps 0 and copies its source unmixed.
            if (t.frac == 0 && !(acc == 0 && firstKeepsZero)) {
                t.frac = kHalf;
            }
        }
    }
    return taps;
}

ScaleWeights MakeWeights(const std::vector<Tap>& taps, int64_t unit) {
    ScaleWeights w;
    size_t n = taps.size();
    w.at0.resize(n);
    w.at1.resize(n);
    w.weight.resize(n);
    w.frac.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // Offsets are in bytes: unit is the pixel size for columns and the pitch for rows, so
        // pixel (i, j) reads at base + rows.at0[j] + cols.at0[i].
        w.at0[i] = taps[i].s0 * unit;
        w.at1[i] = taps[i].s1 * unit;
        // The fractions are whole multiples of 1/16384, so this is exact.
        w.weight[i] = uint32_t(taps[i].frac * float(SCALE_FIX_ONE));
        w.frac[i] = taps[i].frac;
    }
    return w;
}

template <int Bytes> inline uint32_t LoadFixed(const uint8_t* at) {
    uint32_t v = 0;
    memcpy(&v, at, Bytes);
    return v;
}

template <int Bytes> inline void StoreFixed(uint8_t* at, uint32_t v) {
    memcpy(at, &v, Bytes);
}

#if defined(__SSE2__)
// The channels of a pixel as 16-bit lanes (blue, green, red, 0), for the
// 32- and 24-bit layout (blue, green, red bytes from the bottom) or any other
// through the masks.
template <int Standard> inline __m128i Lanes16(uint32_t q, const ScaleLayout& l) {
    // Standard pixels already hold blue, green and red in their low three bytes; others are moved
    // there channel by channel. Unpacking against zero widens each byte to a 16-bit lane.
    uint32_t v = Standard ? q & 0xFFFFFF
                          : ((q & l.mask[0]) >> l.shift[0]) | ((q & l.mask[1]) >> l.shift[1]) << 8 |
                                ((q & l.mask[2]) >> l.shift[2]) << 16;
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), _mm_setzero_si128());
}

// The pixel of the lanes' low bytes (blue, green, red) in the layout.
template <int Standard> inline uint32_t JoinLanes(uint32_t m, const ScaleLayout& l) {
    if (Standard) {
        return m & 0xFFFFFF;
    }
    uint32_t p = 0;
    for (int c = 0; c < 3; ++c) {
        p |= ((m >> (8 * c) & 0xFF) << l.shift[c]) & l.mask[c];
    }
    return p;
}

// Stores the dw pixels of one output row from mix(i), which gives pixel i's
// channels in 32-bit lanes (blue first); with the standard 32-bit layout
// four pixels are packed and stored at once (their fourth byte is 0).
template <int Bytes, int Standard, typename Mix>
inline void StoreMixedRow(uint8_t* out, int32_t dw, const ScaleLayout& l, Mix mix) {
    int32_t i = 0;
    if (Standard && Bytes == 4) {
        // packs_epi32 narrows two pixels' 32-bit lanes to eight 16-bit lanes, and packus_epi16
        // clamps them to 0 .. 255 and narrows to 16 bytes: four whole pixels in order.
        for (; i + 4 <= dw; i += 4, out += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_packus_epi16(_mm_packs_epi32(mix(i), mix(i + 1)),
                                              _mm_packs_epi32(mix(i + 2), mix(i + 3))));
        }
    }
    for (; i < dw; ++i, out += Bytes) {
        __m128i v = mix(i);
        // The same packing for one pixel, whose four bytes end up in the low 32 bits.
        v = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
        StoreFixed<Bytes>(out, JoinLanes<Standard>(uint32_t(_mm_cvtsi128_si32(v)), l));
    }
}

#endif

// The bilinear mix of single pixels (no blocks, no alpha plane, no key) over
// the whole destination rectangle, from the weight tables. Gives the pixels
// of InterpolateBilinear: the truncating mix is done in integers (its double
// form is exact, as every term is a whole multiple of 2^-28 below 2^11, so
// the floor of the integer sum is the same value), the rounding one with the
// same single-precision steps in the same order.
template <int Bytes, int Standard>
void ScaleBilinearPixels(const uint8_t* base, uint8_t* out0, int64_t outPitch, int32_t dw,
                         int32_t dh, const ScaleWeights& cols, const ScaleWeights& rows,
                         const ScaleLayout& l, int32_t sse) {
#if defined(__SSE2__)
    // Separable: each source row's horizontal mix (per channel, a 32-bit
    // lane: exact integers when truncating, exact floats when rounding) is
    // made once into one of two row buffers and used by every destination
    // row that reads it.
    M128Array mixed[2] = {M128Array(size_t(dw)), M128Array(size_t(dw))};
    // Byte offset of the source row each buffer holds, -1 for none.
    int64_t holds[2] = {-1, -1};
    // Each column's weights as two 16-bit halves, SCALE_FIX_ONE - x below and x above. madd_epi16
    // over a lane pair interleaved as (a, b) then gives a (SCALE_FIX_ONE - x) + b x in one 32-bit
    // lane.
    std::vector<int32_t> wx(static_cast<size_t>(dw));
    for (int32_t i = 0; i < dw; ++i) {
        wx[size_t(i)] =
            int32_t((SCALE_FIX_ONE - cols.weight[size_t(i)]) | cols.weight[size_t(i)] << 16);
    }
    __m128i zero = _mm_setzero_si128();
    // A 32-bit pixel pair side by side comes in one load: its two pixels'
    // channels as 16-bit lanes (blue, green, red, 0 of each).
    const __m128i colourBytes = _mm_set1_epi32(0x00FFFFFF);
    // Eight bytes are loaded and each pixel's fourth byte is cleared, giving lanes 0 .. 3 for the
    // left pixel and 4 .. 7 for the right.
    auto pairLanes = [&](const uint8_t* p) {
        __m128i q =
            _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), colourBytes);
        return _mm_unpacklo_epi8(q, zero);
    };
    auto mixRow = [&](int k, int64_t at) {
        const uint8_t* row = base + at;
        __m128i* to = mixed[k].data();
        if (sse) {
            for (int32_t i = 0; i < dw; ++i) {
                auto lanes = [&](const uint8_t* p) {
                    return _mm_cvtepi32_ps(
                        _mm_unpacklo_epi16(Lanes16<Standard>(LoadFixed<Bytes>(p), l), zero));
                };
                float fx = cols.frac[size_t(i)];
                __m128 x = _mm_set1_ps(fx), ix = _mm_set1_ps(1.0f - fx);
                int64_t c0 = cols.at0[size_t(i)], c1 = cols.at1[size_t(i)];
                __m128 a, b;
                // c1 == c0 + 4 means the neighbour is the next 32-bit pixel, so both come from one
                // load.
                if (Standard && Bytes == 4 && c1 == c0 + 4) {
                    __m128i w = pairLanes(row + c0);
                    a = _mm_cvtepi32_ps(_mm_unpacklo_epi16(w, zero));
                    b = _mm_cvtepi32_ps(_mm_unpackhi_epi16(w, zero));
                } else {
                    a = lanes(row + c0);
                    b = lanes(row + c1);
                }
                // The rounding path keeps the horizontal mix a (1 - x) + b x in floats, the same
                // first step InterpolateBilinear takes.
                to[i] = _mm_castps_si128(_mm_add_ps(_mm_mul_ps(a, ix), _mm_mul_ps(b, x)));
            }
        } else {
            for (int32_t i = 0; i < dw; ++i) {
                int64_t c0 = cols.at0[size_t(i)], c1 = cols.at1[size_t(i)];
                __m128i pairs;
                if (Standard && Bytes == 4 && c1 == c0 + 4) {
                    __m128i w = pairLanes(row + c0);
                    // Shifting by 8 bytes brings the right pixel's lanes down, and unpacking
                    // interleaves them with the left pixel's, channel by channel.
                    pairs = _mm_unpacklo_epi16(w, _mm_srli_si128(w, 8));
                } else {
                    pairs = _mm_unpacklo_epi16(Lanes16<Standard>(LoadFixed<Bytes>(row + c0), l),
                                               Lanes16<Standard>(LoadFixed<Bytes>(row + c1), l));
                }
                to[i] = _mm_madd_epi16(pairs, _mm_set1_epi32(wx[size_t(i)]));
            }
        }
        holds[k] = at;
    };
    auto find = [&](int64_t at) { return holds[0] == at ? 0 : holds[1] == at ? 1 : -1; };
    for (int32_t j = 0; j < dh; ++j) {
        int64_t at0 = rows.at0[size_t(j)], at1 = rows.at1[size_t(j)];
        int k0 = find(at0), k1 = find(at1);
        // A missing row goes into the buffer not holding the other row, so the row this
        // destination row still needs is never overwritten; when both are missing they take
        // buffers 0 and 1. Source rows only move forward, so consecutive destination rows that
        // share source rows reuse the buffers without mixing again.
        if (k0 < 0) {
            k0 = k1 == 0 ? 1 : 0;
            mixRow(k0, at0);
        }
        if (k1 < 0) {
            k1 = k0 == 0 ? 1 : 0;
            mixRow(k1, at1);
        }
        const __m128i* upper = mixed[k0].data();
        const __m128i* lower = mixed[k1].data();
        uint8_t* out = out0 + outPitch * j;
        if (sse) {
            float fy = rows.frac[size_t(j)];
            __m128 vy = _mm_set1_ps(fy), viy = _mm_set1_ps(1.0f - fy);
            // cvtps_epi32 rounds under the current rounding mode, like InterpolateBilinear's SSE
            // path, which does the same multiplies and adds in the same order.
            auto mix = [&](int32_t i) {
                return _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(_mm_castsi128_ps(upper[i]), viy),
                                                  _mm_mul_ps(_mm_castsi128_ps(lower[i]), vy)));
            };
            StoreMixedRow<Bytes, Standard>(out, dw, l, mix);
            continue;
        }
        // Truncating: per channel T = a (1 - x) + b x above and B likewise
        // below (14-bit weights, so both below 2^22), then
        // floor((T 2^14 + (B - T) y) / 2^28) in 32-bit lanes: with
        // D = B - T = Dh 2^8 + Dl (0 <= Dl < 256) that is
        // floor((T 2^6 + Dh y + floor(Dl y / 2^8)) / 2^20).
        __m128i vy = _mm_set1_epi32(int32_t(rows.weight[size_t(j)]));
        __m128i low8 = _mm_set1_epi32(0xFF);
        auto mix = [&](int32_t i) {
            __m128i t = upper[i];
            __m128i d = _mm_sub_epi32(lower[i], t);
            // vy's upper 16 bits are zero, so each madd_epi16 yields one 16 x 16 product per lane.
            // D is split so that Dh fits a signed 16-bit lane (|D| < 2^22 gives |Dh| < 2^14) and
            // Dl is 0 .. 255.
            __m128i hi = _mm_madd_epi16(_mm_srai_epi32(d, 8), vy);
            __m128i lo = _mm_srli_epi32(_mm_madd_epi16(_mm_and_si128(d, low8), vy), 8);
            return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(t, 6), hi), lo), 20);
        };
        StoreMixedRow<Bytes, Standard>(out, dw, l, mix);
    }
#else
    constexpr uint32_t kOne = SCALE_FIX_ONE;
    for (int32_t j = 0; j < dh; ++j) {
        const uint8_t* top = base + rows.at0[size_t(j)];
        const uint8_t* bottom = base + rows.at1[size_t(j)];
        uint8_t* out = out0 + outPitch * j;
        uint32_t y = rows.weight[size_t(j)];
        for (int32_t i = 0; i < dw; ++i, out += Bytes) {
            int64_t c0 = cols.at0[size_t(i)], c1 = cols.at1[size_t(i)];
            uint32_t q00 = LoadFixed<Bytes>(top + c0), q10 = LoadFixed<Bytes>(top + c1);
            uint32_t q01 = LoadFixed<Bytes>(bottom + c0), q11 = LoadFixed<Bytes>(bottom + c1);
            // Without SSE2 the rounding mix goes through InterpolateBilinear per pixel, which uses
            // the same float steps.
            if (sse) {
                ScaleSample r = InterpolateBilinear(SplitPixel(q00, l), SplitPixel(q10, l),
                                                    SplitPixel(q01, l), SplitPixel(q11, l),
                                                    cols.frac[size_t(i)], rows.frac[size_t(j)], 1);
                StoreFixed<Bytes>(out, JoinPixel(r, l));
                continue;
            }
            uint32_t x = cols.weight[size_t(i)];
            uint32_t p = 0;
            for (int c = 0; c < 3; ++c) {
                uint32_t a = (q00 & l.mask[c]) >> l.shift[c], b = (q10 & l.mask[c]) >> l.shift[c];
                uint32_t d = (q01 & l.mask[c]) >> l.shift[c], e = (q11 & l.mask[c]) >> l.shift[c];
                // Both stages run in 64-bit integers. upper and lower carry one factor of
                // SCALE_FIX_ONE and the row weight adds a second, which the shift by 2
                // SCALE_FIX_SHIFT removes, truncating.
                uint64_t upper = a * (kOne - x) + b * x;
                uint64_t lower = d * (kOne - x) + e * x;
                uint32_t v = uint32_t((upper * (kOne - y) + lower * y) >> (2 * SCALE_FIX_SHIFT));
                p |= (v << l.shift[c]) & l.mask[c];
            }
            StoreFixed<Bytes>(out, p);
        }
    }
#endif
}

} // namespace

ScaleSample AverageBlock(const uint8_t* at, int32_t columns, int32_t rows, int64_t pitch,
                         const ScaleLayout& layout) {
    // Per-channel sums are divided by the pixel count, truncating. The block lengths the general
    // loop passes come from taps, so columns and rows are at least 1 there.
    uint32_t sum[3] = {0, 0, 0};
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < columns; ++x) {
            uint32_t p = LoadPixel(at + pitch * y + int64_t(x) * layout.bytes, layout.bytes);
            for (int c = 0; c < 3; ++c) {
                sum[c] += (p & layout.mask[c]) >> layout.shift[c];
            }
        }
    }
    uint32_t n = uint32_t(columns) * uint32_t(rows);
    return {uint8_t(sum[0] / n), uint8_t(sum[1] / n), uint8_t(sum[2] / n), 0};
}

// The alpha bytes of the same block, averaged the same way; stride is the plane's row length in
// bytes.
uint8_t AverageAlphaBlock(const uint8_t* at, int32_t columns, int32_t rows, int64_t stride) {
    uint32_t sum = 0;
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < columns; ++x) {
            sum += at[stride * y + x];
        }
    }
    return uint8_t(sum / (uint32_t(columns) * uint32_t(rows)));
}

void FixKeyNeighbours(const ScaleSample& key, const ScaleSample& p00, ScaleSample* p10,
                      ScaleSample* p01, ScaleSample* p11) {
    // When the centre sample has the key colour, all three neighbours become it, so the mix
    // returns the key colour and the pixel keeps it. Otherwise only key-coloured neighbours are
    // replaced by the centre, so the key does not bleed in. Example: centre red and right
    // neighbour key: the right becomes red and the horizontal mix yields red.
    int centreIsKey = SameColour(p00, key);
    for (ScaleSample* n : {p10, p01, p11}) {
        if (centreIsKey || SameColour(*n, key)) {
            *n = p00;
        }
    }
}

ScaleSample InterpolateBilinear(const ScaleSample& p00, const ScaleSample& p10,
                                const ScaleSample& p01, const ScaleSample& p11, float fx, float fy,
                                int32_t sse) {
    if (sse) {
#if defined(__SSE2__)
        // The sample's four bytes (blue, green, red, alpha) become four float lanes, so alpha is
        // mixed along with the colours.
        auto load = [](const ScaleSample& s) {
            uint32_t v;
            memcpy(&v, &s, 4);
            __m128i zero = _mm_setzero_si128();
            return _mm_cvtepi32_ps(
                _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(v)), zero), zero));
        };
        __m128 x = _mm_set1_ps(fx), ix = _mm_set1_ps(1.0f - fx);
        __m128 y = _mm_set1_ps(fy), iy = _mm_set1_ps(1.0f - fy);
        __m128 top = _mm_add_ps(_mm_mul_ps(load(p00), ix), _mm_mul_ps(load(p10), x));
        __m128 bottom = _mm_add_ps(_mm_mul_ps(load(p01), ix), _mm_mul_ps(load(p11), x));
        // The result rounds under the current mode, then packs with saturation to 0 .. 255.
        __m128i v = _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(top, iy), _mm_mul_ps(bottom, y)));
        v = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
        uint32_t out = uint32_t(_mm_cvtsi128_si32(v));
        ScaleSample s;
        memcpy(&s, &out, 4);
        return s;
#else
        const uint8_t* a = &p00.blue;
        const uint8_t* b = &p10.blue;
        const uint8_t* c = &p01.blue;
        const uint8_t* d = &p11.blue;
        uint8_t out[4];
        for (int k = 0; k < 4; ++k) {
            float top = float(a[k]) * (1.0f - fx) + float(b[k]) * fx;
            float bottom = float(c[k]) * (1.0f - fx) + float(d[k]) * fx;
            // nearbyint and the clamp take the place of cvtps_epi32 and the saturating packs of
            // the SSE2 branch.
            float v = std::nearbyint(top * (1.0f - fy) + bottom * fy);
            out[k] = uint8_t(std::clamp(v, 0.0f, 255.0f));
        }
        return {out[0], out[1], out[2], out[3]};
#endif
    }
    const uint8_t* a = &p00.blue;
    const uint8_t* b = &p10.blue;
    const uint8_t* c = &p01.blue;
    const uint8_t* d = &p11.blue;
    uint8_t out[4];
    double dx = fx, dy = fy;
    for (int k = 0; k < 4; ++k) {
        // The truncating mix, expanded, in doubles. Example: a = 10, b = 20, c = d = 30, x = y =
        // 0.5 gives 10 + 5 + 10 - 2.5 = 22.5, stored as 22.
        double v = a[k] + (double(b[k]) - a[k]) * dx + (double(c[k]) - a[k]) * dy +
                   (double(d[k]) - c[k] - b[k] + a[k]) * dx * dy;
        v = std::trunc(v);
        out[k] = uint8_t(std::clamp(v, 0.0, 255.0));
    }
    return {out[0], out[1], out[2], out[3]};
}

int ScaleSurface(const SlotRect& srcRect, Surface* dst, const Surface* src, const SlotRect& dstRect,
                 AlphaPlane* dstAlpha, const AlphaPlane* srcAlpha, int32_t filter, int32_t key) {
    if (!dst || !src) {
        return 0;
    }
    int32_t bpp = dst->format.bpp;
    if (src->format.bpp != bpp || (bpp != 16 && bpp != 24 && bpp != 32)) {
        return 0;
    }
    // An empty destination rectangle draws nothing and succeeds before either rectangle is
    // checked.
    if (dstRect.right <= dstRect.left || dstRect.bottom <= dstRect.top) {
        return 1;
    }
    if (!IsRectInSurface(dst, dstRect) || !IsRectInSurface(src, srcRect)) {
        return 0;
    }
    // With a source alpha plane, both planes must exist and match their surfaces' sizes. Without
    // one, dstAlpha is ignored.
    if (srcAlpha) {
        if (!srcAlpha->bytes || srcAlpha->width != src->width || srcAlpha->height != src->height ||
            !dstAlpha || !dstAlpha->bytes || dstAlpha->width != dst->width ||
            dstAlpha->height != dst->height) {
            return 0;
        }
    }
    int32_t sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    int32_t dw = dstRect.right - dstRect.left, dh = dstRect.bottom - dstRect.top;
    ScaleLayout layout = LayoutOf(src);
    int32_t fixKey = key && filter && !srcAlpha;
    ScaleSample keySample = SplitPixel(src->colorKey, layout);

    // The source rectangle, read whole first when it shares memory with the
    // destination.
    const uint8_t* base = SurfacePixelAt(src, srcRect.left, srcRect.top);
    int64_t pitch = src->pitch;
    std::vector<uint8_t> copy, alphaCopy;
    // Reading from the surface being written would let earlier output rows feed later samples. The
    // copy's pitch is one row of the rectangle.
    if (src == dst) {
        size_t row = size_t(sw) * layout.bytes;
        copy.resize(row * size_t(sh));
        for (int32_t y = 0; y < sh; ++y) {
            memcpy(copy.data() + row * size_t(y), base + pitch * y, row);
        }
        base = copy.data();
        pitch = int64_t(row);
    }
    const uint8_t* alphaBase = nullptr;
    int64_t alphaStride = 0;
    if (srcAlpha) {
        alphaBase = srcAlpha->bytes + int64_t(srcRect.top) * srcAlpha->width + srcRect.left;
        alphaStride = srcAlpha->width;
        // The same copy is made for an alpha plane shared by source and destination.
        if (srcAlpha->bytes == dstAlpha->bytes) {
            alphaCopy.resize(size_t(sw) * size_t(sh));
            for (int32_t y = 0; y < sh; ++y) {
                memcpy(alphaCopy.data() + size_t(sw) * y, alphaBase + alphaStride * y, size_t(sw));
            }
            alphaBase = alphaCopy.data();
            alphaStride = sw;
        }
    }

    int32_t boxX, boxY;
    std::vector<Tap> cols = MakeTaps(dw, sw, filter, srcAlpha != nullptr, &boxX);
    std::vector<Tap> rows = MakeTaps(dh, sh, filter, srcAlpha != nullptr, &boxY);
    // Single pixels unless a block is 2 or more along either axis.
    int blocks = boxX >= 2 || boxY >= 2;
    int32_t sse = gDisplay.sse ? 1 : 0;
    // The weight-table paths take only filtered single-pixel work with neither alpha nor key
    // fixing. ScaleStandard32 is tried first for the standard 32-bit layout; when it returns 0,
    // the templated pass does the work.
    if (filter && !blocks && !alphaBase && !fixKey) {
        ScaleWeights wx = MakeWeights(cols, layout.bytes);
        ScaleWeights wy = MakeWeights(rows, pitch);
        uint8_t* out = SurfacePixelAt(dst, dstRect.left, dstRect.top);
        // standard means blue, green and red in the low three bytes with 8-bit masks; a 2-byte
        // layout never counts.
        int standard = layout.bytes >= 3 && layout.mask[0] == 0xFF && layout.mask[1] == 0xFF00 &&
                       layout.mask[2] == 0xFF0000 && layout.shift[0] == 0 && layout.shift[1] == 8 &&
                       layout.shift[2] == 16;
        if (layout.bytes == 4 && standard &&
            ScaleStandard32(base, out, dst->pitch, dw, dh, sw, sh, wx, wy, sse)) {
            return 1;
        }
        if (layout.bytes == 4 && standard) {
            ScaleBilinearPixels<4, 1>(base, out, dst->pitch, dw, dh, wx, wy, layout, sse);
        } else if (layout.bytes == 4) {
            ScaleBilinearPixels<4, 0>(base, out, dst->pitch, dw, dh, wx, wy, layout, sse);
        } else if (layout.bytes == 3 && standard) {
            ScaleBilinearPixels<3, 1>(base, out, dst->pitch, dw, dh, wx, wy, layout, sse);
        } else if (layout.bytes == 3) {
            ScaleBilinearPixels<3, 0>(base, out, dst->pitch, dw, dh, wx, wy, layout, sse);
        } else {
            ScaleBilinearPixels<2, 0>(base, out, dst->pitch, dw, dh, wx, wy, layout, sse);
        }
        return 1;
    }
    // Point sampling reads only each tap's s0. ScalePointSamples may return 0, in which case the
    // general loop below does the work.
    if (!filter && !blocks && gScale.pointRows) {
        std::vector<int32_t> xs(static_cast<size_t>(dw)), ys(static_cast<size_t>(dh));
        for (int32_t i = 0; i < dw; ++i) {
            xs[size_t(i)] = cols[size_t(i)].s0;
        }
        for (int32_t j = 0; j < dh; ++j) {
            ys[size_t(j)] = rows[size_t(j)].s0;
        }
        PointSource from = {base, pitch, alphaBase, alphaStride};
        PointTarget to = {SurfacePixelAt(dst, dstRect.left, dstRect.top), dst->pitch, nullptr, 0};
        if (srcAlpha) {
            to.alpha = dstAlpha->bytes + int64_t(dstRect.top) * dstAlpha->width + dstRect.left;
            to.alphaStride = dstAlpha->width;
        }
        if (ScalePointSamples(from, to, xs.data(), dw, ys.data(), dh, layout)) {
            return 1;
        }
    }
    // One sample: a block average when blocks are on (along both axes, even if one box is 1), else
    // one pixel. Alpha comes from the same spot when there is a plane.
    auto sample = [&](int32_t x, int32_t nx, int32_t y, int32_t ny) {
        ScaleSample s;
        const uint8_t* at = base + pitch * y + int64_t(x) * layout.bytes;
        if (blocks) {
            s = AverageBlock(at, nx, ny, pitch, layout);
        } else {
            s = SplitPixel(LoadPixel(at, layout.bytes), layout);
        }
        if (alphaBase) {
            const uint8_t* a = alphaBase + alphaStride * y + x;
            s.alpha = blocks ? AverageAlphaBlock(a, nx, ny, alphaStride) : *a;
        }
        return s;
    };
    for (int32_t j = 0; j < dh; ++j) {
        const Tap& ty = rows[size_t(j)];
        uint8_t* out = SurfacePixelAt(dst, dstRect.left, dstRect.top + j);
        uint8_t* outAlpha =
            srcAlpha ? dstAlpha->bytes + int64_t(dstRect.top + j) * dstAlpha->width + dstRect.left
                     : nullptr;
        for (int32_t i = 0; i < dw; ++i, out += layout.bytes) {
            const Tap& tx = cols[size_t(i)];
            ScaleSample r = sample(tx.s0, tx.n0, ty.s0, ty.n0);
            // Filtering mixes the sample at (s0, s0) with its right, lower and diagonal neighbours
            // at s1. Without filtering, the s0 sample is written as is.
            if (filter) {
                ScaleSample p10 = sample(tx.s1, tx.n1, ty.s0, ty.n0);
                ScaleSample p01 = sample(tx.s0, tx.n0, ty.s1, ty.n1);
                ScaleSample p11 = sample(tx.s1, tx.n1, ty.s1, ty.n1);
                if (fixKey) {
                    FixKeyNeighbours(keySample, r, &p10, &p01, &p11);
                }
                r = InterpolateBilinear(r, p10, p01, p11, tx.frac, ty.frac, sse);
            }
            uint32_t p = JoinPixel(r, layout);
            memcpy(out, &p, size_t(layout.bytes));
            if (outAlpha) {
                // The destination alpha gets the sample's alpha, mixed along with the colours when
                // filtering.
                outAlpha[i] = r.alpha;
            }
        }
    }
    return 1;
}

int ScaleSurfaceByIndex(int32_t dstSlot, int32_t srcSlot, const SlotRect& dstRect,
                        const SlotRect& srcRect, AlphaPlane* dstAlpha, const AlphaPlane* srcAlpha,
                        int32_t filter, int32_t key) {
    // A slot outside 0 .. SLOT_COUNT - 1, or an empty one, gives 0 before anything is noted.
    Surface* dst = dstSlot >= 0 && dstSlot < SLOT_COUNT ? gDisplay.slot[dstSlot] : nullptr;
    Surface* src = srcSlot >= 0 && srcSlot < SLOT_COUNT ? gDisplay.slot[srcSlot] : nullptr;
    if (!dst || !src) {
        return 0;
    }
    // The write is noted for the destination rectangle before scaling, even when ScaleSurface then
    // fails. The rectangles are passed in ScaleSurface's order, source first.
    NoteSlotWrite(dstSlot, dstRect);
    return ScaleSurface(srcRect, dst, src, dstRect, dstAlpha, srcAlpha, filter, key);
}
