// Part animation files (.anm) and background white-out masks (.mos).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/qip.h"

namespace kit {

constexpr uint32_t kAnmTracks = 100;
constexpr uint32_t kAnmSteps = 100;
constexpr uint32_t kAnmFileSize = 9 + kAnmTracks * (4 + kAnmSteps * 8); // 80409

struct AnmTrackSource {
    uint32_t loop = 0;
    // {part number, ms} pairs in order. The writer adds the end step (-1)
    // after them when there is room; a part of -1 inside ends the track
    // there as written.
    std::vector<std::pair<int32_t, uint32_t>> steps;
};

// An .anm file: the base name in 9 bytes (NUL padded; a longer name is cut
// to 9 bytes without a NUL, a damaged file) and tracks 0..99 (missing tracks
// have no steps). Every value little-endian.
Bytes BuildAnm(const std::string& base, const std::vector<AnmTrackSource>& tracks);

// A .mos file is a mask file (8-bit image file) whose mask values say how
// much white covers the background for a save thumbnail.
inline Bytes BuildMos(const QipImageSource& mask) {
    return BuildMsk({mask});
}

} // namespace kit
