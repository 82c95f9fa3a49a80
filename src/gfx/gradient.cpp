/*
 * Fills a slot rectangle with a vertical colour ramp, one single-row fill per row, and inverts the
 * bytes of a slot rectangle in place. Both get the surface through SlotSurface, which marks the
 * slot as written whole before testing the index, so a refused call still counts as a write.
 * Colours are carried between rows as whole bytes.
 */
#include "gfx/gradient.h"

#include <algorithm>
#include <cmath>

#include "base/consts.h"
#include "gfx/display.h"
#include "gfx/slots.h"
#include "gfx/gfx_blocks.h"

namespace {

// The ramp step is fixed point with 14 fraction bits.
constexpr double kFixOne = 16384.0;

// The surface to fill, counted as written whole.
Surface* SlotSurface(int32_t slot) {
    NoteSlotWrittenWhole(slot);
    return slot >= 0 && slot < SLOT_COUNT ? gDisplay.slot[slot] : nullptr;
}

} // namespace

int FillGradientRect(const uint8_t* colourA, const uint8_t* colourB, const SlotRect& rect,
                     int32_t slot, int32_t mirror) {
    Surface* s = SlotSurface(slot);
    int64_t h = int64_t(rect.bottom) - rect.top;
    if (!s || !colourA || !colourB || h == 0) {
        return 0;
    }
    int32_t step[3];
    for (int c = 0; c < 3; ++c) {
        // A step of 0 to 255 over 100 rows is trunc(2.55 x 16384) = 41779; each row adds it and
        // truncates, so the channel moves 2 per row (0, 2, ..., 198), losing the fraction every
        // time.
        step[c] = int32_t((double(colourB[c]) - double(colourA[c])) / double(h) * kFixOne);
        if (mirror) {
            step[c] *= 2;
        }
    }
    uint8_t colour[3] = {colourA[0], colourA[1], colourA[2]};
    const PixelFormatInfo& f = gDisplay.pixelFormat;
    // A negative height runs no row yet still returns 1.
    for (int64_t k = 0; k < h; ++k) {
        SlotRect row{rect.left, int32_t(rect.top + k), rect.right, int32_t(rect.top + k + 1)};
        // A row outside the slot is refused by the fill, as a blit would be.
        FillSurfaceRect(s, &row, ConvertRgbToPixel(f, colour[2], colour[1], colour[0]));
        // The update after row h / 2 and each later row subtracts: with h = 10, rows 0 to 5 rise
        // and rows 6 to 9 fall.
        int falling = mirror && k >= (h >> 1);
        for (int c = 0; c < 3; ++c) {
            double fixed = double(colour[c]) * kFixOne + (falling ? -step[c] : step[c]);
            double v = std::trunc(fixed / kFixOne);
            colour[c] = uint8_t(std::clamp(v, 0.0, 255.0)); // never wraps
        }
    }
    return 1;
}

int InvertSlotRect(int32_t slot, SlotRect* rect) {
    Surface* s = SlotSurface(slot);
    if (!s || !rect) {
        return 0;
    }
    // The caller's rect keeps only the screen clamp; the slot-size cut stays in the local r.
    rect->left = std::max(rect->left, 0);
    rect->top = std::max(rect->top, 0);
    rect->right = std::min(rect->right, SCREEN_WIDTH);
    rect->bottom = std::min(rect->bottom, SCREEN_HEIGHT);
    SlotRect r{rect->left, rect->top, std::min(rect->right, s->width),
               std::min(rect->bottom, s->height)};
    if (r.right <= r.left || r.bottom <= r.top) {
        return 0;
    }
    int32_t bytes = SurfaceBytesPerPixel(s);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint8_t* p = SurfacePixelAt(s, r.left, y);
        for (int32_t i = 0; i < (r.right - r.left) * bytes; ++i) {
            p[i] = uint8_t(~p[i]);
        }
    }
    return 1;
}
