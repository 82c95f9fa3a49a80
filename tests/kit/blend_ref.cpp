/*
 * Computes expected pictures by hand, from planar 24-bit images (blue plane, then green, then red,
 * each width x height) into interleaved red-green-blue buffers. Crops and part composites build
 * the starting picture. Masked blends, cross-fades and rule blends then apply BlendChannelRef with
 * alphas from MaskAlphaRef. TransStepRef gives the step a rule blend is taken at, and DiffRgb
 * compares the result with the engine's capture. Each function copies or clips rather than
 * failing, so a short buffer leaves black or unchanged pixels.
 */
#include "kit/blend_ref.h"

#include <cstdio>

namespace kit {

namespace {

// The size of one colour plane. Green starts this far into pixels, and red twice as far.
size_t Plane(const QipImageSource& image) {
    return size_t(image.width) * image.height;
}

} // namespace

RgbImage CropQip24(const QipImageSource& image, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    RgbImage out;
    out.width = w;
    out.height = h;
    out.rgb.assign(size_t(w) * h * 3, 0);
    size_t n = Plane(image);
    // Too few pixels for three planes: the window is returned all black rather than read past the
    // end.
    if (image.pixels.size() < 3 * n) {
        return out;
    }
    for (uint32_t j = 0; j < h; ++j) {
        for (uint32_t i = 0; i < w; ++i) {
            // The sums are taken in 64 bits so that an x or y near the 32-bit limit cannot wrap
            // back inside the image.
            uint64_t sx = uint64_t(x) + i, sy = uint64_t(y) + j;
            if (sx >= image.width || sy >= image.height) {
                continue;
            }
            // In a 4 x 2 image, n is 8. Pixel (1, 1) has k = 5, with blue at 5, green at 13 and
            // red at 21.
            size_t k = size_t(sy) * image.width + size_t(sx);
            uint8_t* p = &out.rgb[(size_t(j) * w + i) * 3];
            p[0] = image.pixels[2 * n + k];
            p[1] = image.pixels[n + k];
            p[2] = image.pixels[k];
        }
    }
    return out;
}

QipImageSource CompositeParts(const std::vector<QipImageSource>& images, uint32_t partMask) {
    if (images.empty()) {
        return {};
    }
    QipImageSource out = images[0];
    size_t n = Plane(out);
    // Bit k selects images[k + 1]. Lower bits are pasted first, so a higher part wins where two
    // overlap. Bits with no image behind them are skipped.
    for (uint32_t k = 0; k < 32; ++k) {
        if (!(partMask & (1u << k)) || k + 1 >= images.size()) {
            continue;
        }
        const QipImageSource& part = images[k + 1];
        size_t pn = Plane(part);
        for (uint32_t j = 0; j < part.height; ++j) {
            for (uint32_t i = 0; i < part.width; ++i) {
                uint64_t x = uint64_t(part.x) + i, y = uint64_t(part.y) + j;
                if (x >= out.width || y >= out.height) {
                    continue;
                }
                size_t s = size_t(j) * part.width + i;
                uint8_t b = part.pixels[s], g = part.pixels[pn + s], r = part.pixels[2 * pn + s];
                // Only exact pure green (b 0, g 255, r 0) is transparent in a keyed part; 0, 254,
                // 0 is still pasted.
                if (part.keyed && b == 0 && g == 255 && r == 0) {
                    continue;
                }
                size_t d = size_t(y) * out.width + size_t(x);
                out.pixels[d] = b;
                out.pixels[n + d] = g;
                out.pixels[2 * n + d] = r;
            }
        }
    }
    return out;
}

void BlendMaskedRef(RgbImage* under, const QipImageSource& picture, const QipImageSource& mask,
                    int32_t x, int32_t y) {
    size_t n = Plane(picture);
    // A mask of another size, or short planes, leaves under untouched.
    if (mask.width != picture.width || mask.height != picture.height || mask.pixels.size() < n ||
        picture.pixels.size() < 3 * n) {
        return;
    }
    for (uint32_t j = 0; j < picture.height; ++j) {
        for (uint32_t i = 0; i < picture.width; ++i) {
            int64_t dx = int64_t(x) + i, dy = int64_t(y) + j;
            // Destination coordinates are computed in 64 bits and may be negative, so a picture
            // placed partly off the left or top still draws its visible part.
            if (dx < 0 || dy < 0 || dx >= under->width || dy >= under->height) {
                continue;
            }
            size_t s = size_t(j) * picture.width + i;
            // A mask byte of 255 gives alpha 256, so (256a + 256b - 256a) / 256 = b exactly. A
            // byte of 0 keeps a. A byte of 127 gives alpha 128, so a = 0, b = 200 blends to 100.
            uint32_t alpha = MaskAlphaRef(mask.pixels[s]);
            uint8_t* p = &under->rgb[(size_t(dy) * under->width + size_t(dx)) * 3];
            p[0] = BlendChannelRef(p[0], picture.pixels[2 * n + s], alpha);
            p[1] = BlendChannelRef(p[1], picture.pixels[n + s], alpha);
            p[2] = BlendChannelRef(p[2], picture.pixels[s], alpha);
        }
    }
}

RgbImage CrossFadeRef(const RgbImage& a, const RgbImage& b, uint32_t alpha) {
    RgbImage out = a;
    // The result keeps a's size. Only the bytes both pictures have are blended, and the rest stay
    // as in a.
    for (size_t i = 0; i < out.rgb.size() && i < b.rgb.size(); ++i) {
        out.rgb[i] = BlendChannelRef(a.rgb[i], b.rgb[i], alpha);
    }
    return out;
}

RgbImage RuleBlendRef(const RgbImage& a, const RgbImage& b, const Bytes& rule, int32_t t,
                      int inverted) {
    RgbImage out = a;
    size_t pixels = size_t(a.width) * a.height;
    for (size_t i = 0; i < pixels && i < rule.size() && 3 * i + 2 < b.rgb.size(); ++i) {
        // There is one rule byte per pixel, in row order. Inverted sweeps use 255 - m, so dark
        // rule pixels change last instead of first.
        int32_t m = inverted ? 255 - rule[i] : rule[i];
        int32_t v = t - m;
        // With t = 300 and m = 100, the weight is 200 and the alpha 201. With t = 50 and m = 100,
        // the weight clamps to 0 and the pixel stays a.
        uint8_t weight = uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
        uint32_t alpha = MaskAlphaRef(weight);
        for (size_t c = 0; c < 3; ++c) {
            out.rgb[3 * i + c] = BlendChannelRef(a.rgb[3 * i + c], b.rgb[3 * i + c], alpha);
        }
    }
    return out;
}

int32_t TransStepRef(uint32_t elapsed, uint32_t duration, int32_t steps) {
    if (elapsed == 0 || duration == 0 || steps == 0) {
        return 0;
    }
    // With 250 of 1000 ms and 256 steps, the step is 64. The result is not clamped, so elapsed
    // beyond duration gives more than steps.
    return int32_t(double(elapsed) / double(duration) * steps);
}

RgbImage RgbFromPng(const PngImage& png) {
    RgbImage out;
    out.width = png.width;
    out.height = png.height;
    size_t n = size_t(png.width) * png.height;
    out.rgb.resize(3 * n);
    // Pixels past the end of a short rgba buffer stay black from the resize.
    for (size_t i = 0; i < n && 4 * i + 3 < png.rgba.size(); ++i) {
        out.rgb[3 * i] = png.rgba[4 * i];
        out.rgb[3 * i + 1] = png.rgba[4 * i + 1];
        out.rgb[3 * i + 2] = png.rgba[4 * i + 2];
    }
    return out;
}

std::string DiffRgb(const RgbImage& got, const RgbImage& want) {
    if (got.width != want.width || got.height != want.height || got.rgb.size() != want.rgb.size()) {
        return "size " + std::to_string(got.width) + "x" + std::to_string(got.height) +
               ", expected " + std::to_string(want.width) + "x" + std::to_string(want.height);
    }
    size_t count = 0, first = 0;
    for (size_t i = 0; i < got.rgb.size() / 3; ++i) {
        if (got.rgb[3 * i] != want.rgb[3 * i] || got.rgb[3 * i + 1] != want.rgb[3 * i + 1] ||
            got.rgb[3 * i + 2] != want.rgb[3 * i + 2]) {
            // Only the first differing pixel's index is kept; count goes on over the whole
            // picture.
            if (count++ == 0) {
                first = i;
            }
        }
    }
    if (count == 0) {
        return "";
    }
    char text[160];
    const uint8_t* g = &got.rgb[3 * first];
    const uint8_t* w = &want.rgb[3 * first];
    // The index is split into column (first % width) and row (first / width). The text is cut to
    // 159 characters by snprintf if longer.
    snprintf(text, sizeof text,
             "%zu pixels differ; first at (%zu, %zu): %u,%u,%u instead of %u,%u,%u", count,
             first % got.width, first / got.width, g[0], g[1], g[2], w[0], w[1], w[2]);
    return text;
}

} // namespace kit
