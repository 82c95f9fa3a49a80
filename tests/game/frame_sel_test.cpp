// The frame update with a choice list open over an animated scene: the panel
// and the message window under it are rebuilt from the changed scene in every
// frame in which an animation step changes the picture.
#include "game/game_fixture.h"

#include "base/consts.h"
#include "scene/scene_fixture.h"

#include "game/yesno.h"
#include "kit/anm.h"
#include "kit/draw.h"
#include "kit/sel_images.h"
#include "kit/ui_images.h"
#include "game/frame.h"
#include "text/blog.h"
#include "text/face.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "text/text_fixture.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "scene/scene_blocks.h"
#include "text/text_blocks.h"

#include <set>
#include <utility>

namespace {

using namespace scenetest;

constexpr uint32_t kBaseColour = 0x205020;
constexpr uint32_t kPart1Colour = 0xFF0000;
constexpr uint32_t kPart2Colour = 0x0000FF;
// Part 1 lies in the space below the panel's two rows, part 2 behind the
// message window (at its usual place, the bottom of the screen).
constexpr int32_t kPart1X = 300, kPart1Y = 300;
constexpr int32_t kPart2X = 500, kPart2Y = 520;
constexpr int32_t kPartSize = 8;
constexpr CfgPoint kMsgPos = {184, 418};

class FrameSelTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        // No wait instruction holding the choices back, and a first frame
        // drawn in full: an earlier test in the process may have left either.
        gametest::ResetGameStartBlocks();
        // A background animation: one looping track showing part 1 for
        // 100 ms, then part 2 for 100 ms.
        kit::Bytes qip =
            kit::BuildQip({kit::DrawSolid(800, 600, 0, 0, kBaseColour),
                           kit::DrawSolid(kPartSize, kPartSize, kPart1X, kPart1Y, kPart1Colour),
                           kit::DrawSolid(kPartSize, kPartSize, kPart2X, kPart2Y, kPart2Colour)},
                          24);
        kit::Bytes anm = kit::BuildAnm("SCENE", {{1, {{1, 100}, {2, 100}}}});
        ASSERT_EQ(
            kit::WriteResidentChipArc(dir_ / "CHIP.ARC", {{"SCENE.qip", qip}, {"WAVE.anm", anm}}),
            1);
        for (int32_t slot : {SLOT_MSGWND, SLOT_MSGTEXT, SLOT_MSGWND_BG}) {
            ASSERT_EQ(CreateSlot(slot, MSG_WND_WIDTH, MSG_WND_HEIGHT), 1);
        }
        for (int32_t slot : {SLOT_SEL_COMPOSE, SLOT_SEL_TEXT}) {
            ASSERT_EQ(CreateSlot(slot, SEL_PANEL_W, SEL_PANEL_H), 1);
        }
        gSettings.MsgPos = kMsgPos;
        gMsgWnd = {};
        gSel = {};
        gYesno = {};
        gFace = {};
        ClearBlog();
        ASSERT_EQ(LoadMsgWnd(0), 1);
        ASSERT_EQ(AllocMsgTextAlpha(), 1);
        ASSERT_EQ(LoadSelWnd(), 1);
        SetTextGlyphSource(&texttest::kFakeSource);
        gAntialiasText = 1;

        ASSERT_EQ(LoadAnm("CHIP.ARC", "WAVE.anm", 0), 1);
        LayerRecord& bg = gLayers[0];
        bg.anmInUse = 1;
        bg.shown = 1;
        bg.src = {0, 0, 800, 600};
        bg.dst = {0, 0, 800, 600};
        StartAnmTrack(0, 0, PlatGetTime());
        ComposeScene(0);
        SwapScenes();
    }
    void TearDown() override {
        SetTextGlyphSource(nullptr);
        FreeSelWnd();
        FreeMsgWnd();
        FreeMsgTextAlpha();
        FreeAnm(0);
        gSel = {};
        gMsgWnd = {};
        gYesno = {};
        ClearBlog();
        SceneTest::TearDown();
    }
    // The last message, then a choice list of two items over it.
    static void OpenChoiceList() {
        snprintf(gMsg.text, sizeof gMsg.text, "hello");
        AddBlog(BLOG_MESSAGE, 0, nullptr);
        gMsgWnd.visible = 1;
        gSel.active = 1;
        gSel.count = 2;
        gSel.enabledCount = 2;
        gSel.panelRedraw = 1;
        gSel.msgRedraw = 1;
        for (int i = 0; i < 2; i++) {
            gSel.items[i].enabled = 1;
            snprintf(gSel.items[i].text, sizeof gSel.items[i].text, "%s", i ? "B" : "A");
        }
    }
    // One frame of the loop: the update, then 15 ms.
    static void Frame() {
        UpdateFrame(FRAME_STEP_MS, INPUT_MODE_MOUSE, PlatGetTime());
        PlatSleep(FRAME_STEP_MS);
    }
};

TEST_F(FrameSelTest, PanelAndMessageUnderItFollowTheAnimatedScene) {
    OpenChoiceList();
    // Inside the panel's rectangle below its rows, and inside the message
    // window where its base shows the scene through.
    const int32_t panelX = kPart1X + 2, panelY = kPart1Y + 2;
    const int32_t wndX = kPart2X + 2, wndY = kPart2Y + 2;
    ASSERT_GT(panelY, SEL_PANEL_Y + GetSelPanelHeight());
    ASSERT_LT(panelY, SEL_PANEL_Y + SEL_PANEL_H);
    ASSERT_GE(wndY, kMsgPos.y + 2);

    std::set<uint32_t> panelSeen;
    std::set<std::pair<uint32_t, uint32_t>> wndSeen; // (scene, window) pairs
    int stale = 0; // frames whose panel area shows another picture than the scene
    for (int i = 0; i < 40; i++) {
        Frame();
        // The panel's rectangle shows the scene of this frame where no row lies.
        uint32_t scene = gfxtest::PixelRgb(gScene.shownScene, panelX, panelY);
        stale += gfxtest::PixelRgb(SLOT_FRAME, panelX, panelY) != scene;
        panelSeen.insert(scene);
        wndSeen.insert({gfxtest::PixelRgb(gScene.shownScene, wndX, wndY),
                        gfxtest::PixelRgb(SLOT_FRAME, wndX, wndY)});
    }
    EXPECT_EQ(stale, 0);
    EXPECT_EQ(panelSeen, (std::set<uint32_t>{kBaseColour, kPart1Colour}));
    // The window is blended with the scene behind it: two scene colours, two
    // window colours, each with its own.
    ASSERT_EQ(wndSeen.size(), 2u);
    EXPECT_NE(wndSeen.begin()->first, wndSeen.rbegin()->first);
    EXPECT_NE(wndSeen.begin()->second, wndSeen.rbegin()->second);
    // The rows are still drawn over the scene.
    EXPECT_EQ(gfxtest::PixelRgb(SLOT_FRAME, SEL_PANEL_X + 5, SEL_PANEL_Y + 3), kit::kSelNormalFill);
}

} // namespace
