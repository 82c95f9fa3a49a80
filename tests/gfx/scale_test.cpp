// The resampler: block averages of strong reductions, point samples, the
// bilinear filter truncating without the sse flag and rounding with it,
// colour-key protection, alpha planes, and refusals of rectangles and planes
// that do not fit.
#include "display_fixture.h"
#include "test_util.h"

#include "gfx/scale.h"
#include "gfx/gfx_blocks.h"

#include <random>

namespace {

constexpr int32_t SLOT_SRC = 30, SLOT_DST = 31;

class Scale : public ::testing::Test {
  protected:
    void SetUp() override { gfxtest::OpenDisplay(32); }
    void TearDown() override { gfxtest::CloseDisplay(); }
    // A row of blue values as a w x 1 slot.
    void MakeRow(int32_t slot, const std::vector<uint32_t>& blues) {
        ASSERT_EQ(CreateSlot(slot, int32_t(blues.size()), 1), 1);
        for (size_t x = 0; x < blues.size(); ++x) {
            WriteSurfacePixel(GetSlotSurface(slot), int32_t(x), 0, blues[x]);
        }
    }
    std::vector<uint32_t> Row(int32_t slot, int32_t y = 0) {
        std::vector<uint32_t> out;
        Surface* s = GetSlotSurface(slot);
        for (int32_t x = 0; x < s->width; ++x) {
            out.push_back(ReadSurfacePixel(s, x, y));
        }
        return out;
    }
};

TEST_F(Scale, FrameToThumbnailAveragesThreeByThreeBlocks) {
    ASSERT_EQ(CreateSlot(SLOT_SRC, 800, 600), 1);
    ASSERT_EQ(CreateSlot(SLOT_DST, 128, 96), 1);
    Surface* src = GetSlotSurface(SLOT_SRC);
    std::mt19937 rng(7);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            WriteSurfacePixel(src, x, y, rng() & 0xFFFFFF);
        }
    }
    ASSERT_EQ(ScaleSurfaceByIndex(SLOT_DST, SLOT_SRC, {0, 0, 128, 96}, {0, 0, 800, 600}, nullptr,
                                  nullptr, 0, 0),
              1);
    for (int j = 0; j < 96; ++j) {
        for (int i = 0; i < 128; ++i) {
            int x0 = int(i * 6.25), y0 = int(j * 6.25);
            uint32_t sum[3] = {};
            for (int y = y0; y < y0 + 3; ++y) {
                for (int x = x0; x < x0 + 3; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        sum[c] += (ReadSurfacePixel(src, x, y) >> (8 * c)) & 0xFF;
                    }
                }
            }
            uint32_t want = sum[0] / 9 | (sum[1] / 9) << 8 | (sum[2] / 9) << 16;
            ASSERT_EQ(ReadSurfacePixel(GetSlotSurface(SLOT_DST), i, j), want) << i << "," << j;
        }
    }
}

