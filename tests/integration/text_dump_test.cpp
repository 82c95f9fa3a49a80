// Story text on screen, seen through whole-program headless runs that dump
// frames as PNG: the demo's first message in each of the three text size
// modes, and a choice list with a read choice. Where ink appears is checked
// cell by cell against FreeType's own rendering of the same characters
// (kit/glyph_ref.h), which shares no code with the engine's glyph path.
//
// The comparison is tolerant, pixel by pixel:
// - a pixel the reference covers to at least 5/8 must show ink on screen;
// - a pixel with no reference coverage in itself or its 8 neighbours must
//   show none;
// - anything in between (glyph edges) may go either way.
// Ink is a pixel whose largest channel differs from the background of its
// row by at least kInkContrast. Every text colour used here sits at least
// 170 away from the dark window and row backgrounds, so ink means roughly a
// third to a half of full coverage; the engine's 65 coverage levels, the
// colour gradient and the blend's rounding move edge pixels only. A few
// pixels per character may still disagree (kMismatchShare of its strongly
// covered ones), so a glyph drawn in the wrong cell, a wrong character or
// missing text fails while hinting noise does not. (Today every pixel
// agrees; text moved by a single pixel already fails.)
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/glyph_ref.h"
#include "kit/sel_images.h"
#include "kit/png.h"
#include "kit/reg.h"
#include "kit/script_asm.h"
#include "demo_run.h"
#include "text_check.h"
#include "test_util.h"

