// The words of the interface sheets (kit/demo_art.h) on a dumped screen:
// how well each reads (the contrast ratio WCAG computes from relative
// luminance) and whether it is there at all (its strokes where FreeType
// draws the word's glyphs). Shared by the whole-program tests of the demo's
// sheets and of the kit's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/blend_ref.h"
#include "kit/demo_art.h"
#include "kit/glyph_ref.h"
#include "kit/sel_images.h"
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

// A rectangle of the screen.
struct Box {
    int32_t x, y, w, h;
};

// The commonest colour of the pixels of box for which take(x, y) holds.
template <typename Take> uint32_t CommonestIn(const kit::RgbImage& img, const Box& box, Take take) {
    std::map<uint32_t, int> count;
    for (int32_t y = box.y; y < box.y + box.h; y++) {
        for (int32_t x = box.x; x < box.x + box.w; x++) {
            if (take(x, y)) {
                count[PixelOf(img, x, y)]++;
            }
        }
    }
    uint32_t most = 0;
    int n = -1;
    for (const auto& [rgb, c] : count) {
        if (c > n) {
            most = rgb, n = c;
        }
    }
    return most;
}

// The commonest colour of a word's cells: what lies under it.
inline uint32_t BackOf(const kit::RgbImage& img, const kit::DemoArtText& t) {
    return CommonestIn(img, {t.x, t.y, t.w, t.h}, [](int32_t, int32_t) { return true; });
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

// How plainly an item lit (hovered, or chosen by the keys) stands out from
// the same item unlit, on two dumps: the contrast of its fill (the commonest
// colour inside it) and of its frame (the commonest colour of the band
// kDemoLitFrame pixels wide along its edge). A lit item stands out when
// either reaches kLitContrast: a lighter fill, or a frame of a contrasting
// colour where an unlit item's band is mostly its fill.
constexpr double kLitContrast = 1.5;
struct LitMeasure {
    double fill = 1.0, frame = 1.0;
    bool Plain() const { return std::max(fill, frame) >= kLitContrast; }
};
inline LitMeasure MeasureLit(const kit::RgbImage& lit, const kit::RgbImage& unlit, const Box& b) {
    const int32_t t = int32_t(kit::kDemoLitFrame);
    auto inBand = [&](int32_t x, int32_t y) {
        return x < b.x + t || y < b.y + t || x >= b.x + b.w - t || y >= b.y + b.h - t;
    };
    auto inside = [&](int32_t x, int32_t y) { return !inBand(x, y); };
    LitMeasure m;
    m.fill = Contrast(CommonestIn(lit, b, inside), CommonestIn(unlit, b, inside));
    m.frame = Contrast(CommonestIn(lit, b, inBand), CommonestIn(unlit, b, inBand));
    return m;
}

// The columns [x0, x1) of the run of pixels of row y around x whose colours
// are among colours: the visible extent of a bar drawn in them.
inline std::pair<int32_t, int32_t> RunAround(const kit::RgbImage& img, int32_t x, int32_t y,
                                             const std::vector<uint32_t>& colours) {
    auto in = [&](int32_t i) {
        return i >= 0 && i < int32_t(img.width) &&
               std::find(colours.begin(), colours.end(), PixelOf(img, i, y)) != colours.end();
    };
    int32_t x0 = x, x1 = x;
    while (in(x0 - 1)) {
        x0--;
    }
    while (in(x1)) {
        x1++;
    }
    return {x0, x1};
}

// The columns [x0, x1) of box that hold ink: a pixel at least need apart in
// contrast from back. {0, 0} when there is none.
inline std::pair<int32_t, int32_t> InkColumns(const kit::RgbImage& img, const Box& box,
                                              uint32_t back, double need) {
    int32_t x0 = INT32_MAX, x1 = 0;
    for (int32_t y = box.y; y < box.y + box.h; y++) {
        for (int32_t x = box.x; x < box.x + box.w; x++) {
            if (Contrast(PixelOf(img, x, y), back) >= need) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + 1);
            }
        }
    }
    return x0 == INT32_MAX ? std::pair<int32_t, int32_t>{0, 0} : std::pair{x0, x1};
}

// A choice row on a dump, its picture's left edge at x and its top at top,
// drawn in fill inside an edge of colour edge, with text in its 11 x 22
// cells: the visible extent of its bar (measured along a line above the
// text) and of its text's ink (what stands at least 2:1 from the fill,
// inside the bar's frame), and how far the ink of FreeType's rendering of
// text lies off its cells' centre (a glyph's ink need not be centred in its
// cell: く leaves its cell's right side empty).
constexpr int32_t kChoiceCellW = 11, kChoiceCellH = 22;
struct ChoiceRow {
    std::pair<int32_t, int32_t> bar, text;
    int32_t twiceInkShift = 0;
    // Twice the distance from the bar's centre to the text's cells' centre.
    int32_t TwiceOffset() const {
        return (text.first + text.second) - twiceInkShift - (bar.first + bar.second);
    }
};
inline ChoiceRow MeasureChoiceRow(const kit::RgbImage& img, int32_t x, int32_t top, uint32_t fill,
                                  uint32_t edge, const std::string& text) {
    const int32_t t = int32_t(kit::kDemoLitFrame);
    ChoiceRow row;
    row.bar = RunAround(img, x + int32_t(kit::kSelTextCentre), top + 5, {fill, edge});
    Box inside{row.bar.first + t, top + 6, row.bar.second - row.bar.first - 2 * t, 30};
    row.text = InkColumns(img, inside, fill, 2.0);
    kit::RefLine ref;
    std::string error;
    EXPECT_EQ(kit::RenderRefLine(text, kChoiceCellW, kChoiceCellH, &ref, &error), 1) << error;
    // The reference's ink: a quarter covered or more, as a 2:1 stroke is.
    int32_t i0 = INT32_MAX, i1 = 0;
    for (int32_t j = 0; j < ref.height; j++) {
        for (int32_t i = 0; i < ref.width; i++) {
            if (ref.At(i, j) >= 64) {
                i0 = std::min(i0, i - kit::kRefMargin);
                i1 = std::max(i1, i - kit::kRefMargin + 1);
            }
        }
    }
    if (i0 != INT32_MAX && !ref.chars.empty()) {
        int32_t cells = (ref.chars.back().col + ref.chars.back().bytes) * kChoiceCellW;
        row.twiceInkShift = i0 + i1 - cells;
    }
    return row;
}

// One choice row of a dump to measure: its picture's left edge and top, its
// look and its text.
struct ChoiceRowCase {
    const char* what;
    const kit::RgbImage& img;
    int32_t x, top;
    uint32_t fill, edge;
    const char* text;
};
// The row's bar shows over its picture's left kSelBarW pixels, and its
// text's ink is centred on the bar within 2 pixels.
inline void ExpectTextCentredOnBar(const ChoiceRowCase& c) {
    SCOPED_TRACE(c.what);
    ChoiceRow m = MeasureChoiceRow(c.img, c.x, c.top, c.fill, c.edge, c.text);
    EXPECT_EQ(m.bar, (std::pair{c.x, c.x + int32_t(kit::kSelBarW)}));
    EXPECT_GT(m.text.second - m.text.first, 40) << "no text on the bar";
    EXPECT_LE(std::abs(m.TwiceOffset()), 4) << "text " << m.text.first << ".." << m.text.second
                                            << " on bar " << m.bar.first << ".." << m.bar.second;
}

} // namespace artcheck