TEST_F(Scale, AHalvingPointSamplesEverySecondPixel) {
    MakeRow(SLOT_SRC, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(CreateSlot(SLOT_DST, 4, 1), 1);
    ASSERT_EQ(
        ScaleSurfaceByIndex(SLOT_DST, SLOT_SRC, {0, 0, 4, 1}, {0, 0, 8, 1}, nullptr, nullptr, 0, 0),
        1);
    EXPECT_EQ(Row(SLOT_DST), (std::vector<uint32_t>{1, 3, 5, 7}));
}

TEST_F(Scale, TheFilterTruncatesWithoutSseAndRoundsWithIt) {
    // Enlarging [100, 203] to four columns: fractions 0 (made 0.5) and 0.5
    // mix the two pixels (151.5); the last two mix the last pixel with itself.
    MakeRow(SLOT_SRC, {100, 203});
    ASSERT_EQ(CreateSlot(SLOT_DST, 4, 1), 1);
    struct {
        uint32_t sse;
        std::vector<uint32_t> want;
    } runs[] = {{0, {151, 151, 203, 203}}, {1, {152, 152, 203, 203}}};
    for (auto& run : runs) {
        gDisplay.sse = run.sse;
        ASSERT_EQ(ScaleSurfaceByIndex(SLOT_DST, SLOT_SRC, {0, 0, 4, 1}, {0, 0, 2, 1}, nullptr,
                                      nullptr, 1, 0),
                  1);
        EXPECT_EQ(Row(SLOT_DST), run.want) << "sse " << run.sse;
    }
    // 127.9 truncates to 127 and rounds to 128.
    ScaleSample lo{127, 127, 127, 0}, hi{128, 128, 128, 0};
    EXPECT_EQ(InterpolateBilinear(lo, hi, lo, hi, 0.9f, 0.5f, 0).blue, 127);
    EXPECT_EQ(InterpolateBilinear(lo, hi, lo, hi, 0.9f, 0.5f, 1).blue, 128);
    // Ties go to even with sse; 255 stays 255.
    ScaleSample a{1, 255, 0, 0}, b{2, 255, 0, 0};
    EXPECT_EQ(InterpolateBilinear(a, b, a, b, 0.5f, 0.5f, 1).blue, 2);
    EXPECT_EQ(InterpolateBilinear(a, b, a, b, 0.5f, 0.5f, 1).green, 255);
}

// TESSIVON_CPU=plain takes the processor's SSE away from the display, and
// with it the filter's rounding: the filter truncates, as on a processor
// without SSE. Without it (every 64-bit x86 processor has SSE) it rounds.
TEST_F(Scale, PlainProcessorFlagsSelectTheTruncatingFilter) {
    struct {
        const char* cpu;
        std::vector<uint32_t> want;
    } runs[] = {
        {"plain", {151, 151, 203, 203}},
#if defined(__x86_64__)
        {nullptr, {152, 152, 203, 203}}
#endif
    };
    for (const auto& run : runs) {
        if (run.cpu) {
            setenv("TESSIVON_CPU", run.cpu, 1);
        } else {
            unsetenv("TESSIVON_CPU");
        }
        gfxtest::OpenDisplay(32); // the flags are read at the display's set-up
        MakeRow(SLOT_SRC, {100, 203});
        ASSERT_EQ(CreateSlot(SLOT_DST, 4, 1), 1);
        ASSERT_EQ(ScaleSurfaceByIndex(SLOT_DST, SLOT_SRC, {0, 0, 4, 1}, {0, 0, 2, 1}, nullptr,
                                      nullptr, 1, 0),
                  1);
        EXPECT_EQ(Row(SLOT_DST), run.want) << (run.cpu ? run.cpu : "(not set)");
    }
    unsetenv("TESSIVON_CPU");
}

TEST_F(Scale, SameSizeFilterMixesWithRightAndLowerNeighbours) {
    ASSERT_EQ(CreateSlot(SLOT_SRC, 3, 2), 1);
    ASSERT_EQ(CreateSlot(SLOT_DST, 3, 2), 1);
    const uint32_t px[2][3] = {{0, 40, 80}, {100, 140, 200}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            WriteSurfacePixel(GetSlotSurface(SLOT_SRC), x, y, px[y][x]);
        }
    }
    gDisplay.sse = 0;
    ASSERT_EQ(
        ScaleSurfaceByIndex(SLOT_DST, SLOT_SRC, {0, 0, 3, 2}, {0, 0, 3, 2}, nullptr, nullptr, 1, 0),
        1);
    // (0+40+100+140)/4 = 70; (40+80+140+200)/4 = 115; last column with itself:
    // (80+80+200+200)/4 = 140; the last row mixes with itself.
    EXPECT_EQ(Row(SLOT_DST, 0), (std::vector<uint32_t>{70, 115, 140}));
    EXPECT_EQ(Row(SLOT_DST, 1), (std::vector<uint32_t>{120, 170, 200}));

    // With alpha planes the first row and column keep a fraction of 0; the
    // others still mix, the alpha bytes with them.
    std::vector<uint8_t> srcBytes = {10, 20, 30, 40, 50, 60}, dstBytes(6, 0);
    AlphaPlane srcAlpha{srcBytes.data(), 3, 2}, dstAlpha{dstBytes.data(), 3, 2};
    ASSERT_EQ(ScaleSurfaceByIndex(SLOT_DST, SLOT_SRC, {0, 0, 3, 2}, {0, 0, 3, 2}, &dstAlpha,
                                  &srcAlpha, 1, 0),
              1);
    EXPECT_EQ(Row(SLOT_DST, 0), (std::vector<uint32_t>{0, 60, 80}));
    EXPECT_EQ(Row(SLOT_DST, 1), (std::vector<uint32_t>{100, 170, 200}));
    EXPECT_EQ(dstBytes, (std::vector<uint8_t>{10, 25, 30, 40, 55, 60}));
}

