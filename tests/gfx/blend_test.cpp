// The blend: its formulas pinned by a table at 16 and 32 bits, the plain,
// packed and wide kernels compared pixel for pixel over every mode, depth,
// width 1..35, odd offsets and masks with runs of 0 and 255, clipping against the destination, and
// refusals of rectangles and masks that do not fit.
#include "display_fixture.h"
#include "test_util.h"

#include "gfx/blend.h"
#include "gfx/gfx_blocks.h"

#include <random>

namespace {

constexpr int32_t SLOT_A = 20, SLOT_B = 21, SLOT_D = 22;

// Runs the same blend with the plain kernels, the packed ones (SSE2 rows)
// and the packed ones with the wide rows (where the processor has them),
// from the same starting pixels of every slot, and returns the destination's
// pixels of each run.
struct BothRuns {
    std::vector<uint32_t> plain, packed, wide;
    int32_t plainResult, packedResult, wideResult;
};

template <typename Fn> BothRuns RunBoth(Fn blend, int32_t dst) {
    std::map<int32_t, std::vector<uint32_t>> start;
    for (int32_t s : {SLOT_A, SLOT_B, SLOT_D}) {
        if (GetSlotSurface(s)) {
            start[s] = gfxtest::SlotPixels(s);
        }
    }
    auto restore = [&] {
        for (auto& [slot, pixels] : start) {
            Surface* s = GetSlotSurface(slot);
            for (int y = 0, i = 0; y < s->height; ++y) {
                for (int x = 0; x < s->width; ++x, ++i) {
                    WriteSurfacePixel(s, x, y, pixels[size_t(i)]);
                }
            }
        }
    };
    uint32_t mmx = gDisplay.mmx;
    BothRuns out;
    gDisplay.mmx = 0;
    out.plainResult = blend();
    out.plain = gfxtest::SlotPixels(dst);
    restore();
    gDisplay.mmx = 1;
    int32_t wide = SetBlendWideRows(0);
    out.packedResult = blend();
    out.packed = gfxtest::SlotPixels(dst);
    restore();
    SetBlendWideRows(1);
    out.wideResult = blend();
    out.wide = gfxtest::SlotPixels(dst);
    SetBlendWideRows(wide);
    gDisplay.mmx = mmx;
    return out;
}

// Fills a slot with random raw pixels: every bit, the fourth byte and the top
// bit of a 5-5-5 pixel included, with some pixels set to key.
void FillRandom(int32_t slot, std::mt19937& rng, uint32_t key, int keyEvery) {
    Surface* s = GetSlotSurface(slot);
    for (int y = 0; y < s->height; ++y) {
        for (int x = 0; x < s->width; ++x) {
            uint32_t p = rng();
            if (keyEvery && rng() % keyEvery == 0) {
                p = key | (p & 0xFF000000u); // the key in its colour bits only
            }
            WriteSurfacePixel(s, x, y, p);
        }
    }
}

// Keeps only the colour bits of every pixel (the fourth byte 0 at 32 bits).
void ClearFourthBytes(int32_t slot) {
    Surface* s = GetSlotSurface(slot);
    for (int y = 0; y < s->height; ++y) {
        for (int x = 0; x < s->width; ++x) {
            WriteSurfacePixel(s, x, y, ReadSurfacePixel(s, x, y) & 0xFFFFFF);
        }
    }
}

// Mask bytes: each 0, 255 or any value at random, or (runs) in runs of 1 to
// 20 equal bytes of 0, 255 or one random value with single random bytes
// between, so that whole steps of 0, of 255 and of one weight occur as in a
// sprite's, the window's or the text's mask.
void FillMask(std::vector<uint8_t>& bytes, std::mt19937& rng, int runs) {
    for (size_t i = 0; i < bytes.size();) {
        uint32_t r = rng() % 4;
        uint8_t value = r == 0 ? 0 : r == 1 ? 255 : uint8_t(rng());
        size_t n = runs && r < 3 ? 1 + rng() % 20 : 1;
        for (size_t k = 0; k < n && i < bytes.size(); ++k, ++i) {
            bytes[i] = value;
        }
    }
}

class BlendDepth : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { gfxtest::OpenDisplay(GetParam()); }
    void TearDown() override { gfxtest::CloseDisplay(); }
};

