// The fixture of the tessivon-kit tests: the tool from the build tree, run
// by the shell in a folder of the test's own, its output kept.
#pragma once

#include "kit/kit.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kittool {

#ifdef TESSIVON_BUILD_DIR
inline const std::string kBuildDir = TESSIVON_BUILD_DIR;
#else
inline const std::string kBuildDir = "";
#endif

// The uid and gid an ordinary user's run takes when the tests run as the
// super user (nobody's).
constexpr int kOrdinaryId = 65534;

// The built tool, and a fresh folder for each test's files.
struct ToolFixture : testing::Test {
    std::string tool = kBuildDir + "/tools/tessivon-kit";
    std::filesystem::path dir; // the test's folder, removed at its end

    // Skips the test when the tool is not built; makes dir.
    void SetUp() override {
        if (kBuildDir.empty() || !std::filesystem::exists(tool)) {
            GTEST_SKIP() << "tessivon-kit is not built";
        }
        dir = std::filesystem::temp_directory_path() /
              ("kit_tool_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    // Removes dir and everything in it.
    void TearDown() override {
        if (!dir.empty()) {
            // A test may have taken its own permissions from a folder.
            std::error_code ignored;
            for (const auto& e : std::filesystem::recursive_directory_iterator(
                     dir, std::filesystem::directory_options::skip_permission_denied, ignored)) {
                if (e.is_directory(ignored) && !e.is_symlink(ignored)) {
                    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                                 std::filesystem::perm_options::add, ignored);
                }
            }
            std::filesystem::remove_all(dir, ignored);
        }
    }
    // The tool's exit status; launcher, when given, starts the command
    // (a guard, a full disk).
    int Run(const std::string& args, const std::string& launcher = "") {
        std::string command = (launcher.empty() ? "" : launcher + " ") + tool + " " + args + " >" +
                              (dir / "out.txt").string() + " 2>&1";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The path of name inside dir.
    std::string Path(const std::string& name) { return (dir / name).string(); }
    // What the last Run printed (standard output and error).
    std::string Output() {
        kit::Bytes bytes;
        kit::ReadFileBytes(Path("out.txt"), &bytes);
        return std::string(bytes.begin(), bytes.end());
    }
    // The launcher that runs the tool as an ordinary user, whom permissions
    // bind: empty when the tests run as one; setpriv to nobody's ids for the
    // super user. False when that cannot be done (the test skips).
    bool OrdinaryUser(std::string* launcher) {
        launcher->clear();
        if (geteuid() != 0) {
            return true;
        }
        *launcher = "setpriv --reuid=" + std::to_string(kOrdinaryId) +
                    " --regid=" + std::to_string(kOrdinaryId) + " --clear-groups";
        return std::system((*launcher + " true 2>/dev/null").c_str()) == 0;
    }
};

// The tool run as an ordinary user (user: the launcher), whom permissions
// bind; a script A.tsa and its A.qsc to write from.
struct AsUserFixture : ToolFixture {
    std::string user;
    void SetUp() override {
        ToolFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (!OrdinaryUser(&user)) {
            GTEST_SKIP() << "the tool cannot be run as an ordinary user here (setpriv)";
        }
        ASSERT_TRUE(kit::WriteFileText(Path("A.tsa"), "OP_END_OF_FILE\n"));
        ASSERT_EQ(Run("asm " + Path("A.tsa") + " " + Path("A.qsc")), 0) << Output();
    }
};

// How many temporary files of the writes (".tessivon-tmp-...") the folder holds.
inline int CountTempFiles(const std::filesystem::path& folder) {
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        count += e.path().filename().string().rfind(".tessivon-tmp-", 0) == 0 ? 1 : 0;
    }
    return count;
}

} // namespace kittool
