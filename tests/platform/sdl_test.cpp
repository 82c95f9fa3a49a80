// The sdl backend where no real display is needed: SDL's offscreen video
// driver, and a driver that cannot start (as on a machine without a display).
#include "platform/plat_clock.h"
#include "platform/plat_dialog.h"
#include "platform/plat_window.h"
#include "plat_test_util.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Message types Proc has received, in order; Start clears it, so each test sees only its own
// messages.
std::vector<uint32_t> gSeen;

// Records every dispatched message's type and reports it handled by returning 0.
int32_t Proc(const PlatMsg& msg) {
    gSeen.push_back(msg.type);
    return 0;
}

struct Sdl : ::testing::Test {
    void Start(const char* driver) {
        // Any earlier backend is shut down before the environment changes, so the PlatInit below
        // starts again with the sdl backend and the named SDL video driver.
        PlatShutdown();
        setenv("TESSIVON_PLATFORM", "sdl", 1);
        setenv("SDL_VIDEODRIVER", driver, 1);
        PlatInit();
        gSeen.clear();
    }
    void TearDown() override {
        PlatShutdown();
        unsetenv("SDL_VIDEODRIVER");
        // Puts the headless backend back, so that later tests in the same process do not start
        // sdl.
        setenv("TESSIVON_PLATFORM", "headless", 1);
    }
};

} // namespace

TEST_F(Sdl, WithoutADisplayTheWindowFailsAndBoxesStillPrint) {
    Start("no-such-driver");
    EXPECT_EQ(PlatGetBackend(), PLAT_BACKEND_SDL);
    ::testing::internal::CaptureStderr();
    // The depth starts at 0, so the EXPECT_GT at the end shows that PlatGetDesktop filled it in
    // even though no driver could start.
    int w = 0, h = 0, d = 0;
    PlatGetDesktop(&w, &h, &d);
    PlatWindowDesc desc = {"t", 800, 600, 10, 10, 0};
    // Window creation fails and leaves no window, yet the message box still answers PLAT_IDOK and
    // writes its caption and text to standard error.
    EXPECT_EQ(PlatCreateWindow(desc, Proc), 0);
    EXPECT_EQ(PlatHasWindow(), 0);
    EXPECT_EQ(PlatMessageBox(0, "text\n", "caption", PLAT_MB_ICONHAND), PLAT_IDOK);
    PlatEnableTextInput(1);
    PlatMsg m;
    EXPECT_EQ(PlatPeekMessage(&m), 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("messagebox: caption: text\n"), std::string::npos) << err;
    EXPECT_GT(d, 0);
}

TEST_F(Sdl, AFallbackDriverThatShowsNothingIsNoDisplay) {
    Start("");
    // SDL now picks its own driver; DISPLAY and WAYLAND_DISPLAY point at nothing, so X and Wayland
    // cannot be what it falls back to.
    unsetenv("SDL_VIDEODRIVER");
    setenv("DISPLAY", ":9999", 1); // no X server there
    setenv("WAYLAND_DISPLAY", "tessivon-no-such-wayland", 1);
    ::testing::internal::CaptureStderr();
    PlatWindowDesc desc = {"t", 800, 600, 0, 0, 0};
    int made = PlatCreateWindow(desc, Proc);
    std::string err = ::testing::internal::GetCapturedStderr();
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // A window made anyway means another usable display exists here, so the test is skipped rather
    // than failed.
    if (made) {
        PlatDestroyWindow();
        GTEST_SKIP() << "this machine has a display SDL can use without X or Wayland";
    }
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
}

TEST_F(Sdl, RealClockMoves) {
    Start("no-such-driver");
    uint32_t t0 = PlatGetTime();
    PlatSleep(20);
    uint32_t t1 = PlatGetTime();
    // The unsigned difference stays right across a wrap of the millisecond counter; the upper
    // bound rejects a clock that races ahead.
    EXPECT_GE(t1 - t0, 20u);
    EXPECT_LT(t1 - t0, 2000u);
    EXPECT_GT(PlatGetCalendarTime(), 1700000000);
}

TEST_F(Sdl, OffscreenWindowLifecycle) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the GL libraries SDL loads for its offscreen driver leak under LeakSanitizer";
#endif
    Start("offscreen");
    PlatWindowDesc desc = {"\x83\x65\x83\x58\x83\x67", 800, 600, 20, 30, 0};
    if (!PlatCreateWindow(desc, Proc)) {
        GTEST_SKIP() << "SDL has no offscreen video driver here";
    }
    PlatShowWindow();
    PlatSetWindowTitle("\x83\x65");
    PlatEnableTextInput(1);
    PlatEnableTextInput(0);
    EXPECT_EQ(PlatIsMinimised(), 0);
    // One switch to mode 1 and one back to windowed at (20, 30): each queues a PMSG_DISPLAYCHANGE,
    // hence exactly 2 below.
    PlatSetWindowMode(1, 0, 0);
    PlatSetWindowMode(0, 20, 30);
    PlatRaiseWindow();
    PlatMsg m;
    int displayChanges = 0;
    while (PlatPeekMessage(&m)) {
        if (m.type == PMSG_DISPLAYCHANGE) {
            ++displayChanges;
        }
        PlatDispatchMessage(m);
    }
    EXPECT_EQ(displayChanges, 2);
    // PMSG_DESTROY must be the last message that reaches Proc.
    PlatDestroyWindow();
    ASSERT_FALSE(gSeen.empty());
    EXPECT_EQ(gSeen.back(), uint32_t(PMSG_DESTROY));
    EXPECT_EQ(PlatHasWindow(), 0);
}

// The window system is pumped at most once a millisecond: events that come
// between two pumps close together are neither lost nor reordered, they wait
// for the next pump.
TEST_F(Sdl, EventsBetweenTwoCloselyTimedPumpsComeWithTheNextPump) {
    Start("dummy");
    PlatWindowDesc desc = {"\x83\x65", 800, 600, 20, 30, 0};
    if (!PlatCreateWindow(desc, Proc)) {
        GTEST_SKIP() << "SDL has no dummy video driver here";
    }
    PlatShowWindow();
    PlatMsg m;
    while (PlatPeekMessage(&m)) {
        PlatDispatchMessage(m);
    }
    // A pump has just run; the session's two quit requests come before the
    // next one is due.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    std::vector<uint32_t> got;
    uint32_t start = PlatGetTime();
    // Waits up to 2000 ms, sleeping 1 ms after each empty peek so that the next pump falls due;
    // each SDL_QUIT must come out as its own PMSG_END, and other messages are passed over.
    while (got.size() < 2 && PlatGetTime() - start < 2000) {
        if (!PlatPeekMessage(&m)) {
            PlatSleep(1);
            continue;
        }
        if (m.type == PMSG_END) {
            got.push_back(m.type);
        }
    }
    EXPECT_EQ(got, (std::vector<uint32_t>{PMSG_END, PMSG_END}));
    PlatDestroyWindow();
}
