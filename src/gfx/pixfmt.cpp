/*
 * Derives each channel's shift and loss from a surface's reported masks, and builds the paired
 * 64-bit masks the packed kernels load. gMmxMasks is the one writable copy; view::gMmxMasks is a
 * const reference to it. SetMmxChannelMasks copies from gDisplay, so it needs gDisplay.pixelFormat
 * and gDisplay.bpp set first.
 */
#include "gfx/pixfmt.h"

#include "gfx/display.h"
#include "gfx/surface.h"
#include "gfx/gfx_blocks.h"

MmxChannelMasks gMmxMasks;
const MmxChannelMasks& view::gMmxMasks = ::gMmxMasks;

namespace {

// An empty mask gives shift 0 rather than calling ctz on zero.
uint8_t TrailingZeros(uint32_t m) {
    return m ? uint8_t(__builtin_ctz(m)) : 0;
}

} // namespace

int ReadPixelFormat32(const Surface* surface, PixelFormatInfo* info) {
    if (!surface || (surface->format.bpp != 24 && surface->format.bpp != 32)) {
        return 0;
    }
    const SurfaceFormat& f = surface->format;
    info->redMask = f.redMask;
    info->greenMask = f.greenMask;
    info->blueMask = f.blueMask;
    info->redShift = TrailingZeros(f.redMask);
    info->greenShift = TrailingZeros(f.greenMask);
    info->blueShift = TrailingZeros(f.blueMask);
    // At these depths values are placed without dropping low bits.
    info->redLoss = info->greenLoss = info->blueLoss = 0;
    return 1;
}

int ReadPixelFormat16(const Surface* surface, PixelFormatInfo* info) {
    if (!surface || surface->format.bpp != 16) {
        return 0;
    }
    const SurfaceFormat& f = surface->format;
    // Masks are cut to 16 bits before doubling: red 0xF800 becomes 0xF800F800, shift 11, a 5-bit
    // field, loss 3; green 0x07E0 has a 6-bit field, loss 2.
    const uint32_t masks[3] = {f.redMask & 0xFFFF, f.greenMask & 0xFFFF, f.blueMask & 0xFFFF};
    uint32_t* doubled[3] = {&info->redMask, &info->greenMask, &info->blueMask};
    uint8_t* shifts[3] = {&info->redShift, &info->greenShift, &info->blueShift};
    uint8_t* losses[3] = {&info->redLoss, &info->greenLoss, &info->blueLoss};
    for (int c = 0; c < 3; ++c) {
        uint32_t m = masks[c];
        *doubled[c] = m * 0x10001u;
        *shifts[c] = TrailingZeros(m);
        // A 5-bit field drops 3 bits of an 8-bit value; any other drops 2.
        *losses[c] = (m >> *shifts[c]) == 31 ? 3 : 2;
    }
    return 1;
}

void BuildMmxChannelMasks(const PixelFormatInfo& info, int32_t bpp, MmxChannelMasks* masks) {
    int lane = bpp == 24 ? 24 : 32;
    // At 24 bits a red mask 0xFF0000 becomes 0x0000FF0000FF0000, the second copy three bytes up.
    masks->red = uint64_t(info.redMask) | uint64_t(info.redMask) << lane;
    masks->green = uint64_t(info.greenMask) | uint64_t(info.greenMask) << lane;
    masks->blue = uint64_t(info.blueMask) | uint64_t(info.blueMask) << lane;
}

void SetMmxChannelMasks() {
    BuildMmxChannelMasks(gDisplay.pixelFormat, gDisplay.bpp, &gMmxMasks);
}
