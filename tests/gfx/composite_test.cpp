// A composite image with parts and its mask, loaded from a kit-made archive,
// blended, and reloaded to the same pixels after a display-mode switch;
// damaged and mismatched composites and masks fail without a fault.
#include "display_fixture.h"
#include "test_util.h"

#include "gfx/blend.h"
#include "gfx/loaders.h"
#include "kit/arc.h"
#include "kit/qip.h"
#include "platform/plat_window.h"
#include "base/cfg.h"
#include "base/base_blocks.h"
#include "gfx/gfx_blocks.h"

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using kit::Bytes;

constexpr int32_t SLOT_CHARA = SLOT_LAYER_PARTS, SLOT_BG = SLOT_SCENE_A;

kit::QipImageSource Picture(uint32_t w, uint32_t h, uint32_t x, uint32_t y, uint32_t keyed,
                            uint32_t seed) {
    kit::QipImageSource img;
    img.width = w;
    img.height = h;
    img.x = x;
    img.y = y;
    img.keyed = keyed;
    img.pixels.resize(size_t(3) * w * h);
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        img.pixels[i] = uint8_t(i * 11 + seed * 53 + (i >> 4));
    }
    return img;
}

// Makes pixel (x, y) of a 24-bit source pure green (blue 0, green 255, red 0).
void MakeGreen(kit::QipImageSource* img, uint32_t x, uint32_t y) {
    size_t n = size_t(img->width) * img->height, i = size_t(y) * img->width + x;
    img->pixels[i] = 0;
    img->pixels[n + i] = 255;
    img->pixels[2 * n + i] = 0;
}

