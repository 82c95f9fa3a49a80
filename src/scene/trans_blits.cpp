// The blit kernels (kinds 5, 6, 10, 15 and 17..20): rectangles of the new or
// old scene blitted (or stretched) over a prepared destination, and the graded
// lines and growing squares blended with BlendSurface.
#include <algorithm>

#include "gfx/blend.h"
#include "gfx/slots.h"
#include "gfx/stretch.h"
#include "scene/trans_copy.h"
#include "scene/trans_kernels.h"

namespace {

constexpr int32_t kCell = 40; // kind 6
constexpr int32_t kGrowSteps = 40;
constexpr int32_t kPinwheelSteps = 128;
constexpr int32_t kPinwheelShift = 8; // dx = (W >> 8) p, dy = (H >> 8) p
constexpr int32_t kCheckerW = 80, kCheckerH = 60;
constexpr int32_t kCheckerSteps = 120;
constexpr int32_t kZoomShift = 6; // the zoom rectangle steps by W >> 6 and H / 64

Surface* SlotOrNull(int32_t slot) {
    return slot >= 0 ? GetSlotSurface(slot) : nullptr;
}

// The destination's size; 0 when it is missing.
int DestinationSize(int32_t dst, int32_t* w, int32_t* h) {
    return dst >= 0 && GetSurfaceSize(dst, w, h);
}

// Copies the old (or new) scene into the destination over the area both
// hold; 0 when either is missing.
int CopyWhole(int32_t dst, int32_t src) {
    return CopySurfaceArea(SlotOrNull(dst), SlotOrNull(src));
}

// One line of a soft sweep: the new scene at old weight alpha.
void BlendSweepLine(int32_t dst, int32_t newScene, int32_t oldScene, int32_t x, int32_t y,
                    int32_t w, int32_t h, uint32_t alpha) {
    BlendSurface({w, h}, {x, y}, {x, y}, dst, newScene, oldScene, {x, y}, alpha, nullptr, 0);
}

// The old scene copied in, then the rectangle of the new scene; 0 when the
// destination or the new scene is missing.
int PrepareSweep(int32_t dst, int32_t newScene, int32_t oldScene, int32_t* w, int32_t* h) {
    if (!DestinationSize(dst, w, h) || !SlotOrNull(newScene)) {
        return 0;
    }
    CopyWhole(dst, oldScene);
    return 1;
}

} // namespace

SlotRect GetZoomRect(int32_t w, int32_t h, int32_t q) {
    int32_t x = (w >> kZoomShift) * q;
    int32_t t = int32_t(int64_t(h) * q / (1 << kZoomShift));
    return {x, t, w - x, h - t};
}

int DrawZoomOutNew(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    int32_t w, h;
    if (!DestinationSize(dst, &w, &h) || !SlotOrNull(newScene)) {
        return 0;
    }
    int32_t q = TRANS_ZOOM_STEPS - ClampStep(p, 0, TRANS_ZOOM_STEPS);
    if (BltSlot(dst, {0, 0, w, h}, newScene, GetZoomRect(w, h, q))) {
        return 1;
    }
    BltSlot(dst, {0, 0, w, h}, oldScene, {0, 0, w, h});
    return 0;
}

int DrawGrowSquares(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    int32_t w, h;
    if (!DestinationSize(dst, &w, &h) || !SlotOrNull(newScene) || !SlotOrNull(oldScene)) {
        return 0;
    }
    if (!BltSlot(dst, {0, 0, w, h}, oldScene, {0, 0, w, h})) {
        return 0;
    }
    p = ClampStep(p, 0, kGrowSteps);
    for (int32_t r = 0; r < h / kCell; ++r) {
        for (int32_t c = 0; c < w / kCell; ++c) {
            int32_t a = std::min(p + r + c, kCell);
            if (a == 0) {
                continue;
            }
            // 256 - trunc(6.4 a); the blend limits 256 to 255.
            uint32_t alpha = uint32_t(256 - a * 64 / 10);
            BlendPos at{kCell * c, kCell * r};
            if (alpha == 0) {
                // A full square at weight 0 is the new scene as it stands.
                SlotRect square{at.x, at.y, at.x + a, at.y + a};
                BltSlot(dst, square, newScene, square);
                continue;
            }
            BlendSurface({a, a}, at, at, dst, newScene, oldScene, at, alpha, nullptr, 0);
        }
    }
    return 1;
}

