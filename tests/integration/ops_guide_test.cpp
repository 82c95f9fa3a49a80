// Scenes written from what `tessivon-kit ops` says of an instruction, built
// with the kit's commands and played headless: what shows on the screen and
// what the system file keeps must be what the list says. Each claim here is
// one a game maker meets: where the background's zoom is taken, how the
// sprites stack, what a move's fade-out leaves, which lines wait for the next
// transition, what enables a clickable region, what ends a wait for the
// player (a timed message among them), a waited sound effect and a waited
// movie, which script number a message is read under after a return, where
// the face window and the overlay picture stand, when an effect animation
// uses its mask and what leaves a logo script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "demo_run.h"
#include "game_run.h"
#include "kit_scene.h"

namespace {

using kitscene::Rgb;

// The background every scene stands on: 800 x 600, red rising to the right
// and green downwards, so each pixel tells where in the picture it lies.
constexpr uint8_t kGridBlue = 64;
Rgb GridColour(int32_t x, int32_t y) {
    return {x * 255 / 799, y * 255 / 599, kGridBlue};
}
kit::PngImage GridPicture() {
    kit::PngImage png = kitscene::FlatPicture(800, 600, 0, 0, kGridBlue);
    png.hasAlpha = false;
    for (int32_t y = 0; y < 600; y++) {
        for (int32_t x = 0; x < 800; x++) {
            Rgb c = GridColour(x, y);
            size_t k = (size_t(y) * 800 + size_t(x)) * 4;
            png.rgba[k] = uint8_t(c.r);
            png.rgba[k + 1] = uint8_t(c.g);
        }
    }
    return png;
}

// Sprites S0, S1 and S2: 200 x 200 squares of one colour each, opaque.
const Rgb kSpriteColours[] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}};

// A scene that runs step after step, each holding the screen for a second
// (OP_WAIT 1000) so that a dump halfway through shows it.
constexpr uint32_t kStepMs = 1000;
uint32_t MidStep(size_t step) {
    return uint32_t(step) * kStepMs + kStepMs / 2;
}

// A table's row names its test, and is printed by that name.
template <class Case> std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}
template <class Case> auto operator<<(std::ostream& os, const Case& c) -> decltype(c.name, os) {
    return os << c.name;
}

class OpsGuideTest : public kitscene::KitSceneTest {
  protected:
    // GRID and the three sprites S0..S2; their files for `chip`.
    std::string MakePictures() {
        std::string files = MakePicture("GRID", GridPicture(), false);
        for (int s = 0; s < 3; s++) {
            const Rgb& c = kSpriteColours[s];
            files += MakePicture(
                "S" + std::to_string(s),
                kitscene::FlatPicture(200, 200, uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)), true);
        }
        return files;
    }
    // Plays START with `input` (an end at `endMs`); no box may show.
    void Play(std::string input, uint32_t endMs = 8000) {
        input += std::to_string(endMs) + " end\n";
        ASSERT_EQ(Run(input), 0) << err_;
        EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    }
    // A pixel of the frame the run dumped as name.png ({-1, -1, -1}, and a
    // failure, when there is none).
    Rgb DumpedPixel(const std::string& name, int32_t x, int32_t y) {
        kit::RgbImage shot = Dump(name + ".png");
        if (shot.width != 800 || shot.height != 600) {
            ADD_FAILURE() << name << ".png was not dumped";
            return {-1, -1, -1};
        }
        return kitscene::PixelAt(shot, x, y);
    }
    // Whether the system file marks message id of script number page read:
    // after the 2000 global variables, a bit per id, 512 bytes per number.
    bool IsRead(int32_t page, int32_t id) {
        constexpr size_t kMarksAt = 2 * 2000;
        constexpr size_t kPageBytes = 512;
        kit::Bytes file;
        EXPECT_EQ(kit::ReadFileBytes(tmp_ / "game/savedata/save00", &file), 1);
        size_t at = kMarksAt + size_t(page) * kPageBytes + size_t(id) / 8;
        return at < file.size() && ((file[at] >> (id % 8)) & 1) != 0;
    }
};

