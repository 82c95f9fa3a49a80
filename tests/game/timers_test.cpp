// The per-frame timers on the virtual clock: auto mode and its holds, the
// cursor and click-wait animation, the direction latches that give held keys
// their repeat, and the menu pauses that push the running clocks on.
#include "test_util.h"

#include <cstring>
#include <functional>
#include <vector>

#include "base/cfg.h"
#include "game/screens.h"
#include "game/timers.h"
#include "game/yesno.h"
#include "platform/plat_clock.h"
#include "scene/anm.h"
#include "scene/effects.h"
#include "scene/layers.h"
#include "scene/overlay.h"
#include "scene/trans.h"
#include "script/script_timer.h"
#include "sound/snd_fixture.h"
#include "sound/sndmgr.h"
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

constexpr uint32_t kFrameMs = 15;

class TimersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testutil::UseHeadlessPlatform();
        gSettings = {};
        gAuto = {};
        gMsg = {};
        gScriptTimer = {};
        gScriptWait = {};
        gYesno = {};
        gScreens = {};
        gCfg = {};
        gBlog.screenOpen = 0;
        gTrans = {};
        gClkWaitFrame = 0;
        gCursorAnim = {6, 0, 0, 0, {{1, {0, 0}}}};
        memset(gPadLatch, 0, sizeof gPadLatch);
        gPause = {};
    }
    void TearDown() override {
        gSettings = {};
        gCursorAnim = {6, 0, 0, 0, {{1, {0, 0}}}};
    }
    // A complete message of length bytes shown and waited for, auto mode on
    // and armed from now (the moment its text was fully revealed).
    uint32_t ShowCompleteMsg(int32_t length) {
        gMsg.active = 1;
        gMsg.waiting = 1;
        gMsg.complete = 1;
        StartAutoMode();
        DisarmAutoMode(length);
        ArmAutoMode();
        return gAuto.armedSince;
    }
};

// The AutoMsg setting picks ms per byte from its table; a value outside 1..10
// (a missing one reads 0) takes the nearest end of the table.
TEST_F(TimersTest, AutoModeDismissesAMessageAfterItsTableTime) {
    struct Row {
        int32_t autoMsg;
        int32_t length;
        uint32_t delay;
    };
    const Row rows[] = {
        {3, 40, 800}, {1, 40, 280},  {10, 40, 2800}, {6, 1, 50},
        {0, 40, 280}, {-7, 40, 280}, {11, 40, 2800}, {1000000, 40, 2800},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.autoMsg);
        SetUp();
        SetAutoMsg(row.autoMsg);
        uint32_t t0 = ShowCompleteMsg(row.length);
        UpdateTimers(WND_MAIN, t0 + row.delay - 1);
        EXPECT_EQ(gMsg.waiting, 1);
        EXPECT_EQ(gMsg.active, 1);
        UpdateTimers(WND_MAIN, t0 + row.delay);
        EXPECT_EQ(gMsg.waiting, 0);
        EXPECT_EQ(gMsg.active, 0);
    }
}

TEST_F(TimersTest, AutoModeEndsAClickWaitAfterAQuarterSecondPerStep) {
    struct Row {
        int32_t autoMsg;
        uint32_t delay;
    };
    const Row rows[] = {{4, 1000}, {1, 250}, {10, 2500}, {0, 250}, {42, 2500}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.autoMsg);
        SetUp();
        SetAutoMsg(row.autoMsg);
        // A message is shown under the wait; auto mode ends the wait, not it.
        uint32_t t0 = ShowCompleteMsg(1);
        gScriptWait = {1, 0, 0};
        UpdateTimers(WND_MAIN, t0 + row.delay - 1);
        EXPECT_EQ(gScriptWait.active, 1);
        UpdateTimers(WND_MAIN, t0 + row.delay);
        EXPECT_EQ(gScriptWait.active, 0);
        EXPECT_EQ(gMsg.waiting, 1);
    }
}

