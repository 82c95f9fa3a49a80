// The rule cut (kinds 23 and 24): each pixel old or new by its rule byte.
// The packed loops (SSE2) compare 16 rule bytes at once and select whole
// pixels at 16 and 32 bits per pixel; 24 bits per pixel and the last pixels
// of a row go pixel by pixel. Both give the same pixels.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gfx/display.h"
#include "gfx/slots.h"
#include "scene/trans_kernels.h"

namespace {

// Pixels from x on: new where the rule says so.
void CutPixels(uint8_t* d, const uint8_t* n, const uint8_t* o, const uint8_t* rule, int32_t x,
               int32_t w, int32_t bytes, uint8_t t, int32_t inverted) {
    for (; x < w; ++x) {
        uint8_t m = rule[x];
        int isNew = inverted ? m > t : m < t;
        memcpy(d + size_t(x) * bytes, (isNew ? n : o) + size_t(x) * bytes, size_t(bytes));
    }
}

#if defined(__SSE2__)
// 16 pixels per step: the compare gives 0xFF per rule byte where the pixel is
// new; widened to the pixel size it selects new or old.
int32_t CutPacked(uint8_t* d, const uint8_t* n, const uint8_t* o, const uint8_t* rule, int32_t w,
                  int32_t bytes, uint8_t t, int32_t inverted) {
    const __m128i flip = _mm_set1_epi8(char(0x80));
    const __m128i limit = _mm_xor_si128(_mm_set1_epi8(char(t)), flip);
    int32_t x = 0;
    for (; x + 16 <= w; x += 16) {
        __m128i m =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rule + x)), flip);
        __m128i pick = inverted ? _mm_cmpgt_epi8(m, limit) : _mm_cmplt_epi8(m, limit);
        __m128i lanes[4];
        int32_t count;
        if (bytes == 2) {
            lanes[0] = _mm_unpacklo_epi8(pick, pick);
            lanes[1] = _mm_unpackhi_epi8(pick, pick);
            count = 2;
        } else {
            __m128i lo = _mm_unpacklo_epi8(pick, pick), hi = _mm_unpackhi_epi8(pick, pick);
            lanes[0] = _mm_unpacklo_epi16(lo, lo);
            lanes[1] = _mm_unpackhi_epi16(lo, lo);
            lanes[2] = _mm_unpacklo_epi16(hi, hi);
            lanes[3] = _mm_unpackhi_epi16(hi, hi);
            count = 4;
        }
        for (int32_t k = 0; k < count; ++k) {
            size_t at = size_t(x) * bytes + size_t(k) * 16;
            __m128i vn = _mm_loadu_si128(reinterpret_cast<const __m128i*>(n + at));
            __m128i vo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o + at));
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(d + at),
                _mm_or_si128(_mm_and_si128(lanes[k], vn), _mm_andnot_si128(lanes[k], vo)));
        }
    }
    return x;
}
#endif

} // namespace

int DrawRuleCut(const RulePlane* rule, int32_t dst, int32_t newScene, int32_t oldScene, int32_t t,
                int32_t inverted) {
    if (!rule || !rule->bytes || dst < 0 || newScene < 0 || oldScene < 0) {
        return 0;
    }
    Surface* d = GetSlotSurface(dst);
    const Surface* n = GetSlotSurface(newScene);
    const Surface* o = GetSlotSurface(oldScene);
    if (!d || !n || !o) {
        return 0;
    }
    int32_t bpp = d->format.bpp;
    if (n->format.bpp != bpp || o->format.bpp != bpp) {
        return 0;
    }
    if (bpp != 16 && bpp != 24 && bpp != 32) {
        return 1;
    }
    int32_t bytes = bpp / 8;
    uint8_t limit = uint8_t(t);
    // The rule is read row by row over the area every picture and the rule
    // plane hold.
    int32_t w = std::min({d->width, n->width, o->width, rule->width});
    int32_t h = std::min({d->height, n->height, o->height, rule->height});
    int packed = view::gDisplay.mmx && bytes != 3;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* dr = SurfacePixelAt(d, 0, y);
        const uint8_t* nr = SurfacePixelAt(n, 0, y);
        const uint8_t* orow = SurfacePixelAt(o, 0, y);
        const uint8_t* rr = rule->bytes + size_t(y) * rule->width;
        int32_t x = 0;
#if defined(__SSE2__)
        if (packed) {
            x = CutPacked(dr, nr, orow, rr, w, bytes, limit, inverted);
        }
#else
        (void)packed;
#endif
        CutPixels(dr, nr, orow, rr, x, w, bytes, limit, inverted);
    }
    return 1;
}
