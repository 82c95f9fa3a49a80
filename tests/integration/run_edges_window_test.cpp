// The edges of a run in the real sdl window under a virtual X server: the X
// server going away (ended by its process id) while a message waits, while a
// movie plays, while a fatal error's box is shown or as it starts ends the
// game in order, as a hang-up does, with one line saying the display was lost; a game started with
// standard output and error closed still shows its boxes (seen on the display). Skipped, with the
// reason, where Xvfb, xwininfo, xdotool or import is missing.
#include "platform/xvfb_window.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/arc.h"
#include "kit/blend_ref.h"
#include "kit/movie.h"
#include "kit/reg.h"
#include "kit/scene_images.h"
#include "kit/screen_images.h"
#include "shell/usage.h"

namespace {

using xvfb::PixelAt;

constexpr int kGameW = 800, kGameH = 600;
constexpr int kWndX = 40, kWndY = 30; // where the stored window position puts it
constexpr int kFirstSceneRow = 190;   // the rows below the message window

// The script's start: a global variable the system file must keep, and the
// day's background behind the first message.
constexpr const char* kDay = "OP_VAR 1, 1000, 0, 7\n"
                             "OP_BG 0, 0, 0, 0, \"BG01\"\n"
                             "OP_TRANS 0, 0\n";

struct RunEdgesWindowRun : xvfb::WindowRun {
    // Writes the game (kDay, then rest) and a store without "MsgSpeed",
    // which the game writes at its end.
    void WriteEdgeGame(const std::string& rest) {
        kit::RegSection section;
        ASSERT_NO_FATAL_FAILURE(WriteWindowGame(std::string(kDay) + rest, kit::SceneChipEntries(),
                                                kWndX, kWndY, &section));
        // The system pointer stands for the game cursor, so that the
        // screenshots show the scene alone.
        ASSERT_EQ(kit::SetSettingNumbers(section, "SystemDraw", {1}), 1);
        ASSERT_EQ(kit::WriteRegFile(Store(), section), 1);
    }

    // Waits until the window shows the day below the message window: the
    // game runs its frames.
    int WaitForTheDay() {
        kit::RgbImage want = kit::CropQip24(kit::SceneBgImage(1), 0, 0, kGameW, kGameH);
        return SettleTo("day", [&](const kit::RgbImage& shot) {
            kit::RgbImage got = kit::CropRgb(shot, kWndX, kWndY, kGameW, kGameH);
            int diffs = 0;
            for (int y = kFirstSceneRow; y < kGameH; ++y) {
                for (int x = 0; x < kGameW; ++x) {
                    diffs += PixelAt(got, x, y) != PixelAt(want, x, y);
                }
            }
            return diffs;
        });
    }