// OP_BG_ZOOM: "about the centre set before it: the screen's centre
// (400, 300) after OP_BG, else the (x, y) of the OP_BG_ZOOM before (the part
// shown stays inside the picture); (x, y) ... becomes the centre of the next
// OP_BG_ZOOM and of the zoom's recomputations while moves run; 100 turns the
// zoom off and the centre back to the screen's".
// Each step is shown by an OP_TRANS; the screen shows the picture from
// (left, top) at the given size.
struct ZoomStep {
    const char* line;
    int32_t left;
    int32_t top;
    int32_t percent;
};
const ZoomStep kZoomSteps[] = {
    {"OP_BG_ZOOM 200, 100, 100", 200, 150, 200}, // about the screen's centre
    // A move (of nothing, by nothing) recomputes the zoom about (100, 100).
    {"OP_MOVE 0, 0, 0, 300, 0\n    OP_START_MOVES", 0, 0, 200},
    {"OP_BG_ZOOM 200, 100, 100", 0, 0, 200},     // about (100, 100): the top-left
    {"OP_BG_ZOOM 200, 600, 450", 0, 0, 200},     // still about (100, 100)
    {"OP_BG_ZOOM 200, 600, 450", 400, 300, 200}, // about (600, 450)
    {"OP_BG_ZOOM 100, 0, 0", 0, 0, 100},         // off
    {"OP_BG_ZOOM 200, 100, 100", 200, 150, 200}, // about the screen's centre again
};

TEST_F(OpsGuideTest, BackgroundZoomIsTakenAboutTheCentreSetBeforeIt) {
    std::string scene = "    OP_BG 0, 0, 0, 0, \"GRID\"\n    OP_TRANS 0, 0\n    OP_WAIT 1000\n";
    demorun::Input in;
    for (size_t i = 0; i < std::size(kZoomSteps); i++) {
        scene +=
            std::string("    ") + kZoomSteps[i].line + "\n    OP_TRANS 0, 0\n    OP_WAIT 1000\n";
        in.Dump(MidStep(i + 1), "zoom" + std::to_string(i));
    }
    scene += "    OP_END_GAME\n";
    ASSERT_NO_FATAL_FAILURE(MakeGame({{"START", scene}}, MakePictures()));
    ASSERT_NO_FATAL_FAILURE(Play(in.text));

    for (size_t i = 0; i < std::size(kZoomSteps); i++) {
        const ZoomStep& step = kZoomSteps[i];
        SCOPED_TRACE(std::to_string(i) + ": " + step.line);
        kit::RgbImage shot = Dump("zoom" + std::to_string(i) + ".png");
        ASSERT_EQ(shot.width, 800u);
        for (auto [x, y] : {std::pair{100, 100}, std::pair{400, 300}, std::pair{700, 500}}) {
            Rgb want =
                GridColour(step.left + x * 100 / step.percent, step.top + y * 100 / step.percent);
            Rgb got = kitscene::PixelAt(shot, x, y);
            EXPECT_TRUE(kitscene::Near(got, want, 3))
                << "at (" << x << ", " << y << "): " << kitscene::Describe(got) << ", expected "
                << kitscene::Describe(want);
        }
    }
}

// OP_SPRITE: "the sprites are stacked by their zoom, the smallest at the
// back, equal zooms 0 at the back and 2 in front, except that while sprite 2
// alone is the smallest, 0 stands in front of 1"; OP_SPRITE_ZOOM: "a smaller
// sprite goes behind, a larger one in front". S0 stands at (100, 100), S1 at
// (150, 150), S2 at (200, 200), each zoomed about its own centre.
struct StackProbe {
    int32_t x;
    int32_t y;
    int sprite; // the one in front there
};
struct StackStep {
    const char* lines;
    std::vector<StackProbe> probes;
};
const StackStep kStackSteps[] = {
    {"", {{120, 120, 0}, {175, 175, 1}, {260, 260, 2}}},
    // S2 at 50 % (250..350) alone the smallest: it goes to the back, and S0
    // comes before S1.
    {"OP_SPRITE_ZOOM 2, 50", {{175, 175, 0}, {260, 260, 0}, {320, 320, 1}}},
    // S0 at 150 % (50..350) the largest: in front of both.
    {"OP_SPRITE_ZOOM 2, 100\n    OP_SPRITE_ZOOM 0, 150",
     {{175, 175, 0}, {340, 340, 0}, {370, 370, 2}}},
    // All at 50 % (150..250, 200..300, 250..350): 0 at the back, 2 in front.
    {"OP_SPRITE_ZOOM 0, 50\n    OP_SPRITE_ZOOM 1, 50\n    OP_SPRITE_ZOOM 2, 50",
     {{175, 175, 0}, {225, 225, 1}, {275, 275, 2}}},
};

