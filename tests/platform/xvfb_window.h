// The game's real sdl window on a virtual X server of the test's own: the
// tools the tests drive it with (xwininfo, xdotool, ImageMagick's import),
// starting the program until its window shows, its place and size, and
// screenshots of the X server's screen compared until they settle. Shared by
// the tests that drive a real window.
#pragma once
#include "plat_test_util.h"
#include "xvfb_util.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "kit/arc.h"
#include "kit/blend_ref.h"
#include "kit/png.h"
#include "kit/reg.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"

namespace xvfb {

constexpr auto kShowDeadline = std::chrono::seconds(20); // the window must show by then
constexpr auto kStepDeadline = std::chrono::seconds(10); // a change must be seen by then
constexpr auto kExitDeadline = std::chrono::seconds(10);

// What command prints (standard output).
inline std::string RunCommand(const std::string& command) {
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) {
        return "";
    }
    std::string out;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        out += line;
    }
    pclose(p);
    return out;
}

struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
};

inline uint32_t PixelAt(const kit::RgbImage& image, int x, int y) {
    size_t i = (size_t(y) * image.width + x) * 3;
    return uint32_t(image.rgb[i]) << 16 | uint32_t(image.rgb[i + 1]) << 8 | image.rgb[i + 2];
}

// A test with its own X server and folder; skipped, with the reason, where
// Xvfb, xwininfo, xdotool or import is missing. The program started by
// StartWindow is killed at the end when it still runs.
struct WindowRun : ::testing::Test {
    TempDir dir;
    VirtualDisplay display;
    std::string xwininfo, xdotool, import;
    pid_t pid = -1;
    // NAME=value entries StartWindow adds to the program's environment.
    std::vector<std::string> extraEnv;
    // StartWindow starts the program with descriptors 1 and 2 closed (its
    // standard error is then not in Err()).
    bool closedOutput = false;

