/*
 * Makes save thumbnails. The slot is shrunk into a temporary surface with ScaleSurface, then each
 * pixel is split into blue, green and red bytes in one malloc'd block, which the caller releases
 * with FreeThumbnail.
 */
#include "gfx/thumb.h"

#include <cstdlib>

#include "gfx/display.h"
#include "gfx/scale.h"
#include "gfx/gfx_blocks.h"
#include "base/cfg.h"

// Truncated: 800 x 600 gives 128 x 96, and a side under 7 gives 0.
void GetThumbnailSize(uint32_t width, uint32_t height, int32_t* w, int32_t* h) {
    *w = int32_t(double(width) * THUMB_SCALE);
    *h = int32_t(double(height) * THUMB_SCALE);
}

int CaptureThumbnail(int32_t slot, ThumbnailPlanes* out) {
    *out = nullptr;
    // Read straight from the slot table, not through GetSlotSurface, so it is not counted as a
    // write.
    Surface* s = slot >= 0 && slot < SLOT_COUNT ? gDisplay.slot[slot] : nullptr;
    if (!s) {
        return 0;
    }
    int32_t w, h;
    GetThumbnailSize(uint32_t(s->width), uint32_t(s->height), &w, &h);
    Surface* small = CreateSurface(w, h, s->format); // fails for a side of 0
    if (!small) {
        return 0;
    }
    SlotRect all{0, 0, s->width, s->height}, into{0, 0, w, h};
    // The last-but-one argument is 1 (filtered) only when UseFilt is on.
    ScaleSurface(all, small, s, into, nullptr, nullptr, GetUseFilt() ? 1 : 0, 0);
    size_t plane = size_t(w) * size_t(h);
    uint8_t* block = static_cast<uint8_t*>(malloc(3 * plane));
    if (!block) {
        DestroySurface(small);
        return 0;
    }
    const PixelFormatInfo& f = gDisplay.pixelFormat;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            size_t i = size_t(y) * size_t(w) + size_t(x);
            uint8_t r, g, b;
            ConvertPixelToRgb(f, ReadSurfacePixel(small, x, y), &r, &g, &b);
            block[i] = b;
            block[plane + i] = g;
            block[2 * plane + i] = r;
        }
    }
    // The small surface is destroyed on both the failure and the success path.
    DestroySurface(small);
    *out = block;
    return 1;
}

void FreeThumbnail(ThumbnailPlanes* planes) {
    free(*planes);
    *planes = nullptr;
}
