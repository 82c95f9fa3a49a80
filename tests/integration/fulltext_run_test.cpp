// Full-text mode in whole headless runs: a page of two messages, the first
// with a name, over the night scene. The dump shows the text in its page
// cells (checked against FreeType's own rendering, text_check.h) over the
// scene dimmed by the page's rule, computed here from the kit's picture; a
// quick save and a quick load bring back the same page, rebuilt in one go
// from the backlog where the first was revealed by the typewriter. The
// demo's chapter in full-text mode (demo/scripts/FULL.tsa) plays its two
// pages over the same scene and returns with the scene as it found it.
#include <gtest/gtest.h>

#include "game_run.h"
#include "kit/blend_ref.h"
#include "kit/scene_images.h"
#include "text_check.h"
#include "demo_run.h"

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
// Ink in the difference from the dimmed scene, which is exactly 0 where no
// text lies: white text over the dimmed moon differs from it by about 100 at
// full coverage, by 60 at the 5/8 the comparison calls strong.
constexpr int32_t kDiffInk = 40;
// The black over the scene.
constexpr uint32_t kDimAlpha = 85;

// The page's rows as the player sees them.
const std::string kRows[] = {"【ミナ】", "川の音が聞こえる。", "夜はまだ長い。", "静かな町。"};

const char kScript[] =
    "start:\n"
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

// The night scene behind the page: black over it at 85.
kit::RgbImage DimmedNight() {
    kit::RgbImage scene = kit::CropQip24(kit::SceneBgImage(2), 0, 0, 800, 600);
    kit::RgbImage black{800, 600, kit::Bytes(800 * 600 * 3, 0)};
    return kit::CrossFadeRef(scene, black, kDimAlpha);
}

// A page of rows over the dimmed night: each row's text in its cells, and
// the dimmed scene exactly everywhere else but the message window's place
// (its buttons) and the click-wait icon after the last row, whose last
// character ends at byte column lastCol.
void ExpectPage(const kit::RgbImage& shot, const std::vector<std::string>& rows, int32_t lastCol) {
    kit::RgbImage dimmed = DimmedNight();
    std::vector<kit::RefLine> refs(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string error;
        ASSERT_EQ(kit::RenderRefLine(rows[r], kCellW, kCellH, &refs[r], &error), 1) << error;
    }
    int32_t iconX = kLeft + 2 + kCellW * lastCol;
    int32_t iconY = kTop + kPitch * int32_t(rows.size() - 1);
    // Where text may lie: each row's cells, a few pixels around them.
    auto isText = [&](int32_t x, int32_t y) {
        for (size_t r = 0; r < rows.size(); ++r) {
            const kit::RefChar& last = refs[r].chars.back();
            int32_t top = kTop + kPitch * int32_t(r);
            if (x >= kLeft - 4 && x < kLeft + kCellW * (last.col + last.bytes) + 4 &&
                y >= top - 4 && y < top + kCellH + 4)
                return true;
        }
        return x >= iconX && x < iconX + 20 && y >= iconY && y < iconY + 20;
    };
    int32_t checked = 0;
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) {
            if (isText(x, y) || InWindow(x, y))
                continue;
            size_t k = (size_t(y) * 800 + x) * 3;
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(shot.rgb[k + c], dimmed.rgb[k + c]) << x << "," << y;
            checked++;
        }
    EXPECT_GT(checked, 300000);
    Shot diff = DifferenceShot(shot, dimmed);
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        int32_t y = kTop + kPitch * int32_t(r);
        int32_t right = r + 1 == rows.size() ? iconX - 2 : kPageRight;
        TextCheck c = CompareText(diff, refs[r], kLeft, y, kLeft - 4, y - 2, right, y + kPitch - 2,
                                  kLeft, kPageRight, kDiffInk);
        ExpectTextMatches(c, refs[r], "page row");
    }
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

    // The page over the dimmed night, its text in its cells.
    const std::vector<std::string> rows(std::begin(kRows), std::end(kRows));
    ExpectPage(before, rows, 10);
    // The click-wait icon stands after the last character of the last row.
    int32_t iconX = kLeft + 2 + kCellW * 10, iconY = kTop + kPitch * 3;
    Shot shot = DifferenceShot(before, DimmedNight());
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
            if (InWindow(x, y) || (x >= iconX && x < iconX + 20 && y >= iconY && y < iconY + 20))
                continue;
            size_t k = (size_t(y) * 800 + x) * 3;
            differ += memcmp(&before.rgb[k], &after.rgb[k], 3) != 0;
        }
    EXPECT_EQ(differ, 0);
}

