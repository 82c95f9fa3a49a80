// The script's wait gate against every condition that holds it, the game's
// open screens and dialog among them: the script runs on once the condition
// ends, and half of a condition holds nothing.
#include <functional>

#include "game/screens.h"
#include "game/yesno.h"
#include "scene/effects.h"
#include "scene/screenfx.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/overlay.h"
#include "scene/trans.h"
#include "script/script_fixture.h"
#include "script/script_timer.h"
#include "text/fulltext.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

namespace {

const std::string kUndefined = "未定義の命令を検出しました";

TEST_F(ScriptTest, WaitGateHoldsTheScriptForEachCondition) {
    WriteArchive({{"START", {0x00}}});
    std::vector<std::pair<const char*, std::function<void(int)>>> conditions = {
        {"shake",
         [](int on) {
             gShake = {on, on, 0, 0, 0};
         }},
        {"movie",
         [](int on) {
             gMovie.mode = on;
             gMovie.wait = on;
         }},
        {"zoom", [](int on) { gScene.zoomAnimsRunning = on; }},
        {"save screen", [](int on) { gScreens.saveOpen = on; }},
        {"load screen", [](int on) { gScreens.loadOpen = on; }},
        {"small screen move", [](int on) { gSmallScreen.moving = on; }},
        {"settings screen", [](int on) { gCfg.open = on; }},
        {"small screen scroll", [](int on) { gSmallScreen.scrolling = on; }},
        {"yes/no", [](int on) { gYesno.open = on; }},
        {"wait", [](int on) { gScriptWait.active = on; }},
        {"timer", [](int on) { gScriptTimer.wait = on; }},
        {"choice", [](int on) { gSel.active = on; }},
        {"transition", [](int on) { gTrans.active = on; }},
        {"layer moves", [](int on) { gScene.movesRunning = on; }},
        {"message", [](int on) { gMsg.waiting = on; }},
        {"full-text switch", [](int on) { gFullText.switchFade = gMsgWnd.fading = on; }},
    };
    // Every condition off first: a test before this one in the process may
    // have left one on (a transition or a move of the game it ran).
    for (auto& [what, set] : conditions) {
        set(0);
    }
    for (auto& [what, set] : conditions) {
        ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
        ResetQuitState();
        set(1);
        int result = 0;
        EXPECT_EQ(RunFrame(&result), "") << what;
        EXPECT_EQ(result, 1) << what;
        set(0);
        EXPECT_NE(RunFrame().find(kUndefined), std::string::npos) << what;
        DrainMessages();
    }
    // Half of a condition holds nothing.
    ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    gShake = {1, 0, 0, 0, 0};
    gMovie.mode = 1;
    gMovie.wait = 0;
    gFullText.switchFade = 1;
    EXPECT_NE(RunFrame().find(kUndefined), std::string::npos);
    gShake = {};
    gMovie = {};
    gFullText = {};
}

} // namespace
