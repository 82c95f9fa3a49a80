// A headless display at a chosen depth for the drawing tests, and small
// helpers to make and read pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/display.h"
#include "gfx/slots.h"
#include "platform/plat.h"
#include "base/wnd_handle.h"
#include "gfx/gfx_blocks.h"
#include "kit/blend_ref.h"

namespace gfxtest {

// Restarts the headless layer with TESSIVON_DEPTH = depth (15, 16, 24, 32)
// and the given input file (none when empty), and sets up the windowed
// display (800 x 600).
inline void OpenDisplay(int depth, const std::string& input = "") {
    ReleaseDisplay();
    PlatShutdown();
    setenv("TESSIVON_PLATFORM", "headless", 1);
    setenv("TESSIVON_DEPTH", std::to_string(depth).c_str(), 1);
    if (input.empty()) {
        unsetenv("TESSIVON_INPUT");
    } else {
        setenv("TESSIVON_INPUT", input.c_str(), 1);
    }
    ASSERT_EQ(PlatInit(), 1);
    ASSERT_EQ(InitWindowedDisplay(WND_MAIN, 0), 1);
}

inline void CloseDisplay() {
    ReleaseDisplay();
    ClearSlotTables();
    PlatShutdown();
    unsetenv("TESSIVON_DEPTH");
    unsetenv("TESSIVON_INPUT");
}

// Three planes (blue, green, red) of a w x h picture from a colour function.
template <typename Fn> std::vector<uint8_t> MakePlanes(int w, int h, Fn colour) {
    std::vector<uint8_t> p(size_t(3) * w * h);
    size_t n = size_t(w) * h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t rgb = colour(x, y); // 0xRRGGBB
            size_t i = size_t(y) * w + x;
            p[i] = uint8_t(rgb);
            p[n + i] = uint8_t(rgb >> 8);
            p[2 * n + i] = uint8_t(rgb >> 16);
        }
    }
    return p;
}

// The slot's pixels as 0xRRGGBB by the display's read-back rule.
inline uint32_t PixelRgb(int32_t slot, int x, int y) {
    Surface* s = GetSlotSurface(slot);
    uint8_t r, g, b;
    ConvertPixelToRgb(gDisplay.pixelFormat, ReadSurfacePixel(s, x, y), &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// The slot's whole picture as 8-bit R, G, B by the same rule.
inline kit::RgbImage SlotRgb(int32_t slot) {
    int32_t w = 0, h = 0;
    GetSurfaceSize(slot, &w, &h);
    kit::RgbImage out;
    out.width = uint32_t(w);
    out.height = uint32_t(h);
    out.rgb.resize(size_t(w) * h * 3);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            uint32_t rgb = PixelRgb(slot, x, y);
            uint8_t* p = &out.rgb[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(rgb >> 16), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb);
        }
    }
    return out;
}

// A slot of w x h filled with a distinct colour per pixel (index of the pixel).
inline void MakeNumberedSlot(int32_t slot, int w, int h) {
    ASSERT_EQ(CreateSlot(slot, w, h), 1);
    Surface* s = GetSlotSurface(slot);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            WriteSurfacePixel(s, x, y, uint32_t(y * w + x + 1) & 0x7FFF);
        }
    }
}

inline std::vector<uint32_t> SlotPixels(int32_t slot) {
    Surface* s = GetSlotSurface(slot);
    std::vector<uint32_t> out;
    for (int y = 0; y < s->height; ++y) {
        for (int x = 0; x < s->width; ++x) {
            out.push_back(ReadSurfacePixel(s, x, y));
        }
    }
    return out;
}

} // namespace gfxtest
