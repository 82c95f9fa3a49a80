// LZSS decoding of a full-screen 24-bit image (800 x 600, three planes) and
// of noise, against a classic ring-buffer decoder of the same streams and a
// plain copy of the same unpacked bytes, in the same run.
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

// Random bytes: what packs worst (nearly all literals, a few short pairs).
const kit::Bytes& GetNoise() {
    static kit::Bytes noise = [] {
        kit::Bytes out(kUnpacked);
        uint32_t v = 777;
        for (auto& b : out) {
            v = v * 1664525 + 1013904223;
            b = static_cast<uint8_t>(v >> 24);
        }
        return out;
    }();
    return noise;
}

// The reference: the classic decoder, every byte through the 4096-byte ring.
int RingDecode(const uint8_t* src, size_t srcLen, uint8_t* dst, size_t dstLen) {
    uint8_t ring[4096] = {};
    uint32_t r = 1;
    size_t in = 0, out = 0;
    for (;;) {
        if (in >= srcLen) {
            return 0;
        }
        uint32_t flags = src[in++];
        for (int item = 0; item < 8; item++, flags >>= 1) {
            if (flags & 1) {
                if (in >= srcLen || out >= dstLen) {
                    return 0;
                }
                dst[out++] = ring[r] = src[in++];
                r = (r + 1) & 4095;
                continue;
            }
            if (srcLen - in < 2) {
                return 0;
            }
            uint32_t pos = src[in] << 4 | src[in + 1] >> 4;
            uint32_t len = (src[in + 1] & 0xF) + 2u;
            in += 2;
            if (pos == 0) {
                return 1;
            }
            if (dstLen - out < len) {
                return 0;
            }
            for (uint32_t k = 0; k < len; k++) {
                dst[out++] = ring[r] = ring[pos];
                r = (r + 1) & 4095;
                pos = (pos + 1) & 4095;
            }
        }
    }
}

// The state's loop as decoding stream with the reference decoder.
void RunRingDecode(benchmark::State& state, const kit::Bytes& stream) {
    kit::Bytes out(kUnpacked);
    for (auto _ : state) {
        int ok = RingDecode(stream.data(), stream.size(), out.data(), out.size());
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kUnpacked);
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

void BM_RingDecodeLzss800x600(benchmark::State& state) {
    RunRingDecode(state, kit::PackLzssEngine(GetPlanes()));
}
BENCHMARK(BM_RingDecodeLzss800x600);

void BM_DecodeLzssNoise800x600(benchmark::State& state) {
    RunDecode(state, kit::PackLzssEngine(GetNoise()));
}
BENCHMARK(BM_DecodeLzssNoise800x600);

void BM_RingDecodeLzssNoise800x600(benchmark::State& state) {
    RunRingDecode(state, kit::PackLzssEngine(GetNoise()));
}
BENCHMARK(BM_RingDecodeLzssNoise800x600);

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