TEST_F(OpsGuideTest, SpritesAreStackedByTheirZoom) {
    std::string scene = "    OP_BG 0, 0, 0, 0, \"GRID\"\n"
                        "    OP_SPRITE 0, 100, 100, 0, 0, \"S0\"\n"
                        "    OP_SPRITE 1, 150, 150, 0, 0, \"S1\"\n"
                        "    OP_SPRITE 2, 200, 200, 0, 0, \"S2\"\n";
    demorun::Input in;
    for (size_t i = 0; i < std::size(kStackSteps); i++) {
        scene +=
            std::string("    ") + kStackSteps[i].lines + "\n    OP_TRANS 0, 0\n    OP_WAIT 1000\n";
        in.Dump(MidStep(i), "stack" + std::to_string(i));
    }
    scene += "    OP_END_GAME\n";
    ASSERT_NO_FATAL_FAILURE(MakeGame({{"START", scene}}, MakePictures()));
    ASSERT_NO_FATAL_FAILURE(Play(in.text));

    for (size_t i = 0; i < std::size(kStackSteps); i++) {
        SCOPED_TRACE(std::to_string(i) + ": " + kStackSteps[i].lines);
        kit::RgbImage shot = Dump("stack" + std::to_string(i) + ".png");
        ASSERT_EQ(shot.width, 800u);
        for (const StackProbe& p : kStackSteps[i].probes) {
            Rgb got = kitscene::PixelAt(shot, p.x, p.y);
            EXPECT_TRUE(kitscene::Near(got, kSpriteColours[p.sprite], 6))
                << "at (" << p.x << ", " << p.y << "): " << kitscene::Describe(got)
                << ", expected sprite " << p.sprite;
        }
    }
}

// OP_MOVE: "-1 fades the sprite out over the first 70 % of the move ...;
// once the move has ended the sprite is drawn whole again, so one faded out
// for good is hidden (OP_SPRITE_SHOW s, 0 and an OP_TRANS)".
TEST_F(OpsGuideTest, AFadedOutSpriteComesBackOnceItsMoveEnds) {
    const char* scene = R"(    OP_BG 0, 0, 0, 0, "GRID"
    OP_SPRITE 0, 300, 200, 0, 0, "S0"
    OP_TRANS 0, 0
    OP_WAIT 1000
    OP_MOVE 1, 0, 0, 1000, -1               ; stays where it is, fading out
    OP_START_MOVES
    OP_WAIT 1000
    OP_SPRITE_SHOW 0, 0
    OP_TRANS 0, 0
    OP_WAIT 1000
    OP_END_GAME
)";
    ASSERT_NO_FATAL_FAILURE(MakeGame({{"START", scene}}, MakePictures()));
    demorun::Input in;
    in.Dump(MidStep(0), "before");
    in.Dump(kStepMs + 300, "fading"); // 30 % of the move
    in.Dump(kStepMs + 850, "faded");  // 85 %: past the fade
    in.Dump(MidStep(2), "after");     // the move is over
    in.Dump(MidStep(3), "hidden");    // hidden and shown by a transition
    ASSERT_NO_FATAL_FAILURE(Play(in.text));

    auto at = [&](const std::string& name) { return DumpedPixel(name, 400, 300); };
    Rgb before = at("before"), fading = at("fading"), faded = at("faded"), after = at("after"),
        hidden = at("hidden");
    EXPECT_TRUE(kitscene::Near(before, kSpriteColours[0], 2)) << kitscene::Describe(before);
    EXPECT_TRUE(kitscene::Near(hidden, GridColour(400, 300), 0)) << kitscene::Describe(hidden);
    EXPECT_FALSE(kitscene::Near(fading, before, 8)) << "half faded: " << kitscene::Describe(fading);
    EXPECT_FALSE(kitscene::Near(fading, hidden, 8)) << "half faded: " << kitscene::Describe(fading);
    EXPECT_TRUE(kitscene::Near(faded, hidden, 0)) << "faded out: " << kitscene::Describe(faded);
    EXPECT_TRUE(kitscene::Near(after, before, 0))
        << "after the move: " << kitscene::Describe(after);
}

// The header: "until then OP_BG, OP_BG_SHOW, OP_BG_ZOOM, OP_SPRITE,
// OP_SPRITE_SHOW, OP_SPRITE_ADD, OP_SPRITE_ZOOM, the small screen's and the
// sprite overlays' lines and v999 change nothing on screen", and each line's
// "at the next OP_TRANS". A second after the change the probe's pixel is as
// before; after an OP_TRANS it is not.
struct WaitingChange {
    const char* name;
    const char* setup; // after S0 at (100, 100) over GRID
    const char* change;
    int32_t x;
    int32_t y;
};
const WaitingChange kWaitingChanges[] = {
    {"BgShow", "", "OP_BG_SHOW 0", 600, 500},
    {"BgZoom", "", "OP_BG_ZOOM 200, 400, 300", 600, 500},
    {"SpriteShow", "", "OP_SPRITE_SHOW 0, 0", 110, 110},
    {"SpriteAdd", "", "OP_SPRITE_ADD 0, 1", 110, 110},
    {"SpriteZoom", "", "OP_SPRITE_ZOOM 0, 50", 110, 110},
    {"SpriteMoved", "", "OP_SPRITE 0, 400, 100, 0, 0, \"S0\"", 110, 110},
    {"SmallScreenShow", "OP_SMALL_SCREEN 500, 300, 0, 0, \"SMALL\"", "OP_SMALL_SCREEN_SHOW 0", 550,
     350},
    {"SpriteOverlayShow", "OP_SPRITE_OVERLAY 0, 0, 0, \"BADGE\"", "OP_SPRITE_OVERLAY_SHOW 0, 0",
     110, 110},
    {"Negative", "", "OP_VAR 1, 999, 0, 1", 600, 500},
};

