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
#include "bench_util.h"

namespace {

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
    RunMemcpyBaseline(state, size_t(800) * 600 * bytesPerPixel);
}
BENCHMARK(BM_MemcpyFrame)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

} // namespace
