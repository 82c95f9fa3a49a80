// The real sdl build under a virtual X server (Xvfb): a quit signal (SIGTERM,
// SIGINT, SIGHUP) while a message box is shown ends the run in order, closing
// the box, as it does without one. Skipped, with the reason, where Xvfb or
// xwininfo is missing.
#include "plat_test_util.h"
#include "xvfb_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kit/reg.h"
#include "platform/plat_dialog.h"
#include "platform/plat_window.h"
#include "shell/usage.h"

namespace {

using xvfb::gXvfbPid;
using xvfb::kStartTries;
using xvfb::Spawn;
using xvfb::VirtualDisplay;
using xvfb::WaitUntil;

constexpr auto kBoxDeadline = std::chrono::seconds(20);  // the box must show by then
constexpr auto kExitDeadline = std::chrono::seconds(10); // the run must end by then
constexpr unsigned kAlarmSeconds = 20; // a box in this process must return by then

// A box in the test process that waits after all: the test fails rather
// than hangs. The X server goes first, so a box process SDL started ends with
// its connection instead of outliving the test.
void OnBoxAlarm(int) {
    if (gXvfbPid > 0) {
        kill(gXvfbPid, SIGKILL);
    }
    const char message[] = "a message box did not return\n";
    (void)!write(2, message, sizeof message - 1);
    _exit(1);
}

struct SdlBoxRun : ::testing::Test {
    TempDir dir;
    VirtualDisplay display;
    std::string xwininfo;

    void SetUp() override {
        std::string xvfb = xvfb::FindProgram("Xvfb");
        xwininfo = xvfb::FindProgram("xwininfo");
        if (xvfb.empty()) {
            GTEST_SKIP() << "Xvfb is not installed (package xvfb, listed in scripts/deps): the sdl "
                            "build's message boxes are not tried";
        }
        if (xwininfo.empty()) {
            GTEST_SKIP() << "xwininfo is not installed (package x11-utils, listed in "
                            "scripts/deps): the sdl build's message boxes are not tried";
        }
        std::string why;
        ASSERT_EQ(display.Start(xvfb, xwininfo, &why), 1) << why;
    }

    // The top-level windows called "tessivon" on the display.
    int CountWindows() { return xvfb::CountWindows(xwininfo, display.name, "tessivon"); }

    // Starts the engine with the store at storePath and waits until windows
    // windows are shown (the box and the window it belongs to, if any) and
    // the box's line, holding text, is printed. The engine's pid, or -1 after
    // a failure.
    pid_t StartWithBox(const std::string& storePath, int windows, const char* text) {
        std::vector<std::string> env = xvfb::SdlRunEnv(display.name, storePath, dir.path());
        // A program that could not reach the display at all is started again
        // (a few times): that is the X server's business, not the boxes'.
        for (int attempt = 1;; ++attempt) {
            pid_t pid = Spawn(TESSIVON_BIN, {}, env, Err(), -1, dir.path());
            if (pid <= 0) {
                ADD_FAILURE() << "cannot start " << TESSIVON_BIN;
                return -1;
            }
            auto end = std::chrono::steady_clock::now() + kBoxDeadline;
            int shown = 0, status = 0;
            while (std::chrono::steady_clock::now() < end && waitpid(pid, &status, WNOHANG) == 0) {
                shown = CountWindows();
                if (shown >= windows) {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (shown >= windows) {
                return ExpectBoxLine(pid, text);
            }
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::string err = ReadFile(Err());
            if (err.find("tessivon: no display") != std::string::npos && attempt < kStartTries) {
                printf("display %s was not reached (attempt %d): %s", display.name.c_str(), attempt,
                       err.c_str());
                continue;
            }
            ADD_FAILURE() << "the box did not show; the program wrote:\n" << err;
            return -1;
        }
    }

    pid_t ExpectBoxLine(pid_t pid, const char* text) {
        EXPECT_NE(ReadFile(Err()).find(std::string("messagebox: tessivon: ") + text),
                  std::string::npos)
            << ReadFile(Err());
        return pid;
    }

    std::string Err() { return dir / "err.txt"; }

    // Shows a box as StartWithBox does, sends sig, and expects the run to end
    // in order with every window gone. Both boxes are of a start that cannot
    // run the game, so the exit status says it failed.
    void ExpectSignalEndsTheBox(const std::string& storePath, int windows, const char* text,
                                int sig) {
        pid_t pid = StartWithBox(storePath, windows, text);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(kill(pid, sig), 0);
        int ended = WaitUntil(pid, &status, kExitDeadline);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(ended) << "the program still ran with its box " << kExitDeadline.count()
                           << " s after signal " << sig;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), EXIT_START_FAILED) << ReadFile(Err());
        EXPECT_EQ(CountWindows(), 0) << "a window or the box stayed on the display";
    }
};

} // namespace

