// Whole headless runs of the save and load screen and the backlog screen:
// the keys open the save screen through the popup menu, save into a row of
// page 2 and load it back; frame dumps of the screens checked against the
// kit's own composition of their sheets.
#include <gtest/gtest.h>

#include "game_run.h"
#include "kit/blend_ref.h"
#include "kit/dialog_images.h"
#include "kit/saveload_images.h"
#include "kit/screen_images.h"

namespace {

using gamerun::Key;

constexpr size_t kStateSize = 485806;
// Offsets in the state section: the message's read flag (behind the tick,
// the script name, the program counter, the call stack and eight fields of
// the message state) and the local variables.
constexpr size_t kMsgIsRead = 4 + 13 + 4 + 196 + 8 * 4;
constexpr size_t kLocalVars = 483780;

class SaveLoadRunTest : public gamerun::GameRunTest {
  protected:
    void SetUp() override {
        kit::RegSection section;
        // SPACE opens the popup menu over a shown message; text shows at
        // once; the system pointer stands for the game cursor, so the dumps
        // show the screens alone.
        ASSERT_EQ(kit::SetSettingNumbers(section, "RButtonMode", {1}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "MsgSpeed", {0}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "SystemDraw", {1}), 1);
        WriteStore(section);
        std::vector<kit::ChipEntry> chip = kit::SaveLoadChipEntries();
        for (kit::ChipEntry& e : kit::ScreenChipEntries()) {
            chip.push_back(e);
        }
        WriteChip(chip);
    }
    // The state section of a save file (behind its thumbnail).
    kit::Bytes StateOf(int slot) {
        char name[32];
        snprintf(name, sizeof name, "game/savedata/save%02d", slot);
        kit::Bytes data;
        EXPECT_EQ(kit::ReadFileBytes(tmp_ / name, &data), 1) << name;
        if (data.size() < kStateSize) {
            return {};
        }
        return kit::Bytes(data.end() - long(kStateSize), data.end());
    }
    static kit::RgbImage Black() {
        kit::RgbImage black;
        black.width = 800;
        black.height = 600;
        black.rgb.assign(800 * 600 * 3, 0);
        return black;
    }
    // Pixels of the rectangle [x0, x1) x [y0, y1) where got and want differ.
    static int DiffIn(const kit::RgbImage& got, const kit::RgbImage& want, int x0, int y0, int x1,
                      int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                size_t at = (size_t(y) * got.width + size_t(x)) * 3;
                n += memcmp(&got.rgb[at], &want.rgb[at], 3) != 0;
            }
        }
        return n;
    }
    // The save screen's text layer blacked out (its glyphs come from the
    // system's fonts).
    static void DropText(kit::RgbImage* img) {
        for (int y = 18; y < 534; ++y) {
            for (int x = 200; x < 658; ++x) {
                memset(&img->rgb[(size_t(y) * img->width + x) * 3], 0, 3);
            }
        }
    }
};

