/*
 * Draws the save (mode 0) and load (mode 1) screens' 23-image sheets, their masks and one shared
 * hit mask, and models the screen they make. One index layout runs through all of it: 0 base, 1..4
 * row frames, 5..15 page labels, 16..18 tabs, 19..20 switch, 21..22 close. The hit mask's values
 * (rows 1..4, tabs 5 + k, 16, 17) are what SaveLoadScreenRef compares hover against.
 * SaveLoadSheetMasks redraws the images only to size each mask, and SaveLoadScreenRef precomposes
 * both through PrecomposeSheetRef before cutting bands out of the looks.
 */
#include "kit/saveload_images.h"

#include "kit/draw.h"
#include "kit/screen_images.h"

namespace kit {

namespace {

// Pages 0..9 plus page 10, which SaveLoadScreenRef treats as the auto page; the label images and
// the tabs' hit values both run over all eleven.
constexpr uint32_t kPages = 11;

// A face per image and mode; each row band a shade of its own, and a grid,
// so that every band of every part is told apart in a dump.
QipImageSource SlPart(uint32_t mode, uint32_t k, uint32_t w, uint32_t h, uint32_t x, uint32_t y) {
    // Each channel is masked to a byte, so a large k wraps instead of spilling into the next
    // channel; for mode 0, k 1 gives 71, 107, 117, that is 0x476B75.
    uint32_t base = ((41 * k + 100 * mode + 30) & 0xFF) << 16 | ((67 * k + 40) & 0xFF) << 8 |
                    ((97 * k + 70 * mode + 20) & 0xFF);
    return DrawPicture(w, h, x, y, 0, [=](int32_t i, int32_t j) {
        // Band index per row pitch: j 140 gives band 1, which flips red and blue by 0x30 so that
        // neighbouring row bands differ.
        uint32_t band = uint32_t(j) / kSlRowPitch;
        // Grid lines every 8 pixels; the XOR with 0x808080 flips each channel's top bit.
        bool ink = i % 8 == 0 || j % 8 == 0;
        uint32_t c = base ^ (band * 0x300030u);
        return ink ? (c ^ 0x808080u) : c;
    });
}

// Where the tab of page k lies inside the tab images, and its size.
void TabCell(uint32_t k, uint32_t* x, uint32_t* y, uint32_t* w) {
    // Pages 0..9 sit in two rows of six 48-pixel cells, 40 wide (page 7: x 48, y 16); page 10
    // takes the rest of the second row, x 192 to 280, the tab images' full width. Every cell is 16
    // rows tall, which callers assume.
    if (k == 10) {
        *x = 192, *y = 16, *w = 88;
    } else {
        *x = (k % 6) * 48, *y = (k / 6) * 16, *w = 40;
    }
}

} // namespace

std::vector<QipImageSource> SaveLoadSheetImages(uint32_t mode) {
    std::vector<QipImageSource> images;
    // Base: a 20-pixel checker; mode adds 0x40 to the red of one square colour, so the save and
    // load bases differ.
    images.push_back(DrawPicture(800, 600, 0, 0, 0, [=](int32_t i, int32_t j) {
        return (i / 20 + j / 20) % 2 ? 0x302818u + mode * 0x400000u : 0x402838u;
    }));
    // Frames 1..4 are all full frame size at the frame position; SaveLoadScreenRef picks 1 or 3
    // for a normal or hovered row, plus 1 on page 10.
    for (uint32_t k = 1; k <= 4; ++k) {
        images.push_back(SlPart(mode, k, kSlFrameW, kSlFrameH, kSlFrameX, kSlFrameY));
    }
    // The label of page p lands at index 5 + p, the same number the tabs' hit values use.
    for (uint32_t p = 0; p < kPages; ++p) {
        images.push_back(SlPart(mode, 5 + p, kSlLabelW, kSlFrameH, kSlLabelX, kSlLabelY));
    }
    // Three whole tab strips: normal, hovered and current page.
    for (uint32_t k = 16; k <= 18; ++k) {
        images.push_back(SlPart(mode, k, kSlTabsW, kSlTabsH, kSlTabsX, kSlTabsY));
    }
    for (uint32_t k = 19; k <= 20; ++k) {
        images.push_back(SlPart(mode, k, kSlButtonW, kSlButtonH, kSlSwitchX, kSlButtonY));
    }
    for (uint32_t k = 21; k <= 22; ++k) {
        images.push_back(SlPart(mode, k, kSlButtonW, kSlButtonH, kSlCloseX, kSlButtonY));
    }
    return images;
}

std::vector<QipImageSource> SaveLoadSheetMasks(uint32_t mode) {
    // Drawn again only to read each part's width and height.
    std::vector<QipImageSource> images = SaveLoadSheetImages(mode);
    std::vector<QipImageSource> masks;
    // Base mask: kSlScreenMask inside the rows' area so the game picture shows partly through,
    // opaque elsewhere.
    masks.push_back(DrawMask(800, 600, [](int32_t i, int32_t j) {
        bool in = uint32_t(i) >= kSlFrameX && uint32_t(i) < kSlFrameX + kSlFrameW &&
                  uint32_t(j) >= kSlFrameY && uint32_t(j) < kSlFrameY + kSlFrameH;
        return in ? kSlScreenMask : 255u;
    }));
    // Every part gets a 4-pixel checker of 255 and 176, so blending against the base shows in the
    // looks.
    for (uint32_t k = 1; k < kSaveLoadImages; ++k) {
        masks.push_back(DrawMask(images[k].width, images[k].height, [](int32_t i, int32_t j) {
            return ((i / 4 + j / 4) % 2) ? 255u : 176u;
        }));
    }
    return masks;
}

QipImageSource SaveLoadHitMask() {
    return DrawMask(800, 600, [](int32_t i, int32_t j) {
        uint32_t x = uint32_t(i), y = uint32_t(j);
        // Rows are tested first. The area spans four pitches from kSlFrameY; row r is (y - 10) /
        // 136 and the last pixel of each pitch is the gap, value 0: y 145 gives 0, y 146 gives row
        // 2.
        if (x >= kSlFrameX && x < kSlFrameX + kSlFrameW && y >= kSlFrameY &&
            y < kSlFrameY + 4 * kSlRowPitch) {
            uint32_t r = (y - kSlFrameY) / kSlRowPitch;
            return (y - kSlFrameY) % kSlRowPitch < kSlRowH ? 1 + r : 0u;
        }
        // Tabs are tested before the buttons and reuse TabCell's cells, 16 rows tall, offset by
        // the strip's position.
        for (uint32_t k = 0; k < kPages; ++k) {
            uint32_t cx, cy, w;
            TabCell(k, &cx, &cy, &w);
            if (x >= kSlTabsX + cx && x < kSlTabsX + cx + w && y >= kSlTabsY + cy &&
                y < kSlTabsY + cy + 16) {
                return 5 + k;
            }
        }
        // Both buttons share one row: 16 is the switch, 17 close.
        if (y >= kSlButtonY && y < kSlButtonY + kSlButtonH) {
            if (x >= kSlSwitchX && x < kSlSwitchX + kSlButtonW) {
                return 16u;
            }
            if (x >= kSlCloseX && x < kSlCloseX + kSlButtonW) {
                return 17u;
            }
        }
        return 0u;
    });
}

// Both screens get the identical hit mask.
std::vector<ChipEntry> SaveLoadChipEntries() {
    return {
        {"save.qip", BuildQip(SaveLoadSheetImages(0), 24)},
        {"save.msk", BuildMsk(SaveLoadSheetMasks(0))},
        {"saveip.msk", BuildMsk({SaveLoadHitMask()})},
        {"load.qip", BuildQip(SaveLoadSheetImages(1), 24)},
        {"load.msk", BuildMsk(SaveLoadSheetMasks(1))},
        {"loadip.msk", BuildMsk({SaveLoadHitMask()})},
    };
}

RgbImage SaveLoadScreenRef(const RgbImage& game, uint32_t mode, uint32_t page, uint32_t hover) {
    std::vector<QipImageSource> images = SaveLoadSheetImages(mode);
    // looks[k] is part k as blended over the base look at its own position, so cutting from it
    // gives what the screen shows there.
    std::vector<RgbImage> looks = PrecomposeSheetRef(game, images, SaveLoadSheetMasks(mode));
    RgbImage out = looks[0];
    bool autoPage = page == 10;
    for (uint32_t r = 0; r < 4; ++r) {
        // Each row copies the same band (offset r * 136, 135 rows) out of the label and frame
        // looks, so the one-pixel gaps between rows keep the base.
        int32_t band = int32_t(r * kSlRowPitch);
        PasteRgb(&out, looks[5 + page], 0, band, kSlLabelW, kSlRowH, int32_t(kSlLabelX),
                 int32_t(kSlLabelY) + band);
        // Hover 2 on page 10 gives frame 4 for row 1 and frame 2 for every other row.
        uint32_t frame = (hover == r + 1 ? 3 : 1) + (autoPage ? 1 : 0);
        PasteRgb(&out, looks[frame], 0, band, kSlFrameW, kSlRowH, int32_t(kSlFrameX),
                 int32_t(kSlFrameY) + band);
    }
    for (uint32_t k = 0; k < kPages; ++k) {
        uint32_t cx, cy, w;
        TabCell(k, &cx, &cy, &w);
        // The current page's tab wins over hover; each tab is cut from its own cell in the tab
        // looks and placed at the strip's offset.
        uint32_t look = page == k ? 18 : (hover == 5 + k ? 17 : 16);
        PasteRgb(&out, looks[look], int32_t(cx), int32_t(cy), w, 16, int32_t(kSlTabsX + cx),
                 int32_t(kSlTabsY + cy));
    }
    // Hover 16 and 17 select the hovered looks 20 and 22.
    const RgbImage& sw = looks[hover == 16 ? 20 : 19];
    PasteRgb(&out, sw, 0, 0, kSlButtonW, kSlButtonH, int32_t(kSlSwitchX), int32_t(kSlButtonY));
    const RgbImage& cl = looks[hover == 17 ? 22 : 21];
    PasteRgb(&out, cl, 0, 0, kSlButtonW, kSlButtonH, int32_t(kSlCloseX), int32_t(kSlButtonY));
    return out;
}

} // namespace kit