class ChangeWaitsForTransTest : public OpsGuideTest,
                                public testing::WithParamInterface<WaitingChange> {};

TEST_P(ChangeWaitsForTransTest, ShowsOnlyAtTheNextTrans) {
    const WaitingChange& c = GetParam();
    std::string scene = std::string("    OP_BG 0, 0, 0, 0, \"GRID\"\n"
                                    "    OP_SPRITE 0, 100, 100, 0, 0, \"S0\"\n    ") +
                        c.setup + "\n    OP_TRANS 0, 0\n    OP_WAIT 1000\n    " + c.change +
                        "\n    OP_WAIT 1000\n    OP_TRANS 0, 0\n    OP_WAIT 1000\n"
                        "    OP_END_GAME\n";
    std::string files = MakePictures() +
                        MakePicture("SMALL", kitscene::FlatPicture(100, 100, 250, 250, 0), true) +
                        MakePicture("BADGE", kitscene::FlatPicture(40, 40, 0, 250, 250), true);
    ASSERT_NO_FATAL_FAILURE(MakeGame({{"START", scene}}, files));
    demorun::Input in;
    in.Dump(MidStep(0), "before");
    in.Dump(MidStep(1), "waiting");
    in.Dump(MidStep(2), "after");
    ASSERT_NO_FATAL_FAILURE(Play(in.text));

    Rgb before = DumpedPixel("before", c.x, c.y);
    Rgb waiting = DumpedPixel("waiting", c.x, c.y);
    Rgb after = DumpedPixel("after", c.x, c.y);
    EXPECT_TRUE(kitscene::Near(waiting, before, 0))
        << c.change << " showed before OP_TRANS: " << kitscene::Describe(before) << " became "
        << kitscene::Describe(waiting);
    EXPECT_FALSE(kitscene::Near(after, before, 8))
        << c.change << " did not show at OP_TRANS: " << kitscene::Describe(after);
}

INSTANTIATE_TEST_SUITE_P(Lines, ChangeWaitsForTransTest, testing::ValuesIn(kWaitingChanges),
                         CaseName<WaitingChange>);

// OP_REGION_TABLE: "a region is enabled while the variable the table names
// for it is not 0 (the table of tessivon-kit tbl without --var names v0 for
// each, which is 0 in a new game: no region is enabled and every click reads
// as none); the arrow keys move over the table's grid (--cell), none without
// it". Region 1 covers (100, 100)..(300, 300) of the map; the scene keeps
// what OP_REGION_READ gave once the player confirmed.
struct RegionCase {
    const char* name;
    const char* tblOptions;
    const char* setup;
    bool keys; // else a click on the region
    int16_t hovered;
};
const RegionCase kRegionCases[] = {
    {"VarSet", " --var 1=10", "OP_VAR 1, 10, 0, 1", false, 1},
    {"VarZero", " --var 1=10", "", false, 0},
    {"NoVarNamesV0", "", "", false, 0},
    {"NoVarWithV0Set", "", "OP_VAR 1, 0, 0, 1", false, 1},
    {"KeysOverTheGrid", " --var 1=10 --cell 0,0=1", "OP_VAR 1, 10, 0, 1", true, 1},
    {"KeysWithoutAGrid", " --var 1=10", "OP_VAR 1, 10, 0, 1", true, 0},
};

class RegionEnabledTest : public OpsGuideTest, public testing::WithParamInterface<RegionCase> {};

