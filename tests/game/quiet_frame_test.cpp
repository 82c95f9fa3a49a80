// Quiet frames: while a message waits for a click, the frame update keeps the
// picture it has except when the click-wait icon turns, and anything that
// changes the picture (a click, the popup menu, a transition, weather, the
// scene or the message window drawn again) is drawn at once. Every run here
// sets TESSIVON_CHECK_QUIET, so each kept frame is also drawn in full and
// compared (a difference aborts the test).
#include "game/game_fixture.h"
#include "test_util.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/vars.h"
#include "game/frame.h"
#include "game/frame_quiet.h"
#include "game/frame_scene.h"
#include "game/game.h"
#include "game/game_layers.h"
#include "game/handlers.h"
#include "game/sysmenu.h"
#include "game/timers.h"
#include "gfx/display.h"
#include "gfx/slots.h"
#include "input/cursor.h"
#include "input/input.h"
#include "kit/arc.h"
#include "kit/draw.h"
#include "kit/qip.h"
#include "kit/scene_images.h"
#include "kit/script_asm.h"
#include "platform/plat_clock.h"
#include "platform/plat_display.h"
#include "scene/compose_step.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "scene/weather.h"
#include "script/script.h"
#include "script/script_timer.h"
#include "text/blog.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "base/base_blocks.h"
#include "input/input_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"
#include "scene/scene_blocks.h"

