#include "kit/resident_images.h"

#include "kit/dialog_images.h"
#include "kit/draw.h"
#include "kit/pics_images.h"

namespace kit {

namespace {

// A picture and its opaque mask.
void AddPair(std::vector<ChipEntry>* out, const char* name, const QipImageSource& img,
             const QipImageSource& mask) {
    out->push_back({std::string(name) + ".qip", BuildQip({img}, 24)});
    out->push_back({std::string(name) + ".msk", BuildMsk({mask})});
}

} // namespace

QipImageSource ResidentCursorImage() {
    return DrawSolid(32, 32, 0, 0, 0xF0F0F0);
}

QipImageSource ResidentCursorMask() {
    return DrawMask(32, 32, [](uint32_t i, uint32_t j) { return i <= j ? 255u : 0u; });
}

QipImageSource ResidentSnowImage() {
    return DrawPicture(kSnowSheetW, kSnowSheetH, 0, 0, 0, [](uint32_t i, uint32_t j) {
        return 0xC0C0C0u + ((i * 3) & 0x3F) * 0x10000u + ((j * 5) & 0x3F) * 0x100u + 0x30u;
    });
}

QipImageSource ResidentSnowMask() {
    return DrawMask(kSnowSheetW, kSnowSheetH, [](uint32_t i, uint32_t j) {
        // Small flakes: 14 x 14 cells in the top row; large: 28 x 28 below.
        int32_t size = j < 14 ? 14 : 28;
        int32_t cx = int32_t(i) % size - size / 2;
        int32_t cy = (j < 14 ? int32_t(j) : int32_t(j) - 14) - size / 2;
        int32_t r2 = cx * cx + cy * cy;
        int32_t limit = size * size / 4;
        return r2 < limit ? uint32_t(255 - r2 * 200 / limit) : 0u;
    });
}

QipImageSource ResidentRainImage() {
    return DrawPicture(kRainSheetW, kRainSheetH, 0, 0, 0,
                       [](uint32_t i, uint32_t j) { return 0x8090A0u + i * 0x100010u + j / 4; });
}

QipImageSource ResidentRainMask() {
    return DrawMask(kRainSheetW, kRainSheetH,
                    [](uint32_t i, uint32_t j) { return i < 3 ? 60 + j + i * 10 : 0u; });
}

std::vector<ChipEntry> ResidentMenuChipEntries() {
    std::vector<ChipEntry> out;
    AddPair(&out, "cursor", ResidentCursorImage(), ResidentCursorMask());
    // Weather particles: the flakes' and the drops' sheets.
    AddPair(&out, "snow", ResidentSnowImage(), ResidentSnowMask());
    AddPair(&out, "rain", ResidentRainImage(), ResidentRainMask());
    // The popup menu: the base, its six items plain, highlighted and locked,
    // their masks and the hit mask with the item numbers.
    out.push_back({"sysmenu.qip", BuildQip(SysmenuSheet(), 24)});
    out.push_back({"sysmenu.msk", BuildMsk(SysmenuMasks())});
    out.push_back({"sysmnip.msk", BuildMsk({SysmenuHitMask()})});
    // The menu background's dimming picture: one colour at one strength.
    AddPair(&out, "tdfilt", DrawSolid(800, 600, 0, 0, kDimFilterRgb),
            DrawMask(800, 600, [](uint32_t, uint32_t) { return kDimFilterMask; }));
    // The save screen's NEW mark: three 30 x 32 cells (manual, quick, auto
    // page), each a colour of its own, with a round mask.
    AddPair(&out, "new",
            DrawPicture(90, 32, 0, 0, 0,
                        [](uint32_t i, uint32_t) {
                            return i < 30 ? 0xE04040u : (i < 60 ? 0x40E040u : 0x4040E0u);
                        }),
            DrawMask(90, 32, [](uint32_t i, uint32_t j) {
                int32_t dx = int32_t(i % 30) - 15, dy = int32_t(j) - 16;
                return dx * dx + dy * dy <= 14 * 14 ? 255u : 0u;
            }));
    // The TV frame and the HUD sheets (kit/pics_images.h).
    AddPair(&out, "tvfrm0", TvFrameImage(), TvFrameMask());
    AddPair(&out, "score", HudSheetImage(), HudSheetMask());
    return out;
}

} // namespace kit
