// Helpers of the tests of the damage a movie meets partway: files made by
// the ffmpeg command line, cut short or with garbage written into them, and
// a play to the end that collects what PlatTakeMovieDamage gave.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "plat_test_util.h"
#include "platform/plat_clock.h"
#include "platform/plat_movie.h"
#include "platform/plat_sound.h"

namespace movietest {

constexpr PlatPixelFormat kFormat32{32, 0xFF0000, 0xFF00, 0xFF};

inline bool HasFfmpegCommand() {
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

// Makes path with the ffmpeg command line: 4 seconds of its test pattern at
// rate pictures a second ("25", "30000/1001") and a 440 Hz tone, with the
// output options args. One thread, so that the same command makes the same
// bytes.
inline ::testing::AssertionResult MakeFfmpegMovie(const std::string& path, const std::string& args,
                                                  const std::string& rate = "25") {
    std::string cmd = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                      "testsrc=s=160x120:r=" +
                      rate + ":d=4 -f lavfi -i sine=f=440:d=4 -shortest -threads 1 " + args + " '" +
                      path + "'";
    if (std::system(cmd.c_str()) != 0) {
        return ::testing::AssertionFailure() << cmd;
    }
    return ::testing::AssertionSuccess();
}

// The first part of the file at from, bytes of it, written to to: a file cut
// short as a copy that stopped, or a download, leaves it.
inline void CutFile(const std::string& from, const std::string& to, double part) {
    std::string bytes = ReadFile(from);
    WriteFile(to, bytes.substr(0, size_t(double(bytes.size()) * part)));
}

// The file at from written to to with bytes of garbage (always the same)
// over its own from the part at of it on: a bad stretch of a disk, or of a
// transfer, leaves it.
inline void WriteGarbage(const std::string& from, const std::string& to, double at, size_t bytes) {
    std::string data = ReadFile(from);
    uint32_t x = 12345;
    for (size_t i = size_t(double(data.size()) * at); i < data.size() && bytes > 0; ++i, --bytes) {
        x = x * 1103515245u + 12345u;
        data[i] = char(x >> 24);
    }
    WriteFile(to, data);
}

// What a movie played to its end told: the clock when it ended, and each
// damage PlatTakeMovieDamage gave, asked after every update (and after the
// end, as the frame loop would, once more).
struct DamagePlayed {
    int64_t endedAt = -1;
    std::vector<PlatMovieFault> told;
};

// Plays the movie at path from startMs (as a movie opened again after
// Alt+Enter) to its end, its sound through device when not NULL.
inline DamagePlayed PlayForDamage(const std::string& path, PlatSoundDevice* device,
                                  int64_t startMs = 0) {
    DamagePlayed out;
    PlatMovie* m = PlatOpenMovie(path.c_str(), startMs, kFormat32);
    EXPECT_NE(m, nullptr) << path;
    if (m == nullptr) {
        return out;
    }
    int32_t w = 0, h = 0;
    PlatGetMovieSize(m, &w, &h);
    std::vector<uint8_t> px(size_t(w) * h * 4);
    EXPECT_EQ(PlatStartMovie(m, device, 0), 1);
    std::vector<int16_t> mix(PLAT_SOUND_RATE / 100 * 2);
    PlatMovieFault fault;
    for (int steps = 0; steps < 2000; ++steps) {
        int64_t t = PlatGetMovieTime(m);
        int running = PlatUpdateMovie(m, px.data(), w * 4);
        if (PlatTakeMovieDamage(m, &fault)) {
            out.told.push_back(fault);
        }
        if (!running) {
            out.endedAt = t;
            break;
        }
        if (device != nullptr) {
            PlatMixSound(mix.data(), PLAT_SOUND_RATE / 100);
        } else {
            PlatSleep(10);
        }
    }
    if (PlatTakeMovieDamage(m, &fault)) {
        out.told.push_back(fault);
    }
    PlatCloseMovie(m);
    return out;
}

} // namespace movietest
