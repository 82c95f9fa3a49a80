/*
 * Computes every pixel of the doors room, its selection ring and the sparkle animation from
 * position alone, then packs them into chip entries and an effect archive. DoorsRegionAt is the
 * single geometry test: the picture, the region map and the table all follow from it. DoorsPixel
 * blends the cached prompt coverage over DoorsBarePixel with Mix, and DoorLeaf and Shade paint the
 * leaves.
 */
#include "kit/fx_images.h"

#include "kit/draw.h"
#include "kit/glyph_ref.h"

#include <algorithm>
#include <string>

namespace kit {

// Rows outside [120, 520) are never a door; inside them x in [120, 320) gives 1, [480, 680) gives
// 2, and the wall between gives 0.
uint8_t DoorsRegionAt(uint32_t x, uint32_t y) {
    if (y < kDoorY0 || y >= kDoorY1) {
        return 0;
    }
    if (x >= kDoorLeftX0 && x < kDoorLeftX1) {
        return 1;
    }
    return x >= kDoorRightX0 && x < kDoorRightX1 ? 2 : 0;
}

namespace {

// The prompt on the floor below the doors: two lines rendered once with
// FreeType (IPAGothic), as coverage over the whole room.
const std::vector<uint8_t>& DoorsPromptCoverage() {
    // Built on first use and kept for the process, so the two FreeType renderings run once however
    // many pixels are asked for.
    static const std::vector<uint8_t> plane = [] {
        std::vector<uint8_t> out(size_t(800) * 600, 0);
        struct Line {
            const char* utf8;
            int32_t cellW, cellH, y;
        };
        const Line lines[] = {{kDoorsPrompt, 11, 22, int32_t(kDoorsPromptY)},
                              {kDoorsHowTo, 8, 16, int32_t(kDoorsPromptY) + 30}};
        for (const Line& l : lines) {
            RefLine line;
            std::string error;
            // A line that fails to render is skipped, and the room is drawn without it.
            if (!RenderRefLine(l.utf8, l.cellW, l.cellH, &line, &error) || line.chars.empty()) {
                continue;
            }
            // The width is the last cell's end times the cell width; x0 centres it on the
            // 800-pixel room, less the margin the rendered plane carries on each side.
            int32_t w = (line.chars.back().col + line.chars.back().bytes) * l.cellW;
            int32_t x0 = (800 - w) / 2 - kRefMargin, y0 = l.y - kRefMargin;
            for (int32_t j = 0; j < line.height; ++j) {
                for (int32_t i = 0; i < line.width; ++i) {
                    int32_t x = x0 + i, y = y0 + j;
                    if (x >= 0 && y >= 0 && x < 800 && y < 600) {
                        out[size_t(y) * 800 + size_t(x)] = line.At(i, j);
                    }
                }
            }
        }
        return out;
    }();
    return plane;
}

uint32_t Mix(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        // Per channel a x (255 - c) + b x c, rounded: a = 0, b = 255, c = 128 gives (32640 + 127)
        // / 255 = 128.
        out |= ((((a >> sh) & 0xFF) * (255 - c) + ((b >> sh) & 0xFF) * c + 127) / 255) << sh;
    }
    return out;
}

uint32_t Shade(uint32_t rgb, int32_t d) {
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        int32_t v = int32_t((rgb >> sh) & 0xFF) + d;
        // Each channel is clamped to 0..255: the wall's 0x404850 shaded by -60 becomes 0x040C14.
        out |= uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)) << sh;
    }
    return out;
}

// A door's leaf at (i, j) of its 200 x 400 rectangle: a frame, two sunken
// panels and a round knob on the side away from the hinges.
uint32_t DoorLeaf(uint32_t base, int32_t i, int32_t j, bool knobLeft) {
    const int32_t w = int32_t(kDoorLeftX1 - kDoorLeftX0), h = int32_t(kDoorY1 - kDoorY0);
    // The frame covers the left, top and right 10 pixels, its outer 3 darker; the bottom rows get
    // none.
    if (i < 10 || j < 10 || i >= w - 10) {
        return Shade(base, i < 3 || j < 3 || i >= w - 3 ? -60 : -30); // the frame
    }
    int32_t kx = knobLeft ? 34 : w - 34, ky = 215;
    int32_t dx = i - kx, dy = j - ky;
    // Radius 9 around (34, 215) or (166, 215); points with dx + dy below -4 take the light colour.
    if (dx * dx + dy * dy <= 81) {
        return dx + dy < -4 ? 0xFFF0B0u : 0xD0A040u; // the knob, lit from the top left
    }
    for (int32_t top : {40, 240}) {
        // Two panels, rows 40..189 and 240..359, columns 36..163, each with a 3-pixel edge shaded
        // apart from its inside.
        int32_t bottom = top == 40 ? 190 : h - 40;
        if (i >= 36 && i < w - 36 && j >= top && j < bottom) {
            bool lit = i < 39 || j < top + 3, dark = i >= w - 39 || j >= bottom - 3;
            return Shade(base, lit ? -45 : (dark ? 30 : -18));
        }
    }
    return base;
}

} // namespace

