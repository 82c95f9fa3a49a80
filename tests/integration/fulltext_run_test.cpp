// Full-text mode in whole headless runs: a page of two messages, the first
// with a name, over the night scene. The dump shows the text in its page
// cells (checked against FreeType's own rendering, text_check.h) over the
// scene dimmed by the page's rule, computed here from the kit's picture; a
// quick save and a quick load bring back the same page, rebuilt in one go
// from the backlog where the first was revealed by the typewriter. Messages
// that run past the page's last row are not drawn there, and the page keeps
// its text (only the script starts a new one). The demo's chapter in
// full-text mode (demo/scripts/FULL.tsa) plays its two pages over the same
// scene and returns with the scene as it found it.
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
        for (int c = 0; c < 3; ++c) {
            s.png.rgba[4 * i + c] =
                uint8_t(std::abs(int(img.rgb[3 * i + c]) - int(behind.rgb[3 * i + c])));
        }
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
                y >= top - 4 && y < top + kCellH + 4) {
                return true;
            }
        }
        return x >= iconX && x < iconX + 20 && y >= iconY && y < iconY + 20;
    };
    int32_t checked = 0;
    for (int32_t y = 0; y < 600; ++y) {
        for (int32_t x = 0; x < 800; ++x) {
            if (isText(x, y) || InWindow(x, y)) {
                continue;
            }
            size_t k = (size_t(y) * 800 + x) * 3;
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(shot.rgb[k + c], dimmed.rgb[k + c]) << x << "," << y;
            }
            checked++;
        }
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
    for (int32_t y = iconY; y < iconY + 20; ++y) {
        for (int32_t x = iconX; x < iconX + 20; ++x) {
            iconInk += Contrast(shot.At(x, y), shot.At(iconX + 40, y)) >= kInkContrast;
        }
    }
    EXPECT_GT(iconInk, 20);

    // After the quick load the same page, rebuilt from the backlog: the whole
    // screen but the window's buttons (the quick-save light may differ) and
    // the icon (its animation frame).
    int32_t differ = 0;
    for (int32_t y = 0; y < 600; ++y) {
        for (int32_t x = 0; x < 800; ++x) {
            if (InWindow(x, y) || (x >= iconX && x < iconX + 20 && y >= iconY && y < iconY + 20)) {
                continue;
            }
            size_t k = (size_t(y) * 800 + x) * 3;
            differ += memcmp(&before.rgb[k], &after.rgb[k], 3) != 0;
        }
    }
    EXPECT_EQ(differ, 0);
}

