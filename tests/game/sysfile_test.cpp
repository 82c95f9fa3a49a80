#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/sysfile.h"
#include "kit/kit.h"
#include "base/vars.h"
#include "base/cfg.h"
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

TEST_F(SysFileTest, FileOfTheWrongSizeIsKeptAsideAndNotUsed) {
    for (size_t size :
         {size_t{0}, size_t{4000}, size_t{SYS_FILE_SIZE - 1}, size_t{SYS_FILE_SIZE + 1}}) {
        ASSERT_EQ(kit::WriteFileBytes(SysPath(), kit::Bytes(size, 0x11)), 1);
        std::filesystem::remove(SysPath() + ".damaged");
        gScriptVars.v[1000] = 3;
        EXPECT_EQ(LoadSysData(), 0) << size;
        EXPECT_EQ(gScriptVars.v[1000], 3) << size;
        EXPECT_FALSE(std::filesystem::exists(SysPath())) << size;
        EXPECT_EQ(std::filesystem::file_size(SysPath() + ".damaged"), size);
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
