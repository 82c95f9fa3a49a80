// The band, line and cascade kernels (kinds 1..4, 7, 9, 11..14, 16): the old
// scene copied in, then runs of the new scene's pixels copied over it.
#include <algorithm>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gfx/display.h"

#include "gfx/slots.h"
#include "gfx/stretch.h"
#include "scene/trans_copy.h"
#include "scene/trans_kernels.h"

namespace {

// p is clamped to these counts. Each step takes one row (kind 7) or one column (kind 16) from each
// edge.
constexpr int32_t kInterlaceRowSteps = 300;
constexpr int32_t kInterlaceColumnSteps = 400;

// Kind 16 in one row: pixels 2k and W - 1 - 2k for k < p, within the
// clipped width.
template <int Bytes> void CopyInterlacedColumns(const TransCopy& c, int32_t y, int32_t p) {
    // The right-hand pixel is measured from the full width but copied only inside the clipped
    // width. Pixels are copied one at a time, Bytes each.
    uint8_t* d = SurfacePixelAt(c.dst, 0, y);
    const uint8_t* s = SurfacePixelAt(c.src, 0, y);
    for (int32_t k = 0; k < p; ++k) {
        int32_t left = 2 * k, right = c.width - 1 - 2 * k;
        if (left < c.clipW) {
            memcpy(d + size_t(left) * Bytes, s + size_t(left) * Bytes, Bytes);
        }
        if (right >= 0 && right < c.clipW) {
            memcpy(d + size_t(right) * Bytes, s + size_t(right) * Bytes, Bytes);
        }
    }
}

// The byte mask of a row whose new columns isNew(x) says, for pixels
// 0 .. count - 1.
template <typename Fn>
std::vector<uint8_t> MakeColumnMask(const TransCopy& c, int32_t count, Fn isNew) {
    // Every byte of a new pixel is set to 0xFF, so SelectTransRows takes whole pixels. A count of
    // 0 or less gives an empty mask.
    std::vector<uint8_t> mask(size_t(count > 0 ? count : 0) * c.bytes);
    for (int32_t x = 0; x < count; ++x) {
        if (isNew(x)) {
            memset(&mask[size_t(x) * c.bytes], 0xFF, size_t(c.bytes));
        }
    }
    return mask;
}

// Every row takes the new columns isNew(x) says: packed through a byte mask,
// plain as runs.
template <typename Fn> void CopyColumnPattern(const TransCopy& c, Fn isNew) {
    // One mask is shared by every row (rowShift 0); without the mmx flag, each row's runs of new
    // columns are copied instead.
    if (view::gDisplay.mmx) {
        std::vector<uint8_t> mask = MakeColumnMask(c, c.clipW, isNew);
        SelectTransRows(c, 0, c.clipH, mask.data(), 0, 1);
        return;
    }
    for (int32_t y = 0; y < c.clipH; ++y) {
        int32_t x = 0;
        while (x < c.clipW) {
            if (!isNew(x)) {
                ++x;
                continue;
            }
            int32_t end = x + 1;
            while (end < c.clipW && isNew(end)) {
                ++end;
            }
            CopyTransRun(c, y, x, end);
            x = end;
        }
    }
}

} // namespace

void SelectTransRows(const TransCopy& c, int32_t y0, int32_t y1, const uint8_t* mask,
                     int32_t rowShift, int32_t packed) {
    // Each byte becomes (m & s) | (~m & d): the new scene where the mask is set, the old picture
    // elsewhere.
    size_t n = size_t(c.clipW) * c.bytes;
    // Rows are limited to 0..clipH.
    for (int32_t y = std::max(y0, 0); y < std::min(y1, c.clipH); ++y) {
        uint8_t* d = SurfacePixelAt(c.dst, 0, y);
        const uint8_t* s = SurfacePixelAt(c.src, 0, y);
        // With rowShift > 0, row y reads the mask from y mod rowShift pixels on, so the mask needs
        // clipW + rowShift - 1 pixels.
        const uint8_t* m = mask + size_t(rowShift > 0 ? (y % rowShift) : 0) * c.bytes;
        size_t i = 0;
#if defined(__SSE2__)
        // This takes 16 unaligned bytes per step and only on the packed path; the byte loop
        // finishes the rest.
        if (packed) {
            for (; i + 16 <= n; i += 16) {
                __m128i vm = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
                __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                __m128i vd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                                 _mm_or_si128(_mm_and_si128(vm, vs), _mm_andnot_si128(vm, vd)));
            }
        }
#else
        (void)packed;
#endif
        for (; i < n; ++i) {
            d[i] = uint8_t((m[i] & s[i]) | (~m[i] & d[i]));
        }
    }
}

