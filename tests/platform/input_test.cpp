// The input devices' mirror, the key tables of both backends, the headless
// input events and the ticker (virtual in a headless run, a thread with sdl).
#include "platform/plat_backend.h"
#include "platform/plat_clock.h"
#include "platform/plat_input.h"
#include "platform/plat_input_impl.h"
#include "platform/plat_window.h"
#include "plat_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

int32_t NoProc(const PlatMsg&) {
    return 0;
}

PlatInputState Read() {
    PlatInputState s;
    PlatReadInput(&s);
    return s;
}

std::vector<PlatMsg> Drain() {
    std::vector<PlatMsg> out;
    PlatMsg m;
    while (PlatPeekMessage(&m)) {
        out.push_back(m);
    }
    return out;
}

struct PlatInput : ::testing::Test {
    TempDir dir;
    void SetUp() override { RestartHeadless(); }
    void TearDown() override { PlatShutdown(); }
    void StartWith(const std::string& events) {
        std::string p = dir / "input.txt";
        WriteFile(p, events);
        RestartHeadless({{"TESSIVON_INPUT", p.c_str()}});
        PlatWindowDesc desc = {"t", 800, 600, 0, 0, 0};
        ASSERT_EQ(PlatCreateWindow(desc, NoProc), 1);
    }
};

} // namespace

TEST_F(PlatInput, APressShorterThanATickIsReadOnceThenReleased) {
    PlatMirrorKey(0x1C, 1);
    PlatMirrorKey(0x1C, 0);
    PlatMirrorButton(1, 1);
    PlatMirrorButton(1, 0);
    PlatMirrorPadButton(9, 1);
    PlatMirrorPadButton(9, 0);
    PlatMirrorPadDir(PLAT_PAD_LEFT, 1);
    PlatMirrorPadDir(PLAT_PAD_LEFT, 0);
    PlatInputState s = Read();
    EXPECT_EQ(s.keys[0x1C], PLAT_KEY_DOWN);
    EXPECT_NE(s.buttons[1], 0);
    EXPECT_NE(s.padButtons[9], 0);
    EXPECT_EQ(s.padX, -PLAT_PAD_AXIS_MAX);
    s = Read();
    EXPECT_EQ(s.keys[0x1C], 0);
    EXPECT_EQ(s.buttons[1], 0);
    EXPECT_EQ(s.padButtons[9], 0);
    EXPECT_EQ(s.padX, 0);
    // A key held stays down from read to read.
    PlatMirrorKey(0xC8, 1);
    Read();
    EXPECT_EQ(Read().keys[0xC8], PLAT_KEY_DOWN);
}

TEST_F(PlatInput, MotionAndWheelAreSummedPerReadAndNeverOverflow) {
    PlatMirrorMotion(3, -4);
    PlatMirrorMotion(2, 1);
    PlatMirrorWheel(PLAT_WHEEL_NOTCH);
    PlatMirrorWheel(-3 * PLAT_WHEEL_NOTCH);
    PlatInputState s = Read();
    EXPECT_EQ(s.dx, 5);
    EXPECT_EQ(s.dy, -3);
    EXPECT_EQ(s.wheel, -2 * PLAT_WHEEL_NOTCH);
    s = Read();
    EXPECT_EQ(s.dx, 0);
    EXPECT_EQ(s.wheel, 0);
    for (int i = 0; i < 3; ++i) {
        PlatMirrorMotion(INT32_MAX, INT32_MIN);
        PlatMirrorWheel(INT32_MIN);
    }
    s = Read();
    EXPECT_EQ(s.dx, INT32_MAX);
    EXPECT_EQ(s.dy, INT32_MIN);
    EXPECT_EQ(s.wheel, INT32_MIN);
}

TEST_F(PlatInput, UnknownKeysAndButtonsPastTheEighthAreIgnored) {
    for (int code : {-1, 0, 256, 1000}) {
        PlatMirrorKey(code, 1);
    }
    for (int button : {-1, PLAT_MOUSE_BUTTONS, 40}) {
        PlatMirrorButton(button, 1);
    }
    for (int button : {-1, PLAT_PAD_BUTTONS, 31}) {
        PlatMirrorPadButton(button, 1);
    }
    PlatInputState s = Read();
    for (int i = 0; i < PLAT_KEY_COUNT; ++i) {
        EXPECT_EQ(s.keys[i], 0) << i;
    }
    for (int i = 0; i < PLAT_MOUSE_BUTTONS; ++i) {
        EXPECT_EQ(s.buttons[i], 0) << i;
    }
    for (int i = 0; i < PLAT_PAD_BUTTONS; ++i) {
        EXPECT_EQ(s.padButtons[i], 0) << i;
    }
}