TEST_F(Scale, KeyProtectionKeepsTheKeyOutOfTheMix) {
    const uint32_t K = 0xFF00FF, V = 0x204060;
    MakeRow(SLOT_SRC, {K, V, V, K});
    SetSlotColorKey(SLOT_SRC, K);
    ASSERT_EQ(CreateSlot(SLOT_DST, 4, 1), 1);
    for (uint32_t sse : {0u, 1u}) {
        gDisplay.sse = sse;
        ASSERT_EQ(ScaleSurfaceByIndex(SLOT_DST, SLOT_SRC, {0, 0, 4, 1}, {0, 0, 4, 1}, nullptr,
                                      nullptr, 1, 1),
                  1);
        EXPECT_EQ(Row(SLOT_DST), (std::vector<uint32_t>{K, V, V, K})) << sse;
        // Without the key the visible pixel beside the key takes its colour.
        ASSERT_EQ(ScaleSurfaceByIndex(SLOT_DST, SLOT_SRC, {0, 0, 4, 1}, {0, 0, 4, 1}, nullptr,
                                      nullptr, 1, 0),
                  1);
        EXPECT_NE(Row(SLOT_DST)[2], V) << sse;
    }
}

TEST(ScaleDepths, SixteenBitChannelsStayInTheirFields) {
    for (int depth : {15, 16, 24}) {
        gfxtest::OpenDisplay(depth);
        auto planes = gfxtest::MakePlanes(9, 7, [](int x, int y) {
            return uint32_t(x * 29 + y * 31) << 16 | uint32_t(x * 17) << 8 | uint32_t(y * 37);
        });
        ASSERT_EQ(CreateSlot(SLOT_SRC, 9, 7), 1);
        ASSERT_EQ(UploadPlanarImage(SLOT_SRC, 9, 7, planes.data(), 1, "", "x"), 1);
        ASSERT_EQ(CreateSlot(SLOT_DST, 20, 20), 1);
        for (uint32_t sse : {0u, 1u}) {
            for (int filter : {0, 1}) {
                gDisplay.sse = sse;
                ASSERT_EQ(ScaleSurfaceByIndex(SLOT_DST, SLOT_SRC, {1, 2, 19, 20}, {0, 0, 9, 7},
                                              nullptr, nullptr, filter, 1),
                          1);
                uint32_t fields = depth == 15 ? 0x7FFF : depth == 16 ? 0xFFFF : 0xFFFFFF;
                for (uint32_t p : gfxtest::SlotPixels(SLOT_DST)) {
                    ASSERT_EQ(p & ~fields, 0u);
                }
                // A corner pixel without the filter is the source's corner.
                if (!filter) {
                    EXPECT_EQ(ReadSurfacePixel(GetSlotSurface(SLOT_DST), 1, 2),
                              ReadSurfacePixel(GetSlotSurface(SLOT_SRC), 0, 0));
                }
            }
        }
        gfxtest::CloseDisplay();
    }
}

