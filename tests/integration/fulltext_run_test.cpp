// Full-text mode in whole headless runs: a page of two messages, the first
// with a name, over the night scene. The dump shows the text in its page
// cells (checked against FreeType's own rendering, text_check.h) over the
// scene dimmed by the page's rule, computed here from the kit's picture; a
// quick save and a quick load bring back the same page, rebuilt in one go
// from the backlog where the first was revealed by the typewriter.
#include <gtest/gtest.h>

#include "game_run.h"
#include "kit/blend_ref.h"
#include "kit/scene_images.h"
#include "text_check.h"

namespace {

using gamerun::Key;
using namespace textcheck;

// The page's geometry: rows 30 pixels apart from y 36, cells of 13 x 26 from x 36.
constexpr int32_t kLeft = 36;
constexpr int32_t kTop = 36;
constexpr int32_t kPitch = 30;
constexpr int32_t kCellW = 13;
constexpr int32_t kCellH = 26;
constexpr int32_t kPageRight = kLeft + 48 * kCellW;
// Where the run puts the message window (its buttons stay on the page).
constexpr int32_t kWndX = 92;
constexpr int32_t kWndY = 410;
constexpr int32_t kWndW = 616;
constexpr int32_t kWndH = 182;
// The black over the scene.
constexpr uint32_t kDimAlpha = 85;

// The page's rows as the player sees them.
const std::string kRows[] = {"【ミナ】", "川の音が聞こえる。", "夜はまだ長い。", "静かな町。"};

const char kScript[] = "start:\n"
                       "    OP_BG 0, 0, 0, 0, \"BG02\"\n"
                       "    OP_TRANS 0, 0\n"
                       "    OP_FULL_TEXT 1\n"
                       "    OP_NAMED_TEXT 1, 3, 0, \"ミナ\", \"川の音が聞こえる。\\\\n夜はまだ長い。\"\n"
                       "    OP_TEXT 2, 0, \"静かな町。\"\n"
                       "idle:\n"
                       "    OP_WAIT 10000\n"
                       "    OP_JUMP idle\n";

class FullTextRunTest : public gamerun::GameRunTest {
  protected:
    void SetUp() override {
        kit::RegSection section;
        ASSERT_EQ(kit::SetSettingNumbers(section, "MsgPos", {kWndX, kWndY}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "MsgSpeed", {1}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "SystemDraw", {1}), 1);
        WriteStore(section);
        WriteChip(kit::SceneChipEntries());
        WriteGame({{"START", kScript}});
    }
};

bool InWindow(int32_t x, int32_t y) {
    return x >= kWndX && x < kWndX + kWndW && y >= kWndY && y < kWndY + kWndH;
}

// The screen's difference from the picture behind the text, channel by
// channel: the text stands out of it wherever the scene lies (the moon
// behind the page's first rows included).
Shot DifferenceShot(const kit::RgbImage& img, const kit::RgbImage& behind) {
    Shot s;
    s.png.width = img.width;
    s.png.height = img.height;
    s.png.rgba.resize(size_t(img.width) * img.height * 4);
    for (size_t i = 0; i < size_t(img.width) * img.height; ++i) {
        for (int c = 0; c < 3; ++c)
            s.png.rgba[4 * i + c] =
                uint8_t(std::abs(int(img.rgb[3 * i + c]) - int(behind.rgb[3 * i + c])));
        s.png.rgba[4 * i + 3] = 255;
    }
    return s;
}

TEST_F(FullTextRunTest, PageOverTheDimmedSceneComesBackAfterQuickLoad) {
    std::string in = Key(1600, "return") + // the first message is whole: the second follows
                     Key(2400, "f1") +     // quick save on the second
                     "3000 dump before.png\n" + Key(3300, "f2") + // quick load
                     "3450 dump loading.png\n"
                     "5000 dump after.png\n"
                     "5200 end\n";
    ASSERT_EQ(Run(in), 0) << err_;
    ASSERT_TRUE(InputIsBuilt()) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    kit::RgbImage before = Dump("before.png");
    kit::RgbImage after = Dump("after.png");
    ASSERT_EQ(before.width, 800u);
    ASSERT_EQ(after.width, 800u);
    // The quick save was written, and the load's transition ran (no page on
    // the screen while it runs).
    EXPECT_TRUE(std::filesystem::exists(tmp_ / "game/savedata/save99"));
    kit::RgbImage loading = Dump("loading.png");
    ASSERT_EQ(loading.width, 800u);
    size_t nameAt = (size_t(kTop + 12) * 800 + kLeft + 20) * 3;
    EXPECT_NE(memcmp(&loading.rgb[nameAt], &before.rgb[nameAt], 3), 0);

    // The scene behind the page: the night view with black over it at 85.
    kit::RgbImage scene = kit::CropQip24(kit::SceneBgImage(2), 0, 0, 800, 600);
    kit::RgbImage black{800, 600, kit::Bytes(800 * 600 * 3, 0)};
    kit::RgbImage dimmed = kit::CrossFadeRef(scene, black, kDimAlpha);
    // The click-wait icon stands after the last character of the last row.
    int32_t iconX = kLeft + 2 + kCellW * 10, iconY = kTop + kPitch * 3;
    int32_t textBottom = kTop + kPitch * 3 + kCellH + 4;
    int32_t checked = 0;
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) {
            bool text = x >= kLeft - 4 && x < kPageRight && y >= kTop - 4 && y < textBottom;
            if (text || InWindow(x, y))
                continue;
            size_t k = (size_t(y) * 800 + x) * 3;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(before.rgb[k + c], dimmed.rgb[k + c]) << x << "," << y;
            checked++;
        }
    EXPECT_GT(checked, 280000);

    // Each row's text in its cells, over the dimmed scene.
    Shot shot = DifferenceShot(before, dimmed);
    for (int32_t r = 0; r < 4; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        kit::RefLine ref;
        std::string error;
        ASSERT_EQ(kit::RenderRefLine(kRows[r], kCellW, kCellH, &ref, &error), 1) << error;
        int32_t y = kTop + kPitch * r;
        int32_t right = r == 3 ? iconX - 2 : kPageRight;
        TextCheck c = CompareText(shot, ref, kLeft, y, kLeft - 4, y - 2, right, y + kPitch - 2,
                                  kLeft, kPageRight);
        ExpectTextMatches(c, ref, "page row");
    }
    // The icon is drawn there.
    int32_t iconInk = 0;
    for (int32_t y = iconY; y < iconY + 20; ++y)
        for (int32_t x = iconX; x < iconX + 20; ++x)
            iconInk += Contrast(shot.At(x, y), shot.At(iconX + 40, y)) >= kInkContrast;
    EXPECT_GT(iconInk, 20);

    // After the quick load the same page, rebuilt from the backlog: the whole
    // screen but the window's buttons (the quick-save light may differ) and
    // the icon (its animation frame).
    int32_t differ = 0;
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) {
            if (InWindow(x, y) ||
                (x >= iconX && x < iconX + 20 && y >= iconY && y < iconY + 20))
                continue;
            size_t k = (size_t(y) * 800 + x) * 3;
            differ += memcmp(&before.rgb[k], &after.rgb[k], 3) != 0;
        }
    EXPECT_EQ(differ, 0);
}

} // namespace
