// ScaleSurface with the bilinear filter from an 800 x 600 surface to
// 1000 x 750 and to 400 x 300, at 32 and 16 bits per pixel, truncating (sse
// flag off) and rounding (on), against pixman's bilinear scaling of the same
// sizes in the same run (the rows of scripts/bench's table). The reduction
// rows add two ratios whose filter weights use all their bits: 800 x 600 to
// 560 x 420 (1.43:1, source rows shared by neighbouring destination rows)
// and to 300 x 225 (2.67:1, none shared). The Sse2 rows keep the
// resampler to its SSE2 kernels.
//
// The unfiltered rows (point samples) scale the same 800 x 600 surface to
// 1000 x 750 and 400 x 300 at 32 and 16 bits per pixel: plain, keyed (the
// flag slots' stretched copies pass; unfiltered, it draws the same) and with
// an alpha plane, against pixman's nearest-neighbour scale of the same sizes
// (x8r8g8b8 or r5g6b5; a8r8g8b8 for the alpha plane, whose alpha travels in
// the pixel there). The Loop rows are the per-pixel loop the row kernels
// replace.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "gfx/display.h"
#include "gfx/scale.h"
#include "platform/plat.h"
#include "base/wnd_handle.h"
#include "gfx/gfx_blocks.h"
#include "bench_util.h"

namespace {

constexpr int32_t W = 800, H = 600;

// Arguments: destination width (height = width x 3 / 4), depth, sse flag.
void ScaleBilinear(benchmark::State& state) {
    int32_t dw = int32_t(state.range(0)), dh = dw * 3 / 4;
    OpenHeadless(int(state.range(1)));
    gDisplay.sse = uint32_t(state.range(2));
    Surface* src = CreateSurface(W, H, gDisplay.format);
    Surface* dst = CreateSurface(dw, dh, gDisplay.format);
    std::mt19937 rng(9);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            WriteSurfacePixel(src, x, y, rng() & 0xFFFFFF);
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ScaleSurface({0, 0, W, H}, dst, src, {0, 0, dw, dh}, nullptr, nullptr, 1, 0));
    }
    state.SetLabel(state.range(2) ? "rounding" : "truncating");
    state.SetItemsProcessed(int64_t(state.iterations()) * dw * dh);
    DestroySurface(src);
    DestroySurface(dst);
    ReleaseDisplay();
    PlatShutdown();
}
void BM_ScaleSurfaceBilinear(benchmark::State& state) {
    ScaleBilinear(state);
}
BENCHMARK(BM_ScaleSurfaceBilinear)
    ->ArgsProduct({{1000, 400}, {32, 16}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Pixman's scale of the W x H source (random pixels of format) to a
// destination state.range(0) wide with the aspect kept, through filter.
void RunPixmanScale(benchmark::State& state, pixman_format_code_t format, int bytes,
                    pixman_filter_t filter, pixman_repeat_t repeat) {
    int32_t dw = int32_t(state.range(0)), dh = dw * 3 / 4;
    int srcStride = (W * bytes + 3) / 4 * 4, dstStride = (dw * bytes + 3) / 4 * 4;
    std::vector<uint32_t> srcBits(size_t(srcStride) * H / 4), dstBits(size_t(dstStride) * dh / 4);
    std::mt19937 rng(9);
    for (auto& v : srcBits) {
        v = rng();
    }
    pixman_image_t* src = pixman_image_create_bits(format, W, H, srcBits.data(), srcStride);
    pixman_image_t* dst = pixman_image_create_bits(format, dw, dh, dstBits.data(), dstStride);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(W) / dw),
                                pixman_double_to_fixed(double(H) / dh));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, filter, nullptr, 0);
    pixman_image_set_repeat(src, repeat);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, dw, dh);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * dw * dh);
    pixman_image_unref(src);
    pixman_image_unref(dst);
}