namespace {

using testutil::TempDir;
using namespace textcheck;

// Where the tests put the message window (MsgPos).
constexpr int32_t kWndX = 92;
constexpr int32_t kWndY = 410;
// Inside the window: the text's first cell, the name's first cell and cells,
// and the area text may occupy (left of the click-wait icon, above the
// buttons).
constexpr int32_t kTextX = 12;
constexpr int32_t kTextY = 60;
constexpr int32_t kNameX = 40;
constexpr int32_t kNameY = 12;
constexpr int32_t kNameCellW = 11;
constexpr int32_t kNameCellH = 22;
constexpr int32_t kAreaRight = 540;
constexpr int32_t kAreaBottom = 158;
// The kit's name plate (200 x 40 at the window's corner).
constexpr int32_t kPlateW = 200;
constexpr int32_t kPlateH = 40;
constexpr uint32_t kPlateFill = 0x583818;
constexpr uint32_t kPlateEdge = 0xE0C080;

// The text size modes and their cells.
struct SizeMode {
    int32_t mode, cellW, cellH;
};
constexpr SizeMode kSizeModes[] = {{0, 11, 22}, {1, 16, 32}, {2, 8, 16}};

// The demo's first message (on screen and whole at the time demo_run.h names).
const std::string kFirstName = "ミナ";
const std::string kFirstText = "ようこそ、川辺の町へ。";

// The choice panel.
constexpr int32_t kPanelX = 212;
constexpr int32_t kPanelY = 160;
constexpr int32_t kBarW = int32_t(kit::kSelBarW); // the row picture's visible bar
constexpr int32_t kRowH = 41;
constexpr int32_t kRowPitch = 53;
constexpr int32_t kChoiceCellW = 11;
constexpr int32_t kChoiceCellH = 22;
constexpr int32_t kChoiceCentre = 176;
constexpr int32_t kChoiceDy = 10;
constexpr uint32_t kColour10 = 0xD7EEFF; // colour code 10 (RGB)
constexpr uint32_t kColour0 = 0xFFFFFF;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class TextDumpTest : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* d : {"game", "run", "xdg"}) {
            std::filesystem::create_directories(tmp_ / d);
        }
        // The demo game as built, every file of it.
        for (const auto& e :
             std::filesystem::directory_iterator(std::string(TESSIVON_BUILD_DIR) + "/demo/game")) {
            if (e.is_regular_file()) { // not a save folder left by a run of the demo in place
                std::filesystem::copy_file(e.path(),
                                           tmp_ / ("game/" + e.path().filename().string()));
            }
        }
        kit::RegSection section;
        kit::SetInstallValues(section, 2, tmp_ / "game", tmp_ / "game");
        ASSERT_EQ(kit::SetSettingNumbers(section, "MsgPos", {kWndX, kWndY}), 1);
        ASSERT_EQ(kit::WriteRegFile(tmp_ / "tessivon.reg", section), 1);
    }
    // Assembles source into a loose START.qsc in the folder the program runs
    // in, which wins over RIO.ARC's.
    void WriteStart(const std::string& source) {
        kit::Bytes plain;
        std::string error;
        ASSERT_EQ(kit::AssembleScriptText(source, &plain, &error), 1) << error;
        ASSERT_EQ(kit::WriteFileBytes(tmp_ / "run/START.qsc", kit::RotateScript(plain)), 1);
    }
    // Runs the program with a dump at each of the times; the run ends at runMs.
    // Dumps at times; extra holds more lines of the input file.
    void Run(const std::vector<uint32_t>& times, uint32_t runMs, const std::string& extra = "") {
        std::string input = extra;
        for (uint32_t t : times) {
            input += std::to_string(t) + " dump " + DumpPath(t) + "\n";
        }
        ASSERT_EQ(kit::WriteFileText(tmp_ / "input.txt", input), 1);
        std::string cmd = "cd '" + (tmp_ / "run") +
                          "' && env TESSIVON_PLATFORM=headless TESSIVON_REGISTRY='" +
                          (tmp_ / "tessivon.reg") + "' XDG_RUNTIME_DIR='" + (tmp_ / "xdg") +
                          "' XDG_CONFIG_HOME='" + (tmp_ / "config") + "' TESSIVON_INPUT='" +
                          (tmp_ / "input.txt") + "' TESSIVON_RUN_MS=" + std::to_string(runMs) +
                          " '" TESSIVON_BIN "' 2>'" + (tmp_ / "err.txt") + "' >/dev/null";
        int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                                   << ReadText(tmp_ / "err.txt");
    }
    // Keeps a dump in the build folder for a look when the test failed.
    void KeepOnFailure(uint32_t t, const std::string& name) {
        if (HasFailure()) {
            std::filesystem::copy_file(DumpPath(t),
                                       std::string(TESSIVON_BUILD_DIR) + "/tests/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    std::string DumpPath(uint32_t t) { return tmp_ / ("shot" + std::to_string(t) + ".png"); }
    void Load(uint32_t t, Shot* shot) {
        std::string error;
        ASSERT_EQ(kit::ReadPng(DumpPath(t), &shot->png, &error), 1) << error;
        ASSERT_EQ(shot->png.width, 800u);
        ASSERT_EQ(shot->png.height, 600u);
    }
    TempDir tmp_;
};

// The name plate is up: the kit's opaque plate shows its own colours.
bool NamePlateShown(const Shot& s) {
    return s.At(kWndX + kPlateW - 20, kWndY + kPlateH / 2) == kPlateFill &&
           s.At(kWndX + kPlateW - 1, kWndY + kPlateH / 2) == kPlateEdge;
}

TEST_F(TextDumpTest, DemoFirstMessageInEachSizeModeSitsInItsCells) {
    std::string source = ReadText(std::string(TESSIVON_SOURCE_DIR) + "/demo/scripts/START.tsa");
    ASSERT_NE(source.find("\"" + kFirstName + "\", \"" + kFirstText + "\""), std::string::npos)
        << "the demo's first message changed; update kFirstName and kFirstText";
    size_t start = source.find("\nstart:\n");
    ASSERT_NE(start, std::string::npos);
    auto variant = [&](int32_t mode) {
        // The demo's START with the size mode set first.
        std::string v = source;
        v.insert(start + 8, "    OP_TEXT_SIZE " + std::to_string(mode) + "\n");
        return v;
    };

    // The demo's first message waits for the player: once wholly revealed it
    // stays on screen, the same in every size mode (the reveal goes by
    // characters, not by cells).
    const uint32_t last = demorun::kFirstMessageDone + 300;
    for (const SizeMode& m : kSizeModes) {
        SCOPED_TRACE("size mode " + std::to_string(m.mode));
        WriteStart(variant(m.mode));
        Run({last}, last + 100);
        Shot shot;
        Load(last, &shot);
        EXPECT_TRUE(NamePlateShown(shot)) << "the first message is not on screen";

        kit::RefLine text, name;
        std::string error;
        ASSERT_EQ(kit::RenderRefLine(kFirstText, m.cellW, m.cellH, &text, &error), 1) << error;
        ASSERT_EQ(kit::RenderRefLine(kFirstName, kNameCellW, kNameCellH, &name, &error), 1)
            << error;
        // The text: every line of the text area, left of the click-wait icon.
        int32_t x = kWndX + kTextX, y = kWndY + kTextY;
        TextCheck c = CompareText(shot, text, x, y, x - 4, y - 4, kWndX + kAreaRight,
                                  kWndY + kAreaBottom, kWndX + kTextX, kWndX + kAreaRight);
        ExpectTextMatches(c, text, "message text");
        // The name on its plate.
        int32_t nx = kWndX + kNameX, ny = kWndY + kNameY;
        TextCheck n = CompareText(shot, name, nx, ny, kWndX + 4, kWndY + 4, kWndX + kPlateW - 4,
                                  kWndY + kPlateH - 4, kWndX + 4, kWndX + kPlateW - 4);
        ExpectTextMatches(n, name, "name");
        KeepOnFailure(last, "text_dump_mode" + std::to_string(m.mode) + ".png");
    }
}

TEST_F(TextDumpTest, ChoiceListShowsItsPanelWithTheReadChoiceInColour10) {
    // A timed message (id 1, read from then on), then two choices: one leading
    // to message 1, one to message 2, which was never shown.
    WriteStart("start:\n"
               "    OP_SCRIPT_NO 1\n"
               "    OP_VAR 1, 993, 0, 300\n"
               "    OP_TEXT 1, 0, \"どちらへ行く？\"\n"
               "    OP_VAR 1, 993, 0, 0\n"
               "    OP_CHOICE 2\n"
               "    .item 1, \"もう一度\", 0, 1, 6, start\n"
               "    .item 2, \"先へ進む\", 0, 1, 6, start\n"
               "    OP_END_OF_FILE\n");
    // The cursor glides to the first row when the list opens; the pointer
    // then leaves the panel, so no row is hovered in the dump.
    Run({2000}, 2100, "1500 move 100 100\n");
    Shot shot;
    Load(2000, &shot);

    // The demo's unlit row, in its palette's button colour.
    const uint32_t rowFill = demorun::DemoArtPalette().button;
    const std::string items[] = {"もう一度", "先へ進む"};
    const uint32_t colours[] = {kColour10, kColour0};
    for (int32_t k = 0; k < 2; ++k) {
        SCOPED_TRACE("row " + std::to_string(k));
        int32_t rowX = kPanelX, rowY = kPanelY + kRowPitch * k;
        // The row picture's bar, opaque inside its frame.
        EXPECT_EQ(shot.At(rowX + 3, rowY + 3), rowFill);
        EXPECT_EQ(shot.At(rowX + kBarW - 4, rowY + kRowH - 4), rowFill);
        // Its text, centred in its cells.
        kit::RefLine ref;
        std::string error;
        ASSERT_EQ(kit::RenderRefLine(items[k], kChoiceCellW, kChoiceCellH, &ref, &error), 1)
            << error;
        int32_t bytes = int32_t(ref.chars.back().col + ref.chars.back().bytes);
        int32_t x = kPanelX + kChoiceCentre - bytes * kChoiceCellW / 2;
        int32_t y = rowY + kChoiceDy;
        TextCheck c = CompareText(shot, ref, x, y, rowX + 2, rowY + 2, rowX + kBarW - 2,
                                  rowY + kRowH - 2, rowX + 2, rowX + kBarW - 2);
        ExpectTextMatches(c, ref, "choice text");
        // Its colour: where the reference is fully covered, the screen shows
        // the colour code's own colour (read: 10, else 0).
        int32_t full = 0, right = 0;
        for (int32_t j = 0; j < ref.height; ++j) {
            for (int32_t i = 0; i < ref.width; ++i) {
                if (ref.At(i, j) == 255) {
                    full++;
                    uint32_t p = shot.At(x + i - kit::kRefMargin, y + j - kit::kRefMargin);
                    right += Contrast(p, colours[k]) <= 8;
                }
            }
        }
        EXPECT_GT(full, 20);
        EXPECT_GE(right * 10, full * 9) << right << " of " << full << " in the row's colour";
    }
    // No third row: the panel ends below the second.
    int32_t below = kPanelY + kRowPitch * 2 + 5;
    EXPECT_NE(shot.At(kPanelX + 3, below), rowFill);
    KeepOnFailure(2000, "text_dump_choice.png");
}

} // namespace
