// The kit's own picture arithmetic, for expected pictures of the scene: crops
// of image planes, part composites, masked blends, cross-fades and rule
// blends, written from the blend formula alone (no engine code):
//
//   out = floor((256 a + (b - a) alpha) / 256)   per channel, 8 bits,
//
// where a constant alpha is 0..255 and a mask byte m weighs b by m + 1, or 0
// when m is 0. At 24 and 32 bits per pixel the engine's pictures carry the
// 8-bit channels unchanged, so these pictures match its output exactly.
#pragma once
#include "kit/kit.h"
#include "kit/png.h"
#include "kit/qip.h"

#include <cstdint>
#include <string>

namespace kit {

// An opaque picture: red, green, blue per pixel, rows top to bottom.
struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    Bytes rgb;
};

// One channel of the blend.
inline uint8_t BlendChannelRef(uint32_t a, uint32_t b, uint32_t alpha) {
    return uint8_t((256 * a + b * alpha - a * alpha) / 256);
}
// The weight of a mask byte.
inline uint32_t MaskAlphaRef(uint8_t m) {
    return m == 0 ? 0 : uint32_t(m) + 1;
}

// The w x h window at (x, y) of a 24-bit image (its blue, green and red
// planes). Pixels outside the image are black.
RgbImage CropQip24(const QipImageSource& image, uint32_t x, uint32_t y, uint32_t w, uint32_t h);
// Image 1 with the parts selected by partMask (bit k: image k + 2) pasted at
// their positions, lowest bit first, clipped to the base; a keyed part leaves
// the base where it is pure green.
QipImageSource CompositeParts(const std::vector<QipImageSource>& images, uint32_t partMask);
// Blends a 24-bit picture over under at (x, y) through its mask (same size
// as the picture), clipped to under.
void BlendMaskedRef(RgbImage* under, const QipImageSource& picture, const QipImageSource& mask,
                    int32_t x, int32_t y);
// b over a with a constant alpha (0..255).
RgbImage CrossFadeRef(const RgbImage& a, const RgbImage& b, uint32_t alpha);
// The rule blend at step t of a rule sweep: alpha byte clamp(t - m, 0, 255)
// from each rule value m (inverted: 255 - m), then b over a through it.
RgbImage RuleBlendRef(const RgbImage& a, const RgbImage& b, const Bytes& rule, int32_t t,
                      int inverted);
// The step of a transition of the given step count after elapsed of its
// duration ms: trunc(elapsed / duration x steps) in double precision, 0 when
// any of the three is 0.
int32_t TransStepRef(uint32_t elapsed, uint32_t duration, int32_t steps);

// A PNG picture's colours (its alpha is dropped).
RgbImage RgbFromPng(const PngImage& png);
// Compares two pictures: "" when equal, else a description of the first
// difference and how many pixels differ.
std::string DiffRgb(const RgbImage& got, const RgbImage& want);

} // namespace kit
