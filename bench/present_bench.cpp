// Presenting the 800 x 600 frame: PresentFrame on the headless backend, which
// keeps a copy of the back buffer for a dump, and the conversion into
// 0x00RRGGBB words that the sdl texture takes at 24, 16 and 15 bits per pixel
// and a dump at every depth, against memcpy of the same number of bytes in the
// same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/display.h"
#include "gfx/slots.h"
#include "platform/plat.h"
#include "platform/plat_display.h"
#include "base/wnd_handle.h"
#include "gfx/gfx_blocks.h"
#include "bench_util.h"

namespace {

void BM_PresentFrame(benchmark::State& state) {
    OpenHeadless(int(state.range(0)));
    Surface* back = gDisplay.back;
    for (int32_t y = 0; y < back->height; ++y) {
        for (int32_t x = 0; x < back->width; ++x) {
            WriteSurfacePixel(back, x, y, uint32_t(x * 2654435761u ^ y));
        }
    }
    PresentFrame(WND_MAIN); // the first present sizes the kept picture
    for (auto _ : state) {
        // A changed frame: an unchanged back buffer is not presented again.
        MarkBackBufferWritten();
        benchmark::DoNotOptimize(PresentFrame(WND_MAIN));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 800 * 600 * (gDisplay.bpp / 8));
    ReleaseDisplay();
    PlatShutdown();
}
BENCHMARK(BM_PresentFrame)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

void BM_ConvertToXrgb(benchmark::State& state) {
    int depth = int(state.range(0));
    PlatPixelFormat f{32, 0xFF0000, 0xFF00, 0xFF};
    if (depth == 24) {
        f = {24, 0xFF0000, 0xFF00, 0xFF};
    } else if (depth == 16) {
        f = {16, 0xF800, 0x07E0, 0x001F};
    } else if (depth == 15) {
        f = {16, 0x7C00, 0x03E0, 0x001F};
    }
    int32_t bytes = f.bitsPerPixel / 8, pitch = 800 * bytes;
    std::vector<uint8_t> src(size_t(pitch) * 600);
    uint32_t v = 1;
    for (auto& b : src) {
        v = v * 1664525 + 1013904223;
        b = uint8_t(v >> 24);
    }
    std::vector<uint32_t> dst(size_t(800) * 600);
    for (auto _ : state) {
        PlatConvertToXrgb(f, src.data(), pitch, 800, 600, dst.data(), 800 * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * pitch * 600);
}
BENCHMARK(BM_ConvertToXrgb)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

// memcpy of the frame's bytes at the same depth: the floor for the conversion.
void BM_MemcpyFrame(benchmark::State& state) {
    int bytesPerPixel = state.range(0) == 15 ? 2 : int(state.range(0)) / 8;
    RunMemcpyBaseline(state, size_t(800) * 600 * bytesPerPixel);
}
BENCHMARK(BM_MemcpyFrame)->Arg(15)->Arg(16)->Arg(24)->Arg(32);

} // namespace
