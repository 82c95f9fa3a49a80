// The save and load screen in the real sdl window under a virtual X server,
// driven with xdotool: a right click opens the popup menu, its save item
// the save screen, a click on a row saves; the load screen opened the same
// way loads the row back and the game returns to the saved moment.
// Screenshots are compared with the kit's composition of the screens.
// Skipped, with the reason, where Xvfb, xwininfo, xdotool or import is
// missing.
#include "platform/xvfb_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "kit/arc.h"
#include "kit/blend_ref.h"
#include "kit/dialog_images.h"
#include "kit/draw.h"
#include "kit/reg.h"
#include "kit/resident_images.h"
#include "kit/saveload_images.h"
#include "kit/scene_images.h"
#include "kit/screen_images.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"

namespace {

using xvfb::Geometry;
using xvfb::PixelAt;

constexpr int kGameW = 800, kGameH = 600;
constexpr int kWndX = 40, kWndY = 30;       // where the stored window position puts it
constexpr int kFirstSceneRow = 190;         // the rows below the message window
constexpr int kClickX = 300, kClickY = 450; // a click on the game: nothing but the message there
constexpr int kRow = 3;                     // the row saved and loaded (page 0: slot 3)

kit::RgbImage Background(int bg) {
    return kit::CropQip24(kit::SceneBgImage(bg), 0, 0, kGameW, kGameH);
}

// The rectangle blacked out.
void Blank(kit::RgbImage* img, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y) {
        memset(&img->rgb[(size_t(y) * img->width + x0) * 3], 0, size_t(w) * 3);
    }
}

struct SaveLoadWindowRun : xvfb::WindowRun {
    void SetUp() override {
        xvfb::WindowRun::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Each answered message changes the background: day, night (saved
        // there), day again.
        std::vector<kit::ChipEntry> chip = kit::SceneChipEntries();
        for (kit::ChipEntry& e : kit::SaveLoadChipEntries()) {
            chip.push_back(e);
        }
        kit::RegSection section;
        ASSERT_NO_FATAL_FAILURE(WriteWindowGame("OP_BG 0, 0, 0, 0, \"BG01\"\n"
                                                "OP_TRANS 0, 0\n"
                                                "OP_TEXT 1, 0, \"はじめ\"\n"
                                                "OP_BG 0, 0, 0, 0, \"BG02\"\n"
                                                "OP_TRANS 0, 0\n"
                                                "OP_TEXT 2, 0, \"セーブする\"\n"
                                                "OP_BG 0, 0, 0, 0, \"BG01\"\n"
                                                "OP_TRANS 0, 0\n"
                                                "last:\n"
                                                "OP_TEXT 3, 0, \"ロードする\"\n"
                                                "OP_JUMP last\n",
                                                chip, kWndX, kWndY, &section));
        // The right button opens the popup menu; text shows at once; the
        // system pointer stands for the game cursor (the screenshots show the
        // screens alone).
        ASSERT_EQ(kit::SetSettingNumbers(section, "RButtonMode", {1}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "MsgSpeed", {0}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "SystemDraw", {1}), 1);
        ASSERT_EQ(kit::WriteRegFile(Store(), section), 1);
    }

    // The window's picture in a screenshot.
    kit::RgbImage Window(const kit::RgbImage& shot) {
        return kit::CropRgb(shot, g.x, g.y, kGameW, kGameH);
    }
    // Pixels of rows kFirstSceneRow.. of the window that differ from want.
    int SceneDiffs(const kit::RgbImage& shot, const kit::RgbImage& want) {
        kit::RgbImage got = Window(shot);
        int diffs = 0;
        for (int y = kFirstSceneRow; y < kGameH; ++y) {
            for (int x = 0; x < kGameW; ++x) {
                diffs += PixelAt(got, x, y) != PixelAt(want, x, y);
            }
        }
        return diffs;
    }
    // Pixels of the rectangle of the window that differ from want.
    int RectDiffs(const kit::RgbImage& got, const kit::RgbImage& want, int x0, int y0, int w,
                  int h) {
        int diffs = 0;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                diffs += PixelAt(got, x, y) != PixelAt(want, x, y);
            }
        }
        return diffs;
    }
    // Clicks at the game point (x, y) with button until the window's scene
    // equals want (the first click may only give the window the focus).
    int ClickUntilScene(int x, int y, const kit::RgbImage& want, const char* name) {
        int diffs = -1;
        for (int click = 0; click < 4 && diffs != 0; ++click) {
            Mouse(g.x + x, g.y + y, "click 1");
            diffs = SettleTo(name, [&](const kit::RgbImage& s) { return SceneDiffs(s, want); });
        }
        return diffs;
    }
    // The save or load screen as the kit composes it over the game picture,
    // with the text layer's rectangle blacked out (its glyphs come from the
    // system's fonts) in both pictures.
    int ScreenDiffs(const kit::RgbImage& shot, const kit::RgbImage& want) {
        kit::RgbImage got = Window(shot);
        Blank(&got, 200, 18, 458, 516);
        return RectDiffs(got, want, 0, 0, kGameW, kGameH);
    }
    Geometry g;
};

