// The picture and effect instructions: the shake and the flash, the overlay
// picture, the small screen, the sprite overlays and the face; their waits,
// notices and failures, and every one of them with a malformed operand as a
// damaged script.
#include "script_fixture.h"

#include "gfx/display_fixture.h"
#include "kit/pics_images.h"
#include "kit/ui_images.h"
#include "scene/layers.h"
#include "scene/overlay.h"
#include "scene/scene_state.h"
#include "scene/screenfx.h"
#include "base/vars.h"
#include "text/face.h"
#include "text/msgwnd.h"
#include "text/text_state.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "text/text_blocks.h"

namespace {

constexpr const char* kDamaged = "スクリプトが壊れています";
constexpr const char* kCannotOpen = "オープンできません";

class PicsOpsTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        gfxtest::OpenDisplay(32);
        snprintf(gSettings.InstallSrc, sizeof gSettings.InstallSrc, "%s", tmp_.path().c_str());
        ASSERT_EQ(kit::WriteResidentChipArc(tmp_ / "CHIP.ARC", kit::PicsChipEntries()), 1);
        gScriptVars = {};
        InitTextState();
        InitSceneState();
        ASSERT_EQ(CreateSceneSlots(), 1);
    }
    void TearDown() override {
        FreeFace();
        ReleaseSceneState();
        InitSceneState();
        gfxtest::CloseDisplay();
        ScriptTest::TearDown();
    }
    void Load(const std::string& source) {
        WriteArchive({{"START", Asm(source)}});
        ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    }
};

TEST_F(PicsOpsTest, MalformedOperandsAreDamagedScripts) {
    const char* cases[] = {
        "OP_SHAKE 1, 1, 0\n.cut 5",
        "OP_SHAKE_OFF\n.cut 1",
        "OP_FLASH 16, 128, 0, 255\n.cut 8",
        "OP_FLASH_OFF\n.cut 1",
        "OP_OVERLAY_PIC 0, 10, 10, \"CUTIN1\"\n.cut 8",
        "OP_OVERLAY_PIC 1, 3000, 10, \"CUTIN1\"", // no variable 3000
        "OP_OVERLAY_PIC 2, 10, -1, \"CUTIN1\"",
        "OP_OVERLAY_PIC 0, 0, 0, \"NAMETOOLONGX\"", // 12 bytes: no room for the NUL
        "OP_OVERLAY_PIC_FREE\n.cut 1",
        "OP_OVERLAY_PIC_MOVE 1, 2, 100\n.cut 9",
        "OP_SMALL_SCREEN 0, 0, 0, 0, \"SMALL1\"\n.cut 12",
        "OP_SMALL_SCREEN 0, -1, 0, 2, \"SMALL1\"",
        "OP_SMALL_SCREEN 0, 0, 0, 0, \"NAMETOOLONGX\"",
        "OP_SMALL_SCREEN_SHOW 1\n.cut 2",
        "OP_SMALL_SCREEN_WINDOW 0, 0, 10, 10\n.cut 9",
        "OP_SMALL_SCREEN_MOVE 1, 1, 100\n.cut 9",
        "OP_SMALL_SCREEN_SCROLL 0, 0, 100\n.cut 9",
        "OP_SPRITE_OVERLAY 3, 0, 0, \"BADGE\"",
        "OP_SPRITE_OVERLAY -1, 0, 0, \"BADGE\"",
        "OP_SPRITE_OVERLAY 0, 0, 0, \"BADGE\"\n.cut 8",
        "OP_SPRITE_OVERLAY 0, 0, 0, \"NAMETOOLONGX\"",
        "OP_SPRITE_OVERLAY_SHOW 3, 1",
        "OP_SPRITE_OVERLAY_SHOW 0, 1\n.cut 3",
        "OP_LOAD_FACE \"face01\"\n.cut 4",
        "OP_FREE_FACE\n.cut 1",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        ResetQuitState();
        Load(std::string(c) + "\n");
        int result = 1;
        std::string boxes = RunFrame(&result);
        EXPECT_EQ(result, 0);
        EXPECT_NE(boxes.find(kDamaged), std::string::npos) << boxes;
        EXPECT_EQ(DrainMessages(), 1);
        // Nothing was acted on.
        EXPECT_EQ(gShake.type, 0);
        EXPECT_EQ(gFlash.step, 0);
        EXPECT_EQ(gOverlayPic.shown, 0u);
        EXPECT_EQ(gSmallScreen.shown, 0u);
        EXPECT_EQ(gSmallScreen.scrolling, 0u);
        EXPECT_EQ(gSpriteOverlays[0].shown, 0u);
        EXPECT_EQ(gFace.loaded, 0);
    }
}

