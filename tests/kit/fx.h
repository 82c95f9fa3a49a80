// Writers of the effect animations' archive (effect.arc: NAME.qip frames and
// NAME.msk masks) and of the clickable-region tables (.tbl) with their region
// maps (8-bit .msk images of region ids).
//
// Region table, 1321 bytes, little-endian: value (u32), the map's name
// without extension (9 bytes, NUL padded), 255 variable indexes (u32: id k is
// enabled while variable varIndex[k - 1] is not 0), then the keyboard grid of
// 18 rows of 16 region ids (bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/qip.h"

namespace kit {

constexpr size_t kTblSize = 1321;
constexpr size_t kTblNameField = 9;
constexpr size_t kTblIds = 255;
constexpr size_t kTblRows = 18;
constexpr size_t kTblCols = 16;

struct EffectAnimSource {
    std::string name;                   // entry name, at most 8 bytes
    std::vector<QipImageSource> frames; // 24-bit frames; x, y: offset from the origin
    std::vector<QipImageSource> masks;  // one per frame, or none (no NAME.msk entry)
};
// The archive with NAME.qip (and NAME.msk when there are masks) of each
// animation. Empty on failure.
Bytes BuildEffectArc(const std::vector<EffectAnimSource>& anims);

struct TblSource {
    uint32_t value = 0;
    std::string image; // the map's name (at most 8 bytes)
    std::vector<uint32_t> varIndex = std::vector<uint32_t>(kTblIds, 0);
    std::vector<uint8_t> grid = std::vector<uint8_t>(kTblRows * kTblCols, 0); // row by row
    // Damage knob: the finished file cut to this many bytes.
    size_t truncateTo = kTblSize;
};
// The table file: the name is stored in its 9 bytes as it stands (a name of
// 9 bytes fills the field without a NUL, a damaged table; longer ones are cut).
Bytes BuildTbl(const TblSource& table);
// The kit's reading of a table file. 1, or 0 with *error set when it is short.
int ParseTbl(const Bytes& file, TblSource* table, std::string* error);
// A region map: one 8-bit image of region ids, w x h bytes.
inline Bytes BuildRegionMap(uint32_t w, uint32_t h, const Bytes& ids) {
    QipImageSource m;
    m.width = w;
    m.height = h;
    m.pixels = ids;
    return BuildMsk({m});
}

} // namespace kit