// The popup menu by SPACE and its save item open the save screen; the keys go
// to page 2's tab and row 3 and save slot 11. The load screen (from the menu
// again) shows page 2 and loads row 3: the game is back at the first message
// with its variables, and a save made right after the load holds the same
// state.
TEST_F(SaveLoadRunTest, KeysSaveIntoPageTwoAndLoadItBack) {
    WriteGame({{"START", "OP_VAR 1, 5, 0, 55\n"
                         "OP_TEXT 1, 0, \"セーブする\"\n"
                         "OP_VAR 2, 1001, 0, 1\n" // the player went past the first message
                         "OP_VAR 1, 5, 0, 66\n"
                         "OP_TEXT 1, 0, \"ロードする\"\n"
                         "idle: OP_NEXT_FRAME\n"
                         "OP_JUMP idle\n"}});
    std::string in =
        // The popup menu, its first item (save): the save screen on page 0.
        Key(1000, "space") + Key(1400, "down") + Key(1600, "return") +
        // Rows 1..4, the tabs' second line (page 0's own tab is skipped), the
        // line above from the left, page 2's tab: page 2.
        Key(2200, "down") + Key(2400, "down") + Key(2600, "down") + Key(2800, "down") +
        Key(3000, "down") + Key(3200, "left") + Key(3400, "right") + Key(3600, "return") +
        // From the next tab up to row 4, row 3: saved into slot 11.
        Key(3800, "up") + Key(4000, "up") + Key(4200, "return") + "4700 dump saved.png\n" +
        // Closed; the message advanced: v5 = 66, the second message.
        Key(4800, "escape") + Key(5400, "return") +
        // The menu's load item: the load screen on page 2, row 3 loads.
        Key(6000, "space") + Key(6400, "down") + Key(6600, "down") + Key(6800, "return") +
        Key(7400, "down") + Key(7600, "down") + Key(7800, "down") + Key(8000, "return") +
        // Saved again at once into row 4 (slot 12) through the menu.
        Key(8600, "space") + Key(9000, "down") + Key(9200, "return") + Key(9800, "down") +
        Key(10000, "down") + Key(10200, "down") + Key(10400, "down") + Key(10600, "return") +
        // Closed; the first message advanced again.
        Key(11200, "escape") + Key(11800, "return") + "12500 end\n";
    ASSERT_EQ(Run(in), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    for (int slot = 1; slot <= 40; ++slot) {
        char name[32];
        snprintf(name, sizeof name, "game/savedata/save%02d", slot);
        EXPECT_EQ(std::filesystem::exists(tmp_ / name), slot == 11 || slot == 12) << name;
    }
    kit::Bytes saved = StateOf(11);
    kit::Bytes again = StateOf(12);
    ASSERT_EQ(saved.size(), kStateSize);
    ASSERT_EQ(again.size(), kStateSize);
    // The first message was passed twice: once before the save, once after
    // the load.
    EXPECT_EQ(SysVar(1001), 2);
    EXPECT_EQ(kit::GetU16(saved, kLocalVars + 2 * 5), 55);
    EXPECT_EQ(kit::GetU16(again, kLocalVars + 2 * 5), 55);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&again[4])), "START");
    // The same state but the tick and the message's read flag, which a load
    // sets (the message on screen counts as read after it).
    EXPECT_EQ(saved[kMsgIsRead], 0);
    EXPECT_EQ(again[kMsgIsRead], 1);
    again[kMsgIsRead] = saved[kMsgIsRead];
    for (size_t i = 4; i < kStateSize; ++i) {
        if (again[i] != saved[i]) {
            ADD_FAILURE() << "state byte " << i << ": " << int(again[i]) << " != " << int(saved[i]);
            break;
        }
    }
}

// With RButtonMode 0 TAB opens the popup menu (SPACE hides the window
// instead); its save item and the first row save slot 1.
TEST_F(SaveLoadRunTest, TabOpensTheMenuWhenTheRightButtonHidesTheWindow) {
    kit::RegSection section;
    ASSERT_EQ(kit::SetSettingNumbers(section, "RButtonMode", {0}), 1);
    ASSERT_EQ(kit::SetSettingNumbers(section, "MsgSpeed", {0}), 1);
    WriteStore(section);
    WriteGame({{"START", "OP_TEXT 1, 0, \"セーブする\"\n"
                         "idle: OP_NEXT_FRAME\n"
                         "OP_JUMP idle\n"}});
    std::string in = Key(1000, "tab") + Key(1400, "down") + Key(1600, "return") +
                     Key(2200, "down") + Key(2400, "return") + "3000 end\n";
    ASSERT_EQ(Run(in), 0) << err_;
    EXPECT_EQ(StateOf(1).size(), kStateSize) << err_;
}

