// Full-text mode with a fake glyph source: which page rows and byte columns
// messages take (and that rows past the page's last are not drawn, with no
// new page but the script's), the page rebuilt
// from the backlog against the reveal at random frame counts, the dimmed
// scene behind the page, the dimming fade, and the passes that show nothing.
#include "base/consts.h"
#include "subsystem_hooks.h"
#include "text_fixture.h"

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "gfx/slots.h"
#include "kit/blend_ref.h"
#include "text/blog.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "text/text_blocks.h"

namespace {

constexpr int kRowTop = 36;
constexpr int kRowPitch = 30;
constexpr int kCellW = 13;
constexpr int kLeft = 36;

struct FullText : ::testing::Test {
    void SetUp() override {
        testutil::ConnectSubsystemHooks();
        gfxtest::OpenDisplay(32);
        for (int32_t s : {SLOT_FRAME, SLOT_NVL_TEXT, SLOT_NVL_PAGE}) {
            ASSERT_EQ(CreateSlot(s, SCREEN_WIDTH, SCREEN_HEIGHT), 1);
        }
        ASSERT_EQ(AllocFullTextAlpha(), 1);
        SetTextGlyphSource(&texttest::kFakeSource);
        gAntialiasText = 1;
        gMsg = {};
        gMsgWnd = {};
        gFullText = {};
        gFullText.on = 1;
        gFullTextStepFrames = 0;
        gMsgReblend = 0;
        gSettings = {};
        ClearBlog();
        SetMsgSpeed(3);
    }
    void TearDown() override {
        FreeFullTextAlpha();
        SetTextGlyphSource(nullptr);
        gSettings = {};
        gMsg = {};
        gFullText = {};
        ClearBlog();
        gfxtest::CloseDisplay();
    }
    // A message as the text instructions start it: stored, recorded in the
    // backlog, waited for.
    static void Show(const std::string& name, const std::string& text,
                     const std::vector<uint8_t>& colours = {}) {
        StartMsg(name.empty() ? nullptr : name.c_str(), 3, 6, text.c_str());
        for (size_t i = 0; i < colours.size() && i < sizeof gMsg.colours; ++i) {
            gMsg.colours[i] = colours[i];
        }
        AddBlog(BLOG_MESSAGE, 0, nullptr);
    }
    // The player dismisses the complete message.
    static void Dismiss() {
        gMsg.active = 0;
        gMsg.waiting = 0;
    }
    static uint8_t AlphaAt(int x, int y) { return gFullTextAlpha[y * SCREEN_WIDTH + x]; }
    static std::vector<uint8_t> Alpha() {
        return {gFullTextAlpha, gFullTextAlpha + SCREEN_WIDTH * SCREEN_HEIGHT};
    }
    // Byte cells of page row r that hold ink, or -1 when some ink of the
    // row's band lies outside the 48 cells.
    static int InkCells(int r) {
        int cells = 0;
        for (int c = 0; c < FULLTEXT_LINE_BYTES; ++c) {
            int x0 = kLeft + kCellW * c;
            bool ink = false;
            for (int y = kRowTop + kRowPitch * r; y < kRowTop + kRowPitch * r + 26 && !ink; ++y) {
                for (int x = x0; x < x0 + kCellW && !ink; ++x) {
                    ink = AlphaAt(x, y) != 0;
                }
            }
            cells += ink;
        }
        return cells;
    }
    // The rows of the page (0..19 as far as the screen reaches) with ink.
    static std::vector<int> InkRows() {
        std::vector<int> rows;
        for (int r = 0; kRowTop + kRowPitch * r < SCREEN_HEIGHT; ++r) {
            bool ink = false;
            for (int y = kRowTop + kRowPitch * r;
                 y < std::min(kRowTop + kRowPitch * (r + 1), SCREEN_HEIGHT) && !ink; ++y) {
                for (int x = 0; x < SCREEN_WIDTH && !ink; ++x) {
                    ink = AlphaAt(x, y) != 0;
                }
            }
            if (ink) {
                rows.push_back(r);
            }
        }
        return rows;
    }
};

// Message lengths against the rows and byte columns they take and the rows
// the page counts for them. A message that needs rows past the page's last
// runs on below the page's earlier text: what lies past the last row is not
// drawn, and no new page starts by itself.
TEST_F(FullText, LayoutTable) {
    const std::string dbcs = "\x82\xA0";
    struct Case {
        const char* what;
        int pageLines; // rows used before (by one earlier message)
        std::string name, text;
        std::vector<int> rows;  // rows with ink, top to bottom
        std::vector<int> cells; // ink cells on each of them
        int pageLinesAfter, line, col;
        int pageMsgs = -1; // the page's messages before, when not 0 or 1
    } cases[] = {
        {"one line", 0, "", "Hello", {0}, {5}, 1, 0, 5},
        {"named, name in brackets", 0, "Mi", "abc", {0, 1}, {6, 3}, 2, 0, 3},
        {"three lines", 0, "", std::string(100, 'a'), {0, 1, 2}, {48, 48, 4}, 3, 2, 4},
        {"exactly 48 bytes", 0, "", std::string(48, 'a'), {0}, {48}, 1, 0, 48},
        {"48 bytes then a break: one break",
         0,
         "",
         std::string(48, 'a') + "\\nb",
         {0, 1},
         {48, 1},
         2,
         1,
         1},
        {"double-byte character at column 47 moves down",
         0,
         "",
         std::string(47, 'a') + dbcs + "b",
         {0, 1},
         {47, 3},
         2,
         1,
         3},
        {"breaks, one empty row", 0, "", "a\\n\\nb", {0, 2}, {1, 1}, 3, 2, 1},
        {"a break at the end leaves an empty row", 0, "", "ab\\n", {0}, {2}, 2, 1, 0},
        {"past three lines is not drawn",
         0,
         "",
         std::string(200, 'a'),
         {0, 1, 2},
         {48, 48, 48},
         4,
         3,
         0},
        {"named message that just fits", 15, "N", "x", {15, 16}, {5, 1}, 17, 0, 1},
        {"named message one row short: its text is not drawn", 16, "N", "x", {16}, {5}, 18, 0, 0},
        {"three lines that just fit",
         14,
         "",
         std::string(100, 'a'),
         {14, 15, 16},
         {48, 48, 4},
         17,
         2,
         4},
        {"three lines one row short: the third is not drawn",
         15,
         "",
         std::string(100, 'a'),
         {15, 16},
         {48, 48},
         18,
         2,
         0},
        {"an empty row does not need room", 16, "", "ab\\n", {16}, {2}, 18, 1, 0},
        {"a message below the page's last row", 17, "", "x", {}, {}, 18, 0, 0},
        {"a name after an over-long message", 18, "N", "x", {}, {}, 20, 0, 0},
        {"the count stops where nothing is drawn",
         FULLTEXT_PAGE_LINES_MAX,
         "N",
         std::string(100, 'a'),
         {},
         {},
         FULLTEXT_PAGE_LINES_MAX,
         0,
         0},
        {"as does the count of messages",
         20,
         "",
         "x",
         {},
         {},
         FULLTEXT_PAGE_LINES_MAX,
         0,
         0,
         BLOG_RECORD_COUNT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gMsg = {};
        gFullText.pageLines = c.pageLines;
        int32_t msgsBefore = c.pageMsgs >= 0 ? c.pageMsgs : c.pageLines > 0 ? 1 : 0;
        gFullText.pageMsgs = msgsBefore;
        memset(gFullTextAlpha, 0, SCREEN_WIDTH * SCREEN_HEIGHT);
        // The earlier message's mark in the page's top-left cell.
        if (c.pageLines > 0) {
            gFullTextAlpha[(kRowTop + 5) * SCREEN_WIDTH + kLeft + 5] = 9;
        }
        Show(c.name, c.text);
        DrawFullText(1);
        ASSERT_EQ(gMsg.complete, 1);
        std::vector<int> rows = InkRows();
        if (c.pageLines > 0) {
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(rows.front(), 0) << "the page's earlier text is kept";
            rows.erase(rows.begin());
        }
        EXPECT_EQ(rows, c.rows);
        for (size_t i = 0; i < c.rows.size() && i < c.cells.size(); ++i) {
            EXPECT_EQ(InkCells(c.rows[i]), c.cells[i]) << "row " << c.rows[i];
        }
        EXPECT_EQ(gFullText.pageLines, c.pageLinesAfter);
        EXPECT_EQ(gFullText.pageMsgs, std::min(msgsBefore + 1, BLOG_RECORD_COUNT));
        EXPECT_EQ(gMsg.line, c.line);
        EXPECT_EQ(gMsg.col, c.col);
        // Nothing ever lies below the page's last row.
        for (int y = kRowTop + kRowPitch * FULLTEXT_ROWS; y < SCREEN_HEIGHT; ++y) {
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                ASSERT_EQ(AlphaAt(x, y), 0) << x << "," << y;
            }
        }
    }
}

// The page as revealed, at random frame counts per pass, equals the page
// rebuilt in one go from the backlog, in the middle of a message and after
// each: names, colour codes, breaks, double-byte characters, a choice record
// between two messages, a new page by the script, and messages run past the
// page's last row.
TEST_F(FullText, RevealAtRandomFrameCountsEqualsOneShotRedraw) {
    std::mt19937 rng(4242);
    std::vector<std::pair<std::string, std::string>> msgs = {
        {"Mina", "The river runs\\nslow tonight."},
        {"", std::string(60, 'r') + "\x82\xA0\x82\xA2" + "end"},
        {"Ko", std::string(47, 'b') + "\x88\x9F" + "cd\\n"},
        {"", "\\n\\nlate"},
        {"Mina", std::string(150, 'z')},
        {"", "short"},
        {"Ko", "one more\\nline"},
        {"", "x"},
    };
    for (int speed = 0; speed < 3; ++speed) {
        SCOPED_TRACE("speed " + std::to_string(speed));
        SetMsgSpeed(speed);
        ClearBlog();
        gFullText = {};
        gFullText.on = 1;
        for (size_t m = 0; m < msgs.size() * 2; ++m) {
            const auto& [name, text] = msgs[m % msgs.size()];
            SCOPED_TRACE("message " + std::to_string(m));
            if (m == 5) {
                ClearFullTextPage(); // the script's new page
            }
            std::vector<uint8_t> colours(text.size());
            for (uint8_t& c : colours) {
                c = uint8_t(rng() % 16);
            }
            Show(name, text, colours);
            int passes = 0;
            while (!gMsg.complete && passes++ < 2000) {
                DrawFullText(int32_t(rng() % 8 + 1));
                if (passes == 2 && !gMsg.complete) {
                    std::vector<uint32_t> half = gfxtest::SlotPixels(SLOT_NVL_TEXT);
                    std::vector<uint8_t> halfAlpha = Alpha();
                    RedrawFullTextPage();
                    ASSERT_TRUE(half == gfxtest::SlotPixels(SLOT_NVL_TEXT)) << "mid-message";
                    ASSERT_TRUE(halfAlpha == Alpha()) << "mid-message";
                }
            }
            ASSERT_EQ(gMsg.complete, 1);
            std::vector<uint32_t> revealed = gfxtest::SlotPixels(SLOT_NVL_TEXT);
            std::vector<uint8_t> revealedAlpha = Alpha();
            int32_t pageLines = gFullText.pageLines, line = gMsg.line, col = gMsg.col;
            RedrawFullTextPage();
            ASSERT_TRUE(revealed == gfxtest::SlotPixels(SLOT_NVL_TEXT));
            ASSERT_TRUE(revealedAlpha == Alpha());
            EXPECT_EQ(gFullText.pageLines, pageLines);
            EXPECT_EQ(gMsg.line * 100 + gMsg.col, line * 100 + col);
            // Between messages (after the player dismissed one) as well.
            Dismiss();
            RedrawFullTextPage();
            ASSERT_TRUE(revealedAlpha == Alpha()) << "between messages";
            if (m == 2) {
                // A choice answered in full-text mode: recorded, not on the page.
                gSel = {};
                gSel.count = 2;
                gSel.items[0].enabled = gSel.items[1].enabled = 1;
                snprintf(gSel.items[0].text, sizeof gSel.items[0].text, "left way");
                AddBlog(BLOG_CHOICES, 0, nullptr);
                gSel = {};
                RedrawFullTextPage();
                ASSERT_TRUE(revealedAlpha == Alpha()) << "after a choice record";
            }
        }
    }
}

// A page whose earlier messages left the backlog (the script cleared it)
// shows what the backlog still holds, from the page's top: the redraw never
// walks past the oldest record into empty ones.
TEST_F(FullText, RedrawStopsAtTheOldestRecord) {
    Show("", "first");
    DrawFullText(1);
    Dismiss();
    Show("", "second");
    DrawFullText(1);
    Dismiss();
    ClearBlog();
    Show("", "third");
    DrawFullText(1);
    ASSERT_EQ(gFullText.pageMsgs, 3);
    RedrawFullTextPage();
    EXPECT_EQ(InkRows(), std::vector<int>{0});
    EXPECT_EQ(InkCells(0), 5);
}

// The page is the frame image dimmed (black over it at alpha 85) with the
// text blended in through its coverage; the frame shows the page.
TEST_F(FullText, PageIsTheDimmedSceneWithTheText) {
    gfxtest::MakeNumberedSlot(SLOT_FRAME, SCREEN_WIDTH, SCREEN_HEIGHT);
    kit::RgbImage scene = gfxtest::SlotRgb(SLOT_FRAME);
    gMsg.redraw = 1; // as the mode switch asks
    Show("", "A");
    DrawFullText(1);
    kit::RgbImage page = gfxtest::SlotRgb(SLOT_NVL_PAGE);
    EXPECT_EQ(kit::DiffRgb(gfxtest::SlotRgb(SLOT_FRAME), page), "");
    kit::RgbImage want = kit::CrossFadeRef(
        scene, kit::RgbImage{scene.width, scene.height, kit::Bytes(scene.rgb.size(), 0)},
        FULLTEXT_DIM_ALPHA);
    int checked = 0;
    for (int y = 0; y < SCREEN_HEIGHT; y += 7) {
        for (int x = 0; x < SCREEN_WIDTH; x += 5) {
            size_t k = (size_t(y) * SCREEN_WIDTH + x) * 3;
            if (AlphaAt(x, y) != 0) {
                continue;
            }
            for (int ch = 0; ch < 3; ++ch) {
                ASSERT_EQ(page.rgb[k + ch], want.rgb[k + ch]) << x << "," << y;
            }
            // The rule itself: floor(171 a / 256).
            ASSERT_EQ(page.rgb[k], uint8_t(171 * scene.rgb[k] / 256));
            checked++;
        }
    }
    EXPECT_GT(checked, 10000);
    // Where the glyph is, the text is blended over the dimmed scene.
    int inked = 0;
    for (int y = kRowTop; y < kRowTop + 26; ++y) {
        for (int x = kLeft; x < kLeft + kCellW; ++x) {
            size_t k = (size_t(y) * SCREEN_WIDTH + x) * 3;
            if (AlphaAt(x, y) != 0 && page.rgb[k] != want.rgb[k]) {
                inked++;
            }
        }
    }
    EXPECT_GT(inked, 50);
}

// The dimming fades in over ten steps as the window's fade runs: black over
// the frame at trunc(85 x step / 10), and out again at 85 x (1 - step / 10).
TEST_F(FullText, DimmingFadeSteps) {
    for (int dir : {1, 0}) {
        SCOPED_TRACE(dir ? "in" : "out");
        gMsgWnd.fading = 1;
        gMsgWnd.fadeDir = dir;
        gMsgWnd.fadeStep = 1;
        int steps = 0;
        while (gMsgWnd.fading && steps < 20) {
            FillSlot(SLOT_FRAME, 0x00C86432); // R 0x32, G 0x64, B 0xC8
            int step = gMsgWnd.fadeStep;
            double f = dir ? step * 0.1 : 1.0 - step * 0.1;
            uint32_t alpha = uint32_t(85 * f);
            DrawFullText(1); // no switch pending: the dimming's own fade
            uint32_t want = uint32_t(kit::BlendChannelRef(0x32, 0, alpha)) << 16 |
                            uint32_t(kit::BlendChannelRef(0x64, 0, alpha)) << 8 |
                            kit::BlendChannelRef(0xC8, 0, alpha);
            EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, 400, 300), want) << "step " << step;
            steps++;
        }
        EXPECT_EQ(steps, 10);
        EXPECT_EQ(gMsgWnd.fading, 0);
    }
    // Two frames a pass: five passes.
    gMsgWnd.fading = 1;
    gMsgWnd.fadeDir = 1;
    gMsgWnd.fadeStep = 1;
    int passes = 0;
    while (gMsgWnd.fading && passes < 20) {
        FadeFullTextBg(2);
        passes++;
    }
    EXPECT_EQ(passes, 5);
}

