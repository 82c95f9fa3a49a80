// The yes/no dialog and the popup menu in a running game: opening from the
// kit's sheets, the keys and the pointer, the fades, the answers carried out
// in the next frame, the window's close request, and the pictures drawn
// against the kit's own composition.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "base/errtext.h"
#include "game/game.h"
#include "game/game_fixture.h"
#include "game/handlers.h"
#include "game/saveload.h"
#include "game/savegame.h"
#include "game/screens.h"
#include "game/sysmenu.h"
#include "game/timers.h"
#include "game/yesno.h"
#include "gfx/display_fixture.h"
#include "gfx/slots.h"
#include "kit/arc.h"
#include "kit/dialog_images.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"
#include "scene/effects.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "script/script.h"
#include "sound/snd_fixture.h"
#include "sound/sndmgr.h"
#include "test_util.h"
#include "text/blog.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"
#include "sound/sound_blocks.h"
#include "text/text_blocks.h"

namespace {

constexpr uint32_t kNow = 50000;
constexpr int32_t kSeMute = 1;
constexpr int32_t kPopupChannel = 5;

// Screen points of the kit's dialog: on yes, on no, on the base between the
// buttons, in a cut corner of the base, outside.
constexpr int32_t kYesX = kit::kYesnoX + int32_t(kit::kYesnoYesX) + 10;
constexpr int32_t kNoX = kit::kYesnoX + int32_t(kit::kYesnoNoX) + 10;
constexpr int32_t kBtnY = kit::kYesnoY + int32_t(kit::kYesnoBtnY) + 10;

// The centre of the menu's item i.
int32_t ItemY(int32_t i) {
    return kit::kSysmenuY + int32_t(kit::kSysmenuItemY0 + uint32_t(i - 1) * kit::kSysmenuItemStep +
                                    kit::kSysmenuItemH / 2);
}
constexpr int32_t kItemX = kit::kSysmenuX + int32_t(kit::kSysmenuItemX) + 40;

struct YesnoTest : gametest::ScreenTest {
    std::vector<kit::ChipEntry> ScreenEntries() override { return {}; }
    void SetSettings() override { gSettings.RButtonMode = 1; }
    void WriteSounds() override {
        sndtest::WriteOggArc(tmp / "se.arc", {{"popup", sndtest::Ogg({"tone:1000:2000"})}});
    }
    void WriteStartScripts() override { WriteScripts(true); }