class Composite : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        gfxtest::OpenDisplay(GetParam());
        gSettings = {};
        gSettings.InstallType = 1;
        snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s", dir_.path().c_str());
        snprintf(gSettings.InstallSrc, sizeof gSettings.InstallSrc, "%s", dir_.path().c_str());
        base_ = Picture(40, 30, 0, 0, 0, 1);
        part2_ = Picture(6, 5, 3, 4, 1, 2); // keyed, green at its (1, 1)
        MakeGreen(&part2_, 1, 1);
        part3_ = Picture(4, 4, 0, 0, 0, 3);   // not selected
        part4_ = Picture(8, 7, 36, 26, 0, 4); // not keyed, green kept; reaches past the base
        MakeGreen(&part4_, 0, 0);
        Bytes qip = kit::BuildQip({base_, part2_, part3_, part4_}, 24);
        kit::QipImageSource mask;
        mask.width = 40;
        mask.height = 30;
        for (uint32_t i = 0; i < 40 * 30; ++i) {
            mask.pixels.push_back(uint8_t(i % 7 == 0 ? 0 : i % 5 == 0 ? 255 : i * 3));
        }
        Bytes msk = kit::BuildMsk({mask});
        Write({{"qip", {{"CHARA", qip}, {"FLAT", kit::BuildQip({base_}, 24)}}},
               {"msk", {{"CHARA", msk}}}});
        maskBytes_ = mask.pixels;
    }
    void TearDown() override {
        gSettings = {};
        gfxtest::CloseDisplay();
    }
    void Write(const std::vector<kit::ArcTypeSource>& types) {
        ASSERT_EQ(kit::WriteFileBytes(dir_ / "CHIP.ARC", kit::BuildArc(types)), 1);
    }
    // The expected colour of a source pixel, as the display stores it.
    uint32_t Expected(const kit::QipImageSource& img, uint32_t x, uint32_t y) {
        size_t n = size_t(img.width) * img.height, i = size_t(y) * img.width + x;
        uint8_t r, g, b;
        ConvertPixelToRgb(gDisplay.pixelFormat,
                          ConvertRgbToPixel(gDisplay.pixelFormat, img.pixels[2 * n + i],
                                            img.pixels[n + i], img.pixels[i]),
                          &r, &g, &b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    std::vector<uint32_t> BlendOverBackground(const MaskPlane& mask) {
        FillSlot(SLOT_BG, 0x336699);
        EXPECT_EQ(BlendSurface({40, 30}, {100, 50}, {0, 0}, SLOT_BG, SLOT_BG, SLOT_CHARA, {100, 50},
                               0, &mask, BLEND_MASK | BLEND_KEY),
                  1);
        return gfxtest::SlotPixels(SLOT_BG);
    }

    testutil::TempDir dir_;
    kit::QipImageSource base_, part2_, part3_, part4_;
    Bytes maskBytes_;
};

TEST_P(Composite, PartsOverTheBaseAndAMaskReloadAfterAModeSwitch) {
    ASSERT_EQ(LoadQipComposite(SLOT_CHARA, 0x5, "CHIP.ARC", "CHARA.qip"), 1);
    int32_t w = 0, h = 0;
    ASSERT_EQ(GetSurfaceSize(SLOT_CHARA, &w, &h), 1);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);
    EXPECT_EQ(gSlotSource[SLOT_CHARA].kind, SLOT_SOURCE_COMPOSITE);
    EXPECT_EQ(gSlotSource[SLOT_CHARA].partMask, 0x5u);
    // Image 2 (bit 0) at (3, 4), its green pixel leaving the base; image 4
    // (bit 2) at (36, 26), clipped to the base, green drawn as green.
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_CHARA, 3, 4), Expected(part2_, 0, 0));
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_CHARA, 4, 5), Expected(base_, 4, 5));
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_CHARA, 8, 8), Expected(part2_, 5, 4));
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_CHARA, 9, 8), Expected(base_, 9, 8));
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_CHARA, 0, 0), Expected(base_, 0, 0)); // image 3 not drawn
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_CHARA, 36, 26), Expected(part4_, 0, 0));
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_CHARA, 39, 29), Expected(part4_, 3, 3));
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_CHARA, 35, 29), Expected(base_, 35, 29));

    uint8_t* aligned = nullptr;
    QipEntry entry{};
    ASSERT_EQ(LoadQipMask(1, "CHARA.msk", "CHIP.ARC", &aligned, &entry), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 8, 0u);
    EXPECT_EQ(Bytes(aligned, aligned + 40 * 30), maskBytes_);
    MaskPlane mask{aligned, int32_t(entry.width), int32_t(entry.height)};
    ASSERT_EQ(CreateSlot(SLOT_BG, 800, 600), 1);
    auto chara = gfxtest::SlotPixels(SLOT_CHARA);
    uint32_t key = GetSlotSurface(SLOT_CHARA)->colorKey;
    auto blended = BlendOverBackground(mask);

    PlatSetWindowMode(1, 0, 0);
    ReleaseDisplay();
    ASSERT_EQ(InitFullscreenDisplay(WND_MAIN, 800, 600, gDisplay.bpp, 1, 1), 1);
    EXPECT_EQ(gfxtest::SlotPixels(SLOT_CHARA), chara);
    EXPECT_EQ(GetSlotSurface(SLOT_CHARA)->colorKey, key);
    EXPECT_EQ(BlendOverBackground(mask), blended);
    free(aligned);
}

