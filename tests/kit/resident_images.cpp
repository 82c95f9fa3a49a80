#include "kit/resident_images.h"

#include "kit/dialog_images.h"
#include "kit/draw.h"
#include "kit/pics_images.h"

namespace kit {

namespace {

QipImageSource Opaque(uint32_t w, uint32_t h) {
    return DrawMask(w, h, [](uint32_t, uint32_t) { return 255u; });
}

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

std::vector<ChipEntry> ResidentMenuChipEntries() {
    std::vector<ChipEntry> out;
    AddPair(&out, "cursor", ResidentCursorImage(), ResidentCursorMask());
    // Weather particles: a flake and a drop, each with a round or thin mask.
    AddPair(&out, "snow", DrawSolid(16, 16, 0, 0, 0xFFFFFF),
            DrawMask(16, 16, [](uint32_t i, uint32_t j) {
                int32_t dx = int32_t(i) - 8, dy = int32_t(j) - 8;
                return dx * dx + dy * dy < 36 ? 255u : 0u;
            }));
    AddPair(&out, "rain", DrawSolid(4, 24, 0, 0, 0xA0B0D0),
            DrawMask(4, 24, [](uint32_t i, uint32_t) { return i == 1 || i == 2 ? 200u : 0u; }));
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