TEST_F(Scale, RefusesWhatDoesNotFitAndNeverLeavesTheSource) {
    ASSERT_EQ(CreateSlot(SLOT_SRC, 37, 23), 1);
    ASSERT_EQ(CreateSlot(SLOT_DST, 10, 10), 1);
    FillSlot(SLOT_SRC, 0xFFFFFF);
    auto before = gfxtest::SlotPixels(SLOT_DST);
    std::vector<uint8_t> a37(37 * 23), a10(10 * 10), small(5);
    AlphaPlane srcAlpha{a37.data(), 37, 23}, dstAlpha{a10.data(), 10, 10},
        wrong{small.data(), 5, 1};
    struct Refusal {
        const char* what;
        SlotRect dst, src;
        AlphaPlane *dAlpha, *sAlpha;
        int result;
    };
    Refusal cases[] = {
        {"empty destination", {3, 3, 3, 9}, {0, 0, 37, 23}, nullptr, nullptr, 1},
        {"negative destination", {5, 5, 2, 9}, {0, 0, 37, 23}, nullptr, nullptr, 1},
        {"empty source", {0, 0, 10, 10}, {4, 4, 4, 9}, nullptr, nullptr, 0},
        {"source past the right", {0, 0, 10, 10}, {30, 0, 38, 23}, nullptr, nullptr, 0},
        {"destination past the bottom", {0, 5, 10, 11}, {0, 0, 37, 23}, nullptr, nullptr, 0},
        {"source alpha without destination alpha",
         {0, 0, 10, 10},
         {0, 0, 37, 23},
         nullptr,
         &srcAlpha,
         0},
        {"source alpha of another size", {0, 0, 10, 10}, {0, 0, 37, 23}, &dstAlpha, &wrong, 0},
        {"destination alpha of another size", {0, 0, 10, 10}, {0, 0, 37, 23}, &wrong, &srcAlpha, 0},
    };
    for (auto& r : cases) {
        EXPECT_EQ(ScaleSurfaceByIndex(SLOT_DST, SLOT_SRC, r.dst, r.src, r.dAlpha, r.sAlpha, 1, 1),
                  r.result)
            << r.what;
        EXPECT_EQ(gfxtest::SlotPixels(SLOT_DST), before) << r.what;
    }
    EXPECT_EQ(
        ScaleSurfaceByIndex(SLOT_DST, 900, {0, 0, 1, 1}, {0, 0, 1, 1}, nullptr, nullptr, 0, 0), 0);
    // Strong reductions of the bottom-right corner, with and without the
    // filter and the planes: blocks are cut at the source rectangle.
    for (int filter : {0, 1}) {
        for (int w = 1; w <= 10; ++w) {
            ASSERT_EQ(ScaleSurfaceByIndex(SLOT_DST, SLOT_SRC, {0, 0, w, 11 - w}, {3, 2, 37, 23},
                                          &dstAlpha, &srcAlpha, filter, 1),
                      1);
            EXPECT_EQ(gfxtest::PixelRgb(SLOT_DST, w - 1, 10 - w), 0xFFFFFFu);
        }
    }
    // One surface as source and destination reads the source first.
    ASSERT_EQ(ScaleSurfaceByIndex(SLOT_SRC, SLOT_SRC, {0, 0, 37, 23}, {5, 5, 15, 15}, nullptr,
                                  nullptr, 1, 0),
              1);
}

} // namespace

