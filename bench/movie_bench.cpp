// Playing an 800 x 600 clip of 125 frames (5 s at 25 fps, a new colour every
// frame) through the platform's movie area, each frame decoded on the movie's
// thread, converted to the display's 32-bit format and copied into a surface
// as the frame update pulls it (headless, so every frame is waited for and
// shown), against a plain libavcodec decode loop and the same loop with the
// conversion to the display's format. The counter "video_s" gives the
// seconds of movie per iteration.
//
// BM_MovieMemory640x480 plays a 640 x 480, 30 fps clip of 5 s with its sound
// through a mixer the benchmark pulls itself, a frame's worth of sound per
// update, and gives in "grow_MB" how far the process's resident memory rose
// above what it was before the movie opened (the highest over the
// iterations; freed memory is handed back to the system before each).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "bench_clip.h"
#include "kit/movie.h"
#include "platform/plat.h"
#include "platform/plat_clock.h"
#include "platform/plat_movie.h"
#include "platform/plat_sound.h"

namespace {

constexpr int kFrames = 125;
constexpr int kFps = 25;

// The headless platform, brought up once before the clip is made.
BenchMovieClip MakePlayClip() {
    setenv("TESSIVON_PLATFORM", "headless", 1);
    PlatInit();
    return BenchMovieClip(BenchClipShape(800, 600, kFps), kFrames, 2, 37);
}

BenchMovieClip& Clip() {
    static BenchMovieClip clip = MakePlayClip();
    return clip;
}

void BM_MoviePlay800x600(benchmark::State& state) {
    BenchMovieClip& c = Clip();
    std::vector<uint8_t> surface(size_t(800) * 600 * 4);
    for (auto _ : state) {
        PlatMovie* m =
            PlatOpenMovie(c.path.c_str(), 0, PlatPixelFormat{32, 0xFF0000, 0xFF00, 0xFF});
        if (m == nullptr || !PlatStartMovie(m, nullptr, 0)) {
            state.SkipWithError("the clip does not play");
            break;
        }
        while (PlatUpdateMovie(m, surface.data(), 800 * 4)) {
            PlatSleep(1000 / kFps);
        }
        benchmark::DoNotOptimize(surface.data());
        PlatCloseMovie(m);
    }
    state.counters["video_s"] = double(kFrames) / kFps;
}
BENCHMARK(BM_MoviePlay800x600)->Unit(benchmark::kMillisecond);

// The plain loop: demux, decode; with convert, sws_scale into a BGR0 picture.
void DecodeLoop(benchmark::State& state, bool convert) {
    BenchMovieClip& c = Clip();
    std::vector<uint8_t> surface(size_t(800) * 600 * 4 + 64);
    for (auto _ : state) {
        AVFormatContext* fmt = nullptr;
        avformat_open_input(&fmt, c.path.c_str(), nullptr, nullptr);
        avformat_find_stream_info(fmt, nullptr);
        int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* codec = avcodec_find_decoder(fmt->streams[vi]->codecpar->codec_id);
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(ctx, fmt->streams[vi]->codecpar);
        ctx->thread_count = 1;
        avcodec_open2(ctx, codec, nullptr);
        SwsContext* sws = nullptr;
        AVPacket* pkt = av_packet_alloc();
        AVFrame* f = av_frame_alloc();
        auto drain = [&] {
            while (avcodec_receive_frame(ctx, f) >= 0) {
                if (convert) {
                    sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format),
                                               800, 600, AV_PIX_FMT_BGR0,
                                               SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr,
                                               nullptr);
                    uint8_t* planes[4] = {surface.data()};
                    int lines[4] = {800 * 4};
                    sws_scale(sws, f->data, f->linesize, 0, f->height, planes, lines);
                }
                benchmark::DoNotOptimize(f->data[0]);
                av_frame_unref(f);
            }
        };
        while (av_read_frame(fmt, pkt) >= 0) {
            if (pkt->stream_index == vi && avcodec_send_packet(ctx, pkt) >= 0) {
                drain();
            }
            av_packet_unref(pkt);
        }
        avcodec_send_packet(ctx, nullptr);
        drain();
        sws_freeContext(sws);
        av_frame_free(&f);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
        avformat_close_input(&fmt);
    }
    state.counters["video_s"] = double(kFrames) / kFps;
}

void BM_MoviePlainDecode800x600(benchmark::State& state) {
    DecodeLoop(state, false);
}
BENCHMARK(BM_MoviePlainDecode800x600)->Unit(benchmark::kMillisecond);

void BM_MoviePlainDecodeConvert800x600(benchmark::State& state) {
    DecodeLoop(state, true);
}
BENCHMARK(BM_MoviePlainDecodeConvert800x600)->Unit(benchmark::kMillisecond);

// The process's resident memory in bytes (0 when it cannot be read).
size_t ResidentBytes() {
    FILE* f = fopen("/proc/self/statm", "r");
    if (f == nullptr) {
        return 0;
    }
    unsigned long pages = 0, resident = 0;
    int got = fscanf(f, "%lu %lu", &pages, &resident);
    fclose(f);
    return got == 2 ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

void BM_MovieMemory640x480(benchmark::State& state) {
    constexpr int kMemFps = 30, kMemFrames = 150;
    setenv("TESSIVON_PLATFORM", "headless", 1);
    PlatInit();
    kit::MovieClip shape = BenchClipShape(640, 480, kMemFps);
    shape.withSound = true;
    shape.toneHz = 440;
    BenchMovieClip clip(shape, kMemFrames, 3, 41);
    const std::string& path = clip.path;
    PlatSoundDevice* device = nullptr;
    if (clip.written != 1 || PlatOpenSoundDevice(PLAT_SOUND_MANUAL, &device) != 0) {
        state.SkipWithError("no clip or no mixer");
        return;
    }
    std::vector<uint8_t> surface(size_t(640) * 480 * 4);
    constexpr uint32_t kChunk = PLAT_SOUND_RATE / kMemFps;
    std::vector<int16_t> mixed(size_t(kChunk) * 2);
    size_t grow = 0;
    for (auto _ : state) {
        malloc_trim(0);
        size_t before = ResidentBytes(), peak = before;
        PlatMovie* m = PlatOpenMovie(path.c_str(), 0, PlatPixelFormat{32, 0xFF0000, 0xFF00, 0xFF});
        if (m == nullptr || !PlatStartMovie(m, device, 1)) {
            state.SkipWithError("the clip does not play");
            PlatCloseMovie(m);
            break;
        }
        while (PlatUpdateMovie(m, surface.data(), 640 * 4)) {
            PlatMixSound(mixed.data(), kChunk);
            peak = std::max(peak, ResidentBytes());
        }
        benchmark::DoNotOptimize(surface.data());
        PlatCloseMovie(m);
        grow = std::max(grow, peak - before);
    }
    state.counters["grow_MB"] = double(grow) / double(1 << 20);
    PlatCloseSoundDevice(device);
}
BENCHMARK(BM_MovieMemory640x480)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