int DrawPinwheel(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    int32_t w, h;
    if (!DestinationSize(dst, &w, &h) || !SlotOrNull(newScene) || !SlotOrNull(oldScene)) {
        return 0;
    }
    CopyWhole(dst, newScene);
    p = ClampStep(p, 0, kPinwheelSteps);
    int32_t hw = w / 2, hh = h / 2;
    int32_t dy = (h >> kPinwheelShift) * p, dx = (w >> kPinwheelShift) * p;
    const SlotRect parts[4] = {
        {0, 0, hw, hh - dy}, {hw + dx, 0, w, hh}, {0, hh, hw - dx, h}, {hw, hh + dy, w, h}};
    for (const SlotRect& r : parts) {
        BltSlot(dst, r, oldScene, r); // an empty or outside part draws nothing
    }
    return 1;
}

int DrawCheckerFill(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    int32_t w, h;
    if (!PrepareSweep(dst, newScene, oldScene, &w, &h)) {
        return 0;
    }
    p = ClampStep(p, 0, kCheckerSteps);
    int32_t q = std::min(p, kCheckerH);
    for (int32_t r = 0; r < h / kCheckerH; ++r) {
        for (int32_t c = 0; c < w / kCheckerW; ++c) {
            int32_t x = kCheckerW * c, y = kCheckerH * r;
            SlotRect rect;
            if ((r + c) % 2 == 0) {
                rect = {x, y + kCheckerH - q, x + kCheckerW, y + kCheckerH};
            } else {
                rect = {x, y, x + kCheckerW, y + std::max(p - kCheckerH, 0)};
            }
            BltSlot(dst, rect, newScene, rect);
        }
    }
    return 1;
}

int DrawSoftSweepDown(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    int32_t w, h;
    if (!PrepareSweep(dst, newScene, oldScene, &w, &h)) {
        return 0;
    }
    p = ClampStep(p, 0, h);
    SlotRect r{0, 0, w, p};
    BltSlot(dst, r, newScene, r);
    for (int32_t i = 0; i < TRANS_SWEEP_LINES && p + i < h; ++i) {
        BlendSweepLine(dst, newScene, oldScene, 0, p + i, w, 1, uint32_t(TRANS_SWEEP_ALPHA * i));
    }
    return 1;
}

int DrawSoftSweepUp(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    int32_t w, h;
    if (!PrepareSweep(dst, newScene, oldScene, &w, &h)) {
        return 0;
    }
    p = ClampStep(p, 0, h);
    SlotRect r{0, h - p, w, h};
    BltSlot(dst, r, newScene, r);
    for (int32_t i = 0; i < TRANS_SWEEP_LINES && h - p - i >= 0; ++i) {
        BlendSweepLine(dst, newScene, oldScene, 0, h - p - i, w, 1,
                       uint32_t(TRANS_SWEEP_ALPHA * i));
    }
    return 1;
}

int DrawSoftSweepRight(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    int32_t w, h;
    if (!PrepareSweep(dst, newScene, oldScene, &w, &h)) {
        return 0;
    }
    p = ClampStep(p, 0, w);
    SlotRect r{0, 0, p, h};
    BltSlot(dst, r, newScene, r);
    for (int32_t i = 0; i < TRANS_SWEEP_LINES && p + i < w; ++i) {
        BlendSweepLine(dst, newScene, oldScene, p + i, 0, 1, h, uint32_t(TRANS_SWEEP_ALPHA * i));
    }
    return 1;
}

int DrawSoftSweepLeft(int32_t dst, int32_t newScene, int32_t oldScene, int32_t p) {
    int32_t w, h;
    if (!PrepareSweep(dst, newScene, oldScene, &w, &h)) {
        return 0;
    }
    p = ClampStep(p, 0, w);
    SlotRect r{w - p, 0, w, h};
    BltSlot(dst, r, newScene, r);
    for (int32_t i = 0; i < TRANS_SWEEP_LINES && w - p - i >= 0; ++i) {
        BlendSweepLine(dst, newScene, oldScene, w - p - i, 0, 1, h,
                       uint32_t(TRANS_SWEEP_ALPHA * i));
    }
    return 1;
}
