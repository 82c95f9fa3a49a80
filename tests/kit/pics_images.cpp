/*
 * Generates the test pictures and masks for chip entries, each from a per-pixel function given to
 * DrawPicture or DrawMask. The HUD sheet packs its cells at fixed coordinates. HudPiecesRef and
 * TvFramePiecesRef list the pieces expected for a given state, using the same coordinates as
 * HudSheetRgb and TvFrameMask. PicsChipEntries pairs pictures with masks under shared base names,
 * including entries whose mask is one pixel short of its picture.
 */
#include "kit/pics_images.h"

#include <algorithm>

#include "kit/draw.h"

namespace kit {

namespace {

// A picture and its mask share a base name and differ only in the .qip or .msk suffix.
void AddPicture(std::vector<ChipEntry>* out, const char* name, const QipImageSource& img) {
    out->push_back({std::string(name) + ".qip", BuildQip({img}, 24)});
}
void AddMask(std::vector<ChipEntry>* out, const char* name, const QipImageSource& mask) {
    out->push_back({std::string(name) + ".msk", BuildMsk({mask})});
}

} // namespace

namespace {

// The HUD sheet's cells (kit/pics_images.h lists where the HUD takes them):
// the colour of sheet pixel (i, j), and whether a cell covers it.
uint32_t HudSheetRgb(int32_t i, int32_t j, bool* inCell) {
    *inCell = true;
    // Cells are tried in order, and the first one that covers (i, j) decides the colour.
    auto inside = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        return i >= x && i < x + w && j >= y && j < y + h;
    };
    // A panel has a 2-pixel light border, and its blue rises by 1 every 4 rows inside.
    auto panel = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        bool edge = i < x + 2 || j < y + 2 || i >= x + w - 2 || j >= y + h - 2;
        return edge ? 0x80A0D0u : 0x203050u + uint32_t((j - y) / 4);
    };
    if (inside(0, 0, 116, 96)) {
        return panel(0, 0, 116, 96);
    }
    if (inside(0, 96, 192, 76)) {
        return panel(0, 96, 192, 76);
    }
    if (inside(0, 172, 264, 18)) { // the mode numbers: one colour per cell, a bar per step
        // A width of 264 gives 8 cells of 33 pixels, k 0..7, for modes 1..8. Cell k's bar is
        // 3*(k+1) pixels wide from column 4 on rows 176..185, so cell 2's bar runs from column 4
        // to 12. Adding k*0x101000 raises red and green per cell.
        int32_t k = i / 33, x = i % 33;
        bool bar = j >= 176 && j < 186 && x >= 4 && x < 4 + 3 * (k + 1);
        return bar ? 0xFFFFFFu : 0x304060u + uint32_t(k * 0x101000);
    }
    if (inside(0, 190, 44, 17)) { // the switch lamp, off and on
        // The left 22 columns are the off lamp and the right 22 the on lamp, matching
        // HudPiecesRef's 22*k.
        return i < 22 ? 0x606060u : 0x40E040u;
    }
    // The bar's two positions, rows 52 and 84, match HudPiecesRef's 52+32*k.
    if (inside(124, 52, 32, 4) || inside(124, 84, 32, 4)) { // the switch bar
        return 0xE0C040u;
    }
    if (inside(0, 207, 105, 25)) { // gauge cells 0..4, filled from the bottom
        // Five cells of 21 pixels. Cell g is lit from row 232-6g on, so cell 0 has none of its
        // rows 207..231 lit and cell 4 has all but row 207.
        int32_t g = i / 21;
        return j >= 232 - 6 * g ? 0xE06020u : 0x302020u;
    }
    if (inside(227, 107, 60, 14) || inside(227, 127, 60, 14) || inside(227, 147, 60, 14)) {
        // Three strips of three 20-pixel segments, each with a 14-pixel bar in columns 3..16.
        // HudPiecesRef takes the first 20*c pixels of a strip to show c segments.
        int32_t x = (i - 227) % 20;
        return x >= 3 && x < 17 ? 0xF0E060u : 0x203050u;
    }
    if (inside(356, 128, 16, 12)) {
        return 0xFF4040u;
    }
    if (inside(328, 104, 16, 12)) {
        return 0x40FF60u;
    }
    if (inside(300, 128, 16, 12)) {
        return 0x4080FFu;
    }
    if (inside(0, 232, 201, 32)) { // the banners
        // The two banners start at rows 232 and 264, matching HudPiecesRef's 200+32*v[10].
        return 0xE08000u + uint32_t(i / 2);
    }
    if (inside(0, 264, 201, 32)) {
        return 0x8020C0u + uint32_t(j - 264) * 2;
    }
    *inCell = false;
    // Outside every cell, a coordinate pattern fills the sheet and inCell reports false, which
    // HudSheetMask turns into 0.
    return uint32_t((i * 3) & 0xFF) << 16 | uint32_t((j * 5) & 0xFF) << 8;
}

} // namespace

