// The composition's shortcut (the background left out under opaque sprite
// pixels) against the plain composition, pixel for pixel at every depth: the
// scenes are composed both ways over the same leftovers, so a pixel the
// shortcut left out and no sprite wrote shows up. Then the opaque runs of a
// mask, their upkeep when the mask changes, and the copy that leaves the
// covered spans out.
#include "scene_fixture.h"

#include <functional>
#include <random>

#include "scene/sprite_cover.h"
#include "base/base_blocks.h"
#include "scene/scene_blocks.h"

namespace {

using namespace scenetest;

constexpr int kRamp = 8; // the width of an ellipse mask's edge ramp

// Every pixel of a slot with random raw bits (the fourth byte and the top bit
// of a 5-5-5 pixel included).
void FillRaw(int32_t slot, std::mt19937& rng) {
    Surface* s = GetSlotSurface(slot);
    for (int y = 0; y < s->height; ++y) {
        for (int x = 0; x < s->width; ++x) {
            WriteSurfacePixel(s, x, y, rng());
        }
    }
}

enum MaskKind { MASK_ELLIPSE, MASK_STRIPES, MASK_OPAQUE, MASK_CLEAR, MASK_RANDOM };

// A figure's mask: an ellipse opaque inside with an edge ramp, stripes of
// several opaque runs per row (every third row none, some runs too short to
// count), all 255, all 0, or random bytes with short runs of 255.
std::vector<uint8_t> MakeMask(MaskKind kind, int w, int h, std::mt19937& rng) {
    std::vector<uint8_t> m(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t v = 0;
            switch (kind) {
            case MASK_ELLIPSE: {
                double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
                double in = (1.0 - (dx * dx + dy * dy)) * w / 4.0;
                v = in <= 0 ? 0 : in >= kRamp ? 255 : uint8_t(in * 255 / kRamp);
                break;
            }
            case MASK_STRIPES:
                v = y % 3 == 2 ? 200 : (x / (7 + y % 30)) % 2 ? 255 : uint8_t(x * 3);
                break;
            case MASK_OPAQUE:
                v = 255;
                break;
            case MASK_CLEAR:
                break;
            case MASK_RANDOM:
                v = rng() % 3 ? 255 : uint8_t(rng());
                break;
            }
            m[size_t(y) * w + x] = v;
        }
    }
    return m;
}

// Sprite s (layer s + 1): a w x h picture of random bits with its mask, at
// (x, y).
void PutSprite(int s, int w, int h, const std::vector<uint8_t>& mask, int x, int y,
               std::mt19937& rng) {
    int layer = s + 1;
    ASSERT_EQ(CreateSlot(LayerBaseSlot(layer), w, h), 1);
    ASSERT_EQ(CreateSlot(SLOT_LAYER_COMPOSE + layer, w, h), 1);
    FillRaw(LayerBaseSlot(layer), rng);
    LayerRecord& rec = gLayers[layer];
    FreeLayerMask(layer);
    rec.mask = AllocAligned8(mask.size());
    ASSERT_NE(rec.mask, nullptr);
    memcpy(rec.mask, mask.data(), mask.size());
    rec.src = {0, 0, w, h};
    rec.dst = {x, y, x + w, y + h};
    rec.shown = 1;
}

// The background: a w x h picture of random bits, its window src shown at dst.
void PutBackground(int w, int h, SlotRect src, SlotRect dst, std::mt19937& rng) {
    ASSERT_EQ(CreateSlot(LayerBaseSlot(0), w, h), 1);
    FillRaw(LayerBaseSlot(0), rng);
    gLayers[0].src = src;
    gLayers[0].dst = dst;
    gLayers[0].shown = 1;
}

// Three overlapping sprites, cut by the screen's edges, over the screen-sized
// background: the scene every case starts from.
void PutThreeSprites(std::mt19937& rng, MaskKind kind) {
    const SlotRect screen = {0, 0, 800, 600};
    PutBackground(800, 600, screen, screen, rng);
    struct Place {
        int w, h, x, y;
    } places[3] = {{301, 457, -37, 150}, {255, 560, 180, 40}, {333, 199, 590, 470}};
    for (int s = 0; s < 3; ++s) {
        const Place& p = places[s];
        PutSprite(s, p.w, p.h, MakeMask(kind, p.w, p.h, rng), p.x, p.y, rng);
    }
}

