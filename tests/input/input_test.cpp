// The per-frame snapshots and their sampling: what a frame reads after the
// devices did something and the ticker ticked (driven here one tick at a time
// on the headless backend's device mirror).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>
#include <thread>

#include "base/cfg.h"
#include "input/input.h"
#include "platform/plat.h"
#include "platform/plat_clock.h"
#include "platform/plat_input.h"
#include "platform/plat_input_impl.h"
#include "platform/plat_test_util.h"
#include "platform/plat_window.h"
#include "base/base_blocks.h"
#include "input/input_blocks.h"

namespace {

constexpr uint32_t kBitUp = 1u << 0;
constexpr uint32_t kBitReturn = 1u << 4;
constexpr uint32_t kBitLeft = 1u << PAD_BIT_LEFT;
constexpr uint32_t kBitRight = 1u << PAD_BIT_RIGHT;

struct Frame {
    InputSnapshot keys{};
    MouseSnapshot mouse{};
    InputSnapshot pad{};
};

class InputTest : public testing::Test {
  protected:
    void SetUp() override {
        RestartHeadless();
        gSettings.EnableJoyPad = 1;
        ASSERT_EQ(InitInput(1, WND_MAIN), 1);
        SetInputNoWheel(0);
    }
    void TearDown() override {
        ReleaseInput();
        gInputAccum.swapButtons = 0;
        gSettings.EnableJoyPad = 0;
        PlatShutdown();
    }
    void Tick() { InputTimerProc(nullptr); }
    void Read(int owned = 1) {
        ASSERT_EQ(ReadInputState(&gKeyMap, &f.keys, &f.mouse, &f.pad, owned), 1);
    }
    Frame f;
};

} // namespace

TEST_F(InputTest, APressWithinOneBufferIsPressedThenReleased) {
    PlatMirrorKey(0x1C, 1);
    PlatMirrorKey(0x1C, 0);
    PlatMirrorButton(0, 1);
    PlatMirrorButton(0, 0);
    PlatMirrorPadButton(0, 1);
    PlatMirrorPadButton(0, 0);
    Tick();
    Tick(); // a second tick of the same buffer: the press is ORed in already
    Read();
    EXPECT_EQ(f.keys.cur, kBitReturn);
    EXPECT_EQ(f.keys.pressed, kBitReturn);
    EXPECT_EQ(f.mouse.pressed, 1u);
    EXPECT_EQ(f.pad.pressed, 1u << PAD_BIT_BUTTON0);
    Tick();
    Read();
    EXPECT_EQ(f.keys.cur, 0u);
    EXPECT_EQ(f.keys.pressed, 0u);
    EXPECT_EQ(f.keys.released, kBitReturn);
    EXPECT_EQ(f.mouse.released, 1u);
    EXPECT_EQ(f.pad.released, 1u << PAD_BIT_BUTTON0);
}

TEST_F(InputTest, AReReadBeforeTheNextTickRepeatsTheKeysButNotTheMotion) {
    PlatMirrorKey(0xC8, 1);
    PlatMirrorButton(1, 1);
    PlatMirrorMotion(7, -5);
    PlatMirrorWheel(2 * PLAT_WHEEL_NOTCH);
    Tick();
    Read();
    EXPECT_EQ(f.keys.pressed, kBitUp);
    EXPECT_EQ(f.mouse.dx, 7);
    EXPECT_EQ(f.mouse.dy, -5);
    EXPECT_EQ(f.mouse.wheel, 2 * PLAT_WHEEL_NOTCH);
    Read(); // no tick in between: the same buffer again
    EXPECT_EQ(f.keys.cur, kBitUp);
    EXPECT_EQ(f.keys.pressed, 0u);
    EXPECT_EQ(f.keys.released, 0u);
    EXPECT_EQ(f.mouse.buttons, 2u);
    EXPECT_EQ(f.mouse.pressed, 0u);
    EXPECT_EQ(f.mouse.dx, 0);
    EXPECT_EQ(f.mouse.dy, 0);
    EXPECT_EQ(f.mouse.wheel, 0);
    // The next buffer starts empty and sums only what came after.
    PlatMirrorMotion(1, 1);
    Tick();
    Tick();
    Read();
    EXPECT_EQ(f.mouse.dx, 1);
    EXPECT_EQ(f.keys.cur, kBitUp); // still held
}