TEST_F(PlatInput, AnUnpluggedControllerReadsReleased) {
    ASSERT_EQ(Read().padPresent, 1); // the headless run's controller
    PlatMirrorPadButton(0, 1);
    PlatMirrorPadDir(PLAT_PAD_UP, 1);
    PlatMirrorPadStick(-900, 0);
    PlatMirrorPadButton(2, 1); // pressed since the last read, then unplugged
    PlatMirrorPadPresent(0);
    PlatInputState s = Read();
    EXPECT_EQ(s.padPresent, 0);
    EXPECT_EQ(s.padX, 0);
    EXPECT_EQ(s.padY, 0);
    for (int i = 0; i < PLAT_PAD_BUTTONS; ++i) {
        EXPECT_EQ(s.padButtons[i], 0) << i;
    }
    // Events of a controller that is gone change nothing; one plugged again
    // starts with nothing pressed.
    PlatMirrorPadButton(0, 1);
    PlatMirrorPadPresent(1);
    s = Read();
    EXPECT_EQ(s.padPresent, 1);
    EXPECT_EQ(s.padButtons[0], 0);
}

TEST_F(PlatInput, TheDpadWinsOverTheStickWhileHeld) {
    PlatMirrorPadStick(500, -700);
    EXPECT_EQ(Read().padX, 500);
    PlatMirrorPadDir(PLAT_PAD_LEFT, 1);
    PlatMirrorPadDir(PLAT_PAD_DOWN, 1);
    PlatInputState s = Read();
    EXPECT_EQ(s.padX, -PLAT_PAD_AXIS_MAX);
    EXPECT_EQ(s.padY, PLAT_PAD_AXIS_MAX);
    PlatMirrorPadStick(5000, 0); // clamped to the axis range
    PlatMirrorPadDir(PLAT_PAD_LEFT, 0);
    EXPECT_EQ(Read().padX, PLAT_PAD_AXIS_MAX);
}

TEST(PlatInputTables, PadAxesHaveAnEightyPercentDeadZone) {
    struct Case {
        int32_t raw, want;
    };
    const Case cases[] = {
        {0, 0},         {26213, 0},       {-26213, 0},     {26214, 1},   {-26214, -1},
        {32767, 1000},  {-32767, -1000},  {-32768, -1000}, {29490, 500}, {-29490, -500},
        {100000, 1000}, {-100000, -1000}, {1000, 0},       {-20000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatScalePadAxis(c.raw), c.want) << c.raw;
    }
}

TEST(PlatInputTables, SdlScancodesMapToTheKeyCodesTheGameReads) {
    // SDL scancodes are the USB usage ids.
    struct Case {
        int scancode, code;
    };
    const Case cases[] = {
        {82, 0xC8},  {81, 0xD0},  {80, 0xCB},  {79, 0xCD}, // arrows
        {40, 0x1C},  {88, 0x9C},                           // Enter, keypad Enter
        {44, 0x39},  {224, 0x1D}, {228, 0x9D},             // space, both controls
        {43, 0x0F},  {41, 0x01},                           // tab, escape
        {58, 0x3B},  {59, 0x3C},  {60, 0x3D},  {61, 0x3E}, // F1..F4
        {98, 0x52},  {89, 0x4F},  {90, 0x50},  {91, 0x51}, {92, 0x4B},
        {93, 0x4C},  {94, 0x4D},  {95, 0x47},  {96, 0x48}, {97, 0x49}, // keypad digits
        {74, 0xC7},  {77, 0xCF},  {75, 0xC9},  {78, 0xD1},             // home, end, page up/down
        {4, 0x1E},   {29, 0x2C},  {30, 0x02},  {39, 0x0B},             // a, z, 1, 0
        {226, 0x38}, {230, 0xB8},                                      // both alts
        {0, 0},      {1, 0},      {300, 0},    {511, 0},   {-1, 0},    // unknown
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatSdlKeyCode(c.scancode), c.code) << c.scancode;
    }
}