// The switch fade belongs to the mode being left: in full-text mode it fades
// the window out (not the dimming), in window mode the dimming fades out;
// either way the pending switch ends with the fade.
TEST_F(FullText, SwitchFadeBelongsToTheModeBeingLeft) {
    gMsgWnd.visible = 1;
    SwitchFullText(1, 1);
    EXPECT_EQ(gFullText.switchFade, 1);
    EXPECT_EQ(gMsgWnd.fading, 1);
    EXPECT_EQ(IsMsgWaiting(), 1);
    FillSlot(SLOT_FRAME, 0x00808080);
    for (int i = 0; i < 20 && gMsgWnd.fading; ++i) {
        DrawFullText(1);
    }
    EXPECT_EQ(gFullText.switchFade, 0);
    // The window's fade (no style sheet here) leaves the scene undimmed.
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, 400, 300), 0x808080u);

    gMsgWnd.visible = 1;
    SwitchFullText(0, 1);
    FillSlot(SLOT_FRAME, 0x00808080);
    DrawMsgText(1, 0);
    uint32_t c = kit::BlendChannelRef(0x80, 0, 76); // 85 x 0.9
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, 400, 300), c << 16 | c << 8 | c);
    for (int i = 0; i < 20 && gMsgWnd.fading; ++i) {
        DrawMsgText(1, 0);
    }
    EXPECT_EQ(gFullText.switchFade, 0);

    // Nothing visible: no fade, the switch is done at once.
    gMsgWnd = {};
    SwitchFullText(1, 1);
    EXPECT_EQ(gFullText.switchFade, 0);
    EXPECT_EQ(gMsgWnd.fading, 0);
}