struct Composed {
    std::vector<uint32_t> plain, shortcut;
};

// The scene composed without and with the shortcut, each over the same
// leftovers in the back scene: where the shortcut leaves the background out
// and no sprite writes, the leftover shows instead of the background.
Composed ComposeBothWays(int32_t forThumbnail) {
    Composed out;
    int32_t before = SetSceneShortcuts(0);
    FillSlot(gScene.backScene, 0x123456);
    ComposeScene(forThumbnail);
    out.plain = gfxtest::SlotPixels(gScene.backScene);
    SetSceneShortcuts(1);
    FillSlot(gScene.backScene, 0x123456);
    ComposeScene(forThumbnail);
    out.shortcut = gfxtest::SlotPixels(gScene.backScene);
    SetSceneShortcuts(before);
    return out;
}

::testing::AssertionResult SamePixels(const Composed& c) {
    if (c.plain.size() != c.shortcut.size()) {
        return ::testing::AssertionFailure() << "sizes differ";
    }
    for (size_t i = 0; i < c.plain.size(); ++i) {
        if (c.plain[i] != c.shortcut[i]) {
            return ::testing::AssertionFailure()
                   << "pixel (" << i % 800 << ", " << i / 800 << "): plain " << std::hex
                   << c.plain[i] << " shortcut " << c.shortcut[i];
        }
    }
    return ::testing::AssertionSuccess();
}

class ComposeCover : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(scenetest::OpenScene(GetParam(), dir_.path()));
    }
    void TearDown() override { scenetest::CloseScene(); }
    testutil::TempDir dir_;
};

struct SceneCase {
    const char* name;
    MaskKind kind;
    std::function<void(std::mt19937&)> change; // applied after the three sprites are placed
    int32_t forThumbnail;
};

// The fade of a move that started long ago (at its end: alpha 255, every
// mask byte of 255 drawn as 254) or just now (a fade-in still invisible:
// alpha 0); both stay put while the test composes.
void StartMoveFade(int layer, int32_t fade, uint32_t sinceMs) {
    LayerRecord& rec = gLayers[layer];
    rec.moving = 1;
    rec.moveMs = 1000000;
    rec.fade = fade;
    rec.from = rec.dst;
    gScene.movesRunning = 1;
    gScene.moveStart = PlatGetTime() - sinceMs;
}

