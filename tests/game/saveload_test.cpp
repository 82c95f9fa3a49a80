// The save and load screen in a running game on the headless display, with
// the kit's sheets in CHIP.ARC: the grid moves and the hit test, the rows'
// titles and summaries read from saves (and from damaged files), the
// screen's frames against the kit's own composition, and saving and loading
// through the keys.
#include "game/game_fixture.h"
#include "test_util.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/cfg.h"
#include "game/autosave.h"
#include "game/frame.h"
#include "game/game.h"
#include "game/handlers.h"
#include "game/redraw.h"
#include "game/savegame.h"
#include "game/saveload.h"
#include "game/screens.h"
#include "game/timers.h"
#include "gfx/slots.h"
#include "kit/arc.h"
#include "kit/kit.h"
#include "kit/saveload_images.h"
#include "kit/scene_images.h"
#include "kit/script_asm.h"
#include "platform/plat_clock.h"
#include "platform/plat_file.h"
#include "scene/layers.h"
#include "scene/trans.h"
#include "script/script.h"
#include "text/msg.h"
#include "text/sel.h"
#include "game/game_blocks.h"
#include "gfx/gfx_blocks.h"
#include "scene/scene_blocks.h"
#include "text/text_blocks.h"

namespace {

enum Move { UP, DOWN, LEFT, RIGHT };

// Overwrites the little-endian u32 at pos.
void SetU32(kit::Bytes& f, size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        f[pos + size_t(i)] = uint8_t(v >> (8 * i));
    }
}

int32_t RunMove(Move m) {
    switch (m) {
    case UP:
        return MoveSaveLoadCursorUp();
    case DOWN:
        return MoveSaveLoadCursorDown();
    case LEFT:
        return MoveSaveLoadCursorLeft();
    default:
        return MoveSaveLoadCursorRight();
    }
}

