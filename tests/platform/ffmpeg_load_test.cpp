// FFmpeg loaded when the first movie opens: every function the movie player
// calls is found, from any thread at once, and the program itself does not
// need FFmpeg's libraries to start.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/plat_ffmpeg.h"

namespace {

TEST(PlatMovieFfmpeg, EveryFunctionIsFoundOnceForAllThreads) {
    constexpr int kThreads = 4;
    std::vector<const PlatFfmpeg*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&seen, i] { seen[i] = PlatLoadFfmpeg(); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    const PlatFfmpeg* ff = PlatLoadFfmpeg();
    ASSERT_NE(ff, nullptr);
    for (const PlatFfmpeg* s : seen) {
        EXPECT_EQ(s, ff);
    }
#define EXPECT_FOUND(library, name) EXPECT_NE(ff->name, nullptr) << #library << " " << #name;
    PLAT_FFMPEG_FUNCTIONS(EXPECT_FOUND)
#undef EXPECT_FOUND
    // The pointers are FFmpeg's own functions.
    EXPECT_EQ(ff->av_rescale(10, 3, 2), 15);
    AVFrame* frame = ff->av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    ff->av_frame_free(&frame);
    EXPECT_EQ(frame, nullptr);
    EXPECT_NE(ff->avcodec_find_decoder(AV_CODEC_ID_MPEG4), nullptr);
}

// The NEEDED entries of an ELF file's dynamic section, as readelf prints them.
std::vector<std::string> NeededLibraries(const std::string& file) {
    std::vector<std::string> needed;
    FILE* p = popen(("readelf -d '" + file + "' 2>/dev/null").c_str(), "r");
    if (!p) {
        return needed;
    }
    char line[1024];
    while (fgets(line, sizeof line, p)) {
        std::string s = line;
        size_t open = s.find("Shared library: [");
        if (s.find("(NEEDED)") == std::string::npos || open == std::string::npos) {
            continue;
        }
        open += 17;
        needed.push_back(s.substr(open, s.find(']', open) - open));
    }
    pclose(p);
    return needed;
}

TEST(PlatMovieFfmpeg, TheProgramStartsWithoutLoadingFfmpeg) {
    std::vector<std::string> needed = NeededLibraries(TESSIVON_BIN);
    if (needed.empty()) {
        GTEST_SKIP() << "readelf (package binutils) could not read " << TESSIVON_BIN;
    }
    for (const std::string& library : needed) {
        for (const char* ffmpeg :
             {"libavutil", "libavcodec", "libavformat", "libswresample", "libswscale"}) {
            EXPECT_NE(library.rfind(ffmpeg, 0), 0u) << library;
        }
    }
}

} // namespace