TEST_P(RegionEnabledTest, ByTheVariableItsTableNames) {
    const RegionCase& c = GetParam();
    kit::PngImage map = kitscene::FlatPicture(800, 600, 0, 0, 0);
    map.hasAlpha = false;
    for (int32_t y = 100; y < 300; y++) {
        for (int32_t x = 100; x < 300; x++) {
            size_t k = (size_t(y) * 800 + size_t(x)) * 4;
            map.rgba[k] = map.rgba[k + 1] = map.rgba[k + 2] = 1;
        }
    }
    std::string error;
    ASSERT_EQ(kit::WritePng(Work() + "/map.png", map, &error), 1) << error;
    ASSERT_EQ(Kit("msk " + Work() + "/PICKMAP.msk " + Work() + "/map.png"), 0) << KitOutput();
    ASSERT_EQ(Kit("tbl " + Work() + "/PICK.tbl PICKMAP" + c.tblOptions), 0) << KitOutput();
    std::string files = MakePictures() + " " + Work() + "/PICKMAP.msk " + Work() + "/PICK.tbl";
    std::string scene =
        std::string("    OP_BG 0, 0, 0, 0, \"GRID\"\n    OP_TRANS 0, 0\n    ") + c.setup + R"(
    OP_REGION_TABLE "PICK"
poll:
    OP_REGION_READ 20, 21
    OP_IF 4, 20, 0, poll                    ; nothing yet: read again
    OP_VAR 1, 1000, 1, 20
    OP_VAR 1, 1001, 1, 21
    OP_END_GAME
)";
    ASSERT_NO_FATAL_FAILURE(MakeGame({{"START", scene}}, files));
    demorun::Input in;
    if (c.keys) {
        in.Line(1000, "move 600 500");
        in.Key(1500, "left");
        in.Key(2000, "return");
    } else {
        in.Click(2000, 200, 200);
    }
    ASSERT_NO_FATAL_FAILURE(Play(in.text));
    EXPECT_EQ(SysVar(1000), 1) << "the pick was confirmed";
    EXPECT_EQ(SysVar(1001), c.hovered) << "the region read";
}

INSTANTIATE_TEST_SUITE_P(Tables, RegionEnabledTest, testing::ValuesIn(kRegionCases),
                         CaseName<RegionCase>);

// OP_WAIT: "ms 0 or negative: wait for a left click alone (Enter, Space, the
// wheel and the pad do not end it; auto mode ends a 0 after its delay, never
// a negative one)"; a positive wait ends "or less when the player
// left-clicks". OP_TEXT: "v993 above 0: the text reveals over v993 ms ... and
// once whole it goes on by itself". The scene notes in v1000 that the line
// has let the script go on; the run ends at 15 s.
struct WaitCase {
    const char* name;
    const char* setup;
    const char* line;  // the line that waits
    const char* input; // at 1500 ms, as input-file events
    bool ended;
};
constexpr const char* kClick = "buttondown left\n1530 buttonup left";
constexpr const char* kEnter = "keydown return\n1530 keyup return";
constexpr const char* kMessage = "OP_TEXT 1, 0, \"ひとこと。\"";
const WaitCase kWaitCases[] = {
    {"NegativeByClick", "", "OP_WAIT -1", kClick, true},
    {"NegativeByEnter", "", "OP_WAIT -1", kEnter, false},
    {"NegativeBySpace", "", "OP_WAIT -1", "keydown space\n1530 keyup space", false},
    {"NegativeByWheel", "", "OP_WAIT -1", "wheel -1", false},
    {"NegativeByPadButton", "", "OP_WAIT -1", "paddown 1\n1530 padup 1", false},
    {"NegativeInAutoMode", "OP_AUTO_ON 0", "OP_WAIT -1", "", false},
    {"ZeroByClick", "", "OP_WAIT 0", kClick, true},
    {"ZeroByEnter", "", "OP_WAIT 0", kEnter, false},
    {"ZeroInAutoMode", "OP_AUTO_ON 0", "OP_WAIT 0", "", true},
    {"LongByClick", "", "OP_WAIT 30000", kClick, true},
    {"LongByEnter", "", "OP_WAIT 30000", kEnter, false},
    {"MessageWaits", "", kMessage, "", false},
    {"TimedMessageGoesOn", "OP_VAR 1, 993, 0, 500", kMessage, "", true},
};

