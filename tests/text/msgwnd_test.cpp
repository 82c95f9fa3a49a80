// The message window with the kit's style sheet: loading, the hit test, the
// buttons' states, showing and fading, the click-wait icon and the face.
#include "base/consts.h"
#include "subsystem_hooks.h"
#include "test_util.h"

#include <cstring>

#include "gfx/loaders.h"
#include "kit/ui_images.h"
#include "platform/plat_clock.h"
#include "base/cfg.h"
#include "sound/snd_fixture.h"
#include "sound/sndmgr.h"
#include "text/face.h"
#include "text/hooks.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "sound/sound_blocks.h"
#include "text/text_blocks.h"

namespace {

// What the game answers the message window's buttons through the text hooks:
// auto mode, the save lock and the quick save (putOutQuickSave clears lit).
struct GameAnswers {
    int32_t autoOn, saveLocked, quickSaveExists, quickSaveLit;
};
GameAnswers gAnswers;

struct MsgWndTest : ::testing::Test {
    testutil::TempDir tmp;
    void SetUp() override {
        testutil::ConnectSubsystemHooks();
        TextHooks hooks = view::gTextHooks;
        hooks.isAutoOn = [] { return gAnswers.autoOn; };
        hooks.isSaveLocked = [] { return gAnswers.saveLocked; };
        hooks.hasQuickSave = [] { return gAnswers.quickSaveExists; };
        hooks.isQuickSaveLit = [] { return gAnswers.quickSaveLit; };
        hooks.putOutQuickSave = [] { gAnswers.quickSaveLit = 0; };
        SetTextHooks(hooks);
        gAnswers = {};
        ASSERT_EQ(testutil::OpenInstall(tmp), 1);
        ASSERT_EQ(CreateSlot(SLOT_FRAME, 800, 600), 1);
        ASSERT_EQ(CreateSlot(SLOT_FACE_WND, FACE_SIZE, FACE_SIZE), 1);
        gMsg = {};
        gMsgWnd = {};
        gSel = {};
        ASSERT_EQ(LoadMsgWnd(0), 1);
    }
    void TearDown() override {
        FreeMsgWnd();
        FreeClkWaitMask();
        FreeFace();
        gMsg = {};
        gSel = {};
        testutil::CloseInstall();
        testutil::ConnectSubsystemHooks(); // the game's answers again
    }
    // The fill colour of button b as drawn on the frame (window at 0, 0).
    static uint32_t ButtonFill(int b) {
        return gfxtest::PixelRgb(SLOT_FRAME, int(kit::kMsgBtnX0 + (b - 1) * kit::kMsgBtnStep) + 2,
                                 int(kit::kMsgBtnY) + 2);
    }
};

constexpr uint32_t kNormal = 0x20406A, kHover = 0x3A70B0, kDisabled = 0x303038, kLit = 0xB07020;

TEST_F(MsgWndTest, LoadsTheStyleSheetOnce) {
    EXPECT_EQ(gMsgWnd.parts[MSGWND_PART_BASE].width, uint32_t(MSG_WND_WIDTH));
    EXPECT_EQ(gMsgWnd.parts[MSGWND_PART_NAMEPLATE].width, kit::kNamePlateW);
    EXPECT_NE(gMsgWnd.hitMask, nullptr);
    EXPECT_EQ(gMsg.redraw, 1);
    gMsg.redraw = 0;
    EXPECT_EQ(LoadMsgWnd(0), 1); // already loaded: nothing happens
    EXPECT_EQ(gMsg.redraw, 0);
    // A style the archive lacks fails, with the old one freed.
    EXPECT_EQ(LoadMsgWnd(1), 0);
    EXPECT_EQ(gMsgWnd.hitMask, nullptr);
}

TEST_F(MsgWndTest, HitTestAtTwoWindowPositions) {
    for (CfgPoint pos : {CfgPoint{0, 0}, CfgPoint{184, 418}}) {
        gSettings.MsgPos = pos;
        int bx = pos.x + int(kit::kMsgBtnX0), by = pos.y + int(kit::kMsgBtnY);
        EXPECT_EQ(HitTestMsgWndBtn(bx + 1, by + 1), 1);
        EXPECT_EQ(HitTestMsgWndBtn(bx + 6 * int(kit::kMsgBtnStep) + 1, by + 1), 7);
        EXPECT_EQ(HitTestMsgWndBtn(pos.x + 5, pos.y + 5), 0); // inside, on no button
        EXPECT_EQ(HitTestMsgWndBtn(pos.x - 1, pos.y + 5), -1);
        EXPECT_EQ(HitTestMsgWndBtn(pos.x + MSG_WND_WIDTH, pos.y + 5), -1);
        EXPECT_EQ(HitTestMsgWndBtn(pos.x + 5, pos.y + MSG_WND_HEIGHT), -1);
    }
}

TEST_F(MsgWndTest, ButtonStates) {
    struct Case {
        const char* what;
        void (*set)();
        int button;
        uint32_t fill;
    } cases[] = {
        {"normal", [] {}, 3, kNormal},
        {"hovered", [] { gMsgWnd.hoveredBtn = 7; }, 7, kHover},
        {"skip lit during read-skip", [] { gMsg.readSkip = 1; }, 3, kLit},
        {"skip disabled under a choice list, even skipping",
         [] {
             gMsg.skip = 1;
             gSel.active = 1;
         },
         3, kDisabled},
        {"skip disabled for an unread message with SkipType", [] { gSettings.SkipType = 1; }, 3,
         kDisabled},
        {"auto lit", [] { gAnswers.autoOn = 1; }, 4, kLit},
        {"quick save disabled in timed text", [] { gMsg.timed = 1; }, 1, kDisabled},
        {"hide disabled while skipping", [] { gMsg.skip = 1; }, 7, kDisabled},
    };
    for (const Case& c : cases) {
        gMsg = {};
        gSel = {};
        gAnswers = {};
        gMsgWnd.hoveredBtn = 0;
        gSettings.SkipType = 0;
        c.set();
        FillSlot(SLOT_FRAME, 0);
        DrawMsgWndBtns();
        EXPECT_EQ(ButtonFill(c.button), c.fill) << c.what;
    }
    gMsg = {};
    gSel = {};
    gAnswers = {};
}

// The quick-save and quick-load buttons against the save screen's quick-save
// flags, the save lock and the quick save's confirmation sound on channel 5.
TEST_F(MsgWndTest, QuickSaveButtonsFollowTheQuickSaveFlags) {
    sndtest::WriteOggArc(tmp / "se.arc", {{"qsave", sndtest::Ogg({"tone:440:300"})}});
    SndMgr mgr{};
    CreateSndMgr(&mgr, WND_MAIN, 1);
    ASSERT_EQ(mgr.status, 0);
    gSndMgr = &mgr;
    struct Case {
        const char* what;
        int exists, lit, playing, saveLock;
        uint32_t save, load;
        int litAfter;
    } cases[] = {
        {"no quick save", 0, 0, 0, 0, kNormal, kDisabled, 0},
        {"a quick save", 1, 0, 0, 0, kNormal, kNormal, 0},
        {"a quick save under the save lock", 1, 0, 0, 1, kDisabled, kDisabled, 0},
        {"lit while its sound plays", 1, 1, 1, 0, kLit, kNormal, 1},
        {"lit even under the save lock", 1, 1, 1, 1, kLit, kDisabled, 1},
        {"the sound has ended: normal again", 1, 1, 0, 0, kNormal, kNormal, 0},
        {"a sound on channel 5 lights nothing by itself", 1, 0, 1, 0, kNormal, kNormal, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StopSnd(&mgr, 5, SND_SE);
        if (c.playing) {
            ASSERT_EQ(PlaySnd(&mgr, 5, "qsave.ogg", SND_SE, 1000, 0, 0, 0), 1);
        }
        gAnswers = {};
        gAnswers.quickSaveExists = c.exists;
        gAnswers.quickSaveLit = c.lit;
        gAnswers.saveLocked = c.saveLock;
        FillSlot(SLOT_FRAME, 0);
        DrawMsgWndBtns();
        EXPECT_EQ(ButtonFill(MSGWND_BTN_QSAVE), c.save);
        EXPECT_EQ(ButtonFill(MSGWND_BTN_QLOAD), c.load);
        EXPECT_EQ(gAnswers.quickSaveLit, c.litAfter);
    }
    // A lit button goes back to normal when the sound ends by itself.
    gAnswers.saveLocked = 0;
    gAnswers.quickSaveLit = 1;
    StopSnd(&mgr, 5, SND_SE);
    ASSERT_EQ(PlaySnd(&mgr, 5, "qsave.ogg", SND_SE, 1000, 0, 0, 0), 1);
    DrawMsgWndBtns();
    EXPECT_EQ(ButtonFill(MSGWND_BTN_QSAVE), kLit);
    for (int i = 0; i < 100 && IsSndPlaying(&mgr, 5, SND_SE); ++i) {
        PlatSleep(15);
    }
    ASSERT_EQ(IsSndPlaying(&mgr, 5, SND_SE), 0);
    DrawMsgWndBtns();
    EXPECT_EQ(ButtonFill(MSGWND_BTN_QSAVE), kNormal);
    EXPECT_EQ(gAnswers.quickSaveLit, 0);

    gSndMgr = nullptr;
    DestroySndMgr(&mgr);
    gAnswers = {};
}

TEST_F(MsgWndTest, ShowAndHideFadeUnlessEffectSkip) {
    gSettings.EffectSkip = 1;
    ShowMsgWnd();
    EXPECT_EQ(gMsgWnd.visible, 1);
    EXPECT_EQ(gMsgWnd.fading, 0);
    HideMsgWnd();
    EXPECT_EQ(gMsgWnd.visible, 0);
    EXPECT_EQ(gMsgWnd.fading, 0);

    gSettings.EffectSkip = 0;
    ShowMsgWnd();
    EXPECT_EQ(gMsgWnd.fading, 1);
    EXPECT_EQ(gMsgWnd.fadeDir, 1);
    FillSlot(SLOT_FRAME, 0);
    int steps = 0;
    while (gMsgWnd.fading && steps < 20) {
        EXPECT_EQ(FadeMsgWnd(1), 1);
        ++steps;
    }
    EXPECT_EQ(steps, 10);
    // Faded in whole: the base shows through its mask over black, the frame
    // line fully.
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, 0, 50), 0xA0B8E0u);
}

