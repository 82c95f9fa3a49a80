// What several benchmarks share: the headless display they draw on, and the
// memcpy baseline they are measured against.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/wnd_handle.h"
#include "gfx/display.h"
#include "platform/plat.h"

// Brings the headless platform up again at depth bits per pixel (no input
// file) with the windowed display and its slots.
inline void OpenHeadless(int depth) {
    ReleaseDisplay();
    PlatShutdown();
    setenv("TESSIVON_PLATFORM", "headless", 1);
    setenv("TESSIVON_DEPTH", std::to_string(depth).c_str(), 1);
    unsetenv("TESSIVON_INPUT");
    PlatInit();
    InitWindowedDisplay(WND_MAIN, 0);
}

// The state's loop as memcpy of bytes bytes from one buffer to another.
inline void RunMemcpyBaseline(benchmark::State& state, size_t bytes) {
    std::vector<uint8_t> src(bytes, 0x5A), dst(bytes);
    for (auto _ : state) {
        memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