// The script opens the save screen, then the load screen: after their fades
// each shows its sheet composed over the game picture, with the items the
// keys hovered, as the kit composes it.
TEST_F(SaveLoadRunTest, SaveAndLoadScreenDumpsShowTheSheets) {
    WriteGame({{"START", "OP_SAVE_SCREEN\n"
                         "OP_LOAD_SCREEN\n"
                         "idle: OP_NEXT_FRAME\n"
                         "OP_JUMP idle\n"}});
    std::string in = "1000 dump save.png\n" + Key(1100, "down") + "1400 dump save_row.png\n" +
                     Key(1500, "escape") + "2500 dump load.png\n" + Key(2600, "down") +
                     Key(2800, "down") + Key(3000, "down") + Key(3200, "down") + Key(3400, "down") +
                     "3700 dump load_tab.png\n" + "4000 end\n";
    ASSERT_EQ(Run(in), 0) << err_;
    struct Case {
        const char* file;
        uint32_t mode, hover;
    } cases[] = {
        {"save.png", 0, 0},
        {"save_row.png", 0, 1},
        // Opened by the script while the keys drive the game: the hover it had
        // on the save screen stays.
        {"load.png", 1, 1},
        {"load_tab.png", 1, 11}, // the tabs' second line: page 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        kit::RgbImage got = Dump(c.file);
        kit::RgbImage want = kit::SaveLoadScreenRef(Black(), c.mode, 0, c.hover);
        DropText(&got);
        DropText(&want);
        EXPECT_EQ(kit::DiffRgb(got, want), "");
    }
}

// The longest message the window holds (three lines of 66 bytes) saved from
// the save screen: its summary splits each line after 48 bytes, six lines in
// all, of which the row shows the four that fit in its band. Nothing is
// drawn below them, where the fifth and sixth lines would run into the next
// row's title and date.
TEST_F(SaveLoadRunTest, ALongMessageSummaryStaysInsideItsRow) {
    std::string a, b, c;
    for (int i = 0; i < 33; ++i) {
        a += "あ";
        b += "い";
        c += "う";
    }
    WriteGame({{"START", "OP_TEXT 1, 0, \"" + a + "\\\\n" + b + "\\\\n" + c +
                             "\"\n"
                             "idle: OP_NEXT_FRAME\n"
                             "OP_JUMP idle\n"}});
    // The popup menu's save item, then row 1 saves slot 1.
    std::string in = Key(1000, "space") + Key(1400, "down") + Key(1600, "return") +
                     Key(2200, "down") + Key(2400, "return") + "3000 dump long.png\n3200 end\n";
    ASSERT_EQ(Run(in), 0) << err_;
    ASSERT_EQ(StateOf(1).size(), kStateSize) << err_;
    kit::RgbImage got = Dump("long.png");
    kit::RgbImage want = kit::SaveLoadScreenRef(Black(), 0, 0, 1);
    // Row 0's summary: lines 18 pixels apart from y 66, in 16-pixel cells
    // from x 232 (left of the date column at x 514). Lines 1..4 are drawn;
    // below the fourth (y 136 on) the row shows its sheet alone.
    constexpr int kLeft = 232, kRight = 510;
    EXPECT_GT(DiffIn(got, want, kLeft, 66, kRight, 136), 0);
    EXPECT_EQ(DiffIn(got, want, kLeft, 136, kRight, 66 + 6 * 18), 0);
}

