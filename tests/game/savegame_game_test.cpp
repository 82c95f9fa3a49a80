// Game saves in a running game on the headless display: a save and load
// that reloads the layers' pictures from the kit's CHIP.ARC, and the script's
// quick save and quick load.
#include "game/game_fixture.h"
#include "test_util.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/savegame.h"
#include "kit/arc.h"
#include "kit/kit.h"
#include "kit/resident_images.h"
#include "kit/scene_images.h"
#include "kit/script_asm.h"
#include "platform/plat_test_util.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "script/hooks.h"
#include "script/script.h"
#include "base/vars.h"
#include "base/cfg.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"

namespace {

constexpr uint8_t kOpQuickSave = 0xE3;
constexpr uint8_t kOpNextFrame = 0x8D;

struct SaveGameGameTest : ::testing::Test {
    testutil::TempDir tmp;
    void SetUp() override { ASSERT_EQ(gametest::OpenInstall(tmp, kit::SceneChipEntries()), 1); }
    void TearDown() override { gametest::CloseInstall(); }
    // Assembles the source into START of RIO.ARC; the decoded bytes in *plain.
    void WriteStart(const std::string& source, kit::Bytes* plain) {
        std::string error;
        ASSERT_EQ(kit::AssembleScriptText(source, plain, &error), 1) << error;
        kit::ArcTypeSource type{"qsc", {{"START", kit::RotateScript(*plain)}}};
        ASSERT_EQ(kit::WriteFileBytes(tmp / "RIO.ARC", kit::BuildArc({type})), 1);
    }
    static int RunFrame(uint32_t now) { return RunScript({}, INPUT_MODE_MOUSE, now); }
    // Starts the game on a script that shows BG01 with the sprite CHARA1 and
    // saves it into slot.
    void SaveBackgroundAndSprite(int32_t slot) {
        kit::Bytes plain;
        WriteStart(R"(
            OP_BG 40, 0, 0, 0, "BG01"
            OP_SPRITE 0, 60, 200, 3, 0, "CHARA1"
            OP_NEXT_FRAME
        idle:
            OP_NEXT_FRAME
            OP_JUMP idle
        )",
                   &plain);
        ASSERT_EQ(InitGame({}, "START"), 1);
        ASSERT_EQ(RunFrame(1000), 1);
        ASSERT_EQ(SaveGame(slot, 0), 1);
    }
};

