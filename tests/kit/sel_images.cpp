#include "kit/sel_images.h"

namespace kit {

QipImageSource SelWndImage(int highlighted) {
    QipImageSource img;
    img.width = kSelRowW;
    img.height = kSelRowH;
    size_t n = size_t(kSelRowW) * kSelRowH;
    img.pixels.resize(3 * n);
    uint32_t fill = highlighted ? kSelHighFill : kSelNormalFill;
    for (uint32_t j = 0; j < kSelRowH; ++j) {
        for (uint32_t i = 0; i < kSelRowW; ++i) {
            bool edge = i == 0 || j == 0 || i == kSelRowW - 1 || j == kSelRowH - 1;
            uint32_t rgb = edge ? kSelEdge : fill;
            size_t k = size_t(j) * kSelRowW + i;
            img.pixels[k] = uint8_t(rgb);
            img.pixels[n + k] = uint8_t(rgb >> 8);
            img.pixels[2 * n + k] = uint8_t(rgb >> 16);
        }
    }
    return img;
}

QipImageSource SelWndMask() {
    QipImageSource m;
    m.width = kSelRowW;
    m.height = kSelRowH;
    m.pixels.assign(size_t(kSelRowW) * kSelRowH, uint8_t(kSelMaskInside));
    for (uint32_t j : {0u, kSelRowH - 1}) {
        for (uint32_t i : {0u, kSelRowW - 1}) {
            m.pixels[size_t(j) * kSelRowW + i] = uint8_t(kSelMaskOutside);
        }
    }
    return m;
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