    void SetUp() override {
        gametest::ScreenTest::SetUp();
        ResetQuitState();
    }
    void TearDown() override {
        gametest::ScreenTest::TearDown();
        ResetQuitState();
    }
    void WriteScripts(bool withTitle) {
        std::vector<std::pair<std::string, std::string>> sources = {{"START", kit::kIdleScript}};
        if (withTitle) {
            sources.push_back({"title", kit::kIdleScript});
        }
        std::string error;
        ASSERT_EQ(kit::WriteScriptArc(tmp / "RIO.ARC", sources, &error), 1) << error;
    }
    // The frame's start of the timers, then the drawing of what is open.
    static void RunFrame(int32_t frames = 1) {
        UpdateTimers(WND_MAIN, kNow);
        if (IsYesnoShown()) {
            DrawYesno(frames);
        }
        DrawSysmenu(frames);
    }
    // A message the player reads (so the pointer and the keys reach it).
    static void ShowMsg() {
        StartMsg(nullptr, 0, 0, "hello");
        gMsg.complete = 1;
        gMsgWnd.visible = 1;
        gMsgWnd.fading = 0;
    }
};

void PressKeys(uint32_t keys, uint32_t pad = 0) {
    InputSnapshot k{keys, keys, 0};
    InputSnapshot p{pad, pad, 0};
    OnKeyInput(WND_MAIN, kNow, &k, &p);
}

uint32_t Bit(int b) {
    return 1u << b;
}

TEST_F(YesnoTest, EachQuestionOpensWithItsFlagAndHitMask) {
    for (int32_t kind : {YESNO_OVERWRITE, YESNO_TITLE, YESNO_QUIT}) {
        SCOPED_TRACE(kind);
        gScreens.askOverwrite = gScreens.askTitle = gScreens.askQuit = 0;
        ASSERT_EQ(OpenYesno(kind, 0), 1);
        EXPECT_EQ(gYesno.open, 1);
        EXPECT_EQ(gYesno.answer, 0);
        EXPECT_EQ(gScreens.askOverwrite, kind == YESNO_OVERWRITE ? 1 : 0);
        EXPECT_EQ(gScreens.askTitle, kind == YESNO_TITLE ? 1 : 0);
        EXPECT_EQ(gScreens.askQuit, kind == YESNO_QUIT ? 1 : 0);
        EXPECT_EQ(gYesno.part[0].width, kit::kYesnoW);
        EXPECT_NE(GetSlotSurface(SLOT_YESNO + 4), nullptr);
        struct Point {
            int32_t x, y, want;
        };
        const Point points[] = {
            {kYesX, kBtnY, 0},
            {kNoX, kBtnY, 1},
            {kit::kYesnoX + 170, kit::kYesnoY + 20, -1}, // the base, no button
            {kit::kYesnoX, kit::kYesnoY, -1},            // a transparent corner
            {kit::kYesnoX - 1, kBtnY, -1},
            {kit::kYesnoX + int32_t(kit::kYesnoW), kBtnY, -1},
            {kYesX, kit::kYesnoY + int32_t(kit::kYesnoH), -1},
        };
        for (const Point& p : points) {
            EXPECT_EQ(HitTestYesno(p.x, p.y), p.want) << p.x << "," << p.y;
        }
        CloseYesno();
        EXPECT_EQ(GetSlotSurface(SLOT_YESNO), nullptr);
        EXPECT_EQ(gYesno.hitMask, nullptr);
    }
}

// A damaged sheet, mask or hit mask opens nothing; the question's flag does
// not stay behind to hold auto mode or answer a later dialog.
TEST_F(YesnoTest, AQuestionThatCannotOpenClearsItsFlag) {
    const char* files[] = {"yesno3.qip", "yesno3.msk", "yesnoip.msk"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        ReleaseGame();
        ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", {{file, kit::Bytes{'x', 'y'}}}), 1);
        ASSERT_EQ(InitGame({}, "START"), 1);
        gScreens.askQuit = 1; // the opener's flag
        EXPECT_EQ(OpenYesno(YESNO_QUIT, -1), 0);
        EXPECT_EQ(gYesno.open, 0);
        EXPECT_EQ(gScreens.askQuit, 0);
        EXPECT_EQ(gYesno.mask[0], nullptr);
        // The window's close request finds no question to ask: the game goes on.
        RequestClose();
        RunFrame();
        EXPECT_EQ(gYesno.open, 0);
        EXPECT_EQ(IsQuitConfirmed(), 0);
        EXPECT_EQ(TakeCloseRequest(), 0);
    }
    // A sheet of fewer than five images cannot show both buttons.
    ReleaseGame();
    std::vector<kit::QipImageSource> sheet = kit::YesnoSheet(2);
    std::vector<kit::QipImageSource> masks = kit::YesnoMasks(2);
    sheet.resize(4);
    masks.resize(4);
    ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", {{"yesno2.qip", kit::BuildQip(sheet, 24)},
                                                           {"yesno2.msk", kit::BuildMsk(masks)}}),
              1);
    ASSERT_EQ(InitGame({}, "START"), 1);
    EXPECT_EQ(OpenYesno(YESNO_TITLE, 0), 0);
    EXPECT_EQ(gScreens.askTitle, 0);
    // One of more images than the dialog's tables hold is refused whole.
    ReleaseGame();
    sheet = kit::YesnoSheet(1);
    masks = kit::YesnoMasks(1);
    while (sheet.size() < size_t(YESNO_PART_COUNT) + 1) {
        sheet.push_back(sheet[1]);
        masks.push_back(masks[1]);
    }
    ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", {{"yesno1.qip", kit::BuildQip(sheet, 24)},
                                                           {"yesno1.msk", kit::BuildMsk(masks)}}),
              1);
    ASSERT_EQ(InitGame({}, "START"), 1);
    EXPECT_EQ(OpenYesno(YESNO_OVERWRITE, 0), 0);
    EXPECT_EQ(gScreens.askOverwrite, 0);
    EXPECT_EQ(GetSlotSurface(SLOT_YESNO), nullptr);
}