TEST_F(PicsOpsTest, ShakeHoldsTheScriptOnlyWithRepetitions) {
    struct Case {
        const char* what;
        int count, skip, effectSkip, keepWnd;
        int endsFrame, type, wndVisible;
    } cases[] = {
        {"two repetitions", 2, 0, 0, 0, 1, 1, 0},  {"kept window", 2, 0, 0, 1, 1, 1, 1},
        {"endless", 0, 0, 0, 0, 0, 1, 1},          {"skipping", 2, 1, 0, 0, 1, 0, 1},
        {"effects skipped", -1, 0, 1, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gShake = {};
        gMsg.skip = c.skip;
        gSettings.EffectSkip = c.effectSkip;
        gScriptVars.v[VAR_KEEP_MSG_WND] = int16_t(c.keepWnd);
        gMsgWnd.visible = 1;
        gSmallScreen.shown = 0;
        Load("OP_SHAKE 1, " + std::to_string(c.count) +
             ", 3\nOP_SMALL_SCREEN_SHOW 1\nOP_NEXT_FRAME\n");
        EXPECT_EQ(RunFrame(), "");
        EXPECT_EQ(gSmallScreen.shown, c.endsFrame ? 0u : 1u);
        EXPECT_EQ(gShake.type, c.type);
        if (c.type != 0) {
            EXPECT_EQ(gShake.count, c.count);
            EXPECT_EQ(gShake.param, 3);
        }
        EXPECT_EQ(gMsgWnd.visible, c.wndVisible);
        EXPECT_EQ(ScriptBusy(), c.type != 0 && c.count >= 1 ? 1 : 0);
    }
    gMsg.skip = 0;
    gSettings.EffectSkip = 0;
    // The shake and the flash are turned off; the message window is rebuilt.
    gMsg.redraw = 0;
    Load("OP_FLASH 16, 128, 1, 0x00112233\nOP_NEXT_FRAME\nOP_SHAKE_OFF\nOP_FLASH_OFF\n"
         "OP_NEXT_FRAME\n");
    RunFrame();
    EXPECT_EQ(gFlash.on, 1u);
    EXPECT_EQ(gFlash.additive, 1u);
    EXPECT_EQ(gFlash.peak, 128);
    EXPECT_EQ(gFlash.step, 16);
    EXPECT_EQ(gFlash.colour, 0x00112233u);
    RunFrame();
    EXPECT_EQ(gShake.type, 0);
    EXPECT_EQ(gFlash.on, 0u);
    EXPECT_EQ(gMsg.redraw, 1);
    // With effects skipped the flash is set up but not shown.
    gSettings.EffectSkip = 1;
    Load("OP_FLASH 8, 64, 0, 255\nOP_NEXT_FRAME\n");
    RunFrame();
    EXPECT_EQ(gFlash.on, 0u);
    EXPECT_EQ(gFlash.step, 8);
    gSettings.EffectSkip = 0;
}

TEST_F(PicsOpsTest, OverlayPictureLoadsGlidesAndFailsSoftly) {
    gScriptVars.v[7] = 100;
    gScriptVars.v[8] = -50;
    Load("OP_OVERLAY_PIC 3, 7, 8, \"CUTIN1\"\nOP_OVERLAY_PIC_MOVE 300, 200, 0\nOP_NEXT_FRAME\n"
         "OP_OVERLAY_PIC 0, 1, 2, \"NOPIC\"\nOP_SMALL_SCREEN_SHOW 1\nOP_NEXT_FRAME\n"
         "OP_OVERLAY_PIC 0, 1, 2, \"CUTIN1\"\nOP_OVERLAY_PIC_FREE\nOP_NEXT_FRAME\n");
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gOverlayPic.shown, 1u);
    EXPECT_STREQ(gOverlayPic.name, "CUTIN1");
    EXPECT_EQ(gOverlayPic.x, 100);
    EXPECT_EQ(gOverlayPic.y, -50);
    // The glide runs even with no duration, from where the picture stands.
    EXPECT_EQ(gOverlayPic.moving, 1u);
    EXPECT_EQ(gOverlayPic.fromX, 100);
    EXPECT_EQ(gOverlayPic.toY, 200);
    EXPECT_EQ(gOverlayPic.start, 1000u);
    EXPECT_EQ(ScriptBusy(), 0);
    // A picture that cannot be loaded: the box, the script goes on, and the
    // old picture is no longer shown.
    std::string boxes = RunFrame();
    EXPECT_NE(boxes.find(kCannotOpen), std::string::npos) << boxes;
    EXPECT_EQ(DrainMessages(), 0);
    EXPECT_EQ(gSmallScreen.shown, 1u);
    EXPECT_EQ(gOverlayPic.shown, 0u);
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(gOverlayPic.shown, 0u);
    EXPECT_EQ(GetSlotSurface(SLOT_CUTIN), nullptr);
}

