// A display-mode switch re-creates every used slot and reloads the ones with
// a recorded source to the same pixels; lost surfaces are restored even when
// one reload fails.
#include "display_fixture.h"
#include "test_util.h"

#include "gfx/loaders.h"
#include "kit/qip.h"
#include "platform/plat_window.h"
#include "gfx/gfx_blocks.h"

#include <cstdio>
#include <map>

namespace {

// Builds a 24-bit test picture of three bytes per pixel, each byte wrapped into uint8_t, so the
// seed gives each image of a.qip its own pixels; for example, with seed 1, byte 32 is 224 + 31 + 1
// = 256, which wraps to 0.
kit::QipImageSource Picture24(uint32_t w, uint32_t h, uint32_t seed) {
    kit::QipImageSource img;
    img.width = w;
    img.height = h;
    img.pixels.resize(size_t(3) * w * h);
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        img.pixels[i] = uint8_t(i * 7 + seed * 31 + (i >> 5));
    }
    return img;
}

// Builds an 8-bit picture: one index byte per pixel (i * 13, wrapped) and a 256-entry palette of
// four bytes per entry, the fourth always 0.
kit::QipImageSource Picture8(uint32_t w, uint32_t h) {
    kit::QipImageSource img;
    img.width = w;
    img.height = h;
    for (uint32_t i = 0; i < w * h; ++i) {
        img.pixels.push_back(uint8_t(i * 13));
    }
    for (int v = 0; v < 256; ++v) {
        uint8_t e[4] = {uint8_t(v), uint8_t(255 - v), uint8_t(v * 3), 0};
        img.palette.insert(img.palette.end(), e, e + 4);
    }
    return img;
}

// A slot's pixels and colour key, taken before a display change and compared after it.
struct Snapshot {
    std::vector<uint32_t> pixels;
    uint32_t key;
};

// Runs each test once per display depth given at the instantiation below.
struct Recreate : ::testing::TestWithParam<int> {
    testutil::TempDir dir;
    // Slot -> (image, file) loaded into it.
    const std::vector<std::tuple<int32_t, uint32_t, std::string>> loads = {
        {SLOT_LAYER_PARTS, 1, "a.qip"},
        {SLOT_YESNO, 2, "a.qip"},
        {SLOT_CURSOR, 2, "a.qip"},
        {SLOT_FACE, 1, "b.qip"},
    };
    // Created at 20 x 10 and filled but never loaded, so it has no recorded source and can only be
    // re-created empty.
    static constexpr int32_t WORK = SLOT_TEMP; // made, never loaded

    // The files must be written before the loads. SLOT_YESNO and SLOT_CURSOR both take image 2 of
    // a.qip, so two slots share one source.
    void SetUp() override {
        ASSERT_EQ(kit::WriteFileBytes(dir / "a.qip",
                                      kit::BuildQip({Picture24(37, 11, 1), Picture24(5, 3, 2)}, 24,
                                                    kit::LzssPacking::Literal)),
                  1);
        ASSERT_EQ(kit::WriteFileBytes(dir / "b.qip", kit::BuildQip({Picture8(16, 9)}, 8,
                                                                   kit::LzssPacking::Literal)),
                  1);
        gfxtest::OpenDisplay(GetParam());
        for (const auto& [slot, image, file] : loads) {
            ASSERT_EQ(LoadQipToSurface(slot, image, nullptr, file.c_str()), 1) << slot;
        }
        ASSERT_EQ(CreateSlot(WORK, 20, 10), 1);
        FillSlot(WORK, 0x00FF00);
    }
    void TearDown() override { gfxtest::CloseDisplay(); }

    // Covers only the slots in loads, never WORK, so the map always holds four entries.
    std::map<int32_t, Snapshot> Take() {
        std::map<int32_t, Snapshot> out;
        for (const auto& l : loads) {
            int32_t slot = std::get<0>(l);
            out[slot] = {gfxtest::SlotPixels(slot), GetSlotSurface(slot)->colorKey};
        }
        return out;
    }
};

} // namespace

TEST_P(Recreate, ModeSwitchReloadsEverySlotWithASource) {
    auto before = Take();
    // Windowed -> full screen -> windowed, each a release and a set-up with reload.
    PlatSetWindowMode(1, 0, 0);
    // Releasing drops the slot surfaces; the later set-up must re-create them.
    ReleaseDisplay();
    EXPECT_EQ(GetSlotSurface(SLOT_FACE), nullptr);
    // The trailing 1, as in InitWindowedDisplay below, asks for the reload; the second test shows
    // that 0 forgets the slots instead.
    ASSERT_EQ(InitFullscreenDisplay(WND_MAIN, 800, 600, gDisplay.bpp, 1, 1), 1);
    EXPECT_EQ(gDisplay.windowed, 0u);
    EXPECT_EQ(Take().size(), before.size());
    // Each loaded slot must come back with the same pixels and the same colour key after the
    // switch.
    for (auto& [slot, snap] : Take()) {
        EXPECT_EQ(snap.pixels, before[slot].pixels) << slot;
        EXPECT_EQ(snap.key, before[slot].key) << slot;
    }
    // The work surface comes back at its size, without a picture to reload.
    int32_t w = 0, h = 0;
    ASSERT_EQ(GetSurfaceSize(WORK, &w, &h), 1);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    // A freed slot is not made again.
    FreeSlot(SLOT_CURSOR);
    ReleaseDisplay();
    ASSERT_EQ(InitWindowedDisplay(WND_MAIN, 1), 1);
    EXPECT_EQ(GetSlotSurface(SLOT_CURSOR), nullptr);
    EXPECT_EQ(gfxtest::SlotPixels(SLOT_FACE), before[SLOT_FACE].pixels);
    EXPECT_STREQ(gSlotSource[SLOT_YESNO].file, "a.qip");
    EXPECT_EQ(gSlotSource[SLOT_YESNO].image, 2u);
}

