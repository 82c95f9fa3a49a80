// The rectangle arithmetic the scene composition (layers.cpp) and the layers'
// moves and zooms (layer_motion.cpp) share. Private to scene/.
#pragma once

#include <cstdint>

#include "base/consts.h"
#include "gfx/surface.h"

// Keeps scaled coordinates well inside 32 bits whatever the factor.
constexpr double COORD_LIMIT = 1.0e9;

// The whole game screen.
inline constexpr SlotRect kScreenRect = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};

// The width and height of r (negative when r is inverted).
inline int32_t RectWidth(const SlotRect& r) {
    return r.right - r.left;
}
inline int32_t RectHeight(const SlotRect& r) {
    return r.bottom - r.top;
}

// v truncated towards 0 and held inside +-COORD_LIMIT; NaN gives -COORD_LIMIT.
inline int32_t ClampCoord(double v) {
    if (!(v > -COORD_LIMIT)) { // also NaN
        return static_cast<int32_t>(-COORD_LIMIT);
    }
    if (v > COORD_LIMIT) {
        return static_cast<int32_t>(COORD_LIMIT);
    }
    return static_cast<int32_t>(v);
}

// Intersection of a and b into *out; 0 (and *out all 0) when it is empty.
inline int IntersectRects(const SlotRect& a, const SlotRect& b, SlotRect* out) {
    SlotRect r = {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                  a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (r.left >= r.right || r.top >= r.bottom) {
        *out = {0, 0, 0, 0};
        return 0;
    }
    *out = r;
    return 1;
}