// The dialog's keys and pointer on an open question (the quit question, so
// that a yes ends nothing here: the answer waits for the next frame).
TEST_F(YesnoTest, KeysAndPointerAnswerTheQuestion) {
    struct Case {
        const char* what;
        int32_t selection;
        std::function<void()> act;
        int32_t answer, open, finished;
    };
    const Case cases[] = {
        {"RETURN without a selection does nothing", -1, [] { PressKeys(Bit(KEY_RETURN)); }, -1, 1,
         0},
        {"RETURN answers the selection", 1, [] { PressKeys(Bit(KEY_RETURN)); }, 1, 0, 1},
        {"pad button 0 answers as RETURN", 0, [] { PressKeys(0, Bit(PAD_BUTTON0)); }, 0, 0, 1},
        {"ESCAPE answers no", 0, [] { PressKeys(Bit(KEY_ESCAPE)); }, 1, 0, 1},
        {"pad button 3 answers no", -1, [] { PressKeys(0, Bit(PAD_BUTTON0 + 3)); }, 1, 0, 1},
        {"LEFT then RETURN answers yes", -1,
         [] {
             PressKeys(Bit(KEY_LEFT));
             PressKeys(Bit(KEY_RETURN));
         },
         0, 0, 1},
        {"DOWN twice selects no", -1,
         [] {
             PressKeys(Bit(KEY_DOWN));
             InitTimers(); // the latch of the first press is let go
             PressKeys(Bit(KEY_DOWN));
         },
         1, 1, 0},
        {"the pointer on no selects it, a click answers", -1,
         [] {
             OnMouseMove(kNoX, kBtnY, 0);
             OnLeftClick(WND_MAIN, kNoX, kBtnY);
         },
         1, 0, 1},
        {"a click beside the buttons answers nothing", 0,
         [] {
             OnMouseMove(kit::kYesnoX + 170, kit::kYesnoY + 20, 0);
             OnLeftClick(WND_MAIN, kit::kYesnoX + 170, kit::kYesnoY + 20);
         },
         -1, 1, 0},
        {"a right click does nothing", 0, [] { OnRightClick(); }, 0, 1, 0},
    };
    gSettings.EffectSkip = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InitTimers();
        gYesno.finished = 0;
        ASSERT_EQ(OpenYesno(YESNO_TITLE, c.selection), 1);
        c.act();
        EXPECT_EQ(gYesno.answer, c.answer);
        EXPECT_EQ(gYesno.open, c.open);
        EXPECT_EQ(gYesno.finished, c.finished);
        CloseYesno();
        gYesno = {};
        gScreens.askTitle = 0;
    }
}

TEST_F(YesnoTest, FadesByTheFrameCount) {
    // EffectSkip on: shown and removed without a fade.
    gSettings.EffectSkip = 1;
    ASSERT_EQ(OpenYesno(YESNO_TITLE, 0), 1);
    EXPECT_EQ(gYesno.fading, 0);
    gYesno.answer = 1;
    HideYesnoWnd();
    EXPECT_EQ(gYesno.fading, 0);
    EXPECT_EQ(gYesno.mask[0], nullptr);
    RunFrame();
    EXPECT_EQ(gScreens.askTitle, 0);

    // Three frames a step: the fade-in draws steps 1, 4, 7 and 10.
    gSettings.EffectSkip = 0;
    ASSERT_EQ(OpenYesno(YESNO_TITLE, 0), 1);
    std::vector<int32_t> steps;
    while (gYesno.fading && steps.size() < 20) {
        steps.push_back(gYesno.fadeStep);
        DrawYesno(3);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{1, 4, 7, 10}));
    // The fade-out then frees the sheet at its end.
    gYesno.answer = 1;
    HideYesnoWnd();
    EXPECT_EQ(gYesno.fading, 1);
    EXPECT_EQ(gYesno.fadeIn, 0);
    EXPECT_NE(gYesno.mask[0], nullptr);
    for (int i = 0; i < 4; i++) {
        DrawYesno(3);
    }
    EXPECT_EQ(gYesno.fading, 0);
    EXPECT_EQ(gYesno.mask[0], nullptr);
    RunFrame();

    // The quit answered yes closes at once even with the fades on.
    ASSERT_EQ(OpenYesno(YESNO_QUIT, 0), 1);
    HideYesnoWnd();
    EXPECT_EQ(gYesno.fading, 0);
    EXPECT_EQ(gYesno.mask[0], nullptr);
}

