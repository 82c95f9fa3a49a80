// A movie in the real sdl window under a virtual X server: Alt+Enter in the
// middle of it switches to full screen, and the movie goes on there from where
// it was (the first picture after the switch is the movie's, never the scene
// or an empty screen), plays its later colours and gives the scene back at its
// end. Skipped, with the reason, where Xvfb, xwininfo, xdotool or import is
// missing.
#include "platform/xvfb_window.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/arc.h"
#include "kit/movie.h"
#include "kit/reg.h"
#include "kit/resident_images.h"
#include "kit/scene_images.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"

namespace {

using xvfb::PixelAt;

constexpr int kGameW = 800, kGameH = 600;
constexpr int kWndX = 40, kWndY = 30;
constexpr int kTolerance = 12;

// Two seconds of each colour (a long clip, so that the test's own pace does
// not matter), then the scene.
kit::MovieClip Clip() {
    kit::MovieClip clip;
    clip.runs = {{200, 40, 40, 50}, {40, 200, 40, 50}, {40, 40, 200, 50}};
    clip.toneHz = 440;
    clip.toneAmp = 0.2;
    clip.toneMs = 6000;
    return clip;
}

bool Near(uint32_t px, const kit::MovieColourRun& c) {
    return std::abs(int(px >> 16 & 0xFF) - c.r) <= kTolerance &&
           std::abs(int(px >> 8 & 0xFF) - c.g) <= kTolerance &&
           std::abs(int(px & 0xFF) - c.b) <= kTolerance;
}

struct MovieWindowRun : xvfb::WindowRun {
    void SetUp() override {
        xvfb::WindowRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        kit::RegSection section;
        ASSERT_NO_FATAL_FAILURE(WriteWindowGame("OP_BG 0, 0, 0, 0, \"BG01\"\n"
                                                "OP_TRANS 0, 0\n"
                                                "OP_MOVIE 1, \"clip.avi\"\n"
                                                "idle:\n"
                                                "OP_WAIT 10000\n"
                                                "OP_JUMP idle\n",
                                                kit::SceneChipEntries(), kWndX, kWndY, &section));
        std::string error;
        ASSERT_EQ(kit::WriteMovieClip(dir / "clip.avi", Clip(), &error), 1) << error;
        ASSERT_EQ(kit::SetSettingNumbers(section, "SystemDraw", {1}), 1);
        ASSERT_EQ(kit::WriteRegFile(Store(), section), 1);
    }
    // The colour at the middle of the game's picture: the window's centre, or
    // the screen's in full screen (the picture is scaled with its aspect kept).
    uint32_t Centre(const kit::RgbImage& shot, bool fullScreen) {
        if (fullScreen) {
            return PixelAt(shot, int(shot.width) / 2, int(shot.height) / 2);
        }
        return PixelAt(shot, kWndX + kGameW / 2, kWndY + kGameH / 2);
    }
    // Screenshots until the centre shows the colour; 1 when it did in time.
    int WaitForColour(const char* name, bool fullScreen, const kit::MovieColourRun& c) {
        return SettleTo(name, [&](const kit::RgbImage& shot) {
                   return Near(Centre(shot, fullScreen), c) ? 0 : 1;
               }) == 0;
    }
};

TEST_F(MovieWindowRun, AltEnterInTheMiddleOfAMovieGoesOnInFullScreen) {
    kit::MovieClip clip = Clip();
    std::string id = StartWindow();
    ASSERT_FALSE(id.empty());
    xvfb::Geometry windowed = WaitForGeometry(id, kWndX, kWndY, kGameW, kGameH);
    ASSERT_EQ(windowed.width, kGameW) << ReadFile(Err());
    ASSERT_TRUE(WaitForColour("red", false, clip.runs[0])) << ReadFile(Err());
    // The first click would stop the movie; the keys reach the window once it
    // has the focus, which a pointer move over it gives without a window manager.
    Mouse(kWndX + 10, kWndY + 10);
    SendKeys("alt+Return");
    xvfb::Geometry full = WaitForGeometry(id, 0, 0, xvfb::kRootWidth, xvfb::kRootHeight);
    ASSERT_EQ(full.width, xvfb::kRootWidth) << ReadFile(Err());
    // From the switch on, every picture is the movie's until it plays blue:
    // red or green, never the scene behind it. The switch itself clears the
    // screen to black before the new display shows its first frame.
    bool blue = false, shown = false;
    auto end = std::chrono::steady_clock::now() + xvfb::kStepDeadline;
    while (!blue && std::chrono::steady_clock::now() < end) {
        uint32_t px = Centre(Screenshot("full"), true);
        blue = Near(px, clip.runs[2]);
        if (!shown && px == 0) {
            continue;
        }
        shown = true;
        if (!blue) {
            EXPECT_TRUE(Near(px, clip.runs[0]) || Near(px, clip.runs[1])) << std::hex << px << "\n"
                                                                          << ReadFile(Err());
        }
    }
    EXPECT_TRUE(blue) << ReadFile(Err());
    // At its end the scene comes back (the day's sky at the top).
    kit::RgbImage bg = kit::CropQip24(kit::SceneBgImage(1), 0, 0, kGameW, kGameH);
    uint32_t sky = PixelAt(bg, kGameW / 2, 20);
    kit::MovieColourRun skyRun{uint8_t(sky >> 16), uint8_t(sky >> 8), uint8_t(sky), 0};
    int back = SettleTo("scene", [&](const kit::RgbImage& shot) {
        int top = (int(shot.height) - int(shot.width) * kGameH / kGameW) / 2;
        return Near(PixelAt(shot, int(shot.width) / 2, top + 20 * int(shot.width) / kGameW), skyRun)
                   ? 0
                   : 1;
    });
    EXPECT_EQ(back, 0) << ReadFile(Err());
    EXPECT_EQ(ReadFile(Err()).find("tessivon: movie"), std::string::npos) << ReadFile(Err());
}

} // namespace