bool SameRect(const SlotRect& a, const SlotRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// What a load must give back of a layer: its record without the pointers and
// the move fields, and its mask bytes.
struct LayerSnapshot {
    LayerRecord rec;
    std::vector<uint8_t> mask;
};

LayerSnapshot TakeLayer(int32_t L) {
    LayerSnapshot s{gLayers[L], {}};
    const LayerRecord& r = gLayers[L];
    if (r.mask != nullptr) {
        size_t n = size_t(r.src.right - r.src.left) * size_t(r.src.bottom - r.src.top);
        s.mask.assign(r.mask, r.mask + n);
    }
    return s;
}

void ExpectSameLayer(const LayerSnapshot& want, int32_t L) {
    SCOPED_TRACE(L);
    const LayerRecord& got = gLayers[L];
    EXPECT_EQ(got.shown, want.rec.shown);
    EXPECT_EQ(got.anmInUse, want.rec.anmInUse);
    EXPECT_EQ(got.additive, want.rec.additive);
    EXPECT_EQ(got.partMask, want.rec.partMask);
    EXPECT_TRUE(SameRect(got.src, want.rec.src));
    EXPECT_TRUE(SameRect(got.dst, want.rec.dst));
    EXPECT_STREQ(got.name, want.rec.name);
    EXPECT_EQ(got.zoom, want.rec.zoom);
    EXPECT_EQ(got.zoomOn, want.rec.zoomOn);
    EXPECT_EQ(got.moving, 0u);
    EXPECT_EQ(TakeLayer(L).mask, want.mask);
}

// The background and a sprite with its smile and hat parts, loaded by the
// scene instructions, come back with the same pictures, masks and records
// after they were replaced by others and the save was loaded.
TEST_F(SaveGameGameTest, LoadReloadsTheLayerPicturesFromTheArchive) {
    kit::Bytes plain;
    WriteStart(R"(
        OP_BG 40, 0, 0, 0, "BG01"
        OP_SPRITE 0, 60, 200, 3, 0, "CHARA1"
        OP_NEXT_FRAME
        OP_BG 0, 0, 0, 0, "BG02"
        OP_SPRITE 0, 300, 100, 0, 0, "CHARA2"
        OP_NEXT_FRAME
    idle:
        OP_NEXT_FRAME
        OP_JUMP idle
    )",
               &plain);
    ASSERT_EQ(InitGame({}, "START"), 1);
    ASSERT_EQ(RunFrame(1000), 1);
    ASSERT_STREQ(gLayers[0].name, "BG01");
    ASSERT_STREQ(gLayers[1].name, "CHARA1");
    ASSERT_NE(gLayers[1].mask, nullptr);

    const int32_t bgSlot = LayerBaseSlot(0);
    const int32_t spriteSlot = LayerBaseSlot(1);
    std::vector<uint32_t> bgPixels = gfxtest::SlotPixels(bgSlot);
    std::vector<uint32_t> spritePixels = gfxtest::SlotPixels(spriteSlot);
    ASSERT_EQ(bgPixels.size(), size_t(kit::kBg1W) * kit::kBgH);
    ASSERT_EQ(spritePixels.size(), size_t(kit::kChara1W) * kit::kChara1H);
    LayerSnapshot layers[LAYER_COUNT] = {TakeLayer(0), TakeLayer(1), TakeLayer(2), TakeLayer(3)};
    ASSERT_EQ(layers[1].mask.size(), size_t(kit::kChara1W) * kit::kChara1H);
    ComposeScene(0);
    std::vector<uint32_t> scene = gfxtest::SlotPixels(gScene.backScene);

    ASSERT_EQ(SaveGame(3, 0), 1);

    // Other pictures in both layers, and the slots painted over.
    ASSERT_EQ(RunFrame(1100), 1);
    ASSERT_STREQ(gLayers[0].name, "BG02");
    ASSERT_STREQ(gLayers[1].name, "CHARA2");
    ASSERT_NE(gfxtest::SlotPixels(bgSlot), bgPixels);
    FillSlot(bgSlot, 0x00FF00);
    FillSlot(spriteSlot, 0xFF00FF);
    FillSlot(gScene.backScene, 0x0000FF);

    ASSERT_EQ(LoadGame(3, 0), 1);
    EXPECT_EQ(gfxtest::SlotPixels(bgSlot), bgPixels);
    EXPECT_EQ(gfxtest::SlotPixels(spriteSlot), spritePixels);
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        ExpectSameLayer(layers[L], L);
    }
    // The load composes the same scene again.
    EXPECT_EQ(gfxtest::SlotPixels(gScene.backScene), scene);
    EXPECT_EQ(gTrans.active, 1);
    ReleaseGame();
}

