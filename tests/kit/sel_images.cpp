/*
 * Draws the choice panel's two row pictures and their shared mask as per-pixel lambdas over column
 * i and row j, then packs them into the four CHIP.ARC entries. Both rows use one mask, so the
 * highlighted and normal rows differ only in their fill colour.
 */
#include "kit/sel_images.h"

#include "kit/draw.h"

namespace kit {

QipImageSource SelWndImage(int highlighted) {
    uint32_t fill = highlighted ? kSelHighFill : kSelNormalFill;
    return DrawPicture(kSelRowW, kSelRowH, 0, 0, 0, [fill](int32_t i, int32_t j) {
        // The frame is the outer ring of the bar only; from x 352 to the row's right end every
        // pixel, the top and bottom rows included, takes the fill, since the mask hides it.
        bool edge = i == 0 || j == 0 || i == int32_t(kSelBarW) - 1 || j == int32_t(kSelRowH) - 1;
        return edge && i < int32_t(kSelBarW) ? kSelEdge : fill;
    });
}

QipImageSource SelWndMask() {
    return DrawMask(kSelRowW, kSelRowH, [](int32_t i, int32_t j) {
        bool endX = i == 0 || i == int32_t(kSelBarW) - 1;
        bool endY = j == 0 || j == int32_t(kSelRowH) - 1;
        // The four corners of the bar are where endX and endY both hold, e.g. (0, 0) and (351,
        // 40), so they are masked out with everything right of x 351.
        return i >= int32_t(kSelBarW) || (endX && endY) ? kSelMaskOutside : kSelMaskInside;
    });
}

std::vector<ChipEntry> SelWndChipEntries() {
    return {
        {"SelWnd0.qip", BuildQip({SelWndImage(0)}, 24)},
        {"SelWnd0.msk", BuildMsk({SelWndMask()})},
        {"SelWnd1.qip", BuildQip({SelWndImage(1)}, 24)},
        {"SelWnd1.msk", BuildMsk({SelWndMask()})},
    };
}

} // namespace kit