    // Waits until count top-level windows called title are on the display;
    // 1 when they are.
    int WaitForWindows(const std::string& title, int count) {
        auto end = std::chrono::steady_clock::now() + xvfb::kStepDeadline;
        while (std::chrono::steady_clock::now() < end) {
            if (xvfb::CountWindows(xwininfo, display.name, title) >= count) {
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }

    // Ends the X server by its process id with sig and waits for the
    // program's own end: its exit status, or -1 (still running, then
    // killed) or -2 (ended by a signal).
    int EndTheDisplay(int sig) {
        std::string name = display.name;
        EXPECT_EQ(kill(display.pid, sig), 0);
        int status = 0;
        waitpid(display.pid, &status, 0);
        display.pid = -1;
        xvfb::gXvfbPid = -1;
        int ended = xvfb::WaitUntil(pid, &status, xvfb::kExitDeadline);
        if (!ended) {
            return -1; // TearDown kills it
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }

    // Expects what an orderly end leaves: the line saying the display went
    // (once, and no line of Xlib's), the global variable in the system
    // file, the settings written.
    void ExpectAnOrderlyEnd(const std::string& displayName) {
        std::string err = ReadFile(Err());
        std::string line = "tessivon: the display " + displayName + " was lost; the game ends\n";
        size_t at = err.find(line);
        EXPECT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.find(line, at + 1), std::string::npos) << err;
        EXPECT_EQ(err.find("XIO"), std::string::npos) << err;
        EXPECT_EQ(err.find("terminate"), std::string::npos) << err;
        kit::Bytes sys;
        ASSERT_EQ(kit::ReadFileBytes(dir / "savedata/save00", &sys), 1) << err;
        ASSERT_GE(sys.size(), 2u);
        EXPECT_EQ(kit::GetU16(sys, 0), 7u);
        EXPECT_NE(ReadFile(Store()).find("\"MsgSpeed\""), std::string::npos) << err;
    }
};

// The X server ends (crashes: SIGKILL; is told to: SIGTERM) while the first
// message waits for the player: the game ends in order and exits 0.
TEST_F(RunEdgesWindowRun, TheDisplayGoingAwayWhileAMessageWaitsEndsTheGameInOrder) {
    for (int sig : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(sig);
        if (display.pid < 0) {
            std::string why;
            ASSERT_EQ(display.Start(xvfb::FindProgram("Xvfb"), xwininfo, &why), 1) << why;
        }
        std::filesystem::remove(dir / "savedata/save00");
        ASSERT_NO_FATAL_FAILURE(WriteEdgeGame("OP_TEXT 1, 0, \"待つ\"\n"
                                              "idle: OP_NEXT_FRAME\n"
                                              "OP_JUMP idle\n"));
        ASSERT_FALSE(StartWindow().empty());
        ASSERT_EQ(WaitForTheDay(), 0) << ReadFile(Err());
        std::string name = display.name;
        EXPECT_EQ(EndTheDisplay(sig), 0) << ReadFile(Err());
        ExpectAnOrderlyEnd(name);
    }
}

// The X server ends while a movie plays (a sound track with it): the game
// ends in order and exits 0.
TEST_F(RunEdgesWindowRun, TheDisplayGoingAwayWhileAMoviePlaysEndsTheGameInOrder) {
    kit::MovieClip clip;
    clip.runs = {{200, 40, 40, 500}}; // twenty seconds of red
    clip.toneHz = 440;
    clip.toneMs = 20000;
    std::string error;
    ASSERT_EQ(kit::WriteMovieClip(dir / "clip.avi", clip, &error), 1) << error;
    ASSERT_NO_FATAL_FAILURE(WriteEdgeGame("OP_MOVIE 1, \"clip.avi\"\n"
                                          "idle: OP_WAIT 10000\n"
                                          "OP_JUMP idle\n"));
    ASSERT_FALSE(StartWindow().empty());
    // The movie's red at the middle of the window.
    EXPECT_EQ(SettleTo("movie",
                       [&](const kit::RgbImage& shot) {
                           uint32_t px = PixelAt(shot, kWndX + kGameW / 2, kWndY + kGameH / 2);
                           return (px >> 16 & 0xFF) > 150 && (px >> 8 & 0xFF) < 90 ? 0 : 1;
                       }),
              0)
        << ReadFile(Err());
    std::string name = display.name;
    EXPECT_EQ(EndTheDisplay(SIGKILL), 0) << ReadFile(Err());
    ExpectAnOrderlyEnd(name);
}

// The X server ends while a fatal script error's box is shown: the box goes,
// the game ends in order, and the exit status is the failed run's (1), as
// after any end that follows that box.
TEST_F(RunEdgesWindowRun, TheDisplayGoingAwayWhileAFatalErrorsBoxIsShownEndsTheGameInOrder) {
    ASSERT_NO_FATAL_FAILURE(WriteEdgeGame("OP_BG 0, 0, 0, 0, \"NOBG\"\n"));
    ASSERT_FALSE(StartWindow().empty());
    // The box has the script error's caption.
    ASSERT_EQ(WaitForWindows("スクリプト実行エラー", 1), 1) << "the box did not show:\n"
                                                            << ReadFile(Err());
    std::string name = display.name;
    EXPECT_EQ(EndTheDisplay(SIGKILL), EXIT_GAME_FAILED) << ReadFile(Err());
    ExpectAnOrderlyEnd(name);
    EXPECT_NE(ReadFile(Err()).find("messagebox: "), std::string::npos);
}

// The child process of a box, by its command line, among the children of
// parent: its process id, or -1.
pid_t FindBoxChild(pid_t parent) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::string cmdline;
        std::ifstream(entry.path() / "cmdline") >> cmdline;
        if (cmdline.rfind("tessivon-message-box", 0) != 0) {
            continue;
        }
        // "<pid> (<name>) <state> <parent> ..."
        std::string stat;
        std::getline(std::ifstream(entry.path() / "stat"), stat);
        size_t close = stat.rfind(')');
        if (close == std::string::npos) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        pid_t ppid = -1;
        rest >> state >> ppid;
        if (ppid == parent) {
            return pid_t(std::stol(stat));
        }
    }
    return -1;
}

// The X server ends the moment a fatal script error's box starts its child,
// before the box can show (the box fails in the child): the game ends in
// order, and the display's loss is the one line said (nothing of the box that
// could not be shown).
TEST_F(RunEdgesWindowRun, TheDisplayGoingAwayAsABoxStartsSaysOnlyThatItWasLost) {
    ASSERT_NO_FATAL_FAILURE(WriteEdgeGame("OP_WAIT 1500\n"
                                          "OP_BG 0, 0, 0, 0, \"NOBG\"\n"));
    ASSERT_FALSE(StartWindow().empty());
    auto end = std::chrono::steady_clock::now() + xvfb::kStepDeadline;
    pid_t child = -1;
    while ((child = FindBoxChild(pid)) < 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(child, 0) << "no box started:\n" << ReadFile(Err());
    std::string name = display.name;
    EXPECT_EQ(EndTheDisplay(SIGKILL), EXIT_GAME_FAILED) << ReadFile(Err());
    ExpectAnOrderlyEnd(name);
    EXPECT_EQ(ReadFile(Err()).find("cannot show the message box"), std::string::npos)
        << ReadFile(Err());
}

// Started with standard output and error closed, F1 into a quick save that
// cannot be written (save99 is a folder): the failed-save box shows on the
// display (its line on standard error goes nowhere), and after it the run
// still ends in order.
TEST_F(RunEdgesWindowRun, ABoxShowsWithStandardOutputAndErrorClosed) {
    ASSERT_NO_FATAL_FAILURE(WriteEdgeGame("OP_TEXT 1, 0, \"待つ\"\n"
                                          "idle: OP_NEXT_FRAME\n"
                                          "OP_JUMP idle\n"));
    std::filesystem::create_directories(dir / "savedata/save99");
    closedOutput = true;
    std::string id = StartWindow();
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(WaitForTheDay(), 0);
    // The pointer over the window gives it the focus (no window manager).
    Mouse(kWndX + 400, kWndY + 300);
    std::system((Xdo() + "windowfocus " + id + " 2>/dev/null").c_str());
    int shown = 0;
    for (int press = 0; press < 3 && !shown; ++press) {
        SendKeys("F1");
        shown = WaitForWindows("tessivon", 2); // the game's caption on its box too
    }
    EXPECT_EQ(shown, 1) << "the failed-save box did not show";
    Screenshot("box"); // kept with TESSIVON_KEEP_SCREENSHOTS, to be looked at
    EXPECT_EQ(ReadFile(Err()), "");
    // The box goes with the run, which ends in order.
    StopInOrder();
    kit::Bytes sys;
    ASSERT_EQ(kit::ReadFileBytes(dir / "savedata/save00", &sys), 1);
    EXPECT_EQ(kit::GetU16(sys, 0), 7u);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "savedata/save99"));
}

} // namespace