// Passes that reveal nothing (zero frames, as the off-loop redraw makes)
// leave a new message off the page; a named message with an empty text takes
// its rows once.
TEST_F(FullText, PassesThatShowNothingTakeNoRows) {
    SetMsgSpeed(0);
    Show("Mina", "hello");
    for (int i = 0; i < 3; ++i) {
        DrawFullText(0);
    }
    EXPECT_EQ(gFullText.pageLines, 0);
    EXPECT_TRUE(InkRows().empty());
    DrawFullText(1);
    EXPECT_EQ(gFullText.pageLines, 1);
    EXPECT_EQ(InkRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(InkCells(1), 1);
    SetMsgSpeed(3);
    DrawFullText(1);
    Dismiss();

    Show("Ko", "");
    for (int i = 0; i < 4; ++i) {
        DrawFullText(1);
    }
    EXPECT_EQ(gFullText.pageMsgs, 2);
    EXPECT_EQ(gFullText.pageLines, 2 + 2); // its name and one (empty) text row
    EXPECT_EQ(InkRows(), (std::vector<int>{0, 1, 2}));
}

// A load or a display restore between two messages of a page rebuilds the
// page: the next message goes on over the page's text and the scene dimmed
// again, whatever the layers held before.
TEST_F(FullText, RestoreBetweenMessagesRebuildsThePage) {
    // Each frame starts from the scene (the page is copied over it).
    auto draw = [] {
        gfxtest::MakeNumberedSlot(SLOT_FRAME, SCREEN_WIDTH, SCREEN_HEIGHT);
        DrawFullText(1);
    };
    std::vector<uint8_t> alpha[2];
    std::vector<uint32_t> page[2];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run ? "restored between messages" : "straight on");
        ClearBlog();
        gMsg = {};
        gFullText = {};
        gFullText.on = 1;
        gMsg.redraw = 1; // as the mode switch asks
        Show("Mina", "first");
        draw();
        Dismiss();
        Show("", "second\\nline");
        draw();
        Dismiss();
        if (run == 1) {
            // What the layers hold after a display restore (or another game).
            FillSlot(SLOT_NVL_TEXT, 0x00123456);
            FillSlot(SLOT_NVL_PAGE, 0x00654321);
            memset(gFullTextAlpha, 7, SCREEN_WIDTH * SCREEN_HEIGHT);
            RedrawMsgText(0);
        }
        Show("Ko", "third");
        draw();
        alpha[run] = Alpha();
        page[run] = gfxtest::SlotPixels(SLOT_NVL_PAGE);
    }
    EXPECT_EQ(InkRows(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(alpha[0] == alpha[1]);
    EXPECT_TRUE(page[0] == page[1]);
}

// A hidden page draws nothing; neither does the page between messages.
TEST_F(FullText, HiddenOrNoMessageDrawsNothing) {
    FillSlot(SLOT_FRAME, 0x00404040);
    Show("", "hidden");
    gMsg.hidden = 1;
    DrawFullText(1);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, 100, 100), 0x404040u);
    EXPECT_EQ(gMsg.shownBytes, 0);
    gMsg.hidden = 0;
    Dismiss();
    DrawFullText(1);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, 100, 100), 0x404040u);
}

} // namespace