int BeginTransCopy(int32_t dstSlot, int32_t newSlot, int32_t oldSlot, TransCopy* c) {
    Surface* dst = dstSlot >= 0 ? GetSlotSurface(dstSlot) : nullptr;
    const Surface* src = newSlot >= 0 ? GetSlotSurface(newSlot) : nullptr;
    // Fails when either slot has no surface or the two depths differ.
    if (!dst || !src || dst->format.bpp != src->format.bpp) {
        return 0;
    }
    const Surface* old = oldSlot >= 0 ? GetSlotSurface(oldSlot) : nullptr;
    // Without an old scene, dst keeps its current picture under the new runs.
    if (old) {
        CopySurfaceArea(dst, old);
    }
    *c = {dst,
          src,
          SurfaceBytesPerPixel(dst),
          dst->width,
          dst->height,
          std::min(dst->width, src->width),
          std::min(dst->height, src->height)};
    return 1;
}

int DrawBlindsDown(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c)) {
        return 0;
    }
    // Each band of TRANS_BAND rows gets its first p rows. For example, a height of 100 with a band
    // of 16 gives 6 bands and 4 rows left over (96..99), which get min(p, 4) rows.
    p = ClampStep(p, 0, TRANS_BAND);
    int32_t bands = c.height / TRANS_BAND;
    for (int32_t k = 0; k < bands; ++k) {
        CopyTransRows(c, TRANS_BAND * k, TRANS_BAND * k + p);
    }
    int32_t top = TRANS_BAND * bands;
    CopyTransRows(c, top, top + std::min(p, c.height % TRANS_BAND));
    return 1;
}

int DrawBlindsUp(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c)) {
        return 0;
    }
    p = ClampStep(p, 0, TRANS_BAND);
    int32_t h = c.height, bands = h / TRANS_BAND;
    for (int32_t k = 0; k < bands; ++k) {
        // Bands are counted from the bottom, each taking its last p rows. The leftover rows lie at
        // the top, 0..rest.
        CopyTransRows(c, h - TRANS_BAND * k - p, h - TRANS_BAND * k);
    }
    int32_t rest = h % TRANS_BAND;
    CopyTransRows(c, rest - std::min(p, rest), rest);
    return 1;
}

int DrawBlindsRight(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c)) {
        return 0;
    }
    p = ClampStep(p, 0, TRANS_BAND);
    int32_t banded = c.width / TRANS_BAND * TRANS_BAND;
    // Columns past the last whole band are never copied here.
    CopyColumnPattern(c, [&](int32_t x) { return x < banded && x % TRANS_BAND < p; });
    return 1;
}

int DrawBlindsLeft(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c)) {
        return 0;
    }
    p = ClampStep(p, 0, TRANS_BAND);
    int32_t w = c.width, banded = w / TRANS_BAND * TRANS_BAND;
    // Band j counted from the right edge: its last p columns.
    CopyColumnPattern(c, [&](int32_t x) {
        int32_t d = w - 1 - x;
        return d < banded && d % TRANS_BAND < p;
    });
    return 1;
}

int DrawInterlaceRows(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c)) {
        return 0;
    }
    p = ClampStep(p, 0, kInterlaceRowSteps);
    // Row 2k from the top and row height - 1 - 2k from the bottom.
    for (int32_t k = 0; k < p; ++k) {
        CopyTransRows(c, 2 * k, 2 * k + 1);
        CopyTransRows(c, c.height - 1 - 2 * k, c.height - 2 * k);
    }
    return 1;
}

