// What the whole-program movie tests check of a run: the bytes a run left
// (a dump, the mixed sound, the store) and how far a dumped picture stands
// from the colours a clip should show.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/blend_ref.h"

namespace moviecheck {

// How far a channel of a decoded picture may stand from its flat source
// colour (the codec's rounding).
constexpr int kTolerance = 12;

// The whole file, or an empty string when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// How many points of a 40-pixel grid of the picture differ from want(x, y, rgb)
// by more than kTolerance in a channel.
template <typename Want> int CountMisses(const kit::RgbImage& img, Want want) {
    int misses = 0;
    for (uint32_t y = 10; y < img.height; y += 40) {
        for (uint32_t x = 10; x < img.width; x += 40) {
            const uint8_t* p = &img.rgb[3 * (size_t(y) * img.width + x)];
            uint8_t w[3];
            want(x, y, w);
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(p[c]) - int(w[c])) > kTolerance) {
                    ++misses;
                    break;
                }
            }
        }
    }
    return misses;
}

} // namespace moviecheck