const SceneCase kCases[] = {
    {"ellipses", MASK_ELLIPSE, nullptr, 0},
    {"stripes, several runs and rows without", MASK_STRIPES, nullptr, 0},
    {"all opaque", MASK_OPAQUE, nullptr, 0},
    {"all clear", MASK_CLEAR, nullptr, 0},
    {"random bytes", MASK_RANDOM, nullptr, 0},
    {"order changed", MASK_ELLIPSE,
     [](std::mt19937&) {
         // The less zoomed lie under the more zoomed, zoom switched off.
         gLayers[1].zoom = 3.0;
         gLayers[2].zoom = 2.0;
     },
     0},
    {"hidden sprite", MASK_OPAQUE, [](std::mt19937&) { gLayers[2].shown = 0; }, 0},
    {"additive sprite", MASK_OPAQUE, [](std::mt19937&) { gLayers[2].additive = 1; }, 0},
    {"fade at 255 and at 0", MASK_OPAQUE,
     [](std::mt19937&) {
         StartMoveFade(1, 1, 100000000);
         StartMoveFade(2, 1, 0);
     },
     0},
    {"zoomed sprite", MASK_OPAQUE,
     [](std::mt19937&) {
         gLayers[2].zoom = 0.6;
         CalcSpriteZoom(1, 0.6);
         gLayers[2].zoomOn = 1;
         gLayers[2].zoomDirty = 1;
     },
     0},
    {"sprite off the top and the bottom", MASK_ELLIPSE,
     [](std::mt19937&) {
         gLayers[1].dst = {-50, -300, 251, 157};
         gLayers[3].dst = {100, 590, 433, 789};
     },
     0},
    {"sprite wholly off the screen", MASK_OPAQUE,
     [](std::mt19937&) {
         gLayers[2].dst = {900, 40, 1155, 600};
     },
     0},
    {"mask narrower than the picture: the blend refuses it", MASK_OPAQUE,
     [](std::mt19937& rng) {
         // The picture and its composition slot 10 pixels wider than the
         // mask and the shown part: the sprite is blended from the picture,
         // whose width the mask does not have.
         ASSERT_EQ(CreateSlot(LayerBaseSlot(2), 265, 560), 1);
         ASSERT_EQ(CreateSlot(SLOT_LAYER_COMPOSE + 2, 265, 560), 1);
         FillRaw(LayerBaseSlot(2), rng);
     },
     0},
    {"background scrolled in a larger picture", MASK_ELLIPSE,
     [](std::mt19937& rng) {
         PutBackground(1001, 703, {150, 77, 950, 677}, {0, 0, 800, 600}, rng);
     },
     0},
    {"background placed off its corner", MASK_ELLIPSE,
     [](std::mt19937&) {
         gLayers[0].dst = {13, 7, 813, 607};
     },
     0},
    {"background smaller than the screen", MASK_ELLIPSE,
     [](std::mt19937& rng) {
         PutBackground(641, 399, {0, 0, 641, 399}, {79, 101, 720, 500}, rng);
     },
     0},
    {"background hidden", MASK_ELLIPSE, [](std::mt19937&) { gLayers[0].shown = 0; }, 0},
    {"background zoomed", MASK_OPAQUE,
     [](std::mt19937&) {
         CalcBgZoom(1.25, 400, 300);
         gLayers[0].zoom = 1.25;
         gLayers[0].zoomOn = 1;
         gLayers[0].zoomDirty = 1;
     },
     0},
    {"for a thumbnail", MASK_OPAQUE, nullptr, 1},
    {"negative", MASK_ELLIPSE, [](std::mt19937&) { gScriptVars.v[VAR_NEGATIVE] = 1; }, 0},
};

TEST_P(ComposeCover, ShortcutGivesThePlainCompositionsPixels) {
    std::mt19937 rng(GetParam());
    for (const SceneCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ReleaseSceneState();
        InitSceneState();
        ASSERT_EQ(CreateSceneSlots(), 1);
        memset(&gScriptVars, 0, sizeof gScriptVars);
        PutThreeSprites(rng, c.kind);
        if (c.change) {
            c.change(rng);
        }
        EXPECT_TRUE(SamePixels(ComposeBothWays(c.forThumbnail)));
    }
}

// The masks change between compositions: a new mask for the same layer
// (freed and allocated again, perhaps at the same address), a mask changed in
// place and told (ForgetSpriteMaskRuns), and a source rectangle cut shorter.
TEST_P(ComposeCover, ShortcutFollowsChangedMasks) {
    std::mt19937 rng(GetParam() + 100);
    PutThreeSprites(rng, MASK_OPAQUE);
    EXPECT_TRUE(SamePixels(ComposeBothWays(0)));
    LayerRecord& rec = gLayers[2];
    std::vector<uint8_t> stripes = MakeMask(MASK_STRIPES, 255, 560, rng);
    FreeLayerMask(2);
    rec.mask = AllocAligned8(stripes.size());
    ASSERT_NE(rec.mask, nullptr);
    memcpy(rec.mask, stripes.data(), stripes.size());
    EXPECT_TRUE(SamePixels(ComposeBothWays(0)));

    memset(rec.mask, 0, stripes.size());
    ForgetSpriteMaskRuns(2);
    EXPECT_TRUE(SamePixels(ComposeBothWays(0)));

    memset(rec.mask, 255, stripes.size());
    ForgetSpriteMaskRuns(2);
    EXPECT_TRUE(SamePixels(ComposeBothWays(0)));
    rec.src.bottom = 300;
    rec.dst.bottom = rec.dst.top + 300;
    EXPECT_TRUE(SamePixels(ComposeBothWays(0)));
}

INSTANTIATE_TEST_SUITE_P(Depths, ComposeCover, ::testing::Values(15, 16, 24, 32),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::to_string(i.param) + "bpp";
                         });

