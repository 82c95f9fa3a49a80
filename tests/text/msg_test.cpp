// The typewriter reveal and the text renderer with a fake glyph source: where
// glyphs land and in which colours, the reveal at any frame counts against a
// one-shot redraw, the lines each size mode shows and the speed at one frame
// a pass.
#include "base/consts.h"
#include "msg_fixture.h"
#include "text_fixture.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx/glyph.h"
#include "gfx/slots.h"
#include "platform/plat_clock.h"
#include "base/cfg.h"
#include "base/wnd_handle.h"
#include "text/msg.h"
#include "text/face.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "text/text_blocks.h"

namespace {

using texttest::MsgText;

uint32_t Rgb(const uint8_t* bgr) {
    return uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
}

TEST_F(MsgText, GlyphsLandInTheirCellsWithTheirCoverageAndColours) {
    const char* text = "A \x82\xA0g";
    uint8_t codes[] = {2, 9, 13, 4, 200}; // 200: outside the tables, taken as 0
    int32_t h = DrawTextLine(SLOT_MSGTEXT, 5, 12, 60, 11, 22, "", text, gMsgWnd.textAlpha,
                             size_t(MSG_WND_WIDTH) * MSG_WND_HEIGHT, codes);
    EXPECT_EQ(h, 1 + 16 + 8); // 'g' reaches below the cell
    struct Glyph {
        uint32_t code;
        int cellX, width, colour;
    } glyphs[] = {{'A', 12, 9, 2}, {0x82A0, 34, 20, 13}, {'g', 56, 9, 0}};
    for (const Glyph& g : glyphs) {
        for (int j = 0; j < 16; ++j) {
            for (int i = 0; i < g.width; ++i) {
                int level = texttest::FakeLevel(g.code, i, j);
                ASSERT_EQ(AlphaAt(g.cellX + 1 + i, 61 + j), std::min(4 * level, 255))
                    << g.code << " " << i << "," << j;
            }
        }
        // Left of the box is the cell's empty column; the top row is the top
        // of the gradient, the glyph's colour.
        EXPECT_EQ(AlphaAt(g.cellX, 61), 0);
        EXPECT_EQ(gfxtest::PixelRgb(SLOT_MSGTEXT, g.cellX + 1, 61), Rgb(gGlyphColors[g.colour]))
            << g.code;
    }
    // The space keeps its cell and draws nothing.
    for (int x = 23; x < 34; ++x) {
        EXPECT_EQ(AlphaAt(x, 70), 0) << x;
    }
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_MSGTEXT, 28, 70), 0u);
}

TEST_F(MsgText, ShadowAndSolidStamp) {
    gSettings.FontShadow = 1;
    DrawTextLine(SLOT_MSGTEXT, 0, 12, 60, 11, 22, "", "A", gMsgWnd.textAlpha,
                 size_t(MSG_WND_WIDTH) * MSG_WND_HEIGHT, nullptr);
    // The quarter-strength shadow shows below and right of the glyph only.
    int last = 13 + 8, bottom = 61 + 15;
    EXPECT_EQ(AlphaAt(last + 1, bottom + 2),
              (std::min(4 * texttest::FakeLevel('A', 8, 15), 255)) >> 2);
    EXPECT_EQ(AlphaAt(13, 61), std::min(4 * texttest::FakeLevel('A', 0, 0), 255));
    // Without an alpha buffer the glyph is stamped solid in its colour.
    FillSlot(SLOT_MSGTEXT, 0);
    DrawTextLine(SLOT_MSGTEXT, 15, 12, 60, 11, 22, "", "A", nullptr, 0, nullptr);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_MSGTEXT, 13, 61), 0x080808u);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_MSGTEXT, 12, 61), 0u);
}

TEST_F(MsgText, LongNameNeverWritesOutside) {
    std::string name(1023, 'W');
    StartMessage(name, "x");
    SetMsgSpeed(3);
    DrawMsgText(1, 0);
    EXPECT_EQ(gMsg.complete, 1);
    EXPECT_NE(AlphaAt(MSG_WND_WIDTH - 1, 20), 0); // the name runs to the window's edge
}

