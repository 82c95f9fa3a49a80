#include "kit/resident_images.h"

namespace kit {

namespace {

QipImageSource Solid(uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t rgb) {
    QipImageSource img;
    img.width = w;
    img.height = h;
    img.x = x;
    img.y = y;
    size_t n = size_t(w) * h;
    img.pixels.resize(3 * n);
    for (size_t k = 0; k < n; ++k) {
        img.pixels[k] = uint8_t(rgb);
        img.pixels[n + k] = uint8_t(rgb >> 8);
        img.pixels[2 * n + k] = uint8_t(rgb >> 16);
    }
    return img;
}

template <typename Fn> QipImageSource Mask(uint32_t w, uint32_t h, Fn fn) {
    QipImageSource m;
    m.width = w;
    m.height = h;
    m.pixels.resize(size_t(w) * h);
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i)
            m.pixels[size_t(j) * w + i] = uint8_t(fn(i, j));
    return m;
}

QipImageSource Opaque(uint32_t w, uint32_t h) {
    return Mask(w, h, [](uint32_t, uint32_t) { return 255u; });
}

// A picture and its opaque mask.
void AddPair(std::vector<ChipEntry>* out, const char* name, const QipImageSource& img,
             const QipImageSource& mask) {
    out->push_back({std::string(name) + ".qip", BuildQip({img}, 24)});
    out->push_back({std::string(name) + ".msk", BuildMsk({mask})});
}

} // namespace

std::vector<ChipEntry> ResidentMenuChipEntries() {
    std::vector<ChipEntry> out;
    // The cursor: a white square with a dark frame; its mask a triangle.
    AddPair(&out, "cursor", Solid(32, 32, 0, 0, 0xF0F0F0),
            Mask(32, 32, [](uint32_t i, uint32_t j) { return i <= j ? 255u : 0u; }));
    // Weather particles: a flake and a drop, each with a round or thin mask.
    AddPair(&out, "snow", Solid(16, 16, 0, 0, 0xFFFFFF), Mask(16, 16, [](uint32_t i, uint32_t j) {
        int32_t dx = int32_t(i) - 8, dy = int32_t(j) - 8;
        return dx * dx + dy * dy < 36 ? 255u : 0u;
    }));
    AddPair(&out, "rain", Solid(4, 24, 0, 0, 0xA0B0D0),
            Mask(4, 24, [](uint32_t i, uint32_t) { return i == 1 || i == 2 ? 200u : 0u; }));
    // The popup menu: a panel and two button strips, their masks, and a hit
    // mask with the button ids.
    std::vector<QipImageSource> sheet = {Solid(200, 240, 300, 180, 0x203048),
                                         Solid(160, 32, 20, 40, 0x4060A0),
                                         Solid(160, 32, 20, 40, 0x80A0E0)};
    std::vector<QipImageSource> sheetMasks;
    for (const QipImageSource& s : sheet)
        sheetMasks.push_back(Opaque(s.width, s.height));
    out.push_back({"sysmenu.qip", BuildQip(sheet, 24)});
    out.push_back({"sysmenu.msk", BuildMsk(sheetMasks)});
    out.push_back({"sysmnip.msk", BuildMsk({Mask(200, 240, [](uint32_t, uint32_t j) {
                       return j >= 40 && j < 200 ? 1u + (j - 40) / 40 : 0u;
                   })})});
    // The menu background's dimming picture: one colour at one strength.
    AddPair(&out, "tdfilt", Solid(800, 600, 0, 0, kDimFilterRgb),
            Mask(800, 600, [](uint32_t, uint32_t) { return kDimFilterMask; }));
    AddPair(&out, "new", Solid(40, 16, 0, 0, 0xE04040), Opaque(40, 16));
    // The TV frame: a border 24 pixels wide, nothing inside.
    AddPair(&out, "tvfrm0", Solid(800, 600, 0, 0, 0x202020),
            Mask(800, 600, [](uint32_t i, uint32_t j) {
                return i < 24 || j < 24 || i >= 776 || j >= 576 ? 255u : 0u;
            }));
    AddPair(&out, "score", Solid(200, 40, 0, 0, 0x40C060), Opaque(200, 40));
    return out;
}

} // namespace kit