TEST_F(InputTest, EveryKeyOfTheMapSetsItsBitAndKeypadEnterIsEnter) {
    for (int bit = 0; bit < KEY_MAP_SIZE; ++bit) {
        PlatMirrorKey(gKeyMap.code[bit], 1);
        Tick();
        Read();
        EXPECT_EQ(f.keys.cur, 1u << bit) << bit;
        PlatMirrorKey(gKeyMap.code[bit], 0);
        Tick();
        Read();
        EXPECT_EQ(f.keys.released, 1u << bit) << bit;
    }
    PlatMirrorKey(KEY_CODE_NUMPADENTER, 1);
    Tick();
    Read();
    EXPECT_EQ(f.keys.cur, kBitReturn);
    EXPECT_EQ(f.keys.pressed, kBitReturn);
    // Keys outside the map set nothing.
    PlatMirrorKey(0x1E, 1);
    Tick();
    Read();
    EXPECT_EQ(f.keys.cur, kBitReturn);
}

TEST_F(InputTest, MouseButtonsComeInTheirBitsAndSwappedButtonsKeepThePrimaryInBitZero) {
    struct Case {
        int swap;
        int button;
        uint16_t bits;
    };
    const Case cases[] = {
        {0, 0, 0x01}, {0, 1, 0x02}, {0, 2, 0x04}, {0, 3, 0x08}, {0, 7, 0x80},
        {0, 8, 0x00}, {1, 0, 0x02}, {1, 1, 0x01}, {1, 2, 0x04}, {1, 4, 0x10},
    };
    for (const Case& c : cases) {
        gInputAccum.swapButtons = c.swap;
        PlatMirrorButton(c.button, 1);
        Tick();
        Read();
        EXPECT_EQ(f.mouse.buttons, c.bits) << c.swap << " " << c.button;
        EXPECT_EQ(f.mouse.pressed, c.bits) << c.swap << " " << c.button;
        PlatMirrorButton(c.button, 0);
        Tick();
        Read();
        EXPECT_EQ(f.mouse.buttons, 0u);
    }
}

TEST_F(InputTest, APadOffCentreAtStartReportsNoLeftOrRightUntilItsXReadsZero) {
    PlatMirrorPadDir(PLAT_PAD_LEFT, 1);
    PlatMirrorPadDir(PLAT_PAD_UP, 1);
    Tick();
    Read();
    EXPECT_EQ(f.pad.cur, kBitUp); // Y is read; X is not
    PlatMirrorPadDir(PLAT_PAD_LEFT, 0);
    PlatMirrorPadDir(PLAT_PAD_RIGHT, 1);
    Tick();
    Read();
    EXPECT_EQ(f.pad.cur, kBitUp);
    PlatMirrorPadDir(PLAT_PAD_RIGHT, 0);
    Tick();
    Read(); // X reads 0 once
    PlatMirrorPadDir(PLAT_PAD_LEFT, 1);
    Tick();
    Read();
    EXPECT_EQ(f.pad.cur, kBitUp | kBitLeft);
    EXPECT_EQ(f.pad.pressed, kBitLeft);
}

TEST_F(InputTest, APadCentredAtStartReportsItsDirectionsAtOnce) {
    Tick();
    Read();
    PlatMirrorPadStick(1000, 0);
    Tick();
    Read();
    EXPECT_EQ(f.pad.cur, kBitRight);
}

TEST_F(InputTest, WithEnableJoyPadZeroThePadSnapshotIsEmpty) {
    gSettings.EnableJoyPad = 0;
    Read(); // the ticker follows the setting as the frames read it
    PlatMirrorPadButton(3, 1);
    PlatMirrorPadDir(PLAT_PAD_DOWN, 1);
    Tick();
    Read();
    EXPECT_EQ(f.pad.cur, 0u);
    EXPECT_EQ(f.pad.pressed, 0u);
    gSettings.EnableJoyPad = 1;
    Read();
    Tick();
    Read();
    EXPECT_EQ(f.pad.cur, (1u << PAD_BIT_DOWN) | (1u << (PAD_BIT_BUTTON0 + 3)));
}

