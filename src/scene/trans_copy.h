// The direct copy the band kernels share (internal to the transition
// kernels): the destination and the new scene, the old scene copied in, and
// runs of new pixels clipped to both surfaces.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gfx/surface.h"

struct TransCopy {
    Surface* dst;
    const Surface* src; // the new scene
    int32_t bytes;      // per pixel
    int32_t width;      // W and H: the destination's size
    int32_t height;
    int32_t clipW; // the area both the destination and the new scene hold
    int32_t clipH;
};

// Takes the destination and the new scene, and copies the old scene in when
// it has a surface. 0 when the destination or the new scene is missing or
// the depths differ (nothing drawn).
int BeginTransCopy(int32_t dstSlot, int32_t newSlot, int32_t oldSlot, TransCopy* c);

// Columns x0 .. x1 - 1 of row y are new (clipped).
inline void CopyTransRun(const TransCopy& c, int32_t y, int32_t x0, int32_t x1) {
    if (y < 0 || y >= c.clipH) {
        return;
    }
    x0 = std::max(x0, 0);
    x1 = std::min(x1, c.clipW);
    if (x0 >= x1) {
        return;
    }
    memcpy(SurfacePixelAt(c.dst, x0, y), SurfacePixelAt(c.src, x0, y), size_t(x1 - x0) * c.bytes);
}

// Rows y0 .. y1 - 1 are new (clipped).
inline void CopyTransRows(const TransCopy& c, int32_t y0, int32_t y1) {
    y0 = std::max(y0, 0);
    y1 = std::min(y1, c.clipH);
    for (int32_t y = y0; y < y1; ++y) {
        CopyTransRun(c, y, 0, c.clipW);
    }
}

// Rows y0 .. y1 - 1 take the new scene's pixels where the byte mask (one
// byte per byte of a row, 0xFF or 0, starting at column 0) is set. A mask
// that starts shift pixels into a wider pattern serves rows whose pattern
// moves. The packed loop (SSE2) selects 16 bytes a step; both give the same
// pixels.
void SelectTransRows(const TransCopy& c, int32_t y0, int32_t y1, const uint8_t* mask,
                     int32_t rowShift, int32_t packed);

inline int32_t ClampStep(int32_t p, int32_t lo, int32_t hi) {
    return p < lo ? lo : p > hi ? hi : p;
}

// The zoom rectangle for q (0..32) in a w x h picture:
// {(w >> 6) q, t, w - (w >> 6) q, h - t} with t = h q / 64.
SlotRect GetZoomRect(int32_t w, int32_t h, int32_t q);
