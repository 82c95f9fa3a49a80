/*
 * Stamps a glyph mask of one byte per pixel onto a slot surface in one solid pixel value: a
 * nonzero byte writes the pixel and a zero byte leaves the surface as it was. DrawGlyphMask looks
 * up the colour code and converts it to the display's format. DrawGlyphMaskPixel clips the top and
 * left edges by moving into the mask, then picks a plain byte loop or an SSE2 loop by the
 * surface's depth and gDisplay.mmx. Every stamping path clips the right and bottom edges and
 * returns 1 when it drew, 0 otherwise.
 */
#include "gfx/glyph.h"

#include <cstring>

#include "gfx/display.h"
#include "gfx/slots.h"
#include "gfx/gfx_blocks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// clang-format off
const uint8_t gGlyphColors[TEXT_COLOUR_COUNT][4] = {
    {255, 255, 255, 0}, {163, 135, 255, 0}, {239, 154, 0, 0},   {100, 220, 100, 0},
    {190, 250, 255, 0}, {184, 184, 184, 0}, {255, 128, 255, 0}, {124, 65, 20, 0},
    {8, 8, 155, 0},     {64, 64, 64, 0},    {255, 238, 215, 0}, {64, 255, 255, 0},
    {164, 254, 0, 0},   {0, 167, 255, 0},   {235, 144, 235, 0}, {8, 8, 8, 0},
};
const uint8_t gGlyphGradientColors[TEXT_COLOUR_COUNT][4] = {
    {255, 255, 255, 0}, {163, 135, 255, 0}, {255, 200, 0, 0},   {100, 180, 100, 0},
    {190, 250, 255, 0}, {184, 184, 184, 0}, {255, 200, 255, 0}, {110, 65, 20, 0},
    {122, 122, 144, 0}, {144, 144, 144, 0}, {255, 238, 215, 0}, {255, 255, 122, 0},
    {255, 255, 232, 0}, {0, 200, 255, 0},   {225, 225, 255, 0}, {8, 8, 8, 0},
};
// clang-format on

namespace {

// The surface a glyph is stamped on, counted as written whole (a glyph is
// small; the count is what matters for the slots it is drawn on).
Surface* StampSurface(int32_t slot) {
    NoteSlotWrittenWhole(slot);
    // A slot number out of range or an empty slot gives NULL, which every caller turns into a
    // result of 0.
    return slot >= 0 && slot < SLOT_COUNT ? gDisplay.slot[slot] : nullptr;
}

// Cuts the glyph at the surface's right and bottom edge. 0 when nothing is
// left.
int ClipRightBottom(const Surface* s, int32_t x, int32_t y, int32_t* w, int32_t* h) {
    if (x >= s->width || y >= s->height) {
        return 0;
    }
    // Example: on a surface 800 wide, x = 795 and w = 10 keep w = 5. Here x and y are taken as
    // non-negative, as DrawGlyphMaskPixel leaves them.
    if (*w > s->width - x) {
        *w = s->width - x;
    }
    if (*h > s->height - y) {
        *h = s->height - y;
    }
    // A width or height already 0 or negative also ends the draw here.
    return *w > 0 && *h > 0;
}

void PutPixelBytes(uint8_t* p, uint32_t pixel, int32_t bytes) {
    // The bytes go low first, one at a time, so a 3-byte pixel is written without touching the
    // next pixel's byte.
    p[0] = uint8_t(pixel);
    p[1] = uint8_t(pixel >> 8);
    if (bytes >= 3) {
        p[2] = uint8_t(pixel >> 16);
    }
    if (bytes == 4) {
        p[3] = uint8_t(pixel >> 24);
    }
}

int32_t StampPlain(int32_t x, int32_t y, int32_t h, int32_t dstSlot, uint32_t pixel, int32_t w,
                   int32_t srcStride, const uint8_t* srcBits, int wide) {
    Surface* s = StampSurface(dstSlot);
    // The wide flag must match the depth: 0 accepts only 2-byte surfaces and 1 only wider ones.
    // For example, wide 1 on a 2-byte surface gives true == true and returns 0.
    if (!s || !srcBits || (SurfaceBytesPerPixel(s) == 2) == bool(wide)) {
        return 0;
    }
    if (!ClipRightBottom(s, x, y, &w, &h)) {
        return 0;
    }
    int32_t bytes = SurfaceBytesPerPixel(s);
    for (int32_t j = 0; j < h; ++j) {
        // Mask rows lie srcStride bytes apart, one byte per pixel; the 64-bit product keeps j *
        // srcStride from wrapping in 32 bits.
        const uint8_t* src = srcBits + int64_t(j) * srcStride;
        uint8_t* dst = SurfacePixelAt(s, x, y + j);
        for (int32_t i = 0; i < w; ++i) {
            // Any nonzero byte counts as ink; its value is no weight.
            if (src[i]) {
                PutPixelBytes(dst + i * bytes, pixel, bytes);
            }
        }
    }
    return 1;
}

} // namespace