namespace {

// The resampler written the plain way, one sample at a time through the
// public helpers: what the packed paths of ScaleSurface must match.
void PlainScale(const SlotRect& sr, Surface* dst, const Surface* src, const SlotRect& dr,
                int32_t filter, int32_t key) {
    const PixelFormatInfo& f = gDisplay.pixelFormat;
    uint32_t pm = src->format.bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    int32_t bytes = SurfaceBytesPerPixel(src);
    ScaleLayout l{bytes,
                  {f.blueMask & pm, f.greenMask & pm, f.redMask & pm},
                  {f.blueShift, f.greenShift, f.redShift}};
    int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    int32_t dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    struct Tap {
        int32_t s0, s1, n0, n1;
        float frac;
    };
    auto taps = [&](int32_t count, int32_t size, int32_t* box) {
        uint64_t step = uint64_t(double(size) / double(count) * 16384.0);
        *box = step < 2 * 16384 ? 1 : int32_t(step >> 15);
        std::vector<Tap> t(static_cast<size_t>(count));
        uint64_t acc = 0;
        for (int32_t i = 0; i < count; ++i, acc += step) {
            Tap& p = t[size_t(i)];
            p.s0 = int32_t(std::min<uint64_t>(acc >> 14, uint64_t(size - 1)));
            p.s1 = std::min(p.s0 + *box, size - 1);
            p.n0 = std::min(*box, size - p.s0);
            p.n1 = std::min(*box, size - p.s1);
            p.frac = 0;
            if (filter) {
                p.frac = float(acc & 16383) / 16384.0f;
                if (p.frac == 0) {
                    p.frac = 0.5f;
                }
            }
        }
        return t;
    };
    int32_t bx, by;
    auto cols = taps(dw, sw, &bx);
    auto rows = taps(dh, sh, &by);
    int blocks = bx >= 2 || by >= 2;
    std::vector<uint8_t> copy(size_t(sw) * bytes * sh);
    for (int32_t y = 0; y < sh; ++y) {
        memcpy(copy.data() + size_t(y) * sw * bytes, SurfacePixelAt(src, sr.left, sr.top + y),
               size_t(sw) * bytes);
    }
    int64_t pitch = int64_t(sw) * bytes;
    auto split = [&](uint32_t p) {
        return ScaleSample{uint8_t((p & l.mask[0]) >> l.shift[0]),
                           uint8_t((p & l.mask[1]) >> l.shift[1]),
                           uint8_t((p & l.mask[2]) >> l.shift[2]), 0};
    };
    auto sample = [&](int32_t x, int32_t nx, int32_t y, int32_t ny) {
        const uint8_t* at = copy.data() + pitch * y + int64_t(x) * bytes;
        if (blocks) {
            return AverageBlock(at, nx, ny, pitch, l);
        }
        uint32_t v = 0;
        memcpy(&v, at, size_t(bytes));
        return split(v);
    };
    ScaleSample keySample = split(src->colorKey);
    for (int32_t j = 0; j < dh; ++j) {
        for (int32_t i = 0; i < dw; ++i) {
            const Tap& tx = cols[size_t(i)];
            const Tap& ty = rows[size_t(j)];
            ScaleSample r = sample(tx.s0, tx.n0, ty.s0, ty.n0);
            if (filter) {
                ScaleSample p10 = sample(tx.s1, tx.n1, ty.s0, ty.n0);
                ScaleSample p01 = sample(tx.s0, tx.n0, ty.s1, ty.n1);
                ScaleSample p11 = sample(tx.s1, tx.n1, ty.s1, ty.n1);
                if (key) {
                    FixKeyNeighbours(keySample, r, &p10, &p01, &p11);
                }
                r = InterpolateBilinear(r, p10, p01, p11, tx.frac, ty.frac, gDisplay.sse);
            }
            uint32_t p = ((uint32_t(r.blue) << l.shift[0]) & l.mask[0]) |
                         ((uint32_t(r.green) << l.shift[1]) & l.mask[1]) |
                         ((uint32_t(r.red) << l.shift[2]) & l.mask[2]);
            memcpy(SurfacePixelAt(dst, dr.left + i, dr.top + j), &p, size_t(bytes));
        }
    }
}

int ProcessorHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx2") ? 1 : 0;
#else
    return 0;
#endif
}

