// Which screen has the input: the dialog over everything, then the save/load,
// settings and backlog pages, then the popup menu, then the game screen.
#include <gtest/gtest.h>

#include <tuple>

#include "game/cfgscreen.h"
#include "game/input_holder.h"
#include "game/saveload.h"
#include "game/screens.h"
#include "game/sysmenu.h"
#include "game/yesno.h"
#include "text/blog.h"
#include "game/game_blocks.h"
#include "text/text_blocks.h"

namespace {

// What is open, one flag each.
struct OpenFlags {
    int32_t yesno = 0;
    int32_t saveScreen = 0; // the save screen's flag
    int32_t loadScreen = 0; // the load screen's flag
    int32_t sheet = 0;      // the save/load screen's sheet is loaded
    int32_t cfg = 0;
    int32_t blog = 0;
    int32_t sysmenu = 0;
};

class InputHolderTest : public ::testing::Test {
  protected:
    void TearDown() override { Set({}); }
    static void Set(const OpenFlags& f) {
        std::tie(gYesno.open, gScreens.saveOpen, gScreens.loadOpen, gSaveLoad.loaded, gCfg.open,
                 gBlog.screenOpen, gSysmenu.open) =
            std::tie(f.yesno, f.saveScreen, f.loadScreen, f.sheet, f.cfg, f.blog, f.sysmenu);
    }
};

TEST_F(InputHolderTest, TheTopmostOpenScreenHoldsTheInput) {
    struct Case {
        const char* what;
        OpenFlags open;
        InputHolder byFlags; // GetInputHolder(SAVELOAD_BY_FLAGS)
        InputHolder bySheet; // GetInputHolder(SAVELOAD_BY_SHEET)
        InputHolder page;    // GetOpenPage(SAVELOAD_BY_FLAGS)
    };
    const Case cases[] = {
        {"nothing", {}, INPUT_HOLDER_GAME, INPUT_HOLDER_GAME, INPUT_HOLDER_GAME},
        {"menu", {.sysmenu = 1}, INPUT_HOLDER_SYSMENU, INPUT_HOLDER_SYSMENU, INPUT_HOLDER_GAME},
        {"backlog over the menu",
         {.blog = 1, .sysmenu = 1},
         INPUT_HOLDER_BLOG,
         INPUT_HOLDER_BLOG,
         INPUT_HOLDER_BLOG},
        {"settings over the backlog",
         {.cfg = 1, .blog = 1},
         INPUT_HOLDER_CFG,
         INPUT_HOLDER_CFG,
         INPUT_HOLDER_CFG},
        {"save screen over the settings",
         {.saveScreen = 1, .sheet = 1, .cfg = 1},
         INPUT_HOLDER_SAVELOAD,
         INPUT_HOLDER_SAVELOAD,
         INPUT_HOLDER_SAVELOAD},
        {"load screen",
         {.loadScreen = 1, .sheet = 1},
         INPUT_HOLDER_SAVELOAD,
         INPUT_HOLDER_SAVELOAD,
         INPUT_HOLDER_SAVELOAD},
        {"dialog over the load screen",
         {.yesno = 1, .loadScreen = 1, .sheet = 1},
         INPUT_HOLDER_YESNO,
         INPUT_HOLDER_YESNO,
         INPUT_HOLDER_SAVELOAD},
        {"dialog over the game",
         {.yesno = 1},
         INPUT_HOLDER_YESNO,
         INPUT_HOLDER_YESNO,
         INPUT_HOLDER_GAME},
        // The two ways of asking for the save/load screen part only when its
        // flags and its sheet disagree.
        {"save flag without the sheet, over the menu",
         {.saveScreen = 1, .sysmenu = 1},
         INPUT_HOLDER_SAVELOAD,
         INPUT_HOLDER_SYSMENU,
         INPUT_HOLDER_SAVELOAD},
        {"sheet without the flags, over the settings",
         {.sheet = 1, .cfg = 1},
         INPUT_HOLDER_CFG,
         INPUT_HOLDER_SAVELOAD,
         INPUT_HOLDER_CFG},
    };
    for (const Case& c : cases) {
        Set(c.open);
        EXPECT_EQ(GetInputHolder(), c.byFlags) << c.what;
        EXPECT_EQ(GetInputHolder(SAVELOAD_BY_SHEET), c.bySheet) << c.what;
        EXPECT_EQ(GetOpenPage(), c.page) << c.what;
    }
}

// The middle click and the close request read the flags by hand before they
// asked the holder; over every mix of open screens the holder's answers give
// the same decisions as those tests, written out here.
TEST_F(InputHolderTest, TheMiddleClickAndTheQuitQuestionDecideAsTheirFlagTests) {
    for (int bits = 0; bits < 1 << 7; bits++) {
        OpenFlags f;
        f.yesno = bits & 1;
        f.saveScreen = bits >> 1 & 1;
        f.loadScreen = bits >> 2 & 1;
        f.sheet = bits >> 3 & 1;
        f.cfg = bits >> 4 & 1;
        f.blog = bits >> 5 & 1;
        f.sysmenu = bits >> 6 & 1;
        Set(f);
        // The backlog screen took the middle click whenever it was open.
        int32_t toBlog = f.blog;
        // A close request asked the question unless the dialog or the menu
        // was open, over the menu background when no page was open.
        int32_t ask = !f.yesno && !f.sysmenu;
        int32_t overGame = !(f.saveScreen || f.loadScreen) && !f.cfg && !f.blog;

        InputHolder holder = GetInputHolder();
        EXPECT_EQ(IsMiddleClickForBlog(holder), toBlog) << "open flags " << bits;
        EXPECT_EQ(CanAskQuit(holder), ask) << "open flags " << bits;
        if (ask) {
            EXPECT_EQ(holder == INPUT_HOLDER_GAME, overGame != 0) << "open flags " << bits;
        }
    }
}

} // namespace