TEST_F(TimersTest, AutoModeLeavesATimedWaitToItsOwnTime) {
    SetAutoMsg(1);
    uint32_t t0 = ShowCompleteMsg(1);
    gScriptWait = {1, t0, 2000};
    UpdateTimers(WND_MAIN, t0 + 1999);
    EXPECT_EQ(gScriptWait.active, 1);
    EXPECT_EQ(gMsg.waiting, 1); // no dismissal while the wait holds
    UpdateTimers(WND_MAIN, t0 + 2000);
    EXPECT_EQ(gScriptWait.active, 0);
    EXPECT_EQ(gMsg.waiting, 1); // the wait ended after auto mode looked this frame
}

TEST_F(TimersTest, AutoModeWaitsWhileSomethingCoversTheMessageButItsClockRuns) {
    struct Hold {
        const char* what;
        std::function<void(int32_t)> set;
    };
    const Hold holds[] = {
        {"window hidden", [](int32_t on) { gMsg.hidden = on; }},
        {"backlog open", [](int32_t on) { gBlog.screenOpen = on; }},
        {"load screen", [](int32_t on) { gScreens.loadOpen = on; }},
        {"save screen", [](int32_t on) { gScreens.saveOpen = on; }},
        {"settings screen", [](int32_t on) { gCfg.open = on; }},
        {"transition", [](int32_t on) { gTrans.active = on; }},
        {"quit question", [](int32_t on) { gScreens.askQuit = on; }},
        {"yes/no dialog", [](int32_t on) { gYesno.open = on; }},
    };
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.what);
        SetUp();
        SetAutoMsg(3);
        uint32_t t0 = ShowCompleteMsg(40);
        hold.set(1);
        UpdateTimers(WND_MAIN, t0 + 5000);
        EXPECT_EQ(gMsg.waiting, 1);
        // As soon as it is gone the time that passed counts.
        hold.set(0);
        UpdateTimers(WND_MAIN, t0 + 5000);
        EXPECT_EQ(gMsg.waiting, 0);
    }
}

TEST_F(TimersTest, AutoModeDoesNothingWhenOffOrNotArmed) {
    SetAutoMsg(1);
    uint32_t t0 = ShowCompleteMsg(1);
    gAuto.on = 0;
    UpdateTimers(WND_MAIN, t0 + 100000);
    EXPECT_EQ(gMsg.waiting, 1);
    gAuto.on = 1;
    DisarmAutoMode(1); // a new message whose text is still being revealed
    UpdateTimers(WND_MAIN, t0 + 100000);
    EXPECT_EQ(gMsg.waiting, 1);
}

// A voice that still plays keeps the message up past its table time; it goes
// in the first frame in which no voice plays.
TEST_F(TimersTest, AutoModeWaitsForTheVoice) {
    testutil::TempDir tmp;
    sndtest::SetInstall(tmp.path(), tmp.path(), 2);
    sndtest::WriteOggArc(tmp / "voice.arc", {{"v", sndtest::Ogg({"tone:300:1500:0.5"})}});
    std::string wav = tmp / "out.wav";
    setenv("TESSIVON_AUDIO", wav.c_str(), 1);
    SndMgr mgr{};
    CreateSndMgr(&mgr, WND_MAIN, 0);
    ASSERT_EQ(mgr.status, 0);
    gSndMgr = &mgr;
    ASSERT_EQ(PlaySnd(&mgr, 0, "v.ogg", SND_VOICE, 1000, 0, 0, 0), 1);

    SetAutoMsg(3);
    uint32_t t0 = ShowCompleteMsg(40); // 800 ms
    int32_t sawVoiceAfterDelay = 0;
    uint32_t dismissedAfter = 0;
    for (uint32_t t = 0; t < 5000 && gMsg.waiting; t += kFrameMs) {
        PlatSleep(kFrameMs);
        uint32_t now = PlatGetTime();
        int32_t voice = IsAnyVoicePlaying();
        UpdateTimers(WND_MAIN, now);
        if (now - t0 < 800 || voice) {
            ASSERT_EQ(gMsg.waiting, 1) << now - t0;
            sawVoiceAfterDelay |= now - t0 >= 800 && voice;
        } else {
            ASSERT_EQ(gMsg.waiting, 0) << now - t0;
            dismissedAfter = now - t0;
        }
    }
    EXPECT_EQ(sawVoiceAfterDelay, 1);
    EXPECT_GE(dismissedAfter, 1500u);

    DestroySndMgr(&mgr);
    gSndMgr = nullptr;
    unsetenv("TESSIVON_AUDIO");
    gSettings = {};
}

