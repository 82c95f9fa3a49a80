// BlendSurface over a whole 800 x 600 surface at 32 and 16 bits per pixel,
// in place (A is the destination), with the plain, the packed (SSE2) and the
// wide (AVX2, where the processor has it) kernels: constant alpha, mask (a
// random one, and a figure's: an opaque ellipse with a soft edge), key and
// additive. Baselines in the same run: pixman
// doing the nearest operation (OVER with a solid alpha mask, OVER with an a8
// mask, ADD through a solid mask of the alpha) on the same pixels, and memcpy
// of one and of two surfaces' bytes.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx/blend.h"
#include "gfx/display.h"
#include "platform/plat.h"
#include "base/wnd_handle.h"
#include "gfx/gfx_blocks.h"
#include "bench_util.h"

namespace {

constexpr int32_t W = 800, H = 600;
constexpr int32_t SLOT_A = 7, SLOT_B = 8;
constexpr uint32_t kAlpha = 128;

enum Mode { MODE_ALPHA, MODE_MASK, MODE_KEY, MODE_ADD, MODE_FIGURE };
const char* const kModeNames[] = {"alpha", "mask", "key", "add", "figure mask"};
const char* const kKernelNames[] = {" plain", " packed", " wide"};

void FillRandom(Surface* s, uint32_t seed) {
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < s->height; ++y) {
        for (int32_t x = 0; x < s->width; ++x) {
            WriteSurfacePixel(s, x, y, rng() & 0x00FFFFFF);
        }
    }
}

std::vector<uint8_t> MaskBytes() {
    std::mt19937 rng(3);
    std::vector<uint8_t> m(size_t(W) * H);
    for (auto& b : m) {
        b = uint8_t(rng());
    }
    return m;
}

// A figure's mask: 255 inside the ellipse filling the surface, 0 outside,
// with a ramp of 8 pixels at the edge.
std::vector<uint8_t> FigureMaskBytes() {
    std::vector<uint8_t> m(size_t(W) * H);
    double cx = W / 2.0, cy = H / 2.0;
    for (int32_t y = 0; y < H; ++y) {
        for (int32_t x = 0; x < W; ++x) {
            double dx = (x - cx) / cx, dy = (y - cy) / cy;
            double inside = (1.0 - (dx * dx + dy * dy)) * cx / 2;
            m[size_t(y) * W + x] = inside <= 0 ? 0 : inside >= 8 ? 255 : uint8_t(inside * 255 / 8);
        }
    }
    return m;
}

// Arguments: mode, depth, kernel: plain (0), packed SSE2 (1), packed wide (2).
void BM_BlendSurface(benchmark::State& state) {
    int mode = int(state.range(0)), depth = int(state.range(1));
    OpenHeadless(depth);
    CreateSlot(SLOT_A, W, H);
    CreateSlot(SLOT_B, W, H);
    FillRandom(GetSlotSurface(SLOT_A), 1);
    FillRandom(GetSlotSurface(SLOT_B), 2);
    SetSlotColorKey(SLOT_B, ReadSurfacePixel(GetSlotSurface(SLOT_B), 0, 0));
    std::vector<uint8_t> maskBytes = mode == MODE_FIGURE ? FigureMaskBytes() : MaskBytes();
    MaskPlane mask{maskBytes.data(), W, H};
    gDisplay.mmx = state.range(2) ? 1 : 0;
    int32_t wide = SetBlendWideRows(state.range(2) == 2);
    uint32_t flags = mode == MODE_MASK || mode == MODE_FIGURE ? BLEND_MASK
                     : mode == MODE_KEY                       ? BLEND_KEY
                     : mode == MODE_ADD                       ? BLEND_ADD
                                                              : 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(BlendSurface({W, H}, {0, 0}, {0, 0}, SLOT_A, SLOT_A, SLOT_B,
                                              {0, 0}, kAlpha, &mask, flags));
    }
    state.SetLabel(std::string(kModeNames[mode]) + kKernelNames[state.range(2)]);
    state.SetItemsProcessed(int64_t(state.iterations()) * W * H);
    SetBlendWideRows(wide);
    ReleaseDisplay();
    PlatShutdown();
}
BENCHMARK(BM_BlendSurface)
    ->ArgsProduct({{MODE_ALPHA, MODE_MASK, MODE_KEY, MODE_ADD, MODE_FIGURE}, {32, 16}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

// pixman on the same sizes: x8r8g8b8 (or r5g6b5) source onto a destination
// of the same format.
void BM_PixmanBlend(benchmark::State& state) {
    int mode = int(state.range(0)), depth = int(state.range(1));
    pixman_format_code_t format = depth == 32 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5;
    int bytes = depth / 8;
    int stride = W * bytes;
    std::vector<uint32_t> srcBits(size_t(stride) * H / 4), dstBits(size_t(stride) * H / 4);
    std::mt19937 rng(5);
    for (auto& v : srcBits) {
        v = rng();
    }
    for (auto& v : dstBits) {
        v = rng();
    }
    std::vector<uint8_t> maskBytes = MaskBytes();
    pixman_image_t* src = pixman_image_create_bits(format, W, H, srcBits.data(), stride);
    pixman_image_t* dst = pixman_image_create_bits(format, W, H, dstBits.data(), stride);
    pixman_image_t* mask = nullptr;
    pixman_op_t op = PIXMAN_OP_OVER;
    if (mode == MODE_ALPHA || mode == MODE_ADD) {
        // The additive blend adds the source scaled by the alpha: ADD through
        // a solid mask of that alpha.
        pixman_color_t c{0, 0, 0, uint16_t(kAlpha * 257)};
        mask = pixman_image_create_solid_fill(&c);
        if (mode == MODE_ADD) {
            op = PIXMAN_OP_ADD;
        }
    } else if (mode == MODE_MASK) {
        mask = pixman_image_create_bits(PIXMAN_a8, W, H,
                                        reinterpret_cast<uint32_t*>(maskBytes.data()), W);
    }
    for (auto _ : state) {
        pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
    }
    state.SetLabel(mode == MODE_ALPHA  ? "OVER solid mask"
                   : mode == MODE_MASK ? "OVER a8 mask"
                                       : "ADD solid mask");
    state.SetItemsProcessed(int64_t(state.iterations()) * W * H);
    if (mask) {
        pixman_image_unref(mask);
    }
    pixman_image_unref(src);
    pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanBlend)
    ->ArgsProduct({{MODE_ALPHA, MODE_MASK, MODE_ADD}, {32, 16}})
    ->Unit(benchmark::kMicrosecond);

// memcpy of one surface's bytes (what the blend writes) and of two (what it
// reads), at the depth given.
void BM_MemcpySurfaces(benchmark::State& state) {
    RunMemcpyBaseline(state, size_t(W) * H * size_t(state.range(1) / 8) * size_t(state.range(0)));
}
BENCHMARK(BM_MemcpySurfaces)->ArgsProduct({{1, 2}, {32, 16}})->Unit(benchmark::kMicrosecond);

} // namespace
