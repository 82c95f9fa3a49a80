// The hook tables the scene, the text and the script offer the game: an entry
// the game leaves out is a no-op, so the lower folder calls every entry
// without testing it, and the entries the game connects stay.
#include <gtest/gtest.h>

#include "game/hooks.h"
#include "scene/hooks.h"
#include "script/hooks.h"
#include "text/hooks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

namespace {

int32_t AnswerOne() {
    return 1;
}

class HookTablesTest : public ::testing::Test {
  protected:
    void TearDown() override { ConnectGameHooks(); }
};

TEST_F(HookTablesTest, EmptyEntriesDoNothingAndAnswerNothing) {
    SetSceneHooks({});
    gSceneHooks.sceneComposed();
    gSceneHooks.surfacesRestored();
    EXPECT_EQ(gSceneHooks.isScreenOpen(), 0);
    EXPECT_EQ(gSceneHooks.isMsgSkipping(), 0);
    EXPECT_EQ(gSceneHooks.isWeatherHidden(), 0);

    SetTextHooks({});
    gTextHooks.msgCompleted();
    gTextHooks.msgRedrawn();
    gTextHooks.putOutQuickSave();
    gTextHooks.voiceReplayed();
    EXPECT_EQ(gTextHooks.isYesnoOpen(), 0);
    EXPECT_EQ(gTextHooks.isSysmenuOpen(), 0);
    EXPECT_EQ(gTextHooks.isAutoOn(), 0);
    EXPECT_EQ(gTextHooks.isSaveLocked(), 0);
    EXPECT_EQ(gTextHooks.hasQuickSave(), 0);
    EXPECT_EQ(gTextHooks.isQuickSaveLit(), 0);
    EXPECT_EQ(gTextHooks.hoveredBlogRecord(), -1); // no line hovered, not the first record

    SetScriptHooks({});
    EXPECT_EQ(gScriptHooks.isScreenOpen(), 0);
    gScriptHooks.openSaveLoad(1, 1, 1);
    gScriptHooks.openCfgScreen();
    gScriptHooks.quickSave();
    gScriptHooks.quickLoad();
    gScriptHooks.setSaveLock(1);
    gScriptHooks.requestAutoSave();
    gScriptHooks.setChapterTitle("title");
    gScriptHooks.setCursorKind(2);
    gScriptHooks.startAutoMode();
    gScriptHooks.stopAutoMode();
    gScriptHooks.armAutoMode();
    gScriptHooks.disarmAutoMode(10);
    EXPECT_EQ(gScriptHooks.loadRegionTbl("regions.tbl"), 0);
    gScriptHooks.freeRegionTbl();
    int16_t clicked = 5;
    int16_t hover = 6;
    gScriptHooks.readRegion(&clicked, &hover);
    EXPECT_EQ(clicked, 5);
    EXPECT_EQ(hover, 6);
}

TEST_F(HookTablesTest, ConnectedEntriesStayBesideLeftOutOnes) {
    SetSceneHooks({.isWeatherHidden = AnswerOne});
    EXPECT_EQ(gSceneHooks.isWeatherHidden(), 1);
    EXPECT_EQ(gSceneHooks.isScreenOpen(), 0);
    SetTextHooks({.hoveredBlogRecord = AnswerOne});
    EXPECT_EQ(gTextHooks.hoveredBlogRecord(), 1);
    EXPECT_EQ(gTextHooks.isAutoOn(), 0);
    SetScriptHooks({.isScreenOpen = AnswerOne});
    EXPECT_EQ(gScriptHooks.isScreenOpen(), 1);
    EXPECT_EQ(gScriptHooks.loadRegionTbl("regions.tbl"), 0);
}

} // namespace