QipImageSource HudSheetImage() {
    return DrawPicture(kHudSheetW, kHudSheetH, 0, 0, 0, [](int32_t i, int32_t j) {
        bool cell = false;
        return HudSheetRgb(i, j, &cell);
    });
}

QipImageSource HudSheetMask() {
    // The cells nearly opaque, their corners and the rest of the sheet clear;
    // a few half-weighted pixels in every cell.
    return DrawMask(kHudSheetW, kHudSheetH, [](int32_t i, int32_t j) {
        bool cell = false;
        HudSheetRgb(i, j, &cell);
        if (!cell) {
            return 0;
        }
        // Cell pixels get 230, except where (i+3j)%23 is 0, which get 120.
        return (i + 3 * j) % 23 == 0 ? 120 : 230;
    });
}

QipImageSource TvFrameImage() {
    return DrawPicture(kTvFrameW, kTvFrameH, 0, 0, 0, [](int32_t i, int32_t j) {
        return 0x302010u + (uint32_t(i % 64) << 16) + (uint32_t(j % 64) << 8);
    });
}

QipImageSource TvFrameMask() {
    // Opaque bars with a soft inner edge; nothing over the picture.
    return DrawMask(kTvFrameW, kTvFrameH, [](int32_t i, int32_t j) {
        // d is the distance to the nearest edge. Bars are 28 pixels thick in the side columns and
        // 44 elsewhere, with 8 pixels at 128 along their inner edge. At column 400, row 10 is 255,
        // row 40 is 128 and row 50 is 0.
        int32_t d = std::min(std::min(i, int32_t(kTvFrameW) - 1 - i),
                             std::min(j, int32_t(kTvFrameH) - 1 - j));
        int32_t bar = i < 28 || i >= 772 ? 28 : 44;
        return d < bar - 8 ? 255 : (d < bar ? 128 : 0);
    });
}

QipImageSource CutinImage() {
    return DrawPicture(kCutinW, kCutinH, 0, 0, 0, [](int32_t i, int32_t j) {
        return 0xE0A000u + uint32_t(i * 2) + (uint32_t(j) << 8);
    });
}

QipImageSource CutinMask() {
    return DrawMask(kCutinW, kCutinH, [](int32_t i, int32_t j) {
        // A 4-pixel clear band runs along the top and left; the rest is a checkerboard of 10-pixel
        // squares at 255 and 140.
        return i < 4 || j < 4 ? 0 : ((i / 10 + j / 10) % 2 == 0 ? 255 : 140);
    });
}

QipImageSource Small1Image() {
    return DrawPicture(kSmall1W, kSmall1H, 0, 0, 0, [](int32_t i, int32_t j) {
        return uint32_t(i & 0xFF) << 16 | uint32_t(j & 0xFF) << 8 | uint32_t((i / 4 + j) & 0xFF);
    });
}

QipImageSource Small1Mask() {
    return DrawMask(kSmall1W, kSmall1H, [](int32_t i, int32_t j) {
        // Clear diagonals where (i+j)%11 is 0, every third column at 180, and opaque elsewhere.
        return (i + j) % 11 == 0 ? 0 : (i % 3 == 0 ? 180 : 255);
    });
}

QipImageSource Small2Image() {
    return DrawPicture(kSmall2W, kSmall2H, 0, 0, 0, [](int32_t i, int32_t j) {
        return 0x004080u + uint32_t((i * 5) & 0xFF) + (uint32_t((j * 3) & 0x3F) << 16);
    });
}

QipImageSource BadgeImage() {
    return DrawPicture(kBadgeSize, kBadgeSize, 0, 0, 0, [](int32_t i, int32_t j) {
        return 0xF0F000u - uint32_t(i << 16) + uint32_t(j * 4);
    });
}

QipImageSource BadgeMask() {
    return DrawMask(kBadgeSize, kBadgeSize, [](int32_t i, int32_t j) {
        // Opaque inside a disc of radius 18 centred on (20, 20).
        int32_t dx = i - 20, dy = j - 20;
        return dx * dx + dy * dy < 18 * 18 ? 255 : 0;
    });
}