// At most one animation step every 200 ms: the click-wait icon cycles through
// its six frames, the cursor of kind 0 (one frame) stays on frame 0.
TEST_F(TimersTest, ClickWaitFrameCyclesOneStepPerAnimationStep) {
    uint32_t t = PlatGetTime();
    gCursorAnim.lastStep = t;
    UpdateTimers(WND_MAIN, t + 200);
    EXPECT_EQ(gClkWaitFrame, 0);
    std::vector<int32_t> frames;
    for (int32_t i = 1; i <= 7; i++) {
        t += 201;
        UpdateTimers(WND_MAIN, t);
        UpdateTimers(WND_MAIN, t + 15); // too soon for another step
        frames.push_back(gClkWaitFrame);
        EXPECT_EQ(GetCursorFrame(), 0);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 4, 5, 0, 1}));
    // Not while the yes/no dialog is open.
    gYesno.open = 1;
    UpdateTimers(WND_MAIN, t + 10000);
    EXPECT_EQ(gClkWaitFrame, 1);
}

TEST_F(TimersTest, CursorFrameAdvancesByElapsedStepsOrStartsOver) {
    gCursorAnim.kinds[0].frames = 8;
    uint32_t t = PlatGetTime();
    gCursorAnim.lastStep = t;
    UpdateTimers(WND_MAIN, t += 250); // 5 steps: 0 + 5 stays below 8
    EXPECT_EQ(GetCursorFrame(), 5);
    UpdateTimers(WND_MAIN, t += 250); // 5 more would pass the last frame
    EXPECT_EQ(GetCursorFrame(), 0);
    UpdateTimers(WND_MAIN, t += 350); // 7 steps: the last frame
    EXPECT_EQ(GetCursorFrame(), 7);
}

// Only kind 0 is described; a kind the script sets beyond it animates and
// points like kind 0 instead of reading past the table.
TEST_F(TimersTest, CursorKindsBeyondTheTableActAsKindZero) {
    for (int32_t kind : {1, 5, 127, -1, -128}) {
        SCOPED_TRACE(kind);
        SetUp();
        SetCursorKind(kind);
        EXPECT_EQ(GetCursorKind(), kind);
        const int32_t* hotspot = GetCursorHotspot();
        EXPECT_EQ(hotspot, gCursorAnim.kinds[0].hotspot);
        uint32_t t = PlatGetTime();
        gCursorAnim.lastStep = t;
        UpdateTimers(WND_MAIN, t + 201);
        EXPECT_EQ(GetCursorFrame(), 0);
    }
}

InputSnapshot Bits(uint32_t pressed, uint32_t released) {
    return {pressed, pressed, released};
}

