// The message window's text layer on the headless display with a fake glyph
// source: the fixture of the typewriter and renderer tests, and of the game's
// tests of what the message does to the screens over it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "gfx/display_fixture.h"
#include "gfx/slots.h"
#include "subsystem_hooks.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/text_fixture.h"
#include "text/textdraw.h"
#include "base/base_blocks.h"
#include "text/text_blocks.h"

namespace texttest {

struct MsgText : ::testing::Test {
    void SetUp() override {
        testutil::ConnectSubsystemHooks();
        gfxtest::OpenDisplay(32);
        ASSERT_EQ(CreateSlot(SLOT_FRAME, 800, 600), 1);
        for (int32_t s : {SLOT_MSGWND, SLOT_MSGTEXT, SLOT_MSGWND_BG}) {
            ASSERT_EQ(CreateSlot(s, MSG_WND_WIDTH, MSG_WND_HEIGHT), 1);
        }
        gMsgWnd = {};
        ASSERT_EQ(AllocMsgTextAlpha(), 1);
        SetTextGlyphSource(&texttest::kFakeSource);
        gAntialiasText = 1;
        gMsg = {};
        gMsgStepFrames = 0;
        gMsgReblend = 0;
        gSettings = {};
    }
    void TearDown() override {
        FreeMsgTextAlpha();
        SetTextGlyphSource(nullptr);
        gSettings = {};
        gMsg = {};
        gfxtest::CloseDisplay();
    }
    static std::vector<uint8_t> Alpha() {
        return {gMsgWnd.textAlpha, gMsgWnd.textAlpha + MSG_WND_WIDTH * MSG_WND_HEIGHT};
    }
    static void StartMessage(const std::string& name, const std::string& text) {
        snprintf(gMsg.name, sizeof gMsg.name, "%s", name.c_str());
        snprintf(gMsg.text, sizeof gMsg.text, "%s", text.c_str());
        gMsg.hasName = !name.empty();
        gMsg.active = 1;
        gMsg.waiting = 1;
        gMsg.shownBytes = 0;
        gMsg.complete = 0;
    }
    static uint8_t AlphaAt(int x, int y) { return gMsgWnd.textAlpha[y * MSG_WND_WIDTH + x]; }
    // 1 when some alpha byte of the text line's row band is set.
    static int LineHasInk(int y0, int y1) {
        for (int y = y0; y < y1 && y < MSG_WND_HEIGHT; ++y) {
            for (int x = 0; x < MSG_WND_WIDTH; ++x) {
                if (AlphaAt(x, y)) {
                    return 1;
                }
            }
        }
        return 0;
    }
};

} // namespace texttest