TEST_F(InputTest, WithoutTheCursorButtonsReadNothingAndMotionRepeats) {
    PlatMirrorMotion(4, 6);
    PlatMirrorWheel(-PLAT_WHEEL_NOTCH);
    PlatMirrorButton(0, 1);
    Tick();
    Read();
    ASSERT_EQ(f.mouse.buttons, 1u);
    PlatMirrorMotion(50, 50);
    Tick();
    Tick();
    Read(0);
    EXPECT_EQ(f.mouse.buttons, 0u);
    EXPECT_EQ(f.mouse.pressed, 0u);
    EXPECT_EQ(f.mouse.released, 0u);
    EXPECT_EQ(f.mouse.dx, 4);
    EXPECT_EQ(f.mouse.dy, 6);
    EXPECT_EQ(f.mouse.wheel, -PLAT_WHEEL_NOTCH);
}

TEST_F(InputTest, TheWheelOptionZeroesTheWheel) {
    SetInputNoWheel(1);
    PlatMirrorWheel(3 * PLAT_WHEEL_NOTCH);
    PlatMirrorMotion(2, 0);
    Tick();
    Read();
    EXPECT_EQ(f.mouse.wheel, 0);
    EXPECT_EQ(f.mouse.dx, 2);
}

TEST_F(InputTest, AnUnpluggedPadReleasesWhatWasDownAndAPluggedOneIsRead) {
    PlatMirrorPadButton(1, 1);
    PlatMirrorPadDir(PLAT_PAD_UP, 1);
    Tick();
    Read();
    ASSERT_EQ(f.pad.cur, kBitUp | (1u << (PAD_BIT_BUTTON0 + 1)));
    PlatMirrorPadPresent(0);
    Tick();
    Read();
    EXPECT_EQ(f.pad.cur, 0u);
    EXPECT_EQ(f.pad.released, kBitUp | (1u << (PAD_BIT_BUTTON0 + 1)));
    PlatMirrorPadButton(1, 1); // a gone pad's events change nothing
    Tick();
    Read();
    EXPECT_EQ(f.pad.cur, 0u);
    EXPECT_EQ(f.pad.released, 0u);
    // Plugged again while its stick is pushed left: off centre, as at start.
    PlatMirrorPadPresent(1);
    PlatMirrorPadStick(-1000, 0);
    Tick();
    Read();
    EXPECT_EQ(f.pad.cur, 0u);
    PlatMirrorPadStick(0, 0);
    PlatMirrorPadButton(9, 1);
    Tick();
    Read();
    EXPECT_EQ(f.pad.cur, 1u << (PAD_BIT_BUTTON0 + 9));
}

TEST_F(InputTest, ClearingDiscardsWhatWasGathered) {
    PlatMirrorKey(0x39, 1);
    PlatMirrorKey(0x39, 0);
    PlatMirrorMotion(9, 9);
    Tick();
    ClearInputState();
    Read();
    EXPECT_EQ(f.keys.cur, 0u);
    EXPECT_EQ(f.mouse.dx, 0);
    // A key still held is read again from the next tick on.
    PlatMirrorKey(0x39, 1);
    ClearInputState();
    Tick();
    Read();
    EXPECT_EQ(f.keys.pressed, 1u << 5);
}