TEST_F(PicsOpsTest, SmallScreenWindowMoveAndScroll) {
    gMsgWnd.visible = 1;
    Load("OP_SMALL_SCREEN 50, 60, 0, 0, \"SMALL1\"\nOP_SMALL_SCREEN_WINDOW 100, 50, 200, 150\n"
         "OP_SMALL_SCREEN_MOVE 50, 0, 1000\n"
         "OP_SMALL_SCREEN_SCROLL 50, 0, 1000\n"
         "OP_SMALL_SCREEN_MOVE 9, 9, 0\n"
         "OP_SMALL_SCREEN_WINDOW 300, 0, 101, 10\nOP_NEXT_FRAME\n");
    EXPECT_EQ(RunFrame(), "");
    SmallScreenState& ss = gSmallScreen;
    EXPECT_EQ(ss.shown, 1u);
    EXPECT_STREQ(ss.name, "SMALL1");
    EXPECT_EQ(ss.picture.right, int32_t(kit::kSmall1W));
    EXPECT_EQ(ss.src.left, 100);
    EXPECT_EQ(ss.src.bottom, 200);
    EXPECT_EQ(ss.dst.left, 50);
    EXPECT_EQ(ss.dst.right, 250);
    EXPECT_EQ(ss.dst.bottom, 210);
    // The move is a distance from where the screen stands; it holds the
    // script and hides the message window.
    EXPECT_EQ(ss.moving, 1u);
    EXPECT_EQ(ss.moveFromX, 50);
    EXPECT_EQ(ss.moveDx, 50);
    EXPECT_EQ(ss.moveMs, 1000u);
    EXPECT_EQ(gMsgWnd.visible, 0);
    EXPECT_EQ(ScriptBusy(), 1);
    ss.moving = 0;
    // The scroll's operands are the window's new top-left.
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(ss.scrolling, 1u);
    EXPECT_EQ(ss.scrollFromX, 100);
    EXPECT_EQ(ss.scrollDx, -50);
    EXPECT_EQ(ss.scrollDy, -50);
    ss.scrolling = 0;
    // No duration: the frame ends, nothing moves.
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(ss.moving, 0u);
    EXPECT_EQ(ScriptBusy(), 0);
    // A window wider than the picture: the notice, and the screen is hidden.
    std::string boxes = RunFrame();
    EXPECT_NE(boxes.find(kScriptErrorCaption + std::string("[START]")), std::string::npos) << boxes;
    EXPECT_EQ(DrainMessages(), 0);
    EXPECT_EQ(ss.shown, 0u);
    EXPECT_EQ(ss.src.left, 100);
}

