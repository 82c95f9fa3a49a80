// Game set-up, teardown and the return to the title on the headless display
// with the kit's resident CHIP.ARC; the off-loop redraw, the menu background
// and the scene thumbnail capture.
#include "game/game_fixture.h"
#include "test_util.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "game/autosave.h"
#include "game/game.h"
#include "game/resident.h"
#include "game/sysmenu.h"
#include "input/cursor.h"
#include "game/screens.h"
#include "game/sysfile.h"
#include "gfx/thumb.h"
#include "platform/plat_clock.h"
#include "platform/plat_window.h"
#include "kit/arc.h"
#include "kit/blend_ref.h"
#include "kit/draw.h"
#include "kit/qip.h"
#include "kit/resident_images.h"
#include "kit/scene_images.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"
#include "platform/plat_clock.h"
#include "scene/effects.h"
#include "scene/hud.h"
#include "game/frame.h"
#include "scene/layers.h"
#include "game/redraw.h"
#include "scene/trans.h"
#include "text/fulltext.h"
#include "script/script.h"
#include "base/vars.h"
#include "shell/shell.h"
#include "base/cfg.h"
#include "shell/dispatch.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

namespace {

struct GameTest : ::testing::Test {
    testutil::TempDir tmp;
    void SetUp() override {
        ASSERT_EQ(gametest::OpenInstall(tmp), 1);
        WriteScripts(true);
    }
    void TearDown() override { gametest::CloseInstall(); }
    void WriteScripts(bool withTitle) {
        kit::ArcTypeSource type{"qsc", {{"START", kit::RotateScript({0xFF})}}};
        if (withTitle) {
            type.entries.push_back({"title", kit::RotateScript({0xFF})});
        }
        ASSERT_EQ(kit::WriteFileBytes(tmp / "RIO.ARC", kit::BuildArc({type})), 1);
    }
};

TEST_F(GameTest, SetUpLoadsTheResidentSetAndTeardownFreesIt) {
    ASSERT_EQ(InitGame({}, "START"), 1);
    for (int32_t slot : {SLOT_CURSOR, SLOT_CLKWAIT, SLOT_SNOW, SLOT_RAIN, SLOT_SELWND0,
                         SLOT_DIM_FILTER, SLOT_NEW_MARK, SLOT_TVFRAME, SLOT_HUD, SLOT_MENU_BG}) {
        EXPECT_NE(GetSlotSurface(slot), nullptr) << slot;
    }
    EXPECT_EQ(gSysmenu.partCount, int32_t(kit::kSysmenuImages));
    for (uint32_t i = 0; i < kit::kSysmenuImages; i++) {
        EXPECT_NE(GetSlotSurface(SLOT_SYSMENU + int32_t(i)), nullptr) << i;
        EXPECT_NE(gSysmenu.partMask[i].bytes, nullptr) << i;
    }
    EXPECT_NE(gSysmenu.hitMask.bytes, nullptr);
    EXPECT_NE(GetCursorMask(), nullptr);
    EXPECT_NE(gWeatherSheets.snow.work, nullptr);
    EXPECT_NE(gWeatherSheets.rain.mask, nullptr);
    EXPECT_NE(gMenuBgMask.bytes, nullptr);
    EXPECT_NE(gEffectSet, nullptr);
    EXPECT_EQ(gMsg.redraw, 1);
    ReleaseGame();
    EXPECT_EQ(gHudSheets.hud, nullptr);
    EXPECT_EQ(gSysmenu.partMask[0].bytes, nullptr);
    EXPECT_EQ(gMenuBgMask.bytes, nullptr);
    EXPECT_EQ(gEffectSet, nullptr);
    EXPECT_EQ(gMsgWnd.textAlpha, nullptr);
}

// Each damaged entry fails the set-up; the slots stay and every mask and
// buffer made so far is freed (the sanitizer build checks for leaks).
TEST_F(GameTest, AMissingResidentPictureFailsTheSetUp) {
    const char* cases[] = {"cursor.qip",  "rain.qip",    "SelWnd1.msk", "snow.msk",
                           "clkwait.msk", "sysmenu.msk", "sysmnip.msk", "cursor.msk",
                           "tdfilt.msk",  "score.qip",   "tvfrm0.msk"};
    for (const char* file : cases) {
        SCOPED_TRACE(file);
        ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", {{file, kit::Bytes{'x', 'y'}}}), 1);
        EXPECT_EQ(InitGame({}, "START"), 0);
        EXPECT_NE(GetSlotSurface(SLOT_FRAME), nullptr);
        EXPECT_NE(GetSlotSurface(SLOT_MENU_BG), nullptr);
        EXPECT_EQ(gWeatherSheets.snow.mask, nullptr);
        EXPECT_EQ(gFullTextAlpha, nullptr);
        EXPECT_EQ(gSysmenu.partMask[0].bytes, nullptr);
        EXPECT_EQ(gMenuBgMask.bytes, nullptr);
        EXPECT_EQ(gMsgWnd.textAlpha, nullptr);
    }
}

// Writes a CHIP.ARC of entries, with replace's entries in place of those of
// the same name.
void WriteChipArc(const std::string& path, const std::vector<kit::ChipEntry>& entries,
                  const std::vector<kit::ChipEntry>& replace = {}) {
    std::vector<kit::ArcTypeSource> types;
    for (const kit::ChipEntry& e : entries) {
        const kit::ChipEntry* use = &e;
        for (const kit::ChipEntry& r : replace) {
            if (r.file == e.file) {
                use = &r;
            }
        }
        size_t dot = e.file.rfind('.');
        std::string ext = e.file.substr(dot + 1);
        auto it = std::find_if(types.begin(), types.end(),
                               [&](const kit::ArcTypeSource& t) { return t.ext == ext; });
        if (it == types.end()) {
            types.push_back({ext, {}});
            it = types.end() - 1;
        }
        it->entries.push_back({e.file.substr(0, dot), use->data});
    }
    ASSERT_EQ(kit::WriteFileBytes(path, kit::BuildArc(types)), 1);
}

// The masks of the file named in entries with image `image` one of another
// size: dw columns and dh rows more (or fewer).
kit::Bytes ResizedMasks(const std::vector<kit::ChipEntry>& entries, const std::string& file,
                        uint32_t image, int dw, int dh) {
    for (const kit::ChipEntry& e : entries) {
        if (e.file != file) {
            continue;
        }
        kit::QipFileInfo info;
        std::string error;
        EXPECT_EQ(kit::ParseQip(e.data, &info, &error), 1) << error;
        std::vector<kit::QipImageSource> masks;
        for (uint32_t i = 0; i < info.images.size(); i++) {
            const kit::QipImageSource& m = info.images[i];
            uint32_t w = m.width + (i + 1 == image ? dw : 0);
            uint32_t h = m.height + (i + 1 == image ? dh : 0);
            masks.push_back(kit::DrawMask(w, h, [](uint32_t, uint32_t) { return 128u; }));
        }
        return kit::BuildMsk(masks);
    }
    ADD_FAILURE() << "no " << file;
    return {};
}

// Every resident mask is read at its picture's size (the window base and
// name plate over the whole image, the dimming mask over the screen): one of
// another size fails the set-up as a damaged one does, and whatever was made
// so far is freed.
TEST_F(GameTest, AResidentMaskOfAnotherSizeThanItsPictureFailsTheSetUp) {
    struct Case {
        const char* file;
        uint32_t image;
        int dw, dh;
    } cases[] = {
        {"WinBase0.msk", 1, 0, -91},  // the window base, half its height
        {"WinBase0.msk", 26, 0, -20}, // the name plate
        {"WinBase0.msk", 9, 1, 0},    // a button, one column more
        {"Winip0.msk", 1, 0, -1},     // the hit mask of the window base
        {"SelWnd0.msk", 1, 0, 1},     {"SelWnd1.msk", 1, 1, 0},  {"snow.msk", 1, 0, -1},
        {"rain.msk", 1, -1, 0},       {"clkwait.msk", 1, 0, -1}, {"sysmenu.msk", 2, 0, -1},
        {"sysmnip.msk", 1, -1, 0},    {"cursor.msk", 1, 0, -1},  {"tdfilt.msk", 1, 0, -300},
        {"new.msk", 1, 0, -1},        {"tvfrm0.msk", 1, 0, -1},  {"score.msk", 1, -1, 0},
    };
    std::vector<kit::ChipEntry> resident = kit::ResidentChipEntries();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " image " << c.image);
        kit::Bytes masks = ResizedMasks(resident, c.file, c.image, c.dw, c.dh);
        WriteChipArc(tmp / "CHIP.ARC", resident, {{c.file, masks}});
        EXPECT_EQ(InitGame({}, "START"), 0);
        EXPECT_EQ(gMsgWnd.masks[0], nullptr);
        EXPECT_EQ(gMsgWnd.hitMask, nullptr);
        EXPECT_EQ(gSelWnd.mask0, nullptr);
        EXPECT_EQ(gWeatherSheets.snow.mask, nullptr);
        EXPECT_EQ(gSysmenu.partMask[0].bytes, nullptr);
        EXPECT_EQ(gMenuBgMask.bytes, nullptr);
        EXPECT_EQ(gMsgWnd.textAlpha, nullptr);
    }
}