    void SetUp() override {
        std::string xvfb = FindProgram("Xvfb");
        xwininfo = FindProgram("xwininfo");
        xdotool = FindProgram("xdotool");
        import = FindProgram("import");
        if (xvfb.empty()) {
            GTEST_SKIP() << "Xvfb is not installed (package xvfb, listed in scripts/deps): the "
                            "sdl window is not tried";
        }
        if (xwininfo.empty()) {
            GTEST_SKIP() << "xwininfo is not installed (package x11-utils, listed in "
                            "scripts/deps): the sdl window is not tried";
        }
        if (xdotool.empty()) {
            GTEST_SKIP() << "xdotool is not installed (package xdotool): the sdl window is not "
                            "tried";
        }
        if (import.empty()) {
            GTEST_SKIP() << "ImageMagick's import is not installed (package imagemagick): the "
                            "sdl window is not tried";
        }
        std::string why;
        ASSERT_EQ(display.Start(xvfb, xwininfo, &why), 1) << why;
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            int status;
            waitpid(pid, &status, 0);
        }
    }

    std::string Store() { return dir / "tessivon.reg"; }

    // Writes a game into dir: START of RIO.ARC assembled from script and
    // CHIP.ARC with the resident pictures and chip; *section gets the
    // install (dir, type 2) and the window's stored place (wndX, wndY).
    void WriteWindowGame(const std::string& script, const std::vector<kit::ChipEntry>& chip,
                         int wndX, int wndY, kit::RegSection* section) {
        std::string error;
        ASSERT_EQ(kit::WriteScriptArc(dir / "RIO.ARC", {{"START", script}}, &error), 1) << error;
        ASSERT_EQ(kit::WriteResidentChipArc(dir / "CHIP.ARC", chip), 1);
        kit::SetInstallValues(*section, 2, dir.path(), dir.path());
        ASSERT_EQ(kit::SetSettingNumbers(*section, "WndPos", {wndX, wndY}), 1);
    }

    // Ends the program started by StartWindow with SIGTERM: it must exit by
    // itself in time, with status 0.
    void StopInOrder() {
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        int status = 0;
        ASSERT_TRUE(WaitUntil(pid, &status, kExitDeadline))
            << "the program still ran after SIGTERM";
        pid = -1;
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(Err());
    }
    std::string Err() { return dir / "err.txt"; }
    std::string X(const std::string& tool) { return tool + " -display " + display.name + " "; }
    std::string Xdo() { return "DISPLAY=" + display.name + " " + xdotool + " "; }

    // The game's window on the display, or "" while there is none.
    std::string WindowId() {
        std::string out = RunCommand(Xdo() + "search --onlyvisible --name '^tessivon$'");
        size_t end = out.find('\n');
        return out.substr(0, end);
    }

    // Starts the program in dir with the settings store Store() until its
    // window shows (a start that did not reach the display is tried again);
    // the window's id, or "" with a test failure.
    std::string StartWindow() {
        std::vector<std::string> env = SdlRunEnv(display.name, Store(), dir.path());
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        for (int attempt = 1;; ++attempt) {
            pid = Spawn(TESSIVON_BIN, {}, env, Err(), -1, dir.path(), closedOutput);
            EXPECT_GT(pid, 0);
            if (pid <= 0) {
                return "";
            }
            std::string id;
            auto end = std::chrono::steady_clock::now() + kShowDeadline;
            int status = 0;
            while (id.empty() && std::chrono::steady_clock::now() < end &&
                   waitpid(pid, &status, WNOHANG) == 0) {
                id = WindowId();
                if (id.empty()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
            if (!id.empty()) {
                return id;
            }
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            pid = -1;
            std::string err = ReadFile(Err());
            if (err.find("tessivon: no display") == std::string::npos || attempt >= kStartTries) {
                ADD_FAILURE() << "the window did not show; the program wrote:\n" << err;
                return "";
            }
        }
    }

    Geometry GetGeometry(const std::string& id) {
        Geometry g;
        std::string out = RunCommand(X(xwininfo) + "-id " + id);
        size_t start = 0;
        while (start < out.size()) {
            size_t end = out.find('\n', start);
            std::string line = out.substr(start, end - start);
            sscanf(line.c_str(), " Absolute upper-left X: %d", &g.x);
            sscanf(line.c_str(), " Absolute upper-left Y: %d", &g.y);
            sscanf(line.c_str(), " Width: %d", &g.width);
            sscanf(line.c_str(), " Height: %d", &g.height);
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        return g;
    }

    // The whole screen as the X server shows it; name names it in the
    // test's folder (copied to $TESSIVON_KEEP_SCREENSHOTS when that is set).
    kit::RgbImage Screenshot(const std::string& name) {
        std::string path = dir / (name + ".png");
        std::string command = X(import) + "-window root png24:" + path;
        EXPECT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
        kit::PngImage png;
        std::string error;
        EXPECT_EQ(kit::ReadPng(path, &png, &error), 1) << error;
        const char* keep = getenv("TESSIVON_KEEP_SCREENSHOTS");
        if (keep && *keep) {
            std::system(("cp " + path + " " + keep + "/ 2>/dev/null").c_str());
        }
        return kit::RgbFromPng(png);
    }

    // Waits until the window has the place and size (a switch passes through
    // other ones on its way); the geometry last seen.
    Geometry WaitForGeometry(const std::string& id, int x, int y, int width, int height) {
        auto end = std::chrono::steady_clock::now() + kStepDeadline;
        Geometry g;
        while (std::chrono::steady_clock::now() < end) {
            g = GetGeometry(id);
            if (g.x == x && g.y == y && g.width == width && g.height == height) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return g;
    }

    // Takes screenshots until the count of differing pixels is 0 (the
    // picture may need a few frames), at most kStepDeadline; the last count.
    template <typename Count> int SettleTo(const char* name, Count count) {
        auto end = std::chrono::steady_clock::now() + kStepDeadline;
        int diffs = -1;
        while (std::chrono::steady_clock::now() < end) {
            diffs = count(Screenshot(name));
            if (diffs == 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return diffs;
    }

    void SendKeys(const std::string& keys) {
        std::string command = Xdo() + "key " + keys;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    // The pointer to (x, y) of the screen, then the commands (e.g. "click 1").
    void Mouse(int x, int y, const std::string& then = "") {
        std::string command =
            Xdo() + "mousemove " + std::to_string(x) + " " + std::to_string(y) + " " + then;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
};

} // namespace xvfb