// The grid moves from the hovered item: the page's own tab and (opened by the
// script) the switch button are never taken; nothing found keeps the cursor.
TEST(SaveLoadGrid, MovesFollowTheGridAndSkipWhatCannotBeTaken) {
    struct Case {
        const char* what;
        int32_t page, fromScript, hover;
        Move move;
        int32_t want;
    } cases[] = {
        {"nothing hovered: the first item", 0, 0, 0, RIGHT, 1},
        {"down a row", 0, 0, 1, DOWN, 2},
        {"down from the last row skips the page's own tab", 0, 0, 4, DOWN, 11},
        {"down from the last row onto the first tab", 3, 0, 4, DOWN, 5},
        {"up from a tab over the page's own tab", 0, 0, 11, UP, 4},
        {"up from the close button: the nearest row above, from the right", 0, 0, 17, UP, 10},
        {"right at the end of the first tab line: next line from the right", 0, 0, 10, RIGHT, 17},
        {"right onto the switch button", 0, 0, 15, RIGHT, 16},
        {"right past the switch button opened by the script", 0, 1, 15, RIGHT, 17},
        {"left from the first tab of the second line: line above from the left", 2, 0, 11, LEFT, 5},
        {"left over the page's own tab", 1, 0, 7, LEFT, 5},
        {"down from the bottom line stays", 0, 0, 17, DOWN, 17},
        {"up from the first row stays", 0, 0, 1, UP, 1},
        {"left from the first row: nothing above, stays", 0, 0, 1, LEFT, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gSaveLoad = {};
        gScreens = {};
        gSaveLoad.page = c.page;
        gScreens.fromScript = c.fromScript;
        gSaveLoad.hover = c.hover;
        EXPECT_EQ(RunMove(c.move), c.want);
    }
    gSaveLoad = {};
    gScreens = {};
}

// The hit mask is read only at its own size and inside the base picture;
// the switch button is not there while the script opened the screen.
TEST(SaveLoadGrid, HitTestStaysInsideTheMask) {
    uint8_t mask[10 * 8];
    memset(mask, SAVELOAD_ITEM_SWITCH, sizeof mask);
    mask[0] = 3;
    gSaveLoad = {};
    gScreens = {};
    gSaveLoad.loaded = 1;
    gSaveLoad.partCount = 1;
    gSaveLoad.parts[0].width = 800;
    gSaveLoad.parts[0].height = 600;
    gSaveLoad.hitMask = mask;
    gSaveLoad.hitMaskW = 10;
    gSaveLoad.hitMaskH = 8;
    EXPECT_EQ(HitTestSaveLoad(0, 0), 3);
    EXPECT_EQ(HitTestSaveLoad(9, 7), SAVELOAD_ITEM_SWITCH);
    EXPECT_EQ(HitTestSaveLoad(10, 0), 0);
    EXPECT_EQ(HitTestSaveLoad(0, 8), 0);
    EXPECT_EQ(HitTestSaveLoad(-1, 0), 0);
    gSaveLoad.parts[0].width = 5;
    EXPECT_EQ(HitTestSaveLoad(6, 0), 0);
    gSaveLoad.parts[0].width = 800;
    gScreens.fromScript = 1;
    EXPECT_EQ(HitTestSaveLoad(9, 7), 0);
    gSaveLoad = {};
    gScreens = {};
}

// Summary lines: a break ends a line and is dropped, 48 bytes end a line,
// and a double-byte character that would be cut goes to the next line whole.
TEST(SaveLoadSummary, LinesEndAtBreaksAndAfterFortyEightBytes) {
    std::string a47(47, 'a');
    struct Case {
        const char* what;
        std::string text;
        int32_t bytes, skip;
    } cases[] = {
        {"a break", "ab\\ncd", 2, 2},
        {"a break at the start", "\\nx", 0, 2},
        {"the end of the text", "abc", 3, 0},
        {"48 bytes", std::string(60, 'b'), 48, 0},
        {"a double-byte character at byte 47 moves on", a47 + "\x82\xA0z", 47, 0},
        {"a double-byte character ending at byte 48 stays", std::string(46, 'c') + "\x82\xA0z", 48,
         0},
        {"a backslash alone is text", "a\\b", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t skip = -1;
        EXPECT_EQ(GetSummaryLineBytes(c.text.c_str(), &skip), c.bytes);
        EXPECT_EQ(skip, c.skip);
    }
}

struct SaveLoadTest : ::testing::Test {
    testutil::TempDir tmp;
    void SetUp() override {
        std::vector<kit::ChipEntry> chip = kit::SceneChipEntries();
        std::vector<kit::ChipEntry> sl = kit::SaveLoadChipEntries();
        chip.insert(chip.end(), sl.begin(), sl.end());
        ASSERT_EQ(gametest::OpenInstall(tmp, chip), 1);
        std::string error;
        ASSERT_EQ(kit::WriteScriptArc(
                      tmp / "RIO.ARC",
                      {{"START", std::string("OP_BG 0, 0, 0, 0, \"BG01\"\nOP_NEXT_FRAME\n") +
                                     kit::kIdleScript}},
                      &error),
                  1)
            << error;
        ASSERT_EQ(InitGame({}, "START"), 1);
        RunFrames(4);
    }
    void TearDown() override {
        if (gSaveLoad.loaded) {
            CloseSaveLoad(0);
        }
        ReleaseGame();
        gametest::CloseInstall();
    }
    // Frames of the program's loop without the input.
    static void RunFrames(int n) {
        for (int i = 0; i < n; ++i) {
            uint32_t now = PlatGetTime();
            UpdateTimers(WND_MAIN, now);
            RunScript(WND_MAIN, INPUT_MODE_KEYS, now);
            UpdateFrame(15, INPUT_MODE_KEYS, now);
            RunAutoSave();
            PlatSleep(15);
        }
    }
    // Frames until the running transition has ended.
    static void Settle() {
        for (int i = 0; i < 100 && gTrans.active; ++i) {
            RunFrames(1);
        }
        RunFrames(1);
    }
    static void Press(int bit) {
        InputSnapshot keys{1u << bit, 1u << bit, 0};
        InputSnapshot pad{0, 0, 0};
        OnKeyInput(WND_MAIN, PlatGetTime(), &keys, &pad);
        InputSnapshot up{0, 0, 1u << bit};
        OnKeyInput(WND_MAIN, PlatGetTime(), &up, &pad); // released: the next press acts at once
        Settle();
    }
    static kit::RgbImage SlotRgb(int32_t slot) { return gfxtest::SlotRgb(slot); }
    // The text layer's rectangle blacked out in both pictures (its glyphs
    // come from the system's fonts).
    static void DropText(kit::RgbImage* img) {
        for (int y = 18; y < 534; ++y) {
            for (int x = 200; x < 658; ++x) {
                memset(&img->rgb[(size_t(y) * img->width + x) * 3], 0, 3);
            }
        }
    }
    std::string SavePath(int slot) const {
        char name[16];
        snprintf(name, sizeof name, "save%02d", slot);
        return tmp / ("savedata/" + std::string(name));
    }
    // The state section of a save file without its tick.
    kit::Bytes StateOf(int slot) const {
        kit::Bytes data;
        EXPECT_EQ(kit::ReadFileBytes(SavePath(slot), &data), 1);
        size_t start = data.size() - SAVE_STATE_SIZE;
        return kit::Bytes(data.begin() + long(start) + 4, data.end());
    }
};

// The screen after its fade equals the kit's composition of its sheet over
// the game picture, for each mode, a hovered row, a hovered tab, page 10 and
// the hovered buttons.
TEST_F(SaveLoadTest, FramesMatchTheKitsComposition) {
    RedrawGameScreen(0, 0);
    kit::RgbImage game = SlotRgb(SLOT_FRAME);
    struct Case {
        const char* what;
        int32_t mode, page, hover;
    } cases[] = {
        {"save screen", SAVELOAD_SAVE, 0, 0},       {"load screen", SAVELOAD_LOAD, 0, 0},
        {"a hovered row", SAVELOAD_SAVE, 0, 2},     {"a hovered tab", SAVELOAD_SAVE, 0, 9},
        {"page 10, row 4", SAVELOAD_LOAD, 10, 4},   {"the switch button", SAVELOAD_SAVE, 3, 16},
        {"the close button", SAVELOAD_LOAD, 7, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gSaveLoad.page = c.page;
        ASSERT_EQ(OpenSaveLoad(1, c.mode), 1);
        EXPECT_EQ(c.mode == SAVELOAD_SAVE ? gScreens.saveOpen : gScreens.loadOpen, 1);
        Settle();
        SetSaveLoadHover(c.hover);
        RunFrames(1);
        kit::RgbImage got = SlotRgb(SLOT_FRAME);
        kit::RgbImage want =
            kit::SaveLoadScreenRef(game, uint32_t(c.mode), uint32_t(c.page), uint32_t(c.hover));
        DropText(&got);
        DropText(&want);
        EXPECT_EQ(kit::DiffRgb(got, want), "");
        CloseSaveLoad(0);
        Settle();
    }
}

// With the keys: the save screen to page 2, row 3 saves slot 11; the load
// screen loads it back and the state saved again is the same; the NEW mark
// and the thumbnail are on that row.
TEST_F(SaveLoadTest, KeysSaveIntoPageTwoAndLoadItBack) {
    gSaveLoad.page = 0;
    ASSERT_EQ(OpenSaveLoad(1, SAVELOAD_SAVE), 1);
    Settle();
    Press(KEY_DOWN); // row 1
    for (int i = 0; i < 4; ++i) {
        Press(KEY_DOWN); // rows 2, 3, 4, then the tabs' second line (page 0's own is skipped)
    }
    EXPECT_EQ(gSaveLoad.hover, 11);
    Press(KEY_LEFT); // the line above from the left: page 0's own tab is skipped
    EXPECT_EQ(gSaveLoad.hover, 6);
    Press(KEY_RIGHT);
    ASSERT_EQ(gSaveLoad.hover, 7); // the tab of page 2
    Press(KEY_RETURN);
    EXPECT_EQ(gSaveLoad.page, 2);
    EXPECT_EQ(gSaveLoad.hover, 8); // the focus moved on to the next tab
    Press(KEY_UP);                 // nothing above the tab in its column: row 4, from the right
    EXPECT_EQ(gSaveLoad.hover, 4);
    Press(KEY_UP);
    ASSERT_EQ(gSaveLoad.hover, 3);
    ASSERT_FALSE(std::filesystem::exists(SavePath(11)));
    Press(KEY_RETURN);
    ASSERT_TRUE(std::filesystem::exists(SavePath(11)));
    EXPECT_TRUE(gSlotInfo[SLOT_SAVE_THUMB + 2].used); // the new row's thumbnail
    Press(KEY_ESCAPE);
    EXPECT_EQ(gScreens.saveOpen, 0);
    EXPECT_EQ(gScreens.thumb, nullptr);

    kit::Bytes saved = StateOf(11);
    ASSERT_EQ(OpenSaveLoad(1, SAVELOAD_LOAD), 1);
    Settle();
    EXPECT_EQ(gSaveLoad.page, 2);
    EXPECT_EQ(gSaveLoad.newest, 11); // the NEW mark on the new save
    Press(KEY_DOWN);
    Press(KEY_DOWN);
    Press(KEY_DOWN);
    ASSERT_EQ(gSaveLoad.hover, 3);
    // Confirm, and save again at once, before the script runs on.
    InputSnapshot keys{1u << KEY_RETURN, 1u << KEY_RETURN, 0};
    InputSnapshot pad{0, 0, 0};
    OnKeyInput(WND_MAIN, PlatGetTime(), &keys, &pad);
    EXPECT_EQ(gScreens.loadOpen, 0);
    EXPECT_EQ(gSaveLoad.loaded, 0);
    gScreens.thumbValid = 0;
    ASSERT_EQ(SaveGame(12, 0), 1);
    kit::Bytes again = StateOf(12);
    ASSERT_EQ(again.size(), saved.size());
    // A load marks the message read (the message state's isRead, after the
    // tick, the name, the program counter, the call stack and eight fields).
    constexpr size_t kIsRead = 13 + 4 + 196 + 8 * 4;
    EXPECT_EQ(again[kIsRead], 1);
    again[kIsRead] = saved[kIsRead];
    for (size_t i = 0; i < saved.size(); ++i) {
        if (again[i] != saved[i]) {
            ADD_FAILURE() << "state byte " << i + 4 << ": " << int(again[i])
                          << " != " << int(saved[i]);
            break;
        }
    }
}

// Rows read from saves: the title, a message with its speaker, choices with
// a disabled one, and files that are not saves shown empty and never loaded.
TEST_F(SaveLoadTest, RowsShowTitlesAndSummariesAndRefuseDamagedFiles) {
    SetChapterTitle("Chapter one");
    StartMsg(nullptr, 0, 0, "hello there");
    gMsg.waiting = 1;
    gMsg.hasName = 1;
    snprintf(gMsg.name, sizeof gMsg.name, "Aki");
    ASSERT_EQ(SaveGame(1, 0), 1);
    gMsg.waiting = 0;
    SelState list{};
    list.active = 1;
    list.count = 3;
    for (int i = 0; i < 3; ++i) {
        list.items[i].enabled = i != 0;
        snprintf(list.items[i].text, sizeof list.items[i].text, "go %d", i);
    }
    gSel = list;
    ASSERT_EQ(SaveGame(2, 0), 1);
    gSel = {};
    // A long message: the summary keeps what its field holds.
    std::string longText(600, 'x');
    snprintf(gMsg.text, sizeof gMsg.text, "%s", longText.c_str());
    gMsg.waiting = 1;
    ASSERT_EQ(SaveGame(3, 0), 1);
    gMsg.waiting = 0;
    kit::Bytes good;
    ASSERT_EQ(kit::ReadFileBytes(SavePath(3), &good), 1);
    kit::Bytes cut(good.begin(), good.begin() + long(good.size() / 2));
    ASSERT_EQ(kit::WriteFileBytes(SavePath(4), cut), 1);

    gSaveLoad.page = 0;
    ASSERT_EQ(OpenSaveLoad(1, SAVELOAD_LOAD), 1);
    Settle();
    const SaveRowInfo* rows = gSaveLoad.rows;
    EXPECT_STREQ(rows[0].title, "Chapter one");
    EXPECT_EQ(rows[0].summary.valid, 1);
    EXPECT_EQ(rows[0].summary.hasName, 1);
    EXPECT_STREQ(rows[0].summary.name, "Aki");
    EXPECT_STREQ(rows[0].summary.text, "hello there");
    EXPECT_EQ(rows[1].summary.isChoice, 1);
    EXPECT_EQ(rows[1].summary.count, 3);
    EXPECT_EQ(rows[1].summary.enabled[0], 0);
    EXPECT_STREQ(rows[1].summary.choices[2], "go 2");
    EXPECT_EQ(strlen(rows[2].summary.text), size_t(SUMMARY_TEXT_SIZE - 1));
    EXPECT_EQ(rows[3].exists, 1);
    EXPECT_EQ(rows[3].damaged, 1);
    EXPECT_EQ(rows[3].summary.valid, 0);
    EXPECT_EQ(rows[3].title[0], '\0');
    EXPECT_FALSE(gSlotInfo[SLOT_SAVE_THUMB + 3].used);
    // Loading the damaged row is refused with the notice: the screen stays
    // and the game is as it was.
    SetChapterTitle("unchanged");
    SetSaveLoadHover(4);
    RunSaveLoadItem(WND_MAIN, 0);
    EXPECT_EQ(gScreens.loadOpen, 1);
    EXPECT_STREQ(gChapterTitle, "unchanged");
    // The good first row loads.
    SetSaveLoadHover(1);
    RunSaveLoadItem(WND_MAIN, 0);
    EXPECT_EQ(gScreens.loadOpen, 0);
    EXPECT_STREQ(gChapterTitle, "Chapter one");
}

// The rows and the load make one check of a save file: a row shows whole
// only what the load takes. A file the load refuses (a thumbnail header it
// does not take, a program counter past its script, a script that is not
// there, a file cut short) shows as an empty row, and choosing it on the
// load screen leaves the screen up with the notice, the game untouched;
// so does a file damaged after the page was read.
TEST_F(SaveLoadTest, RowsShowWholeOnlyWhatTheLoadTakes) {
    SetChapterTitle("Saved");
    StartMsg(nullptr, 0, 0, "hello");
    gMsg.waiting = 1;
    CaptureSceneThumbnail();
    ASSERT_EQ(gScreens.thumbValid, 1);
    ASSERT_EQ(SaveGame(1, 0), 1);
    gScreens.thumbValid = 0;
    gMsg.waiting = 0;
    kit::Bytes good;
    ASSERT_EQ(kit::ReadFileBytes(SavePath(1), &good), 1);
    ASSERT_EQ(kit::GetU32(good, 0), 0x46504951u); // the file opens with its thumbnail
    const size_t state = good.size() - SAVE_STATE_SIZE;
    constexpr size_t kName = 4, kPc = 17;
    struct Case {
        const char* what;
        std::function<void(kit::Bytes&)> damage;
        bool whole;
    };
    const Case cases[] = {
        {"a sound save", [](kit::Bytes&) {}, true},
        {"the thumbnail's pixels of 32 bits", [](kit::Bytes& f) { f[6] = 32; }, false},
        {"a thumbnail 64 pixels wide", [](kit::Bytes& f) { SetU32(f, 8, 64); }, false},
        {"two images in the thumbnail's file", [](kit::Bytes& f) { f[4] = 2; }, false},
        {"the program counter past its script",
         [&](kit::Bytes& f) { SetU32(f, state + kPc, 0x00100000); }, false},
        {"a script that is not there",
         [&](kit::Bytes& f) { memcpy(&f[state + kName], "NOSUCH\0", 7); }, false},
        {"a file cut short", [](kit::Bytes& f) { f.resize(f.size() - 100); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::Bytes file = good;
        c.damage(file);
        ASSERT_EQ(kit::WriteFileBytes(SavePath(1), file), 1);
        SetChapterTitle("running");
        gSaveLoad.page = 0;
        ASSERT_EQ(OpenSaveLoad(1, SAVELOAD_LOAD), 1);
        Settle();
        const SaveRowInfo& row = gSaveLoad.rows[0];
        EXPECT_EQ(row.exists, 1);
        EXPECT_EQ(row.damaged, c.whole ? 0 : 1);
        EXPECT_EQ(row.summary.valid, c.whole ? 1 : 0);
        EXPECT_STREQ(row.title, c.whole ? "Saved" : "");
        EXPECT_EQ(gSlotInfo[SLOT_SAVE_THUMB].used, c.whole);
        SetSaveLoadHover(1);
        testing::internal::CaptureStderr();
        RunSaveLoadItem(WND_MAIN, 1);
        std::string notice = testing::internal::GetCapturedStderr();
        EXPECT_EQ(notice.find("messagebox: ") != std::string::npos, !c.whole) << notice;
        EXPECT_EQ(gScreens.loadOpen, c.whole ? 0 : 1);
        EXPECT_STREQ(gChapterTitle, c.whole ? "Saved" : "running");
        if (gSaveLoad.loaded) {
            CloseSaveLoad(0);
        }
        Settle();
    }
    // Damaged after the page was read: the choice checks the file as it is.
    ASSERT_EQ(kit::WriteFileBytes(SavePath(1), good), 1);
    SetChapterTitle("running");
    ASSERT_EQ(OpenSaveLoad(1, SAVELOAD_LOAD), 1);
    Settle();
    ASSERT_EQ(gSaveLoad.rows[0].damaged, 0);
    kit::Bytes cut(good.begin(), good.end() - 100);
    ASSERT_EQ(kit::WriteFileBytes(SavePath(1), cut), 1);
    SetSaveLoadHover(1);
    testing::internal::CaptureStderr();
    RunSaveLoadItem(WND_MAIN, 0);
    std::string notice = testing::internal::GetCapturedStderr();
    EXPECT_NE(notice.find("messagebox: "), std::string::npos) << notice;
    EXPECT_EQ(gScreens.loadOpen, 1);
    EXPECT_EQ(gSaveLoad.loaded, 1);
    EXPECT_STREQ(gChapterTitle, "running");
}

// A save from the screen that cannot be written leaves what was there and
// tells the player.
TEST_F(SaveLoadTest, AFailedSaveFromTheScreenTellsThePlayer) {
    std::filesystem::create_directories(SavePath(5) + "/in-the-way");
    gSaveLoad.page = 1;
    ASSERT_EQ(OpenSaveLoad(1, SAVELOAD_SAVE), 1);
    Settle();
    SetSaveLoadHover(1);
    testing::internal::CaptureStderr();
    RunSaveLoadItem(WND_MAIN, 0);
    std::string notice = testing::internal::GetCapturedStderr();
    // Captioned with the game's title; the text is the engine's own.
    EXPECT_EQ(notice.rfind(std::string("messagebox: ") + GAME_TITLE + ": ", 0), 0u) << notice;
    EXPECT_EQ(notice.find('%'), std::string::npos) << notice;
    EXPECT_TRUE(std::filesystem::is_directory(SavePath(5)));
    EXPECT_TRUE(std::filesystem::exists(SavePath(5) + "/in-the-way"));
    EXPECT_EQ(gScreens.saveOpen, 1);
}

// A sheet that cannot be loaded: nothing opens, nothing stays held, and the
// timers paused for the screen run again.
TEST_F(SaveLoadTest, AScreenThatFailsToOpenResumesTheTimers) {
    std::vector<kit::ChipEntry> chip = kit::SceneChipEntries();
    ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", chip), 1);
    gScreens.fromScript = 1;
    EXPECT_EQ(OpenSaveLoad(1, SAVELOAD_SAVE), 0);
    EXPECT_EQ(gScreens.saveOpen, 0);
    EXPECT_EQ(gSaveLoad.loaded, 0);
    EXPECT_EQ(gScreens.fromScript, 0);
    EXPECT_EQ(gPause.paused, 0);
    EXPECT_FALSE(gSlotInfo[SLOT_TEMP].used);
}

// Who ends the pause when a screen cannot open: the screen itself when it
// began it (opened by the script), the switch that closed the screen that
// held it, never a pause some other menu holds.
TEST_F(SaveLoadTest, AScreenThatFailsToOpenEndsOnlyThePauseItBegan) {
    std::vector<kit::ChipEntry> chip = kit::SceneChipEntries();
    for (kit::ChipEntry& e : kit::SaveLoadChipEntries()) {
        if (e.file != "load.qip") {
            chip.push_back(e);
        }
    }
    ASSERT_EQ(kit::WriteResidentChipArc(tmp / "CHIP.ARC", chip), 1);
    struct Case {
        const char* what;
        bool pausedBefore, switchFromSave;
        int32_t pausedAfter;
    } cases[] = {
        {"opened with no pause running", false, false, 0},
        {"opened while another menu holds the pause", true, false, 1},
        {"the switch from the save screen", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pausedBefore) {
            PauseTimers();
        }
        if (c.switchFromSave) {
            ASSERT_EQ(OpenSaveLoad(1, SAVELOAD_SAVE), 1);
            Settle();
            SetSaveLoadHover(SAVELOAD_ITEM_SWITCH);
            RunSaveLoadItem(WND_MAIN, 0);
        } else {
            EXPECT_EQ(OpenSaveLoad(1, SAVELOAD_LOAD), 0);
        }
        EXPECT_EQ(gSaveLoad.loaded, 0);
        EXPECT_EQ(gScreens.saveOpen, 0);
        EXPECT_EQ(gScreens.loadOpen, 0);
        EXPECT_EQ(gPause.paused, c.pausedAfter);
        ResumeTimers(0);
        Settle();
    }
}

// The NEW mark sits on the newest save's row, the quick save's on page 10's
// last row in its own cell; page 10 shows the newest auto save first.
TEST_F(SaveLoadTest, NewMarkAndAutoSaveOrder) {
    ASSERT_EQ(SaveGame(5, 0), 1);
    PlatSleep(1000);
    ASSERT_EQ(SaveGame(QUICK_SAVE_SLOT, 0), 1);
    ASSERT_EQ(SaveGame(1, 1), 1);
    gSaveLoad.page = 10;
    ASSERT_EQ(OpenSaveLoad(1, SAVELOAD_LOAD), 1);
    Settle();
    EXPECT_EQ(gSaveLoad.newest, QUICK_SAVE_AS_SLOT);
    EXPECT_EQ(gSaveLoad.asaveOrder[0], 1);
    EXPECT_EQ(gSaveLoad.asaveOrder[1], 3);
    EXPECT_EQ(gSaveLoad.asaveOrder[2], 2);
    EXPECT_EQ(gSaveLoad.rows[0].exists, 1);
    EXPECT_EQ(gSaveLoad.rows[1].exists, 0);
    // The mark's cell x 30 (green in the kit's mark) at (673, 16 + 136 x 3).
    uint32_t centre = gfxtest::PixelRgb(SLOT_FRAME, 673 + 15, 16 + 136 * 3 + 16);
    EXPECT_EQ(centre, 0x40E040u);
}

// A save made while the save screen is open moves the NEW mark to its row at
// once: into an empty row, into another row in the same second of file time
// (the stored ticks tell the newer one), and over a used row through the
// overwrite question's yes.
TEST_F(SaveLoadTest, NewMarkFollowsSavesMadeWhileTheScreenIsOpen) {
    gSaveLoad.page = 0;
    ASSERT_EQ(OpenSaveLoad(1, SAVELOAD_SAVE), 1);
    Settle();
    // The row whose NEW mark shows (the manual cell's red at its centre), or
    // -1 for none.
    auto markedRow = [] {
        int32_t found = -1;
        for (int32_t r = 0; r < SAVELOAD_ROWS; ++r) {
            if (gfxtest::PixelRgb(SLOT_FRAME, 673 + 15, 16 + 136 * r + 16) == 0xE04040u) {
                EXPECT_EQ(found, -1) << "a second mark on row " << r;
                found = r;
            }
        }
        return found;
    };
    EXPECT_EQ(markedRow(), -1);
    // The first two saves fall into one calendar second.
    int64_t second = PlatGetCalendarTime();
    while (PlatGetCalendarTime() == second) {
        PlatSleep(1);
    }
    Press(KEY_DOWN);
    Press(KEY_DOWN);
    Press(KEY_DOWN);
    ASSERT_EQ(gSaveLoad.hover, 3);
    Press(KEY_RETURN);
    EXPECT_EQ(gSaveLoad.newest, 3);
    EXPECT_EQ(markedRow(), 2);
    Press(KEY_UP);
    Press(KEY_RETURN);
    EXPECT_EQ(gSaveLoad.newest, 2);
    EXPECT_EQ(markedRow(), 1);
    int64_t time2 = 0, time3 = 0;
    ASSERT_EQ(PlatGetFileTime(SavePath(2).c_str(), &time2), 1);
    ASSERT_EQ(PlatGetFileTime(SavePath(3).c_str(), &time3), 1);
    EXPECT_EQ(time2, time3);
    // Row 3 again: the overwrite question opens with yes selected.
    Press(KEY_DOWN);
    Press(KEY_RETURN);
    ASSERT_EQ(gScreens.askOverwrite, 1);
    Press(KEY_RETURN);
    for (int i = 0; i < 60 && (gYesno.open || gTrans.active); ++i) {
        RunFrames(1);
    }
    Settle();
    EXPECT_EQ(gScreens.askOverwrite, 0);
    EXPECT_EQ(gScreens.saveOpen, 1);
    EXPECT_EQ(gSaveLoad.newest, 3);
    EXPECT_EQ(markedRow(), 2);
    // Turning to page 1 and back keeps the mark where the saves put it.
    ShowSavePage(1);
    Settle();
    EXPECT_EQ(markedRow(), -1);
    ShowSavePage(0);
    Settle();
    EXPECT_EQ(markedRow(), 2);
}

} // namespace
