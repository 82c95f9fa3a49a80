#include "gfx/surface.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int32_t kRowAlign = 16;
constexpr int32_t kSpareBytes = 16;

uint32_t PixelMask(const SurfaceFormat& f) {
    return f.bpp == 16 ? 0xFFFFu : f.bpp == 24 ? 0xFFFFFFu : 0xFFFFFFFFu;
}

// The bits a colour-key comparison looks at: the three channel fields.
uint32_t KeyMask(const SurfaceFormat& f) {
    return (f.redMask | f.greenMask | f.blueMask) & PixelMask(f);
}

uint32_t LoadPixel(const uint8_t* p, int32_t bytes) {
    uint32_t v = 0;
    memcpy(&v, p, size_t(bytes)); // little-endian: the low bytes hold the pixel
    return v;
}

void StorePixel(uint8_t* p, int32_t bytes, uint32_t v) {
    memcpy(p, &v, size_t(bytes));
}

} // namespace

Surface* CreateSurface(int32_t width, int32_t height, const SurfaceFormat& format) {
    if (width <= 0 || height <= 0 || width > SURFACE_MAX_SIDE || height > SURFACE_MAX_SIDE) {
        return nullptr;
    }
    if (format.bpp != 16 && format.bpp != 24 && format.bpp != 32) {
        return nullptr;
    }
    int32_t row = width * (format.bpp / 8);
    int32_t pitch = (row + kRowAlign - 1) / kRowAlign * kRowAlign;
    size_t bytes = size_t(pitch) * size_t(height) + kSpareBytes;
    // calloc's blocks are aligned for any type, so rows start kRowAlign-aligned;
    // a large block comes zeroed from the system, and its pages are only
    // touched when the surface is drawn (a new surface is black).
    static_assert(kRowAlign <= alignof(std::max_align_t));
    void* mem = calloc(1, (bytes + kRowAlign - 1) / kRowAlign * kRowAlign);
    if (!mem) {
        return nullptr;
    }
    Surface* s = new (std::nothrow) Surface{};
    if (!s) {
        free(mem);
        return nullptr;
    }
    s->pixels = static_cast<uint8_t*>(mem);
    s->width = width;
    s->height = height;
    s->pitch = pitch;
    s->format = format;
    return s;
}

void DestroySurface(Surface* surface) {
    if (!surface) {
        return;
    }
    free(surface->pixels);
    delete surface;
}

uint32_t ReadSurfacePixel(const Surface* s, int32_t x, int32_t y) {
    return LoadPixel(SurfacePixelAt(s, x, y), SurfaceBytesPerPixel(s));
}

void WriteSurfacePixel(Surface* s, int32_t x, int32_t y, uint32_t pixel) {
    StorePixel(SurfacePixelAt(s, x, y), SurfaceBytesPerPixel(s), pixel);
}

int IsRectInSurface(const Surface* s, const SlotRect& r) {
    return s && r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= s->width && r.bottom <= s->height;
}

int FillSurfaceRect(Surface* s, const SlotRect* r, uint32_t pixel) {
    if (!s) {
        return 0;
    }
    SlotRect all{0, 0, s->width, s->height};
    const SlotRect& rect = r ? *r : all;
    if (!IsRectInSurface(s, rect)) {
        return 0;
    }
    int32_t bytes = SurfaceBytesPerPixel(s);
    pixel &= PixelMask(s->format);
    int32_t w = rect.right - rect.left;
    // One row is filled pixel by pixel, the others are copies of it.
    uint8_t* first = SurfacePixelAt(s, rect.left, rect.top);
    for (int32_t x = 0; x < w; ++x) {
        StorePixel(first + x * bytes, bytes, pixel);
    }
    for (int32_t y = rect.top + 1; y < rect.bottom; ++y) {
        memcpy(SurfacePixelAt(s, rect.left, y), first, size_t(w) * bytes);
    }
    return 1;
}

int BltFastSurface(Surface* dst, int32_t x, int32_t y, const Surface* src, const SlotRect& srcRect,
                   uint32_t flags) {
    if (!dst || !src || dst->format.bpp != src->format.bpp || !IsRectInSurface(src, srcRect)) {
        return 0;
    }
    int32_t w = srcRect.right - srcRect.left;
    int32_t h = srcRect.bottom - srcRect.top;
    // The destination rectangle, computed in 64 bits so a far position cannot wrap.
    if (x < 0 || y < 0 || int64_t(x) + w > dst->width || int64_t(y) + h > dst->height) {
        return 0;
    }
    // A rectangle copied onto itself is already there (keyed or not).
    if (dst == src && x == srcRect.left && y == srcRect.top) {
        return 1;
    }
    int32_t bytes = SurfaceBytesPerPixel(src);
    size_t rowBytes = size_t(w) * bytes;
    // Within one surface the source is taken whole first when the rectangles
    // overlap, so the copy behaves like memmove.
    std::vector<uint8_t> copy;
    const uint8_t* from = SurfacePixelAt(src, srcRect.left, srcRect.top);
    int64_t fromPitch = src->pitch;
    if (dst == src && x < srcRect.right && srcRect.left < x + w && y < srcRect.bottom &&
        srcRect.top < y + h) {
        copy.resize(rowBytes * h);
        for (int32_t r = 0; r < h; ++r) {
            memcpy(copy.data() + rowBytes * r, from + fromPitch * r, rowBytes);
        }
        from = copy.data();
        fromPitch = int64_t(rowBytes);
    }
    if (!(flags & BLTFAST_SRCCOLORKEY)) {
        for (int32_t r = 0; r < h; ++r) {
            memcpy(SurfacePixelAt(dst, x, y + r), from + fromPitch * r, rowBytes);
        }
        return 1;
    }
    uint32_t keyMask = KeyMask(src->format);
    uint32_t key = src->colorKey & keyMask;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* s = from + fromPitch * r;
        uint8_t* d = SurfacePixelAt(dst, x, y + r);
        for (int32_t c = 0; c < w; ++c, s += bytes, d += bytes) {
            uint32_t p = LoadPixel(s, bytes);
            if ((p & keyMask) != key) {
                StorePixel(d, bytes, p);
            }
        }
    }
    return 1;
}
