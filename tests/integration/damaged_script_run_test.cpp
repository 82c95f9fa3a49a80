// Whole headless runs of damaged scripts: beside the game's box, one line on
// standard error names the script, the instruction's offset and name, and
// why; `tessivon-kit asm --list` of the script's source gives that offset
// beside the line that wrote the instruction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "game_run.h"
#include "shell/usage.h"

namespace {

using gamerun::LinesStartingWith;

const std::string kBox = "messagebox: スクリプト実行エラー: [START]スクリプトが壊れています";
const std::string kLine = "tessivon: the script START.qsc is damaged at ";

class DamagedScriptRunTest : public gamerun::GameRunTest {
  protected:
    // What `tessivon-kit asm --list` prints for the source (its listing on
    // standard output); *status gets the tool's exit status. The script it
    // writes has a name of its own: a loose START.qsc would win over the
    // archive's in the next run.
    std::string List(const std::string& source, int* status) {
        EXPECT_EQ(kit::WriteFileText(tmp_ / "START.tsa", source), 1);
        std::string cmd = std::string("'") + TESSIVON_BUILD_DIR + "/tools/tessivon-kit' asm '" +
                          (tmp_ / "START.tsa") + "' '" + (tmp_ / "LISTED.qsc") + "' --list >'" +
                          (tmp_ / "list.txt") + "' 2>/dev/null";
        int raw = std::system(cmd.c_str());
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(tmp_ / "list.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

// A script the assembler lets through but whose voice takes its lip-sync
// layer from a variable that holds no layer, one whose choice lacks an item
// and one whose last instruction goes on: each run shows the box, prints
// its line and exits with 1, and the line's offset is the one the listing
// gives the instruction's source line.
TEST_F(DamagedScriptRunTest, TheLinesOffsetIsTheListingsForTheSameScript) {
    struct Case {
        const char* name;
        std::string source;
        int asmStatus;      // the assembler refuses what it can see
        std::string listed; // the source line of the damaged instruction
        std::string why;    // after the instruction's name in the line
    } cases[] = {
        {"a variable's layer",
         "OP_SCRIPT_NO 1\n"
         "OP_VAR 1, 100, 0, 9\n"
         "    OP_VOICE 1, 100, 0, 0, \"v\"  ; v100 holds the layer\n"
         "OP_END_GAME\n",
         0, "OP_VOICE 1, 100, 0, 0, \"v\"  ; v100 holds the layer",
         "(OP_VOICE): it has layer 9, outside 0..3"},
        {"a choice's second item", "OP_SCRIPT_NO 1\nOP_CHOICE 2\n.item 1, \"a\", 0, 1, 9\n", 1,
         "OP_CHOICE 2", "(OP_CHOICE): its second item runs past the end of the script"},
        {"the last instruction", "OP_SCRIPT_NO 1\nOP_VAR 1, 1, 0, 1\n", 1, "OP_VAR 1, 1, 0, 1",
         "(OP_VAR): it goes on past the end of the script, where no instruction follows"},
    };
    WriteStore({});
    WriteChip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteGame({{"START", c.source}});
        EXPECT_EQ(Run("5000 end\n"), EXIT_GAME_FAILED);
        EXPECT_EQ(LinesStartingWith(err_, "messagebox: "), std::vector<std::string>{kBox}) << err_;
        std::vector<std::string> lines = LinesStartingWith(err_, kLine);
        ASSERT_EQ(lines.size(), 1u) << err_;
        std::string offset = lines[0].substr(kLine.size(), 6); // "0x001c"
        EXPECT_EQ(lines[0], kLine + offset + " " + c.why);

        int status = -1;
        std::string listing = List(c.source, &status);
        EXPECT_EQ(status, c.asmStatus) << listing;
        std::vector<std::string> listed = LinesStartingWith(listing, offset + "  ");
        ASSERT_EQ(listed.size(), 1u) << offset << "\n" << listing;
        std::string tail = listed[0].substr(listed[0].find("START.tsa:"));
        EXPECT_EQ(tail.substr(tail.find("  ") + 2), c.listed) << listed[0];
    }
}

} // namespace
