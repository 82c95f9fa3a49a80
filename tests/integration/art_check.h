// The words of the interface sheets (kit/demo_art.h) on a dumped screen:
// how well each reads (the contrast ratio WCAG computes from relative
// luminance) and whether it is there at all (its strokes where FreeType
// draws the word's glyphs). Shared by the whole-program tests of the demo's
// sheets and of the kit's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

#include "kit/blend_ref.h"
#include "kit/demo_art.h"
#include "kit/glyph_ref.h"
#include "text_check.h"

namespace artcheck {

inline double Channel(uint8_t c) {
    double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

inline double Luminance(uint32_t rgb) {
    return 0.2126 * Channel(uint8_t(rgb >> 16)) + 0.7152 * Channel(uint8_t(rgb >> 8)) +
           0.0722 * Channel(uint8_t(rgb));
}

inline double Contrast(uint32_t a, uint32_t b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline uint32_t PixelOf(const kit::RgbImage& img, int32_t x, int32_t y) {
    const uint8_t* p = &img.rgb[(size_t(y) * img.width + size_t(x)) * 3];
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// The commonest colour of a word's cells: what lies under it.
inline uint32_t BackOf(const kit::RgbImage& img, const kit::DemoArtText& t) {
    std::map<uint32_t, int> count;
    for (int32_t y = t.y; y < t.y + t.h; y++) {
        for (int32_t x = t.x; x < t.x + t.w; x++) {
            count[PixelOf(img, x, y)]++;
        }
    }
    uint32_t back = 0;
    int most = -1;
    for (const auto& [rgb, n] : count) {
        if (n > most) {
            back = rgb, most = n;
        }
    }
    return back;
}

// A word's contrast on a dump: the pixel that differs most from what lies
// under it is its ink (the glyphs' cores are drawn in the full ink colour);
// strokes is how many pixels reach the required ratio.
struct Measure {
    double ratio = 1.0;
    int strokes = 0;
};
inline Measure MeasureWord(const kit::RgbImage& img, const kit::DemoArtText& t, double need) {
    uint32_t back = BackOf(img, t);
    Measure m;
    for (int32_t y = t.y; y < t.y + t.h; y++) {
        for (int32_t x = t.x; x < t.x + t.w; x++) {
            double c = Contrast(PixelOf(img, x, y), back);
            m.ratio = std::max(m.ratio, c);
            m.strokes += c >= need;
        }
    }
    return m;
}

// A dump as text_check.h reads pictures.
struct RgbPicture {
    const kit::RgbImage& img;
    uint32_t At(int32_t x, int32_t y) const { return PixelOf(img, x, y); }
};

// The word's cells on a dump against FreeType's rendering of it (the
// rendering the kit drew the sheet with): where the glyphs are strong the
// dump has ink, and nowhere else in the cells. Ink is a pixel half as far
// from what lies under the word as the farthest one is (a disabled
// button's dim words too), or textcheck's distance when that is less. A
// test pattern under the same cells fails it.
inline textcheck::TextCheck CompareWord(const kit::RgbImage& img, const kit::DemoArtText& t,
                                        kit::RefLine* ref) {
    std::string error;
    EXPECT_EQ(kit::RenderRefLine(t.text, t.cellW, t.h, ref, &error), 1) << error;
    uint32_t back = BackOf(img, t);
    int32_t farthest = 0;
    for (int32_t y = t.y; y < t.y + t.h; y++) {
        for (int32_t x = t.x; x < t.x + t.w; x++) {
            farthest = std::max(farthest, textcheck::Contrast(PixelOf(img, x, y), back));
        }
    }
    return textcheck::CompareTextOn(
        RgbPicture{img}, *ref, t.x, t.y, t.x, t.y, t.x + t.w, t.y + t.h,
        [back](int32_t) { return back; }, std::min(textcheck::kInkContrast, farthest / 2));
}

// Whether the word is drawn in its cells: every character with strong
// pixels has ink on them, and there is no ink beside them (the rules of
// textcheck::ExpectTextMatches; a thin stroke such as a small "/" may have
// no strong pixel).
inline bool WordDrawn(const textcheck::TextCheck& c, const kit::RefLine& ref) {
    for (size_t i = 0; i < ref.chars.size(); ++i) {
        if (c.charMissing[i] > c.charStrong[i] / textcheck::kMismatchShare) {
            return false;
        }
    }
    return c.strong > 0 && c.extra <= c.strong / textcheck::kMismatchShare;
}

} // namespace artcheck