// Without a settings store the registry error box shows, on its own.
TEST_F(SdlBoxRun, SigtermWhileTheRegistryErrorBoxIsShownEndsTheRun) {
    ExpectSignalEndsTheBox(dir / "missing.reg", 1, "\xe3\x83\xac\xe3\x82\xb8\xe3\x82\xb9", SIGTERM);
}

// With a store but no game the initialisation error box shows over the
// window it belongs to; SIGINT (Ctrl+C) is a quit signal as well.
TEST_F(SdlBoxRun, SigintWhileABoxOverTheWindowIsShownEndsTheRun) {
    kit::RegSection section;
    kit::SetInstallValues(section, 2, dir.path(), dir.path());
    std::string store = dir / "tessivon.reg";
    ASSERT_EQ(kit::WriteRegFile(store, section), 1);
    ExpectSignalEndsTheBox(store, 2, "\xe3\x82\xa2\xe3\x83\x97\xe3\x83\xaa", SIGINT);
}

// A hang-up (the terminal the game was started from closed) is a quit
// signal too: the box goes and the run ends in order.
TEST_F(SdlBoxRun, SighupWhileABoxIsShownEndsTheRun) {
    ExpectSignalEndsTheBox(dir / "missing.reg", 1, "\xe3\x83\xac\xe3\x82\xb8\xe3\x82\xb9", SIGHUP);
}

// A box after a quit signal does not wait at all (the run is on its way out),
// and the signal is still there for the message pump, which ends the run.
TEST_F(SdlBoxRun, ABoxAfterAQuitSignalDoesNotWait) {
    PlatShutdown();
    setenv("TESSIVON_PLATFORM", "sdl", 1);
    setenv("DISPLAY", display.name.c_str(), 1);
    ASSERT_EQ(PlatInit(), 1);
    ASSERT_EQ(raise(SIGTERM), 0);
    signal(SIGALRM, OnBoxAlarm);
    alarm(kAlarmSeconds);
    EXPECT_EQ(PlatMessageBox(0, "text", "tessivon", PLAT_MB_ICONHAND), PLAT_IDOK);
    alarm(0);
    signal(SIGALRM, SIG_DFL);
    EXPECT_EQ(CountWindows(), 0);
    PlatMsg msg{};
    EXPECT_EQ(PlatPeekMessage(&msg), 1);
    EXPECT_EQ(msg.type, uint32_t(PMSG_END));
    PlatShutdown();
    unsetenv("DISPLAY");
    setenv("TESSIVON_PLATFORM", "headless", 1);
}

// However the program ends, its box goes with it (here: killed outright,
// with no chance to close the box itself).
TEST_F(SdlBoxRun, TheBoxNeverOutlivesTheProgram) {
    pid_t pid = StartWithBox(dir / "missing.reg", 1, "\xe3\x83\xac\xe3\x82\xb8\xe3\x82\xb9");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    auto end = std::chrono::steady_clock::now() + kExitDeadline;
    while (CountWindows() != 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(CountWindows(), 0) << "the box stayed after the program was killed";
}