// The demo's chapter (its script as the demo builds it), called over the
// night scene: a page of two messages, a new page of one, then the window
// mode again and the return, the scene undimmed as before.
TEST_F(FullTextRunTest, DemoChapterPagesAndReturns) {
    const std::string source =
        demorun::ReadText(std::string(TESSIVON_SOURCE_DIR) + "/demo/scripts/FULL.tsa");
    const std::vector<std::string> page1 = {"【ミナ】", "少しだけ、昔の話をしましょう。",
                                            "むかし、この町には橋が一つだけでした。"};
    const std::vector<std::string> page2 = {"【ミナ】", "今は三つあります。",
                                            "また渡りに来てください。"};
    for (const std::string& row : {page1[1], page1[2], page2[1], page2[2]})
        ASSERT_NE(source.find(row), std::string::npos)
            << "FULL.tsa's text changed; update the pages here: " << row;
    kit::Bytes full;
    ASSERT_EQ(kit::ReadFileBytes(std::string(TESSIVON_BUILD_DIR) + "/demo/qsc/FULL.qsc", &full), 1);
    kit::Bytes plain;
    std::string error;
    ASSERT_EQ(kit::AssembleScriptText("    OP_BG 0, 0, 0, 0, \"BG02\"\n"
                                      "    OP_TRANS 0, 0\n"
                                      "    OP_CALL_SCRIPT \"FULL\"\n"
                                      "    OP_VAR 1, 1010, 0, 7\n"
                                      "idle:\n    OP_WAIT 10000\n    OP_JUMP idle\n",
                                      &plain, &error),
              1)
        << error;
    kit::ArcTypeSource type{"qsc", {}};
    type.entries.push_back({"START", kit::RotateScript(plain)});
    type.entries.push_back({"FULL", full});
    ASSERT_EQ(kit::WriteFileBytes(tmp_ / "game/RIO.ARC", kit::BuildArc({type})), 1);
    kit::RegSection section;
    ASSERT_EQ(kit::SetSettingNumbers(section, "MsgPos", {kWndX, kWndY}), 1);
    ASSERT_EQ(kit::SetSettingNumbers(section, "SystemDraw", {1}), 1);
    WriteStore(section); // MsgSpeed 0: a character every 90 ms

    std::string in = Key(2000, "return") + "4100 dump page1.png\n" + Key(4300, "return") +
                     "6500 dump page2.png\n" + Key(6800, "return") +
                     "8000 dump after.png\n"
                     "8300 end\n";
    ASSERT_EQ(Run(in), 0) << err_;
    ASSERT_TRUE(InputIsBuilt()) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    {
        SCOPED_TRACE("page 1");
        ExpectPage(Dump("page1.png"), page1, 38);
    }
    {
        SCOPED_TRACE("page 2");
        ExpectPage(Dump("page2.png"), page2, 24);
    }
    // Back in window mode with no message: the scene as it was.
    kit::RgbImage after = Dump("after.png");
    kit::RgbImage scene = kit::CropQip24(kit::SceneBgImage(2), 0, 0, 800, 600);
    EXPECT_EQ(kit::DiffRgb(after, scene), "");
    EXPECT_EQ(SysVar(1010), 7) << "the chapter did not return";
}

} // namespace
