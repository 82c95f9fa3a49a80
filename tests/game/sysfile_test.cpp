#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/sysfile.h"
#include "kit/kit.h"
#include "base/vars.h"
#include "base/cfg.h"
#include "base/base_blocks.h"
#include "test_util.h"

namespace {

using testutil::TempDir;

class SysFileTest : public testing::Test {
  protected:
    void SetUp() override {
        testutil::UseHeadlessPlatform();
        gSettings = {};
        snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s", tmp_.path().c_str());
        std::filesystem::create_directories(tmp_ / "savedata");
        memset(&gScriptVars, 0, sizeof gScriptVars);
        memset(&gReadFlags, 0, sizeof gReadFlags);
    }
    std::string SysPath() { return tmp_ / "savedata/save00"; }
    TempDir tmp_;
};

TEST_F(SysFileTest, WritesGlobalsThenReadFlags) {
    gScriptVars.v[999] = 5; // a game variable: never in this file
    gScriptVars.v[1000] = 0x1234;
    gScriptVars.v[1001] = -2;
    gScriptVars.v[2999] = 7;
    gReadFlags.bits[0] = 0x81;
    gReadFlags.bits[READ_FLAG_SIZE - 1] = 0x40;
    ASSERT_EQ(SaveSysData(), 1);

    kit::Bytes file;
    ASSERT_EQ(kit::ReadFileBytes(SysPath(), &file), 1);
    ASSERT_EQ(file.size(), size_t{SYS_FILE_SIZE});
    EXPECT_EQ(kit::GetU16(file, 0), 0x1234);
    EXPECT_EQ(kit::GetU16(file, 2), 0xFFFE);
    EXPECT_EQ(kit::GetU16(file, 2 * 1999), 7);
    EXPECT_EQ(file[4000], 0x81);
    EXPECT_EQ(file[SYS_FILE_SIZE - 1], 0x40);

    memset(&gScriptVars, 0, sizeof gScriptVars);
    memset(&gReadFlags, 0, sizeof gReadFlags);
    ASSERT_EQ(LoadSysData(), 1);
    EXPECT_EQ(gScriptVars.v[999], 0);
    EXPECT_EQ(gScriptVars.v[1001], -2);
    EXPECT_EQ(gScriptVars.v[2999], 7);
    EXPECT_EQ(gReadFlags.bits[READ_FLAG_SIZE - 1], 0x40);
}

TEST_F(SysFileTest, MissingFileChangesNothing) {
    gScriptVars.v[1500] = 9;
    EXPECT_EQ(LoadSysData(), 0);
    EXPECT_EQ(gScriptVars.v[1500], 9);
    EXPECT_FALSE(std::filesystem::exists(SysPath()));
}

// A file of any length is read as far as it reaches: its bytes replace the
// blocks from their start (half a variable included), the rest keeps its
// values, bytes past the blocks are not used, and the file stays where it is.
TEST_F(SysFileTest, FileOfAnyLengthFillsTheBlocksAsFarAsItReaches) {
    struct Case {
        const char* what;
        size_t size;
    };
    const Case cases[] = {
        {"empty", 0},
        {"one byte", 1},
        {"half-way through a variable", 2001},
        {"the variables only", 4000},
        {"half-way through the read flags", 4000 + READ_FLAG_SIZE / 2},
        {"one byte short", SYS_FILE_SIZE - 1},
        {"exactly the blocks", SYS_FILE_SIZE},
        {"longer", SYS_FILE_SIZE + 1000},
    };
    // Each file byte differs from the values the blocks hold before the load.
    auto fileByte = [](size_t i) { return static_cast<uint8_t>(0x5A ^ (i * 7)); };
    constexpr int16_t kOld = static_cast<int16_t>(0xA5C3);
    constexpr uint8_t kOldFlags = 0x3C;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::Bytes file(c.size);
        for (size_t i = 0; i < c.size; ++i) {
            file[i] = fileByte(i);
        }
        ASSERT_EQ(kit::WriteFileBytes(SysPath(), file), 1);
        for (int i = 0; i < SCRIPT_VAR_COUNT; ++i) {
            gScriptVars.v[i] = kOld;
        }
        memset(&gReadFlags, kOldFlags, sizeof gReadFlags);

        EXPECT_EQ(LoadSysData(), 1);
        // The blocks as the file would hold them now.
        kit::Bytes image(SYS_FILE_SIZE);
        for (size_t v = 0; v < GLOBAL_VAR_COUNT; ++v) {
            uint16_t x = static_cast<uint16_t>(gScriptVars.v[GLOBAL_VAR_FIRST + v]);
            image[2 * v] = static_cast<uint8_t>(x);
            image[2 * v + 1] = static_cast<uint8_t>(x >> 8);
        }
        memcpy(&image[4000], gReadFlags.bits, READ_FLAG_SIZE);
        size_t mismatches = 0, first = SIZE_MAX;
        for (size_t i = 0; i < SYS_FILE_SIZE; ++i) {
            uint8_t want = i < c.size   ? fileByte(i)
                           : i >= 4000  ? kOldFlags
                           : i % 2 == 0 ? static_cast<uint8_t>(kOld)
                                        : static_cast<uint8_t>(kOld >> 8);
            if (image[i] != want && mismatches++ == 0) {
                first = i;
            }
        }
        EXPECT_EQ(mismatches, 0u) << "first at " << first;
        EXPECT_EQ(gScriptVars.v[999], kOld); // game variables are not in this file
        // The file is left as it was, and nothing is put beside it.
        kit::Bytes after;
        ASSERT_EQ(kit::ReadFileBytes(SysPath(), &after), 1);
        EXPECT_EQ(after, file);
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(tmp_ / "savedata")) {
            EXPECT_EQ(entry.path().filename(), "save00");
            ++files;
        }
        EXPECT_EQ(files, 1u);
    }
}

TEST_F(SysFileTest, AFailedWriteLeavesTheOldFileWhole) {
    gScriptVars.v[1000] = 111;
    ASSERT_EQ(SaveSysData(), 1);
    kit::Bytes before;
    ASSERT_EQ(kit::ReadFileBytes(SysPath(), &before), 1);

    // The power goes midway: a child that may write only 100 000 bytes.
    gScriptVars.v[1000] = 222;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(SaveSysData() == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as success";

    kit::Bytes after;
    ASSERT_EQ(kit::ReadFileBytes(SysPath(), &after), 1);
    EXPECT_EQ(after, before);
    // No temporary file is left where a lookup would find it.
    for (const auto& entry : std::filesystem::directory_iterator(tmp_ / "savedata")) {
        EXPECT_EQ(entry.path().filename().string().rfind("save", 0), 0u) << entry.path();
    }
}

} // namespace