TEST_F(MsgText, RevealAtAnyFrameCountsEqualsOneShotRedraw) {
    std::mt19937 rng(12345);
    std::string text;
    for (int i = 0; i < 30; ++i) {
        text += char('a' + i % 26);
    }
    text += "\\n";
    for (int i = 0; i < 25; ++i) {
        text += "\x82\xA0";
    }
    text += "X\x95\x5C"
            "n\\\\q";
    for (int i = 0; i < 40; ++i) {
        text += (i % 7 == 0) ? "\x88\x9F" : "k";
    }
    for (int mode = 0; mode < 3; ++mode) {
        for (int speed = 0; speed < 3; ++speed) {
            for (int shadow = 0; shadow < 2; ++shadow) {
                SCOPED_TRACE(testing::Message()
                             << "mode " << mode << " speed " << speed << " shadow " << shadow);
                gSettings.FontShadow = shadow;
                SetMsgSpeed(speed);
                gMsg = {};
                StartMessage("Name", text);
                gMsg.sizeMode = mode;
                gMsg.nameColour = 3;
                gMsg.textColour = 6;
                for (size_t i = 0; i < text.size(); ++i) {
                    gMsg.colours[i] = uint8_t(rng() % 18); // 16 and 17 are out of range
                }
                int passes = 0;
                while (!gMsg.complete && passes++ < 2000) {
                    DrawMsgText(int32_t(rng() % 8 + 1), 0);
                }
                ASSERT_EQ(gMsg.complete, 1);
                std::vector<uint32_t> revealed = gfxtest::SlotPixels(SLOT_MSGTEXT);
                std::vector<uint8_t> revealedAlpha = Alpha();
                RedrawMsgText(0);
                EXPECT_TRUE(revealed == gfxtest::SlotPixels(SLOT_MSGTEXT));
                EXPECT_TRUE(revealedAlpha == Alpha());
                EXPECT_EQ(gMsgReblend, 1);
            }
        }
    }
}

TEST_F(MsgText, SizeModesShowTheirLines) {
    SetMsgSpeed(3);
    for (int mode = 0; mode < 3; ++mode) {
        gMsg = {};
        StartMessage("", "A\\nB\\nC\\nD");
        gMsg.sizeMode = mode;
        DrawMsgText(1, 0);
        MsgMetrics m = GetMsgMetrics(mode);
        for (int line = 0; line < 4; ++line) {
            int y = 60 + line * m.pitch;
            EXPECT_EQ(LineHasInk(y, y + m.cellH), line < m.lines ? 1 : 0)
                << "mode " << mode << " line " << line;
        }
        EXPECT_EQ(gMsg.complete, 1);
    }
}

TEST_F(MsgText, SpeedZeroRevealsOneCharacterEverySixthPass) {
    SetMsgSpeed(0);
    StartMessage("", "AB\x82\xA0\\nCD");
    std::vector<int> shown;
    for (int pass = 0; pass < 26; ++pass) {
        DrawMsgText(1, 0);
        shown.push_back(gMsg.shownBytes);
    }
    // The first character at once, then one more at passes 6, 12, 18, 24.
    EXPECT_EQ(shown[0], 1);
    EXPECT_EQ(shown[5], 1);
    EXPECT_EQ(shown[6], 2);
    EXPECT_EQ(shown[11], 2);
    EXPECT_EQ(shown[12], 4);
    EXPECT_EQ(shown[18], 6); // the line break in one step
    EXPECT_EQ(shown[24], 7);
    EXPECT_EQ(gMsg.complete, 0);
}

TEST_F(MsgText, AntialiasOffCopiesTheTextLayerOverTheWindowWithBlackTransparent) {
    gAntialiasText = 0;
    SetMsgSpeed(3);
    FillSlot(SLOT_MSGWND_BG, 0x204060);
    StartMessage("", "A");
    DrawMsgText(1, 0);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_MSGWND, 13, 61), 0xFFFFFFu);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_MSGWND, 12, 61), 0x604020u);
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, 13, 61), 0xFFFFFFu); // copied at MsgPos (0, 0)
}

} // namespace
