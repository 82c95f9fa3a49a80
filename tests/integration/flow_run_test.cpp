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
#include "shell/usage.h"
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
        std::string error;
        ASSERT_EQ(
            kit::WriteScriptArc(tmp_ / "game/RIO.ARC", {sources.begin(), sources.end()}, &error), 1)
            << error;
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
    // The failure's status, after the orderly way out.
    EXPECT_EQ(Run(), EXIT_GAME_FAILED);
    EXPECT_NE(err_.find("messagebox: スクリプト実行エラー: ファイル[NOPE]がオープンできません"),
              std::string::npos)
        << err_;
    // The orderly way out wrote the system file.
    EXPECT_EQ(SysVar(1000), 5);
}

} // namespace

namespace {

// The state section of a save file: behind the thumbnail when there is one.
kit::Bytes StateSection(const kit::Bytes& file, uint32_t* packedSize) {
    *packedSize = 0;
    if (file.size() >= 32 && std::string(file.begin(), file.begin() + 4) == "QIPF") {
        *packedSize = kit::GetU32(file, 28);
        size_t start = 32 + static_cast<size_t>(*packedSize);
        return start <= file.size()
                   ? kit::Bytes(file.begin() + static_cast<long>(start), file.end())
                   : kit::Bytes();
    }
    return file;
}

TEST_F(FlowRunTest, QuickSaveLoadAndSaveAgainGiveTheSameState) {
    // First run: a message, the quick save, then the end. Second run: the quick
    // load resumes on the quick save itself, which runs once more (it writes
    // the file again) and goes on to the end.
    WriteGame({{"START",
                "OP_IF 3, 1003, 0, second\n" // v1003 == 0: the first run
                "OP_CHAPTER_TITLE \"round trip\"\n"
                "OP_VAR 1, 7, 0, 77\n"
                "OP_VAR 1, 993, 0, 300\n"
                "OP_NAMED_TEXT 1, 0, 0, \"ミナ\", \"セーブします。\"\n"
                "OP_QUICK_SAVE\n"
                "OP_VAR 2, 1005, 0, 1\n" // once in each run: after the save
                "OP_VAR 1, 1003, 0, 1\n"
                "OP_END_GAME\n"
                "second: OP_QUICK_LOAD\n"
                "OP_END_GAME\n"}});
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    kit::Bytes first;
    ASSERT_EQ(kit::ReadFileBytes(tmp_ / "game/savedata/save99", &first), 1);
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(err_.find("messagebox"), std::string::npos) << err_;
    kit::Bytes second;
    ASSERT_EQ(kit::ReadFileBytes(tmp_ / "game/savedata/save99", &second), 1);
    EXPECT_EQ(SysVar(1005), 2);

    uint32_t n = 0;
    kit::Bytes a = StateSection(first, &n);
    ASSERT_GT(n, 0u) << "the quick save carries a thumbnail";
    EXPECT_EQ(first.size(), 32 + n + 485806u);
    kit::Bytes planes;
    ASSERT_EQ(kit::UnpackLzss(kit::Bytes(first.begin() + 32, first.begin() + 32 + n), &planes), 1);
    EXPECT_EQ(planes.size(), 36864u);
    ASSERT_EQ(a.size(), 485806u);
    EXPECT_EQ(kit::GetU16(a, 483780 + 2 * 7), 77); // local variable 7
    EXPECT_EQ(std::string(a.end() - 26, a.end()).substr(0, 10), "round trip");

    uint32_t m = 0;
    kit::Bytes b = StateSection(second, &m);
    ASSERT_EQ(b.size(), a.size());
    // Everything but the tick is the same, and the message's read flag, which a
    // load sets (the message on screen counts as read after it).
    constexpr size_t kMsgIsRead = 217 + 32;
    EXPECT_NE(kit::GetU32(a, 0), kit::GetU32(b, 0));
    EXPECT_EQ(kit::GetU32(a, kMsgIsRead), 0u);
    EXPECT_EQ(kit::GetU32(b, kMsgIsRead), 1u);
    size_t differ = 0, firstDiff = 0;
    for (size_t i = 4; i < a.size(); i++) {
        if (a[i] != b[i] && (i < kMsgIsRead || i >= kMsgIsRead + 4)) {
            firstDiff = differ++ == 0 ? i : firstDiff;
        }
    }
    EXPECT_EQ(differ, 0u) << "first difference at offset " << firstDiff;
}

} // namespace

namespace {

// The auto save stored in a file: its script name and program counter (the
// state section after a thumbnail, when there is one).
struct StoredPos {
    std::string name;
    uint32_t pc = 0;
};
StoredPos ReadStoredPos(const std::string& path) {
    kit::Bytes data;
    StoredPos pos;
    if (!kit::ReadFileBytes(path, &data) || data.size() < 32) {
        return pos;
    }
    size_t start = 0;
    if (kit::GetU32(data, 0) == 0x46504951) { // "QIPF": a thumbnail first
        start = 32 + kit::GetU32(data, 28);
    }
    if (data.size() < start + 21) {
        return pos;
    }
    pos.name.assign(reinterpret_cast<const char*>(&data[start + 4]));
    pos.pc = kit::GetU32(data, start + 17);
    return pos;
}

} // namespace

// Four auto saves at four positions rotate through files 1, 2, 3 and 1; a
// loop that asks again at one position writes once (file 2), and the third
// file keeps its save.
TEST_F(FlowRunTest, AutoSavesRotateAndADuplicateIsDropped) {
    WriteGame({{"START", "OP_AUTO_SAVE\n"
                         "OP_NEXT_FRAME\n"
                         "OP_AUTO_SAVE\n"
                         "OP_NEXT_FRAME\n"
                         "OP_AUTO_SAVE\n"
                         "OP_NEXT_FRAME\n"
                         "OP_AUTO_SAVE\n"
                         "OP_NEXT_FRAME\n"
                         "dup: OP_AUTO_SAVE\n"
                         "OP_NEXT_FRAME\n"
                         "OP_VAR 2, 5, 0, 1\n"  // v5 += 1
                         "OP_IF 1, 5, 3, dup\n" // again until v5 >= 3
                         "OP_END_GAME\n"}});
    ASSERT_EQ(Run(), 0) << err_;
    StoredPos a1 = ReadStoredPos(tmp_ / "game/savedata/asave1");
    StoredPos a2 = ReadStoredPos(tmp_ / "game/savedata/asave2");
    StoredPos a3 = ReadStoredPos(tmp_ / "game/savedata/asave3");
    EXPECT_EQ(a1.name, "START");
    EXPECT_EQ(a2.name, "START");
    EXPECT_EQ(a3.name, "START");
    // Each save holds the position after its frame's OP_NEXT_FRAME: file 3
    // the third, file 1 the fourth, file 2 the loop's.
    EXPECT_LT(a3.pc, a1.pc);
    EXPECT_LT(a1.pc, a2.pc);
    EXPECT_FALSE(std::filesystem::exists(tmp_ / "game/savedata/asave4"));
}