TEST_F(SaveLoadWindowRun, RightClickSavesARowAndTheLoadScreenLoadsIt) {
    std::string id = StartWindow();
    ASSERT_FALSE(id.empty());
    g = WaitForGeometry(id, kWndX, kWndY, kGameW, kGameH);
    ASSERT_EQ(g.width, kGameW) << ReadFile(Err());
    ASSERT_EQ(g.height, kGameH);
    std::system((Xdo() + "windowfocus " + id + " 2>/dev/null").c_str());

    // The day; a click (after the one that gives the focus) answers it.
    EXPECT_EQ(SettleTo("day", [&](const kit::RgbImage& s) { return SceneDiffs(s, Background(1)); }),
              0)
        << ReadFile(Err());
    ASSERT_EQ(ClickUntilScene(kClickX, kClickY, Background(2), "night"), 0) << ReadFile(Err());
    kit::RgbImage night = Window(Screenshot("night"));

    // A right click: the popup menu over the dimmed screen, its first item
    // highlighted under the pointer that glided onto it.
    Mouse(g.x + kClickX, g.y + kClickY, "click 3");
    kit::RgbImage menu = night;
    kit::BlendMaskedRef(
        &menu, kit::DrawSolid(800, 600, 0, 0, kit::kDimFilterRgb),
        kit::DrawMask(800, 600, [](uint32_t, uint32_t) { return kit::kDimFilterMask; }), 0, 0);
    kit::ComposeSysmenuRef(&menu, 1, 0, 1.0);
    EXPECT_EQ(SettleTo("menu",
                       [&](const kit::RgbImage& s) {
                           return RectDiffs(Window(s), menu, kit::kSysmenuX, kit::kSysmenuY,
                                            int(kit::kSysmenuW), int(kit::kSysmenuH));
                       }),
              0)
        << ReadFile(Err());

    // Its save item: the save screen over the night, page 0; the pointer
    // moved onto row 3 (no click) hovers it.
    int ix = 0, iy = 0;
    kit::SysmenuItemCentre(1, &ix, &iy);
    Mouse(g.x + ix, g.y + iy, "click 1");
    int rowX = int(kit::kSlFrameX) + 100;
    int rowY = int(kit::kSlFrameY + kit::kSlRowPitch * (kRow - 1)) + 60;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Mouse(g.x + rowX, g.y + rowY);
    kit::RgbImage saveScreen = kit::SaveLoadScreenRef(Background(2), 0, 0, kRow);
    Blank(&saveScreen, 200, 18, 458, 516);
    EXPECT_EQ(SettleTo("save", [&](const kit::RgbImage& s) { return ScreenDiffs(s, saveScreen); }),
              0)
        << ReadFile(Err());

    // A click saves the row: slot 3.
    std::string save3 = dir / "savedata/save03";
    ASSERT_FALSE(std::filesystem::exists(save3));
    Mouse(g.x + rowX, g.y + rowY, "click 1");
    auto end = std::chrono::steady_clock::now() + xvfb::kStepDeadline;
    while (!std::filesystem::exists(save3) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(std::filesystem::exists(save3)) << ReadFile(Err());

    // The right button closes the screen: the night again; a click answers
    // its message: the day.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Mouse(g.x + kClickX, g.y + kClickY, "click 3");
    EXPECT_EQ(
        SettleTo("closed", [&](const kit::RgbImage& s) { return SceneDiffs(s, Background(2)); }), 0)
        << ReadFile(Err());
    ASSERT_EQ(ClickUntilScene(kClickX, kClickY, Background(1), "day-again"), 0) << ReadFile(Err());

    // The menu's load item: the load screen over the day, the saved row with
    // its thumbnail and the NEW mark.
    Mouse(g.x + kClickX, g.y + kClickY, "click 3");
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    kit::SysmenuItemCentre(2, &ix, &iy);
    Mouse(g.x + ix, g.y + iy, "click 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Mouse(g.x + rowX, g.y + rowY);
    kit::RgbImage loadScreen = kit::SaveLoadScreenRef(Background(1), 1, 0, kRow);
    Blank(&loadScreen, 200, 18, 458, 516);
    const int thumbY = 24 + 136 * (kRow - 1), markY = 16 + 136 * (kRow - 1);
    kit::RgbImage withoutRow = loadScreen;
    Blank(&withoutRow, 64, thumbY, 128, 96);
    Blank(&withoutRow, 673, markY, 30, 32);
    int thumbDiffs = -1;
    EXPECT_EQ(SettleTo("load",
                       [&](const kit::RgbImage& s) {
                           kit::RgbImage got = Window(s);
                           Blank(&got, 200, 18, 458, 516);
                           thumbDiffs = RectDiffs(got, loadScreen, 64, thumbY, 128, 96);
                           Blank(&got, 64, thumbY, 128, 96);
                           Blank(&got, 673, markY, 30, 32);
                           return RectDiffs(got, withoutRow, 0, 0, kGameW, kGameH);
                       }),
              0)
        << ReadFile(Err());
    EXPECT_GT(thumbDiffs, 0) << "the saved row shows no thumbnail";

    // A click loads it: the night and its message again.
    Mouse(g.x + rowX, g.y + rowY, "click 1");
    EXPECT_EQ(
        SettleTo("loaded", [&](const kit::RgbImage& s) { return SceneDiffs(s, Background(2)); }), 0)
        << ReadFile(Err());

    // SIGTERM ends the run in order.
    StopInOrder();
}

} // namespace