// The script opens the save screen; the keys save into row 3, then row 2 in
// the same second of file time (the ticks tell the newer one), then over
// row 3 again through the overwrite question: after each save the NEW mark
// stands on the row just saved, with the screen open all along.
TEST_F(SaveLoadRunTest, NewMarkMovesToEachSaveWhileTheScreenIsOpen) {
    WriteGame({{"START", "OP_SAVE_SCREEN\n"
                         "idle: OP_NEXT_FRAME\n"
                         "OP_JUMP idle\n"}});
    std::string in = "900 dump none.png\n" + Key(1000, "down") + Key(1100, "down") +
                     Key(1200, "down") + Key(1300, "return") + "1700 dump row3.png\n" +
                     Key(1750, "up") + Key(1850, "return") + "2300 dump row2.png\n" +
                     Key(2400, "down") + Key(2500, "return") + "2800 dump question.png\n" +
                     Key(2900, "return") + "3600 dump again.png\n3700 end\n";
    ASSERT_EQ(Run(in), 0) << err_;
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    // The mark's manual cell is red (the kit's mark) at its centre, 30 x 32
    // pixels from (673, 16) in each 136-pixel row band.
    auto markedRows = [](const kit::RgbImage& img) {
        std::string rows;
        for (int r = 0; r < 4; ++r) {
            size_t at = (size_t(16 + 136 * r + 16) * img.width + 673 + 15) * 3;
            if (img.rgb[at] == 0xE0 && img.rgb[at + 1] == 0x40 && img.rgb[at + 2] == 0x40) {
                rows += char('1' + r);
            }
        }
        return rows;
    };
    struct Case {
        const char* dump;
        const char* rows; // rows 1..4 with the mark
    } cases[] = {
        {"none.png", ""},   {"row3.png", "3"},
        {"row2.png", "2"},  {"question.png", "2"}, // asked over row 3: nothing saved yet
        {"again.png", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dump);
        EXPECT_EQ(markedRows(Dump(c.dump)), c.rows);
    }
    for (int slot = 1; slot <= 4; ++slot) {
        char name[32];
        snprintf(name, sizeof name, "game/savedata/save%02d", slot);
        EXPECT_EQ(std::filesystem::exists(tmp_ / name), slot == 2 || slot == 3) << name;
    }
}

// LEFT over a waiting message opens the backlog screen: after its fade the
// sheet over the game picture with the scroll buttons disabled (one blank
// line) and the close button normal, as the kit composes it.
TEST_F(SaveLoadRunTest, BacklogScreenDumpShowsTheSheet) {
    WriteGame({{"START", "OP_TEXT 1, 0, \" \"\n"
                         "idle: OP_NEXT_FRAME\n"
                         "OP_JUMP idle\n"}});
    ASSERT_EQ(Run(Key(1000, "left") + "1600 dump blog.png\n2000 end\n"), 0) << err_;
    std::vector<kit::QipImageSource> images = kit::BlogSheetImages();
    std::vector<kit::RgbImage> looks =
        kit::PrecomposeSheetRef(Black(), images, kit::BlogSheetMasks());
    kit::RgbImage want = looks[0];
    for (uint32_t image : {11u, 12u, 13u, 14u, 5u}) {
        const kit::QipImageSource& img = images[image];
        kit::PasteRgb(&want, looks[image], 0, 0, img.width, img.height, int32_t(img.x),
                      int32_t(img.y));
    }
    EXPECT_EQ(kit::DiffRgb(Dump("blog.png"), want), "");
}

// A right click opens the popup menu (the pointer glides onto its first
// item), a left click there the save screen; the pointer then moved onto
// row 3 hovers it.
TEST_F(SaveLoadRunTest, PointerOpensTheSaveScreenAndHoversARow) {
    WriteGame({{"START", "OP_TEXT 1, 0, \" \"\n"
                         "idle: OP_NEXT_FRAME\n"
                         "OP_JUMP idle\n"}});
    int32_t itemX = kit::kSysmenuX + int32_t(kit::kSysmenuItemX + kit::kSysmenuItemW / 2);
    int32_t itemY = kit::kSysmenuY + int32_t(kit::kSysmenuItemY0 + kit::kSysmenuItemH / 2);
    int32_t rowX = int32_t(kit::kSlFrameX) + 100,
            rowY = int32_t(kit::kSlFrameY + 2 * kit::kSlRowPitch) + 60;
    std::ostringstream in;
    in << "0 move 300 450\n"
       << "500 buttondown right\n530 buttonup right\n"
       << "1200 buttondown left\n1230 buttonup left\n"
       << "1800 move " << rowX << " " << rowY << "\n"
       << "2300 dump row.png\n3000 end\n";
    ASSERT_EQ(Run(in.str()), 0) << err_;
    (void)itemX;
    (void)itemY;
    kit::RgbImage got = Dump("row.png");
    kit::RgbImage want = kit::SaveLoadScreenRef(Black(), 0, 0, 3);
    DropText(&got);
    DropText(&want);
    EXPECT_EQ(kit::DiffRgb(got, want), "");
}

} // namespace