// The dimming mask of another size than the dimming picture is not loaded:
// the menu background is then not built and the scene stays as it was.
TEST_F(GameTest, ADimmingMaskOfAnotherSizeIsNotLoadedNorRead) {
    ASSERT_EQ(InitGame({}, "START"), 1);
    kit::QipImageSource half = kit::DrawMask(800, 300, [](uint32_t, uint32_t) { return 160u; });
    ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", {{"tdfilt.msk", kit::BuildMsk({half})}}),
              1);
    EXPECT_EQ(LoadMenuBgMask(), 0);
    EXPECT_EQ(gMenuBgMask.bytes, nullptr);
    FillSlot(gScene.shownScene, 0x0000FF); // red
    EXPECT_EQ(DrawMenuBg(), 0);
    EXPECT_EQ(gScene.menuBgBuilt, 0);
    EXPECT_EQ(gfxtest::PixelRgb(gScene.shownScene, 10, 450), 0xFF0000u);
    ReleaseGame();
}

// The sprite instructions take a sprite's mask only at its picture's size
// (the sprite picture, or an animation's base picture): a mask of another
// size is a fatal load error naming the mask, the layer keeps no mask, and
// the composition that follows reads nothing through it.
TEST_F(GameTest, ASpriteMaskOfAnotherSizeThanItsPictureIsAFatalLoadError) {
    ASSERT_EQ(InitGame({}, "START"), 1);
    struct Case {
        const char* source;
        int32_t layer;
        const char* mask;
        uint32_t w, h;
        int fails;
    } cases[] = {
        {"OP_SPRITE 0, 100, 50, 0, 0, \"CHARA1\"", 1, "CHARA1.msk", kit::kChara1W, kit::kChara1H,
         0},
        {"OP_SPRITE 0, 100, 50, 0, 0, \"CHARA1\"", 1, "CHARA1.msk", kit::kChara1W,
         kit::kChara1H / 2, 1},
        {"OP_SPRITE 1, 100, 50, 0, 0, \"CHARA1\"", 2, "CHARA1.msk", kit::kChara1W - 1,
         kit::kChara1H, 1},
        {"OP_SPRITE 2, 100, 50, 0, 0, \"CHARA1\"", 3, "CHARA1.msk", kit::kChara1W,
         kit::kChara1H + 1, 1},
        {"OP_LOAD_ANM 2, 10, 20, 0, \"NEKOANM\"", 2, "NEKO.msk", kit::kNekoSize, kit::kNekoSize, 0},
        {"OP_LOAD_ANM 2, 10, 20, 0, \"NEKOANM\"", 2, "NEKO.msk", kit::kNekoSize, kit::kNekoSize / 2,
         1},
    };
    // Set-up is done: the archive now holds the scene's pictures only.
    std::vector<kit::ChipEntry> scene = kit::SceneChipEntries();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " " << c.w << " x " << c.h);
        kit::Bytes mask =
            kit::BuildMsk({kit::DrawMask(c.w, c.h, [](uint32_t, uint32_t) { return 255u; })});
        WriteChipArc(tmp / "CHIP.ARC", scene, {{c.mask, mask}});
        ResetShellState();
        kit::Bytes plain;
        std::string error;
        ASSERT_EQ(
            kit::AssembleScriptText(std::string(c.source) + "\nOP_NEXT_FRAME\n", &plain, &error), 1)
            << error;
        kit::ArcTypeSource type{"qsc", {{"SPR", kit::RotateScript(plain)}}};
        ASSERT_EQ(kit::WriteFileBytes(tmp / "RIO.ARC", kit::BuildArc({type})), 1);
        ASSERT_EQ(LoadScript(SCRIPT_ARCHIVE, "SPR"), 1);
        ResetLayers();

        testing::internal::CaptureStderr();
        int result = RunScript(WND_MAIN, INPUT_MODE_MOUSE, PlatGetTime());
        std::string boxes = testing::internal::GetCapturedStderr();
        int closes = 0;
        PlatMsg msg;
        while (PlatPeekMessage(&msg)) {
            closes += msg.type == PMSG_CLOSE;
        }
        if (c.fails) {
            EXPECT_EQ(result, 0);
            EXPECT_NE(boxes.find(c.mask), std::string::npos) << boxes;
            EXPECT_EQ(closes, 1);
            EXPECT_EQ(gLayers[c.layer].mask, nullptr);
        } else {
            EXPECT_EQ(boxes, "");
            EXPECT_EQ(closes, 0);
            ASSERT_NE(gLayers[c.layer].mask, nullptr);
            EXPECT_EQ(gLayers[c.layer].src.right, int32_t(c.w));
            EXPECT_EQ(gLayers[c.layer].src.bottom, int32_t(c.h));
        }
        ComposeScene(0);
    }
    ReleaseGame();
}