TEST_F(TimersTest, LatchesFollowPressAndReleaseOfEachDirection) {
    struct Row {
        const char* what;
        InputSnapshot keys;
        InputSnapshot pad;
        int32_t latch;
    };
    const Row rows[] = {
        {"UP", Bits(1u << 0, 0), {}, 0},        {"DOWN", Bits(1u << 1, 0), {}, 1},
        {"LEFT", Bits(1u << 2, 0), {}, 2},      {"RIGHT", Bits(1u << 3, 0), {}, 3},
        {"pad up", {}, Bits(1u << 0, 0), 4},    {"pad down", {}, Bits(1u << 1, 0), 5},
        {"pad left", {}, Bits(1u << 2, 0), 6},  {"pad right", {}, Bits(1u << 3, 0), 7},
        {"NUMPAD8", Bits(1u << 22, 0), {}, 8},  {"NUMPAD2", Bits(1u << 16, 0), {}, 9},
        {"NUMPAD4", Bits(1u << 18, 0), {}, 10}, {"NUMPAD6", Bits(1u << 20, 0), {}, 11},
    };
    uint32_t now = PlatGetTime();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        LatchPadButtons(&row.keys, &row.pad, now);
        for (int32_t i = 0; i < PAD_LATCH_COUNT; i++) {
            EXPECT_EQ(IsLatchClear(i), i == row.latch ? 0 : 1) << i;
        }
        EXPECT_EQ(gPadLatch[row.latch].time, now);
        // Released: clear again.
        InputSnapshot keys = {0, 0, row.keys.pressed};
        InputSnapshot pad = {0, 0, row.pad.pressed};
        LatchPadButtons(&keys, &pad, now + 15);
        EXPECT_EQ(IsLatchClear(row.latch), 1);
        // Pressed and released within one snapshot: stays clear.
        keys = {0, row.keys.pressed, row.keys.pressed};
        pad = {0, row.pad.pressed, row.pad.pressed};
        LatchPadButtons(&keys, &pad, now + 30);
        EXPECT_EQ(IsLatchClear(row.latch), 1);
    }
    // Bits of other keys latch nothing; indexes outside 0..11 are never clear.
    InputSnapshot other = Bits(0xFFFFFFFFu & ~0x00550000u & ~0xFu, 0);
    InputSnapshot none = {};
    LatchPadButtons(&other, &none, now);
    for (int32_t i = 0; i < PAD_LATCH_COUNT; i++) {
        EXPECT_EQ(IsLatchClear(i), 1) << i;
    }
    EXPECT_EQ(IsLatchClear(-1), 0);
    EXPECT_EQ(IsLatchClear(PAD_LATCH_COUNT), 0);
}

// Holding UP frame after frame: the handlers act on a held direction whose
// latch is clear, then latch it; the timers release a latch 300 ms after
// the press. One move at the press, then one per frame once it ran out.
TEST_F(TimersTest, HeldDirectionActsAtThePressThenEveryFrameFromThreeHundredMs) {
    uint32_t t0 = PlatGetTime();
    std::vector<int32_t> moves;
    for (int32_t frame = 0; frame < 30; frame++) {
        uint32_t now = t0 + frame * kFrameMs;
        InputSnapshot keys = {1u << 0, frame == 0 ? 1u << 0 : 0u, 0};
        InputSnapshot pad = {};
        if ((keys.cur & 1u) && IsLatchClear(0)) {
            moves.push_back(frame);
        }
        LatchPadButtons(&keys, &pad, now);
        UpdateTimers(WND_MAIN, now);
    }
    // The latch is cleared once more than 300 ms lay behind the press (at 315
    // ms, after frame 21's handling), so frame 22 moves again.
    std::vector<int32_t> expected = {0};
    for (int32_t frame = 22; frame < 30; frame++) {
        expected.push_back(frame);
    }
    EXPECT_EQ(moves, expected);
}