namespace {

// What a frame read, as one string, to compare whole plays.
std::string DescribeFrame(const Frame& f) {
    char text[160];
    snprintf(text, sizeof text, "keys %x/%x/%x mouse %d,%d,%d %x/%x/%x pad %x/%x/%x", f.keys.cur,
             f.keys.pressed, f.keys.released, f.mouse.dx, f.mouse.dy, f.mouse.wheel,
             f.mouse.buttons, f.mouse.pressed, f.mouse.released, f.pad.cur, f.pad.pressed,
             f.pad.released);
    return text;
}

// Plays steps on input started afresh: device changes (k Return, b the left
// button, j pad button 0, p the pad plugged, each + down or - up; m motion, w
// a wheel notch, s+ the stick right, s- left and s0 centred; e0 and e1 the pad
// setting), T a tick, R a frame, C a frame that clears the buffers. With
// resting set, the ticks from one that allowed a rest up to the next device
// change or clear are left out, as the sdl ticker leaves them; skipped
// counts them.
std::vector<std::string> PlayInput(const char* steps, bool resting, int* skipped) {
    ReleaseInput();
    EXPECT_EQ(InitInput(1, WND_MAIN), 1);
    StartInputTimer();
    PlatStopTicker(); // the steps tick by hand
    PlatResetMirror();
    Frame f;
    std::vector<std::string> frames;
    bool rests = false;
    std::istringstream in(steps);
    for (std::string step; in >> step;) {
        const bool down = step.size() > 1 && step[1] == '+';
        if (step == "T") {
            if (resting && rests) {
                ++*skipped;
            } else {
                rests = InputTimerProc(nullptr) == 1;
            }
            continue;
        }
        if (step == "R" || step == "C") {
            if (step == "C") {
                ClearInputState();
                rests = false; // the clear wakes the ticker
            }
            EXPECT_EQ(ReadInputState(&gKeyMap, &f.keys, &f.mouse, &f.pad, 1), 1);
            frames.push_back(DescribeFrame(f));
            continue;
        }
        if (step[0] == 'e') {
            gSettings.EnableJoyPad = step[1] == '1';
            continue; // a setting, not a device: no wake-up
        }
        rests = false; // every device change wakes the ticker
        switch (step[0]) {
        case 'k':
            PlatMirrorKey(0x1C, down);
            break;
        case 'b':
            PlatMirrorButton(0, down);
            break;
        case 'j':
            PlatMirrorPadButton(0, down);
            break;
        case 'p':
            PlatMirrorPadPresent(down);
            break;
        case 'm':
            PlatMirrorMotion(3, -2);
            break;
        case 'w':
            PlatMirrorWheel(PLAT_WHEEL_NOTCH);
            break;
        case 's':
            PlatMirrorPadStick(
                step[1] == '+' ? PLAT_PAD_AXIS_MAX : (step[1] == '-' ? -PLAT_PAD_AXIS_MAX : 0), 0);
            break;
        default:
            ADD_FAILURE() << "unknown step " << step;
        }
    }
    return frames;
}

} // namespace

TEST_F(InputTest, ATickerThatRestsWhereTheTickAllowsItGivesEveryFrameTheSameInput) {
    // Each play twice: every tick run, and the ticks after one that allowed a
    // rest left out until a device changes. The frames must not tell them apart.
    const char* plays[] = {
        "T R T T R R T R",
        "k+ T R T R k- T R T T R T R T R",
        "k+ k- T T R T R R T T R",
        "k+ T k- R T T R T R T R",
        "k+ T k- T T T R T R",
        "m T R T R T R R m m T T R",
        "w T T R T R T R",
        "b+ T R b- T T R T T R T R",
        "b+ b- R T R T T R",
        "p+ T R T T R j+ T R j- T R T T R p- T R T T R",
        "p+ j+ T p- T R T R",
        "p+ s+ T R s0 T R T T R T R",
        "p+ T R e0 T R j+ T R j- T T R e1 T R",
        "k+ T C T R k- T R C T R T R",
        "T C T R C R T T R",
        "p+ T R T C T R T R p- T C T R",
        "p+ T T C R T R T R s- T R",
        "p+ T R C T R s- T R s0 T R",
    };
    int skipped = 0;
    for (const char* play : plays) {
        int none = 0;
        EXPECT_EQ(PlayInput(play, true, &skipped), PlayInput(play, false, &none)) << play;
    }
    EXPECT_GT(skipped, 10); // the plays do rest
}

TEST(InputLifecycle, WithoutSetUpNothingIsReadAndReleasingIsSafe) {
    RestartHeadless();
    ReleaseInput();
    InputSnapshot keys{}, pad{};
    MouseSnapshot mouse{};
    EXPECT_EQ(ReadInputState(&gKeyMap, &keys, &mouse, &pad, 1), 0);
    ClearInputState();
    InputTimerProc(nullptr); // a tick after release does nothing
    ReleaseInput();
    PlatShutdown();
}

