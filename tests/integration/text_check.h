// Story text on a dumped screen against FreeType's own rendering of the
// same characters (kit/glyph_ref.h), which shares no code with the engine's
// glyph path; shared by the whole-program text tests (the comparison's rules
// are described in text_dump_test.cpp).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "kit/glyph_ref.h"
#include "kit/png.h"

namespace textcheck {

inline constexpr int32_t kInkContrast = 80;
inline constexpr uint8_t kStrongCoverage = 160;
inline constexpr int32_t kMismatchShare = 20; // at most 1/20 of the strong pixels of a character

struct Shot {
    kit::PngImage png;
    uint32_t At(int32_t x, int32_t y) const {
        size_t k = (size_t(y) * png.width + size_t(x)) * 4;
        return uint32_t(png.rgba[k]) << 16 | uint32_t(png.rgba[k + 1]) << 8 | png.rgba[k + 2];
    }
};

inline int32_t Channel(uint32_t rgb, int shift) {
    return int32_t((rgb >> shift) & 0xFF);
}

inline int32_t Contrast(uint32_t a, uint32_t b) {
    int32_t d = 0;
    for (int shift : {0, 8, 16}) {
        d = std::max(d, std::abs(Channel(a, shift) - Channel(b, shift)));
    }
    return d;
}

// The background of row y between x0 and x1: the median of each channel
// (text covers well under half of any row, and the scene seen through the
// window varies the rest only a little).
inline uint32_t RowBackground(const Shot& s, int32_t y, int32_t x0, int32_t x1) {
    uint32_t rgb = 0;
    for (int shift : {0, 8, 16}) {
        std::vector<int32_t> v;
        for (int32_t x = x0; x < x1; ++x) {
            v.push_back(Channel(s.At(x, y), shift));
        }
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        rgb |= uint32_t(v[v.size() / 2]) << shift;
    }
    return rgb;
}

// The outcome of comparing one line of text on screen with its reference.
struct TextCheck {
    int32_t strong = 0;  // pixels the reference covers strongly
    int32_t missing = 0; // of them, pixels without ink on screen
    int32_t extra = 0;   // ink on screen far from any reference coverage
    std::vector<int32_t> charStrong, charMissing;
    std::string Describe() const {
        std::ostringstream o;
        o << "strong " << strong << ", missing " << missing << ", extra " << extra
          << "; per character (strong/missing):";
        for (size_t i = 0; i < charStrong.size(); ++i) {
            o << " " << charStrong[i] << "/" << charMissing[i];
        }
        return o.str();
    }
};

// Compares the area [ax0, ax1) x [ay0, ay1) of a picture (anything with
// At(x, y) giving 0xRRGGBB) with ref placed so that its first cell's top-left
// corner is at (x, y). background(sy) is the colour under the text in row
// sy; ink is a pixel at least inkContrast away from it.
template <class Picture, class Background>
TextCheck CompareTextOn(const Picture& s, const kit::RefLine& ref, int32_t x, int32_t y,
                        int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1, Background background,
                        int32_t inkContrast = kInkContrast) {
    TextCheck c;
    c.charStrong.assign(ref.chars.size(), 0);
    c.charMissing.assign(ref.chars.size(), 0);
    auto refAt = [&](int32_t sx, int32_t sy) {
        return ref.At(sx - x + kit::kRefMargin, sy - y + kit::kRefMargin);
    };
    for (int32_t sy = ay0; sy < ay1; ++sy) {
        uint32_t bg = background(sy);
        for (int32_t sx = ax0; sx < ax1; ++sx) {
            bool ink = Contrast(s.At(sx, sy), bg) >= inkContrast;
            uint8_t v = refAt(sx, sy);
            if (v >= kStrongCoverage) {
                c.strong++;
                // The character whose cells hold this pixel (glyphs stay inside
                // their cells at these sizes; an overhang counts for the last).
                int32_t col = (sx - x) / ref.cellW;
                size_t k = 0;
                while (k + 1 < ref.chars.size() && ref.chars[k + 1].col <= col) {
                    k++;
                }
                c.charStrong[k]++;
                if (!ink) {
                    c.missing++;
                    c.charMissing[k]++;
                }
                continue;
            }
            uint8_t near = 0;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    near = std::max(near, refAt(sx + dx, sy + dy));
                }
            }
            if (near == 0 && ink) {
                c.extra++;
            }
        }
    }
    return c;
}

// CompareTextOn a screen with the background of each row taken over
// [bx0, bx1).
inline TextCheck CompareText(const Shot& s, const kit::RefLine& ref, int32_t x, int32_t y,
                             int32_t ax0, int32_t ay0, int32_t ax1, int32_t ay1, int32_t bx0,
                             int32_t bx1, int32_t inkContrast = kInkContrast) {
    return CompareTextOn(
        s, ref, x, y, ax0, ay0, ax1, ay1,
        [&](int32_t sy) { return RowBackground(s, sy, bx0, bx1); }, inkContrast);
}

// Every character drawn, in its cells, and nothing else in the area.
inline void ExpectTextMatches(const TextCheck& c, const kit::RefLine& ref,
                              const std::string& what) {
    SCOPED_TRACE(what + ": " + c.Describe());
    for (size_t i = 0; i < ref.chars.size(); ++i) {
        uint32_t cp = ref.chars[i].codepoint;
        if (cp == 0x20 || cp == 0x3000) {
            continue;
        }
        EXPECT_GT(c.charStrong[i], 0) << "character " << i << " has no reference ink";
        EXPECT_LE(c.charMissing[i], c.charStrong[i] / kMismatchShare)
            << "character " << i << " is not drawn in its cells";
    }
    EXPECT_LE(c.extra, c.strong / kMismatchShare) << "ink where no character is";
}

} // namespace textcheck