class WaitForPlayerTest : public OpsGuideTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(WaitForPlayerTest, EndsOnlyAsTheListSays) {
    const WaitCase& c = GetParam();
    std::string scene = std::string("    OP_BG 0, 0, 0, 0, \"GRID\"\n    OP_TRANS 0, 0\n    ") +
                        c.setup + "\n    " + c.line +
                        "\n    OP_VAR 1, 1000, 0, 1\n    OP_END_GAME\n";
    ASSERT_NO_FATAL_FAILURE(MakeGame({{"START", scene}}, MakePictures()));
    std::string input = "1400 move 400 300\n";
    if (*c.input != '\0') {
        input += std::string("1500 ") + c.input + "\n";
    }
    ASSERT_NO_FATAL_FAILURE(Play(input, 15000));
    EXPECT_EQ(SysVar(1000), c.ended ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(ByInput, WaitForPlayerTest, testing::ValuesIn(kWaitCases),
                         CaseName<WaitCase>);

// The largest magnitude of a sample between two times of a headless run's
// WAV file (its sound starts with the run's clock).
int32_t WavPeakBetween(const std::string& path, uint32_t fromMs, uint32_t toMs) {
    kit::Bytes wav;
    if (!kit::ReadFileBytes(path, &wav)) {
        return -1;
    }
    int32_t peak = 0;
    for (size_t frame = size_t(fromMs) * 44100 / 1000; frame < size_t(toMs) * 44100 / 1000;
         frame++) {
        for (size_t channel = 0; channel < 2; channel++) {
            size_t at = 44 + frame * 4 + channel * 2;
            if (at + 2 > wav.size()) {
                return peak;
            }
            int16_t v;
            std::memcpy(&v, wav.data() + at, 2);
            peak = std::max<int32_t>(peak, std::abs(int32_t(v)));
        }
    }
    return peak;
}

// OP_SE: "wait 1: the script waits for its end, and a left click anywhere
// (not Enter) stops the effect and ends the wait, so a looping one with wait
// 1 holds the script until a click". TONE plays 3 s; the scene notes in v1000
// that the wait has ended, then waits 2 s more.
struct SeWaitCase {
    const char* name;
    int loop;
    const char* input; // at 2000 ms
    bool ended;
    bool heardAfter; // between 2.3 s and 3.8 s
};
const SeWaitCase kSeWaitCases[] = {
    {"LoopingStoppedByClick", 1, "buttondown left\n2030 buttonup left", true, false},
    {"LoopingHeldThroughEnter", 1, "keydown return\n2030 keyup return", false, true},
    {"OnceEndsByItself", 0, "", true, true},
};

class SeWaitTest : public OpsGuideTest, public testing::WithParamInterface<SeWaitCase> {};

TEST_P(SeWaitTest, ALeftClickStopsAWaitedEffect) {
    const SeWaitCase& c = GetParam();
    ASSERT_EQ(Kit("ogg " + Work() + "/TONE.ogg tone:440:3000"), 0) << KitOutput();
    std::filesystem::create_directories(tmp_ / "game");
    ASSERT_EQ(Kit("arc " + (tmp_ / "game/se.arc") + " " + Work() + "/TONE.ogg"), 0) << KitOutput();
    std::string scene = "    OP_BG 0, 0, 0, 0, \"GRID\"\n    OP_TRANS 0, 0\n    OP_SE 0, " +
                        std::to_string(c.loop) +
                        ", 1, 0, 0, 10, 0, \"TONE\"\n"
                        "    OP_VAR 1, 1000, 0, 1\n    OP_WAIT 2000\n    OP_END_GAME\n";
    ASSERT_NO_FATAL_FAILURE(MakeGame({{"START", scene}}, MakePictures()));
    std::string input = "1900 move 400 300\n";
    if (*c.input != '\0') {
        input += std::string("2000 ") + c.input + "\n";
    }
    input += "8000 end\n";
    ASSERT_EQ(Run(input, "env TESSIVON_AUDIO='" + (tmp_ / "sound.wav") + "'"), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    EXPECT_EQ(SysVar(1000), c.ended ? 1 : 0);
    EXPECT_GT(WavPeakBetween(tmp_ / "sound.wav", 1000, 1900), 4000) << "the effect plays";
    int32_t after = WavPeakBetween(tmp_ / "sound.wav", 2300, 2800);
    if (c.heardAfter) {
        EXPECT_GT(after, 4000);
    } else {
        EXPECT_EQ(after, 0) << "the click stopped the effect";
    }
}

INSTANTIATE_TEST_SUITE_P(ByInput, SeWaitTest, testing::ValuesIn(kSeWaitCases),
                         CaseName<SeWaitCase>);

// OP_SCRIPT_NO: "it holds until the next OP_SCRIPT_NO or OP_RETURN: a return
// gives the caller back the number it had at its OP_CALL_SCRIPT, so a number
// set in a called script ends at its return"; OP_TEXT's id "marks it read
// (under OP_SCRIPT_NO's number)", which the system file keeps.
TEST_F(OpsGuideTest, AScriptNumberSetInACalledScriptEndsAtItsReturn) {
    const char* start = R"(    OP_SCRIPT_NO 1
    OP_BG 0, 0, 0, 0, "GRID"
    OP_TRANS 0, 0
    OP_CALL_SCRIPT "SUB"
    OP_TEXT 5, 0, "もどった。"
    OP_END_GAME
)";
    const char* sub = R"(    OP_SCRIPT_NO 2
    OP_TEXT 6, 0, "よばれた。"
    OP_RETURN
)";
    ASSERT_NO_FATAL_FAILURE(MakeGame({{"START", start}, {"SUB", sub}}, MakePictures()));
    demorun::Input in;
    in.Click(1500, 400, 300);
    in.Click(2500, 400, 300);
    ASSERT_NO_FATAL_FAILURE(Play(in.text));
    EXPECT_TRUE(IsRead(2, 6)) << "the called script's message, under its number";
    EXPECT_TRUE(IsRead(1, 5)) << "the caller's message after the return, under the caller's";
    EXPECT_FALSE(IsRead(2, 5));
    EXPECT_FALSE(IsRead(1, 6));
}

// OP_MOVIE: "a left click, Enter, Ctrl or the pad's buttons 0 and 2 stop a
// waited movie; Esc and Space do not". The movie lasts 5 s; the scene notes
// in v1000 that it has ended, and the run ends at 4 s.
struct MovieStopCase {
    const char* name;
    const char* input; // at 1500 ms
    bool stopped;
};
const MovieStopCase kMovieStopCases[] = {
    {"LeftClick", "buttondown left\n1530 buttonup left", true},
    {"Enter", "keydown return\n1530 keyup return", true},
    {"Ctrl", "keydown control\n1530 keyup control", true},
    {"PadButton0", "paddown 1\n1530 padup 1", true},
    {"PadButton2", "paddown 3\n1530 padup 3", true},
    {"Esc", "keydown escape\n1530 keyup escape", false},
    {"Space", "keydown space\n1530 keyup space", false},
};

class MovieStopTest : public OpsGuideTest, public testing::WithParamInterface<MovieStopCase> {};

TEST_P(MovieStopTest, AWaitedMovieStopsOnlyAsTheListSays) {
    const MovieStopCase& c = GetParam();
    const char* scene = R"(    OP_BG 0, 0, 0, 0, "GRID"
    OP_TRANS 0, 0
    OP_MOVIE 1, "clip.avi"
    OP_VAR 1, 1000, 0, 1
    OP_END_GAME
)";
    ASSERT_NO_FATAL_FAILURE(MakeGame({{"START", scene}}, MakePictures()));
    ASSERT_EQ(Kit("movie " + (tmp_ / "game/clip.avi") + " 160x120 colour:2040C8:125"), 0)
        << KitOutput();
    ASSERT_NO_FATAL_FAILURE(Play(std::string("1400 move 400 300\n1500 ") + c.input + "\n", 4000));
    EXPECT_EQ(SysVar(1000), c.stopped ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(ByInput, MovieStopTest, testing::ValuesIn(kMovieStopCases),
                         CaseName<MovieStopCase>);

// OP_LOAD_FACE: "in the face window while a message ... is on screen:
// 172 x 172 (the picture's top-left), 176 px left of the message window and
// 8 px below its top (with MsgPos 92,410 its left 84 px are off the
// screen)": with the installer's MsgPos it covers x 0..87, y 418..589.
TEST_F(OpsGuideTest, TheFaceWindowStandsLeftOfTheMessageWindow) {
    const char* scene = R"(    OP_BG 0, 0, 0, 0, "GRID"
    OP_TRANS 0, 0
    OP_LOAD_FACE "FACE"
    OP_TEXT 1, 0, "ひとこと。"
    OP_END_GAME
)";
    const Rgb face = {250, 0, 250};
    ASSERT_NO_FATAL_FAILURE(MakeGame(
        {{"START", scene}},
        MakePictures() + MakePicture("FACE", kitscene::FlatPicture(200, 200, 250, 0, 250), true)));
    ASSERT_NO_FATAL_FAILURE(Play("1500 dump face.png\n"));
    kit::RgbImage shot = Dump("face.png");
    ASSERT_EQ(shot.width, 800u);
    struct Probe {
        int32_t x, y;
        bool inFace;
    };
    for (const Probe& p : {Probe{2, 421, true}, Probe{85, 500, true}, Probe{50, 587, true},
                           Probe{50, 414, false}, Probe{50, 593, false}, Probe{91, 500, false}}) {
        Rgb got = kitscene::PixelAt(shot, p.x, p.y);
        EXPECT_EQ(kitscene::Near(got, face, 4), p.inFace)
            << "at (" << p.x << ", " << p.y << "): " << kitscene::Describe(got);
    }
}

// OP_OVERLAY_PIC: "over the scene and the message window at (x, y), at
// once": no transition follows it, and it covers the message's window.
TEST_F(OpsGuideTest, TheOverlayPictureLiesOverTheMessageWindow) {
    const char* scene = R"(    OP_BG 0, 0, 0, 0, "GRID"
    OP_TRANS 0, 0
    OP_OVERLAY_PIC 0, 300, 450, "OVL"
    OP_TEXT 1, 0, "ひとこと。"
    OP_END_GAME
)";
    const Rgb overlay = {250, 120, 0};
    ASSERT_NO_FATAL_FAILURE(MakeGame(
        {{"START", scene}},
        MakePictures() + MakePicture("OVL", kitscene::FlatPicture(60, 60, 250, 120, 0), true)));
    ASSERT_NO_FATAL_FAILURE(Play("1500 dump overlay.png\n"));
    Rgb inWindow = DumpedPixel("overlay", 330, 480);
    EXPECT_TRUE(kitscene::Near(inWindow, overlay, 4)) << kitscene::Describe(inWindow);
}