// Arguments: destination width, depth.
void PixmanBilinear(benchmark::State& state) {
    int depth = int(state.range(1));
    RunPixmanScale(state, depth == 32 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5, depth / 8,
                   PIXMAN_FILTER_BILINEAR, PIXMAN_REPEAT_PAD);
}
void BM_PixmanScaleBilinear(benchmark::State& state) {
    PixmanBilinear(state);
}
BENCHMARK(BM_PixmanScaleBilinear)
    ->ArgsProduct({{1000, 400}, {32, 16}})
    ->Unit(benchmark::kMicrosecond);

void BM_ScaleSurfaceReduction(benchmark::State& state) {
    ScaleBilinear(state);
}
BENCHMARK(BM_ScaleSurfaceReduction)
    ->ArgsProduct({{560, 300}, {32}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Every size above with the SSE2 kernels alone (a processor without AVX2).
void BM_ScaleSurfaceSse2(benchmark::State& state) {
    gScale.avx2 = 0;
    ScaleBilinear(state);
    gScale.avx2 = -1;
}
BENCHMARK(BM_ScaleSurfaceSse2)
    ->ArgsProduct({{1000, 400, 560, 300}, {32}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_PixmanScaleReduction(benchmark::State& state) {
    PixmanBilinear(state);
}
BENCHMARK(BM_PixmanScaleReduction)->ArgsProduct({{560, 300}, {32}})->Unit(benchmark::kMicrosecond);

// Arguments: destination width (height = width x 3 / 4), depth, and 0
// plain, 1 keyed, 2 with an alpha plane.
void ScaleNearest(benchmark::State& state, int32_t rowKernels) {
    int32_t dw = int32_t(state.range(0)), dh = dw * 3 / 4;
    int32_t mode = int32_t(state.range(2));
    OpenHeadless(int(state.range(1)));
    Surface* src = CreateSurface(W, H, gDisplay.format);
    Surface* dst = CreateSurface(dw, dh, gDisplay.format);
    std::mt19937 rng(9);
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            WriteSurfacePixel(src, x, y, rng() & 0xFFFFFF);
        }
    }
    src->colorKey = ReadSurfacePixel(src, 0, 0);
    std::vector<uint8_t> srcPlane(size_t(W) * H, 0x80), dstPlane(size_t(dw) * dh);
    AlphaPlane from = {srcPlane.data(), W, H}, to = {dstPlane.data(), dw, dh};
    gScale.pointRows = rowKernels;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScaleSurface({0, 0, W, H}, dst, src, {0, 0, dw, dh},
                                              mode == 2 ? &to : nullptr,
                                              mode == 2 ? &from : nullptr, 0, mode == 1));
    }
    gScale.pointRows = 1;
    state.SetLabel(mode == 0 ? "plain" : mode == 1 ? "keyed" : "alpha plane");
    state.SetItemsProcessed(int64_t(state.iterations()) * dw * dh);
    DestroySurface(src);
    DestroySurface(dst);
    ReleaseDisplay();
    PlatShutdown();
}
void BM_ScaleSurfaceNearest(benchmark::State& state) {
    ScaleNearest(state, 1);
}
BENCHMARK(BM_ScaleSurfaceNearest)
    ->ArgsProduct({{1000, 400}, {32, 16}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
void BM_ScaleSurfaceNearestLoop(benchmark::State& state) {
    ScaleNearest(state, 0);
}
BENCHMARK(BM_ScaleSurfaceNearestLoop)
    ->ArgsProduct({{1000, 400}, {32, 16}, {0, 2}})
    ->Unit(benchmark::kMicrosecond);

// Arguments: destination width, depth, 1 for a8r8g8b8 (alpha in the pixel).
void BM_PixmanScaleNearest(benchmark::State& state) {
    int depth = int(state.range(1));
    pixman_format_code_t format =
        depth == 32 ? (state.range(2) ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8) : PIXMAN_r5g6b5;
    RunPixmanScale(state, format, depth / 8, PIXMAN_FILTER_NEAREST, PIXMAN_REPEAT_NONE);
}
BENCHMARK(BM_PixmanScaleNearest)
    ->Args({1000, 32, 0})
    ->Args({400, 32, 0})
    ->Args({1000, 32, 1})
    ->Args({400, 32, 1})
    ->Args({1000, 16, 0})
    ->Args({400, 16, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace
