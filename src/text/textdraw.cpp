/*
 * Draws a line of code page 932 text into a surface slot, one cell per byte, taking fonts and
 * glyphs from a swappable glyph source. DrawTextLine opens the font, then either stamps one-bit
 * glyphs (DrawPlainChar) or, when smoothing, stamps grey glyphs or paints gradient rectangles and
 * records coverage through ExpandGlyphAlpha. gAntialiasText is shared: a failed font or smoothed
 * glyph turns it off, and later calls start plain.
 */
#include "text/textdraw.h"
#include "text/text_blocks.h"

#include <algorithm>
#include <cstring>

#include "gfx/blend.h"
#include "gfx/display.h"
#include "gfx/glyph.h"
#include "gfx/gradient.h"
#include "platform/plat_cp932.h"
#include "base/cfg.h"

// Starts on; DrawTextLine sets it to 0 on a failure and nothing here sets it back.
int32_t gAntialiasText = 1;
const int32_t& view::gAntialiasText = ::gAntialiasText;

const uint32_t gTxtColours[16] = {
    0xFFFFFF, 0xA387FF, 0xEF9A00, 0x9DFF9D, 0xBEFAFF, 0xB8B8B8, 0xFF80FF, 0x7C4114,
    0x08089B, 0x404040, 0xFFEED5, 0x40FFFF, 0xA4FE00, 0x00A7FF, 0xEB90EB, 0x080808,
};

namespace {

const TextGlyphSource kPlatformSource = {.openFont = PlatOpenGlyphFont, .getGlyph = PlatGetGlyph};
// SetTextGlyphSource swaps this pointer; every font open and glyph read below goes through it.
const TextGlyphSource* gGlyphSource = &kPlatformSource;

constexpr uint32_t kSpace = 0x20;
constexpr uint32_t kWideSpace = 0x8140;

// Plain mode: each character stamped as a one-bit glyph in a COLORREF.
void DrawPlainChar(const PlatGlyphFont& font, int32_t slot, uint32_t code, int32_t cellX, int32_t y,
                   int32_t colour) {
    PlatGlyph glyph;
    // A missing, empty or short bitmap (fewer than pitch x height bytes) draws nothing; the caller
    // still advances past the cell.
    if (!gGlyphSource->getGlyph(font, code, PLAT_GLYPH_MONO, &glyph) || glyph.width < 1 ||
        glyph.height < 1 || glyph.bits.size() < size_t(glyph.pitch) * glyph.height) {
        return;
    }
    int32_t left = cellX + glyph.originX;
    // The baseline lies ascent below y, and the glyph's top sits originY above it.
    int32_t top = y + font.ascent - glyph.originY;
    const PixelFormatInfo& f = view::gDisplay.pixelFormat;
    // The shadow goes one right and three down and is drawn first so the glyph covers it; text
    // drawn in the shadow colour itself gets none.
    if (colour != TEXT_SHADOW_COLOUR && GetFontShadow()) {
        DrawGlyphMaskPixel(left + 1, top + 3, glyph.height, slot,
                           ConvertColorrefToPixel(f, gTxtColours[TEXT_SHADOW_COLOUR]), glyph.width,
                           glyph.pitch, glyph.bits.data());
    }
    DrawGlyphMaskPixel(left, top, glyph.height, slot,
                       ConvertColorrefToPixel(f, gTxtColours[colour]), glyph.width, glyph.pitch,
                       glyph.bits.data());
}

} // namespace

void SetTextGlyphSource(const TextGlyphSource* source) {
    gGlyphSource = source ? source : &kPlatformSource;
}

int CreateTextFont(const char* face, int32_t cellW, int32_t cellH, int32_t /*antialias*/,
                   PlatGlyphFont* font) {
    // Sizes outside the platform's cell range fail here without asking the glyph source.
    if (cellW < kPlatMinCell || cellW > kPlatMaxCell || cellH < kPlatMinCell ||
        cellH > kPlatMaxCell) {
        return 0;
    }
    return gGlyphSource->openFont(face, cellW, cellH, font);
}

void ExpandGlyphAlpha(uint8_t* alpha, int32_t alphaW, int32_t alphaH, int32_t x, int32_t y,
                      const uint8_t* glyphBits, int32_t glyphPitch, int32_t w, int32_t rows,
                      int32_t solid, int32_t quarter) {
    if (!alpha || !glyphBits) {
        return;
    }
    // With x = -2, w = 10 and alphaW = 100, glyph columns 2..9 are copied, to buffer bytes 0..7.
    int32_t i0 = std::max(0, -x), j0 = std::max(0, -y);
    int32_t i1 = std::min(w, alphaW - x), j1 = std::min(rows, alphaH - y);
    for (int32_t j = j0; j < j1; ++j) {
        const uint8_t* src = glyphBits + int64_t(j) * glyphPitch;
        uint8_t* dst = alpha + int64_t(y + j) * alphaW + x;
        for (int32_t i = i0; i < i1; ++i) {
            // Level 64 gives 256, capped to 255; level 16 gives 64, or 16 with quarter.
            int32_t v = std::min(src[i] * 4, 255);
            if (solid && v) {
                v = 255;
            }
            if (quarter) {
                v >>= 2;
            }
            // Zero coverage leaves the byte, so one glyph's empty edge cannot erase a neighbour's
            // pixels.
            if (v) {
                dst[i] = uint8_t(v);
            }
        }
    }
}

int32_t DrawTextLine(int32_t slot, int32_t colour, int32_t x, int32_t y, int32_t cellW,
                     int32_t cellH, const char* face, const char* text, uint8_t* alpha,
                     size_t alphaSize, const uint8_t* codes) {
    if (!text) {
        return 0;
    }
    colour = ClampTextColour(colour);
    PlatGlyphFont font;
    // A smoothed font failure turns smoothing off for good and retries once plain; a plain failure
    // returns 0.
    int antialias = gAntialiasText;
    if (!CreateTextFont(face, cellW, cellH, antialias, &font)) {
        gAntialiasText = 0;
        if (!antialias || !CreateTextFont(face, cellW, cellH, 0, &font)) {
            return 0;
        }
        antialias = 0;
    }
    int32_t bottom = y + cellH;
    int32_t slotW = 0, slotH = 0;
    GetSurfaceSize(slot, &slotW, &slotH);
    // The alpha buffer has the slot's row stride; only its whole rows are used.
    int32_t alphaH = alpha && slotW > 0
                         ? int32_t(std::min<size_t>(alphaSize / size_t(slotW), size_t(slotH)))
                         : 0;
    int32_t shadow = GetFontShadow() ? 1 : 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t len = strlen(text);
    size_t i = 0;
    while (i < len) {
        uint32_t code = 0;
        int size = PlatReadCp932Char(bytes + i, len - i, &code);
        // A two-byte character at byte 3 with cellW 11 starts at x + 33 and spans two cells.
        int32_t cellX = int32_t(x + int64_t(i) * cellW);
        if (code == kSpace || code == kWideSpace) {
            i += size;
            continue;
        }
        if (!antialias) {
            DrawPlainChar(font, slot, code, cellX, y, colour);
            i += size;
            continue;
        }
        PlatGlyph glyph;
        if (!gGlyphSource->getGlyph(font, code, PLAT_GLYPH_GRAY, &glyph) ||
            glyph.bits.size() < size_t(std::max(glyph.pitch, 0)) * std::max(glyph.height, 0)) {
            // The glyph cannot be read: smoothing is off for good, and this
            // character and the rest of the line are drawn plain.
            gAntialiasText = 0;
            antialias = 0;
            continue;
        }
        if (glyph.width >= 1 && glyph.height >= 1) {
            int32_t left = cellX + glyph.originX;
            int32_t top = y + font.ascent - glyph.originY;
            if (!alpha) {
                DrawGlyphMask(left, top, glyph.height, slot, colour, glyph.width, glyph.pitch,
                              glyph.bits.data());
            } else {
                int32_t c = codes ? ClampTextColour(codes[i]) : colour;
                // The painted rectangle, cut to the slot's columns (rows
                // outside the slot are skipped by the fill itself).
                SlotRect r{left, top, left + glyph.width + 2 + shadow,
                           top + (top - y) + glyph.height + 2 + 2 * shadow};
                // Only columns are clamped; a glyph wholly outside them paints nothing.
                r.left = std::max(r.left, 0);
                r.right = std::min(r.right, slotW);
                if (r.left < r.right) {
                    FillGradientRect(gGlyphColors[c], gGlyphGradientColors[c], r, slot, 0);
                }
            }
            // A descender below the cell lengthens the result.
            bottom = std::max(bottom, top + glyph.height);
            if (alpha) {
                // Quarter-strength shadow coverage goes in first; the glyph's nonzero coverage
                // overwrites it where they overlap.
                if (shadow) {
                    ExpandGlyphAlpha(alpha, slotW, alphaH, left + 1, top + 2, glyph.bits.data(),
                                     glyph.pitch, glyph.width, glyph.height, 0, 1);
                }
                ExpandGlyphAlpha(alpha, slotW, alphaH, left, top, glyph.bits.data(), glyph.pitch,
                                 glyph.width, glyph.height, 0, 0);
            }
        }
        i += size;
    }
    // Plain mode never moves bottom, so it returns cellH.
    return bottom - y;
}

void BlendTextRectThrough(int32_t dstSlot, int32_t textSlot, const MaskPlane& mask, int32_t x,
                          int32_t y, int32_t w, int32_t h) {
    BlendPos pos{x, y};
    BlendSize size{w, h};
    // With x = -5 and w = 20 this becomes x = 0 and w = 15, the same position in both slots.
    if (pos.x < 0) {
        size.w += pos.x;
        pos.x = 0;
    }
    if (pos.y < 0) {
        size.h += pos.y;
        pos.y = 0;
    }
    if (size.w <= 0 || size.h <= 0) {
        return;
    }
    BlendSurface(size, pos, pos, dstSlot, dstSlot, textSlot, pos, 0, &mask, BLEND_MASK);
}
