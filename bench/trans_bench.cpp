// Every transition kind at its middle step on 800 x 600 at 32 bits per pixel,
// drawn through the driver as a frame draws it (the packed kernels on), and
// memcpy of one frame's bytes in the same run as the yardstick
// (docs/performance.md keeps the table).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "base/alloc.h"
#include "bench_util.h"
#include "gfx/slots.h"
#include "platform/plat_clock.h"
#include "scene/layers.h"
#include "scene/scene_state.h"
#include "scene/trans.h"
#include "scene/scene_blocks.h"

namespace {

constexpr int32_t W = 800, H = 600;
constexpr uint32_t kMsPerStep = 10;

void FillRandom(int32_t slot, uint32_t seed) {
    Surface* s = GetSlotSurface(slot);
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < s->height; ++y) {
        for (int32_t x = 0; x < s->width; ++x) {
            WriteSurfacePixel(s, x, y, rng() & 0x00FFFFFF);
        }
    }
}

void BM_TransKind(benchmark::State& state) {
    int32_t kind = int32_t(state.range(0));
    OpenHeadless(32);
    InitSceneState();
    CreateSceneSlots();
    AllocRuleAlpha();
    gRuleMask.bytes = AllocAligned8(size_t(W) * H);
    std::mt19937 rng(7);
    for (int32_t i = 0; i < W * H; ++i) {
        gRuleMask.bytes[i] = uint8_t(rng());
    }
    gRuleMask.loaded = 1;
    FillRandom(gScene.shownScene, 1);
    FillRandom(gScene.backScene, 2);
    FillRandom(SLOT_FRAME, 3);
    int32_t steps = GetTransStepCount(kind);
    StartTrans(kind, uint32_t(steps) * kMsPerStep);
    PlatSleep(uint32_t(steps / 2) * kMsPerStep + kMsPerStep / 2);
    UpdateTrans(); // the first call: work slots made, the push trail started
    for (auto _ : state) {
        UpdateTrans();
        benchmark::ClobberMemory();
    }
    state.SetLabel("kind " + std::to_string(kind) + " step " + std::to_string(gTrans.progress));
    state.SetItemsProcessed(int64_t(state.iterations()) * W * H);
    gTrans = {};
    ReleaseSceneState();
    FreeRuleMask();
    FreeRuleAlpha();
    ReleaseDisplay();
    PlatShutdown();
}
BENCHMARK(BM_TransKind)->DenseRange(1, 45)->Unit(benchmark::kMicrosecond);

void BM_TransFrameMemcpy(benchmark::State& state) {
    RunMemcpyBaseline(state, size_t(W) * H * 4);
}
BENCHMARK(BM_TransFrameMemcpy)->Unit(benchmark::kMicrosecond);

} // namespace