// OP_EFFECT_LOAD: "a frame is drawn through its mask whenever name.msk has
// one"; OP_EFFECT_START: "(ms 0: nothing starts)". The frame, white, is
// transparent in its left half: mode 0 asks for no mask, yet the left half
// shows the scene when the animation has its mask.
struct EffectCase {
    const char* name;
    const char* effectOptions;
    const char* ms;
    bool leftDrawn;
    bool rightDrawn;
};
const EffectCase kEffectCases[] = {
    {"MaskedInMode0", "", "1000", false, true},
    {"WholeWithoutAMask", " --no-mask", "1000", true, true},
    {"NoneInMs0", "", "0", false, false},
};

class EffectMaskTest : public OpsGuideTest, public testing::WithParamInterface<EffectCase> {};

TEST_P(EffectMaskTest, DrawsAsTheListSays) {
    const EffectCase& c = GetParam();
    kit::PngImage frame = kitscene::FlatPicture(100, 100, 250, 250, 250);
    for (size_t i = 0; i < frame.rgba.size(); i += 4) {
        frame.rgba[i + 3] = (i / 4) % 100 < 50 ? 0 : 255;
    }
    std::string error;
    ASSERT_EQ(kit::WritePng(Work() + "/dot.png", frame, &error), 1) << error;
    std::filesystem::create_directories(tmp_ / "game");
    ASSERT_EQ(Kit("effect " + (tmp_ / "game/effect.arc") + c.effectOptions + " DOT=" + Work() +
                  "/dot.png"),
              0)
        << KitOutput();
    std::string scene = std::string(R"(    OP_BG 0, 0, 0, 0, "GRID"
    OP_TRANS 0, 0
    OP_EFFECT_LOAD 0, 0, "DOT"
    OP_EFFECT_START 0, 0, 1, 300, 200, )") +
                        c.ms + "\n    OP_WAIT 3000\n    OP_END_GAME\n";
    ASSERT_NO_FATAL_FAILURE(MakeGame({{"START", scene}}, MakePictures()));
    ASSERT_NO_FATAL_FAILURE(Play("1500 dump effect.png\n"));
    const Rgb white = {250, 250, 250};
    for (auto [x, drawn] : {std::pair{320, c.leftDrawn}, std::pair{380, c.rightDrawn}}) {
        Rgb got = DumpedPixel("effect", x, 250);
        EXPECT_TRUE(kitscene::Near(got, drawn ? white : GridColour(x, 250), 3))
            << "at x " << x << ": " << kitscene::Describe(got);
    }
}