int32_t DrawGlyphMask16(int32_t x, int32_t y, int32_t h, int32_t dstSlot, uint32_t pixel, int32_t w,
                        int32_t srcStride, const uint8_t* srcBits) {
    return StampPlain(x, y, h, dstSlot, pixel, w, srcStride, srcBits, 0);
}

int32_t DrawGlyphMask32(int32_t x, int32_t y, int32_t h, int32_t dstSlot, uint32_t pixel, int32_t w,
                        int32_t srcStride, const uint8_t* srcBits) {
    return StampPlain(x, y, h, dstSlot, pixel, w, srcStride, srcBits, 1);
}

int32_t DrawGlyphMask16Mmx(int32_t x, int32_t y, int32_t h, int32_t dstSlot, uint32_t pixel,
                           int32_t w, int32_t srcStride, const uint8_t* srcBits) {
#if defined(__SSE2__)
    Surface* s = StampSurface(dstSlot);
    if (!s || !srcBits || SurfaceBytesPerPixel(s) != 2) {
        return 0;
    }
    if (!ClipRightBottom(s, x, y, &w, &h)) {
        return 0;
    }
    // The 16-bit pixel fills all eight lanes, so one select gives eight stamped pixels.
    const __m128i colour = _mm_set1_epi16(int16_t(pixel));
    const __m128i zero = _mm_setzero_si128();
    for (int32_t j = 0; j < h; ++j) {
        const uint8_t* src = srcBits + int64_t(j) * srcStride;
        uint8_t* dst = SurfacePixelAt(s, x, y + j);
        int32_t i = 0;
        // Eight pixels a step: the source bytes widened to 16-bit lanes select
        // the colour where they are nonzero.
        for (; i + 8 <= w; i += 8) {
            uint64_t eight;
            // Only the eight mask bytes of this step are read; i + 8 <= w keeps them inside the
            // clipped row.
            memcpy(&eight, src + i, 8);
            __m128i ink = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(eight)), zero);
            // Lanes whose mask byte is 0 become all ones and keep the old pixel, and the rest take
            // the colour. For example, mask bytes 0 and 7 keep pixel 0 and colour pixel 1.
            __m128i empty = _mm_cmpeq_epi16(ink, zero);
            // The 16 bytes loaded and stored are exactly the eight clipped pixels of this step,
            // and the empty ones are stored back unchanged.
            __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 2 * i));
            __m128i mix = _mm_or_si128(_mm_and_si128(empty, old), _mm_andnot_si128(empty, colour));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * i), mix);
        }
        // The one to seven pixels left over go one at a time.
        for (; i < w; ++i) {
            if (src[i]) {
                PutPixelBytes(dst + 2 * i, pixel, 2);
            }
        }
    }
    return 1;
#else
    // Built without SSE2, the plain loop does the work with the same pixels.
    return DrawGlyphMask16(x, y, h, dstSlot, pixel, w, srcStride, srcBits);
#endif
}

