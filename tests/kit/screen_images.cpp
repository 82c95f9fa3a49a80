/*
 * Draws the blog and settings (cfg) sheets with their masks and hit masks and the voice icon, and
 * holds the kit's reference compositing: CropRgb and PasteRgb copy clipped rectangles,
 * PrecomposeSheetRef turns a sheet into one look per image over the game picture, and CfgScreenRef
 * assembles the settings screen from those looks. CfgItemRects is the single table of settings
 * items: CfgItemPlaces exports it, CfgHitMask stamps it into the hit mask and CfgScreenRef cuts
 * its pieces with it, so an item's hit area and drawn piece share one rectangle. Group rectangles
 * are listed separately in CfgGroupPlaces.
 */
#include "kit/screen_images.h"

#include <cstdlib>

#include "kit/draw.h"

namespace kit {

namespace {

// Left and top inclusive, right and bottom exclusive.
struct Rect {
    uint32_t l, t, r, b;
};

// A face for sheet image k of a page: its own colour with a lighter grid, so
// that every image is told apart in a dump.
uint32_t PartColour(uint32_t page, uint32_t k) {
    // Each channel is masked to a byte: page 0, k 1 gives 77, 91, 173, that is 0x4D5BAD.
    uint32_t r = (37 * k + 90 * page + 40) & 0xFF;
    uint32_t g = (71 * k + 20) & 0xFF;
    uint32_t b = (113 * k + 150 * page + 60) & 0xFF;
    return (r << 16) | (g << 8) | b;
}

QipImageSource Part(uint32_t page, uint32_t k, uint32_t w, uint32_t h, uint32_t x, uint32_t y) {
    uint32_t fill = PartColour(page, k);
    return DrawPicture(w, h, x, y, 0, [=](int32_t i, int32_t j) {
        // Grid every 8 pixels plus the last column and row, so each part's border shows; ink flips
        // the top two bits of each channel.
        bool ink = i % 8 == 0 || j % 8 == 0 || i == int32_t(w) - 1 || j == int32_t(h) - 1;
        return ink ? (fill ^ 0xC0C0C0u) : fill;
    });
}

// Part masks: a checker of full and partial weights, so that the
// precomposition shows through.
QipImageSource CheckerMask(uint32_t w, uint32_t h) {
    // 4-pixel checker of 255 and 160.
    return DrawMask(w, h, [](int32_t i, int32_t j) { return ((i / 4 + j / 4) % 2) ? 255u : 160u; });
}

QipImageSource Background(uint32_t page, const Rect& inner) {
    return DrawPicture(800, 600, 0, 0, 0, [=](int32_t i, int32_t j) {
        bool inside = uint32_t(i) >= inner.l && uint32_t(i) < inner.r && uint32_t(j) >= inner.t &&
                      uint32_t(j) < inner.b;
        if (!inside) {
            // Outside the inner rectangle a 16-pixel checker, where page adds 0x10 to one square's
            // red so the blog and settings bases differ; inside, a blue ramp repeating every 32
            // rows.
            return (i / 16 + j / 16) % 2 ? 0x283048u + page * 0x100000u : 0x384058u;
        }
        return 0x102030u + uint32_t(j % 32) * 2;
    });
}

QipImageSource BackgroundMask(const Rect& inner, uint32_t inside) {
    return DrawMask(800, 600, [=](int32_t i, int32_t j) {
        bool in = uint32_t(i) >= inner.l && uint32_t(i) < inner.r && uint32_t(j) >= inner.t &&
                  uint32_t(j) < inner.b;
        // Inside the inner rectangle the given weight, so the game shows through there; opaque
        // elsewhere.
        return in ? inside : 255u;
    });
}

constexpr Rect kBlogInner = {kBlogTextX, kBlogTextY, kBlogTextR, kBlogTextB};
constexpr Rect kCfgInner = {40, 50, 760, 550};

// The settings items' rectangles in their images' coordinates, and the
// image whose position places them.
struct CfgItemRect {
    // item is the value the hit mask holds; image is the sheet image whose position offsets rect,
    // which is given in that image's own pixels.
    uint32_t item;
    uint32_t image;
    Rect rect;
};

std::vector<CfgItemRect> CfgItemRects() {
    std::vector<CfgItemRect> all;
    // Items 1..4: four 52-wide cells at a pitch of 56 in image 13's top row; item 3 spans
    // 112..164.
    for (uint32_t i = 0; i < 4; ++i) {
        all.push_back({1 + i, 13, {56 * i, 0, 56 * i + 52, 24}});
    }
    all.push_back({5, 13, {56, 44, 136, 68}});
    all.push_back({6, 13, {140, 44, 220, 68}});
    all.push_back({7, 13, {56, 88, 136, 112}});
    all.push_back({8, 13, {140, 88, 220, 112}});
    // Items 9 and 10 lie in image 19.
    all.push_back({9, 19, {0, 0, 24, 24}});
    all.push_back({10, 19, {28, 0, 52, 24}});
    // Items 11..20: ten 24-pixel cells in image 23; item 13 spans 48..72.
    for (uint32_t j = 1; j <= 10; ++j) {
        all.push_back({10 + j, 23, {24 * (j - 1), 0, 24 * j, 24}});
    }
    all.push_back({21, 13, {12, 188, 92, 212}});
    all.push_back({22, 13, {96, 188, 176, 212}});
    all.push_back({23, 13, {12, 232, 92, 256}});
    all.push_back({24, 13, {96, 232, 176, 256}});
    all.push_back({25, 13, {368, 188, 448, 212}});
    all.push_back({26, 13, {452, 188, 532, 212}});
    all.push_back({76, 13, {368, 232, 448, 256}});
    all.push_back({77, 13, {452, 232, 532, 256}});
    // Four mixer rows 28 apart, each a mute button in image 5 and ten volume cells in image 26,
    // numbered 27 + 11 r and the next ten: row 2 holds mute 49 and cells 50..59, and row 3 ends at
    // 70.
    for (uint32_t r = 0; r < 4; ++r) {
        all.push_back({27 + 11 * r, 5, {0, 28 * r, 20, 28 * r + 20}});
        for (uint32_t j = 1; j <= 10; ++j) {
            all.push_back({27 + 11 * r + j, 26, {24 * (j - 1), 28 * r, 24 * j, 28 * r + 20}});
        }
    }
    all.push_back({71, 13, {368, 352, 448, 376}});
    all.push_back({72, 13, {452, 352, 532, 376}});
    all.push_back({73, 13, {368, 416, 448, 440}});
    all.push_back({74, 13, {452, 416, 532, 440}});
    // Close covers all of image 3.
    all.push_back({75, 3, {0, 0, kCfgCloseW, kCfgCloseH}});
    return all;
}

} // namespace

std::vector<CfgItemPlace> CfgItemPlaces() {
    std::vector<CfgItemPlace> out;
    for (const CfgItemRect& r : CfgItemRects()) {
        // Same order as the table.
        out.push_back({r.item, r.image, r.rect.l, r.rect.t, r.rect.r, r.rect.b});
    }
    return out;
}

std::vector<CfgGroupPlace> CfgGroupPlaces() {
    // Each group: its first and last item, then a rectangle in the coordinates of label images 1
    // and 2, which CfgScreenRef cuts to draw the group's label. The mixer group 27..70 spans all
    // four rows; item 75 belongs to no group.
    return {
        {1, 4, 0, 0, 384, 36},        {5, 6, 0, 44, 384, 80},       {7, 8, 0, 88, 384, 124},
        {9, 10, 400, 0, 696, 60},     {11, 20, 400, 64, 696, 124},  {21, 22, 0, 188, 340, 224},
        {23, 24, 0, 232, 340, 268},   {25, 26, 356, 188, 696, 224}, {27, 70, 0, 332, 404, 472},
        {71, 72, 416, 332, 696, 388}, {73, 74, 416, 396, 696, 452}, {76, 77, 356, 232, 696, 268},
    };
}

uint32_t BlogButtonY(uint32_t b) {
    // Buttons 1..5 are at these rows; any other number gives 0, and kY[0] is never read.
    static const uint32_t kY[6] = {0, 40, 80, 470, 510, 556};
    return b >= 1 && b <= 5 ? kY[b] : 0;
}

std::vector<QipImageSource> BlogSheetImages() {
    std::vector<QipImageSource> images;
    images.push_back(Background(0, kBlogInner));
    for (uint32_t k = 1; k < kBlogImages; ++k) {
        // Three sets of button looks follow, images 1..5, 6..10 and from 11 on, each mapped back
        // to button 1..5 so every look sits at its button's row.
        uint32_t b = k <= 5 ? k : (k <= 10 ? k - 5 : k - 10);
        images.push_back(Part(0, k, kBlogBtnW, kBlogBtnH, kBlogBtnX, BlogButtonY(b)));
    }
    return images;
}

std::vector<QipImageSource> BlogSheetMasks() {
    std::vector<QipImageSource> masks;
    masks.push_back(BackgroundMask(kBlogInner, kBlogScreenMask));
    for (uint32_t k = 1; k < kBlogImages; ++k) {
        masks.push_back(CheckerMask(kBlogBtnW, kBlogBtnH));
    }
    return masks;
}

QipImageSource BlogHitMask() {
    return DrawMask(800, 600, [](int32_t i, int32_t j) {
        uint32_t x = uint32_t(i), y = uint32_t(j);
        // Buttons are tested first, then the text rows numbered from 6: a pixel in the third row
        // gives 8.
        for (uint32_t b = 1; b <= 5; ++b) {
            if (x >= kBlogBtnX && x < kBlogBtnX + kBlogBtnW && y >= BlogButtonY(b) &&
                y < BlogButtonY(b) + kBlogBtnH) {
                return b;
            }
        }
        if (x >= kBlogTextX && x < kBlogTextR && y >= kBlogTextY &&
            y < kBlogTextY + kBlogRows * kBlogRowH) {
            return 6 + (y - kBlogTextY) / kBlogRowH;
        }
        return 0u;
    });
}

QipImageSource VoiceIconImage() {
    // Top 20 rows: two 20-pixel cells with dots of radius 8, yellow then orange, and zero
    // everywhere else in that band; rows 20..45 blue, the rest light.
    return DrawPicture(568, 52, 0, 0, 0, [](int32_t i, int32_t j) {
        if (j < 20) {
            int32_t dx = i % 20 - 10, dy = j - 10;
            bool dot = dx * dx + dy * dy <= 64;
            if (i >= 40 || !dot) {
                return 0u;
            }
            return i < 20 ? 0xF0D020u : 0xFF6020u;
        }
        if (j < 46) {
            return 0x4080C0u;
        }
        return 0xE0E8F0u;
    });
}

QipImageSource VoiceIconMask() {
    QipImageSource img = VoiceIconImage();
    return DrawMask(568, 52, [&](int32_t i, int32_t j) {
        if (j < 20) {
            // Reads the drawn image as three planes of n bytes: a pixel is opaque where any plane
            // is non-zero, so the mask follows the dots exactly.
            size_t n = size_t(img.width) * img.height, s = size_t(j) * img.width + size_t(i);
            return img.pixels[s] || img.pixels[n + s] || img.pixels[2 * n + s] ? 255u : 0u;
        }
        // Below the dots: half weight on the blue band, opaque on the bottom strip.
        return j < 46 ? 128u : 255u;
    });
}

std::vector<QipImageSource> CfgSheetImages() {
    // Index ranges fix each part's placement: 1..2 group labels, 3..4 close, 5..12 mute buttons,
    // 13..18 choices, 19..22 items 9 and 10, 23..25 the delay cells, the rest the volume bars;
    // CfgScreenRef picks within each range by state and hover.
    std::vector<QipImageSource> images(kCfgImages);
    images[0] = Background(1, kCfgInner);
    for (uint32_t k = 1; k < kCfgImages; ++k) {
        uint32_t x = 0, y = 0, w = 0, h = 0;
        if (k <= 2) {
            x = kCfgLabelX, y = kCfgLabelY, w = kCfgLabelW, h = kCfgLabelH;
        } else if (k <= 4) {
            x = kCfgCloseX, y = kCfgCloseY, w = kCfgCloseW, h = kCfgCloseH;
        } else if (k <= 12) {
            x = kCfgMuteX, y = kCfgMuteY, w = kCfgMuteW, h = kCfgMuteH;
        } else if (k <= 18) {
            x = kCfgChoiceX, y = kCfgChoiceY, w = kCfgChoiceW, h = kCfgChoiceH;
        } else if (k <= 22) {
            x = kCfgFontX, y = kCfgFontY, w = kCfgFontW, h = kCfgFontH;
        } else if (k <= 25) {
            x = kCfgDelayX, y = kCfgDelayY, w = kCfgDelayW, h = kCfgDelayH;
        } else {
            x = kCfgBarX, y = kCfgBarY, w = kCfgBarW, h = kCfgBarH;
        }
        images[k] = Part(1, k, w, h, x, y);
    }
    return images;
}

std::vector<QipImageSource> CfgSheetMasks() {
    std::vector<QipImageSource> masks;
    masks.push_back(BackgroundMask(kCfgInner, kCfgScreenMask));
    std::vector<QipImageSource> images = CfgSheetImages();
    for (uint32_t k = 1; k < kCfgImages; ++k) {
        masks.push_back(CheckerMask(images[k].width, images[k].height));
    }
    return masks;
}

QipImageSource CfgHitMask() {
    // Starts at 0 everywhere, then stamps each item over its rectangle moved by its image's
    // position, a later item overwriting an earlier one where they overlap. Positions are not
    // clipped, so every rectangle plus its image's offset must lie inside 800 x 600.
    QipImageSource mask = DrawMask(800, 600, [](int32_t, int32_t) { return 0u; });
    std::vector<QipImageSource> images = CfgSheetImages();
    for (const CfgItemRect& item : CfgItemRects()) {
        const QipImageSource& img = images[item.image];
        for (uint32_t y = item.rect.t; y < item.rect.b; ++y) {
            for (uint32_t x = item.rect.l; x < item.rect.r; ++x) {
                mask.pixels[size_t(img.y + y) * 800 + img.x + x] = uint8_t(item.item);
            }
        }
    }
    return mask;
}

std::vector<ChipEntry> ScreenChipEntries() {
    return {
        {"blog.qip", BuildQip(BlogSheetImages(), 24)},
        {"blog.msk", BuildMsk(BlogSheetMasks())},
        {"blogip.msk", BuildMsk({BlogHitMask()})},
        {"vicon.qip", BuildQip({VoiceIconImage()}, 24)},
        {"vicon.msk", BuildMsk({VoiceIconMask()})},
        {"cfgbg.qip", BuildQip(CfgSheetImages(), 24)},
        {"cfgbg.msk", BuildMsk(CfgSheetMasks())},
        {"cfg_p1m.msk", BuildMsk({CfgHitMask()})},
    };
}

RgbImage CropRgb(const RgbImage& image, int32_t x, int32_t y, uint32_t w, uint32_t h) {
    RgbImage out;
    out.width = w;
    out.height = h;
    // Zero-filled first, so any part of the crop outside the source stays black: x -10 leaves the
    // first 10 columns black.
    out.rgb.assign(size_t(w) * h * 3, 0);
    PasteRgb(&out, image, x, y, w, h, 0, 0);
    return out;
}

void PasteRgb(RgbImage* dst, const RgbImage& image, int32_t sx, int32_t sy, uint32_t w, uint32_t h,
              int32_t x, int32_t y) {
    for (uint32_t j = 0; j < h; ++j) {
        for (uint32_t i = 0; i < w; ++i) {
            // 64-bit coordinates, so offsets near the int32 limits cannot wrap; pixels outside
            // either image are skipped.
            int64_t fx = int64_t(sx) + i, fy = int64_t(sy) + j;
            int64_t tx = int64_t(x) + i, ty = int64_t(y) + j;
            if (fx < 0 || fy < 0 || fx >= image.width || fy >= image.height || tx < 0 || ty < 0 ||
                tx >= dst->width || ty >= dst->height) {
                continue;
            }
            // Both images are row-major, three bytes per pixel.
            const uint8_t* s = &image.rgb[(size_t(fy) * image.width + size_t(fx)) * 3];
            uint8_t* d = &dst->rgb[(size_t(ty) * dst->width + size_t(tx)) * 3];
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
        }
    }
}

std::vector<RgbImage> PrecomposeSheetRef(const RgbImage& game,
                                         const std::vector<QipImageSource>& images,
                                         const std::vector<QipImageSource>& masks) {
    std::vector<RgbImage> looks;
    if (images.empty()) {
        return looks;
    }
    // With masks the base is blended over the game picture; without, the base replaces it.
    RgbImage back = game;
    if (!masks.empty()) {
        BlendMaskedRef(&back, images[0], masks[0], 0, 0);
    } else {
        back = CropQip24(images[0], 0, 0, images[0].width, images[0].height);
    }
    looks.push_back(back);
    // Each part is blended over the crop of the base look under it, never over other parts, so
    // looks[k] is part k as it appears alone on the base. Parts past the end of the mask list are
    // copied unblended.
    for (size_t k = 1; k < images.size(); ++k) {
        const QipImageSource& img = images[k];
        if (k < masks.size()) {
            RgbImage under = CropRgb(back, int32_t(img.x), int32_t(img.y), img.width, img.height);
            BlendMaskedRef(&under, img, masks[k], 0, 0);
            looks.push_back(under);
        } else {
            looks.push_back(CropQip24(img, 0, 0, img.width, img.height));
        }
    }
    return looks;
}

RgbImage CfgScreenRef(const std::vector<RgbImage>& looks, int32_t hover, const CfgValues& s) {
    std::vector<QipImageSource> images = CfgSheetImages();
    // Later pieces overwrite earlier ones where their rectangles overlap, so the drawing order
    // below matters.
    RgbImage want = looks[0];
    // Coordinates are in the image's own pixels, and the piece lands at the image's position plus
    // that offset. Empty or inverted rectangles are skipped, which lets callers pass zero-width
    // pieces.
    auto piece = [&](uint32_t image, uint32_t l, uint32_t t, uint32_t r, uint32_t b) {
        if (r <= l || b <= t) {
            return;
        }
        PasteRgb(&want, looks[image], int32_t(l), int32_t(t), r - l, b - t,
                 int32_t(images[image].x + l), int32_t(images[image].y + t));
    };
    auto whole = [&](uint32_t image) {
        piece(image, 0, 0, images[image].width, images[image].height);
    };
    std::vector<CfgGroupPlace> groups = CfgGroupPlaces();
    // Index of the group holding item, or -1 for 0, 75 and any other item outside the groups.
    auto groupOf = [&](int32_t item) -> int32_t {
        for (size_t g = 0; g < groups.size(); g++) {
            if (item >= int32_t(groups[g].first) && item <= int32_t(groups[g].last)) {
                return int32_t(g);
            }
        }
        return -1;
    };
    // An unknown item yields a zeroed place, which piece skips as empty.
    auto place = [](int32_t item) {
        for (const CfgItemPlace& p : CfgItemPlaces()) {
            if (int32_t(p.item) == item) {
                return p;
            }
        }
        return CfgItemPlace{};
    };
    // Which choice shows as set in s: msgSpeed 2 selects item 3, and the two items of each pair
    // test opposite conditions, so exactly one of each pair is set.
    auto selected = [&](int32_t item) -> bool {
        switch (item) {
        case 1:
        case 2:
        case 3:
        case 4:
            return s.msgSpeed == item - 1;
        case 5:
            return s.skipType != 0;
        case 6:
            return s.skipType == 0;
        case 7:
            return s.autoSkip != 0;
        case 8:
            return s.autoSkip == 0;
        case 21:
            return s.displayMode != 0;
        case 22:
            return s.displayMode == 0;
        case 23:
            return s.effectSkip == 0;
        case 24:
            return s.effectSkip != 0;
        case 25:
            return s.systemDraw == 0;
        case 26:
            return s.systemDraw != 0;
        case 76:
            return s.tvFrame != 0;
        case 77:
            return s.tvFrame == 0;
        case 71:
            return s.disableLaugh == 0;
        case 72:
            return s.disableLaugh != 0;
        case 73:
            return s.deactiveSnd != 0;
        case 74:
            return s.deactiveSnd == 0;
        }
        return false;
    };
    auto choice = [&](int32_t item) {
        // Hover beats selection, and every item in the hovered group moves up one look: with hover
        // 2 and item 3 set, item 1 uses 14, item 2 uses 16 and item 3 uses 18.
        uint32_t image = hover == item ? 15 : selected(item) ? 17 : 13;
        if (groupOf(hover) >= 0 && groupOf(hover) == groupOf(item)) {
            image++;
        }
        CfgItemPlace p = place(item);
        piece(image, p.l, p.t, p.r, p.b);
    };
    // Close: image 4 when hovered, else 3.
    whole(hover == 75 ? 4 : 3);
    for (size_t g = 0; g < groups.size(); g++) {
        // A group's label comes from image 2 when the hover is in that group, else from image 1.
        piece(groupOf(hover) == int32_t(g) ? 2 : 1, groups[g].l, groups[g].t, groups[g].r,
              groups[g].b);
    }
    for (int32_t item = 1; item <= 8; item++) {
        choice(item);
    }
    for (int32_t item : {9, 10}) {
        CfgItemPlace p = place(item);
        // 19 normal, 21 hovered, one more for both items when either is hovered.
        piece((hover == item ? 21 : 19) + (hover == 9 || hover == 10 ? 1 : 0), p.l, p.t, p.r, p.b);
    }
    // autoMsg a fills the first a cells from image 25 and the rest from 23: a 3 gives 0..72 and
    // 72..240; a 0 makes the first piece empty.
    uint32_t a = uint32_t(s.autoMsg);
    piece(25, 0, 0, 24 * a, 24);
    piece(23, 24 * a, 0, 240, 24);
    // A hovered cell 11..20 is redrawn from image 24.
    if (hover >= 11 && hover <= 20) {
        piece(24, 24 * uint32_t(hover - 11), 0, 24 * uint32_t(hover - 10), 24);
    }
    for (int32_t item : {21, 22, 23, 24, 25, 26, 76, 77}) {
        choice(item);
    }
    for (uint32_t r = 0; r < 4; r++) {
        // Rows run from class 3 down to 0.
        int32_t cls = 3 - int32_t(r);
        int32_t mute = 27 + 11 * int32_t(r);
        // 5 when muted or 7, plus 1 for any mixer hover, plus 4 when this mute button is hovered:
        // muted and hovered gives 10.
        uint32_t image =
            (s.mute[cls] ? 5 : 7) + (hover >= 27 && hover <= 70 ? 1 : 0) + (hover == mute ? 4 : 0);
        piece(image, 0, 28 * r, 20, 28 * r + 20);
        // Volume in hundreds gives the filled cells: 350 gives 3 and edge 72; 0 still draws the
        // first 20 pixels from the filled bar.
        uint32_t v = uint32_t(s.volume[cls] / 100);
        uint32_t edge = v == 0 ? 20 : 24 * v;
        // The filled part comes from 29 when muted, else 28; the rest comes from the empty bar 26
        // unless all ten cells are filled.
        piece(s.mute[cls] ? 29 : 28, 0, 28 * r, edge, 28 * r + 20);
        if (v < 10) {
            piece(26, edge, 28 * r, 240, 28 * r + 20);
        }
        // A hovered cell of this row is redrawn from image 27.
        if (hover > mute && hover <= mute + 10) {
            piece(27, 24 * uint32_t(hover - mute - 1), 28 * r, 24 * uint32_t(hover - mute),
                  28 * r + 20);
        }
    }
    // Drawn last, so these choices cover anything drawn before them where they overlap.
    for (int32_t item : {71, 72, 73, 74}) {
        choice(item);
    }
    return want;
}

} // namespace kit