TEST_P(BlendDepth, PlainAndPackedKernelsGiveTheSamePixels) {
    std::mt19937 rng(GetParam());
    const int W = 48, H = 6;
    ASSERT_EQ(CreateSlot(SLOT_A, W, H), 1);
    ASSERT_EQ(CreateSlot(SLOT_B, W, H), 1);
    ASSERT_EQ(CreateSlot(SLOT_D, W, H), 1);
    uint32_t pixelMask = GetParam() <= 16 ? 0xFFFF : GetParam() == 24 ? 0xFFFFFF : 0xFFFFFFFF;
    uint32_t key = rng() & pixelMask & (GetParam() == 32 ? 0x00FFFFFF : 0xFFFFFFFF);
    // At 32 bits the key's fourth byte differs from the keyed pixels' ones.
    SetSlotColorKey(SLOT_B, key | (GetParam() == 32 ? 0x5A000000u : 0));
    std::vector<uint8_t> maskBytes(size_t(W) * H);
    MaskPlane mask{maskBytes.data(), W, H};
    for (uint32_t flags = 0; flags < 8; ++flags) {
        for (int width = 1; width <= 35; ++width) {
            for (int offset : {0, 1, 3, 5}) {
                SCOPED_TRACE("flags " + std::to_string(flags) + " width " + std::to_string(width) +
                             " offset " + std::to_string(offset));
                FillRandom(SLOT_A, rng, key, 0);
                FillRandom(SLOT_B, rng, key, 3);
                FillRandom(SLOT_D, rng, key, 0);
                if (offset == 1) {
                    ClearFourthBytes(SLOT_A); // as pictures and scenes have them
                }
                FillMask(maskBytes, rng, width % 2);
                uint32_t alpha = rng() % 300;
                BlendSize size{width, 4};
                BlendPos posA{offset, 1}, posB{offset + 2 < W - width ? offset + 2 : 0, 2},
                    dstPos{offset + 1, 1};
                // Into a third slot, and in place over A.
                auto apart = RunBoth(
                    [&] {
                        return BlendSurface(size, posA, posB, SLOT_D, SLOT_A, SLOT_B, dstPos, alpha,
                                            &mask, flags);
                    },
                    SLOT_D);
                ASSERT_EQ(apart.plainResult, 1);
                ASSERT_EQ(apart.packedResult, 1);
                ASSERT_EQ(apart.wideResult, 1);
                ASSERT_EQ(apart.plain, apart.packed);
                ASSERT_EQ(apart.plain, apart.wide);
                auto inPlace = RunBoth(
                    [&] {
                        return BlendSurface(size, posA, posB, SLOT_A, SLOT_A, SLOT_B, posA, alpha,
                                            &mask, flags);
                    },
                    SLOT_A);
                ASSERT_EQ(inPlace.plain, inPlace.packed);
                ASSERT_EQ(inPlace.plain, inPlace.wide);
                // The destination overlapping B one pixel to the left.
                auto shifted = RunBoth(
                    [&] {
                        return BlendSurface(size, posA, {offset + 1, 2}, SLOT_B, SLOT_A, SLOT_B,
                                            {offset, 2}, alpha, &mask, flags);
                    },
                    SLOT_B);
                ASSERT_EQ(shifted.plain, shifted.packed);
                ASSERT_EQ(shifted.plain, shifted.wide);
            }
        }
    }
}