// The quick save records its own instruction: the quick load later resumes
// there with the game variables of the save and the globals as they are now,
// runs the quick save once more (the file is written again) and goes on.
TEST_F(SaveGameGameTest, QuickLoadRunsTheQuickSaveAgain) {
    kit::Bytes plain;
    WriteStart(R"(
        OP_VAR 2, 1005, 0, 1        ; global: passes over the start
        OP_VAR 1, 10, 0, 1          ; v10 = 1
        OP_QUICK_SAVE
        OP_VAR 2, 11, 0, 1          ; v11 += 1
        OP_VAR 1, 10, 0, 2          ; v10 = 2
        OP_VAR 2, 1004, 0, 1        ; global: passes after the save
        OP_IF 3, 1003, 0, loaded    ; on while no load was made
        OP_VAR 1, 1003, 0, 1
        OP_VAR 1, 12, 0, 7          ; set after the save: the load clears it
        OP_QUICK_LOAD
    loaded:
        OP_VAR 1, 13, 0, 1
    idle:
        OP_NEXT_FRAME
        OP_JUMP idle
    )",
               &plain);
    // Two instructions of eight bytes, then the quick save of two.
    ASSERT_GT(plain.size(), 18u);
    ASSERT_EQ(plain[16], kOpQuickSave);
    constexpr uint32_t kQuickSaveAt = 16;
    const std::filesystem::path quick = tmp / "savedata/save99";

    ASSERT_EQ(InitGame({}, "START"), 1);
    ASSERT_EQ(RunFrame(1000), 1);
    // The frame ended on the quick load: the script stands on the quick save
    // again, with the game variables of the save.
    EXPECT_EQ(gScript.pc, kQuickSaveAt);
    EXPECT_STREQ(gScript.name, "START");
    EXPECT_EQ(gScriptVars.v[10], 1);
    EXPECT_EQ(gScriptVars.v[11], 0);
    EXPECT_EQ(gScriptVars.v[12], 0);
    EXPECT_EQ(gScriptVars.v[1003], 1);
    EXPECT_EQ(gScriptVars.v[1004], 1);
    EXPECT_EQ(gScriptVars.v[1005], 1);
    ASSERT_EQ(gTrans.active, 1); // the load's transition holds the script
    ASSERT_EQ(RunFrame(1016), 1);
    EXPECT_EQ(gScript.pc, kQuickSaveAt);
    gTrans.active = 0;

    ASSERT_TRUE(std::filesystem::remove(quick));
    for (uint32_t frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(RunFrame(2000 + 16 * frame), 1);
    }
    EXPECT_EQ(gScriptVars.v[10], 2);
    EXPECT_EQ(gScriptVars.v[11], 1); // counted once after the load, not twice
    EXPECT_EQ(gScriptVars.v[12], 0);
    EXPECT_EQ(gScriptVars.v[13], 1);
    EXPECT_EQ(gScriptVars.v[1003], 1);
    EXPECT_EQ(gScriptVars.v[1004], 2); // the part after the save ran twice
    EXPECT_EQ(gScriptVars.v[1005], 1); // the part before it once
    // The quick save ran again after the load: the file is back, at the same
    // position and with the variables the save was loaded with.
    kit::Bytes f;
    ASSERT_EQ(kit::ReadFileBytes(quick, &f), 1);
    ASSERT_GE(f.size(), size_t{SAVE_STATE_SIZE});
    const size_t state = f.size() - SAVE_STATE_SIZE;
    EXPECT_EQ(kit::GetU32(f, state + 17), kQuickSaveAt);
    EXPECT_EQ(kit::GetU16(f, state + 483780 + 2 * 10), 1);
    EXPECT_EQ(kit::GetU16(f, state + 483780 + 2 * 11), 0);
    // In the idle loop at the end: on its frame end or on the jump after it.
    size_t idle = plain.size();
    while (idle > kQuickSaveAt && plain[idle - 1] != kOpNextFrame) {
        --idle;
    }
    ASSERT_GT(idle, kQuickSaveAt);
    --idle;
    EXPECT_TRUE(gScript.pc == idle || gScript.pc == idle + 2) << gScript.pc << " " << idle;
    ReleaseGame();
}