TEST_P(Composite, DamagedAndMismatchedInputsFailWithoutAFault) {
    // A part mask naming images that do not exist: the base and the parts
    // before stay drawn.
    EXPECT_EQ(LoadQipComposite(SLOT_CHARA, 0x1 | 0x80000000u, "CHIP.ARC", "CHARA.qip"), 0);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_CHARA, 3, 4), Expected(part2_, 0, 0));
    EXPECT_EQ(LoadQipComposite(SLOT_CHARA, 0, "CHIP.ARC", "FLAT.qip"), 1);
    EXPECT_EQ(gSlotSource[SLOT_CHARA].kind, SLOT_SOURCE_IMAGE);
    EXPECT_EQ(LoadQipComposite(SLOT_CHARA, 1, "CHIP.ARC", "MISSING.qip"), 0);

    // Parts far outside the base, a part whose stream is cut, and a mask
    // that is not 8-bit or is damaged.
    kit::QipImageSource far = Picture(5, 5, 0xFFFFFFF0u, 0x7FFFFFFFu, 0, 5);
    kit::QipImageSource cut = Picture(9, 9, 2, 2, 1, 6);
    cut.stream = Bytes{0xFF, 1, 2, 3};
    kit::QipImageSource big = Picture(2, 2, 0, 0, 0, 7);
    big.widthOverride = 70000;
    kit::QipOptions truncated;
    truncated.truncateTo = 200;
    Bytes shortFile;
    std::string error;
    ASSERT_EQ(kit::BuildQip({base_, part2_}, truncated, &shortFile, &error), 1) << error;
    kit::QipImageSource badMask;
    badMask.width = 40;
    badMask.height = 30;
    badMask.pixels.assign(40 * 30, 9);
    badMask.stream = Bytes{0x00};
    Write({{"qip",
            {{"FAR", kit::BuildQip({base_, far}, 24)},
             {"CUT", kit::BuildQip({base_, cut}, 24)},
             {"BIG", kit::BuildQip({base_, big}, 24)},
             {"SHORT", shortFile}}},
           {"msk", {{"BAD", kit::BuildMsk({badMask})}, {"DEEP", kit::BuildQip({base_}, 24)}}}});
    EXPECT_EQ(LoadQipComposite(SLOT_CHARA, 1, "CHIP.ARC", "FAR.qip"), 1);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(gfxtest::PixelRgb(SLOT_CHARA, x, y), Expected(base_, x, y));
        }
    }
    EXPECT_EQ(LoadQipComposite(SLOT_CHARA, 1, "CHIP.ARC", "CUT.qip"), 0);
    EXPECT_EQ(LoadQipComposite(SLOT_CHARA, 1, "CHIP.ARC", "BIG.qip"), 0);
    EXPECT_EQ(LoadQipComposite(SLOT_CHARA, 1, "CHIP.ARC", "SHORT.qip"), 0);
    uint8_t* mask = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(LoadQipMask(1, "DEEP.msk", "CHIP.ARC", &mask), 0);
    EXPECT_EQ(mask, nullptr);
    EXPECT_EQ(LoadQipMask(1, "BAD.msk", "CHIP.ARC", &mask), 0);
    EXPECT_EQ(LoadQipMask(2, "BAD.msk", "CHIP.ARC", &mask), 0);
    EXPECT_EQ(mask, nullptr);
}

// Bytes of private writable memory the process has mapped now (VmData).
uint64_t GetDataBytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmData:") {
            uint64_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
    }
    return 0;
}

// Loads HUGE.qip and HUGE.msk with memory for little more than the process
// has; exits with 0 when both loads failed cleanly.
void LoadHugeWithLittleMemory() {
    struct rlimit limit;
    getrlimit(RLIMIT_DATA, &limit);
    limit.rlim_cur = GetDataBytes() + (128u << 20);
    setrlimit(RLIMIT_DATA, &limit);
    uint8_t* mask = nullptr;
    int loaded = LoadQipToSurface(SLOT_CHARA, 1, "CHIP.ARC", "HUGE.qip") +
                 LoadQipMask(1, "HUGE.msk", "CHIP.ARC", &mask);
    exit(loaded == 0 && mask == nullptr ? 0 : 1);
}

// An entry that claims the largest picture (16384 x 16384) over a stream of
// a few bytes is refused before the loader makes its buffers: with memory
// for little more than the program itself, the loads fail cleanly instead
// of running out of memory (805 MB of planes, 268 MB of mask).
TEST_P(Composite, AnEntryLargerThanItsDataIsRefusedBeforeAllocating) {
    kit::QipImageSource huge = Picture(2, 2, 0, 0, 0, 5);
    huge.widthOverride = 16384;
    huge.heightOverride = 16384;
    kit::QipImageSource hugeMask;
    hugeMask.width = 2;
    hugeMask.height = 2;
    hugeMask.pixels.assign(4, 7);
    hugeMask.widthOverride = 16384;
    hugeMask.heightOverride = 16384;
    Write({{"qip", {{"HUGE", kit::BuildQip({huge}, 24)}}},
           {"msk", {{"HUGE", kit::BuildMsk({hugeMask})}}}});
    EXPECT_EXIT(LoadHugeWithLittleMemory(), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Depths, Composite, ::testing::Values(15, 16, 24, 32),
                         [](const auto& info) { return "Bpp" + std::to_string(info.param); });

} // namespace