uint8_t DoorsMapAt(uint32_t x, uint32_t y) {
    uint8_t door = DoorsRegionAt(x, y);
    return door != 0 ? door : kDoorsRoomRegion;
}

uint32_t DoorsBarePixel(uint32_t x, uint32_t y) {
    uint32_t rgb;
    switch (DoorsRegionAt(x, y)) {
    case 1:
        // The base steps every 40 rows: 4 more green per band on the left door, 4 more red on the
        // right, 36 at most over the bands, so no channel carries into the next.
        rgb = DoorLeaf(kDoorLeft + ((y - kDoorY0) / 40) * 0x000400, int32_t(x - kDoorLeftX0),
                       int32_t(y - kDoorY0), false);
        break;
    case 2:
        rgb = DoorLeaf(kDoorRight + ((y - kDoorY0) / 40) * 0x040000, int32_t(x - kDoorRightX0),
                       int32_t(y - kDoorY0), true);
        break;
    default:
        // The wall, and the floor from the doors' foot down.
        rgb = y >= kDoorY1 ? kDoorsFloor : kDoorsWall + (y / 100) * 0x020202;
        break;
    }
    return rgb;
}

uint32_t DoorsPixel(uint32_t x, uint32_t y) {
    uint32_t rgb = DoorsBarePixel(x, y);
    uint8_t c = DoorsPromptCoverage()[size_t(y) * 800 + x];
    return c ? Mix(rgb, kDoorsPromptInk, c) : rgb;
}

uint8_t DoorSelMask(uint32_t i, uint32_t j) {
    // d is the distance to the nearest edge; i and j must lie inside the ring's picture for the
    // unsigned subtractions to hold.
    uint32_t d = std::min(std::min(i, j), std::min(kDoorSelW - 1 - i, kDoorSelH - 1 - j));
    // The 7 rows nearest the edge form the ring: its outer and inner rows 120, the five between
    // 230, the inside 0.
    return d < kDoorSelRing ? uint8_t(d == 0 || d == kDoorSelRing - 1 ? 120 : 230) : 0;
}

uint32_t SparklePixel(uint32_t f, uint32_t i, uint32_t j) {
    // Adds 0..31 to green and blue, which keeps both below 0xFF; the stripes shift by 8 diagonals
    // each frame.
    return 0xF0C040 + ((i + j + f * 8) & 0x1F) * 0x000101;
}

uint8_t SparkleMask(uint32_t f, uint32_t i, uint32_t j) {
    // A star whose arms turn (a plus, then a cross) and shrink frame by frame.
    int32_t dx = int32_t(i) - 40;
    int32_t dy = int32_t(j) - 40;
    int32_t ax = dx < 0 ? -dx : dx;
    int32_t ay = dy < 0 ? -dy : dy;
    // The reach runs 38, 32, 26, 20 over the four frames; even frames keep points within 4 of an
    // axis, odd ones within 4 of a diagonal.
    int32_t reach = 38 - int32_t(f) * 6;
    bool arm = f % 2 == 0 ? (ax <= 4 || ay <= 4) : (ax - ay <= 4 && ay - ax <= 4);
    if (!arm || ax > reach || ay > reach) {
        return 0;
    }
    // The mask falls from 250 at the centre; ax + ay is at most 76, so it never goes below 98.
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
    out.push_back({"DOORS2.qip", BuildQip({DrawPicture(800, 600, 0, 0, 0,
                                                       [](int32_t i, int32_t j) {
                                                           return DoorsBarePixel(uint32_t(i),
                                                                                 uint32_t(j));
                                                       })},
                                          24)});
    Bytes ids(800 * 600);
    for (uint32_t y = 0; y < 600; y++) {
        for (uint32_t x = 0; x < 800; x++) {
            ids[size_t(y) * 800 + x] = DoorsMapAt(x, y);
        }
    }
    out.push_back({"doormap.msk", BuildRegionMap(800, 600, ids)});
    // The selected door's look: a light ring around the door, the same for
    // both (the script shows it at the door the pointer or the keys select).
    out.push_back(
        {"DOORSEL.qip", BuildQip({DrawSolid(kDoorSelW, kDoorSelH, 0, 0, kDoorSelRgb)}, 24)});
    out.push_back(
        {"DOORSEL.msk", BuildMsk({DrawMask(kDoorSelW, kDoorSelH, [](int32_t i, int32_t j) {
             return DoorSelMask(uint32_t(i), uint32_t(j));
         })})});
    TblSource t;
    t.image = "doormap";
    // varIndex[k - 1] enables id k, so slots 0, 1 and 2 gate door 1, door 2 and the room.
    t.varIndex[0] = 40;
    t.varIndex[1] = 41;
    t.varIndex[kDoorsRoomRegion - 1] = 45;
    // Row 8 of the keyboard grid holds door 1 at column 4 and door 2 at column 11, left of it as
    // on screen; the room's id gets no cell.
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