TEST(PlatInputTables, SdlButtonsComeInTheGamesOrder) {
    // SDL: 1 left, 2 middle, 3 right, 4 X1, 5 X2, then further ones.
    const int want[] = {-1, 0, 2, 1, 3, 4, 5, 6, 7, -1, -1};
    for (int b = 0; b < int(std::size(want)); ++b) {
        EXPECT_EQ(PlatSdlMouseButton(b), want[b]) << b;
    }
    // Controller: A B X Y, the shoulders, back, start, the stick clicks; the
    // d-pad as directions; guide and the rest are not read.
    const int pad[] = {0, 1, 2, 3, 6, -1, 7, 8, 9, 4, 5, 100, 101, 102, 103, -1, -1};
    for (int b = 0; b < int(std::size(pad)); ++b) {
        EXPECT_EQ(PlatSdlPadButton(b), pad[b]) << b;
    }
}

TEST_F(PlatInput, APointerWarpIsNoMotion) {
    PlatSdlMotion(100, 100, 4, -2);
    PlatInputNoteWarp(400, 300);
    PlatSdlMotion(400, 300, 300, 200); // the warp's own event
    PlatInputState s = Read();
    EXPECT_EQ(s.dx, 4);
    EXPECT_EQ(s.dy, -2);
    PlatInputNoteWarp(10, 10);
    PlatSdlMotion(105, 100, 5, 0);   // the player's, from before the warp
    PlatSdlMotion(10, 10, -95, -90); // the warp's own
    PlatSdlMotion(13, 9, 3, -1);
    PlatSdlMotion(10, 10, -3, 1); // back there later: the player's again
    s = Read();
    EXPECT_EQ(s.dx, 5);
    EXPECT_EQ(s.dy, 0);
}

TEST_F(PlatInput, AltEnterIsTheDisplayCommandNotAKey) {
    StartWith("0 keydown alt\n0 keydown return\n0 keyup return\n0 keydown kpenter\n"
              "0 keyup alt\n0 keyup kpenter\n1 keydown return\n");
    PlatSleep(1);
    auto got = Drain();
    ASSERT_EQ(got.size(), 2u);
    for (const PlatMsg& m : got) {
        EXPECT_EQ(m.type, PMSG_COMMAND);
        EXPECT_EQ(m.a, int32_t(PLAT_CMD_TOGGLE_DISPLAY));
    }
    PlatInputState s = Read();
    EXPECT_EQ(s.keys[0x9C], 0);
    EXPECT_EQ(s.keys[0x1C], PLAT_KEY_DOWN); // the second Return, without Alt
    EXPECT_EQ(s.keys[0x38], PLAT_KEY_DOWN); // Alt itself was pressed
    EXPECT_EQ(PlatMirrorKeyEvent(0x9C, 1, 1), 1);
    EXPECT_EQ(PlatMirrorKeyEvent(0x1C, 0, 1), 0); // a release is a key
    EXPECT_EQ(PlatMirrorKeyEvent(0x39, 1, 1), 0);
}

TEST(PlatInputTables, HeadlessKeyNamesAreTheGamesKeyCodes) {
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"up", 0xC8},      {"down", 0xD0},   {"left", 0xCB},     {"right", 0xCD},
        {"return", 0x1C},  {"enter", 0x1C},  {"kpenter", 0x9C},  {"space", 0x39},
        {"control", 0x1D}, {"ctrl", 0x1D},   {"lcontrol", 0x1D}, {"rcontrol", 0x9D},
        {"tab", 0x0F},     {"escape", 0x01}, {"esc", 0x01},      {"f1", 0x3B},
        {"f4", 0x3E},      {"f10", 0x44},    {"f11", 0x57},      {"f12", 0x58},
        {"kp0", 0x52},     {"kp1", 0x4F},    {"kp5", 0x4C},      {"kp9", 0x49},
        {"home", 0xC7},    {"end", 0xCF},    {"pageup", 0xC9},   {"pagedown", 0xD1},
        {"alt", 0x38},     {"shift", 0x2A},  {"a", 0x1E},        {"q", 0x10},
        {"m", 0x32},       {"1", 0x02},      {"0", 0x0B},        {"delete", 0xD3},
        {"f0", -1},        {"f13", -1},      {"f01", -1},        {"kp10", -1},
        {"Return", -1},    {"", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatHeadlessKeyCode(c.name), c.code) << c.name;
    }
}

