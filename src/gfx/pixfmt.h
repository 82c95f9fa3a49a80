// The display's pixel format and the two colour conversions every drawing
// routine uses.
//
// At 16 bits per pixel each channel mask is held twice (mask x 0x10001), so
// one 32-bit word covers the same field in two adjacent pixels; at 24 and 32
// bits per pixel the masks are as the surface reports them. loss is how many
// low bits of an 8-bit channel value the field drops; shift is the position
// of the field's lowest bit.
#pragma once

#include <cstdint>

struct Surface;

struct PixelFormatInfo {
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint8_t blueLoss;
    uint8_t greenLoss;
    uint8_t redLoss;
    uint8_t blueShift;
    uint8_t greenShift;
    uint8_t redShift;
};

// The channel masks laid out for the packed kernels: at 24 bits per pixel
// m | m << 24 (two 3-byte pixels at the start of an 8-byte load), otherwise
// m | m << 32. alpha is working storage of the packed blend kernels.
struct MmxChannelMasks {
    uint64_t red;
    uint64_t green;
    uint64_t blue;
    uint64_t alpha;
};
// Read-only view of gMmxMasks (gfx/gfx_blocks.h); written only by gfx/.
namespace view {
extern const MmxChannelMasks& gMmxMasks;
} // namespace view

// Fill info from a 16-bit surface (1), or from a 24- or 32-bit surface (1);
// 0, with info unchanged, when the surface has no such format.
int ReadPixelFormat16(const Surface* surface, PixelFormatInfo* info);
int ReadPixelFormat32(const Surface* surface, PixelFormatInfo* info);
// Builds gMmxMasks from the display's pixel format and depth.
void SetMmxChannelMasks();
// The same for a given format and depth.
void BuildMmxChannelMasks(const PixelFormatInfo& info, int32_t bpp, MmxChannelMasks* masks);

// Colour to pixel: the OR over the channels of ((value >> loss) << shift);
// low bits are dropped, not rounded, and no bit outside the fields is set.
inline uint32_t ConvertRgbToPixel(const PixelFormatInfo& f, uint32_t r, uint32_t g, uint32_t b) {
    return (((r & 0xFF) >> f.redLoss) << f.redShift) |
           (((g & 0xFF) >> f.greenLoss) << f.greenShift) |
           (((b & 0xFF) >> f.blueLoss) << f.blueShift);
}
// A Windows COLORREF 0x00BBGGRR.
inline uint32_t ConvertColorrefToPixel(const PixelFormatInfo& f, uint32_t colorref) {
    return ConvertRgbToPixel(f, colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}
// Pixel to colour: ((pixel & mask) >> shift) << loss, 8-bit values whose
// dropped low bits come back as zeros.
inline void ConvertPixelToRgb(const PixelFormatInfo& f, uint32_t pixel, uint8_t* r, uint8_t* g,
                              uint8_t* b) {
    *r = uint8_t(((pixel & f.redMask) >> f.redShift) << f.redLoss);
    *g = uint8_t(((pixel & f.greenMask) >> f.greenShift) << f.greenLoss);
    *b = uint8_t(((pixel & f.blueMask) >> f.blueShift) << f.blueLoss);
}