TEST_F(YesnoTest, TheNextFrameCarriesOutTheAnswer) {
    struct Case {
        const char* what;
        int32_t kind, answer;
        std::function<void(YesnoTest&)> check;
    };
    const Case cases[] = {
        {"quit yes quits", YESNO_QUIT, 0,
         [](YesnoTest&) {
             EXPECT_EQ(IsQuitConfirmed(), 1);
             EXPECT_EQ(gScreens.askQuit, 0);
         }},
        {"quit no goes on", YESNO_QUIT, 1,
         [](YesnoTest&) {
             EXPECT_EQ(IsQuitConfirmed(), 0);
             EXPECT_EQ(gScreens.askQuit, 0);
         }},
        {"title yes returns to the title", YESNO_TITLE, 0,
         [](YesnoTest&) {
             EXPECT_STREQ(gScript.name, "title");
             EXPECT_EQ(gScreens.askTitle, 0);
             EXPECT_EQ(IsQuitConfirmed(), 0);
         }},
        {"title no stays", YESNO_TITLE, 1, [](YesnoTest&) { EXPECT_STREQ(gScript.name, "START"); }},
        {"overwrite yes saves the selected row of the page", YESNO_OVERWRITE, 0,
         [](YesnoTest& t) {
             EXPECT_TRUE(std::filesystem::exists(t.tmp / "savedata/save11"));
             EXPECT_EQ(gScreens.askOverwrite, 0);
             EXPECT_EQ(gScreens.glideBack, 0);
         }},
        {"overwrite no saves nothing", YESNO_OVERWRITE, 1,
         [](YesnoTest& t) {
             EXPECT_FALSE(std::filesystem::exists(t.tmp / "savedata/save11"));
             EXPECT_EQ(gScreens.askOverwrite, 0);
             EXPECT_EQ(gScreens.glideBack, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ResetGame(), 1);
        ASSERT_EQ(LoadScript(SCRIPT_ARCHIVE, "START"), 1);
        std::filesystem::remove(tmp / "savedata/save11");
        ResetQuitState();
        gSaveLoad.page = 2;
        gSaveLoad.hover = 3;
        gScreens.glideBack = 1;
        ASSERT_EQ(OpenYesno(c.kind, c.answer), 1);
        HideYesnoWnd();
        EXPECT_EQ(gYesno.finished, 1);
        RunFrame();
        EXPECT_EQ(gYesno.finished, 0);
        c.check(*this);
        CloseYesno();
        gScreens.glideBack = 0;
    }
}

TEST_F(YesnoTest, AFailedReturnToTheTitleReportsTheScriptAndQuits) {
    WriteScripts(false);
    ASSERT_EQ(OpenYesno(YESNO_TITLE, 0), 1);
    HideYesnoWnd();
    testing::internal::CaptureStderr();
    RunFrame();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("title.qsc"), std::string::npos) << err;
    EXPECT_EQ(IsQuitConfirmed(), 1);
}

TEST_F(YesnoTest, TheCloseRequestAsksTheQuitQuestion) {
    // Nothing runs: the next frame asks, over the dimmed game screen.
    RequestClose();
    RunFrame();
    EXPECT_EQ(gYesno.open, 1);
    EXPECT_EQ(gYesno.answer, -1);
    EXPECT_EQ(gScreens.askQuit, 1);
    EXPECT_EQ(gScene.menuBgBuilt, 1);
    EXPECT_EQ(TakeCloseRequest(), 0);
    // A second request over the open question is dropped.
    RequestClose();
    RunFrame();
    EXPECT_EQ(TakeCloseRequest(), 0);
    gYesno.answer = 1;
    HideYesnoWnd();
    RunFrame();
    EXPECT_EQ(gScreens.askQuit, 0);
    EXPECT_EQ(IsQuitConfirmed(), 0);
    CloseYesno();

    // A transition holds the request until it ends.
    gTrans.active = 1;
    RequestClose();
    RunFrame();
    EXPECT_EQ(gYesno.open, 0);
    gTrans.active = 0;
    RunFrame();
    EXPECT_EQ(gYesno.open, 1);
    EXPECT_EQ(gScreens.askQuit, 1);
    gYesno.answer = 1;
    HideYesnoWnd();
    RunFrame();
    CloseYesno();

    // Over the popup menu the request is dropped.
    ShowMsg();
    OpenSysmenu();
    ASSERT_EQ(IsSysmenuOpen(), 1);
    RequestClose();
    RunFrame();
    EXPECT_EQ(gYesno.open, 0);
    EXPECT_EQ(TakeCloseRequest(), 0);
}

// The dialog's pictures in the frame are the kit's composition over what the
// frame held: at full strength and at a fade step.
TEST_F(YesnoTest, DrawsTheSheetAsTheKitComposesIt) {
    struct Case {
        int32_t kind, answer, fadeStep; // fadeStep 0: not fading
    };
    const Case cases[] = {{1, -1, 0}, {2, 0, 0}, {3, 1, 0}, {3, 0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.answer << " " << c.fadeStep);
        gSettings.EffectSkip = c.fadeStep == 0 ? 1 : 0;
        ASSERT_EQ(OpenYesno(c.kind, c.answer), 1);
        gYesno.fadeStep = c.fadeStep == 0 ? 1 : c.fadeStep;
        // A frame of distinct colours under the dialog.
        kit::RgbImage under{SCREEN_WIDTH, SCREEN_HEIGHT, {}};
        Surface* frame = GetSlotSurface(SLOT_FRAME);
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                uint32_t rgb = uint32_t(x * 7 + y * 3) & 0xFFFFFF;
                WriteSurfacePixel(frame, x, y, rgb);
                uint32_t got = gfxtest::PixelRgb(SLOT_FRAME, x, y);
                under.rgb.push_back(uint8_t(got >> 16));
                under.rgb.push_back(uint8_t(got >> 8));
                under.rgb.push_back(uint8_t(got));
            }
        }
        kit::RgbImage before = under;
        DrawYesno(1);
        kit::ComposeYesnoRef(&under, uint32_t(c.kind), c.answer,
                             c.fadeStep == 0 ? 1.0 : c.fadeStep * 0.1);
        kit::RgbImage got{SCREEN_WIDTH, SCREEN_HEIGHT, {}};
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                uint32_t p = gfxtest::PixelRgb(SLOT_FRAME, x, y);
                got.rgb.push_back(uint8_t(p >> 16));
                got.rgb.push_back(uint8_t(p >> 8));
                got.rgb.push_back(uint8_t(p));
            }
        }
        EXPECT_EQ(kit::DiffRgb(got, under), "");
        EXPECT_NE(kit::DiffRgb(got, before), ""); // the sheet was drawn at all
        CloseYesno();
        gYesno = {};
    }
}

