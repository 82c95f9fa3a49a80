// LZSS decoding of a full-screen 24-bit image (800 x 600, three planes)
// against a plain copy of the same unpacked bytes, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "base/lzss.h"
#include "kit/qip.h"

namespace {

constexpr size_t kWidth = 800;
constexpr size_t kHeight = 600;
constexpr size_t kUnpacked = 3 * kWidth * kHeight;

// A picture-like image: smooth gradients with some noise, plane by plane.
const kit::Bytes& GetPlanes() {
    static kit::Bytes planes = [] {
        kit::Bytes out(kUnpacked);
        uint32_t noise = 12345;
        for (size_t i = 0; i < kUnpacked; i++) {
            size_t pixel = i % (kWidth * kHeight);
            noise = noise * 1103515245 + 12345;
            uint8_t base = static_cast<uint8_t>(pixel % kWidth / 4 + pixel / kWidth / 3 +
                                                i / (kWidth * kHeight) * 40);
            out[i] = (noise >> 28) == 0 ? static_cast<uint8_t>(noise >> 16) : base;
        }
        return out;
    }();
    return planes;
}

// The state's loop as decoding stream into the picture's bytes.
void RunDecode(benchmark::State& state, const kit::Bytes& stream) {
    kit::Bytes out(kUnpacked);
    for (auto _ : state) {
        int ok = DecodeLzss(stream.data(), stream.size(), out.data(), out.size());
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kUnpacked);
}

void BM_DecodeLzss800x600(benchmark::State& state) {
    kit::Bytes stream = kit::PackLzssEngine(GetPlanes());
    RunDecode(state, stream);
    state.counters["packed_bytes"] = static_cast<double>(stream.size());
}
BENCHMARK(BM_DecodeLzss800x600);

// The same picture stored as literals only (the worst case for the decoder).
void BM_DecodeLzssLiteral800x600(benchmark::State& state) {
    RunDecode(state, kit::PackLzssLiteral(GetPlanes()));
}
BENCHMARK(BM_DecodeLzssLiteral800x600);

// Baseline: copying the unpacked bytes.
void BM_Memcpy800x600(benchmark::State& state) {
    const kit::Bytes& planes = GetPlanes();
    kit::Bytes out(kUnpacked);
    for (auto _ : state) {
        memcpy(out.data(), planes.data(), kUnpacked);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kUnpacked);
}
BENCHMARK(BM_Memcpy800x600);

} // namespace
