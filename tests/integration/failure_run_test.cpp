// Whole headless runs that end in failure, and the orderly ends beside them:
// a game folder that set-up cannot use names the file (and the entry) on
// standard error; a fatal script error shows its box and the program exits
// with 1; an orderly end (a quit signal among them) keeps the game's own exit
// code.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "game_run.h"
#include "kit/dialog_images.h"
#include "kit/draw.h"
#include "kit/qip.h"
#include "kit/resident_images.h"
#include "shell/usage.h"

namespace {

using gamerun::LinesStartingWith;

const std::string kCannotStart = "tessivon: cannot start the game: the game's set-up failed: ";
const std::string kSetupBox = "messagebox: tessivon: アプリケーション初期化エラーです\n";
const std::string kScriptBox = "messagebox: スクリプト実行エラー: ";

// The entries without the one named.
std::vector<kit::ChipEntry> Without(std::vector<kit::ChipEntry> all, const std::string& file) {
    std::erase_if(all, [&](const kit::ChipEntry& e) { return e.file == file; });
    return all;
}

// The entries with the one named replaced by data.
std::vector<kit::ChipEntry> With(std::vector<kit::ChipEntry> all, const std::string& file,
                                 const kit::Bytes& data) {
    for (kit::ChipEntry& e : all) {
        if (e.file == file) {
            e.data = data;
        }
    }
    return all;
}

class FailureRunTest : public gamerun::GameRunTest {
  protected:
    // The game's folder as the program names it.
    std::string Game() { return tmp_ / "game"; }
};

// Every picture and mask game set-up loads from CHIP.ARC: without any one of
// them the start fails, and standard error names the archive and the entry.
// The list is the one docs/game-files.md gives.
TEST_F(FailureRunTest, EachMissingResidentEntryIsNamed) {
    const char* const resident[] = {
        "cursor.qip",  "cursor.msk",  "clkwait.qip",  "clkwait.msk",  "snow.qip",    "snow.msk",
        "rain.qip",    "rain.msk",    "WinBase0.qip", "WinBase0.msk", "Winip0.msk",  "SelWnd0.qip",
        "SelWnd0.msk", "SelWnd1.qip", "SelWnd1.msk",  "sysmenu.qip",  "sysmenu.msk", "sysmnip.msk",
        "tdfilt.qip",  "tdfilt.msk",  "new.qip",      "new.msk",      "tvfrm0.qip",  "tvfrm0.msk",
        "score.qip",   "score.msk"};
    WriteStore({});
    WriteGame({{"START", "OP_END_GAME\n"}});
    const std::vector<kit::ChipEntry> entries = kit::ResidentChipEntries();
    for (const char* file : resident) {
        SCOPED_TRACE(file);
        ASSERT_EQ(
            kit::WriteFileBytes(tmp_ / "game/CHIP.ARC", kit::BuildChipArc(Without(entries, file))),
            1);
        EXPECT_EQ(Run(""), EXIT_START_FAILED);
        EXPECT_EQ(
            LinesStartingWith(err_, "tessivon: "),
            std::vector<std::string>{kCannotStart + Game() + "/CHIP.ARC has no entry " + file})
            << err_;
        EXPECT_NE(err_.find(kSetupBox), std::string::npos) << err_;
    }
}

// A folder that set-up cannot use, file by file: the one line names what was
// missing or damaged, the box is the game's own, the exit status 1.
TEST_F(FailureRunTest, EachSetUpFailureNamesTheFile) {
    // A 24-bit picture where an 8-bit mask belongs, a mask of another size
    // than its picture, an image whose stream does not unpack.
    kit::Bytes notAMask = kit::BuildQip({kit::DrawSolid(16, 16, 0, 0, 0x808080)}, 24);
    kit::Bytes smallMask =
        kit::BuildMsk({kit::DrawMask(3, 3, [](uint32_t, uint32_t) { return 255; })});
    kit::QipImageSource cut = kit::DrawSolid(4, 4, 0, 0, 0x204060);
    cut.stream = kit::Bytes(40, 0xff);
    kit::Bytes badStream = kit::BuildQip({cut}, 24);
    kit::QipImageSource cursor = kit::ResidentCursorImage();
    std::string chip = Game() + "/CHIP.ARC";
    std::string rio = Game() + "/RIO.ARC";
    std::map<std::string, std::string> ends = {{"START", "OP_END_GAME\n"}};
    const std::vector<kit::ChipEntry> resident = kit::ResidentChipEntries();
    struct Case {
        const char* name;
        std::vector<kit::ChipEntry> chip;           // no CHIP.ARC when empty
        kit::Bytes chipBytes;                       // else CHIP.ARC as it stands
        std::map<std::string, std::string> scripts; // no RIO.ARC when empty
        std::string why;                            // after "set-up failed: "
    } cases[] = {
        {"no CHIP.ARC", {}, {}, ends, chip + " is missing"},
        {"CHIP.ARC is no archive",
         {},
         kit::Bytes{'n', 'o', 't'},
         ends,
         chip + " is damaged: its tables do not fit the file"},
        {"a picture that is not one",
         With(resident, "clkwait.qip", kit::Bytes(64, 0x41)),
         {},
         ends,
         "clkwait.qip in " + chip + " is damaged: it is not a picture file"},
        {"a picture that does not unpack",
         With(resident, "new.qip", badStream),
         {},
         ends,
         "new.qip in " + chip + " is damaged: image 1 does not unpack"},
        {"a mask that is not 8-bit",
         With(resident, "tdfilt.msk", notAMask),
         {},
         ends,
         "tdfilt.msk in " + chip + " is damaged: it is not an 8-bit mask (it has 24 bits)"},
        {"a mask of another size",
         With(resident, "cursor.msk", smallMask),
         {},
         ends,
         "cursor.msk in " + chip + " is damaged: mask 1 is 3 x 3, its picture " +
             std::to_string(cursor.width) + " x " + std::to_string(cursor.height)},
        {"no RIO.ARC", resident, {}, {}, rio + " is missing"},
        {"no START in RIO.ARC",
         resident,
         {},
         {{"OTHER", "OP_END_GAME\n"}},
         rio + " has no entry START.qsc"},
    };
    WriteStore({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(tmp_ / "game/CHIP.ARC");
        std::filesystem::remove(tmp_ / "game/RIO.ARC");
        if (!c.chip.empty()) {
            ASSERT_EQ(kit::WriteFileBytes(tmp_ / "game/CHIP.ARC", kit::BuildChipArc(c.chip)), 1);
        } else if (!c.chipBytes.empty()) {
            ASSERT_EQ(kit::WriteFileBytes(tmp_ / "game/CHIP.ARC", c.chipBytes), 1);
        }
        if (!c.scripts.empty()) {
            WriteGame(c.scripts);
        }
        EXPECT_EQ(Run(""), EXIT_START_FAILED);
        EXPECT_EQ(LinesStartingWith(err_, "tessivon: "),
                  std::vector<std::string>{kCannotStart + c.why})
            << err_;
        EXPECT_EQ(err_.find(kScriptBox), std::string::npos) << err_;
        EXPECT_NE(err_.find(kSetupBox), std::string::npos) << err_;
    }
}

// Every kind of fatal script error shows its box as before and ends the
// program with 1; the game's own folder is left as an orderly end leaves it
// (the system file written). A file that could not be opened is also named
// in one line with its archive and why.
TEST_F(FailureRunTest, EachFatalScriptErrorExitsWithOne) {
    int32_t titleX = kit::kSysmenuX + int32_t(kit::kSysmenuItemX + kit::kSysmenuItemW / 2);
    int32_t titleY = kit::kSysmenuY + int32_t(kit::kSysmenuItemY0 + kit::kSysmenuItemH / 2) +
                     3 * int32_t(kit::kSysmenuItemStep);
    int32_t yesX = kit::kYesnoX + int32_t(kit::kYesnoYesX) + 20;
    int32_t yesY = kit::kYesnoY + int32_t(kit::kYesnoBtnY) + 20;
    std::ostringstream toTitle;
    toTitle << "0 move 700 560\n"
            << "500 buttondown right\n530 buttonup right\n"
            << "1100 move " << titleX << " " << titleY << "\n"
            << "1200 buttondown left\n1230 buttonup left\n"
            << "1600 move " << yesX << " " << yesY << "\n"
            << "1700 buttondown left\n1730 buttonup left\n";
    std::string chip = Game() + "/CHIP.ARC";
    std::string rio = Game() + "/RIO.ARC";
    constexpr const char* kWait = "OP_TEXT 1, 0, \"待つ\"\n"
                                  "idle: OP_NEXT_FRAME\n"
                                  "OP_JUMP idle\n";
    struct Case {
        const char* name;
        std::map<std::string, std::string> scripts;
        std::string input;
        std::string box;  // the box's text, after its caption
        std::string line; // the file fault's line, after "tessivon: "; none when empty
    } cases[] = {
        {"the end of the script",
         {{"START", "OP_END_OF_FILE\n"}},
         "",
         "[START]スクリプトの終端に到達しました",
         ""},
        {"an undefined instruction",
         {{"START", ".byte 0x00\n"}},
         "",
         "[START]未定義の命令を検出しました",
         ""},
        {"running off the end",
         {{"START", "OP_VAR 1, 1, 0, 1\n"}},
         "",
         "[START]スクリプトが壊れています",
         ""},
        {"an operand past the end",
         {{"START", "OP_JUMP 0\n.cut 3\n"}},
         "",
         "[START]スクリプトが壊れています",
         ""},
        {"a background that cannot be opened",
         {{"START", "OP_BG 0, 0, 0, 0, \"NOBG\"\n"}},
         "",
         "ファイル[NOBG.qip]がオープンできません",
         "cannot open NOBG.qip: " + chip + " has no entry NOBG.qip"},
        {"a small screen's picture that cannot be opened",
         {{"START", "OP_SMALL_SCREEN 0, 0, 0, 0, \"NOSMALL\"\n"}},
         "",
         "ファイル[NOSMALL.qip]がオープンできません",
         "cannot open NOSMALL.qip: " + chip + " has no entry NOSMALL.qip"},
        {"a sprite overlay that cannot be opened",
         {{"START", "OP_SPRITE_OVERLAY 0, 0, 0, \"NOSPR\"\n"}},
         "",
         "ファイル[NOSPR.qip]がオープンできません",
         "cannot open NOSPR.qip: " + chip + " has no entry NOSPR.qip"},
        {"a face that cannot be opened",
         {{"START", "OP_LOAD_FACE \"NOFACE\"\n"}},
         "",
         "ファイル[NOFACE]がオープンできません",
         "cannot open NOFACE: " + chip + " has no entry NOFACE.qip"},
        {"a rule mask that cannot be opened",
         {{"START", "OP_RULE_MASK \"NORULE\"\n"}},
         "",
         "ファイル[NORULE.msk]がオープンできません",
         "cannot open NORULE.msk: " + chip + " has no entry NORULE.msk"},
        {"a region table that cannot be opened",
         {{"START", "OP_REGION_TABLE \"NOTBL\"\n"}},
         "",
         "ファイル[NOTBL.tbl]がオープンできません",
         "cannot open NOTBL.tbl: " + chip + " has no entry NOTBL.tbl"},
        {"an effect that cannot be loaded",
         {{"START", "OP_EFFECT_LOAD 0, 0, \"NOFX\"\n"}},
         "",
         "ファイル[NOFX]がオープンできません",
         "cannot open NOFX: " + Game() + "/effect.arc is missing"},
        {"a script to go to that is missing",
         {{"START", "OP_GOTO_SCRIPT \"NOSCRIPT\"\n"}},
         "",
         "ファイル[NOSCRIPT]がオープンできません",
         "cannot open NOSCRIPT: " + rio + " has no entry NOSCRIPT.qsc"},
        {"a return without a call",
         {{"START", "OP_RETURN\n"}},
         "",
         "ファイル[START]がオープンできません",
         ""},
        {"a choice that leads to a missing script",
         {{"START", "OP_CHOICE 1\n"
                    ".item 1, \"行く\", 0, 1, 7, \"NOSCRIPT\"\n"
                    "idle: OP_NEXT_FRAME\n"
                    "OP_JUMP idle\n"}},
         gamerun::Key(1500, "return"),
         "ファイル[NOSCRIPT]がオープンできません",
         "cannot open NOSCRIPT: " + rio + " has no entry NOSCRIPT.qsc"},
        {"the title that is missing",
         {{"START", kWait}},
         toTitle.str(),
         "ファイル[title.qsc]がオープンできません",
         "cannot open title.qsc: " + rio + " has no entry title.qsc"},
    };
    kit::RegSection section;
    ASSERT_EQ(kit::SetSettingNumbers(section, "RButtonMode", {1}), 1);
    WriteStore(section);
    WriteChip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(tmp_ / "game/savedata/save00");
        WriteGame(c.scripts);
        EXPECT_EQ(Run(c.input + "5000 end\n"), EXIT_GAME_FAILED);
        EXPECT_EQ(LinesStartingWith(err_, "messagebox: "),
                  std::vector<std::string>{kScriptBox + c.box})
            << err_;
        // The file fault's one line; the popup menu's sound effect is not
        // played in a folder without se.arc.
        std::vector<std::string> lines;
        if (!c.line.empty()) {
            lines.push_back("tessivon: " + c.line);
        }
        EXPECT_EQ(LinesStartingWith(err_, "tessivon: cannot open "), lines) << err_;
        EXPECT_TRUE(std::filesystem::exists(tmp_ / "game/savedata/save00"));
    }
}

// The orderly ends keep the game's code (0), a box that is not fatal among
// them.
TEST_F(FailureRunTest, OrderlyEndsKeepTheGamesCode) {
    constexpr const char* kLoop = "loop: OP_NEXT_FRAME\nOP_JUMP loop\n";
    struct Case {
        const char* name;
        const char* start;
        std::string input;
        int boxes;                      // message boxes shown on the way
        std::vector<std::string> lines; // the file faults' lines, after "tessivon: "
    } cases[] = {
        {"the end-game instruction", "OP_END_GAME\n", "", 0, {}},
        {"a quit answered yes",
         kLoop,
         "400 close\n" + gamerun::Key(700, "left") + gamerun::Key(800, "return"),
         0,
         {}},
        {"the host's end", kLoop, "500 end\n", 0, {}},
        {"a bit mask and an overlay picture that cannot be opened, then the end-game "
         "instruction",
         "OP_LOAD_FIL \"NOFIL\"\nOP_OVERLAY_PIC 0, 0, 0, \"NOPIC\"\nOP_END_GAME\n",
         "",
         2,
         {"cannot open NOFIL: " + Game() + "/CHIP.ARC has no entry NOFIL.fil",
          "cannot open NOPIC: " + Game() + "/CHIP.ARC has no entry NOPIC.qip"}},
    };
    WriteStore({});
    WriteChip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteGame({{"START", c.start}});
        EXPECT_EQ(Run(c.input + "5000 end\n"), 0);
        EXPECT_EQ(LinesStartingWith(err_, "messagebox: ").size(), size_t(c.boxes)) << err_;
        std::vector<std::string> lines;
        for (const std::string& line : c.lines) {
            lines.push_back("tessivon: " + line);
        }
        EXPECT_EQ(LinesStartingWith(err_, "tessivon: "), lines) << err_;
    }
}