// Scales a random sw x sh picture (a third of its pixels one colour, some
// black and white ones, the key taken from it) into dw x dh, both rectangles
// off their surfaces' corners, through ScaleSurface and through PlainScale
// with the display's sse flag as it is, and expects the same pixels from
// every kernel the processor can run.
void ExpectThePlainPixels(int32_t sw, int32_t sh, int32_t dw, int32_t dh, int32_t filter,
                          int32_t key, std::mt19937& rng) {
    Surface* src = CreateSurface(sw + 5, sh + 3, gDisplay.format);
    Surface* got = CreateSurface(dw + 3, dh + 2, gDisplay.format);
    Surface* want = CreateSurface(dw + 3, dh + 2, gDisplay.format);
    ASSERT_TRUE(src && got && want);
    const uint32_t edges[] = {0x00FF00u, 0x000000u, 0xFFFFFFu};
    for (int32_t y = 0; y < src->height; ++y) {
        for (int32_t x = 0; x < src->width; ++x) {
            uint32_t pick = rng() % 6;
            WriteSurfacePixel(src, x, y, pick < 3 ? edges[pick] : rng() & 0xFFFFFF);
        }
    }
    src->colorKey = ReadSurfacePixel(src, 2, 1);
    for (Surface* s : {got, want}) {
        for (int32_t y = 0; y < s->height; ++y) {
            for (int32_t x = 0; x < s->width; ++x) {
                WriteSurfacePixel(s, x, y, 0x123456);
            }
        }
    }
    SlotRect sr = {2, 1, 2 + sw, 1 + sh};
    SlotRect dr = {1, 2, 1 + dw, 2 + dh};
    PlainScale(sr, want, src, dr, filter, key);
    // The SSE2 kernels, then the AVX2 ones where the processor has them.
    for (int32_t avx2 : {0, 1}) {
        if (avx2 && !ProcessorHasAvx2()) {
            continue;
        }
        gScale.avx2 = avx2;
        ASSERT_EQ(ScaleSurface(sr, got, src, dr, nullptr, nullptr, filter, key), 1);
        for (int32_t y = 0; y < got->height; ++y) {
            for (int32_t x = 0; x < got->width; ++x) {
                ASSERT_EQ(ReadSurfacePixel(got, x, y), ReadSurfacePixel(want, x, y))
                    << "depth " << gDisplay.format.bpp << " " << sw << "x" << sh << " -> " << dw
                    << "x" << dh << " at " << x << "," << y << " filter " << filter << " key "
                    << key << " sse " << gDisplay.sse << " avx2 " << avx2;
            }
        }
    }
    gScale.avx2 = -1;
    DestroySurface(src);
    DestroySurface(got);
    DestroySurface(want);
}

TEST(ScaleDepths, EveryPathGivesThePixelsOfThePlainResampler) {
    // Random rectangles of random pictures, enlarged and reduced (below and
    // past 2:1), filtered or not, keyed or not, truncating and rounding, at
    // every depth, odd widths included.
    std::mt19937 rng(4242);
    for (int depth : {15, 16, 24, 32}) {
        gfxtest::OpenDisplay(depth);
        for (int n = 0; n < 150; ++n) {
            int32_t sw = 1 + int32_t(rng() % 41), sh = 1 + int32_t(rng() % 31);
            int32_t dw = 1 + int32_t(rng() % 97), dh = 1 + int32_t(rng() % 61);
            gDisplay.sse = uint32_t(n % 2);
            ExpectThePlainPixels(sw, sh, dw, dh, n % 4 != 0, n % 5 == 0, rng);
        }
        gfxtest::CloseDisplay();
    }
}

TEST(ScaleDepths, ReductionsOfManyRatiosGiveThePixelsOfThePlainResampler) {
    // Whole-number and fractional ratios (whose filter weights have few
    // significant bits or all fourteen), the same size and doublings, each
    // axis on its own, odd and even sizes, from one and two pixels up.
    struct Ratio {
        int32_t num, den;
    };
    const Ratio ratios[] = {{1, 1}, {1, 2},  {1, 3}, {2, 3}, {3, 4}, {4, 5}, {5, 8},
                            {3, 8}, {7, 16}, {1, 4}, {2, 1}, {5, 4}, {3, 7}, {9, 10}};
    const int32_t sizes[] = {1, 2, 3, 7, 16, 33, 64, 101};
    std::mt19937 rng(777);
    for (int depth : {15, 16, 24, 32}) {
        gfxtest::OpenDisplay(depth);
        int n = 0;
        for (const Ratio& rx : ratios) {
            for (const Ratio& ry : ratios) {
                if (rx.num * ry.den != ry.num * rx.den && (n++ % 3) != 0) {
                    continue; // a third of the mixed pairs, every equal one
                }
                int32_t sw = sizes[rng() % 8], sh = sizes[rng() % 8];
                int32_t dw = std::max(1, sw * rx.num / rx.den);
                int32_t dh = std::max(1, sh * ry.num / ry.den);
                for (uint32_t sse : {0u, 1u}) {
                    for (int32_t mode = 0; mode < 3; ++mode) {
                        gDisplay.sse = sse;
                        ExpectThePlainPixels(sw, sh, dw, dh, mode != 0, mode == 2, rng);
                        if (::testing::Test::HasFatalFailure()) {
                            return;
                        }
                    }
                }
            }
        }
        gfxtest::CloseDisplay();
    }
}

} // namespace

