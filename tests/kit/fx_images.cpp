#include "kit/fx_images.h"

#include "kit/draw.h"

namespace kit {

uint8_t DoorsRegionAt(uint32_t x, uint32_t y) {
    if (y < kDoorY0 || y >= kDoorY1) {
        return 0;
    }
    if (x >= kDoorLeftX0 && x < kDoorLeftX1) {
        return 1;
    }
    return x >= kDoorRightX0 && x < kDoorRightX1 ? 2 : 0;
}

uint32_t DoorsPixel(uint32_t x, uint32_t y) {
    switch (DoorsRegionAt(x, y)) {
    case 1:
        return kDoorLeft + ((y - kDoorY0) / 40) * 0x000400;
    case 2:
        return kDoorRight + ((y - kDoorY0) / 40) * 0x040000;
    default:
        return kDoorsWall + (y / 100) * 0x020202;
    }
}

uint32_t SparklePixel(uint32_t f, uint32_t i, uint32_t j) {
    return 0xF0C040 + ((i + j + f * 8) & 0x1F) * 0x000101;
}

uint8_t SparkleMask(uint32_t f, uint32_t i, uint32_t j) {
    // A star whose arms turn (a plus, then a cross) and shrink frame by frame.
    int32_t dx = int32_t(i) - 40;
    int32_t dy = int32_t(j) - 40;
    int32_t ax = dx < 0 ? -dx : dx;
    int32_t ay = dy < 0 ? -dy : dy;
    int32_t reach = 38 - int32_t(f) * 6;
    bool arm = f % 2 == 0 ? (ax <= 4 || ay <= 4) : (ax - ay <= 4 && ay - ax <= 4);
    if (!arm || ax > reach || ay > reach) {
        return 0;
    }
    return uint8_t(250 - (ax + ay) * 2);
}

std::vector<ChipEntry> FxChipEntries() {
    std::vector<ChipEntry> out;
    out.push_back({"DOORS.qip", BuildQip({DrawPicture(800, 600, 0, 0, 0,
                                                      [](int32_t i, int32_t j) {
                                                          return DoorsPixel(uint32_t(i),
                                                                            uint32_t(j));
                                                      })},
                                         24)});
    Bytes ids(800 * 600);
    for (uint32_t y = 0; y < 600; y++) {
        for (uint32_t x = 0; x < 800; x++) {
            ids[size_t(y) * 800 + x] = DoorsRegionAt(x, y);
        }
    }
    out.push_back({"doormap.msk", BuildRegionMap(800, 600, ids)});
    TblSource t;
    t.image = "doormap";
    t.varIndex[0] = 40;
    t.varIndex[1] = 41;
    t.grid[8 * kTblCols + 4] = 1;
    t.grid[8 * kTblCols + 11] = 2;
    out.push_back({"DOORS.tbl", BuildTbl(t)});
    return out;
}

Bytes BuildFxEffectArc() {
    EffectAnimSource sparkle{"sparkle", {}, {}};
    for (uint32_t f = 0; f < kSparkleFrames; f++) {
        sparkle.frames.push_back(
            DrawPicture(kSparkleSize, kSparkleSize, 0, 0, 0, [f](int32_t i, int32_t j) {
                return SparklePixel(f, uint32_t(i), uint32_t(j));
            }));
        sparkle.masks.push_back(DrawMask(kSparkleSize, kSparkleSize, [f](int32_t i, int32_t j) {
            return SparkleMask(f, uint32_t(i), uint32_t(j));
        }));
    }
    return BuildEffectArc({sparkle});
}

} // namespace kit