// A quit signal ends the run in order as the host's end does: the system
// file (with the global variables) and the settings are written, and the
// exit status is 0. A hang-up (the terminal closed, an ssh session dropped)
// is one of them, also when it comes beside SIGTERM, as at a session's end.
TEST_F(FailureRunTest, QuitSignalsEndInOrder) {
    struct Case {
        const char* name;
        std::vector<int> signals;
    } cases[] = {
        {"SIGINT", {SIGINT}},
        {"SIGTERM", {SIGTERM}},
        {"SIGHUP", {SIGHUP}},
        {"SIGTERM and SIGHUP", {SIGTERM, SIGHUP}},
    };
    WriteChip();
    WriteGame({{"START", "OP_VAR 1, 1000, 0, 7\n"
                         "idle: OP_NEXT_FRAME\n"
                         "OP_JUMP idle\n"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStore({});
        std::filesystem::remove(tmp_ / "game/savedata/save00");
        std::filesystem::remove(tmp_ / "ready.png");
        // The run has no end of its own; the dump says the frame loop runs.
        pid_t pid = Start("100 dump ready.png\n", "err.txt", "env TESSIVON_RUN_MS=4000000000");
        ASSERT_GT(pid, 0);
        // A run that ended early is reaped here, and not signalled.
        bool ended = false;
        bool ready = WaitForDump(pid, "ready.png", &ended);
        int status = ended ? -3 : -1;
        if (ready) {
            for (int sig : c.signals) {
                kill(pid, sig);
            }
            status = WaitWithin(pid, 60);
        }
        if (status == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        kit::Bytes errBytes;
        kit::ReadFileBytes(tmp_ / "err.txt", &errBytes);
        std::string err(errBytes.begin(), errBytes.end());
        ASSERT_TRUE(ready) << (ended ? "the run ended before the signal:\n" : "no frame dumped:\n")
                           << err;
        EXPECT_EQ(status, 0) << err;
        EXPECT_EQ(SysVar(1000), 7);
        kit::Bytes reg;
        ASSERT_EQ(kit::ReadFileBytes(tmp_ / "store.reg", &reg), 1);
        EXPECT_NE(std::string(reg.begin(), reg.end()).find("\"MsgSpeed\""), std::string::npos);
    }
}

// The quit question holds the script past its wait; yes lets it run on in
// the same frame, into a background that cannot be opened. Once the quit is
// decided the error shows no box, and the end stays an orderly one.
TEST_F(FailureRunTest, AFatalErrorInTheFrameOfAConfirmedQuitKeepsTheOrderlyEnd) {
    WriteStore({});
    WriteChip();
    WriteGame({{"START", "OP_WAIT 600\n"
                         "OP_VAR 1, 1000, 0, 7\n"
                         "OP_BG 0, 0, 0, 0, \"NOBG\"\n"}});
    std::filesystem::remove(tmp_ / "game/savedata/save00");
    EXPECT_EQ(
        Run("400 close\n" + gamerun::Key(700, "left") + gamerun::Key(800, "return") + "5000 end\n"),
        0);
    EXPECT_EQ(LinesStartingWith(err_, "messagebox: "), std::vector<std::string>{}) << err_;
    // The missing picture is still told, as every file fault met in play is.
    EXPECT_EQ(LinesStartingWith(err_, "tessivon: "),
              std::vector<std::string>{"tessivon: cannot open NOBG.qip: " +
                                       (tmp_ / "game/CHIP.ARC") + " has no entry NOBG.qip"})
        << err_;
    // The script went past its wait (the failing instruction follows at once).
    EXPECT_EQ(SysVar(1000), 7);
}

} // namespace