namespace {

struct QuietFrameTest : ::testing::Test {
    testutil::TempDir tmp;
    void SetUp() override {
        // Read once per process, at the first frame update and present: read
        // again here, as a test before this one in the process may have read
        // it unset.
        setenv("TESSIVON_CHECK_QUIET", "1", 1);
        RereadQuietCheck();
        PlatRereadPresentCheck();
        // The cursor as the process starts: the system's, the mouse driving
        // (a test before may have owned it and left it over the icon).
        gCursor = {};
        gInputMode = INPUT_MODE_MOUSE;
        // The soft cursor's cell has a half-transparent edge, so that a cell
        // blended over itself shows (the resident mask is all 0 or 255).
        std::vector<kit::ChipEntry> chips = kit::SceneChipEntries();
        chips.push_back(
            {"cursor.msk", kit::BuildMsk({kit::DrawMask(32, 32, [](uint32_t i, uint32_t j) {
                 return i > j ? 0u : (j - i < 4 ? 128u : 255u);
             })})});
        ASSERT_EQ(gametest::OpenInstall(tmp, chips), 1);
        WriteStart("");
    }
    // Writes the START script of RIO.ARC: a background, the scene lines,
    // then a message and the next one, and frames without end.
    void WriteStart(const std::string& sceneLines) {
        WriteScript("OP_BG 0, 0, 0, 0, \"BG01\"\n" + sceneLines + R"(
            OP_TEXT 1, 0, "Quiet"
            OP_TEXT 2, 0, "Next"
        idle:
            OP_NEXT_FRAME
            OP_JUMP idle
        )");
    }
    // Writes the START script of RIO.ARC from its source.
    void WriteScript(const std::string& source) {
        kit::Bytes plain;
        std::string error;
        ASSERT_EQ(kit::AssembleScriptText(source, &plain, &error), 1) << error;
        kit::ArcTypeSource type{"qsc", {{"START", kit::RotateScript(plain)}}};
        ASSERT_EQ(kit::WriteFileBytes(tmp / "RIO.ARC", kit::BuildArc({type})), 1);
    }
    void TearDown() override {
        ReleaseGame();
        gametest::CloseInstall();
        unsetenv("TESSIVON_CHECK_QUIET");
        RereadQuietCheck();
        PlatRereadPresentCheck();
    }
    // One frame of the game loop: timers, script, frame update, cursor,
    // present. Returns whether the frame was kept as quiet.
    static int Frame() {
        PlatSleep(FRAME_STEP_MS);
        uint32_t now = PlatGetTime();
        UpdateTimers({}, now);
        RunScript({}, INPUT_MODE_MOUSE, now);
        UpdateFrame(FRAME_STEP_MS, INPUT_MODE_MOUSE, now);
        DrawGameCursor({});
        PresentFrame({});
        return WasFrameQuiet();
    }
    // Starts the game and plays until the first message is wholly shown and
    // a frame was kept as quiet.
    static void StartWaiting() {
        ASSERT_EQ(InitGame({}, "START"), 1);
        int quiet = 0;
        for (int i = 0; i < 400 && !quiet; i++) {
            quiet = Frame() && gMsg.active && gMsg.complete;
        }
        ASSERT_TRUE(quiet) << "no quiet frame while the message waits";
    }
};

// A waiting message: each frame is kept unless the click-wait icon shows
// another picture than in the frame before; then only the icon's rectangle
// is drawn again (the check draws it in full as well and compares).
TEST_F(QuietFrameTest, AWaitingMessageIsQuietExceptWhenTheIconTurns) {
    StartWaiting();
    int32_t last = gClkWaitFrame;
    int turns = 0, kept = 0;
    for (int i = 0; i < 150; i++) {
        int quiet = Frame();
        ASSERT_TRUE(gMsg.active && gMsg.complete && gMsg.waiting);
        int turned = gClkWaitFrame != last;
        EXPECT_EQ(quiet, !turned) << "frame " << i << ", icon " << last << " -> " << gClkWaitFrame;
        EXPECT_EQ(WasFrameIconTurn(), turned) << "frame " << i;
        turns += turned;
        kept += quiet;
        last = gClkWaitFrame;
    }
    EXPECT_GE(turns, 5);  // the icon turns several times in 2.25 s
    EXPECT_GE(kept, 100); // and most frames are kept
    // The picture on screen is the waiting message's: the message window
    // is in the back buffer where it stands.
    EXPECT_EQ(IsBackBufferPresented(), 1);
}

// The game's own (soft) cursor is drawn over the frame after each update.
// Standing away from the click-wait icon, it stays on the picture while only
// the icon's rectangle is drawn again; standing over the icon, every turn is
// drawn in full. The check compares each turn with the full update plus the
// cursor's cell.
TEST_F(QuietFrameTest, TheSoftCursorAwayFromTheIconLetsTheIconTurnAlone) {
    struct Case {
        const char* where;
        int overIcon;
    };
    for (const Case& c : {Case{"away from the icon", 0}, Case{"over the icon", 1}}) {
        SCOPED_TRACE(c.where);
        StartWaiting();
        SlotRect icon;
        ASSERT_EQ(GetClkWaitRect(&icon), 1);
        gInputMode = INPUT_MODE_MOUSE;
        SetCursorOwned(1);
        gCursor.x = c.overIcon ? (icon.left + icon.right) / 2 : 100;
        gCursor.y = c.overIcon ? (icon.top + icon.bottom) / 2 : 100;
        Frame(); // the cursor is drawn
        ASSERT_EQ(GetSoftCursorCell().drawn, 1);
        EXPECT_EQ(IsSoftCursorClearOf(icon), c.overIcon ? 0 : 1);
        int32_t last = gClkWaitFrame;
        int turns = 0, alone = 0;
        for (int i = 0; i < 120; i++) {
            int quiet = Frame();
            int turned = gClkWaitFrame != last;
            EXPECT_EQ(quiet, !turned) << "frame " << i;
            turns += turned;
            alone += WasFrameIconTurn();
            last = gClkWaitFrame;
        }
        EXPECT_GE(turns, 4);
        EXPECT_EQ(alone, c.overIcon ? 0 : turns);
        ReleaseGame();
    }
}

// An animated layer blinking while the message waits: the frame of each
// step is drawn in full, and the frame after it keeps that picture (or draws
// only the icon) unless another step follows at once.
TEST_F(QuietFrameTest, TheFrameAfterAnAnimationStepKeepsItsPicture) {
    WriteStart(R"(
        OP_LOAD_ANM 3, 360, 100, 0, "NEKOANM"
        OP_TRACK_START 3, 0, 0
        OP_TRACK_START 3, 1, 0
        OP_TRANS 25, 300
    )");
    StartWaiting();
    uint32_t swaps = GetSceneSwapCount();
    int32_t icon = gClkWaitFrame;
    int lastStepped = 0, steps = 0, keptAfterStep = 0;
    for (int i = 0; i < 400; i++) {
        int quiet = Frame();
        int stepped = GetSceneSwapCount() != swaps;
        int turned = gClkWaitFrame != icon;
        if (stepped) {
            EXPECT_EQ(quiet, 0) << "frame " << i;
            steps++;
        } else if (lastStepped) {
            EXPECT_EQ(quiet, !turned) << "frame " << i;
            EXPECT_EQ(WasFrameIconTurn(), turned) << "frame " << i;
            keptAfterStep += quiet || turned;
        }
        lastStepped = stepped;
        swaps = GetSceneSwapCount();
        icon = gClkWaitFrame;
    }
    EXPECT_GE(steps, 4); // it blinks and talks several times in 6 s
    EXPECT_GE(keptAfterStep, 3);
}

// A still scene held by a wait instruction: timed or waiting for a click,
// over the bare scene or after a message whose window the script keeps or
// lets go. Once the wait has begun every frame is kept (the check draws
// each in full as well and compares), and the frame where the script goes
// on is drawn in full.
TEST_F(QuietFrameTest, AStillSceneHeldByAWaitInstructionIsQuiet) {
    struct Case {
        const char* what;
        const char* before; // instructions between the background and the wait
        int32_t ms;         // the wait's time; 0 waits for a click
        bool keeps;         // the message window stays over the scene
    };
    const Case cases[] = {
        {"a timed wait over the scene", "", 900, false},
        {"a wait for a click over the scene", "", 0, false},
        {"a timed wait after a message, its window kept",
         "OP_VAR 1, 996, 0, 1\nOP_TEXT 1, 0, \"Kept\"\n", 900, true},
        {"a wait for a click after a message, its window kept",
         "OP_VAR 1, 996, 0, 1\nOP_TEXT 1, 0, \"Kept\"\n", 0, true},
        {"a timed wait after a message, its window let go", "OP_TEXT 1, 0, \"Gone\"\n", 900, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteScript(std::string("OP_BG 0, 0, 0, 0, \"BG01\"\n") + c.before + "OP_WAIT " +
                    std::to_string(c.ms) + R"(
            OP_TEXT 2, 0, "After"
        idle:
            OP_NEXT_FRAME
            OP_JUMP idle
        )");
        ASSERT_EQ(InitGame({}, "START"), 1);
        // Plays to the wait, clicking away the message before it once shown.
        int waiting = 0;
        for (int i = 0; i < 400 && !waiting; i++) {
            Frame();
            if (gMsg.active && gMsg.complete && gMsg.waiting) {
                OnLeftClick({}, 400, 300);
            }
            waiting = gScriptWait.active;
        }
        ASSERT_TRUE(waiting);
        // The kept window is drawn again over the scene each frame of the wait.
        EXPECT_EQ(gScriptVars.v[VAR_KEEP_MSG_WND] != 0 && gMsgWnd.visible && gBlog.count >= 1,
                  c.keeps);
        // The wait's first frames draw what it shows; then every frame is kept.
        Frame();
        Frame();
        int kept = 0, frames = 0;
        while (gScriptWait.active && frames < 45) {
            int quiet = Frame();
            if (!gScriptWait.active) {
                break; // the timed wait ended at this frame's start
            }
            EXPECT_EQ(quiet, 1) << "frame " << frames << " of the wait";
            kept += quiet;
            ++frames;
        }
        EXPECT_GE(kept, 40);
        if (c.ms == 0) {
            ASSERT_EQ(gScriptWait.active, 1);
            OnLeftClick({}, 400, 300);
            Frame();
        } else {
            for (int i = 0; i < 100 && gScriptWait.active; i++) {
                Frame();
            }
        }
        // The script went on to the next message: drawn in full.
        EXPECT_EQ(gScriptWait.active, 0);
        EXPECT_EQ(WasFrameQuiet(), 0);
        EXPECT_TRUE(gMsg.active);
        ReleaseGame();
    }
}

// Whatever changes the picture is drawn at the very next frame.
TEST_F(QuietFrameTest, AnyChangeOfThePictureEndsTheQuietAtOnce) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a click dismisses the message", [] { OnLeftClick({}, 400, 300); }},
        {"a right click opens the popup menu", [] { OnRightClick(); }},
        {"a transition starts",
         [] {
             ComposeScene(0);
             StartTrans(25, 600);
         }},
        {"rain starts", [] { SetWeather(2, 0, 1); }},
        {"the scene is composed and shown again",
         [] {
             ComposeScene(0);
             SwapScenes();
         }},
        {"the message is laid out again", [] { RedrawMsgText(0); }},
        {"the pointer moves over a window button", [] { SetMsgWndHover(MSGWND_BTN_AUTO); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWaiting();
        // Another frame while the icon stands: still quiet.
        int32_t icon = gClkWaitFrame;
        int quiet = Frame();
        if (gClkWaitFrame == icon) {
            EXPECT_EQ(quiet, 1);
        }
        c.change();
        EXPECT_EQ(Frame(), 0);
        ReleaseGame();
    }
}

} // namespace

// The shown scene is copied into the frame whole only when it changed: while
// a message is typed out and the soft cursor moves over the screen every
// frame, each frame copies back only what the last one drew over the scene
// (the message window, its icon, the cursor's cell). The check compares the
// frame slot after every such copy with the scene whole, and each kept
// frame with the full update.
TEST_F(QuietFrameTest, TheSceneIsCopiedOnlyWhereTheFrameWasDrawnOver) {
    ASSERT_EQ(InitGame({}, "START"), 1);
    gInputMode = INPUT_MODE_MOUSE;
    SetCursorOwned(1);
    SceneCopyCounts before = GetSceneCopyCounts();
    int typed = 0;
    for (int i = 0; i < 200; i++) {
        gCursor.x = 40 + (i * 37) % 720;
        gCursor.y = 30 + (i * 23) % 540;
        Frame();
        typed += gMsg.active && !gMsg.complete;
    }
    SceneCopyCounts after = GetSceneCopyCounts();
    EXPECT_GE(typed, 5);
    EXPECT_GE(after.partial - before.partial, 150u);
    EXPECT_LE(after.whole - before.whole, 10u);
}

namespace {

// The sum of the back buffer's rows (FNV-1a, 64 bits): one frame's picture.
uint64_t HashBackBuffer() {
    const Surface* s = PeekBackBuffer();
    uint64_t h = 1469598103934665603ull;
    if (s == nullptr) {
        return 0;
    }
    size_t row = static_cast<size_t>(s->width) * static_cast<size_t>(SurfaceBytesPerPixel(s));
    for (int32_t y = 0; y < s->height; y++) {
        const uint8_t* p = s->pixels + static_cast<size_t>(y) * s->pitch;
        for (size_t i = 0; i < row; i++) {
            h = (h ^ p[i]) * 1099511628211ull;
        }
    }
    return h;
}

// What one play of the animated scene gave: each frame's picture, and how
// the steps were composed and the scene copied.
struct AnmPlay {
    std::vector<uint64_t> frames;
    ComposeStepCounts compose;
    SceneCopyCounts copies;
    uint32_t partialWhileChanging; // partial steps while another change was made
    uint32_t stepsWhileChanging;
};

// Plays the waiting message over an animated creature (layer 1, under the
// two sprites of layers 2 and 3) that the test places in turn away from the
// message window over the sprites, under the window, partly off the
// bottom-right corner and partly off the left edge; then, for a while, moves
// a sprite by a pixel before every frame (a change beside the steps).
AnmPlay PlayAnimatedScene(QuietFrameTest& t) {
    AnmPlay play{};
    // Both plays start at the same phase of every timed picture.
    constexpr uint32_t kPlayPhase = 3600000;
    PlatSleep(kPlayPhase - PlatGetTime() % kPlayPhase);
    EXPECT_EQ(InitGame({}, "START"), 1);
    int quiet = 0;
    for (int i = 0; i < 400 && !quiet; i++) {
        quiet = t.Frame() && gMsg.active && gMsg.complete;
    }
    EXPECT_TRUE(quiet);
    CfgPoint pos;
    GetMsgPos(&pos);
    struct Place {
        int32_t x, y;
        int underText; // the creature meets the message window
    };
    EXPECT_EQ(pos.x, 0); // the message window stands at the top of the screen
    EXPECT_EQ(pos.y, 0);
    const Place places[] = {
        {360, 250, 0}, {400, 60, 1}, {700, 500, 0}, {-80, -40, 1}, {-80, 300, 0}};
    ComposeStepCounts c0 = GetComposeStepCounts();
    SceneCopyCounts k0 = GetSceneCopyCounts();
    for (const Place& p : places) {
        LayerRecord& neko = gLayers[1];
        int32_t w = neko.dst.right - neko.dst.left;
        int32_t h = neko.dst.bottom - neko.dst.top;
        neko.dst = {p.x, p.y, p.x + w, p.y + h};
        EXPECT_EQ(IsUnderTextLayers(neko.dst), p.underText) << p.x << ", " << p.y;
        for (int i = 0; i < 120; i++) {
            t.Frame();
            play.frames.push_back(HashBackBuffer());
        }
    }
    for (int i = 0; i < 120; i++) {
        gLayers[3].dst.left += 1;
        gLayers[3].dst.right += 1;
        ComposeStepCounts before = GetComposeStepCounts();
        t.Frame();
        ComposeStepCounts after = GetComposeStepCounts();
        play.partialWhileChanging += after.partial - before.partial;
        play.stepsWhileChanging += after.partial - before.partial + after.whole - before.whole;
        play.frames.push_back(HashBackBuffer());
    }
    ComposeStepCounts c1 = GetComposeStepCounts();
    SceneCopyCounts k1 = GetSceneCopyCounts();
    play.compose = {c1.partial - c0.partial, c1.whole - c0.whole};
    play.copies = {k1.whole - k0.whole, k1.partial - k0.partial, k1.afterStep - k0.afterStep};
    ReleaseGame();
    return play;
}

} // namespace

// An animation step recomposes only the rectangle its parts changed and the
// frame copies only that: every frame of the play is the picture of the same
// play with every step composed whole (and the message window rebuilt at
// each), and the check compares each partial composition with the whole one.
TEST_F(QuietFrameTest, AnAnimationStepRedrawsOnlyItsRectangle) {
    WriteStart(R"(
        OP_LOAD_ANM 1, 360, 100, 0, "NEKOANM"
        OP_TRACK_START 1, 0, 0
        OP_TRACK_START 1, 1, 0
        OP_SPRITE 1, 300, 60, 0, 0, "CHARA1"
        OP_SPRITE 2, 420, 120, 0, 0, "CHARA2"
        OP_TRANS 25, 300
    )");
    AnmPlay partial = PlayAnimatedScene(*this);
    int32_t was = SetPartialComposeSteps(0);
    AnmPlay whole = PlayAnimatedScene(*this);
    SetPartialComposeSteps(was);

    ASSERT_EQ(partial.frames.size(), whole.frames.size());
    for (size_t i = 0; i < partial.frames.size(); i++) {
        ASSERT_EQ(partial.frames[i], whole.frames[i]) << "frame " << i << " differs";
    }
    uint32_t steps = partial.compose.partial + partial.compose.whole;
    EXPECT_EQ(steps, whole.compose.whole);
    EXPECT_GE(steps, 20u);
    // Most steps are partial: the first two after each new place (one for
    // each slot of the scene pair) and those with a sprite moved beside them
    // are whole.
    EXPECT_GT(partial.compose.partial, partial.compose.whole);
    EXPECT_GE(partial.copies.afterStep, partial.compose.partial / 2);
    EXPECT_GE(partial.stepsWhileChanging, 4u);
    EXPECT_EQ(partial.partialWhileChanging, 0u);
    EXPECT_EQ(whole.compose.partial, 0u);
}
