// The dither (kind 8) and its row routines. A routine copies a pattern of
// pixels of one row that repeats every four pixels; the packed loops select
// whole 16-byte blocks through a byte mask of that pattern (SSE2), the plain
// ones copy pixel by pixel, with the same result.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gfx/display.h"
#include "scene/trans_copy.h"
#include "scene/trans_kernels.h"

namespace {

constexpr int32_t kPattern = 4;      // pixels after which a row pattern repeats
constexpr int32_t kDitherStages = 8; // 0..7
constexpr int32_t kDitherSteps = 16;

enum RowRoutine { ROW_NONE, ROW_EVERY4, ROW_EVERY2, ROW_THREE_OF_FOUR, ROW_FROM };

// Rows of class 1 and 3, and of class 0 and 2, by stage.
constexpr RowRoutine kOddRows[kDitherStages] = {ROW_NONE,          ROW_NONE,   ROW_EVERY4,
                                                ROW_EVERY2,        ROW_EVERY2, ROW_THREE_OF_FOUR,
                                                ROW_THREE_OF_FOUR, ROW_FROM};
constexpr RowRoutine kEvenRows[kDitherStages] = {ROW_NONE,   ROW_EVERY4,        ROW_EVERY2,
                                                 ROW_EVERY2, ROW_THREE_OF_FOUR, ROW_THREE_OF_FOUR,
                                                 ROW_FROM,   ROW_FROM};
// The offset of each row class by stage.
constexpr int32_t kRowOffset[kPattern][kDitherStages] = {{0, 0, 0, 0, 0, 0, 0, 0},
                                                         {0, 0, 0, 1, 1, 1, 1, 1},
                                                         {0, 2, 0, 0, 0, 0, 0, 0},
                                                         {0, 0, 0, 3, 1, 1, 1, 1}};

// Whether the routine copies the pixel at distance d (0..3, modulo 4) from o.
int IsPicked(RowRoutine r, int32_t d) {
    switch (r) {
    case ROW_EVERY4:
        return d == 0;
    case ROW_EVERY2:
        return d % 2 == 0;
    case ROW_THREE_OF_FOUR:
        return d != kPattern - 1;
    default:
        return 0;
    }
}

void CopyPixelsPicked(uint8_t* dst, const uint8_t* src, int32_t from, int32_t to, int32_t o,
                      int32_t bytes, RowRoutine r) {
    for (int32_t x = std::max(from, o); x < to; ++x) {
        if (IsPicked(r, (x - o) % kPattern)) {
            memcpy(dst + size_t(x) * bytes, src + size_t(x) * bytes, size_t(bytes));
        }
    }
}

void CopyRowPattern(uint8_t* dst, const uint8_t* src, int32_t w, int32_t o, int32_t bytes,
                    int32_t plain, RowRoutine r) {
    if ((bytes != 2 && bytes != 3 && bytes != 4) || o < 0) {
        return;
    }
    int32_t x = 0;
#if defined(__SSE2__)
    if (!plain) {
        // The first pixels up to a multiple of four at or after o one by one,
        // then blocks of 16 bytes (48 at 3 bytes per pixel: 16 pixels).
        int32_t start = std::min(w, (o + kPattern - 1) / kPattern * kPattern);
        CopyPixelsPicked(dst, src, 0, start, o, bytes, r);
        x = start;
        int32_t blockBytes = bytes == 3 ? 48 : 16;
        int32_t block = blockBytes / bytes;
        alignas(16) uint8_t mask[48];
        for (int32_t i = 0; i < block; ++i) {
            memset(mask + i * bytes, IsPicked(r, (start + i - o) % kPattern) ? 0xFF : 0,
                   size_t(bytes));
        }
        for (; x + block <= w; x += block) {
            for (int32_t v = 0; v < blockBytes; v += 16) {
                __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(mask + v));
                __m128i* d = reinterpret_cast<__m128i*>(dst + size_t(x) * bytes + v);
                __m128i s =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(x) * bytes + v));
                __m128i old = _mm_loadu_si128(d);
                _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(m, s), _mm_andnot_si128(m, old)));
            }
        }
    }
#else
    (void)plain;
#endif
    CopyPixelsPicked(dst, src, x, w, o, bytes, r);
}

void RunRowRoutine(RowRoutine r, uint8_t* dst, const uint8_t* src, int32_t w, int32_t o,
                   int32_t bytes, int32_t plain) {
    switch (r) {
    case ROW_EVERY4:
        CopyRowEvery4(dst, src, w, o, bytes, plain);
        break;
    case ROW_EVERY2:
        CopyRowEvery2(dst, src, w, o, bytes, plain);
        break;
    case ROW_THREE_OF_FOUR:
        CopyRowThreeOfFour(dst, src, w, o, bytes, plain);
        break;
    case ROW_FROM:
        CopyRowFrom(dst, src, w, o, bytes);
        break;
    default:
        break;
    }
}

} // namespace

void CopyRowEvery4(uint8_t* dst, const uint8_t* src, int32_t w, int32_t o, int32_t bytes,
                   int32_t plain) {
    CopyRowPattern(dst, src, w, o, bytes, plain, ROW_EVERY4);
}

void CopyRowEvery2(uint8_t* dst, const uint8_t* src, int32_t w, int32_t o, int32_t bytes,
                   int32_t plain) {
    CopyRowPattern(dst, src, w, o, bytes, plain, ROW_EVERY2);
}

void CopyRowThreeOfFour(uint8_t* dst, const uint8_t* src, int32_t w, int32_t o, int32_t bytes,
                        int32_t plain) {
    CopyRowPattern(dst, src, w, o, bytes, plain, ROW_THREE_OF_FOUR);
}

void CopyRowFrom(uint8_t* dst, const uint8_t* src, int32_t w, int32_t o, int32_t bytes) {
    if (o < 0 || o >= w) {
        return;
    }
    memcpy(dst + size_t(o) * bytes, src + size_t(o) * bytes, size_t(w - o) * bytes);
}

int DrawDither(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    TransCopy c;
    if (!BeginTransCopy(dst, newScene, oldScene, &c)) {
        return 0;
    }
    p = ClampStep(p, 0, kDitherSteps);
    int32_t stage = p == 0 ? 0 : (p - 1) / 2;
    int32_t plain = view::gDisplay.mmx ? 0 : 1;
    for (int32_t y = 0; y < c.clipH; ++y) {
        int32_t cls = y % kPattern;
        RowRoutine r = cls % 2 == 0 ? kEvenRows[stage] : kOddRows[stage];
        RunRowRoutine(r, SurfacePixelAt(c.dst, 0, y), SurfacePixelAt(c.src, 0, y), c.clipW,
                      kRowOffset[cls][stage], c.bytes, plain);
    }
    return 1;
}