struct SysmenuTest : YesnoTest {};

TEST_F(SysmenuTest, OpensWithItsSoundUnlessSkippedOrMuted) {
    struct Case {
        const char* what;
        int32_t effectSkip, mute;
        int32_t fading, sound;
    };
    const Case cases[] = {
        {"fades in with its sound", 0, 0, 1, 1},
        {"muted: fades in silently", 0, 1, 1, 0},
        {"EffectSkip: no fade, no sound", 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StopSnd(gSndMgr, kPopupChannel, SND_SE);
        gSettings.EffectSkip = c.effectSkip;
        gSettings.Mute[kSeMute] = c.mute;
        OpenSysmenu();
        EXPECT_EQ(IsSysmenuOpen(), 1);
        EXPECT_EQ(IsSysmenuFading(), c.fading);
        EXPECT_EQ(gSysmenu.hover, 0);
        EXPECT_EQ(gPause.paused, 1);
        EXPECT_EQ(gScene.menuBgBuilt, 1);
        EXPECT_EQ(IsSndPlaying(gSndMgr, kPopupChannel, SND_SE), c.sound);
        CloseSysmenu();
        EXPECT_EQ(IsSysmenuOpen(), 0);
        EXPECT_EQ(IsSysmenuFading(), c.fading);
        EXPECT_EQ(gPause.paused, 0);
        EXPECT_EQ(gScene.menuBgBuilt, 0);
        gSysmenu.fading = 0;
    }
}

TEST_F(SysmenuTest, FadesInAndOutByTheFrameCount) {
    OpenSysmenu();
    std::vector<int32_t> steps;
    while (gSysmenu.fading && steps.size() < 20) {
        steps.push_back(gSysmenu.fadeStep);
        DrawSysmenu(3);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{1, 4, 7, 10}));
    CloseSysmenu();
    steps.clear();
    while (gSysmenu.fading && steps.size() < 20) {
        steps.push_back(gSysmenu.fadeStep);
        DrawSysmenu(3);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{10, 7, 4, 1}));
}

