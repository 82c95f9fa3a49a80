// A kit-made movie for the movie benchmarks, in a temporary folder that goes
// with the object: one flat colour a frame, frame i in (i * redStep, 255 - i,
// i * blueStep), so that every picture differs from the one before.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/movie.h"

struct BenchMovieClip {
    std::string dir, path;
    int written = 0; // 1 when the clip was written

    // clip gives the size, rate and sound; its colour runs are filled here.
    BenchMovieClip(kit::MovieClip clip, int frames, int redStep, int blueStep) {
        for (int i = 0; i < frames; ++i) {
            clip.runs.push_back({uint8_t(i * redStep), uint8_t(255 - i), uint8_t(i * blueStep), 1});
        }
        char pattern[] = "/tmp/tessivon-bench-XXXXXX";
        dir = mkdtemp(pattern);
        path = dir + "/clip.avi";
        std::string error;
        written = kit::WriteMovieClip(path, clip, &error);
    }
    ~BenchMovieClip() { std::filesystem::remove_all(dir); }
    BenchMovieClip(const BenchMovieClip&) = delete;
    BenchMovieClip& operator=(const BenchMovieClip&) = delete;
};

// A clip of width x height at fps frames a second, without sound.
inline kit::MovieClip BenchClipShape(int32_t width, int32_t height, int fps) {
    kit::MovieClip clip;
    clip.width = width;
    clip.height = height;
    clip.fps = fps;
    return clip;
}