TEST_F(PlatInput, HeadlessEventsMoveThePointerAndFillTheMirror) {
    StartWith("0 move 100 50\n0 buttondown middle\n0 wheel 2\n0 paddown 10\n0 paddown 11\n"
              "0 paddown right\n0 keydown kp7\n5 move 90 -100000\n5 wheel -1\n5 buttonup middle\n"
              "5 padup 10\n5 padup right\n5 keyup kp7\n");
    PlatSleep(1);
    Drain();
    int32_t x = 0, y = 0;
    ASSERT_EQ(PlatGetPointerPos(&x, &y), 1);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    PlatInputState s = Read();
    EXPECT_EQ(s.dx, 100);
    EXPECT_EQ(s.dy, 50);
    EXPECT_EQ(s.wheel, 2 * PLAT_WHEEL_NOTCH);
    EXPECT_NE(s.buttons[2], 0);
    EXPECT_NE(s.padButtons[9], 0); // pad button 10; 11 is past the ones read
    EXPECT_EQ(s.padX, PLAT_PAD_AXIS_MAX);
    EXPECT_EQ(s.keys[0x47], PLAT_KEY_DOWN);
    // A warp by the engine moves the pointer without motion.
    PlatSetPointerPos(0, 0);
    ASSERT_EQ(PlatGetPointerPos(&x, &y), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(PlatIsPointerShown(), 1);
    PlatShowPointer(0);
    EXPECT_EQ(PlatIsPointerShown(), 0);
    PlatSleep(5);
    Drain();
    ASSERT_EQ(PlatGetPointerPos(&x, &y), 1);
    EXPECT_EQ(x, 90);
    EXPECT_EQ(y, -100000); // far outside the window, as given
    s = Read();
    EXPECT_EQ(s.dx, 90);
    EXPECT_EQ(s.dy, -100000);
    EXPECT_EQ(s.wheel, -PLAT_WHEEL_NOTCH);
    EXPECT_EQ(s.buttons[2], 0);
    EXPECT_EQ(s.padButtons[9], 0);
    EXPECT_EQ(s.padX, 0);
    EXPECT_EQ(s.keys[0x47], 0);
}

namespace {

struct TickLog {
    std::vector<uint32_t> at;   // virtual time of each tick
    std::vector<uint8_t> enter; // the Return key as that tick read it
};
TickLog gTicks;

int RecordTick(void*) {
    PlatInputState s;
    PlatReadInput(&s);
    gTicks.at.push_back(PlatGetTime());
    gTicks.enter.push_back(s.keys[0x1C]);
    return 0;
}

} // namespace

TEST_F(PlatInput, HeadlessTicksFollowTheVirtualClockAfterTheEventsDueByThen) {
    // Ticks at 16, 32, 48; an event at a tick's time acts before that tick,
    // one a millisecond later after it.
    StartWith("16 keydown return\n16 keyup return\n33 keydown return\n33 keyup return\n");
    for (int run = 0; run < 2; ++run) {
        gTicks = {};
        if (run == 1) {
            StartWith("16 keydown return\n16 keyup return\n33 keydown return\n33 keyup return\n");
        }
        uint32_t start = PlatGetTime();
        ASSERT_EQ(PlatStartTicker(16, RecordTick, nullptr), 1);
        PlatSleep(15);
        EXPECT_TRUE(gTicks.at.empty());
        PlatSleep(15); // to 30: the tick at 16
        PlatSleep(3);  // to 33: the tick at 32, before the event at 33
        PlatSleep(30); // to 63: the tick at 48
        PlatStopTicker();
        PlatSleep(100);
        ASSERT_EQ(gTicks.at.size(), 3u) << run;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(gTicks.at[i] - start, 16u * (i + 1)) << run;
        }
        EXPECT_EQ(gTicks.enter, (std::vector<uint8_t>{PLAT_KEY_DOWN, 0, PLAT_KEY_DOWN})) << run;
    }
}

TEST_F(PlatInput, HeadlessInputSetLaterReplacesTheEventsToComeCountedFromNow) {
    // The file's second event is replaced before it is due; the new events
    // count from the time they are set, and a malformed line is skipped.
    StartWith("0 keydown a\n50 keydown b\n");
    PlatSleep(10);
    Drain();
    EXPECT_EQ(Read().keys[0x1E], PLAT_KEY_DOWN); // a
    PlatHeadlessSetInput("5 keyup a\n5 bogus\n20 keydown c\n# comment\n20 close\n");
    PlatSleep(10); // to 20: the keyup at 15
    Drain();
    PlatInputState s = Read();
    EXPECT_EQ(s.keys[0x1E], 0);
    EXPECT_EQ(s.keys[0x2E], 0); // c not yet
    PlatSleep(40);              // to 60: past the file's b at 50
    std::vector<PlatMsg> msgs = Drain();
    s = Read();
    EXPECT_EQ(s.keys[0x2E], PLAT_KEY_DOWN); // c at 30
    EXPECT_EQ(s.keys[0x30], 0);             // the file's b never came
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].type, PMSG_CLOSE);
}