// Every pixel a blend wrote, and no other, differs from before (the blend
// writes exactly w pixels per row at every width).
TEST_P(BlendDepth, WritesExactlyTheRectangleAtEveryWidth) {
    const int W = 40, H = 3;
    ASSERT_EQ(CreateSlot(SLOT_A, W, H), 1);
    ASSERT_EQ(CreateSlot(SLOT_B, W, H), 1);
    FillSlot(SLOT_A, 0x000000);
    FillSlot(SLOT_B, 0xFFFFFF);
    for (uint32_t mmx : {0u, 1u}) {
        for (int width = 1; width <= 35; ++width) {
            gDisplay.mmx = mmx;
            FillSlot(SLOT_A, 0x000000);
            ASSERT_EQ(BlendSurface({width, 1}, {3, 1}, {0, 0}, SLOT_A, SLOT_A, SLOT_B, {3, 1}, 255,
                                   nullptr, 0),
                      1);
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    bool inside = y == 1 && x >= 3 && x < 3 + width;
                    ASSERT_EQ(gfxtest::PixelRgb(SLOT_A, x, y) != 0, inside)
                        << "mmx " << mmx << " width " << width << " at " << x << "," << y;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, BlendDepth, ::testing::Values(15, 16, 24, 32),
                         [](const auto& info) { return "Bpp" + std::to_string(info.param); });

// One channel's result for A's value a and B's value b, by both kernels over
// a row of 16 equal pixels (so the packed steps run, not only the tail).
struct Case {
    int depth;
    int channel; // 0 blue, 1 green, 2 red
    uint32_t a, b;
    uint32_t alpha;
    uint32_t flags;
    int mask; // the mask byte, or -1 for none
    uint32_t want;
};

uint32_t FieldOf(int channel, uint32_t value) {
    const PixelFormatInfo& f = gDisplay.pixelFormat;
    uint32_t shift = channel == 0 ? f.blueShift : channel == 1 ? f.greenShift : f.redShift;
    return value << shift;
}

uint32_t ValueOf(int channel, uint32_t pixel) {
    const PixelFormatInfo& f = gDisplay.pixelFormat;
    uint32_t mask = (channel == 0 ? f.blueMask : channel == 1 ? f.greenMask : f.redMask) & 0xFFFFFF;
    uint32_t shift = channel == 0 ? f.blueShift : channel == 1 ? f.greenShift : f.redShift;
    if (gDisplay.bpp == 16) {
        mask &= 0xFFFF;
    }
    return (pixel & mask) >> shift;
}

TEST(BlendFormula, TableOfChannelResults) {
    const Case cases[] = {
        // Normal mix floor((256a + (b - a) alpha) / 256).
        {32, 0, 100, 200, 128, 0, -1, 150},
        {32, 1, 100, 200, 255, 0, -1, 199},
        {32, 2, 100, 200, 0, 0, 255, 200}, // mask byte 255: alpha 256, exactly B
        {32, 2, 100, 200, 0, 0, -1, 100},
        {32, 0, 0, 255, 255, 0, -1, 254}, // a constant alpha never reaches B
        {32, 0, 0, 255, 0, BLEND_MASK, 255, 255},
        {32, 1, 100, 200, 200, BLEND_MASK, 0, 100}, // mask byte 0 keeps A
        {32, 1, 100, 200, 0, BLEND_MASK, 127, 150}, // 127 counts as 128
        {32, 2, 100, 200, 300, 0, -1, 199},         // alpha above 255 acts as 255
        {32, 2, 100, 200, 65541, 0, -1, 101},       // only the low 16 bits: 5
        // Additive with saturation.
        {32, 0, 200, 100, 255, BLEND_ADD, -1, 255},
        {32, 1, 10, 100, 128, BLEND_ADD, -1, 60},
        {32, 2, 10, 100, 0, BLEND_ADD | BLEND_MASK, 0, 10}, // mask 0 keeps A when adding
        {16, 0, 20, 31, 0, BLEND_ADD | BLEND_MASK, 255, 31},
        {16, 1, 40, 63, 128, 0, -1, 51},
        {16, 2, 31, 0, 128, 0, -1, 15},
        {15, 1, 20, 31, 0, BLEND_ADD | BLEND_MASK, 255, 31},
        {24, 1, 100, 200, 128, 0, -1, 150},
        {24, 0, 200, 100, 255, BLEND_ADD, -1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " channel " + std::to_string(c.channel) +
                     " a " + std::to_string(c.a) + " b " + std::to_string(c.b) + " alpha " +
                     std::to_string(c.alpha) + " flags " + std::to_string(c.flags));
        gfxtest::OpenDisplay(c.depth);
        ASSERT_EQ(CreateSlot(SLOT_A, 16, 1), 1);
        ASSERT_EQ(CreateSlot(SLOT_B, 16, 1), 1);
        ASSERT_EQ(CreateSlot(SLOT_D, 16, 1), 1);
        std::vector<uint8_t> maskBytes(16, uint8_t(c.mask < 0 ? 0 : c.mask));
        MaskPlane mask{maskBytes.data(), 16, 1};
        uint32_t flags = c.flags | (c.mask >= 0 ? BLEND_MASK : 0);
        for (uint32_t mmx : {0u, 1u}) {
            gDisplay.mmx = mmx;
            for (int x = 0; x < 16; ++x) {
                WriteSurfacePixel(GetSlotSurface(SLOT_A), x, 0, FieldOf(c.channel, c.a));
                WriteSurfacePixel(GetSlotSurface(SLOT_B), x, 0, FieldOf(c.channel, c.b));
            }
            SetSlotColorKey(SLOT_B, 0xFFFFFF); // no pixel is the key
            ASSERT_EQ(BlendSurface({16, 1}, {0, 0}, {0, 0}, SLOT_D, SLOT_A, SLOT_B, {0, 0}, c.alpha,
                                   &mask, flags),
                      1);
            for (int x = 0; x < 16; ++x) {
                ASSERT_EQ(ValueOf(c.channel, ReadSurfacePixel(GetSlotSurface(SLOT_D), x, 0)),
                          c.want)
                    << "mmx " << mmx << " x " << x;
            }
        }
        gfxtest::CloseDisplay();
    }
}

class Blend32 : public ::testing::Test {
  protected:
    void SetUp() override {
        gfxtest::OpenDisplay(32);
        ASSERT_EQ(CreateSlot(SLOT_A, 64, 20), 1);
        ASSERT_EQ(CreateSlot(SLOT_B, 64, 20), 1);
        FillSlot(SLOT_A, 0x102030);
        FillSlot(SLOT_B, 0xFFFFFF);
    }
    void TearDown() override { gfxtest::CloseDisplay(); }
    int Changed() {
        int n = 0;
        for (uint32_t p : gfxtest::SlotPixels(SLOT_A)) {
            n += p != 0x302010u;
        }
        return n;
    }
};

TEST_F(Blend32, KeyPixelsKeepAWholeWhateverTheWeight) {
    // A fresh slot's key is black: its black pixels let A through.
    ASSERT_EQ(CreateSlot(SLOT_D, 64, 20), 1);
    WriteSurfacePixel(GetSlotSurface(SLOT_D), 1, 0, 0xFFFFFF);
    WriteSurfacePixel(GetSlotSurface(SLOT_A), 0, 0, 0xAB302010); // a fourth byte in A
    std::vector<uint8_t> maskBytes(64 * 20, 255);
    MaskPlane mask{maskBytes.data(), 64, 20};
    for (uint32_t mmx : {0u, 1u}) {
        for (uint32_t flags : {BLEND_KEY, BLEND_KEY | BLEND_MASK, BLEND_KEY | BLEND_ADD}) {
            gDisplay.mmx = mmx;
            ASSERT_EQ(BlendSurface({8, 1}, {0, 0}, {0, 0}, SLOT_B, SLOT_A, SLOT_D, {0, 0}, 255,
                                   &mask, flags),
                      1);
            EXPECT_EQ(ReadSurfacePixel(GetSlotSurface(SLOT_B), 0, 0), 0xAB302010u);
            EXPECT_NE(ReadSurfacePixel(GetSlotSurface(SLOT_B), 1, 0), 0x302010u);
            EXPECT_EQ(ReadSurfacePixel(GetSlotSurface(SLOT_B), 7, 0), 0x302010u);
        }
    }
}

TEST_F(Blend32, ClipsAgainstTheDestinationOnly) {
    // dstPos (-10, 5), w 50: 40 columns from x 0, A and B from x + 10.
    WriteSurfacePixel(GetSlotSurface(SLOT_B), 10, 5, 0x0000FF);
    BlendSize size{50, 2};
    BlendPos posA{0, 5}, posB{0, 5}, dstPos{-10, 5};
    ASSERT_EQ(BlendSurface(size, posA, posB, SLOT_A, SLOT_A, SLOT_B, dstPos, 255, nullptr, 0), 1);
    EXPECT_EQ(size.w, 50); // the caller's geometry is not changed
    EXPECT_EQ(dstPos.x, -10);
    EXPECT_EQ(Changed(), 80);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_A, 0, 5), 0x0000FEu);
    EXPECT_NE(gfxtest::PixelRgb(SLOT_A, 39, 6), 0x302010u);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_A, 40, 6), 0x302010u);
}

