// Drawing helpers the kit's picture sets share: 24-bit pictures and byte
// masks made from a function of the pixel position.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/qip.h"

namespace kit {

// A 24-bit image at (x, y) from a colour function fn(i, j) returning 0xRRGGBB.
template <typename Fn>
QipImageSource DrawPicture(uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t keyed, Fn fn) {
    QipImageSource img;
    img.width = w;
    img.height = h;
    img.x = x;
    img.y = y;
    img.keyed = keyed;
    size_t n = size_t(w) * h;
    img.pixels.resize(3 * n);
    for (uint32_t j = 0; j < h; ++j) {
        for (uint32_t i = 0; i < w; ++i) {
            uint32_t rgb = fn(int32_t(i), int32_t(j));
            size_t k = size_t(j) * w + i;
            img.pixels[k] = uint8_t(rgb);
            img.pixels[n + k] = uint8_t(rgb >> 8);
            img.pixels[2 * n + k] = uint8_t(rgb >> 16);
        }
    }
    return img;
}

// A one-colour picture.
inline QipImageSource DrawSolid(uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t rgb) {
    return DrawPicture(w, h, x, y, 0, [rgb](int32_t, int32_t) { return rgb; });
}

// A mask of w x h bytes from fn(i, j).
template <typename Fn> QipImageSource DrawMask(uint32_t w, uint32_t h, Fn fn) {
    QipImageSource m;
    m.width = w;
    m.height = h;
    m.pixels.resize(size_t(w) * h);
    for (uint32_t j = 0; j < h; ++j) {
        for (uint32_t i = 0; i < w; ++i) {
            m.pixels[size_t(j) * w + i] = uint8_t(fn(int32_t(i), int32_t(j)));
        }
    }
    return m;
}

} // namespace kit