// A page that runs past its last row: five messages of three rows fill rows
// 0..14; the sixth, named, puts its name on row 15 and its first line on row
// 16, and its other lines (rows 17 and 18) are not drawn; the seventh lies
// below the page and is not drawn at all. The page keeps its earlier text
// throughout: no new page starts but by the script.
TEST_F(FullTextRunTest, TextPastTheLastRowIsNotDrawnAndNoPageStartsByItself) {
    std::string script = "start:\n"
                         "    OP_BG 0, 0, 0, 0, \"BG02\"\n"
                         "    OP_TRANS 0, 0\n"
                         "    OP_FULL_TEXT 1\n";
    const char* digits[] = {"一", "二", "三", "四", "五"};
    for (int m = 0; m < 5; ++m) {
        std::string d = digits[m];
        script += "    OP_TEXT " + std::to_string(m + 1) + ", 0, \"" + d + "の一\\\\n" + d +
                  "の二\\\\n" + d + "の三\"\n";
    }
    script += "    OP_NAMED_TEXT 6, 3, 0, \"ミナ\", \"六の一\\\\n六の二\\\\n六の三\"\n"
              "    OP_TEXT 7, 0, \"七の一\"\n"
              "idle:\n"
              "    OP_WAIT 10000\n"
              "    OP_JUMP idle\n";
    WriteGame({{"START", script}});
    // The message window (and so its buttons) right of x 184: the strip left
    // of it holds nothing but the page.
    kit::RegSection section;
    ASSERT_EQ(kit::SetSettingNumbers(section, "MsgPos", {184, 418}), 1);
    ASSERT_EQ(kit::SetSettingNumbers(section, "MsgSpeed", {3}), 1); // at once
    ASSERT_EQ(kit::SetSettingNumbers(section, "SystemDraw", {1}), 1);
    WriteStore(section);
    std::string in;
    for (uint32_t t = 1500; t <= 2400; t += 300) {
        in += Key(t, "return"); // messages 1..4 dismissed: the fifth shows
    }
    in += "2900 dump five.png\n" + Key(3000, "return") + "3300 dump six.png\n" +
          Key(3400, "return") + "3700 dump seven.png\n3900 end\n";
    ASSERT_EQ(Run(in), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    kit::RgbImage five = Dump("five.png"), six = Dump("six.png"), seven = Dump("seven.png");
    ASSERT_EQ(five.width, 800u);
    ASSERT_EQ(six.width, 800u);
    ASSERT_EQ(seven.width, 800u);
    kit::RgbImage dimmed = DimmedNight();
    constexpr int32_t kStrip = 180;
    // The click-wait icon after each message's last counted row (20 x 20).
    struct Icon {
        int32_t x, y;
    };
    const Icon iconFive = {kLeft + 2 + kCellW * 6, 6 + kPitch * 15};
    const Icon iconSix = {kLeft + 2, 6 + kPitch * 18};
    const Icon iconSeven = {kLeft + 2, 6 + kPitch * 19};
    auto onIcon = [](const Icon& i, int32_t x, int32_t y) {
        return x >= i.x && x < i.x + 20 && y >= i.y && y < i.y + 20;
    };
    auto same = [](const kit::RgbImage& a, const kit::RgbImage& b, int32_t x, int32_t y) {
        size_t k = (size_t(y) * 800 + x) * 3;
        return memcmp(&a.rgb[k], &b.rgb[k], 3) == 0;
    };
    // Pixels of the strip in rows [from, to) that differ from the dimmed
    // scene.
    auto ink = [&](const kit::RgbImage& img, int32_t from, int32_t to) {
        int32_t n = 0;
        for (int32_t y = kTop + kPitch * from; y < kTop + kPitch * to - 4; ++y) {
            for (int32_t x = kLeft; x < kStrip; ++x) {
                n += !same(img, dimmed, x, y);
            }
        }
        return n;
    };
    for (int32_t row = 0; row < 15; ++row) {
        EXPECT_GT(ink(five, row, row + 1), 20) << "row " << row;
    }
    // The sixth message: the earlier rows stay as they were, its name and
    // first line show on rows 15 and 16, and below row 16 lies the dimmed
    // scene only (the icon after the last counted row aside).
    int32_t changed = 0, below = 0;
    for (int32_t y = 0; y < 600; ++y) {
        for (int32_t x = 0; x < kStrip; ++x) {
            if (onIcon(iconFive, x, y) || onIcon(iconSix, x, y) || onIcon(iconSeven, x, y)) {
                continue;
            }
            if (y < kTop + kPitch * 15 - 4) {
                changed += !same(six, five, x, y);
            } else if (y >= kTop + kPitch * 17 - 4) {
                below += !same(six, dimmed, x, y) + !same(seven, dimmed, x, y);
            }
        }
    }
    EXPECT_EQ(changed, 0) << "the page's earlier text changed";
    EXPECT_EQ(below, 0) << "text below the page's last row";
    EXPECT_GT(ink(six, 15, 16), 20) << "the name";
    EXPECT_GT(ink(six, 16, 17), 20) << "the first line";
    // The seventh message draws nothing: the page stands as it was.
    int32_t differ = 0;
    for (int32_t y = 0; y < kTop + kPitch * 17 - 4; ++y) {
        for (int32_t x = 0; x < kStrip; ++x) {
            differ += !onIcon(iconSix, x, y) && !same(seven, six, x, y);
        }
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
    for (const std::string& row : {page1[1], page1[2], page2[1], page2[2]}) {
        ASSERT_NE(source.find(row), std::string::npos)
            << "FULL.tsa's text changed; update the pages here: " << row;
    }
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
