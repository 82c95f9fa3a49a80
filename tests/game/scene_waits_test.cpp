// The scene's waits on the virtual clock, through the frame loop's order
// (script, then frame update, then 15 ms): zoom animations and waited track
// ends hold the script until they end on a shown layer; on a hidden layer,
// which neither advances, they end at once instead of holding it for ever.
#include "scene/scene_fixture.h"

#include <functional>
#include <string>

#include "kit/anm.h"
#include "kit/arc.h"
#include "kit/draw.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"
#include "game/frame.h"
#include "script/script.h"
#include "input/input.h"
#include "base/wnd_handle.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"

namespace {

using namespace scenetest;

constexpr int kPassedVar = 10;    // the script sets it right after its wait
constexpr uint32_t kNever = 3000; // ms after which a wait counts as held for ever
constexpr int32_t kHideNever = -1;

class SceneWaitTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        gScript = {};
        // A background animation: track 0 shows part 1 for 100 ms, then part
        // 2 for 100 ms, and loops.
        kit::Bytes qip = kit::BuildQip({kit::DrawSolid(800, 600, 0, 0, 0x204020),
                                        kit::DrawSolid(8, 8, 100, 100, 0xFF0000),
                                        kit::DrawSolid(8, 8, 200, 100, 0x0000FF)},
                                       24);
        kit::Bytes anm = kit::BuildAnm("SCENE", {{1, {{1, 100}, {2, 100}}}});
        ASSERT_EQ(
            kit::WriteResidentChipArc(dir_ / "CHIP.ARC", {{"SCENE.qip", qip}, {"WAVE.anm", anm}}),
            1);
    }
    void TearDown() override {
        FreeScript();
        FreeAnm(0);
        SceneTest::TearDown();
    }
    // The script: the given instructions, then the mark that it went on.
    void LoadStart(const std::string& source) {
        std::string error;
        ASSERT_EQ(
            kit::WriteScriptArc(dir_ / "RIO.ARC",
                                {{"START", source + "OP_VAR 1, " + std::to_string(kPassedVar) +
                                               ", 0, 1\nOP_NEXT_FRAME\nOP_NEXT_FRAME\n"}},
                                &error),
            1)
            << error;
        ASSERT_EQ(LoadScript("RIO.ARC", "START"), 1);
        gScriptVars.v[kPassedVar] = 0;
    }
    // Runs frames from now; hides `layer` at the first frame at or after
    // hideAt ms (kHideNever: not at all). The ms after the first frame at which
    // the script went on past its wait, or kNever.
    static uint32_t RunUntilPassed(int32_t layer = 0, int32_t hideAt = kHideNever) {
        uint32_t t0 = PlatGetTime();
        for (uint32_t t = 0; t < kNever; t = PlatGetTime() - t0) {
            if (hideAt >= 0 && t >= uint32_t(hideAt)) {
                gLayers[layer].shown = 0;
            }
            RunScript(WND_MAIN, INPUT_MODE_MOUSE, PlatGetTime());
            if (gScriptVars.v[kPassedVar] == 1) {
                return t;
            }
            UpdateFrame(FRAME_STEP_MS, INPUT_MODE_MOUSE, PlatGetTime());
            PlatSleep(FRAME_STEP_MS);
        }
        return kNever;
    }
    void LoadWaveOnBackground(int shown) {
        ASSERT_EQ(LoadAnm("CHIP.ARC", "WAVE.anm", 0), 1);
        LayerRecord& bg = gLayers[0];
        bg.anmInUse = 1;
        bg.shown = uint32_t(shown);
        bg.src = {0, 0, 800, 600};
        bg.dst = {0, 0, 800, 600};
    }
};

