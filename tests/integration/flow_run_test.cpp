// Whole headless runs of scripts that compute and leave their results in the
// system file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "kit/arc.h"
#include "kit/reg.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"
#include "test_util.h"

namespace {

using testutil::TempDir;

class FlowRunTest : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(tmp_ / "game");
        kit::RegSection section;
        kit::SetInstallValues(section, 2, tmp_ / "game", tmp_ / "game");
        ASSERT_EQ(kit::WriteRegFile(tmp_ / "store.reg", section), 1);
    }
    void WriteGame(const std::map<std::string, std::string>& sources) {
        kit::ArcTypeSource type{"qsc", {}};
        for (const auto& [name, source] : sources) {
            kit::Bytes plain;
            std::string error;
            ASSERT_EQ(kit::AssembleScriptText(source, &plain, &error), 1) << error;
            type.entries.push_back({name, kit::RotateScript(plain)});
        }
        ASSERT_EQ(kit::WriteFileBytes(tmp_ / "game/RIO.ARC", kit::BuildArc({type})), 1);
        // The interface pictures game set-up loads.
        ASSERT_EQ(kit::WriteResidentChipArc(tmp_ / "game/CHIP.ARC"), 1);
    }
    // Runs the program; returns its exit code, with standard error in err_.
    int Run() {
        std::string cmd = "cd '" + tmp_.path() +
                          "' && env TESSIVON_PLATFORM=headless TESSIVON_RUN_MS=20000 "
                          "TESSIVON_REGISTRY='" +
                          (tmp_ / "store.reg") + "' XDG_RUNTIME_DIR='" + tmp_.path() + "' '" +
                          TESSIVON_BIN + "' 2>'" + (tmp_ / "err.txt") + "'";
        int status = std::system(cmd.c_str());
        std::ifstream in(tmp_ / "err.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        err_ = ss.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Global variable index from the system file.
    int16_t SysVar(int index) {
        kit::Bytes file;
        EXPECT_EQ(kit::ReadFileBytes(tmp_ / "game/savedata/save00", &file), 1);
        EXPECT_EQ(file.size(), 516000u);
        size_t at = 2 * static_cast<size_t>(index - 1000);
        return file.size() > at + 1 ? static_cast<int16_t>(kit::GetU16(file, at)) : -9999;
    }
    TempDir tmp_;
    std::string err_;
};

TEST_F(FlowRunTest, ResultsLandInTheSystemFileAndPersist) {
    WriteGame({{"START",
                "OP_VAR 2, 1000, 0, 1\n"       // counts the runs
                "OP_VAR 1, 1, 0, 6\n"          // v1 = 6
                "OP_VAR 3, 1, 0, 10\n"         // v1 = -4
                "OP_VAR 1, 1001, 1, 1\n"       // v1001 = v1
                "OP_TIMER_START 2\n"           // a loop with the timer
                "loop: OP_VAR 2, 1002, 0, 1\n" //   v1002 += 1 per frame
                "OP_TIMER_TEST 2\n"
                "OP_NEXT_FRAME\n"
                "OP_IF 4, 2, 0, loop\n" // back to loop while v2 == 0
                "OP_CALL_SCRIPT \"SUB\"\n"
                "OP_VAR 1, 1004, 0, 44\n"
                "OP_END_GAME\n"},
               {"SUB", "OP_VAR 1, 1003, 0, 33\nOP_RETURN\n"}});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    EXPECT_EQ(SysVar(1000), 1);
    EXPECT_EQ(SysVar(1001), -4);
    // 200 ms of 15 ms frames: the loop ran in the frames until the deadline.
    EXPECT_GE(SysVar(1002), 13);
    EXPECT_LE(SysVar(1002), 15);
    EXPECT_EQ(SysVar(1003), 33);
    EXPECT_EQ(SysVar(1004), 44);
    // A second run starts from the globals the first one left.
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(SysVar(1000), 2);
}

TEST_F(FlowRunTest, LongChapterTitleShowsItsNoticeAndGoesOn) {
    WriteGame({{"START", "OP_CHAPTER_TITLE \"" + std::string(27, 'T') +
                             "\"\nOP_VAR 1, 1000, 0, 1\nOP_END_GAME\n"}});
    EXPECT_EQ(Run(), 0);
    EXPECT_NE(err_.find("messagebox: スクリプト実行エラー: [START]章タイトルが長すぎます"),
              std::string::npos)
        << err_;
    EXPECT_EQ(SysVar(1000), 1);
}

TEST_F(FlowRunTest, CallingAMissingScriptEndsTheProgramInOrder) {
    WriteGame({{"START", "OP_VAR 1, 1000, 0, 5\nOP_CALL_SCRIPT \"NOPE\"\nOP_VAR 1, 1000, 0, 6\n"}});
    EXPECT_EQ(Run(), 0);
    EXPECT_NE(err_.find("messagebox: スクリプト実行エラー: ファイル[NOPE]がオープンできません"),
              std::string::npos)
        << err_;
    // The orderly way out wrote the system file.
    EXPECT_EQ(SysVar(1000), 5);
}

} // namespace
