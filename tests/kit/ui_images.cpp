/*
 * Draws the message window's style sheet, its masks and hit mask, the click-wait icon and a face
 * picture, and packs them with the other resident sheets into a CHIP.ARC image. Every picture
 * comes from a DrawPicture or DrawMask callback that maps a column i and a row j to a colour or a
 * mask byte. MsgWndStyleMasks redraws the style images only to learn their sizes, so its masks
 * stay in the same order as the images. ResidentChipEntries gathers the named entries,
 * BuildResidentChipArc merges extra entries into them, and BuildChipArc groups them by extension
 * before BuildArc.
 */
#include "kit/ui_images.h"

#include <algorithm>
#include <cmath>

#include "kit/dialog_images.h"
#include "kit/draw.h"
#include "kit/resident_images.h"
#include "kit/sel_images.h"

namespace kit {

namespace {

// Buttons are numbered from 1: b = 1 starts at x 300 and b = 7 at 300 + 6 × 44 = 564, which ends
// at 604, inside the 616-wide window.
uint32_t ButtonX(uint32_t b) {
    return kMsgBtnX0 + (b - 1) * kMsgBtnStep;
}

// A button face: a frame and a bar whose length is the button number, in the
// state's colour.
QipImageSource Button(uint32_t b, uint32_t fill, uint32_t ink) {
    return DrawPicture(kMsgBtnW, kMsgBtnH, ButtonX(b), kMsgBtnY, 0, [=](uint32_t i, uint32_t j) {
        bool edge = i == 0 || j == 0 || i == kMsgBtnW - 1 || j == kMsgBtnH - 1;
        // The bar covers rows 5 to 8 and is 4 × b pixels long; for b = 7 it spans columns 4 to 31
        // of the 40-wide face.
        bool bar = j >= 5 && j < 9 && i >= 4 && i < 4 + 4 * b;
        return edge || bar ? ink : fill;
    });
}

constexpr uint32_t kDisabledFill = 0x303038, kDisabledInk = 0x707078;
constexpr uint32_t kNormalFill = 0x20406A, kNormalInk = 0xC8D8F0;
constexpr uint32_t kHoverFill = 0x3A70B0, kHoverInk = 0xFFFFFF;
constexpr uint32_t kLitFill = 0xB07020, kLitInk = 0xFFF0C0;

} // namespace

std::vector<QipImageSource> MsgWndStyleImages() {
    std::vector<QipImageSource> images;
    // The base: a dark blue panel, lighter towards the bottom, with a frame.
    images.push_back(DrawPicture(kMsgWndW, kMsgWndH, 0, 0, 0, [](uint32_t i, uint32_t j) {
        bool edge = i < 2 || j < 2 || i >= kMsgWndW - 2 || j >= kMsgWndH - 2;
        if (edge) {
            return 0xA0B8E0u;
        }
        // The ramp adds 0x40 at row 0 up to 0x40 + 181 × 0x30 / 182 = 0x6F at the last row; 0x28 +
        // 0x6F = 0x97, so it never carries out of the blue byte.
        uint32_t blue = 0x40 + j * 0x30 / kMsgWndH;
        return 0x101828u + blue;
    }));
    // The index order is fixed: base 0, disabled 1–7, normal 8–14, hovered 15–21, lit buttons 1,
    // 3, 4 at 22–24, and the name plate at 25.
    for (uint32_t b = 1; b <= 7; ++b) {
        images.push_back(Button(b, kDisabledFill, kDisabledInk));
    }
    for (uint32_t b = 1; b <= 7; ++b) {
        images.push_back(Button(b, kNormalFill, kNormalInk));
    }
    for (uint32_t b = 1; b <= 7; ++b) {
        images.push_back(Button(b, kHoverFill, kHoverInk));
    }
    images.push_back(Button(1, kLitFill, kLitInk));
    images.push_back(Button(3, kLitFill, kLitInk));
    images.push_back(Button(4, kLitFill, kLitInk));
    // The name plate over the window's top-left corner.
    images.push_back(DrawPicture(kNamePlateW, kNamePlateH, 0, 0, 0, [](uint32_t i, uint32_t j) {
        bool edge = i < 2 || j < 2 || i >= kNamePlateW - 2 || j >= kNamePlateH - 2;
        return edge ? 0xE0C080u : 0x583818u;
    }));
    for (auto& img : images) {
        img.keyed = 0;
    }
    return images;
}

std::vector<QipImageSource> MsgWndStyleMasks() {
    std::vector<QipImageSource> masks;
    for (const QipImageSource& img : MsgWndStyleImages()) {
        uint32_t w = img.width, h = img.height;
        // An empty list means this is the first image, the base: its 2-pixel frame is opaque (255)
        // and its inside takes kMsgBaseMask. Every later image is fully opaque.
        if (masks.empty()) {
            masks.push_back(DrawMask(w, h, [=](uint32_t i, uint32_t j) {
                bool edge = i < 2 || j < 2 || i >= w - 2 || j >= h - 2;
                return edge ? 255u : kMsgBaseMask;
            }));
        } else {
            masks.push_back(DrawMask(w, h, [](uint32_t, uint32_t) { return 255u; }));
        }
    }
    return masks;
}

QipImageSource MsgWndHitMask() {
    return DrawMask(kMsgWndW, kMsgWndH, [](uint32_t i, uint32_t j) {
        // Outside the button strip the mask is 0. Inside it, the value is the button number, so i
        // = 350 falls in button 2 (344 to 383). The 4-pixel gaps between buttons stay 0.
        if (j < kMsgBtnY || j >= kMsgBtnY + kMsgBtnH) {
            return 0u;
        }
        for (uint32_t b = 1; b <= 7; ++b) {
            if (i >= ButtonX(b) && i < ButtonX(b) + kMsgBtnW) {
                return b;
            }
        }
        return 0u;
    });
}

QipImageSource ClkWaitImage() {
    // Frame f: a yellow triangle pointing down, moved f / 2 pixels down.
    return DrawPicture(20 * kClkWaitFrames, 20, 0, 0, 0, [](uint32_t i, uint32_t j) {
        // Frame f is i / 20, and the triangle's top row is 4 + f / 2. Frames 0 and 1 start at row
        // 4, frames 2 and 3 at row 5, and frames 4 and 5 at row 6. Its ten rows narrow from x 1–19
        // to x 10 alone.
        uint32_t f = i / 20, x = i % 20;
        int32_t top = 4 + int32_t(f / 2);
        int32_t row = int32_t(j) - top;
        bool inside = row >= 0 && row < 10 && std::abs(int32_t(x) - 10) <= 9 - row;
        return inside ? 0xFFE040u : 0x000000u;
    });
}

QipImageSource ClkWaitMask() {
    QipImageSource img = ClkWaitImage();
    size_t n = size_t(img.width) * img.height;
    return DrawMask(img.width, img.height, [&](uint32_t i, uint32_t j) {
        // The background is 0x000000, so this byte is non-zero only on the yellow icon.
        size_t k = size_t(j) * img.width + i;
        return img.pixels[2 * n + k] ? 255u : 0u; // red channel marks the icon
    });
}

QipImageSource FaceImage() {
    return DrawPicture(kFaceSize, kFaceSize, 0, 0, 0, [](uint32_t i, uint32_t j) {
        // The centre is (86, 86). Each eye is a 15 × 15 square at dx = ±28, dy = −20, and the
        // mouth fills rows dy 31 to 37 for |dx| < 30.
        int32_t dx = int32_t(i) - 86, dy = int32_t(j) - 86;
        bool eye = (std::abs(dx + 28) < 8 || std::abs(dx - 28) < 8) && std::abs(dy + 20) < 8;
        bool mouth = std::abs(dx) < 30 && dy > 30 && dy < 38;
        return eye || mouth ? 0x302018u : 0xF0C8A0u;
    });
}

QipImageSource FaceMask() {
    return DrawMask(kFaceSize, kFaceSize, [](uint32_t i, uint32_t j) {
        int32_t dx = int32_t(i) - 86, dy = int32_t(j) - 86;
        // A disc of radius 80 around the centre, so the picture's corners are transparent.
        return dx * dx + dy * dy <= 80 * 80 ? 255u : 0u;
    });
}

std::vector<ChipEntry> ResidentChipEntries() {
    std::vector<ChipEntry> all = {
        {"WinBase0.qip", BuildQip(MsgWndStyleImages(), 24)},
        {"WinBase0.msk", BuildMsk(MsgWndStyleMasks())},
        {"Winip0.msk", BuildMsk({MsgWndHitMask()})},
        {"clkwait.qip", BuildQip({ClkWaitImage()}, 24)},
        {"clkwait.msk", BuildMsk({ClkWaitMask()})},
        {"face01.qip", BuildQip({FaceImage()}, 24)},
        {"face01.msk", BuildMsk({FaceMask()})},
    };
    std::vector<ChipEntry> sel = SelWndChipEntries();
    all.insert(all.end(), sel.begin(), sel.end());
    std::vector<ChipEntry> menu = ResidentMenuChipEntries();
    all.insert(all.end(), menu.begin(), menu.end());
    std::vector<ChipEntry> dialogs = YesnoChipEntries();
    all.insert(all.end(), dialogs.begin(), dialogs.end());
    return all;
}

Bytes BuildResidentChipArc(const std::vector<ChipEntry>& extra) {
    std::vector<ChipEntry> all = ResidentChipEntries();
    for (const ChipEntry& e : extra) {
        // An extra entry of a resident name replaces it (damaged variants in tests).
        auto same = std::find_if(all.begin(), all.end(),
                                 [&](const ChipEntry& r) { return r.file == e.file; });
        if (same != all.end()) {
            same->data = e.data;
        } else {
            all.push_back(e);
        }
    }
    return BuildChipArc(all);
}

Bytes BuildChipArc(const std::vector<ChipEntry>& entries) {
    std::vector<ArcTypeSource> types;
    for (const ChipEntry& e : entries) {
        size_t dot = e.file.rfind('.');
        // A single entry with no dot or no bytes makes the whole archive empty. A name like
        // "a.b.qip" splits into "a.b" and "qip".
        if (dot == std::string::npos || e.data.empty()) {
            return {};
        }
        std::string name = e.file.substr(0, dot), ext = e.file.substr(dot + 1);
        auto it = std::find_if(types.begin(), types.end(),
                               [&](const ArcTypeSource& t) { return t.ext == ext; });
        // Extension groups keep the order in which each extension first appears.
        if (it == types.end()) {
            types.push_back({ext, {}});
            it = types.end() - 1;
        }
        it->entries.push_back({name, e.data});
    }
    return BuildArc(types);
}

int WriteResidentChipArc(const std::string& path, const std::vector<ChipEntry>& extra) {
    Bytes arc = BuildResidentChipArc(extra);
    // This gives 1 only when the archive is non-empty and the write succeeds.
    return !arc.empty() && WriteFileBytes(path, arc);
}

} // namespace kit