int DrawInterlaceColumns(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c)) {
        return 0;
    }
    p = ClampStep(p, 0, kInterlaceColumnSteps);
    // Without the mmx flag, pixels are copied one by one. Depths other than 2 or 3 bytes take the
    // 4-byte path.
    if (view::gDisplay.mmx) {
        int32_t w = c.width;
        CopyColumnPattern(c, [&](int32_t x) {
            return (x % 2 == 0 && x / 2 < p) || ((w - 1 - x) % 2 == 0 && (w - 1 - x) / 2 < p);
        });
        return 1;
    }
    for (int32_t y = 0; y < c.clipH; ++y) {
        if (c.bytes == 2) {
            CopyInterlacedColumns<2>(c, y, p);
        } else if (c.bytes == 3) {
            CopyInterlacedColumns<3>(c, y, p);
        } else {
            CopyInterlacedColumns<4>(c, y, p);
        }
    }
    return 1;
}

int DrawSlantBlinds(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c)) {
        return 0;
    }
    p = ClampStep(p, 0, TRANS_BAND);
    if (view::gDisplay.mmx) {
        // Row y reads the pattern x mod 16 < p from y mod 16 pixels on.
        std::vector<uint8_t> mask =
            MakeColumnMask(c, c.clipW + TRANS_BAND, [&](int32_t x) { return x % TRANS_BAND < p; });
        SelectTransRows(c, 0, c.clipH, mask.data(), TRANS_BAND, 1);
        return 1;
    }
    for (int32_t y = 0; y < c.clipH; ++y) {
        // (x + y) mod 16 < p: runs of p columns starting where x + y is a
        // multiple of 16, the first one cut at the row's start.
        int32_t first = -(y % TRANS_BAND);
        for (int32_t x = first; x < c.width; x += TRANS_BAND) {
            CopyTransRun(c, y, x, std::min(x + p, c.width));
        }
    }
    return 1;
}

int DrawCascadeDown(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c)) {
        return 0;
    }
    int32_t bands = c.height / TRANS_BAND;
    for (int32_t k = 0; k < bands; ++k) {
        // Band k starts k steps late. For example, at p = 20 with a band of 16, bands 0..4 are
        // full and band 10 has 10 rows.
        int32_t n = ClampStep(p - k, 0, TRANS_BAND);
        CopyTransRows(c, TRANS_BAND * k, TRANS_BAND * k + n);
    }
    // The leftover rows start bands + 1 steps late.
    int32_t n = ClampStep(p - bands - 1, 0, c.height % TRANS_BAND);
    CopyTransRows(c, TRANS_BAND * bands, TRANS_BAND * bands + n);
    return 1;
}

int DrawCascadeUp(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c)) {
        return 0;
    }
    int32_t h = c.height, bands = h / TRANS_BAND;
    for (int32_t k = 0; k < bands; ++k) {
        int32_t n = ClampStep(p - k, 0, TRANS_BAND);
        // Counted from the bottom, as in DrawBlindsUp, with band k again starting k steps late.
        CopyTransRows(c, h - TRANS_BAND * k - n, h - TRANS_BAND * k);
    }
    int32_t rest = h % TRANS_BAND;
    int32_t n = ClampStep(p - bands - 1, 0, rest);
    CopyTransRows(c, rest - n, rest);
    return 1;
}

int DrawCascadeRight(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c)) {
        return 0;
    }
    int32_t banded = c.width / TRANS_BAND * TRANS_BAND;
    CopyColumnPattern(c, [&](int32_t x) {
        // Column band x / TRANS_BAND starts that many steps late, and each band fills from its
        // left edge.
        return x < banded && x % TRANS_BAND < ClampStep(p - x / TRANS_BAND, 0, TRANS_BAND);
    });
    return 1;
}

int DrawCascadeLeft(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c)) {
        return 0;
    }
    int32_t w = c.width, banded = w / TRANS_BAND * TRANS_BAND;
    // Band j counted from the right edge: its last clamp(p - j, 0, 16) columns.
    CopyColumnPattern(c, [&](int32_t x) {
        int32_t d = w - 1 - x;
        // Each band fills from its right edge.
        return d < banded && d % TRANS_BAND < ClampStep(p - d / TRANS_BAND, 0, TRANS_BAND);
    });
    return 1;
}