TEST_F(SysmenuTest, KeyboardMovesKeepOffTheLockedItems) {
    struct Case {
        int32_t hover, saveLock, up, down;
    };
    const Case cases[] = {
        {0, 0, 1, 1}, {1, 0, 1, 2}, {2, 0, 1, 3}, {6, 0, 5, 6}, {0, 1, 3, 3},
        {3, 1, 3, 4}, {4, 1, 3, 5}, {6, 1, 5, 6}, {2, 1, 3, 3}, {1, 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hover << " lock " << c.saveLock);
        SetSaveLock(c.saveLock);
        SetSysmenuHover(c.hover);
        EXPECT_EQ(MoveSysmenuUp(), c.up);
        EXPECT_EQ(MoveSysmenuDown(), c.down);
    }
    SetSaveLock(0);
    // Through the keys on the open menu: DOWN from nothing goes to the first
    // item it may reach.
    gSettings.EffectSkip = 1;
    for (int32_t lock : {0, 1}) {
        SetSaveLock(lock);
        OpenSysmenu();
        InitTimers();
        PressKeys(Bit(KEY_DOWN));
        EXPECT_EQ(gSysmenu.hover, lock ? SYSMENU_CFG : SYSMENU_SAVE);
        InitTimers();
        PressKeys(Bit(KEY_UP));
        EXPECT_EQ(gSysmenu.hover, lock ? SYSMENU_CFG : SYSMENU_SAVE);
        CloseSysmenu();
    }
    SetSaveLock(0);
}

TEST_F(SysmenuTest, HitTestGivesTheItemUnderThePoint) {
    for (int32_t i = 1; i <= 6; i++) {
        EXPECT_EQ(HitTestSysmenu(kItemX, ItemY(i)), i) << i;
    }
    EXPECT_EQ(HitTestSysmenu(kit::kSysmenuX + 2, ItemY(1)), 0); // the base beside the items
    EXPECT_EQ(HitTestSysmenu(kit::kSysmenuX - 1, ItemY(1)), -1);
    EXPECT_EQ(HitTestSysmenu(kItemX, kit::kSysmenuY + int32_t(kit::kSysmenuH)), -1);
    int32_t x = 0, y = 0;
    GetSysmenuItemCentre(1, &x, &y);
    EXPECT_EQ(x, kit::kSysmenuX + int32_t(kit::kSysmenuItemX + kit::kSysmenuItemW / 2));
    EXPECT_EQ(y, ItemY(1));
}