TEST_F(PlatInput, TheSdlTickerRunsOnItsOwnThreadUntilStopped) {
    PlatShutdown();
    setenv("TESSIVON_PLATFORM", "sdl", 1);
    PlatInit();
    static std::atomic<int> ticks{0};
    static std::atomic<bool> onOtherThread{false};
    static std::thread::id mainId;
    ticks = 0;
    mainId = std::this_thread::get_id();
    auto tick = [](void*) {
        if (std::this_thread::get_id() != mainId) {
            onOtherThread = true;
        }
        ++ticks;
        return 0;
    };
    ASSERT_EQ(PlatStartTicker(1, tick, nullptr), 1);
    // A second start replaces the first.
    ASSERT_EQ(PlatStartTicker(1, tick, nullptr), 1);
    for (int i = 0; i < 5000 && ticks < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    PlatStopTicker();
    int seen = ticks;
    EXPECT_GE(seen, 3);
    EXPECT_TRUE(onOtherThread);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks, seen); // stopped means stopped
    PlatShutdown();
    setenv("TESSIVON_PLATFORM", "headless", 1);
}

// An exit while the sdl ticker runs (a library that calls exit, say), from
// the main thread or inside a tick, ends with the status it was given: the
// ticker's thread is stopped before the static objects go, instead of its
// joinable thread object ending the program through std::terminate.
TEST_F(PlatInput, AnExitWhileTheSdlTickerRunsKeepsItsStatus) {
    static std::atomic<int> ticked{0};
    struct Case {
        const char* name;
        int (*tick)(void*);
    } cases[] = {
        {"from the main thread",
         [](void*) {
             ticked = 1;
             return 0;
         }},
        {"inside a tick", [](void*) -> int { exit(4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                PlatShutdown();
                setenv("TESSIVON_PLATFORM", "sdl", 1);
                PlatInit();
                ticked = 0;
                PlatStartTicker(1, c.tick, nullptr);
                // The main thread exits once a tick ran (the second case's
                // tick exits first); the bound only guards against a hang.
                for (int i = 0; i < 10000 && !ticked; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                exit(ticked ? 4 : 5);
            },
            ::testing::ExitedWithCode(4), "");
    }
}

namespace {

// The resting ticker's log, guarded for the waiting test.
struct RestLog {
    std::mutex lock;
    std::condition_variable ticked;
    int ticks = 0;
    int changeInTick = 0; // this tick changes the mirror after its read
};
RestLog gRest;

// Reads the mirror and always asks to rest.
int RestingTick(void*) {
    PlatInputState s;
    PlatReadInput(&s);
    std::lock_guard<std::mutex> hold(gRest.lock);
    ++gRest.ticks;
    if (gRest.ticks == gRest.changeInTick) {
        PlatMirrorKey(0x1E, 1); // an event between the read and the rest
    }
    gRest.ticked.notify_all();
    return 1;
}

// Waits until the ticker has ticked n times in all. False after a minute
// without it: a lost wake-up (the ticker sleeps for good).
bool WaitForTicks(int n) {
    std::unique_lock<std::mutex> hold(gRest.lock);
    return gRest.ticked.wait_for(hold, std::chrono::minutes(1), [n] { return gRest.ticks >= n; });
}

int RestTicks() {
    std::lock_guard<std::mutex> hold(gRest.lock);
    return gRest.ticks;
}

} // namespace

TEST_F(PlatInput, TheSdlTickerRestsUntilTheMirrorChangesAndMissesNoChange) {
    PlatShutdown();
    setenv("TESSIVON_PLATFORM", "sdl", 1);
    PlatInit();
    {
        std::lock_guard<std::mutex> hold(gRest.lock);
        gRest.ticks = 0;
        gRest.changeInTick = 1;
    }
    ASSERT_EQ(PlatStartTicker(1, RestingTick, nullptr), 1);
    // The first tick asks to rest, but the mirror changed after it read it:
    // the change is still taken by a next tick.
    ASSERT_TRUE(WaitForTicks(2));
    // The second read the mirror as it is: it rests until a change.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(RestTicks(), 2);
    PlatMirrorKey(0x1E, 0);
    ASSERT_TRUE(WaitForTicks(3));
    // A stop ends a resting ticker.
    PlatStopTicker();
    PlatMirrorKey(0x1E, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(RestTicks(), 3);
    PlatShutdown();
    setenv("TESSIVON_PLATFORM", "headless", 1);
}