// The popup menu's tables hold 101 images: a sheet of 102 fails the set-up
// cleanly (nothing is drawn into the slots after the sheet's, nothing
// leaks), one of 101 fills them all.
TEST_F(GameTest, ThePopupMenuSheetIsBoundedByItsTables) {
    struct Case {
        uint32_t images;
        int ok;
    };
    const Case cases[] = {{101, 1}, {102, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.images);
        std::vector<kit::QipImageSource> sheet, masks;
        for (uint32_t i = 0; i < c.images; i++) {
            sheet.push_back(kit::DrawSolid(2, 2, i, 0, 0x101010u * (i % 16)));
            masks.push_back(kit::DrawMask(2, 2, [](uint32_t, uint32_t) { return 255u; }));
        }
        // The hit mask is laid out like the sheet's first picture.
        kit::QipImageSource hit = kit::DrawMask(2, 2, [](uint32_t, uint32_t) { return 1u; });
        ASSERT_EQ(
            kit::WriteResidentChipArc(tmp / "CHIP.ARC", {{"sysmenu.qip", kit::BuildQip(sheet, 24)},
                                                         {"sysmenu.msk", kit::BuildMsk(masks)},
                                                         {"sysmnip.msk", kit::BuildMsk({hit})}}),
            1);
        EXPECT_EQ(InitGame({}, "START"), c.ok);
        EXPECT_EQ(GetSlotSurface(SLOT_SCREEN), nullptr);
        if (c.ok) {
            EXPECT_EQ(gSysmenu.partCount, 101);
            EXPECT_NE(GetSlotSurface(SLOT_SYSMENU + 100), nullptr);
            EXPECT_NE(gSysmenu.partMask[100].bytes, nullptr);
            ReleaseGame();
        } else {
            EXPECT_EQ(gSysmenu.partMask[0].bytes, nullptr);
            EXPECT_EQ(gWeatherSheets.snow.mask, nullptr);
        }
    }
}