TEST_F(SysmenuTest, ItemsHandOverOrRefuse) {
    struct Case {
        const char* what;
        int32_t item, saveLock, byMouse;
        int32_t menuOpen, yesnoOpen, answer, askTitle, askQuit;
    };
    // This game's CHIP.ARC has no sheets of the save, load and settings
    // screens: those items fail to open them.
    const Case cases[] = {
        {"title by key asks with yes selected", SYSMENU_TITLE, 0, 0, 0, 1, 0, 1, 0},
        {"title by mouse asks with nothing selected", SYSMENU_TITLE, 0, 1, 0, 1, -1, 1, 0},
        {"quit by key", SYSMENU_QUIT, 0, 0, 0, 1, 0, 0, 1},
        {"quit by mouse", SYSMENU_QUIT, 1, 1, 0, 1, -1, 0, 1},
        {"close", SYSMENU_CLOSE, 0, 0, 0, 0, -1, 0, 0},
        {"save locked is refused", SYSMENU_SAVE, 1, 1, 1, 0, -1, 0, 0},
        {"load locked is refused", SYSMENU_LOAD, 1, 0, 1, 0, -1, 0, 0},
        {"nothing highlighted does nothing", 0, 0, 1, 1, 0, -1, 0, 0},
        {"a save screen that cannot open leaves the menu", SYSMENU_SAVE, 0, 1, 1, 0, -1, 0, 0},
        {"a load screen that cannot open leaves the menu", SYSMENU_LOAD, 0, 0, 1, 0, -1, 0, 0},
        {"settings that cannot open leave the menu", SYSMENU_CFG, 0, 1, 1, 0, -1, 0, 0},
    };
    gSettings.EffectSkip = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetSaveLock(c.saveLock);
        OpenSysmenu();
        SetSysmenuHover(c.item);
        RunSysmenuItem(WND_MAIN, c.byMouse);
        EXPECT_EQ(IsSysmenuOpen(), c.menuOpen);
        EXPECT_EQ(gYesno.open, c.yesnoOpen);
        // The game stays paused while the menu (or what took it over) is up.
        EXPECT_EQ(gPause.paused, c.menuOpen || c.yesnoOpen);
        if (c.yesnoOpen) {
            EXPECT_EQ(gYesno.answer, c.answer);
            // The question takes over the pause and the dimmed screen.
            EXPECT_EQ(gPause.paused, 1);
            EXPECT_EQ(gScene.menuBgBuilt, 1);
            gYesno.answer = 1;
            HideYesnoWnd();
            EXPECT_EQ(gPause.paused, 0);
            RunFrame();
        }
        EXPECT_EQ(gScreens.askTitle, 0);
        EXPECT_EQ(gScreens.askQuit, 0);
        if (IsSysmenuOpen()) {
            CloseSysmenu();
        }
        EXPECT_EQ(gPause.paused, 0);
        CloseYesno();
        gYesno = {};
    }
    SetSaveLock(0);
}

// A question opened by Confirm takes the next frame's keys: Back in the same
// frame does not close it.
TEST_F(SysmenuTest, ConfirmAndBackInOneFrameLeaveTheQuestionOpen) {
    gSettings.EffectSkip = 1;
    OpenSysmenu();
    SetSysmenuHover(SYSMENU_QUIT);
    PressKeys(Bit(KEY_RETURN) | Bit(KEY_SPACE));
    EXPECT_EQ(gYesno.open, 1);
    EXPECT_EQ(gScreens.askQuit, 1);
    EXPECT_EQ(IsSysmenuOpen(), 0);
}

// The pointer: a right click on the game screen opens the menu; while it
// fades in a click does nothing, neither to the menu nor to the message
// under it; after the fade a click runs the item under the pointer.
TEST_F(SysmenuTest, RightClickOpensAndClicksWaitForTheFade) {
    ShowMsg();
    OnRightClick();
    ASSERT_EQ(IsSysmenuOpen(), 1);
    ASSERT_EQ(IsSysmenuFading(), 1);
    OnMouseMove(kItemX, ItemY(SYSMENU_CLOSE), 0);
    EXPECT_EQ(gSysmenu.hover, 0);
    OnLeftClick(WND_MAIN, kItemX, ItemY(SYSMENU_CLOSE));
    EXPECT_EQ(IsSysmenuOpen(), 1);
    EXPECT_EQ(gMsg.active, 1);
    while (IsSysmenuFading()) {
        DrawSysmenu(1);
    }
    OnMouseMove(kItemX, ItemY(SYSMENU_QUIT), 0);
    EXPECT_EQ(gSysmenu.hover, SYSMENU_QUIT);
    OnLeftClick(WND_MAIN, kItemX, ItemY(SYSMENU_QUIT));
    EXPECT_EQ(IsSysmenuOpen(), 0);
    EXPECT_EQ(gYesno.open, 1);
    EXPECT_EQ(gYesno.answer, -1);
    EXPECT_EQ(gMsg.active, 1);
    // A right click on the question does nothing; the pointer on yes and a
    // click quit in the next frame.
    OnRightClick();
    EXPECT_EQ(gYesno.open, 1);
    OnMouseMove(kYesX, kBtnY, 0);
    OnLeftClick(WND_MAIN, kYesX, kBtnY);
    RunFrame();
    EXPECT_EQ(IsQuitConfirmed(), 1);
}

