// The input handlers on the open backlog and settings screens: keys, wheel,
// pointer and buttons reach the screens' actions.
#include "game/game_fixture.h"

#include <functional>

#include "game/blogview.h"
#include "game/cfgscreen.h"
#include "game/handlers.h"
#include "game/screens.h"
#include "game/timers.h"
#include "text/blog.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "input/input_blocks.h"
#include "scene/scene_blocks.h"
#include "sound/sound_blocks.h"
#include "text/text_blocks.h"

namespace {

using gametest::ScreenTest;

uint32_t gNow = 60000;

// One frame with key bit k newly pressed, then one with nothing held.
void PressKey(int k) {
    InputSnapshot keys{1u << k, 1u << k, 0}, pad{};
    OnKeyInput(WND_MAIN, gNow += 15, &keys, &pad);
    InputSnapshot up{0, 0, 1u << k};
    OnKeyInput(WND_MAIN, gNow += 15, &up, &pad);
}

void PutMessages(int32_t voicedLines, int32_t plainLines) {
    ClearBlog();
    std::string text;
    for (int32_t i = 0; i < plainLines; i++) {
        text += i ? "\\nx" : "x";
    }
    BlogRecord& a = gBlog.records[0];
    a = {};
    snprintf(a.text, sizeof a.text, "%s", text.c_str());
    a.lines = CountBlogLines(a.text);
    BlogRecord& b = gBlog.records[1];
    b = {};
    snprintf(b.text, sizeof b.text, "%s", voicedLines == 1 ? "v" : "v\\nv");
    b.lines = voicedLines;
    b.hasVoice = 1;
    snprintf(b.voiceFile, sizeof b.voiceFile, "v01.ogg");
    gBlog.head = 2;
    gBlog.count = 2;
}

TEST_F(ScreenTest, HandlersDriveTheBacklog) {
    PutMessages(1, 48); // 48 + separator + 1 = 50 lines
    TryOpenBlog();
    ASSERT_EQ(gBlog.screenOpen, 1);
    gTrans.active = 0;
    ASSERT_EQ(gBlogView.topLine, 31);
    struct Step {
        const char* name;
        std::function<void()> input;
        int32_t top;
    };
    std::vector<Step> steps = {
        {"page up key", [] { PressKey(KEY_PRIOR); }, 12},
        {"up key", [] { PressKey(KEY_UP); }, 11},
        {"home key", [] { PressKey(KEY_HOME); }, 0},
        {"page down key", [] { PressKey(KEY_NEXT); }, 19},
        {"end key", [] { PressKey(KEY_END); }, 31},
        {"wheel up: one line, then two",
         [] {
             OnMouseMove(5, 5, 1);
             OnMouseMove(5, 5, 1);
         },
         28},
        {"a frame without wheel ends the run",
         [] {
             OnMouseMove(5, 5, 0);
             OnMouseMove(5, 5, -1);
         },
         29},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.input();
        EXPECT_EQ(gBlogView.topLine, s.top);
    }
    // Tab selects the voiced line (the last shown row); confirm replays it.
    PressKey(KEY_END);
    PressKey(KEY_TAB);
    EXPECT_EQ(GetBlogViewHover(), BLOG_ITEM_FIRST_LINE + 18);
    PressKey(KEY_RETURN);
    EXPECT_EQ(IsSndPlaying(gSndMgr, 0, SND_VOICE), 1);
    StopAllVoices();
    // The pointer on that row and a middle click replay it too.
    OnMouseMove(200, int32_t(kit::kBlogTextY + 18 * kit::kBlogRowH + 4), 0);
    OnMiddleClick();
    EXPECT_EQ(IsSndPlaying(gSndMgr, 0, SND_VOICE), 1);
    // The wheel past the last line closes the screen.
    OnMouseMove(5, 5, 0);
    OnMouseMove(5, 5, -1);
    EXPECT_EQ(gBlog.screenOpen, 0);
    EXPECT_EQ(gPause.paused, 0);

    // Escape and the right button close it as well.
    for (int by : {0, 1}) {
        gTrans.active = 0;
        TryOpenBlog();
        ASSERT_EQ(gBlog.screenOpen, 1);
        gTrans.active = 0;
        if (by == 0) {
            PressKey(KEY_ESCAPE);
        } else {
            OnRightClick();
        }
        EXPECT_EQ(gBlog.screenOpen, 0) << by;
        EXPECT_EQ(gPause.paused, 0) << by;
    }
}

// One frame: key bit k newly pressed (-1: none) and the mouse snapshot's
// wheel motion; the mouse handler sees the frame only in a mouse frame.
void Frame(int k, int32_t wheel, bool mouse) {
    gMouseInput = {};
    gMouseInput.wheel = wheel;
    InputSnapshot keys{}, pad{};
    if (k >= 0) {
        keys = {1u << k, 1u << k, 0};
    }
    OnKeyInput(WND_MAIN, gNow += 15, &keys, &pad);
    if (mouse) {
        OnMouseMove(5, 5, wheel);
    }
    gMouseInput = {};
}

// HOME, END and the voice-line key that change nothing are no action: a
// hovered button is cleared in the same frame, as by any other key.
TEST_F(ScreenTest, BacklogKeysThatChangeNothingClearAHoveredButton) {
    PutMessages(1, 48); // 50 lines, the voiced one last
    TryOpenBlog();
    ASSERT_EQ(gBlog.screenOpen, 1);
    gTrans.active = 0;
    struct Case {
        const char* what;
        int32_t top, hover;
        int key;
        int32_t topAfter, hoverAfter;
    } cases[] = {
        {"home at the top", 0, BLOG_ITEM_CLOSE, KEY_HOME, 0, 0},
        {"home below it", 10, BLOG_ITEM_CLOSE, KEY_HOME, 0, BLOG_ITEM_CLOSE},
        {"end on the last page", 31, BLOG_ITEM_PAGE_UP, KEY_END, 31, 0},
        {"end above it", 10, BLOG_ITEM_PAGE_UP, KEY_END, 31, BLOG_ITEM_PAGE_UP},
        {"tab with no voiced row shown", 0, BLOG_ITEM_LINE_DOWN, KEY_TAB, 0, 0},
        {"keypad 7 with no voiced row shown", 5, BLOG_ITEM_PAGE_DOWN, KEY_NUMPAD7, 5, 0},
        {"tab with the voiced row shown", 31, BLOG_ITEM_LINE_DOWN, KEY_TAB, 31,
         BLOG_ITEM_FIRST_LINE + 18},
        {"a key the screen does not use", 10, BLOG_ITEM_LINE_UP, KEY_F1, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gBlogView.topLine = c.top;
        gBlogView.hover = c.hover;
        Frame(c.key, 0, false);
        EXPECT_EQ(gBlogView.topLine, c.topAfter);
        EXPECT_EQ(GetBlogViewHover(), c.hoverAfter);
        EXPECT_EQ(gBlog.screenOpen, 1);
        Frame(-1, 0, false);
    }
}

// The wheel run ends with any frame without wheel motion while the backlog
// is open, also one the mouse handler does not see (keys mode, or the
// pointer off the game screen); frames while it is closed do not end it.
TEST_F(ScreenTest, TheBacklogWheelRunEndsWithAnyFrameWithoutWheel) {
    PutMessages(1, 48);
    TryOpenBlog();
    ASSERT_EQ(gBlog.screenOpen, 1);
    gTrans.active = 0;
    ASSERT_EQ(gBlogView.topLine, 31);
    Frame(-1, 0, false); // whatever run an earlier test left ends here
    struct Step {
        const char* what;
        int32_t wheel;
        bool mouse;
        int32_t top;
    } steps[] = {
        {"a step up starts the run: one line", 1, true, 30},
        {"the next one moves two", 1, true, 28},
        {"a frame the mouse handler does not see, without wheel", 0, false, 28},
        {"a new run: one line", 1, true, 27},
        {"then two", 1, true, 25},
        {"wheel motion the mouse handler does not see", 1, false, 25},
        {"the run goes on: two", 1, true, 23},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Frame(-1, s.wheel, s.mouse);
        EXPECT_EQ(gBlogView.topLine, s.top);
    }
    // Down to the last page and past it, which closes the screen; frames
    // without wheel on the game screen then leave the run going when the
    // screen opens again.
    for (int32_t top : {25, 27, 29, 31}) {
        Frame(-1, -1, true);
        EXPECT_EQ(gBlogView.topLine, top);
    }
    Frame(-1, -1, true);
    ASSERT_EQ(gBlog.screenOpen, 0);
    gTrans.active = 0;
    for (int i = 0; i < 3; i++) {
        Frame(-1, 0, true);
    }
    TryOpenBlog();
    ASSERT_EQ(gBlog.screenOpen, 1);
    ASSERT_EQ(gBlogView.topLine, 31);
    gTrans.active = 0;
    Frame(-1, 1, true);
    EXPECT_EQ(gBlogView.topLine, 29);
    Frame(-1, 0, true);
    Frame(-1, 1, true);
    EXPECT_EQ(gBlogView.topLine, 28);
}

TEST_F(ScreenTest, HandlersDriveTheSettings) {
    gSettings.MsgSpeed = 0;
    ASSERT_EQ(OpenCfgScreen(1), 1);
    gTrans.active = 0;
    PressKey(KEY_DOWN); // nothing selected: the first item
    EXPECT_EQ(gCfg.item, 1);
    PressKey(KEY_RIGHT);
    EXPECT_EQ(gCfg.item, 2);
    PressKey(KEY_RETURN);
    EXPECT_EQ(gSettings.MsgSpeed, 1);
    // The pointer hovers the voice volume's sixth step; a click sets 600.
    std::vector<kit::QipImageSource> images = kit::CfgSheetImages();
    OnMouseMove(int32_t(images[26].x) + 24 * 5 + 5, int32_t(images[26].y) + 5, 0);
    EXPECT_EQ(gCfg.item, 33);
    EXPECT_EQ(gCfg.changed, 1);
    OnLeftClick(WND_MAIN, 0, 0);
    EXPECT_EQ(gSettings.Volume[3], 600);
    OnMouseMove(-5, 5, 0);
    EXPECT_EQ(gCfg.item, -1);
    PressKey(KEY_ESCAPE);
    EXPECT_EQ(gCfg.open, 0);
    EXPECT_EQ(gPause.paused, 0);
    EXPECT_EQ(gTrans.active, 1);
}

} // namespace
