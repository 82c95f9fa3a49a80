// Surfaces: pictures in memory the engine owns, in the display's pixel format
// (32 bpp bytes B, G, R, X; 24 bpp B, G, R; 16 bpp 5-6-5 or 5-5-5).
//
// Rows are pitch bytes apart, pitch a multiple of 16, and the buffer has 16
// spare bytes after the last row, so a 16-byte vector load that starts at any
// pixel of the surface never leaves the buffer. Blits and fills never read or
// write outside a surface: a rectangle that leaves its surface is refused and
// nothing is drawn.
#pragma once

#include <cstdint>

struct SlotRect {
    int32_t left, top, right, bottom; // right and bottom exclusive
};

struct SurfaceFormat {
    int32_t bpp; // 16, 24 or 32
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
};

struct Surface {
    uint8_t* pixels; // the top-left pixel, 16-byte aligned
    int32_t width;
    int32_t height;
    int32_t pitch; // bytes from one row to the next
    SurfaceFormat format;
    uint32_t colorKey; // the source colour key (skipped by keyed copies)
    int32_t lost;      // 1 when the picture was lost and must be restored
};

constexpr int32_t SURFACE_MAX_SIDE = 16384;
// BltFastSurface flag: skip source pixels equal to the source's colour key.
constexpr uint32_t BLTFAST_SRCCOLORKEY = 1;

// A new surface of width x height (1..SURFACE_MAX_SIDE each), all bytes 0;
// NULL for a bad size, depth or when memory runs out.
Surface* CreateSurface(int32_t width, int32_t height, const SurfaceFormat& format);
void DestroySurface(Surface* surface);
// Bytes per pixel of the surface's format.
inline int32_t SurfaceBytesPerPixel(const Surface* s) {
    return s->format.bpp / 8;
}
// The address of pixel (x, y); the caller keeps x, y inside the surface.
inline uint8_t* SurfacePixelAt(const Surface* s, int32_t x, int32_t y) {
    return s->pixels + int64_t(y) * s->pitch + int64_t(x) * SurfaceBytesPerPixel(s);
}
uint32_t ReadSurfacePixel(const Surface* s, int32_t x, int32_t y);
void WriteSurfacePixel(Surface* s, int32_t x, int32_t y, uint32_t pixel);

// 1 when r is not empty and lies inside the surface.
int IsRectInSurface(const Surface* s, const SlotRect& r);
// Fills r (the whole surface when r is NULL) with a pixel value. 0 when the
// rectangle leaves the surface or is empty.
int FillSurfaceRect(Surface* s, const SlotRect* r, uint32_t pixel);
// Copies rectangle srcRect of src to (x, y) of dst, skipping source pixels
// equal to the source's colour key when flags has BLTFAST_SRCCOLORKEY. Both
// rectangles must be non-empty and inside their surfaces, else nothing is
// drawn and the result is 0. Within one surface the copy behaves like
// memmove: the result is as if the source were read whole first.
int BltFastSurface(Surface* dst, int32_t x, int32_t y, const Surface* src, const SlotRect& srcRect,
                   uint32_t flags);
