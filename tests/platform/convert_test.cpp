// The display's conversion to 0x00RRGGBB words: the packed kernels give the
// words of the one-pixel-at-a-time conversion at every depth, for widths
// around every kernel's step and rows with padding, with each set of kernels
// the CPU has (SSE2 alone, with SSSE3, with AVX2).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "platform/plat_display.h"

namespace {

void ExpectPackedGivesPlain(int32_t level) {
    const PlatPixelFormat formats[] = {
        {32, 0xFF0000, 0xFF00, 0xFF},
        {24, 0xFF0000, 0xFF00, 0xFF},
        {16, 0xF800, 0x07E0, 0x001F},
        {16, 0x7C00, 0x03E0, 0x001F},
    };
    std::mt19937 rng(515);
    for (const PlatPixelFormat& f : formats) {
        int32_t bytes = f.bitsPerPixel / 8;
        for (int32_t width : {1,  2,  3,  4,  5,  7,  8,  9,  11, 12, 13, 15, 16,  17,
                              23, 24, 25, 31, 32, 33, 47, 48, 49, 63, 64, 65, 799, 800}) {
            int32_t height = 3;
            int32_t pitch = width * bytes + 5; // rows padded to an odd pitch
            std::vector<uint8_t> src(size_t(pitch) * height + 16);
            for (auto& b : src) {
                b = uint8_t(rng());
            }
            int32_t dstPitch = width * 4 + 8;
            std::vector<uint32_t> plain(size_t(dstPitch / 4) * height, 0xEEEEEEEE);
            std::vector<uint32_t> packed = plain;
            PlatConvertToXrgbPlain(f, src.data(), pitch, width, height, plain.data(), dstPitch);
            PlatConvertToXrgb(f, src.data(), pitch, width, height, packed.data(), dstPitch);
            ASSERT_EQ(packed, plain) << "level " << level << ", " << f.bitsPerPixel
                                     << " bpp, red mask " << f.redMask << ", width " << width;
        }
        if (bytes == 2) {
            // Every 16-bit value, 256 to a row.
            std::vector<uint16_t> all(65536);
            for (uint32_t v = 0; v < 65536; ++v) {
                all[v] = uint16_t(v);
            }
            std::vector<uint32_t> plain(65536), packed(65536);
            auto* bytesIn = reinterpret_cast<const uint8_t*>(all.data());
            PlatConvertToXrgbPlain(f, bytesIn, 512, 256, 256, plain.data(), 1024);
            PlatConvertToXrgb(f, bytesIn, 512, 256, 256, packed.data(), 1024);
            ASSERT_EQ(packed, plain) << "level " << level << ", red mask " << f.redMask;
        }
    }
}

TEST(ConvertTest, PackedKernelsGiveThePlainWords) {
    for (int32_t level = 0; level <= 2; ++level) {
        if (PlatLimitConvertKernels(level) != level) {
            std::printf("conversion kernels of level %d: not on this CPU\n", int(level));
            continue;
        }
        ExpectPackedGivesPlain(level);
        if (testing::Test::HasFatalFailure()) {
            break;
        }
    }
    PlatLimitConvertKernels(-1);
}

} // namespace