namespace {

std::string WriteInput(const TempDir& dir, const std::string& text) {
    std::string p = dir / "input.txt";
    WriteFile(p, text);
    return p;
}

// Frames of a loop that reads input every 15 virtual ms; the key bits each saw.
std::vector<InputSnapshot> RunFrames(int frames) {
    std::vector<InputSnapshot> seen;
    InputSnapshot keys{}, pad{};
    MouseSnapshot mouse{};
    for (int i = 0; i < frames; ++i) {
        ReadInputState(&gKeyMap, &keys, &mouse, &pad, 1);
        seen.push_back(keys);
        PlatMsg m;
        while (PlatPeekMessage(&m)) {
        }
        PlatSleep(15);
        while (PlatPeekMessage(&m)) {
        }
    }
    return seen;
}

} // namespace

TEST(InputHeadless, TheTimerTicksOnTheVirtualClockAndRunsRepeat) {
    TempDir dir;
    // A tap shorter than a tick, one at a tick's time, a held key.
    std::string input = WriteInput(dir, "20 keydown space\n21 keyup space\n"
                                        "48 keydown kpenter\n49 keyup kpenter\n"
                                        "70 keydown up\n130 keyup up\n");
    std::vector<InputSnapshot> runs[2];
    for (auto& run : runs) {
        RestartHeadless({{"TESSIVON_INPUT", input.c_str()}});
        ASSERT_EQ(InitInput(1, WND_MAIN), 1);
        StartInputTimer();
        run = RunFrames(12);
        ReleaseInput();
        PlatShutdown();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    uint32_t pressedSpace = 0, pressedReturn = 0, pressedUp = 0, releasedUp = 0;
    for (size_t i = 0; i < runs[0].size(); ++i) {
        EXPECT_EQ(runs[0][i].cur, runs[1][i].cur) << i;
        EXPECT_EQ(runs[0][i].pressed, runs[1][i].pressed) << i;
        if (runs[0][i].pressed & (1u << 5)) {
            ++pressedSpace;
        }
        if (runs[0][i].pressed & kBitReturn) {
            ++pressedReturn;
        }
        if (runs[0][i].pressed & kBitUp) {
            ++pressedUp;
        }
        if (runs[0][i].released & kBitUp) {
            ++releasedUp;
        }
    }
    EXPECT_EQ(pressedSpace, 1u);
    EXPECT_EQ(pressedReturn, 1u);
    EXPECT_EQ(pressedUp, 1u);
    EXPECT_EQ(releasedUp, 1u);
}

namespace {

std::atomic<int> gSlowTickEntered;

// A tick that takes its time before it reads the devices.
int SlowTick(void*) {
    gSlowTickEntered = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return InputTimerProc(nullptr);
}

// Runs fn on a thread of its own; fails the whole test program when fn has
// not returned after 10 s (a deadlock cannot be recovered from).
template <typename Fn> void RunOrAbort(const char* what, Fn fn) {
    std::atomic<int> done{0};
    std::thread worker([&] {
        fn();
        done = 1;
    });
    for (int i = 0; i < 10000 && !done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!done) {
        fprintf(stderr, "%s did not return: deadlock\n", what);
        std::_Exit(1);
    }
    worker.join();
}

class InputThreadTest : public testing::Test {
  protected:
    void SetUp() override {
        PlatShutdown();
        setenv("TESSIVON_PLATFORM", "sdl", 1); // the ticker is a thread
        PlatInit();
        gSettings.EnableJoyPad = 1;
        ASSERT_EQ(InitInput(1, WND_MAIN), 1);
    }
    void TearDown() override {
        ReleaseInput();
        PlatShutdown();
        setenv("TESSIVON_PLATFORM", "headless", 1);
        gSettings.EnableJoyPad = 0;
    }
};

} // namespace

TEST_F(InputThreadTest, ReleasingWhileATickRunsDoesNotDeadlock) {
    gSlowTickEntered = 0;
    ASSERT_EQ(PlatStartTicker(1, SlowTick, nullptr), 1);
    while (!gSlowTickEntered) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The tick now sleeps, then takes the input lock.
    RunOrAbort("ReleaseInput", [] { ReleaseInput(); });
    InputSnapshot keys{}, pad{};
    MouseSnapshot mouse{};
    EXPECT_EQ(ReadInputState(&gKeyMap, &keys, &mouse, &pad, 1), 0);
}

TEST_F(InputThreadTest, TheTimerThreadAndTheFramesShareTheBuffersSafely) {
    StartInputTimer();
    ASSERT_EQ(gInputAccum.running, 1);
    InputSnapshot keys{}, pad{};
    MouseSnapshot mouse{};
    // Hold Enter and move until a frame has seen both; frames read, clear and
    // read again meanwhile, as the frame loop does.
    PlatMirrorKey(0x1C, 1);
    PlatMirrorPadButton(0, 1);
    int32_t moved = 0;
    for (int i = 0; i < 10000 && !((keys.cur & kBitReturn) && moved > 0); ++i) {
        PlatMirrorMotion(1, 0);
        ReadInputState(&gKeyMap, &keys, &mouse, &pad, 1);
        moved += mouse.dx;
        if (i % 7 == 3) {
            ClearInputState();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(keys.cur & kBitReturn);
    EXPECT_GT(moved, 0);
    RunOrAbort("ReleaseInput", [] { ReleaseInput(); });
}

namespace {

int gActive = 1;

int32_t ActivationProc(const PlatMsg& msg) {
    if (msg.type == PMSG_ACTIVATE) {
        gActive = msg.a != 0 && msg.b == 0;
    }
    return 0;
}

void PumpAll() {
    PlatMsg m;
    while (PlatPeekMessage(&m)) {
        PlatDispatchMessage(m);
    }
}

// Runs a frame loop as the shell does (15 ms frames; inactive frames release
// what was held and discard what the timer gathered) with these events, and
// counts how often each key bit was reported pressed and released.
struct Counts {
    int pressed[KEY_MAP_SIZE] = {};
    int released[KEY_MAP_SIZE] = {};
};
Counts RunShellLikeLoop(const std::string& events, int frames) {
    TempDir dir;
    std::string input = WriteInput(dir, events);
    RestartHeadless({{"TESSIVON_INPUT", input.c_str()}});
    PlatWindowDesc desc = {"t", 800, 600, 0, 0, 0};
    EXPECT_EQ(PlatCreateWindow(desc, ActivationProc), 1);
    gActive = 1;
    gKeyInput = {};
    EXPECT_EQ(InitInput(1, WND_MAIN), 1);
    StartInputTimer();
    Counts counts;
    for (int i = 0; i < frames; ++i) {
        if (gActive) {
            ReadInputState(&gKeyMap, &gKeyInput, &gMouseInput, &gPadInput, 1);
        } else {
            ReleaseHeldInput();
            ClearInputState();
        }
        for (int bit = 0; bit < KEY_MAP_SIZE; ++bit) {
            counts.pressed[bit] += (gKeyInput.pressed >> bit) & 1;
            counts.released[bit] += (gKeyInput.released >> bit) & 1;
        }
        PumpAll();
        PlatSleep(15);
        PumpAll();
    }
    ReleaseInput();
    PlatShutdown();
    return counts;
}

} // namespace

TEST(InputHeadless, WhileMinimisedNothingIsPressedAndNoPressIsLostOnReturn) {
    constexpr int kSpace = 5, kReturn = 4, kUp = 0;
    // A tap while minimised is not the game's.
    Counts c = RunShellLikeLoop("0 minimise\n20 keydown space\n40 keyup space\n60 restore\n", 12);
    EXPECT_EQ(c.pressed[kSpace], 0);
    // A key held across the return is pressed once, after it.
    c = RunShellLikeLoop("0 minimise\n20 keydown return\n60 restore\n100 keyup return\n", 12);
    EXPECT_EQ(c.pressed[kReturn], 1);
    EXPECT_EQ(c.released[kReturn], 1);
    // A tap that comes with the return is seen once.
    c = RunShellLikeLoop("0 minimise\n60 restore\n60 keydown space\n61 keyup space\n", 12);
    EXPECT_EQ(c.pressed[kSpace], 1);
    // A key held as the window goes is released once and pressed once again
    // when it comes back still held.
    c = RunShellLikeLoop("0 keydown up\n40 minimise\n80 restore\n", 12);
    EXPECT_EQ(c.pressed[kUp], 2);
    EXPECT_EQ(c.released[kUp], 1);
}
