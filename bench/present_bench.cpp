// Presenting the 800 x 600 frame: PresentFrame on the headless backend, which
// converts the back buffer into the shown picture (0x00RRGGBB words), at each
// display depth, against memcpy of the same number of bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/display.h"
#include "platform/plat.h"
#include "base/wnd_handle.h"

namespace {

void OpenHeadless(int depth) {
    ReleaseDisplay();
    PlatShutdown();
    setenv("TESSIVON_PLATFORM", "headless", 1);
    setenv("TESSIVON_DEPTH", std::to_string(depth).c_str(), 1);
    unsetenv("TESSIVON_INPUT");
    PlatInit();
    InitWindowedDisplay(WND_MAIN, 0);
}

void BM_PresentFrame(benchmark::State& state) {
    OpenHeadless(int(state.range(0)));
    Surface* back = gDisplay.back;
    for (int32_t y = 0; y < back->height; ++y)
        for (int32_t x = 0; x < back->width; ++x)
            WriteSurfacePixel(back, x, y, uint32_t(x * 2654435761u ^ y));
    PresentFrame(WND_MAIN); // the first present sizes the kept picture
    for (auto _ : state)
        benchmark::DoNotOptimize(PresentFrame(WND_MAIN));
    state.SetBytesProcessed(int64_t(state.iterations()) * 800 * 600 * (gDisplay.bpp / 8));
    ReleaseDisplay();
    PlatShutdown();
}
BENCHMARK(BM_PresentFrame)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

// memcpy of the frame's bytes at the same depth: the floor for the conversion.
void BM_MemcpyFrame(benchmark::State& state) {
    int bytesPerPixel = state.range(0) == 15 ? 2 : int(state.range(0)) / 8;
    size_t bytes = size_t(800) * 600 * bytesPerPixel;
    std::vector<uint8_t> src(bytes, 0x5A), dst(bytes);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemcpyFrame)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

} // namespace
