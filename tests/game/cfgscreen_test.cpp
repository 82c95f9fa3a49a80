// The settings screen in a running game: the navigation grid, every item's
// change of the settings and its effect, the opening failures and the drawn
// screen against the kit's model.
#include "game/game_fixture.h"

#include <cstring>
#include <functional>

#include "game/cfgscreen.h"
#include "game/frame.h"
#include "game/screens.h"
#include "game/timers.h"
#include "gfx/display.h"
#include "kit/cp932.h"
#include "kit/draw.h"
#include "script/ops_sound.h"
#include "script/se_entries.h"
#include "base/base_blocks.h"
#include "game/game_blocks.h"
#include "gfx/gfx_blocks.h"
#include "scene/scene_blocks.h"
#include "script/script_blocks.h"
#include "sound/sound_blocks.h"

namespace {

// Each test starts with the settings screen open on page 1 and the transition flag cleared.
struct CfgScreenTest : gametest::ScreenTest {
    void SetUp() override {
        gametest::ScreenTest::SetUp();
        // Stops if the base fixture failed, before opening the screen.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(OpenCfgScreen(1), 1);
        gTrans.active = 0;
    }
    void TearDown() override {
        // Tests that close the screen themselves are not closed twice.
        if (gCfg.open) {
            CloseCfgScreen(0);
        }
        // Removes any fake display switch a test installed.
        SetCfgDisplayToggle(nullptr);
        gametest::ScreenTest::TearDown();
    }
};

// Where a grid cell's item lies.
struct Cell {
    // An item and the cursor row and column it sits at.
    int32_t item, row, col;
};

TEST_F(CfgScreenTest, GridMoves) {
    enum Move { UP, DOWN, LEFT, RIGHT };
    struct Case {
        const char* name;
        Cell from;
        Move move;
        Cell to;
    };
    // Item 0 means nothing selected, and a move then picks item 1 at (0, 0). When a row has
    // nothing in the move's direction, the search continues into the neighbouring row from the far
    // end, or the cursor stays where it is.
    std::vector<Case> cases = {
        {"nothing selected: up selects the first item", {0, 5, 5}, UP, {1, 0, 0}},
        {"nothing selected: right selects the first item", {0, 3, 1}, RIGHT, {1, 0, 0}},
        {"left from 9 goes to 6", {9, 1, 4}, LEFT, {6, 1, 3}},
        {"left from 5 finds nothing in its row: the row above", {5, 1, 2}, LEFT, {1, 0, 0}},
        {"up from 75 goes to 74", {75, 9, 12}, UP, {74, 6, 12}},
        {"right from 75 finds nothing and stays", {75, 9, 12}, RIGHT, {75, 9, 12}},
        {"up from 1 finds nothing and stays", {1, 0, 0}, UP, {1, 0, 0}},
        {"down from 4 takes the same column", {4, 0, 3}, DOWN, {6, 1, 3}},
        {"right from 4: the next row from its right end", {4, 0, 3}, RIGHT, {10, 1, 5}},
        {"left from 27: the row above from its left end", {27, 5, 0}, LEFT, {23, 4, 1}},
        {"down from 70: the next row from its left end", {70, 8, 10}, DOWN, {75, 9, 12}},
        {"up from 23 (column 1): rows above from the right", {23, 4, 1}, UP, {21, 3, 1}},
        {"up from 77 (column 5): same column", {77, 4, 5}, UP, {26, 3, 5}},
        {"up from 25 (column 4)", {25, 3, 4}, UP, {11, 2, 4}},
        {"down from 20 (column 13): rows below from the left", {20, 2, 13}, DOWN, {21, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gCfg.item = c.from.item;
        gCfg.cursorRow = c.from.row;
        gCfg.cursorCol = c.from.col;
        // Each move returns the item it lands on and updates the cursor row and column.
        int32_t got = c.move == UP     ? MoveCfgCursorUp()
                      : c.move == DOWN ? MoveCfgCursorDown()
                      : c.move == LEFT ? MoveCfgCursorLeft()
                                       : MoveCfgCursorRight();
        EXPECT_EQ(got, c.to.item);
        EXPECT_EQ(gCfg.cursorRow, c.to.row);
        EXPECT_EQ(gCfg.cursorCol, c.to.col);
    }
    // The pointer hovers through the hit mask; off the screen is -1.
    std::vector<kit::CfgItemPlace> places = kit::CfgItemPlaces();
    std::vector<kit::QipImageSource> images = kit::CfgSheetImages();
    for (const kit::CfgItemPlace& p : places) {
        // Aims at the place's left and top offsets within its sheet image.
        int32_t x = int32_t(images[p.image].x + p.l), y = int32_t(images[p.image].y + p.t);
        EXPECT_EQ(HitTestCfg(x, y), int32_t(p.item)) << p.item;
    }
    // A point on the screen but over no item is 0. Points off the screen are -1, including x 800
    // and y 600.
    EXPECT_EQ(HitTestCfg(5, 5), 0);
    EXPECT_EQ(HitTestCfg(-1, 5), -1);
    EXPECT_EQ(HitTestCfg(800, 5), -1);
    EXPECT_EQ(HitTestCfg(5, 600), -1);
}

// Counts the calls made to the fake display switch.
int32_t gToggles = 0;
// Stands in for the real display switch. It flips windowed so the next case sees the new mode.
void FakeToggle(WndHandle) {
    gToggles++;
    gDisplay.windowed = !gDisplay.windowed;
}

TEST_F(CfgScreenTest, ItemsChangeTheSettings) {
    SetCfgDisplayToggle(FakeToggle);
    Settings& s = gSettings;
    struct Case {
        const char* name;
        int32_t item;
        std::function<void()> setup;
        std::function<int32_t()> value;
        int32_t want;
        int32_t changed; // a redraw is asked for
    };
    // Items 2 to 4 set message speeds 1 to 3, items 15 and 17 set delays 5 and 7, and items 30 and
    // 33 set voice volumes 300 and 600. Choosing a value already set leaves changed at 0, except
    // the delay items (15 with delay 5 still asks). Item 21 switches to full screen only from a
    // window, and 22 to a window only from full screen.
    std::vector<Case> cases = {
        {"message speed 3", 4, [&] { s.MsgSpeed = 0; }, [&] { return s.MsgSpeed; }, 3, 1},
        {"message speed as it is", 2, [&] { s.MsgSpeed = 1; }, [&] { return s.MsgSpeed; }, 1, 0},
        {"skip all", 5, [&] { s.SkipType = 0; }, [&] { return s.SkipType; }, 1, 1},
        {"skip read only", 6, [&] { s.SkipType = 1; }, [&] { return s.SkipType; }, 0, 1},
        {"auto skip on", 7, [&] { s.AutoSkip = 0; }, [&] { return s.AutoSkip; }, 1, 1},
        {"auto skip off as it is", 8, [&] { s.AutoSkip = 0; }, [&] { return s.AutoSkip; }, 0, 0},
        {"auto delay 7", 17, [&] { s.AutoMsg = 2; }, [&] { return s.AutoMsg; }, 7, 1},
        {"auto delay as it is still redraws", 15, [&] { s.AutoMsg = 5; }, [&] { return s.AutoMsg; },
         5, 1},
        {"effect skip on", 24, [&] { s.EffectSkip = 0; }, [&] { return s.EffectSkip; }, 1, 1},
        {"effect skip off", 23, [&] { s.EffectSkip = 1; }, [&] { return s.EffectSkip; }, 0, 1},
        {"system cursor", 26, [&] { s.SystemDraw = 0; }, [&] { return s.SystemDraw; }, 1, 1},
        {"game cursor as it is", 25, [&] { s.SystemDraw = 0; }, [&] { return s.SystemDraw; }, 0, 0},
        {"voice volume 600", 33, [&] { s.Volume[3] = 1000; }, [&] { return s.Volume[3]; }, 600, 1},
        {"voice volume as it is", 33, [&] { s.Volume[3] = 600; }, [&] { return s.Volume[3]; }, 600,
         0},
        {"muted voice volume changes, the mute stays", 30,
         [&] { s.Volume[3] = 1000, s.Mute[3] = 1; }, [&] { return s.Volume[3] + s.Mute[3]; }, 301,
         1},
        {"other voices' volume 100", 39, [&] { s.Volume[2] = 1000; }, [&] { return s.Volume[2]; },
         100, 1},
        {"effects' volume 1000", 59, [&] { s.Volume[1] = 0; }, [&] { return s.Volume[1]; }, 1000,
         1},
        {"music volume 200", 62, [&] { s.Volume[0] = 1000; }, [&] { return s.Volume[0]; }, 200, 1},
        {"voice mute on", 27, [&] { s.Mute[3] = 0; }, [&] { return s.Mute[3]; }, 1, 1},
        {"other voices' mute off", 38, [&] { s.Mute[2] = 1; }, [&] { return s.Mute[2]; }, 0, 1},
        {"effects' mute on", 49, [&] { s.Mute[1] = 0; }, [&] { return s.Mute[1]; }, 1, 1},
        {"music mute on", 60, [&] { s.Mute[0] = 0; }, [&] { return s.Mute[0]; }, 1, 1},
        {"laughter off", 72, [&] { s.DisableLaugh = 0; }, [&] { return s.DisableLaugh; }, 1, 1},
        {"laughter on", 71, [&] { s.DisableLaugh = 1; }, [&] { return s.DisableLaugh; }, 0, 1},
        {"sound when inactive", 73, [&] { s.DeactiveSnd = 0; }, [&] { return s.DeactiveSnd; }, 1,
         1},
        {"no sound when inactive", 74, [&] { s.DeactiveSnd = 1; }, [&] { return s.DeactiveSnd; }, 0,
         1},
        {"TV frame on", 76, [&] { s.TVFrame = 0; }, [&] { return s.TVFrame; }, 1, 1},
        {"TV frame off as it is", 77, [&] { s.TVFrame = 0; }, [&] { return s.TVFrame; }, 0, 0},
        {"full screen from a window switches", 21, [&] { gToggles = 0, gDisplay.windowed = 1; },
         [&] { return gToggles; }, 1, 1},
        {"full screen when full screen: nothing", 21, [&] { gToggles = 0, gDisplay.windowed = 0; },
         [&] { return gToggles; }, 0, 0},
        {"windowed from full screen switches", 22, [&] { gToggles = 0, gDisplay.windowed = 0; },
         [&] { return gToggles; }, 1, 1},
        {"windowed when windowed: nothing", 22, [&] { gToggles = 0, gDisplay.windowed = 1; },
         [&] { return gToggles; }, 0, 0},
        {"no item", 0, [] {}, [] { return 0; }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup();
        // Cleared so each case sees only its own redraw request.
        gCfg.changed = 0;
        gCfg.item = c.item;
        ApplyCfgItem(WND_MAIN);
        EXPECT_EQ(c.value(), c.want);
        EXPECT_EQ(gCfg.changed, c.changed);
        // Only the close item shuts the screen. Item 0 does nothing.
        EXPECT_EQ(gCfg.open, 1);
    }
    // Returns to a window after the display cases.
    gDisplay.windowed = 1;
    // The close button closes the screen; the timers run again.
    gCfg.item = CFG_ITEM_CLOSE;
    ApplyCfgItem(WND_MAIN);
    EXPECT_EQ(gCfg.open, 0);
    EXPECT_EQ(gPause.paused, 0);
    EXPECT_EQ(gTrans.active, 1);
    // Closing frees the sheet's slot and the font-name slot, lifts the pause and starts a
    // transition.
    EXPECT_EQ(gSlotInfo[SLOT_SCREEN].used, 0u);
    EXPECT_EQ(gSlotInfo[SLOT_CFG_FONT_NAME].used, 0u);
}

TEST_F(CfgScreenTest, SoundItemsReachThePlayingSounds) {
    auto apply = [](int32_t item) {
        gCfg.item = item;
        ApplyCfgItem(WND_MAIN);
    };
    // A voice of group 0 stops when its class is muted.
    ASSERT_EQ(PlaySnd(gSndMgr, 0, "v01.ogg", SND_VOICE, 1000, 0, 0, 0), 1);
    // Item 27 toggles the voice mute: on here, so the voice stops, and off again on the next call.
    apply(27);
    EXPECT_EQ(IsSndPlaying(gSndMgr, 0, SND_VOICE), 0);
    apply(27);
    // Unmuting the effects restarts the looping entry from its start; the
    // laughter entry only while laughter is allowed.
    gSeEntries[0] = {1, 0, 1, 0, 10, "loop.ogg"};
    gSeEntries[1] = {1, 1, 1, 0, 10, "loop.ogg"};
    gSeEntries[2] = {1, 0, 0, 0, 10, "loop.ogg"}; // one-shot: not restarted
    // Effects muted and laughter disallowed. Item 49 toggles the effects mute, so applying it here
    // unmutes the effects.
    gSettings.Mute[1] = 1;
    gSettings.DisableLaugh = 1;
    apply(49);
    EXPECT_EQ(IsSndPlaying(gSndMgr, 0, SND_SE), 1);
    EXPECT_EQ(IsSndPlaying(gSndMgr, 1, SND_SE), 0);
    EXPECT_EQ(IsSndPlaying(gSndMgr, 2, SND_SE), 0);
    // Item 71 allows laughter, which starts the laughter entry while the effects are unmuted.
    apply(71); // laughter allowed again: its entry plays
    EXPECT_EQ(IsSndPlaying(gSndMgr, 1, SND_SE), 1);
    // Item 72 stops only the laughter entry. The other looping entry keeps playing.
    apply(72); // and stops
    EXPECT_EQ(IsSndPlaying(gSndMgr, 1, SND_SE), 0);
    EXPECT_EQ(IsSndPlaying(gSndMgr, 0, SND_SE), 1);
    apply(49); // muted: every effect stops
    EXPECT_EQ(IsSndPlaying(gSndMgr, 0, SND_SE), 0);
    // Laughter allowed while the effects are muted: nothing plays.
    apply(71);
    EXPECT_EQ(IsSndPlaying(gSndMgr, 1, SND_SE), 0);
    // The entries are emptied so later tests see no effects to restart.
    gSeEntries[0] = gSeEntries[1] = gSeEntries[2] = {};
}

// Missing or damaged files: the screen does not open and the timers run on.
TEST_F(CfgScreenTest, OpeningFailures) {
    // The fixture's screen is closed so each case tries a fresh open.
    CloseCfgScreen(0);
    auto without = [](const std::string& file) {
        std::vector<kit::ChipEntry> all;
        for (kit::ChipEntry& e : kit::ScreenChipEntries()) {
            if (e.file != file) {
                all.push_back(e);
            }
        }
        return all;
    };
    auto replaced = [&](const std::string& file, kit::Bytes data) {
        std::vector<kit::ChipEntry> all = without(file);
        all.push_back({file, data});
        return all;
    };
    // The full sheet less its last image.
    std::vector<kit::QipImageSource> short29 = kit::CfgSheetImages();
    short29.pop_back();
    // An all-set mask of 400 by 300, a size other than the screen's.
    kit::Bytes smallHit = kit::BuildMsk({kit::DrawMask(400, 300, [](int, int) { return 1u; })});
    struct Case {
        const char* name;
        std::vector<kit::ChipEntry> entries;
    };
    std::vector<Case> cases = {
        {"no cfgbg.qip", without("cfgbg.qip")},
        {"no cfgbg.msk", without("cfgbg.msk")},
        {"no cfg_p1m.msk", without("cfg_p1m.msk")},
        {"a sheet of 29 images", replaced("cfgbg.qip", kit::BuildQip(short29, 24))},
        {"a hit mask of another size", replaced("cfg_p1m.msk", smallHit)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteChip(c.entries);
        EXPECT_EQ(OpenCfgScreen(1), 0);
        EXPECT_EQ(gCfg.open, 0);
        EXPECT_EQ(gPause.paused, 0);
        EXPECT_EQ(gSlotInfo[SLOT_SCREEN].used, 0u);
        EXPECT_EQ(gSlotInfo[SLOT_TEMP].used, 0u);
        // A failed open leaves no hit mask behind.
        EXPECT_EQ(gCfg.hit, nullptr);
    }
    // A page outside 1..3 opens page 1.
    WriteChip(kit::ScreenChipEntries());
    // Page 7 falls back to the first page, stored as page 0, with nothing selected and the timers
    // paused.
    EXPECT_EQ(OpenCfgScreen(7), 1);
    EXPECT_EQ(gCfg.page, 0);
    EXPECT_EQ(gPause.paused, 1);
    EXPECT_EQ(gCfg.item, 0);
}

// TruncateMbcs cuts to max bytes, but never inside a two-byte character. Seventeen x's then "あ" at
// max 18 drop the whole character, which would need bytes 18 and 19. Sixteen x's then "あ" fit
// exactly in 18.
TEST(CfgTruncate, NeverSplitsACharacter) {
    struct Case {
        std::string text;
        int32_t max;
        std::string want;
    };
    const std::string a = kit::Cp932("あ");
    std::vector<Case> cases = {
        {"short", 18, "short"},
        {std::string(20, 'x'), 18, std::string(18, 'x')},
        {std::string(17, 'x') + a, 18, std::string(17, 'x')},
        {std::string(16, 'x') + a + "y", 18, std::string(16, 'x') + a},
        {a + a + a, 4, a + a},
        {"", 18, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(c.text.begin(), c.text.end());
        // Pads with zeros to at least max + 1 bytes, so the function can cut at max and the result
        // stays terminated.
        buf.resize(std::max<size_t>(buf.size(), size_t(c.max)) + 1, '\0');
        TruncateMbcs(buf.data(), c.max);
        EXPECT_EQ(std::string(buf.data()), c.want) << c.text;
    }
}

// The settings as the kit's model takes them.
kit::CfgValues ValuesOf(const Settings& s) {
    // Copies every field the kit's model draws from, including all four channels' volume and mute.
    kit::CfgValues v;
    v.msgSpeed = s.MsgSpeed, v.skipType = s.SkipType, v.autoSkip = s.AutoSkip;
    v.autoMsg = s.AutoMsg, v.displayMode = s.DisplayMode, v.effectSkip = s.EffectSkip;
    v.systemDraw = s.SystemDraw, v.tvFrame = s.TVFrame, v.disableLaugh = s.DisableLaugh;
    v.deactiveSnd = s.DeactiveSnd;
    for (int c = 0; c < 4; c++) {
        v.volume[c] = s.Volume[c], v.mute[c] = s.Mute[c];
    }
    return v;
}

TEST_F(CfgScreenTest, ScreenMatchesTheKitsComposition) {
    // The fixture's screen is closed while the reference looks are composed over the game screen,
    // then opened again.
    CloseCfgScreen(0);
    kit::RgbImage game = GameScreen();
    std::vector<kit::RgbImage> looks =
        kit::PrecomposeSheetRef(game, kit::CfgSheetImages(), kit::CfgSheetMasks());
    ASSERT_EQ(OpenCfgScreen(1), 1);
    struct Case {
        const char* name;
        int32_t hover;
        std::function<void(Settings&)> set;
    };
    std::vector<Case> cases = {
        {"nothing hovered", 0, [](Settings&) {}},
        {"a mixed set, a volume of 450 shows four steps", 0,
         [](Settings& s) {
             s.MsgSpeed = 2, s.SkipType = 1, s.AutoMsg = 3, s.Volume[1] = 450, s.Volume[0] = 0;
             s.Mute[2] = 1, s.DisplayMode = 1, s.EffectSkip = 1, s.TVFrame = 1, s.DisableLaugh = 1;
         }},
        {"a two-choice item hovered", 6, [](Settings&) {}},
        {"a delay step hovered", 14, [](Settings& s) { s.AutoMsg = 10; }},
        {"a volume step hovered", 44, [](Settings& s) { s.Volume[2] = 0; }},
        {"a mute button hovered", 49, [](Settings& s) { s.Mute[1] = 1; }},
        {"the font buttons hovered", 10, [](Settings&) {}},
        {"the close button hovered", 75, [](Settings&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved so each case's changes are undone before the next case.
        Settings saved = gSettings;
        c.set(gSettings);
        // Sets the hovered item the screen draws.
        SetCfgItem(c.hover);
        gCfg.changed = 1; // as a changed setting asks
        // DrawCfgScreen returns 1 when it drew, which requires a change request.
        ASSERT_EQ(DrawCfgScreen(0), 1);
        kit::RgbImage got = SlotRgb(gScene.backScene);
        kit::RgbImage want = kit::CfgScreenRef(looks, c.hover, ValuesOf(gSettings));
        // The font-name box holds text: compared only for being drawn over the sheet.
        kit::PasteRgb(&want, got, 468, 60, 208, 28, 468, 60);
        EXPECT_EQ(kit::DiffRgb(got, want), "");
        // Restored before the next check, which expects no draw without a change request.
        gSettings = saved;
        gCfg.changed = 0;
        EXPECT_EQ(DrawCfgScreen(0), 0); // nothing changed: nothing drawn
    }
    // The frame update draws a change once and clears the request.
    SetCfgItem(75);
    // One 15 ms frame in mouse mode draws the change made by SetCfgItem and clears the request.
    UpdateFrame(15, INPUT_MODE_MOUSE, 100000);
    EXPECT_EQ(gCfg.changed, 0);
    EXPECT_EQ(DrawCfgScreen(0), 0);
    // After the display's surfaces were re-created (a display-mode switch) the
    // sheet is composed again and the screen drawn as before.
    SetCfgItem(0);
    // Re-creates the display surfaces, then asks for the sheet to be composed and the screen
    // redrawn.
    ASSERT_EQ(RecreateSlots(), 1);
    RedrawAfterRestore();
    ASSERT_EQ(DrawCfgScreen(0), 1);
    kit::RgbImage got = SlotRgb(gScene.backScene);
    kit::RgbImage want = kit::CfgScreenRef(looks, 0, ValuesOf(gSettings));
    // The font-name box is taken from the drawn picture, as in the cases above.
    kit::PasteRgb(&want, got, 468, 60, 208, 28, 468, 60);
    EXPECT_EQ(kit::DiffRgb(got, want), "");
}

} // namespace