TEST_F(TimersTest, ShiftMovesEveryRunningStartTimeAndNothingElse) {
    ResetLayers();
    gLayers[1].shown = 1;
    gAnms[1].state[3].running = 1;
    gAnms[1].state[3].startMs = 100;
    gAnms[1].state[4].startMs = 100; // not running
    gAnms[2].state[0].running = 1;   // layer 2 is not shown
    gAnms[2].state[0].startMs = 100;
    gScene.movesRunning = 1;
    gScene.moveStart = 100;
    gScene.zoomAnimsRunning = 1;
    gScene.zoomStart = 100;
    gSmallScreen = {};
    gSmallScreen.scrolling = 1;
    gSmallScreen.scrollStart = 100;
    gSmallScreen.moving = 1;
    gSmallScreen.moveStart = 100;
    gOverlayPic = {};
    gOverlayPic.shown = 1;
    gOverlayPic.moving = 1;
    gOverlayPic.start = 100;
    gTrans.active = 1;
    gTrans.start = 100;
    gScriptTimer = {0, 1, 0, 100, 400};
    CreateEffectSet();
    ASSERT_NE(gEffectSet, nullptr);
    gEffectSet->inst[2].active = 1;
    gEffectSet->inst[2].startMs = 100;
    gEffectSet->inst[3].startMs = 100; // not running
    // Not shifted: the wait, auto mode, timed text, the animation frames.
    gScriptWait = {1, 100, 2000};
    gAuto.armedSince = 100;
    gMsg.timedStart = 100;
    gCursorAnim.lastStep = 100;

    ShiftTimers(5000, 300);

    EXPECT_EQ(gAnms[1].state[3].startMs, 5400u);
    EXPECT_EQ(gAnms[1].state[4].startMs, 100u);
    EXPECT_EQ(gAnms[2].state[0].startMs, 100u);
    EXPECT_EQ(gScene.moveStart, 5400u);
    EXPECT_EQ(gScene.zoomStart, 5400u);
    EXPECT_EQ(gSmallScreen.scrollStart, 5400u);
    EXPECT_EQ(gSmallScreen.moveStart, 5400u);
    EXPECT_EQ(gOverlayPic.start, 5400u);
    EXPECT_EQ(gTrans.start, 5400u);
    EXPECT_EQ(gScriptTimer.deadline, 5700u);
    EXPECT_EQ(gEffectSet->inst[2].startMs, 5400u);
    EXPECT_EQ(gEffectSet->inst[3].startMs, 100u);
    EXPECT_EQ(gScriptWait.start, 100u);
    EXPECT_EQ(gAuto.armedSince, 100u);
    EXPECT_EQ(gMsg.timedStart, 100u);
    EXPECT_EQ(gCursorAnim.lastStep, 100u);

    // An overlay picture that is not shown keeps its glide's start.
    gOverlayPic.shown = 0;
    ShiftTimers(10, 0);
    EXPECT_EQ(gOverlayPic.start, 5400u);

    FreeEffectSet();
    ResetLayers();
    gScene = {};
    gSmallScreen = {};
    gOverlayPic = {};
    memset(gAnms, 0, sizeof gAnms);
}

// A menu open for 5 s and closed with 300 ms extra pushes a running
// transition on by 5.3 s; effect animations hold their frame meanwhile.
TEST_F(TimersTest, MenuPausePushesRunningClocksOnByItsLength) {
    CreateEffectSet();
    ASSERT_NE(gEffectSet, nullptr);
    gEffectSet->inst[0].active = 1;
    gEffectSet->inst[0].startMs = PlatGetTime();
    uint32_t effectStart = gEffectSet->inst[0].startMs;
    gTrans.active = 1;
    gTrans.start = PlatGetTime() - 40;
    uint32_t transStart = gTrans.start;

    PauseTimers();
    EXPECT_EQ(gEffectSet->frozen, 1u);
    PlatSleep(2000);
    PauseTimers(); // a nested open does not restart the pause
    PlatSleep(3000);
    ResumeTimers(300);
    EXPECT_EQ(gTrans.start, transStart + 5300);
    EXPECT_EQ(gEffectSet->inst[0].startMs, effectStart + 5300);
    EXPECT_EQ(gEffectSet->frozen, 0u);
    EXPECT_EQ(gPause.paused, 0);
    // Without a pause nothing moves.
    PlatSleep(1000);
    ResumeTimers(300);
    EXPECT_EQ(gTrans.start, transStart + 5300);
    FreeEffectSet();
}

TEST_F(TimersTest, TimedWaitRunsOnThroughAMenu) {
    uint32_t t0 = PlatGetTime();
    gScriptWait = {1, t0, 2000};
    PlatSleep(500);
    PauseTimers();
    PlatSleep(3000);
    ResumeTimers(0);
    UpdateTimers(WND_MAIN, PlatGetTime());
    EXPECT_EQ(gScriptWait.active, 0);
}

// Without the effect set (no memory at set-up) a pause still pauses the rest.
TEST_F(TimersTest, PauseWithoutEffectSetShiftsTheOtherClocks) {
    FreeEffectSet();
    ASSERT_EQ(gEffectSet, nullptr);
    gTrans.active = 1;
    gTrans.start = PlatGetTime();
    uint32_t transStart = gTrans.start;
    PauseTimers();
    PlatSleep(1000);
    ResumeTimers(0);
    EXPECT_EQ(gTrans.start, transStart + 1000);
    EXPECT_EQ(gPause.paused, 0);
}

} // namespace