// v holds the HUD state, read from v[0] to v[10], so it needs 11 entries: mode, switch, two
// gauges, three counts, three lamps and a banner. Every piece except the banner appears only for
// modes 1..8. Each piece begins with a cell's width, height and sheet corner as HudSheetRgb draws
// them, followed by two more coordinates.
std::vector<SheetPiece> HudPiecesRef(const int16_t* v) {
    std::vector<SheetPiece> out;
    int32_t mode = v[0];
    if (mode >= 1 && mode <= 8) {
        int32_t k = v[1] != 0 ? 1 : 0;
        out.push_back({116, 96, 0, 0, 32, 40});
        out.push_back({192, 76, 0, 96, 576, 340});
        // Mode 3 picks the cell at x 66.
        out.push_back({33, 18, 33 * mode - 33, 172, 60, 45});
        out.push_back({22, 17, 22 * k, 190, 96, 45});
        out.push_back({32, 4, 124, 52 + 32 * k, 40, 92 + 32 * k});
        for (int32_t i = 0; i < 2; ++i) {
            // Gauge values are clamped to 0..4, the sheet's five gauge cells.
            int32_t g = std::clamp<int32_t>(v[2 + i], 0, 4);
            out.push_back({21, 25, 21 * g, 207, 107, 71 + 34 * i});
        }
        const int32_t rows[3] = {107, 127, 147};
        const int32_t most[3] = {2, 3, 2};
        for (int32_t i = 0; i < 3; ++i) {
            int32_t c = v[4 + i];
            // Counts outside 1..most are left out; a count of 2 takes 40 pixels of its strip.
            if (c >= 1 && c <= most[i]) {
                out.push_back({20 * c, 14, 227, rows[i], 611, 351 + 20 * i});
            }
        }
        const SheetPiece lamps[3] = {{16, 12, 356, 128, 740, 372},
                                     {16, 12, 328, 104, 712, 348},
                                     {16, 12, 300, 128, 684, 372}};
        for (int32_t i = 0; i < 3; ++i) {
            if (v[7 + i] != 0) {
                out.push_back(lamps[i]);
            }
        }
    }
    // The banner depends only on v[10], whatever the mode.
    if (v[10] == 1 || v[10] == 2) {
        out.push_back({201, 32, 0, 200 + 32 * v[10], 567, 40});
    }
    return out;
}

std::vector<SheetPiece> TvFramePiecesRef(int16_t layout) {
    // Layout 0 gives four bars. Any other value gives three: the top bar and two shorter side
    // bars, with no bottom bar. In each piece the two coordinate pairs are equal.
    if (layout == 0) {
        return {{800, 44, 0, 0, 0, 0},
                {800, 44, 0, 556, 0, 556},
                {28, 512, 0, 44, 0, 44},
                {28, 512, 772, 44, 772, 44}};
    }
    return {{800, 44, 0, 0, 0, 0}, {28, 436, 0, 44, 0, 44}, {28, 436, 772, 44, 772, 44}};
}

QipImageSource CropSource(const QipImageSource& image, uint32_t x, uint32_t y, uint32_t w,
                          uint32_t h) {
    QipImageSource out;
    out.width = w;
    out.height = h;
    size_t n = size_t(image.width) * image.height;
    size_t planes = n == 0 ? 0 : image.pixels.size() / n;
    out.pixels.assign(planes * w * h, 0);
    for (size_t p = 0; p < planes; ++p) {
        for (uint32_t j = 0; j < h && y + j < image.height; ++j) {
            for (uint32_t i = 0; i < w && x + i < image.width; ++i) {
                out.pixels[p * w * h + size_t(j) * w + i] =
                    image.pixels[p * n + size_t(y + j) * image.width + x + i];
            }
        }
    }
    return out;
}

std::vector<ChipEntry> PicsChipEntries() {
    std::vector<ChipEntry> out;
    // SMALL2 is the only picture here without a mask.
    AddPicture(&out, "CUTIN1", CutinImage());
    AddMask(&out, "CUTIN1", CutinMask());
    AddPicture(&out, "SMALL1", Small1Image());
    AddMask(&out, "SMALL1", Small1Mask());
    AddPicture(&out, "SMALL2", Small2Image());
    AddPicture(&out, "BADGE", BadgeImage());
    AddMask(&out, "BADGE", BadgeMask());
    // Masks one pixel short of their pictures.
    AddPicture(&out, "CUTBAD", CutinImage());
    AddMask(&out, "CUTBAD", DrawMask(kCutinW - 1, kCutinH, [](int32_t, int32_t) { return 255; }));
    AddPicture(&out, "SMBAD", Small2Image());
    AddMask(&out, "SMBAD", DrawMask(kSmall2W, kSmall2H - 1, [](int32_t, int32_t) { return 255; }));
    AddPicture(&out, "BDBAD", BadgeImage());
    AddMask(&out, "BDBAD",
            DrawMask(kBadgeSize - 1, kBadgeSize, [](int32_t, int32_t) { return 255; }));
    return out;
}

} // namespace kit
