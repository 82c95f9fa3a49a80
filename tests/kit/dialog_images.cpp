/*
 * Draws the kit's pattern sheets for the yes/no questions and the popup menu, with their masks and
 * hit masks, and composes reference pictures of them. Each sheet is a vector of pictures whose
 * index is its role: the base first, then the parts. Each mask vector is built by walking its
 * sheet, so mask k always matches picture k. The Compose functions pick indices by state and blend
 * those pictures onto an image, which the tests can compare with what the game draws.
 */
#include "kit/dialog_images.h"

#include <cstdlib>

#include "kit/draw.h"

namespace kit {

namespace {

// 1 in the corner triangles of side c of a w x h picture.
bool InCutCorner(uint32_t i, uint32_t j, uint32_t w, uint32_t h, uint32_t c) {
    // dx and dy count 1..c inward from the nearest corner, 0 in between; c=4 at (3,0) gives dx=1,
    // dy=4, sum 5 > 4, so it is cut, while (3,1) sums to 4 and stays.
    uint32_t dx = i < c ? c - i : (i >= w - c ? i - (w - c - 1) : 0);
    uint32_t dy = j < c ? c - j : (j >= h - c ? j - (h - c - 1) : 0);
    return dx > 0 && dy > 0 && dx + dy > c;
}

bool OnFrame(uint32_t i, uint32_t j, uint32_t w, uint32_t h, uint32_t t) {
    return i < t || j < t || i >= w - t || j >= h - t;
}

// A button face: a frame, and a tick (yes) or a cross (no) in the middle.
QipImageSource YesnoButton(uint32_t x, int yes, uint32_t fill, uint32_t ink) {
    return DrawPicture(kYesnoBtnW, kYesnoBtnH, x, kYesnoBtnY, 0, [=](uint32_t i, uint32_t j) {
        if (OnFrame(i, j, kYesnoBtnW, kYesnoBtnH, 2)) {
            return ink;
        }
        // The mark is centred on the button's middle column and on row 20.
        int32_t cx = int32_t(i) - int32_t(kYesnoBtnW / 2), cy = int32_t(j) - 20;
        // The yes mark is a band two pixels either side of the line cy = cx/2, 23 columns long;
        // the no mark is the two diagonals |cx| = |cy|, cut at |cx| < 10.
        bool mark = yes ? (std::abs(cy - cx / 2) < 2 && cx > -12 && cx < 12)
                        : (std::abs(std::abs(cx) - std::abs(cy)) < 2 && std::abs(cx) < 10);
        return mark ? ink : fill;
    });
}

QipImageSource Weaken(const QipImageSource& mask, double f) {
    QipImageSource m = mask;
    for (uint8_t& b : m.pixels) {
        // Each mask byte is scaled and truncated: f = 0.5 turns 255 into 127.
        b = uint8_t(int32_t(b * f));
    }
    return m;
}

// Picture k blended at its place: the base at the corner, a part at its
// offset inside.
void BlendAt(RgbImage* under, const std::vector<QipImageSource>& sheet,
             const std::vector<QipImageSource>& masks, size_t k, int32_t x0, int32_t y0, double f) {
    // The base is placed at (x0, y0) itself; every part adds its own offset inside the base.
    int32_t x = x0 + (k == 0 ? 0 : int32_t(sheet[k].x));
    int32_t y = y0 + (k == 0 ? 0 : int32_t(sheet[k].y));
    BlendMaskedRef(under, sheet[k], Weaken(masks[k], f), x, y);
}

uint32_t SysmenuItemY(uint32_t i) {
    // Items are numbered from 1, so item 1 lies at kSysmenuItemY0.
    return kSysmenuItemY0 + (i - 1) * kSysmenuItemStep;
}

// Item i's face: a frame and a bar of i blocks.
QipImageSource SysmenuItem(uint32_t i, uint32_t fill, uint32_t ink) {
    return DrawPicture(kSysmenuItemW, kSysmenuItemH, kSysmenuItemX, SysmenuItemY(i), 0,
                       [=](uint32_t x, uint32_t y) {
                           if (OnFrame(x, y, kSysmenuItemW, kSysmenuItemH, 1)) {
                               return ink;
                           }
                           // i blocks 12 pixels wide on a 16-pixel step in rows 9..18: i = 3 fills
                           // columns 10..21, 26..37 and 42..53.
                           bool block =
                               y >= 9 && y < 19 && x >= 10 && x < 10 + 16 * i && (x - 10) % 16 < 12;
                           return block ? ink : fill;
                       });
}

} // namespace

std::vector<QipImageSource> YesnoSheet(uint32_t kind) {
    std::vector<QipImageSource> s;
    s.push_back(DrawPicture(kYesnoW, kYesnoH, 0, 0, 0, [=](uint32_t i, uint32_t j) {
        if (OnFrame(i, j, kYesnoW, kYesnoH, 3)) {
            return 0xD0C090u;
        }
        // The bar's width, 60 pixels per kind, and the fill's red step tell the three kinds apart
        // by colour: kind 3 fills with 0xB03050.
        bool bar = j >= 30 && j < 50 && i >= 30 && i < 30 + 60 * kind;
        return bar ? 0xF0F0F0u : 0x203050u + 0x300000u * kind;
    }));
    // Indices 1 and 2 are the unlit はい and いいえ, 3 and 4 the lit ones, as ComposeYesnoRef picks
    // them.
    s.push_back(YesnoButton(kYesnoYesX, 1, 0x206030, 0xA0E0A0));
    s.push_back(YesnoButton(kYesnoNoX, 0, 0x602020, 0xE0A0A0));
    s.push_back(YesnoButton(kYesnoYesX, 1, 0x40C060, 0xFFFFFF));
    s.push_back(YesnoButton(kYesnoNoX, 0, 0xC04040, 0xFFFFFF));
    return s;
}

std::vector<QipImageSource> YesnoMasks(uint32_t kind) {
    std::vector<QipImageSource> m;
    for (const QipImageSource& img : YesnoSheet(kind)) {
        uint32_t w = img.width, h = img.height;
        bool base = m.empty();
        m.push_back(DrawMask(w, h, [=](uint32_t i, uint32_t j) {
            // The base gets wide 12-pixel cut corners and a see-through body inside its opaque
            // frame; buttons are opaque with 4-pixel corners.
            if (InCutCorner(i, j, w, h, base ? 12 : 4)) {
                return 0u;
            }
            return !base || OnFrame(i, j, w, h, 3) ? 255u : kYesnoBaseMask;
        }));
    }
    return m;
}

QipImageSource YesnoHitMask() {
    return DrawMask(kYesnoW, kYesnoH, [](uint32_t i, uint32_t j) {
        // Hit values: 1 over はい, 2 over いいえ, 0 elsewhere, including outside the buttons' row.
        if (j < kYesnoBtnY || j >= kYesnoBtnY + kYesnoBtnH) {
            return 0u;
        }
        if (i >= kYesnoYesX && i < kYesnoYesX + kYesnoBtnW) {
            return 1u;
        }
        if (i >= kYesnoNoX && i < kYesnoNoX + kYesnoBtnW) {
            return 2u;
        }
        return 0u;
    });
}

std::vector<ChipEntry> YesnoChipEntries() {
    std::vector<ChipEntry> out;
    for (uint32_t kind = 1; kind <= 3; ++kind) {
        std::string name = "yesno" + std::to_string(kind);
        // Three questions share the same layout, so one hit mask serves them all.
        out.push_back({name + ".qip", BuildQip(YesnoSheet(kind), 24)});
        out.push_back({name + ".msk", BuildMsk(YesnoMasks(kind))});
    }
    out.push_back({"yesnoip.msk", BuildMsk({YesnoHitMask()})});
    return out;
}

std::vector<QipImageSource> SysmenuSheet() {
    std::vector<QipImageSource> s;
    s.push_back(DrawPicture(kSysmenuW, kSysmenuH, 0, 0, 0, [](uint32_t i, uint32_t j) {
        return OnFrame(i, j, kSysmenuW, kSysmenuH, 2) ? 0xC0D0F0u : 0x203048u;
    }));
    // Indices 1..6 are the plain items, 7..12 the same items hovered, 13 and 14 grey items 1 and
    // 2.
    for (uint32_t i = 1; i <= 6; ++i) {
        s.push_back(SysmenuItem(i, 0x4060A0, 0xC8D8F0));
    }
    for (uint32_t i = 1; i <= 6; ++i) {
        s.push_back(SysmenuItem(i, 0x80A0E0, 0xFFFFFF));
    }
    s.push_back(SysmenuItem(1, 0x404048, 0x808088));
    s.push_back(SysmenuItem(2, 0x404048, 0x808088));
    return s;
}

std::vector<QipImageSource> SysmenuMasks() {
    std::vector<QipImageSource> m;
    for (const QipImageSource& img : SysmenuSheet()) {
        uint32_t w = img.width, h = img.height;
        bool base = m.empty();
        m.push_back(DrawMask(w, h, [=](uint32_t i, uint32_t j) {
            if (InCutCorner(i, j, w, h, base ? 8 : 3)) {
                return 0u;
            }
            return base && !OnFrame(i, j, w, h, 2) ? kSysmenuBaseMask : 255u;
        }));
    }
    return m;
}

QipImageSource SysmenuHitMask() {
    return DrawMask(kSysmenuW, kSysmenuH, [](uint32_t i, uint32_t j) {
        if (i < kSysmenuItemX || i >= kSysmenuItemX + kSysmenuItemW) {
            return 0u;
        }
        for (uint32_t item = 1; item <= 6; ++item) {
            // The hit value is the item's number; a pixel in the items' column between items gets
            // 0.
            if (j >= SysmenuItemY(item) && j < SysmenuItemY(item) + kSysmenuItemH) {
                return item;
            }
        }
        return 0u;
    });
}

void ComposeYesnoRef(RgbImage* under, uint32_t kind, int32_t answer, double f) {
    std::vector<QipImageSource> sheet = YesnoSheet(kind), masks = YesnoMasks(kind);
    BlendAt(under, sheet, masks, 0, kYesnoX, kYesnoY, f);
    for (int32_t b = 0; b < 2; ++b) {
        // answer 0 lights はい (index 3), 1 lights いいえ (index 4); any other value leaves both unlit.
        BlendAt(under, sheet, masks, size_t(answer == b ? b + 3 : b + 1), kYesnoX, kYesnoY, f);
    }
}

void ComposeSysmenuRef(RgbImage* under, int32_t hover, int saveLock, double f) {
    std::vector<QipImageSource> sheet = SysmenuSheet(), masks = SysmenuMasks();
    BlendAt(under, sheet, masks, 0, kSysmenuX, kSysmenuY, f);
    for (int32_t i = 1; i <= 6; ++i) {
        int32_t k = hover == i ? i + 6 : i;
        // The lock overrides hover: a locked item 1 or 2 stays grey even under the pointer.
        if (saveLock && i == 1) {
            k = 13;
        }
        if (saveLock && i == 2) {
            k = 14;
        }
        BlendAt(under, sheet, masks, size_t(k), kSysmenuX, kSysmenuY, f);
    }
}

} // namespace kit