namespace {

// Surface bytes as they are in memory, whole rows of the pitch.
std::vector<uint8_t> RawBytes(const Surface* s) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < s->height; ++y) {
        const uint8_t* row = SurfacePixelAt(s, 0, y);
        out.insert(out.end(), row, row + size_t(s->width) * SurfaceBytesPerPixel(s));
    }
    return out;
}

void FillRawBytes(Surface* s, std::mt19937& rng) {
    for (int32_t y = 0; y < s->height; ++y) {
        uint8_t* row = SurfacePixelAt(s, 0, y);
        for (int32_t x = 0; x < s->width * SurfaceBytesPerPixel(s); ++x) {
            row[x] = uint8_t(rng());
        }
    }
}

// One unfiltered scale run twice from the same starting bytes, with the
// per-pixel loop and with the row kernels; the destination surface and its
// alpha plane after each.
struct PointRuns {
    std::vector<uint8_t> loop, rows, loopAlpha, rowsAlpha;
    int loopResult = -1, rowsResult = -1;
};

struct PointCase {
    int32_t sw, sh, dw, dh;
    int32_t srcX, srcY; // the source rectangle's corner in its surface
    int32_t dstX, dstY;
    int32_t srcPadX, srcPadY; // surface size past the rectangle
    int32_t key, alpha, inPlace;
};

PointRuns RunPointBoth(const PointCase& c, std::mt19937& rng) {
    PointRuns runs;
    Surface* src =
        CreateSurface(c.srcX + c.sw + c.srcPadX, c.srcY + c.sh + c.srcPadY, gDisplay.format);
    Surface* dst =
        c.inPlace ? src : CreateSurface(c.dstX + c.dw + 2, c.dstY + c.dh + 1, gDisplay.format);
    EXPECT_TRUE(src && dst);
    if (!src || !dst) {
        return runs;
    }
    if (c.inPlace) {
        EXPECT_LE(c.dstX + c.dw, src->width);
        EXPECT_LE(c.dstY + c.dh, src->height);
    }
    FillRawBytes(src, rng);
    if (!c.inPlace) {
        FillRawBytes(dst, rng);
    }
    src->colorKey = ReadSurfacePixel(src, c.srcX, c.srcY);
    std::vector<uint8_t> srcPlane(size_t(src->width) * src->height);
    std::vector<uint8_t> dstPlane(size_t(dst->width) * dst->height);
    for (auto& b : srcPlane) {
        b = uint8_t(rng());
    }
    for (auto& b : dstPlane) {
        b = uint8_t(rng());
    }
    const std::vector<uint8_t> srcStart = RawBytes(src), dstStart = RawBytes(dst);
    const std::vector<uint8_t> srcPlaneStart = srcPlane, dstPlaneStart = dstPlane;
    auto restore = [&](Surface* s, const std::vector<uint8_t>& bytes) {
        size_t row = size_t(s->width) * SurfaceBytesPerPixel(s);
        for (int32_t y = 0; y < s->height; ++y) {
            memcpy(SurfacePixelAt(s, 0, y), bytes.data() + row * y, row);
        }
    };
    SlotRect sr = {c.srcX, c.srcY, c.srcX + c.sw, c.srcY + c.sh};
    SlotRect dr = {c.dstX, c.dstY, c.dstX + c.dw, c.dstY + c.dh};
    for (int32_t rows : {0, 1}) {
        restore(src, srcStart);
        restore(dst, dstStart);
        srcPlane = srcPlaneStart;
        dstPlane = dstPlaneStart;
        AlphaPlane from = {srcPlane.data(), src->width, src->height};
        AlphaPlane to = {c.inPlace ? srcPlane.data() : dstPlane.data(), dst->width, dst->height};
        gScale.pointRows = rows;
        int r = ScaleSurface(sr, dst, src, dr, c.alpha ? &to : nullptr, c.alpha ? &from : nullptr,
                             0, c.key);
        (rows ? runs.rowsResult : runs.loopResult) = r;
        (rows ? runs.rows : runs.loop) = RawBytes(dst);
        (rows ? runs.rowsAlpha : runs.loopAlpha) = c.inPlace ? srcPlane : dstPlane;
    }
    gScale.pointRows = 1;
    if (!c.inPlace) {
        DestroySurface(dst);
    }
    DestroySurface(src);
    return runs;
}

