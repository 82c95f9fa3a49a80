// The scene instructions: operands and effects on the layer, animation,
// scene and transition records, the waits they start, and malformed
// operands (indexes outside their tables) as damaged scripts.
#include "script_fixture.h"

#include "kit/arc.h"
#include "kit/scene_images.h"

#include "scene/anm.h"
#include "scene/layers.h"
#include "scene/scene_state.h"
#include "scene/trans.h"
#include "base/vars.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"
#include "text/text_blocks.h"

namespace {

class SceneOpsTest : public ScriptTest {
  protected:
    void SetUp() override {
        ScriptTest::SetUp();
        gScriptVars = {};
        InitSceneState();
    }
    void TearDown() override {
        ReleaseSceneState();
        InitSceneState();
        ScriptTest::TearDown();
    }
    void Load(const std::string& source) {
        WriteArchive({{"START", Asm(source)}});
        ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
    }
};

// Each case carries an operand its table cannot hold: an animation slot, track, part, sprite,
// layer, transition kind or variable number past the end, a negative index, or a 12-byte name with
// no room for its NUL. Each must end the run with result 0, one damaged-script box and one pending
// message.
TEST_F(SceneOpsTest, MalformedIndexesAreDamagedScripts) {
    const char* cases[] = {
        "OP_TRACK_END 4, 0, 0",
        "OP_TRACK_START 0, 100, 0",
        "OP_TRACK_STOP -1, 0, 0",
        "OP_TRACK_START 0, -1, 0",
        "OP_PART_POS 0, 99, 0, 1, 1",
        "OP_PART_POS 5, 0, 0, 1, 1",
        "OP_SPRITE_SHOW 3, 1",
        "OP_SPRITE_ADD -1, 1",
        "OP_SPRITE_ZOOM 3, 200",
        "OP_MOVE 4, 1, 1, 100, 0",
        "OP_ZOOM_ANIM -2, 200, 100",
        "OP_TRANS 46, 100",
        "OP_TRANS -1, 100",
        "OP_LOAD_ANM 4, 0, 0, 0, \"a\"",
        "OP_LOAD_ANM 0, 5000, 0, 1, \"a\"",
        "OP_BG 0, 0, 0, 0, \"NAMETOOLONGX\"",
        "OP_SPRITE 3, 0, 0, 0, 0, \"a\"",
        "OP_SPRITE 0, 3000, 0, 0, 1, \"a\"",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        ResetQuitState();
        Load(std::string(c) + "\nOP_END_OF_FILE\n");
        // Result starts at 1, so the expected 0 shows that RunFrame itself wrote the failure.
        int result = 1;
        std::string boxes = RunFrame(&result);
        EXPECT_EQ(result, 0);
        EXPECT_NE(boxes.find("スクリプトが壊れています"), std::string::npos) << boxes;
        EXPECT_EQ(DrainMessages(), 1);
        // No transition became active, so the refused instruction changed nothing before the
        // failure was raised.
        EXPECT_EQ(gTrans.active, 0);
    }
}

// The last operand is the wait flag. With 1 the frame ends before OP_BG_SHOW, so layer 0 stays
// hidden. With 0 the script runs on and shows it. OP_PART_POS with 1 also ends the frame.
TEST_F(SceneOpsTest, TrackInstructionsAndTheirWaits) {
    struct Case {
        const char* source;
        int endsFrame;
    } cases[] = {
        {"OP_TRACK_START 2, 7, 1", 1},      {"OP_TRACK_START 2, 7, 0", 0},
        {"OP_TRACK_END 2, 7, 1", 1},        {"OP_TRACK_END 2, 7, 0", 0},
        {"OP_TRACK_STOP 2, 7, 1", 1},       {"OP_TRACK_STOP 2, 7, 0", 0},
        {"OP_PART_POS 2, 98, 1, -3, 4", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ResetLayers();
        gAnms[2].state[7].done = 1;
        Load(std::string(c.source) + "\nOP_BG_SHOW 1\nOP_NEXT_FRAME\nOP_END_OF_FILE\n");
        // The third argument is the current time in milliseconds. The track start time below is
        // read from it.
        EXPECT_EQ(RunScript(WND_MAIN, INPUT_MODE_MOUSE, 1234), 1);
        EXPECT_EQ(gLayers[0].shown, c.endsFrame ? 0u : 1u);
    }
    // The effects of the last runs, one by one.
    ResetLayers();
    // Starting a track and then ending it with a wait leaves the track running from the given time
    // (1234). The stop request and the wait are recorded, and the wait makes both IsAnmWaiting and
    // ScriptBusy report 1.
    Load("OP_TRACK_START 1, 3, 0\nOP_TRACK_END 1, 3, 1\nOP_END_OF_FILE\n");
    RunScript(WND_MAIN, INPUT_MODE_MOUSE, 1234);
    const AnmTrackState& st = gAnms[1].state[3];
    EXPECT_EQ(st.running, 1u);
    EXPECT_EQ(st.startMs, 1234u);
    EXPECT_EQ(st.stopReq, 1u);
    EXPECT_EQ(st.wait, 1u);
    EXPECT_EQ(IsAnmWaiting(), 1);
    EXPECT_EQ(ScriptBusy(), 1);

    ResetLayers();
    // The track is preset as running and done so that OP_TRACK_STOP can be seen clearing both
    // flags. OP_PART_POS marks the animation dirty.
    gAnms[3].state[0].running = 1;
    gAnms[3].state[0].done = 1;
    Load("OP_TRACK_STOP 3, 0, 0\nOP_PART_POS 3, 0, 0, -3, 4\nOP_NEXT_FRAME\n");
    RunScript(WND_MAIN, INPUT_MODE_MOUSE, 1);
    EXPECT_EQ(gAnms[3].state[0].running, 0u);
    EXPECT_EQ(gAnms[3].state[0].done, 0u);
    EXPECT_EQ(gAnms[3].dirty, 1u);
    // A part operand of 0 lands in parts[1]. x is read back through int32_t to see the stored -3.
    EXPECT_EQ(static_cast<int32_t>(gAnms[3].parts[1].x), -3);
    EXPECT_EQ(gAnms[3].parts[1].y, 4u);
}

// Each row holds kind, duration, skip, brand, and the kind and duration expected. A zero duration
// turns kind 12 into 0 ms of kind 0. Skipping without brand turns 12 into 25. Brand keeps 12. Kind
// 0 stays 0 while skipping. Kind 45 passes unchanged. Kind 25 with 0 ms becomes kind 0.
TEST_F(SceneOpsTest, TransitionKindRules) {
    struct Case {
        int kind, ms, skip, brand, wantKind;
        uint32_t wantMs;
    } cases[] = {
        {12, 0, 0, 0, 0, 0},    {12, 500, 1, 0, 25, 500}, {12, 500, 1, 1, 12, 500},
        {0, 500, 1, 0, 0, 500}, {45, 300, 0, 0, 45, 300}, {25, 0, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.kind << " " << c.ms << " " << c.skip << " " << c.brand);
        gTrans = {};
        Load("OP_TRANS " + std::to_string(c.kind) + ", " + std::to_string(c.ms) +
             "\nOP_BG_SHOW 1\nOP_END_OF_FILE\n");
        // Brand and skip are set after Load and before the run; skip is cleared right after so it
        // cannot leak into the next case.
        gScript.brand = c.brand;
        gMsg.skip = c.skip;
        EXPECT_EQ(RunScript(WND_MAIN, INPUT_MODE_MOUSE, 1), 1);
        gMsg.skip = 0;
        EXPECT_EQ(gTrans.active, 1);
        EXPECT_EQ(gTrans.kind, c.wantKind);
        EXPECT_EQ(gTrans.duration, c.wantMs);
        EXPECT_EQ(gScene.transAnmPending[0], 1u);
        EXPECT_EQ(gLayers[0].shown, 0u); // the frame ended at the transition
        EXPECT_EQ(ScriptBusy(), 1);
    }
    // The last case leaves a transition active, and this clears it so none remains after the test.
    gTrans = {};
}

// OP_MOVE and OP_ZOOM_ANIM take the layer number itself, while OP_SPRITE_ADD and OP_SPRITE_SHOW
// address layer n+1, layer 0 being the background. A duration of 0 prepares neither a move nor a
// zoom.
TEST_F(SceneOpsTest, MovesZoomsAndFlags) {
    gLayers[1].dst = {10, 20, 110, 220};
    gLayers[0].src = {0, 0, 800, 600};
    Load("OP_MOVE 1, 30, -40, 500, -1\n"
         "OP_MOVE 0, 5, 5, 0, 0\n"
         "OP_ZOOM_ANIM 2, 150, 400\n"
         "OP_ZOOM_ANIM 3, 150, 0\n"
         "OP_SPRITE_ADD 2, 7\n"
         "OP_SPRITE_SHOW 0, 1\n"
         "OP_ZOOM_ANCHOR 1\n"
         "OP_BG_ZOOM_TARGET 600, -5\n"
         "OP_START_MOVES_ZOOMS\n"
         "OP_END_OF_FILE\n");
    EXPECT_EQ(RunScript(WND_MAIN, INPUT_MODE_MOUSE, 777), 1);
    EXPECT_EQ(gLayers[1].moving, 1u);
    EXPECT_EQ(gLayers[1].dx, 30);
    EXPECT_EQ(gLayers[1].dy, -40);
    EXPECT_EQ(gLayers[1].fade, -1);
    // The move starts from the layer's present destination, whose top is 20.
    EXPECT_EQ(gLayers[1].from.top, 20);
    EXPECT_EQ(gLayers[0].moving, 0u); // 0 ms prepares nothing
    EXPECT_EQ(gLayers[2].zoomAnim, 1u);
    // A zoom operand of 150 is read as per cent, giving a factor of 1.5 from a starting factor of
    // 1.0.
    EXPECT_DOUBLE_EQ(gLayers[2].zoomTo, 1.5);
    EXPECT_DOUBLE_EQ(gLayers[2].zoomFrom, 1.0);
    EXPECT_EQ(gLayers[3].zoomAnim, 0u);
    EXPECT_EQ(gLayers[3].additive, 1u);
    EXPECT_EQ(gLayers[1].shown, 1u);
    EXPECT_EQ(gScene.zoomAnchor, 1);
    EXPECT_EQ(gScene.bgZoomTarget.x, 600);
    EXPECT_EQ(gScene.bgZoomTarget.y, -5);
    EXPECT_EQ(gScene.movesRunning, 1);
    EXPECT_EQ(gScene.zoomAnimsRunning, 1);
    // OP_START_MOVES_ZOOMS stamps both start times with the time given to RunScript (777).
    EXPECT_EQ(gScene.moveStart, 777u);
    EXPECT_EQ(gScene.zoomStart, 777u);
}

// Sprite 0 is layer 1, shown at 100..200. At 200 per cent its zoomed destination is centred on 150
// with width 200, so left is 150 - 100 = 50.
TEST_F(SceneOpsTest, SpriteAndBackgroundZoom) {
    gLayers[1].src = {0, 0, 100, 100};
    gLayers[1].dst = {100, 100, 200, 200};
    gLayers[1].shown = 1;
    gLayers[0].src = {0, 0, 800, 600};
    Load("OP_SPRITE_ZOOM 0, 200\nOP_BG_ZOOM 200, 500, 350\nOP_NEXT_FRAME\n"
         "OP_SPRITE_ZOOM 0, 100\nOP_BG_ZOOM 100, 0, 0\nOP_NEXT_FRAME\n"
         "OP_BG_ZOOM 50, 0, 0\nOP_NEXT_FRAME\n");
    RunScript(WND_MAIN, INPUT_MODE_MOUSE, 1);
    EXPECT_EQ(gLayers[1].zoomOn, 1u);
    EXPECT_DOUBLE_EQ(gLayers[1].zoom, 2.0);
    EXPECT_EQ(gLayers[1].zoomDst.left, 50);
    EXPECT_EQ(gLayers[0].zoomOn, 1u);
    EXPECT_EQ(gScene.bgZoomCentre.x, 500);
    EXPECT_EQ(gScene.bgZoomTarget.y, 350);
    RunScript(WND_MAIN, INPUT_MODE_MOUSE, 1);
    EXPECT_EQ(gLayers[1].zoomOn, 0u);
    EXPECT_EQ(gLayers[0].zoomOn, 0u);
    // Back at 100 per cent, the background zoom is off and its centre returns to x 400, half of
    // the 800-pixel source width.
    EXPECT_EQ(gScene.bgZoomCentre.x, 400);
    // Below 100 per cent: a notice, then factor 1.
    std::string boxes = RunFrame();
    EXPECT_NE(boxes.find("messagebox:"), std::string::npos);
    EXPECT_EQ(gLayers[0].zoomOn, 0u);
    // The notice is not fatal: no message is left to drain.
    EXPECT_EQ(DrainMessages(), 0);
}

// A picture missing from its archive ends the run with result 0, a box and one pending message,
// for the background, a sprite and an animation alike.
TEST_F(SceneOpsTest, MissingPicturesAreFatalLoadErrors) {
    for (const char* c : {"OP_BG 0, 0, 0, 0, \"nobg\"", "OP_SPRITE 1, 0, 0, 0, 0, \"nosp\"",
                          "OP_LOAD_ANM 2, 0, 0, 0, \"noanm\""}) {
        SCOPED_TRACE(c);
        ResetQuitState();
        ResetLayers();
        Load(std::string(c) + "\nOP_END_OF_FILE\n");
        int result = 1;
        std::string boxes = RunFrame(&result);
        EXPECT_EQ(result, 0);
        EXPECT_NE(boxes.find("messagebox:"), std::string::npos);
        EXPECT_EQ(DrainMessages(), 1);
    }
}

// The archive holds a msk type with a screen-sized rule image and a 16x16 image filled with 7.
// InstallSrc is pointed at the temporary directory so the archive is found there.
TEST_F(SceneOpsTest, RuleMaskLoadsFreesAndRefusesOtherSizes) {
    kit::QipImageSource small;
    small.width = 16;
    small.height = 16;
    small.pixels.assign(256, 7);
    kit::QipImageSource rule = kit::SceneRuleImage();
    kit::ArcTypeSource msk{"msk",
                           {{"RULE01", kit::BuildMsk({rule})}, {"SMALL", kit::BuildMsk({small})}}};
    ASSERT_EQ(kit::WriteFileBytes(tmp_ / "CHIP.ARC", kit::BuildArc({msk})), 1);
    snprintf(gSettings.InstallSrc, sizeof gSettings.InstallSrc, "%s", tmp_.path().c_str());

    Load("OP_RULE_MASK \"RULE01\"\nOP_NEXT_FRAME\nOP_RULE_MASK_FREE\nOP_NEXT_FRAME\n"
         "OP_END_OF_FILE\n");
    RunFrame();
    ASSERT_EQ(gRuleMask.loaded, 1u);
    EXPECT_STREQ(gRuleMask.name, "RULE01");
    ASSERT_NE(gRuleMask.bytes, nullptr);
    // The loaded bytes equal the rule image's pixels one for one.
    EXPECT_EQ(std::memcmp(gRuleMask.bytes, rule.pixels.data(), rule.pixels.size()), 0);
    // The alpha map follows the loaded image at any step.
    ASSERT_EQ(AllocRuleAlpha(), 1);
    ASSERT_EQ(MakeRuleAlpha(300, 0), 1);
    // The alpha is step minus rule value, capped at 255. For a rule value of 0, 300 - 0 is capped
    // to 255.
    EXPECT_EQ(gRuleAlpha[0], 255); // rule value 0
    EXPECT_EQ(gRuleAlpha[kit::kRuleW * kit::kRuleH - 1], 300 - rule.pixels.back());
    FreeRuleAlpha();
    RunFrame();
    // After OP_RULE_MASK_FREE both the flag and the buffer are gone.
    EXPECT_EQ(gRuleMask.loaded, 0u);
    EXPECT_EQ(gRuleMask.bytes, nullptr);
    EXPECT_EQ(DrainMessages(), 0);

    // An image of another size than the screen, or none: a fatal load error
    // that leaves no rule image.
    for (const char* name : {"SMALL", "NONE"}) {
        SCOPED_TRACE(name);
        ResetQuitState();
        Load(std::string("OP_RULE_MASK \"") + name + "\"\nOP_END_OF_FILE\n");
        int result = 1;
        std::string boxes = RunFrame(&result);
        EXPECT_EQ(result, 0);
        // The box names the file the instruction looked for, with the ".msk" added.
        EXPECT_NE(boxes.find(std::string(name) + ".msk"), std::string::npos) << boxes;
        EXPECT_EQ(gRuleMask.loaded, 0u);
        EXPECT_EQ(DrainMessages(), 1);
    }
}

} // namespace