// A scroll target that would take the window out of its picture is the
// window's notice: the small screen is hidden, no scroll starts and the game
// goes on. A scroll with no picture loaded is over at once.
TEST_F(PicsOpsTest, ScrollsOutsideThePictureAreANoticeAndWithoutOneEndAtOnce) {
    struct Case {
        const char* what;
        bool loaded;
        int x, y;
        uint32_t ms;
        bool notice;
        uint32_t shown, scrolling;
    } cases[] = {
        {"inside, to the far corner", true, 200, 150, 1000, false, 1, 1},
        {"one pixel past the right", true, 201, 0, 1000, true, 0, 0},
        {"one pixel past the bottom", true, 0, 151, 1000, true, 0, 0},
        {"left of the picture", true, -1, 0, 1000, true, 0, 0},
        {"above it", true, 0, -1, 1000, true, 0, 0},
        {"far outside", true, 32767, -32768, 1, true, 0, 0},
        {"outside without a duration: nothing runs", true, 201, 0, 0, false, 1, 0},
        {"no picture", false, 10, 0, 1000, false, 0, 0},
        {"no picture, at its origin", false, 0, 0, 1000, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetQuitState();
        ReleaseSceneState();
        InitSceneState();
        ASSERT_EQ(CreateSceneSlots(), 1);
        gScriptVars.v[1] = 0;
        gMsgWnd.visible = 1;
        std::string setUp = c.loaded ? "OP_SMALL_SCREEN 50, 60, 0, 0, \"SMALL1\"\n"
                                       "OP_SMALL_SCREEN_WINDOW 100, 50, 200, 150\n"
                                     : "";
        Load(setUp + "OP_SMALL_SCREEN_SCROLL " + std::to_string(c.x) + ", " + std::to_string(c.y) +
             ", " + std::to_string(c.ms) + "\nOP_VAR 1, 1, 0, 5\nOP_NEXT_FRAME\n");
        int result = 0;
        std::string boxes = RunFrame(&result);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(boxes.find(kDamaged), std::string::npos) << boxes;
        EXPECT_EQ(boxes.find(kScriptErrorCaption + std::string("[START]")) != std::string::npos,
                  c.notice)
            << boxes;
        EXPECT_EQ(DrainMessages(), 0);
        const SmallScreenState& ss = gSmallScreen;
        EXPECT_EQ(ss.shown, c.shown);
        EXPECT_EQ(ss.scrolling, c.scrolling);
        EXPECT_EQ(ScriptBusy(), int(c.scrolling));
        // The frame ends and the message window goes either way.
        EXPECT_EQ(gScriptVars.v[1], 0);
        EXPECT_EQ(gMsgWnd.visible, 0);
        // The window stays inside the picture, where it was unless a scroll
        // runs, also once the pan is driven to its end.
        if (!c.scrolling) {
            EXPECT_EQ(ss.src.left, c.loaded ? 100 : 0);
            EXPECT_EQ(ss.src.top, c.loaded ? 50 : 0);
        }
        gSmallScreen.shown = 1;
        gSmallScreen.scrollStart -= 2000;
        UpdateViewPan();
        EXPECT_GE(ss.src.left, 0);
        EXPECT_GE(ss.src.top, 0);
        EXPECT_LE(ss.src.right, ss.picture.right);
        EXPECT_LE(ss.src.bottom, ss.picture.bottom);
        // The script goes on in the next frame.
        gSmallScreen.scrolling = 0;
        EXPECT_EQ(RunFrame(), "");
        EXPECT_EQ(gScriptVars.v[1], 5);
    }
}

TEST_F(PicsOpsTest, FailedPicturesOfTheSmallScreenSpritesAndFaceAreFatal) {
    const char* cases[] = {
        "OP_SMALL_SCREEN 0, 0, 0, 0, \"NOPIC\"",
        "OP_SMALL_SCREEN 0, 0, 0, 0, \"SMBAD\"", // mask of another size
        "OP_SPRITE_OVERLAY 0, 0, 0, \"NOPIC\"",
        "OP_SPRITE_OVERLAY 1, 0, 0, \"BDBAD\"",
        "OP_LOAD_FACE \"noface\"",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        ResetQuitState();
        Load(std::string(c) + "\nOP_NEXT_FRAME\n");
        int result = 1;
        std::string boxes = RunFrame(&result);
        EXPECT_EQ(result, 0);
        EXPECT_NE(boxes.find(kCannotOpen), std::string::npos) << boxes;
        EXPECT_EQ(DrainMessages(), 1);
    }
    ResetQuitState();
    Load("OP_SPRITE_OVERLAY 2, 5, -6, \"BADGE\"\nOP_LOAD_FACE \"face01\"\nOP_NEXT_FRAME\n"
         "OP_SPRITE_OVERLAY_SHOW 2, 0\nOP_FREE_FACE\nOP_NEXT_FRAME\n");
    EXPECT_EQ(RunFrame(), "");
    const SpriteOverlay& o = gSpriteOverlays[2];
    EXPECT_EQ(o.shown, 1u);
    EXPECT_EQ(o.w, int32_t(kit::kBadgeSize));
    EXPECT_EQ(o.dx, 5);
    EXPECT_EQ(o.dy, -6);
    EXPECT_NE(o.mask, nullptr);
    EXPECT_EQ(gFace.loaded, 1);
    EXPECT_EQ(RunFrame(), "");
    EXPECT_EQ(o.shown, 0u);
    EXPECT_EQ(gFace.loaded, 0);
}

} // namespace