TEST_F(GameTest, AMissingFirstScriptFreesWhatWasMade) {
    EXPECT_EQ(InitGame({}, "NOSUCH"), 0);
    EXPECT_EQ(gHudSheets.hud, nullptr);
    EXPECT_EQ(gMenuBgMask.bytes, nullptr);
    EXPECT_EQ(gMsgWnd.textAlpha, nullptr);
}

TEST_F(GameTest, TeardownWritesTheSystemFile) {
    ASSERT_EQ(InitGame({}, "START"), 1);
    gScriptVars.v[GLOBAL_VAR_FIRST] = 0x1234;
    ReleaseGame();
    std::ifstream in(tmp / "savedata/save00", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), size_t(SYS_FILE_SIZE));
    EXPECT_EQ(uint8_t(bytes[0]), 0x34);
    EXPECT_EQ(uint8_t(bytes[1]), 0x12);
    // The next set-up reads it back.
    ASSERT_EQ(InitGame({}, "START"), 1);
    EXPECT_EQ(gScriptVars.v[GLOBAL_VAR_FIRST], 0x1234);
    ReleaseGame();
}

TEST_F(GameTest, ResetGoesBackToTheTitleKeepingVariablesAndChapter) {
    ASSERT_EQ(InitGame({}, "START"), 1);
    gScriptVars.v[5] = 7;
    snprintf(gChapterTitle, sizeof gChapterTitle, "Chapter 2");
    gMsg.active = 1;
    gMsg.skip = 1;
    gMsg.sizeMode = 2;
    gSel.active = 1;
    gLayers[1].shown = 1;
    gLayers[2].additive = 1;
    gAutoSaveRequest = 1;
    ASSERT_EQ(ResetGame(), 1);
    EXPECT_STREQ(gScript.name, "title");
    EXPECT_EQ(gScriptVars.v[5], 7);
    EXPECT_STREQ(gChapterTitle, "Chapter 2");
    EXPECT_EQ(gMsg.active, 0);
    EXPECT_EQ(gMsg.skip, 0);
    EXPECT_EQ(gMsg.sizeMode, 0);
    EXPECT_EQ(gSel.active, 0);
    EXPECT_EQ(gLayers[1].shown, 0u);
    EXPECT_EQ(gLayers[2].additive, 0u);
    EXPECT_EQ(gAutoSaveRequest, 0);
    EXPECT_EQ(gTrans.active, 1);
    EXPECT_EQ(gTrans.kind, 25);
    EXPECT_EQ(gTrans.duration, 500u);
    ReleaseGame();
}