// Without b.qip the reload of SLOT_FACE fails, so the set-up returns 0; a set-up without reload
// then succeeds and clears the used flags and the recorded file names.
TEST_P(Recreate, MissingSourceFailsAReloadAndAPlainSetUpForgetsSlots) {
    ASSERT_EQ(remove((dir / "b.qip").c_str()), 0);
    ReleaseDisplay();
    EXPECT_EQ(InitWindowedDisplay(WND_MAIN, 1), 0);
    ReleaseDisplay();
    ASSERT_EQ(InitWindowedDisplay(WND_MAIN, 0), 1);
    EXPECT_EQ(gSlotInfo[SLOT_FACE].used, 0u);
    EXPECT_EQ(gSlotSource[SLOT_YESNO].file[0], 0);
}

TEST_P(Recreate, RestoreBringsBackEveryLostSlotEvenAfterAFailedReload) {
    auto before = Take();
    EXPECT_EQ(RestoreSurfaces(), 1); // nothing lost: nothing changes
    EXPECT_EQ(Take().size(), before.size());
    EXPECT_EQ(gfxtest::SlotPixels(SLOT_YESNO), before[SLOT_YESNO].pixels);
    // Lose everything; the face's file is gone, and it comes before the
    // yes/no sheet and the cursor in slot order.
    ASSERT_EQ(remove((dir / "b.qip").c_str()), 0);
    // WORK is marked lost too, though it has no source to reload.
    for (int32_t slot : {SLOT_LAYER_PARTS, SLOT_YESNO, SLOT_CURSOR, SLOT_FACE, WORK}) {
        FillSlot(slot, 0xFFFFFF);
        GetSlotSurface(slot)->lost = 1;
    }
    // A lost back buffer makes PresentFrame fail until RestoreSurfaces runs.
    gDisplay.back->lost = 1;
    EXPECT_EQ(PresentFrame(WND_MAIN), 0);
    // Returns 0 for the failed face reload, yet it keeps going, so the later slots in slot order
    // are still reloaded.
    EXPECT_EQ(RestoreSurfaces(), 0);
    for (int32_t slot : {SLOT_LAYER_PARTS, SLOT_YESNO, SLOT_CURSOR}) {
        EXPECT_EQ(GetSlotSurface(slot)->lost, 0) << slot;
        EXPECT_EQ(gfxtest::SlotPixels(slot), before[slot].pixels) << slot;
    }
    // Slots without a usable source are restored but cleared to zero rather than left white.
    for (int32_t slot : {SLOT_FACE, WORK}) {
        EXPECT_EQ(GetSlotSurface(slot)->lost, 0) << slot;
        for (uint32_t p : gfxtest::SlotPixels(slot)) {
            ASSERT_EQ(p, 0u) << slot;
        }
    }
    EXPECT_EQ(PresentFrame(WND_MAIN), 1);
}

TEST_P(Recreate, LoaderFailuresLeaveTheSlotAlone) {
    auto before = gfxtest::SlotPixels(SLOT_YESNO);
    std::string longName(SLOT_NAME_SIZE, 'x');
    // Each failure must leave the pixels and the recorded image untouched. The causes are a
    // missing file, image 3 of a two-image file, and names of SLOT_NAME_SIZE characters passed as
    // either name argument.
    EXPECT_EQ(LoadQipToSurface(SLOT_YESNO, 1, nullptr, "missing.qip"), 0);
    EXPECT_EQ(LoadQipToSurface(SLOT_YESNO, 3, nullptr, "a.qip"), 0);
    EXPECT_EQ(LoadQipToSurface(SLOT_YESNO, 1, nullptr, longName.c_str()), 0);
    EXPECT_EQ(LoadQipToSurface(SLOT_YESNO, 1, longName.c_str(), "a.qip"), 0);
    EXPECT_EQ(gfxtest::SlotPixels(SLOT_YESNO), before);
    EXPECT_EQ(gSlotSource[SLOT_YESNO].image, 2u);
    QipEntry entry{};
    uint32_t bpp = 0;
    // The extended loader reports the entry and depth of the loaded image: b.qip holds one 16 x 9
    // picture at 8 bits.
    ASSERT_EQ(LoadQipToSurfaceEx(SLOT_YESNO, 1, &entry, &bpp, "", "b.qip"), 1);
    EXPECT_EQ(entry.width, 16u);
    EXPECT_EQ(bpp, 8u);
    // A composite whose part (bit 1: image 3) is missing fails.
    EXPECT_EQ(LoadQipComposite(SLOT_YESNO, 2, nullptr, "a.qip"), 0);
}

// Names each run after its depth, such as Bpp15.
INSTANTIATE_TEST_SUITE_P(Depths, Recreate, ::testing::Values(15, 16, 24, 32),
                         [](const auto& info) { return "Bpp" + std::to_string(info.param); });
