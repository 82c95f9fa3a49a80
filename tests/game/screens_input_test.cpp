// The input handlers on the open backlog and settings screens: keys, wheel,
// pointer and buttons reach the screens' actions.
#include "game/screen_fixture.h"

#include <functional>

#include "game/blogview.h"
#include "game/cfgscreen.h"
#include "game/handlers.h"
#include "game/screens.h"
#include "game/timers.h"
#include "text/blog.h"

namespace {

using screentest::ScreenTest;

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
    for (int32_t i = 0; i < plainLines; i++)
        text += i ? "\\nx" : "x";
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
        if (by == 0)
            PressKey(KEY_ESCAPE);
        else
            OnRightClick();
        EXPECT_EQ(gBlog.screenOpen, 0) << by;
        EXPECT_EQ(gPause.paused, 0) << by;
    }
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
