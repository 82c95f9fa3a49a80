// A headless display with the scene's fixed slots, and a reference model of
// the composition: plain copies and the documented blend formula computed on
// 0xRRGGBB values, independent of the engine's kernels.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "subsystem_hooks.h"
#include "gfx/display_fixture.h"
#include "gfx/slots.h"
#include "platform/plat_clock.h"
#include "scene/anm.h"
#include "scene/layers.h"
#include "scene/scene_state.h"
#include "scene/trans.h"
#include "base/vars.h"
#include "base/cfg.h"
#include "base/alloc.h"
#include "base/errtext.h"
#include "text/msg.h"
#include "text/text_state.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"
#include "test_util.h"

namespace scenetest {

// An 800 x 600 (or any size) picture of 0xRRGGBB values.
struct RefImage {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    RefImage() = default;
    RefImage(int width, int height, uint32_t fill = 0)
        : w(width), h(height), px(size_t(w) * h, fill) {}
    uint32_t& at(int x, int y) { return px[size_t(y) * w + x]; }
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

// The blend of one channel value a (lower) and b (upper) at weight alpha
// (0..256).
inline uint32_t RefMix(uint32_t a, uint32_t b, uint32_t alpha, bool add) {
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8) {
        uint32_t ca = (a >> sh) & 0xFF, cb = (b >> sh) & 0xFF, c;
        if (add) {
            c = std::min<uint32_t>(ca + (cb * alpha >> 8), 255);
        } else {
            c = (ca * (256 - alpha) + cb * alpha) >> 8;
        }
        out |= c << sh;
    }
    return out;
}
inline uint32_t MaskWeight(uint8_t m) {
    return m == 0 ? 0 : m + 1u;
}

// Writes a reference picture into a slot of its size (32 bits per pixel).
inline void PutRef(int32_t slot, const RefImage& img) {
    ASSERT_EQ(CreateSlot(slot, img.w, img.h), 1);
    Surface* s = GetSlotSurface(slot);
    for (int y = 0; y < img.h; ++y) {
        for (int x = 0; x < img.w; ++x) {
            WriteSurfacePixel(s, x, y, img.at(x, y));
        }
    }
}

inline RefImage ReadRef(int32_t slot) {
    Surface* s = GetSlotSurface(slot);
    RefImage img(s->width, s->height);
    for (int y = 0; y < s->height; ++y) {
        for (int x = 0; x < s->width; ++x) {
            img.at(x, y) = gfxtest::PixelRgb(slot, x, y);
        }
    }
    return img;
}

// The first differing pixel, for a readable failure.
inline ::testing::AssertionResult SameImage(const RefImage& want, const RefImage& got) {
    if (want.w != got.w || want.h != got.h) {
        return ::testing::AssertionFailure() << "size " << got.w << "x" << got.h;
    }
    for (int y = 0; y < want.h; ++y) {
        for (int x = 0; x < want.w; ++x) {
            if (want.at(x, y) != got.at(x, y)) {
                char buf[96];
                snprintf(buf, sizeof buf, "at (%d, %d): want %06x got %06x", x, y, want.at(x, y),
                         got.at(x, y));
                return ::testing::AssertionFailure() << buf;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

inline RefImage Pattern(int w, int h, uint32_t seed) {
    RefImage img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            img.at(x, y) = ((x * 7 + seed * 31) & 0xFF) << 16 | ((y * 5 + seed * 17) & 0xFF) << 8 |
                           ((x + y + seed * 3) & 0xFF);
        }
    }
    return img;
}

// Opens the display at depth bits per pixel with fresh text and scene state
// and the scene slots, the game installed in folder dir.
inline void OpenScene(int depth, const std::string& dir) {
    gfxtest::OpenDisplay(depth);
    testutil::ConnectSubsystemHooks();
    gSettings = {};
    gSettings.InstallType = 1;
    snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s", dir.c_str());
    snprintf(gSettings.InstallSrc, sizeof gSettings.InstallSrc, "%s", dir.c_str());
    memset(&gScriptVars, 0, sizeof gScriptVars);
    InitTextState();
    InitSceneState();
    ASSERT_EQ(CreateSceneSlots(), 1);
}

// Releases what OpenScene made.
inline void CloseScene() {
    ReleaseSceneState();
    InitSceneState();
    gSettings = {};
    gfxtest::CloseDisplay();
}

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenScene(32, dir_.path())); }
    void TearDown() override { CloseScene(); }
    // A sprite picture with its mask in layer s + 1 at (x, y).
    void SetSprite(int s, const RefImage& pic, const std::vector<uint8_t>& mask, int x, int y) {
        int layer = s + 1;
        PutRef(LayerBaseSlot(layer), pic);
        ASSERT_EQ(CreateSlot(SLOT_LAYER_COMPOSE + layer, pic.w, pic.h), 1);
        LayerRecord& rec = gLayers[layer];
        FreeLayerMask(layer);
        rec.mask = AllocAligned8(mask.size());
        ASSERT_NE(rec.mask, nullptr);
        memcpy(rec.mask, mask.data(), mask.size());
        rec.src = {0, 0, pic.w, pic.h};
        rec.dst = {x, y, x + pic.w, y + pic.h};
        rec.shown = 1;
    }
    void SetBackground(const RefImage& pic) {
        PutRef(LayerBaseSlot(0), pic);
        gLayers[0].src = {0, 0, 800, 600};
        gLayers[0].dst = {0, 0, 800, 600};
        gLayers[0].shown = 1;
    }

    testutil::TempDir dir_;
};

// A sprite drawn into the reference scene through its mask.
inline void RefSprite(RefImage* scene, const RefImage& pic, const std::vector<uint8_t>& mask, int x,
                      int y, bool add) {
    for (int j = 0; j < pic.h; ++j) {
        for (int i = 0; i < pic.w; ++i) {
            int sx = x + i, sy = y + j;
            if (sx < 0 || sy < 0 || sx >= scene->w || sy >= scene->h) {
                continue;
            }
            uint32_t w = MaskWeight(mask[size_t(j) * pic.w + i]);
            scene->at(sx, sy) = RefMix(scene->at(sx, sy), pic.at(i, j), w, add);
        }
    }
}

inline std::vector<uint8_t> MaskPattern(int w, int h, uint32_t seed) {
    std::vector<uint8_t> m(size_t(w) * h);
    for (size_t i = 0; i < m.size(); ++i) {
        m[i] = uint8_t(i % 9 == 0 ? 0 : i % 4 == 0 ? 255 : (i * 13 + seed) & 0xFF);
    }
    return m;
}

// A transition from one pattern (the shown scene) to another (the back
// scene), the pictures kept to compare the frames with.
class TransTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        oldPic_ = Pattern(800, 600, 21);
        newPic_ = Pattern(800, 600, 22);
        PutRef(gScene.shownScene, oldPic_);
        PutRef(gScene.backScene, newPic_);
    }
    RefImage oldPic_, newPic_;
};

} // namespace scenetest