// Where the handlers' ways to the menu part: a click while skipping only
// stops the skip, and during a transition the pointer and a right click pass
// the open menu by; a click after them reaches it again.
TEST_F(SysmenuTest, ASkipOrATransitionKeepsClicksFromTheMenu) {
    ShowMsg();
    OnRightClick();
    while (IsSysmenuFading()) {
        DrawSysmenu(1);
    }
    ASSERT_EQ(IsSysmenuOpen(), 1);
    OnMouseMove(kItemX, ItemY(SYSMENU_QUIT), 0);
    ASSERT_EQ(gSysmenu.hover, SYSMENU_QUIT);
    gMsg.skip = 1;
    OnLeftClick(WND_MAIN, kItemX, ItemY(SYSMENU_QUIT));
    EXPECT_EQ(gMsg.skip, 0);
    EXPECT_EQ(IsSysmenuOpen(), 1);
    EXPECT_EQ(gYesno.open, 0);
    gTrans.active = 1;
    OnMouseMove(kItemX, ItemY(SYSMENU_CLOSE), 0);
    EXPECT_EQ(gSysmenu.hover, SYSMENU_QUIT);
    OnRightClick();
    EXPECT_EQ(IsSysmenuOpen(), 1);
    gTrans.active = 0;
    OnLeftClick(WND_MAIN, kItemX, ItemY(SYSMENU_QUIT));
    EXPECT_EQ(IsSysmenuOpen(), 0);
    EXPECT_EQ(gYesno.open, 1);
}

TEST_F(SysmenuTest, DrawsTheSheetAsTheKitComposesIt) {
    struct Case {
        int32_t hover, saveLock, fadeStep;
    };
    const Case cases[] = {{0, 0, 0}, {4, 0, 0}, {2, 1, 0}, {6, 1, 0}, {3, 0, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hover << " " << c.saveLock << " " << c.fadeStep);
        gSettings.EffectSkip = c.fadeStep == 0 ? 1 : 0;
        SetSaveLock(c.saveLock);
        OpenSysmenu();
        SetSysmenuHover(c.hover);
        gSysmenu.fadeStep = c.fadeStep == 0 ? 1 : c.fadeStep;
        kit::RgbImage under{SCREEN_WIDTH, SCREEN_HEIGHT, {}};
        Surface* frame = GetSlotSurface(SLOT_FRAME);
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                WriteSurfacePixel(frame, x, y, uint32_t(x * 5 + y * 11) & 0xFFFFFF);
                uint32_t got = gfxtest::PixelRgb(SLOT_FRAME, x, y);
                under.rgb.push_back(uint8_t(got >> 16));
                under.rgb.push_back(uint8_t(got >> 8));
                under.rgb.push_back(uint8_t(got));
            }
        }
        kit::RgbImage before = under;
        DrawSysmenu(1);
        kit::ComposeSysmenuRef(&under, c.hover, c.saveLock,
                               c.fadeStep == 0 ? 1.0 : c.fadeStep * 0.1);
        kit::RgbImage got{SCREEN_WIDTH, SCREEN_HEIGHT, {}};
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            for (int x = 0; x < SCREEN_WIDTH; x++) {
                uint32_t p = gfxtest::PixelRgb(SLOT_FRAME, x, y);
                got.rgb.push_back(uint8_t(p >> 16));
                got.rgb.push_back(uint8_t(p >> 8));
                got.rgb.push_back(uint8_t(p));
            }
        }
        EXPECT_EQ(kit::DiffRgb(got, under), "");
        EXPECT_NE(kit::DiffRgb(got, before), ""); // the sheet was drawn at all
        gSettings.EffectSkip = 1;
        CloseSysmenu();
    }
    SetSaveLock(0);
}

} // namespace
