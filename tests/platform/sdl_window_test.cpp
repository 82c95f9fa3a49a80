// The real sdl build in a real window under a virtual X server (Xvfb): a
// small game (a scene, a sprite, messages waiting for the player, the game
// cursor) is shown in an 800 x 600 window; the pointer goes in and a click
// answers the first message (the scene changes), Alt+Enter, sent as real key
// presses with xdotool, switches it to full screen (the picture scaled with
// its aspect kept, black bars) and back, and Return answers the next message.
// Screenshots of the X server's screen are compared with the picture the kit
// builds from the same images, with the renderer the program picks under
// Xvfb (SDL's software one) and with OpenGL named by SDL_RENDER_DRIVER.
// Skipped, with the reason, where Xvfb,
// xwininfo, xdotool or ImageMagick's import is missing.
#include "xvfb_window.h"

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

using xvfb::Geometry;
using xvfb::kExitDeadline;
using xvfb::kRootHeight;
using xvfb::kRootWidth;
using xvfb::kStepDeadline;
using xvfb::PixelAt;
using xvfb::RunCommand;

constexpr int kGameW = 800, kGameH = 600;
// The scene: the sprite's place, and the rows below the message window
// (which covers the top of the screen) that are compared whole.
constexpr int32_t kSpriteX = 160, kSpriteY = 200;
constexpr uint32_t kSpriteParts = 3;
constexpr int kFirstSceneRow = 190;
// Where the stored window position puts the window.
constexpr int kWndX = 40, kWndY = 30;
constexpr int kHomeX = 400, kHomeY = 300; // where a switch puts the cursor

constexpr int kNoCursor = -1; // keys drive the game: no cursor is drawn

// The scene over background bg (1 or 2) as the game draws it, with the
// cursor's cell at (cx, cy) unless cx is kNoCursor.
kit::RgbImage ExpectedScene(int bg, int cx, int cy) {
    kit::RgbImage scene = kit::CropQip24(kit::SceneBgImage(bg), 0, 0, kGameW, kGameH);
    kit::BlendMaskedRef(&scene, kit::CompositeParts(kit::SceneSpriteImages(1), kSpriteParts),
                        kit::SceneSpriteMask(1), kSpriteX, kSpriteY);
    if (cx != kNoCursor) {
        kit::BlendMaskedRef(&scene, kit::ResidentCursorImage(), kit::ResidentCursorMask(), cx, cy);
    }
    return scene;
}

struct SdlWindowRun : xvfb::WindowRun {
    void SetUp() override {
        xvfb::WindowRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        WriteGame();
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
        kit::SetInstallValues(section, 2, dir.path(), dir.path());
        ASSERT_EQ(kit::SetSettingNumbers(section, "WndPos", {kWndX, kWndY}), 1);
        ASSERT_EQ(kit::WriteRegFile(Store(), section), 1);
    }

    // How many pixels of rows kFirstSceneRow.. of the window at g differ from want.
    int CountWindowDiffs(const kit::RgbImage& shot, const Geometry& g, const kit::RgbImage& want) {
        int diffs = 0;
        for (int y = kFirstSceneRow; y < kGameH; ++y) {
            for (int x = 0; x < kGameW; ++x) {
                int sx = g.x + x, sy = g.y + y;
                if (sx < 0 || sy < 0 || sx >= int(shot.width) || sy >= int(shot.height) ||
                    PixelAt(shot, sx, sy) != PixelAt(want, x, y)) {
                    ++diffs;
                }
            }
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
            if (!bar && gy < kFirstSceneRow + 1) {
                continue;
            }
            for (int sx = 0; sx < int(shot.width); sx += bar ? 1 : 3) {
                uint32_t got = PixelAt(shot, sx, sy);
                if (bar) {
                    diffs += got != 0;
                    continue;
                }
                int gx = int(std::floor(double(sx) * kGameW / pw));
                bool found = false;
                for (int dy = -1; dy <= 1 && !found; ++dy) {
                    for (int dx = -1; dx <= 1 && !found; ++dx) {
                        int x = gx + dx, y = gy + dy;
                        if (x >= 0 && y >= 0 && x < kGameW && y < kGameH) {
                            found = PixelAt(want, x, y) == got;
                        }
                    }
                }
                diffs += !found;
            }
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
            if (*x == wantX && *y == wantY) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < end);
    }

    // The whole run: the window, a click, Alt+Enter to full screen and back,
    // Return, and SIGTERM; the pictures are checked at every step.
    void PlayAndSwitchModes();

    // The renderer the program said it made (TESSIVON_TRACE_PRESENT), or "".
    std::string RendererName() {
        std::string err = ReadFile(Err());
        const std::string mark = "tessivon: renderer ";
        size_t at = err.find(mark);
        if (at == std::string::npos) {
            return "";
        }
        at += mark.size();
        return err.substr(at, err.find('\n', at) - at);
    }
};

void SdlWindowRun::PlayAndSwitchModes() {
    std::string id = StartWindow();
    ASSERT_FALSE(id.empty());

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

// Xvfb offers no direct rendering, so OpenGL could only be Mesa's software
// rasteriser: the program draws with SDL's software renderer instead, and the
// pictures, the scaling and the mode switches are the same.
TEST_F(SdlWindowRun, TheGameRunsInAWindowAndAltEnterSwitchesToFullScreenAndBack) {
    extraEnv = {"TESSIVON_TRACE_PRESENT=1"};
    PlayAndSwitchModes();
    EXPECT_EQ(RendererName(), "software") << ReadFile(Err());
}

// SDL_RENDER_DRIVER is obeyed: with OpenGL asked for by name, the same run
// shows the same pictures through SDL's OpenGL renderer.
TEST_F(SdlWindowRun, TheRendererNamedBySdlRenderDriverShowsTheSamePictures) {
    extraEnv = {"TESSIVON_TRACE_PRESENT=1", "SDL_RENDER_DRIVER=opengl"};
    PlayAndSwitchModes();
    EXPECT_EQ(RendererName(), "opengl") << ReadFile(Err());
}

} // namespace
