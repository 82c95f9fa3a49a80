// A 640 x 480, 30 fps clip of 5 s (a new flat colour every frame) shown full
// screen as the game shows it: each 15 ms game frame has the scene's
// UpdateMovie draw the movie's picture (headless, every frame waited for)
// into an 800 x 600 frame, scaled unfiltered (UseFilt 0) or bilinear
// (UseFilt 1) once per picture and copied while the picture stays. The
// baseline is the FFmpeg libraries' own work for the same picture: demux,
// decode on one thread and sws_scale to 800 x 600 BGR0 in one step. Both are
// timed in CPU time of the whole process (the movie decodes on a thread of its
// own), per play of the clip. The arguments past 1 are the paths before:
// 2 UseFilt 0 through the resampler's per-pixel loop (gScale.pointRows 0),
// 3 and 4 UseFilt 0 and 1 scaled on every game frame (gMovieScaled.off).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "bench_clip.h"
#include "bench_util.h"
#include "base/cfg.h"
#include "gfx/display.h"
#include "gfx/scale.h"
#include "kit/movie.h"
#include "platform/plat.h"
#include "platform/plat_clock.h"
#include "scene/movie.h"
#include "base/base_blocks.h"
#include "gfx/gfx_blocks.h"
#include "scene/scene_blocks.h"

namespace {

constexpr int kW = 640, kH = 480, kFps = 30, kFrames = 150;
constexpr int kScreenW = 800, kScreenH = 600;
constexpr uint32_t kGameFrameMs = 15;

double ProcessCpuSeconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

BenchMovieClip& Clip() {
    static BenchMovieClip clip(BenchClipShape(kW, kH, kFps), kFrames, 5, 29);
    return clip;
}

// The arguments: UseFilt, the per-pixel loop, the picture scaled every frame.
struct FullScreenCase {
    int32_t filter, pointRows, scaleEveryFrame;
    const char* label;
};
constexpr FullScreenCase kFullScreenCases[] = {
    {0, 1, 0, "UseFilt 0"},
    {1, 1, 0, "UseFilt 1"},
    {0, 0, 1, "UseFilt 0, per-pixel loop, scaled every frame"},
    {0, 1, 1, "UseFilt 0, scaled every frame"},
    {1, 1, 1, "UseFilt 1, scaled every frame"},
};

void BM_MovieFullScreen640(benchmark::State& state) {
    const FullScreenCase& k = kFullScreenCases[state.range(0)];
    gScale.pointRows = k.pointRows;
    gMovieScaled.off = k.scaleEveryFrame;
    const int32_t useFilt = gSettings.UseFilt;
    gSettings.UseFilt = k.filter;
    BenchMovieClip& c = Clip();
    OpenHeadless(32);
    Surface* screen = CreateSurface(kScreenW, kScreenH, gDisplay.format);
    for (auto _ : state) {
        double cpu = ProcessCpuSeconds();
        if (StartMovie(c.path.c_str(), MOVIE_WAIT_FULL) != MOVIE_STARTED) {
            state.SkipWithError("the clip does not play");
            break;
        }
        // 1 once the movie has ended and closed.
        while (UpdateMovie(screen, {0, 0, kScreenW, kScreenH}) == 0) {
            PlatSleep(kGameFrameMs);
        }
        state.SetIterationTime(ProcessCpuSeconds() - cpu);
    }
    CloseMovie();
    gScale.pointRows = 1;
    gMovieScaled.off = 0;
    gSettings.UseFilt = useFilt;
    state.SetLabel(k.label);
    state.counters["video_s"] = double(kFrames) / kFps;
    DestroySurface(screen);
    ReleaseDisplay();
    PlatShutdown();
}
BENCHMARK(BM_MovieFullScreen640)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MovieFfmpegFullScreen640(benchmark::State& state) {
    BenchMovieClip& c = Clip();
    std::vector<uint8_t> screen(size_t(kScreenW) * kScreenH * 4 + 64);
    for (auto _ : state) {
        double cpu = ProcessCpuSeconds();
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
                sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format),
                                           kScreenW, kScreenH, AV_PIX_FMT_BGR0, SWS_BILINEAR,
                                           nullptr, nullptr, nullptr);
                uint8_t* planes[4] = {screen.data()};
                int lines[4] = {kScreenW * 4};
                sws_scale(sws, f->data, f->linesize, 0, f->height, planes, lines);
                benchmark::DoNotOptimize(screen.data());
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
        state.SetIterationTime(ProcessCpuSeconds() - cpu);
    }
    state.counters["video_s"] = double(kFrames) / kFps;
}
BENCHMARK(BM_MovieFfmpegFullScreen640)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