// The longest run of 255 in each row, and none where the longest is shorter
// than the shortest run worth leaving out (16).
TEST_F(SceneTest, OpaqueRunsAreTheLongestOfEachRow) {
    struct Row {
        std::vector<std::pair<int, int>> runs; // runs of 255 in a row of 40
        MaskRun want;
    } rows[] = {
        {{{0, 40}}, {0, 40}},
        {{}, {0, 0}},
        {{{2, 12}, {14, 34}, {36, 40}}, {14, 34}},
        {{{0, 17}, {18, 34}}, {0, 17}},
        {{{3, 18}}, {0, 0}}, // 15 long
        {{{24, 40}}, {24, 40}},
        {{{0, 8}, {9, 25}}, {9, 25}},
    };
    const int w = 40, h = int(sizeof rows / sizeof rows[0]);
    std::vector<uint8_t> mask(size_t(w) * h, 254);
    for (int y = 0; y < h; ++y) {
        for (auto [b, e] : rows[y].runs) {
            memset(&mask[size_t(y) * w + b], 255, size_t(e - b));
        }
    }
    SetSprite(0, Pattern(w, h, 1), mask, 0, 0);
    const MaskRun* runs = GetSpriteMaskRuns(1);
    ASSERT_NE(runs, nullptr);
    for (int y = 0; y < h; ++y) {
        EXPECT_EQ(runs[y].begin, rows[y].want.begin) << "row " << y;
        EXPECT_EQ(runs[y].end, rows[y].want.end) << "row " << y;
    }
    // Kept while the mask stays; worked out again for a new one.
    EXPECT_EQ(GetSpriteMaskRuns(1), runs);
    SetSprite(0, Pattern(w, h, 1), std::vector<uint8_t>(size_t(w) * h, 255), 0, 0);
    runs = GetSpriteMaskRuns(1);
    ASSERT_NE(runs, nullptr);
    EXPECT_EQ(runs[1].begin, 0);
    EXPECT_EQ(runs[1].end, w);
    // No runs for the background, a layer without a mask or an empty source.
    EXPECT_EQ(GetSpriteMaskRuns(0), nullptr);
    EXPECT_EQ(GetSpriteMaskRuns(4), nullptr);
    EXPECT_EQ(GetSpriteMaskRuns(2), nullptr);
    gLayers[1].src = {0, 0, 0, h};
    EXPECT_EQ(GetSpriteMaskRuns(1), nullptr);
}

// The copy leaves exactly the covered spans out, whatever their order,
// overlaps and ends; rows without spans are copied whole.
TEST_F(SceneTest, CopyUncoveredLeavesOutOnlyTheCoveredSpans) {
    RefImage from = Pattern(60, 4, 3);
    PutRef(SLOT_TEMP, from);
    ASSERT_EQ(CreateSlot(SLOT_TEMP2, 80, 6), 1);
    FillSlot(SLOT_TEMP2, 0x404040);
    static SceneCover cover;
    ClearSceneCover(&cover);
    // Row 2 of the destination (source row 1): three spans, out of order and
    // overlapping, one past the copy's right end. Row 3: one span before the
    // copy's left end, one inside it.
    cover.span[2][0] = {40, 50};
    cover.span[2][1] = {10, 20};
    cover.span[2][2] = {15, 25};
    cover.count[2] = 3;
    cover.span[3][0] = {0, 6};
    cover.span[3][1] = {30, 200};
    cover.count[3] = 2;
    CopyUncovered(GetSlotSurface(SLOT_TEMP2), 5, 1, GetSlotSurface(SLOT_TEMP), {0, 0, 60, 4},
                  cover);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 80; ++x) {
            bool inside = y >= 1 && y < 5 && x >= 5 && x < 65;
            bool covered = (y == 2 && ((x >= 10 && x < 25) || (x >= 40 && x < 50))) ||
                           (y == 3 && (x < 6 || x >= 30));
            uint32_t want = inside && !covered ? from.at(x - 5, y - 1) : 0x404040u;
            ASSERT_EQ(gfxtest::PixelRgb(SLOT_TEMP2, x, y), want) << x << ", " << y;
        }
    }
}

} // namespace