TEST_F(MsgWndTest, ClickWaitIconAfterACompleteMessage) {
    ASSERT_EQ(LoadQipToSurface(SLOT_CLKWAIT, 1, "CHIP.ARC", "clkwait.qip"), 1);
    ASSERT_EQ(LoadClkWaitMask(), 1);
    FillSlot(SLOT_FRAME, 0);
    gMsg.active = 1;
    DrawClkWait();
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, CLKWAIT_X + 10, CLKWAIT_Y + 8), 0u); // not complete
    gMsg.complete = 1;
    gClkWaitFrame = 0;
    DrawClkWait();
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, CLKWAIT_X + 10, CLKWAIT_Y + 8), 0xFFE040u);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, CLKWAIT_X + 1, CLKWAIT_Y + 1), 0u);
}

TEST_F(MsgWndTest, FaceNames) {
    EXPECT_EQ(LoadFace("face01"), 1);
    EXPECT_EQ(gFace.loaded, 1);
    EXPECT_STREQ(gFace.name, "face01");
    EXPECT_EQ(LoadFace("face01"), 1); // the same face: nothing to do
    EXPECT_EQ(LoadFace("nosuchface"), 0);
    EXPECT_EQ(gFace.loaded, 0);
    EXPECT_EQ(LoadFace("abcdefghijkl"), 0); // 12 bytes: longer than a face name
    EXPECT_EQ(gFace.loaded, 0);
}

// The face is blended over its whole size through its mask: a mask of
// another size fails the load, and no face stays loaded.
TEST_F(MsgWndTest, AFaceMaskOfAnotherSizeFailsTheLoad) {
    kit::QipImageSource small = kit::FaceMask();
    small.height = kit::kFaceSize / 2;
    small.pixels.resize(size_t(small.width) * small.height);
    ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC",
                                        {{"face02.qip", kit::BuildQip({kit::FaceImage()}, 24)},
                                         {"face02.msk", kit::BuildMsk({small})}}),
              1);
    EXPECT_EQ(LoadFace("face02"), 0);
    EXPECT_EQ(gFace.loaded, 0);
    EXPECT_EQ(gFace.mask, nullptr);
    EXPECT_EQ(LoadFace("face01"), 1); // the archive's own face still loads
}

} // namespace