TEST(ScaleDepths, PointSampleRowKernelsGiveTheBytesOfThePerPixelLoop) {
    // Enlargements and reductions short of the 4:1 at which blocks are
    // averaged, each axis on its own, the same size, one-pixel sources and
    // destinations, rectangles at the surfaces' corners and away from them
    // (the last source column being the surface's last byte), in place, with
    // and without the key and an alpha plane; every byte of the surface,
    // outside the rectangle too, and of the plane compared. Random raw bytes,
    // so the fourth byte and the top bit of a 5-5-5 pixel must be cleared as
    // the loop clears them.
    const PointCase sizes[] = {
        // sw  sh   dw   dh  sx sy dx dy px py (key, alpha, in place: set below)
        {800, 600, 1000, 750, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {40, 30, 97, 61, 3, 2, 1, 2, 0, 0, 0, 0, 0},
        {41, 31, 40, 30, 0, 0, 5, 1, 2, 3, 0, 0, 0},
        {64, 48, 17, 13, 2, 2, 0, 0, 0, 0, 0, 0, 0},
        {33, 9, 33, 9, 1, 1, 1, 1, 1, 1, 0, 0, 0},
        {1, 1, 13, 7, 4, 4, 2, 2, 0, 0, 0, 0, 0},
        {13, 7, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {7, 5, 7, 23, 0, 0, 3, 0, 0, 0, 0, 0, 0},
        {7, 23, 29, 23, 0, 1, 0, 3, 1, 0, 0, 0, 0},
        {2, 3, 5, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {30, 40, 13, 16, 5, 0, 0, 0, 0, 2, 0, 0, 0},
    };
    std::mt19937 rng(31);
    for (int depth : {15, 16, 24, 32}) {
        gfxtest::OpenDisplay(depth);
        for (const PointCase& size : sizes) {
            for (int32_t mode = 0; mode < 5; ++mode) {
                PointCase c = size;
                c.key = mode == 1 || mode == 3;
                c.alpha = mode >= 2;
                // In place: the destination rectangle inside the source surface.
                c.inPlace = mode == 4;
                if (c.inPlace) {
                    c.srcPadX = std::max(c.srcPadX, c.dstX + c.dw - c.srcX - c.sw);
                    c.srcPadY = std::max(c.srcPadY, c.dstY + c.dh - c.srcY - c.sh);
                }
                PointRuns runs = RunPointBoth(c, rng);
                SCOPED_TRACE(::testing::Message()
                             << "depth " << depth << " " << c.sw << "x" << c.sh << " -> " << c.dw
                             << "x" << c.dh << " mode " << mode);
                ASSERT_EQ(runs.loopResult, 1);
                ASSERT_EQ(runs.rowsResult, 1);
                ASSERT_EQ(runs.loop, runs.rows);
                ASSERT_EQ(runs.loopAlpha, runs.rowsAlpha);
            }
        }
        gfxtest::CloseDisplay();
    }
}

} // namespace