// The return to the title hides every layer. A zoom animation that was
// running then can no longer advance; it must not hold the title script.
TEST_F(GameTest, ResetDuringAZoomAnimationLetsTheTitleScriptRun) {
    kit::Bytes title;
    std::string error;
    ASSERT_EQ(kit::AssembleScriptText("OP_VAR 1, 10, 0, 1\nOP_NEXT_FRAME\nOP_NEXT_FRAME\n", &title,
                                      &error),
              1)
        << error;
    kit::ArcTypeSource type{
        "qsc", {{"START", kit::RotateScript({0xFF})}, {"title", kit::RotateScript(title)}}};
    ASSERT_EQ(kit::WriteFileBytes(tmp / "RIO.ARC", kit::BuildArc({type})), 1);
    ASSERT_EQ(InitGame({}, "START"), 1);
    gLayers[0].shown = 1;
    gLayers[0].zoomAnim = 1;
    gLayers[0].zoomFrom = 1.0;
    gLayers[0].zoomTo = 2.0;
    gLayers[0].zoomMs = 1000;
    gScene.zoomAnimsRunning = 1;
    gScene.zoomStart = PlatGetTime();
    ASSERT_EQ(ResetGame(), 1);
    gScriptVars.v[10] = 0;
    // The title waits for the reset's 500 ms cross-fade, then runs.
    for (int i = 0; i < 100 && gScriptVars.v[10] == 0; i++) {
        RunScript(WND_MAIN, INPUT_MODE_MOUSE, PlatGetTime());
        UpdateFrame(FRAME_STEP_MS, INPUT_MODE_MOUSE, PlatGetTime());
        PlatSleep(FRAME_STEP_MS);
    }
    EXPECT_EQ(gScriptVars.v[10], 1);
    EXPECT_EQ(gScene.zoomAnimsRunning, 0);
    ReleaseGame();
}