// A quick save that cannot be written (the file-size limit) leaves the older
// one on disk. While no quick save has been written since, the script's quick
// load loads nothing and the script goes on after it, with one line on
// standard error each time; the player's quick load still loads the file on
// disk. A quick save written since, of the script or of the player, makes
// the script's quick load load again.
TEST_F(SaveGameGameTest, ScriptQuickLoadGoesOnWhileTheLastQuickSaveFailed) {
    kit::Bytes plain;
    WriteStart(R"(
        OP_VAR 1, 10, 0, 1
        OP_QUICK_SAVE               ; written with v10 = 1
        OP_NEXT_FRAME
        OP_VAR 1, 10, 0, 2
        OP_QUICK_SAVE               ; under the limit: not written
        OP_QUICK_LOAD               ; nothing loaded: the next frame goes on
        OP_VAR 1, 11, 0, 1
    idle:
        OP_NEXT_FRAME
        OP_JUMP idle
    )",
               &plain);
    const std::filesystem::path quick = tmp / "savedata/save99";
    const std::string skipped = "tessivon: the quick load was skipped: the last quick save was "
                                "not written (" +
                                quick.string() + ")\n";
    // Runs fn with writes limited below a save's size.
    auto failingWrites = [](auto fn) { return WithFileSizeLimit(100000, fn); };
    ASSERT_EQ(InitGame({}, "START"), 1);
    ASSERT_EQ(RunFrame(1000), 1);
    kit::Bytes older;
    ASSERT_EQ(kit::ReadFileBytes(quick, &older), 1);

    testing::internal::CaptureStderr();
    ASSERT_EQ(failingWrites([&] { return RunFrame(1016); }), 1);
    ASSERT_EQ(RunFrame(1032), 1);
    gScriptHooks.quickLoad(); // the instruction once more: again nothing
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gScriptVars.v[10], 2);
    EXPECT_EQ(gScriptVars.v[11], 1);
    EXPECT_EQ(gTrans.active, 0);
    size_t lines = 0;
    for (size_t at = err.find(skipped); at != std::string::npos; at = err.find(skipped, at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 2u) << err;
    kit::Bytes now;
    ASSERT_EQ(kit::ReadFileBytes(quick, &now), 1);
    EXPECT_TRUE(now == older);

    // The player's quick load takes the file on disk.
    QuickLoad();
    EXPECT_EQ(gScriptVars.v[10], 1);
    gTrans.active = 0;

    auto scriptSaveFails = [&] {
        failingWrites([] {
            gScriptHooks.quickSave();
            return 0;
        });
    };
    struct Case {
        const char* what;
        std::function<void()> save;
        int loads; // the script's quick load loads afterwards
    } cases[] = {
        {"the player's quick save fails",
         [&] { failingWrites([] { return WriteQuickSave(nullptr); }); }, 0},
        {"the script's quick save is written", [] { gScriptHooks.quickSave(); }, 1},
        {"the script's quick save fails", scriptSaveFails, 0},
        {"the player's quick save is written", [] { WriteQuickSave(nullptr); }, 1},
        {"the script's quick save fails again", scriptSaveFails, 0},
        // Under the save lock nothing is written: the failure still counts.
        {"a locked quick save",
         [] {
             gScreens.saveLock = 1;
             WriteQuickSave(nullptr);
             gScreens.saveLock = 0;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gScriptVars.v[10] = 1;
        testing::internal::CaptureStderr();
        c.save();
        gScriptVars.v[10] = 9;
        gScriptHooks.quickLoad();
        err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(gScriptVars.v[10], c.loads ? 1 : 9);
        EXPECT_EQ(err.find(skipped) != std::string::npos, !c.loads) << err;
        gTrans.active = 0;
    }
    ReleaseGame();
}

} // namespace

namespace {

// A save whose sprite picture has gone from the archive: the load fails, yet
// the new picture is a scene composed of what did load (the background), on
// its way to the screen, not the picture of the game that was running before.
TEST_F(SaveGameGameTest, AFailedReloadStillLeavesAComposedScene) {
    ASSERT_NO_FATAL_FAILURE(SaveBackgroundAndSprite(4));

    std::vector<kit::ChipEntry> scene;
    for (kit::ChipEntry& e : kit::SceneChipEntries()) {
        if (e.file.rfind("CHARA1", 0) != 0) {
            scene.push_back(std::move(e));
        }
    }
    ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", scene), 1);
    FillSlot(gScene.shownScene, 0x0000FF);
    FillSlot(gScene.backScene, 0x0000FF);
    std::vector<uint32_t> stale = gfxtest::SlotPixels(gScene.backScene);

    EXPECT_EQ(LoadGame(4, 0), 0);
    std::vector<uint32_t> composed = gfxtest::SlotPixels(gScene.backScene);
    ASSERT_EQ(composed.size(), stale.size());
    EXPECT_NE(composed, stale);
    EXPECT_EQ(gTrans.active, 1);
    // It shows the background's window from x 40.
    EXPECT_STREQ(gLayers[0].name, "BG01");
    std::vector<uint32_t> bg = gfxtest::SlotPixels(LayerBaseSlot(0));
    EXPECT_EQ(composed[0], bg[40]);
    ReleaseGame();
}

TEST_F(SaveGameGameTest, ASpriteMaskOfAnotherSizeFailsTheReloadAndIsNotRead) {
    ASSERT_NO_FATAL_FAILURE(SaveBackgroundAndSprite(4));

    // The sprite's mask in the archive is smaller than its picture now: the
    // load's reload refuses it rather than compose the sprite through it.
    kit::QipImageSource small = kit::SceneSpriteMask(1);
    small.width /= 2;
    small.height /= 2;
    small.pixels.resize(size_t{small.width} * small.height);
    std::vector<kit::ChipEntry> scene = kit::SceneChipEntries();
    for (kit::ChipEntry& e : scene) {
        if (e.file == "CHARA1.msk") {
            e.data = kit::BuildMsk({small});
        }
    }
    ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", scene), 1);

    EXPECT_EQ(LoadGame(4, 0), 0);
    EXPECT_EQ(gLayers[1].mask, nullptr);
    ReleaseGame();
}

} // namespace
