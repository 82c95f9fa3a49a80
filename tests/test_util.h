// Helpers shared by the engine's tests: a private temporary directory, the
// headless platform and a settings store made with the kit.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "kit/kit.h"
#include "platform/plat.h"

namespace testutil {

// A fresh directory under the system's temporary folder, removed at the end.
// The process's current directory moves into it while it lives, so loose
// files that the engine looks up there belong to this test only.
class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/tessivon-test-XXXXXX";
        path_ = mkdtemp(pattern);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempDir() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
    std::filesystem::path old_;
};

// Brings the headless platform up once per test process.
inline void UseHeadlessPlatform() {
    static bool ready = false;
    if (!ready) {
        setenv("TESSIVON_PLATFORM", "headless", 1);
        ASSERT_EQ(PlatInit(), 1);
        ready = true;
    }
}

// Writes a settings store whose InstallDir (and InstallSrc) is dir, and points
// the program at it.
inline std::string WriteInstallStore(const TempDir& tmp, const std::string& dir,
                                     int installType = 2) {
    kit::RegSection section;
    kit::SetInstallValues(section, installType, dir, dir);
    std::string path = tmp / "tessivon.reg";
    EXPECT_EQ(kit::WriteRegFile(path, section), 1);
    setenv("TESSIVON_REGISTRY", path.c_str(), 1);
    return path;
}

} // namespace testutil
