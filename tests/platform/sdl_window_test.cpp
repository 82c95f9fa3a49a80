// The real sdl build in a real window under a virtual X server (Xvfb): a
// small game (a scene, a sprite, messages waiting for the player, the game
// cursor) is shown in an 800 x 600 window; the pointer goes in and a click
// answers the first message (the scene changes), Alt+Enter, sent as real key
// presses with xdotool, switches it to full screen (the picture scaled with
// its aspect kept, black bars) and back, and Return answers the next message.
// Screenshots of the X server's screen are compared with the picture the kit
// builds from the same images. Skipped, with the reason, where Xvfb,
// xwininfo, xdotool or ImageMagick's import is missing.
#include "plat_test_util.h"
#include "xvfb_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/arc.h"
#include "kit/blend_ref.h"
#include "kit/png.h"
#include "kit/reg.h"
#include "kit/resident_images.h"
#include "kit/scene_images.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"

namespace {

using xvfb::kRootHeight;
using xvfb::kRootWidth;

constexpr auto kShowDeadline = std::chrono::seconds(20); // the window must show by then
constexpr auto kStepDeadline = std::chrono::seconds(10); // a switch must be seen by then
constexpr auto kExitDeadline = std::chrono::seconds(10);
constexpr int kGameW = 800, kGameH = 600;
// The scene: the sprite's place, and the rows below the message window
// (which covers the top of the screen) that are compared whole.
constexpr int32_t kSpriteX = 160, kSpriteY = 200;
constexpr uint32_t kSpriteParts = 3;
constexpr int kFirstSceneRow = 190;
// Where the stored window position puts the window.
constexpr int kWndX = 40, kWndY = 30;
constexpr int kHomeX = 400, kHomeY = 300; // where a switch puts the cursor

// The first line of what command prints.
std::string RunCommand(const std::string& command) {
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (!p)
        return "";
    std::string out;
    char line[512];
    while (fgets(line, sizeof line, p))
        out += line;
    pclose(p);
    return out;
}

struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
};

constexpr int kNoCursor = -1; // keys drive the game: no cursor is drawn

// The scene over background bg (1 or 2) as the game draws it, with the
// cursor's cell at (cx, cy) unless cx is kNoCursor.
kit::RgbImage ExpectedScene(int bg, int cx, int cy) {
    kit::RgbImage scene = kit::CropQip24(kit::SceneBgImage(bg), 0, 0, kGameW, kGameH);
    kit::BlendMaskedRef(&scene, kit::CompositeParts(kit::SceneSpriteImages(1), kSpriteParts),
                        kit::SceneSpriteMask(1), kSpriteX, kSpriteY);
    if (cx != kNoCursor)
        kit::BlendMaskedRef(&scene, kit::ResidentCursorImage(), kit::ResidentCursorMask(), cx, cy);
    return scene;
}

uint32_t PixelAt(const kit::RgbImage& image, int x, int y) {
    size_t i = (size_t(y) * image.width + x) * 3;
    return uint32_t(image.rgb[i]) << 16 | uint32_t(image.rgb[i + 1]) << 8 | image.rgb[i + 2];
}

struct SdlWindowRun : ::testing::Test {
    TempDir dir;
    xvfb::VirtualDisplay display;
    std::string xwininfo, xdotool, import;
    pid_t pid = -1;