// Zoom animations: the background to 200 per cent over bgMs, sprite 0 to 150
// per cent over spriteMs (0: no animation on that layer).
TEST_F(SceneWaitTest, ZoomAnimationsEndOnShownLayersAndDoNotHoldForHiddenOnes) {
    struct Case {
        const char* what;
        int bgShown;
        uint32_t bgMs;
        int spriteShown;
        uint32_t spriteMs;
        int32_t hideSpriteAt;
        uint32_t passMin, passMax;
    } cases[] = {
        {"a shown sprite holds the script to its end", 1, 0, 1, 300, kHideNever, 300, 330},
        {"a hidden sprite alone holds nothing", 1, 0, 0, 300, kHideNever, 15, 15},
        {"a hidden background alone holds nothing", 0, 300, 1, 0, kHideNever, 15, 15},
        {"a shown background holds to its end, the hidden sprite does not", 1, 300, 0, 1000,
         kHideNever, 300, 330},
        {"a sprite hidden while its zoom runs lets the script go on", 1, 0, 1, 1000, 150, 150, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetLayers();
        SetBackground(Pattern(800, 600, 3));
        gLayers[0].shown = uint32_t(c.bgShown);
        SetSprite(0, Pattern(100, 100, 5), MaskPattern(100, 100, 1), 300, 200);
        gLayers[1].shown = uint32_t(c.spriteShown);
        std::string source;
        if (c.bgMs != 0) {
            source += "OP_ZOOM_ANIM 0, 200, " + std::to_string(c.bgMs) + "\n";
        }
        if (c.spriteMs != 0) {
            source += "OP_ZOOM_ANIM 1, 150, " + std::to_string(c.spriteMs) + "\n";
        }
        LoadStart(source + "OP_START_ZOOMS\n");
        uint32_t passed = RunUntilPassed(1, c.hideSpriteAt);
        EXPECT_GE(passed, c.passMin);
        EXPECT_LE(passed, c.passMax);
        EXPECT_EQ(gScene.zoomAnimsRunning, 0);
        // A zoom that ran ends at its target; a hidden layer's zoom stays
        // where it stood when the layer was hidden, and is over.
        for (int32_t l : {0, 1}) {
            uint32_t ms = l == 0 ? c.bgMs : c.spriteMs;
            int shown = l == 0 ? c.bgShown : c.spriteShown;
            double to = l == 0 ? 2.0 : 1.5;
            EXPECT_EQ(gLayers[l].zoomAnim, 0u) << l;
            if (ms != 0 && shown && !(l == 1 && c.hideSpriteAt >= 0)) {
                EXPECT_DOUBLE_EQ(gLayers[l].zoom, to) << l;
            } else if (ms != 0 && c.hideSpriteAt >= 0) {
                EXPECT_GT(gLayers[l].zoom, 1.0) << l;
                EXPECT_LT(gLayers[l].zoom, to) << l;
            } else {
                EXPECT_DOUBLE_EQ(gLayers[l].zoom, 1.0) << l;
            }
        }
    }
}

// A waited end of track 0 of the background's animation, started with the
// first frame: its pass ends after 200 ms.
TEST_F(SceneWaitTest, WaitedTrackEndsHoldOnAShownLayerOnly) {
    struct Case {
        const char* what;
        int shown;
        int started;
        int32_t hideAt;
        uint32_t passMin, passMax;
    } cases[] = {
        {"a shown layer holds the script to the end of the pass", 1, 1, kHideNever, 200, 240},
        {"a hidden layer's running track holds nothing", 0, 1, kHideNever, 15, 15},
        {"a hidden layer's stopped track holds nothing", 0, 0, kHideNever, 15, 15},
        {"a layer hidden while the script waits lets it go on", 1, 1, 90, 90, 120},
        {"a shown layer's track that does not run holds nothing", 1, 0, kHideNever, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetLayers();
        LoadWaveOnBackground(c.shown);
        LoadStart("OP_TRACK_END 0, 0, 1\n");
        if (c.started) {
            StartAnmTrack(0, 0, PlatGetTime());
        }
        uint32_t passed = RunUntilPassed(0, c.hideAt);
        EXPECT_GE(passed, c.passMin);
        EXPECT_LE(passed, c.passMax);
        const AnmTrackState& st = gAnms[0].state[0];
        EXPECT_EQ(IsAnmWaiting(), 0);
        EXPECT_EQ(st.stopReq, 1u);
        if (!c.started) {
            continue;
        }
        if (c.shown && c.hideAt < 0) {
            EXPECT_EQ(st.done, 1u);
            continue;
        }
        // The hidden layer's track kept its end request: shown again, it
        // finishes its pass without holding the script.
        EXPECT_EQ(st.running, 1u);
        gLayers[0].shown = 1;
        for (int i = 0; i < 20; i++) {
            UpdateFrame(FRAME_STEP_MS, INPUT_MODE_MOUSE, PlatGetTime());
            PlatSleep(FRAME_STEP_MS);
            EXPECT_EQ(IsAnmWaiting(), 0);
        }
        EXPECT_EQ(st.done, 1u);
    }
}

} // namespace