TEST_F(GameTest, ResetWithoutATitleScriptFailsAfterClearing) {
    ASSERT_EQ(InitGame({}, "START"), 1);
    WriteScripts(false);
    gMsg.active = 1;
    EXPECT_EQ(ResetGame(), 0);
    EXPECT_EQ(gMsg.active, 0);
    ReleaseGame();
}

TEST_F(GameTest, MenuBackgroundIsTheDimmedScreenBuiltOnce) {
    ASSERT_EQ(InitGame({}, "START"), 1);
    // No layer is shown: the screen is black, dimmed by the filter colour
    // through the filter mask.
    uint32_t alpha = kit::MaskAlphaRef(kit::kDimFilterMask);
    uint32_t want = 0;
    for (int shift : {16, 8, 0}) {
        want |= uint32_t(kit::BlendChannelRef(0, (kit::kDimFilterRgb >> shift) & 0xFF, alpha))
                << shift;
    }
    ASSERT_EQ(DrawMenuBg(), 1);
    EXPECT_EQ(gScene.menuBgBuilt, 1);
    for (auto [x, y] : {std::pair{0, 0}, {400, 300}, {799, 599}}) {
        EXPECT_EQ(gfxtest::PixelRgb(SLOT_MENU_BG, x, y), want) << x << "," << y;
        EXPECT_EQ(gfxtest::PixelRgb(gScene.shownScene, x, y), want) << x << "," << y;
    }
    // Built once: the second call copies what is there without recomposing.
    FillSlot(SLOT_MENU_BG, 0x00FF00); // COLORREF green
    ASSERT_EQ(DrawMenuBg(), 1);
    EXPECT_EQ(gfxtest::PixelRgb(gScene.shownScene, 10, 10), 0x00FF00u);
    // Without the dimming mask nothing is built and the scene stays.
    gScene.menuBgBuilt = 0;
    FreeMenuBgMask();
    FillSlot(gScene.shownScene, 0x0000FF); // red
    EXPECT_EQ(DrawMenuBg(), 0);
    EXPECT_EQ(gfxtest::PixelRgb(gScene.shownScene, 10, 10), 0xFF0000u);
    ReleaseGame();
}

TEST_F(GameTest, RedrawCopiesTheSceneAndThumbnailLeavesTheFrame) {
    ASSERT_EQ(InitGame({}, "START"), 1);
    FillSlot(SLOT_FRAME, 0x00FFFF); // yellow: the redraw replaces it
    RedrawGameScreen(0, 0);
    EXPECT_EQ(gfxtest::SlotPixels(SLOT_FRAME), gfxtest::SlotPixels(gScene.shownScene));
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, 5, 5), 0u);

    RedrawGameScreen(0, 1);
    std::vector<uint32_t> before = gfxtest::SlotPixels(SLOT_FRAME);
    CaptureSceneThumbnail();
    EXPECT_EQ(gScreens.thumbValid, 1);
    EXPECT_NE(gScreens.thumb, nullptr);
    EXPECT_EQ(gfxtest::SlotPixels(SLOT_FRAME), before);
    ReleaseGame();
    EXPECT_EQ(gScreens.thumbValid, 0);
    EXPECT_EQ(gScreens.thumb, nullptr);
}

} // namespace