    void SetUp() override {
        std::string xvfb = xvfb::FindProgram("Xvfb");
        xwininfo = xvfb::FindProgram("xwininfo");
        xdotool = xvfb::FindProgram("xdotool");
        import = xvfb::FindProgram("import");
        if (xvfb.empty())
            GTEST_SKIP() << "Xvfb is not installed (package xvfb, listed in scripts/deps): the "
                            "sdl window is not tried";
        if (xwininfo.empty())
            GTEST_SKIP() << "xwininfo is not installed (package x11-utils, listed in "
                            "scripts/deps): the sdl window is not tried";
        if (xdotool.empty())
            GTEST_SKIP() << "xdotool is not installed (package xdotool): the sdl window is not "
                            "tried";
        if (import.empty())
            GTEST_SKIP() << "ImageMagick's import is not installed (package imagemagick): the "
                            "sdl window is not tried";
        std::string why;
        ASSERT_EQ(display.Start(xvfb, xwininfo, &why), 1) << why;
        WriteGame();
    }
    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGKILL);
            int status;
            waitpid(pid, &status, 0);
        }
    }

    // The game: the scene and the sprite; each answered message changes the
    // background (day, night, day again); the last message waits for ever.
    void WriteGame() {
        kit::Bytes plain;
        std::string error;
        ASSERT_EQ(kit::AssembleScriptText("OP_BG 0, 0, 0, 0, \"BG01\"\n"
                                          "OP_SPRITE 0, 160, 200, 3, 0, \"CHARA1\"\n"
                                          "OP_TRANS 0, 0\n"
                                          "OP_NAMED_TEXT 1, 0, 0, \"ミナ\", \"川辺の町へ。\"\n"
                                          "OP_BG 0, 0, 0, 0, \"BG02\"\n"
                                          "OP_TRANS 0, 0\n"
                                          "OP_NAMED_TEXT 2, 0, 0, \"ミナ\", \"夜になった。\"\n"
                                          "OP_BG 0, 0, 0, 0, \"BG01\"\n"
                                          "OP_TRANS 0, 0\n"
                                          "last:\n"
                                          "OP_NAMED_TEXT 3, 0, 0, \"ミナ\", \"朝だ。\"\n"
                                          "OP_JUMP last\n",
                                          &plain, &error),
                  1)
            << error;
        plain.push_back(0xFF);
        kit::ArcTypeSource type{"qsc", {{"START", kit::RotateScript(plain)}}};
        ASSERT_EQ(kit::WriteFileBytes(dir / "RIO.ARC", kit::BuildArc({type})), 1);
        ASSERT_EQ(kit::WriteResidentChipArc(dir / "CHIP.ARC", kit::SceneChipEntries()), 1);
        kit::RegSection section;
        kit::SetInstallValues(section, 2, dir.path, dir.path);
        ASSERT_EQ(kit::SetSettingNumbers(section, "WndPos", {kWndX, kWndY}), 1);
        ASSERT_EQ(kit::WriteRegFile(Store(), section), 1);
    }

    std::string Store() { return dir / "tessivon.reg"; }
    std::string Err() { return dir / "err.txt"; }
    std::string X(const std::string& tool) { return tool + " -display " + display.name + " "; }
    std::string Xdo() { return "DISPLAY=" + display.name + " " + xdotool + " "; }

    // The game's window on the display, or "" while there is none.
    std::string WindowId() {
        std::string out = RunCommand(Xdo() + "search --onlyvisible --name '^tessivon$'");
        size_t end = out.find('\n');
        return out.substr(0, end);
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
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return g;
    }

    // The whole screen as the X server shows it; keep names it in the test's folder.
    kit::RgbImage Screenshot(const std::string& name) {
        std::string path = dir / (name + ".png");
        std::string command = X(import) + "-window root png24:" + path;
        EXPECT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
        kit::PngImage png;
        std::string error;
        EXPECT_EQ(kit::ReadPng(path, &png, &error), 1) << error;
        const char* keep = getenv("TESSIVON_KEEP_SCREENSHOTS");
        if (keep && *keep)
            std::system(("cp " + path + " " + keep + "/ 2>/dev/null").c_str());
        return kit::RgbFromPng(png);
    }

    // How many pixels of rows kFirstSceneRow.. of the window at g differ from want.
    int CountWindowDiffs(const kit::RgbImage& shot, const Geometry& g, const kit::RgbImage& want) {
        int diffs = 0;
        for (int y = kFirstSceneRow; y < kGameH; ++y)
            for (int x = 0; x < kGameW; ++x) {
                int sx = g.x + x, sy = g.y + y;
                if (sx < 0 || sy < 0 || sx >= int(shot.width) || sy >= int(shot.height) ||
                    PixelAt(shot, sx, sy) != PixelAt(want, x, y))
                    ++diffs;
            }
        return diffs;
    }

    // Full screen: every screen pixel of the picture's rows kFirstSceneRow..
    // must show one of the game pixels around the one it maps to (the scaling
    // may round either way); the bars are black.
    int CountFullScreenDiffs(const kit::RgbImage& shot, const kit::RgbImage& want) {
        // The picture scaled with its aspect kept: the whole width, bars above and below.
        const int pw = kRootWidth, ph = kRootWidth * kGameH / kGameW;
        const int top = (kRootHeight - ph) / 2;
        int diffs = 0;
        for (int sy = 0; sy < kRootHeight; ++sy) {
            bool bar = sy < top || sy >= top + ph;
            int gy = int(std::floor(double(sy - top) * kGameH / ph));
            if (!bar && gy < kFirstSceneRow + 1)
                continue;
            for (int sx = 0; sx < int(shot.width); sx += bar ? 1 : 3) {
                uint32_t got = PixelAt(shot, sx, sy);
                if (bar) {
                    diffs += got != 0;
                    continue;
                }
                int gx = int(std::floor(double(sx) * kGameW / pw));
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy)
                    for (int dx = -1; dx <= 1 && !found; ++dx) {
                        int x = gx + dx, y = gy + dy;
                        if (x >= 0 && y >= 0 && x < kGameW && y < kGameH)
                            found = PixelAt(want, x, y) == got;
                    }
                diffs += !found;
            }
        }
        return diffs;
    }

    // Waits until the window has the place and size (a switch passes through
    // other ones on its way); the geometry last seen.
    Geometry WaitForGeometry(const std::string& id, int x, int y, int width, int height) {
        auto end = std::chrono::steady_clock::now() + kStepDeadline;
        Geometry g;
        while (std::chrono::steady_clock::now() < end) {
            g = GetGeometry(id);
            if (g.x == x && g.y == y && g.width == width && g.height == height)
                break;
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
            if (diffs == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return diffs;
    }

    // Where the X pointer is on the screen, once it is at (wantX, wantY) or
    // kStepDeadline has passed (the switch moves it after the display is
    // made again, a moment after the window changed).
    void PointerAt(int wantX, int wantY, int* x, int* y) {
        auto end = std::chrono::steady_clock::now() + kStepDeadline;
        do {
            *x = *y = -1;
            std::string out = RunCommand(Xdo() + "getmouselocation");
            sscanf(out.c_str(), "x:%d y:%d", x, y);
            if (*x == wantX && *y == wantY)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < end);
    }

    void SendKeys(const std::string& keys) {
        std::string command = Xdo() + "key " + keys;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
};

TEST_F(SdlWindowRun, TheGameRunsInAWindowAndAltEnterSwitchesToFullScreenAndBack) {
    std::vector<std::string> env = xvfb::SdlRunEnv(display.name, Store(), dir.path);
    std::string id;
    for (int attempt = 1; id.empty(); ++attempt) {
        pid = xvfb::Spawn(TESSIVON_BIN, {}, env, Err(), -1, dir.path);
        ASSERT_GT(pid, 0);
        auto end = std::chrono::steady_clock::now() + kShowDeadline;
        int status = 0;
        while (id.empty() && std::chrono::steady_clock::now() < end &&
               waitpid(pid, &status, WNOHANG) == 0) {
            id = WindowId();
            if (id.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!id.empty())
            break;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        pid = -1;
        std::string err = ReadFile(Err());
        ASSERT_TRUE(err.find("tessivon: no display") != std::string::npos &&
                    attempt < xvfb::kStartTries)
            << "the window did not show; the program wrote:\n"
            << err;
    }

    // Windowed: the 800 x 600 picture at the stored position.
    Geometry windowed = WaitForGeometry(id, kWndX, kWndY, kGameW, kGameH);
    ASSERT_EQ(windowed.width, kGameW) << ReadFile(Err());
    ASSERT_EQ(windowed.height, kGameH);
    EXPECT_EQ(windowed.x, kWndX);
    EXPECT_EQ(windowed.y, kWndY);
    // The day scene, with the game cursor where the X server put the pointer
    // at its start (the middle of its screen).
    kit::RgbImage start = ExpectedScene(1, kRootWidth / 2 - kWndX, kRootHeight / 2 - kWndY);
    EXPECT_EQ(
        SettleTo("windowed",
                 [&](const kit::RgbImage& s) { return CountWindowDiffs(s, windowed, start); }),
        0)
        << ReadFile(Err());

    // The pointer goes in and clicks: the click gives the window the focus
    // (there is no window manager to give it) and answers the first message
    // once its text is all shown (a click while it is still being revealed,
    // or one that only brings the window to the front, leaves it): the night
    // scene follows, with the game cursor where the pointer is.
    const int inX = 300, inY = 450;
    std::string in = std::to_string(windowed.x + inX) + " " + std::to_string(windowed.y + inY);
    kit::RgbImage night = ExpectedScene(2, inX, inY);
    int nightDiffs = -1;
    for (int click = 0; click < 4 && nightDiffs != 0; ++click) {
        ASSERT_EQ(std::system((Xdo() + "mousemove " + in + " click 1").c_str()), 0);
        nightDiffs = SettleTo(
            "night", [&](const kit::RgbImage& s) { return CountWindowDiffs(s, windowed, night); });
    }
    EXPECT_EQ(nightDiffs, 0) << ReadFile(Err());

    // Alt+Enter: a desktop-sized window with the picture scaled.
    SendKeys("alt+Return");
    Geometry full = WaitForGeometry(id, 0, 0, kRootWidth, kRootHeight);
    ASSERT_EQ(full.width, kRootWidth)
        << "no full screen; the window is " << full.width << " x " << full.height << "\n"
        << ReadFile(Err());
    ASSERT_EQ(full.height, kRootHeight);
    EXPECT_EQ(full.x, 0);
    EXPECT_EQ(full.y, 0);
    kit::RgbImage home = ExpectedScene(2, kHomeX, kHomeY);
    // The switch put the pointer on the middle of the game screen, which in
    // full screen is the scaled picture's (400.5 x 1.29, 1 + 300.5 x 1.29).
    int px, py;
    PointerAt(516, 388, &px, &py);
    EXPECT_EQ(px, 516);
    EXPECT_EQ(py, 388);
    EXPECT_EQ(SettleTo("fullscreen",
                       [&](const kit::RgbImage& s) { return CountFullScreenDiffs(s, home); }),
              0);

    // Alt+Enter again: the window is back at the stored position, the
    // cursor at the middle of the picture.
    SendKeys("alt+Return");
    Geometry back = WaitForGeometry(id, kWndX, kWndY, kGameW, kGameH);
    ASSERT_EQ(back.width, kGameW) << ReadFile(Err());
    ASSERT_EQ(back.height, kGameH);
    EXPECT_EQ(back.x, kWndX);
    EXPECT_EQ(back.y, kWndY);
    PointerAt(kWndX + kHomeX, kWndY + kHomeY, &px, &py);
    EXPECT_EQ(px, kWndX + kHomeX);
    EXPECT_EQ(py, kWndY + kHomeY);
    EXPECT_EQ(SettleTo("windowed-again",
                       [&](const kit::RgbImage& s) { return CountWindowDiffs(s, back, home); }),
              0);

    // Return answers the night's message: the day comes back, and with the
    // keys driving the game its cursor is no longer drawn.
    kit::RgbImage day = ExpectedScene(1, kNoCursor, 0);
    int dayDiffs = -1;
    for (int press = 0; press < 3 && dayDiffs != 0; ++press) {
        SendKeys("Return");
        dayDiffs = SettleTo("day-again",
                            [&](const kit::RgbImage& s) { return CountWindowDiffs(s, back, day); });
    }
    EXPECT_EQ(dayDiffs, 0) << ReadFile(Err());

    // SIGTERM ends the run in order: the settings are written, with the mode.
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = 0;
    int ended = xvfb::WaitUntil(pid, &status, kExitDeadline);
    ASSERT_TRUE(ended) << "the program still ran " << kExitDeadline.count() << " s after SIGTERM";
    pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(Err());
    std::vector<kit::RegSection> sections;
    std::string error;
    ASSERT_EQ(kit::ParseRegText(ReadFile(Store()), &sections, &error), 1) << error;
    const kit::RegSection* section = kit::FindRegSection(sections);
    ASSERT_NE(section, nullptr);
    const kit::RegValue* mode = kit::FindRegValue(*section, "DisplayMode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->bytes, kit::Bytes({0, 0, 0, 0}));
}

} // namespace