INSTANTIATE_TEST_SUITE_P(Animations, EffectMaskTest, testing::ValuesIn(kEffectCases),
                         CaseName<EffectCase>);

// OP_CALL_SCRIPT: "a script named brand (a logo) is left at a left click or
// Enter: its moves, waits, sound effects and voices stop and it returns at
// once". The logo waits 20 s and notes in v1001 that it ran to its end; the
// caller notes in v1000 that it came back.
struct BrandCase {
    const char* name;
    const char* input; // at 1500 ms
    bool returned;
};
const BrandCase kBrandCases[] = {
    {"LeftByClick", "buttondown left\n1530 buttonup left", true},
    {"LeftByEnter", "keydown return\n1530 keyup return", true},
    {"HeldThroughSpace", "keydown space\n1530 keyup space", false},
};
class BrandScriptTest : public OpsGuideTest, public testing::WithParamInterface<BrandCase> {};

TEST_P(BrandScriptTest, IsLeftAtAClickOrEnter) {
    const BrandCase& c = GetParam();
    const char* start = R"(    OP_BG 0, 0, 0, 0, "GRID"
    OP_TRANS 0, 0
    OP_CALL_SCRIPT "brand"
    OP_VAR 1, 1000, 0, 1
    OP_END_GAME
)";
    const char* brand = R"(    OP_WAIT 20000
    OP_VAR 1, 1001, 0, 1
    OP_RETURN
)";
    ASSERT_NO_FATAL_FAILURE(MakeGame({{"START", start}, {"brand", brand}}, MakePictures()));
    ASSERT_NO_FATAL_FAILURE(Play(std::string("1400 move 400 300\n1500 ") + c.input + "\n"));
    EXPECT_EQ(SysVar(1000), c.returned ? 1 : 0) << "back in the caller";
    EXPECT_EQ(SysVar(1001), 0) << "the logo never ran to its end";
}

INSTANTIATE_TEST_SUITE_P(ByInput, BrandScriptTest, testing::ValuesIn(kBrandCases),
                         CaseName<BrandCase>);

} // namespace