int32_t DrawGlyphMask32Mmx(int32_t x, int32_t y, int32_t h, int32_t dstSlot, uint32_t pixel,
                           int32_t w, int32_t srcStride, const uint8_t* srcBits) {
#if defined(__SSE2__)
    Surface* s = StampSurface(dstSlot);
    if (!s || !srcBits || SurfaceBytesPerPixel(s) != 4) {
        return 0;
    }
    if (!ClipRightBottom(s, x, y, &w, &h)) {
        return 0;
    }
    const __m128i colour = _mm_set1_epi32(int32_t(pixel));
    const __m128i zero = _mm_setzero_si128();
    for (int32_t j = 0; j < h; ++j) {
        const uint8_t* src = srcBits + int64_t(j) * srcStride;
        uint8_t* dst = SurfacePixelAt(s, x, y + j);
        int32_t i = 0;
        // Four pixels a step, the source bytes widened to 32-bit lanes.
        for (; i + 4 <= w; i += 4) {
            uint32_t four;
            memcpy(&four, src + i, 4);
            // Two unpacks widen each of the four mask bytes to a 32-bit lane, one lane per 4-byte
            // pixel.
            __m128i ink =
                _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(four)), zero), zero);
            __m128i empty = _mm_cmpeq_epi32(ink, zero);
            __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * i));
            __m128i mix = _mm_or_si128(_mm_and_si128(empty, old), _mm_andnot_si128(empty, colour));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), mix);
        }
        // Up to three pixels left over go one at a time.
        for (; i < w; ++i) {
            if (src[i]) {
                PutPixelBytes(dst + 4 * i, pixel, 4);
            }
        }
    }
    return 1;
#else
    return DrawGlyphMask32(x, y, h, dstSlot, pixel, w, srcStride, srcBits);
#endif
}

int32_t DrawGlyphMaskPixel(int32_t x, int32_t y, int32_t h, int32_t dstSlot, uint32_t pixel,
                           int32_t w, int32_t srcStride, const uint8_t* srcBits) {
    // A negative stride is refused before any clipping uses it.
    if (!srcBits || srcStride < 0) {
        return 0;
    }
    if (x < 0) {
        // One mask byte per pixel, so cutting the left edge skips -x bytes: x = -3 and w = 10
        // start 3 bytes in, with w = 7 at x = 0.
        srcBits += -int64_t(x);
        w += x;
        x = 0;
    }
    if (y < 0) {
        // Cutting the top skips -y whole mask rows.
        srcBits += -int64_t(y) * srcStride;
        h += y;
        y = 0;
    }
    if (w <= 0 || h <= 0) {
        return 0;
    }
    Surface* s = StampSurface(dstSlot);
    if (!s) {
        return 0;
    }
    int32_t bytes = SurfaceBytesPerPixel(s);
    if (bytes == 2) {
        // On 2-byte surfaces the mmx flag picks the SSE2 or the plain loop; 3-byte surfaces always
        // take the plain wide entry, which accepts any depth but 2.
        return gDisplay.mmx ? DrawGlyphMask16Mmx(x, y, h, dstSlot, pixel, w, srcStride, srcBits)
                            : DrawGlyphMask16(x, y, h, dstSlot, pixel, w, srcStride, srcBits);
    }
    if (bytes == 4 && gDisplay.mmx) {
        return DrawGlyphMask32Mmx(x, y, h, dstSlot, pixel, w, srcStride, srcBits);
    }
    return DrawGlyphMask32(x, y, h, dstSlot, pixel, w, srcStride, srcBits);
}

int32_t DrawGlyphMask(int32_t x, int32_t y, int32_t h, int32_t dstSlot, int32_t colourCode,
                      int32_t w, int32_t srcStride, const uint8_t* srcBits) {
    // The colour code is clamped before it indexes the table, and the row's bytes go to the
    // conversion in the order 2, 1, 0.
    const uint8_t* c = gGlyphColors[ClampTextColour(colourCode)];
    uint32_t pixel = ConvertRgbToPixel(gDisplay.pixelFormat, c[2], c[1], c[0]);
    return DrawGlyphMaskPixel(x, y, h, dstSlot, pixel, w, srcStride, srcBits);
}