TEST_F(Blend32, NothingToDrawAndRefusals) {
    std::vector<uint8_t> small(63 * 20, 255), shortMask(64 * 10, 255);
    MaskPlane narrow{small.data(), 63, 20}, few{shortMask.data(), 64, 10}, none{nullptr, 64, 20};
    struct Refusal {
        const char* what;
        BlendSize size;
        BlendPos posA, posB, dstPos;
        const MaskPlane* mask;
        uint32_t flags;
        int32_t result;
    };
    const Refusal cases[] = {
        {"width 0", {0, 5}, {0, 0}, {0, 0}, {0, 0}, nullptr, 0, 1},
        {"negative height", {5, -3}, {0, 0}, {0, 0}, {0, 0}, nullptr, 0, 1},
        {"at the right edge", {5, 5}, {0, 0}, {0, 0}, {64, 0}, nullptr, 0, 1},
        {"below", {5, 5}, {0, 0}, {0, 0}, {0, 20}, nullptr, 0, 1},
        {"clipped away left", {5, 5}, {0, 0}, {0, 0}, {-5, 0}, nullptr, 0, 1},
        {"far away", {INT32_MAX, INT32_MAX}, {0, 0}, {0, 0}, {INT32_MIN, INT32_MIN}, nullptr, 0, 1},
        {"B read past its right edge", {10, 5}, {0, 0}, {60, 0}, {0, 0}, nullptr, 0, 0},
        {"A read above its top", {10, 5}, {0, -1}, {0, 0}, {0, 0}, nullptr, 0, 0},
        {"A pushed far by the clip", {10, 5}, {INT32_MAX - 2, 0}, {0, 0}, {-5, 0}, nullptr, 0, 0},
        {"mask of another width", {10, 5}, {0, 0}, {0, 0}, {0, 0}, &narrow, BLEND_MASK, 0},
        {"mask without the rows", {10, 5}, {0, 0}, {0, 8}, {0, 0}, &few, BLEND_MASK, 0},
        {"mask without bytes", {10, 5}, {0, 0}, {0, 0}, {0, 0}, &none, BLEND_MASK, 0},
        {"no mask", {10, 5}, {0, 0}, {0, 0}, {0, 0}, nullptr, BLEND_MASK, 0},
    };
    for (uint32_t mmx : {0u, 1u}) {
        for (const Refusal& r : cases) {
            gDisplay.mmx = mmx;
            EXPECT_EQ(BlendSurface(r.size, r.posA, r.posB, SLOT_A, SLOT_A, SLOT_B, r.dstPos, 200,
                                   r.mask, r.flags),
                      r.result)
                << r.what;
            EXPECT_EQ(Changed(), 0) << r.what;
        }
    }
    // The mask fits: the same blend draws.
    EXPECT_EQ(
        BlendSurface({10, 5}, {0, 0}, {0, 0}, SLOT_A, SLOT_A, SLOT_B, {0, 0}, 0, &few, BLEND_MASK),
        1);
    EXPECT_EQ(Changed(), 50);
    // An empty slot anywhere: 0.
    EXPECT_EQ(BlendSurface({1, 1}, {0, 0}, {0, 0}, SLOT_D, SLOT_A, SLOT_B, {0, 0}, 0, nullptr, 0),
              0);
    EXPECT_EQ(BlendSurface({1, 1}, {0, 0}, {0, 0}, SLOT_A, SLOT_D, SLOT_B, {0, 0}, 0, nullptr, 0),
              0);
    EXPECT_EQ(BlendSurface({1, 1}, {0, 0}, {0, 0}, SLOT_A, SLOT_A, -3, {0, 0}, 0, nullptr, 0), 0);
}

} // namespace
