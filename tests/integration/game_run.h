// A whole-program run in a temporary folder: a kit-built game, the settings
// store, an input file, and the real program started with the headless
// platform. Shared by the integration tests that drive the screens.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kit/arc.h"
#include "kit/blend_ref.h"
#include "kit/png.h"
#include "kit/reg.h"
#include "kit/script_asm.h"
#include "kit/ui_images.h"
#include "test_util.h"

namespace gamerun {

class GameRunTest : public testing::Test {
  protected:
    // The store with the install values of tmp_/game; the caller adds its
    // settings to `section` first.
    void WriteStore(kit::RegSection section) {
        std::filesystem::create_directories(tmp_ / "game");
        kit::SetInstallValues(section, 2, tmp_ / "game", tmp_ / "game");
        ASSERT_EQ(kit::WriteRegFile(tmp_ / "store.reg", section), 1);
    }
    // RIO.ARC from script sources by name (assembled and rotated).
    void WriteGame(const std::map<std::string, std::string>& sources) {
        std::filesystem::create_directories(tmp_ / "game");
        std::string error;
        ASSERT_EQ(
            kit::WriteScriptArc(tmp_ / "game/RIO.ARC", {sources.begin(), sources.end()}, &error), 1)
            << error;
    }
    // CHIP.ARC: the resident pictures and `extra`.
    void WriteChip(const std::vector<kit::ChipEntry>& extra = {}) {
        std::filesystem::create_directories(tmp_ / "game");
        ASSERT_EQ(kit::WriteResidentChipArc(tmp_ / "game/CHIP.ARC", extra), 1);
    }
    // Runs the program with the input file `input`, started through
    // `launcher` when one is given (a command that runs the rest of its
    // command line, such as prlimit); returns its exit code, with standard
    // error in err_.
    int Run(const std::string& input, const std::string& launcher = "") {
        EXPECT_EQ(kit::WriteFileText(tmp_ / "input.txt", input), 1);
        std::string cmd = "cd '" + tmp_.path() +
                          "' && env TESSIVON_PLATFORM=headless TESSIVON_RUN_MS=20000 "
                          "TESSIVON_INPUT='" +
                          (tmp_ / "input.txt") + "' TESSIVON_REGISTRY='" + (tmp_ / "store.reg") +
                          "' XDG_RUNTIME_DIR='" + tmp_.path() + "' " + launcher + " '" +
                          TESSIVON_BIN + "' 2>'" + (tmp_ / "err.txt") + "'";
        int status = std::system(cmd.c_str());
        std::ifstream in(tmp_ / "err.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        err_ = ss.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Global variable `index` (1000..) from the system file.
    int16_t SysVar(int index) {
        kit::Bytes file;
        EXPECT_EQ(kit::ReadFileBytes(tmp_ / "game/savedata/save00", &file), 1);
        size_t at = 2 * static_cast<size_t>(index - 1000);
        return file.size() > at + 1 ? static_cast<int16_t>(kit::GetU16(file, at)) : -9999;
    }
    // A frame the run dumped (copied to $TESSIVON_KEEP_SCREENSHOTS when that
    // is set).
    kit::RgbImage Dump(const std::string& name) {
        const char* keep = getenv("TESSIVON_KEEP_SCREENSHOTS");
        std::error_code ec;
        if (keep && *keep) {
            std::filesystem::copy_file(tmp_ / name, std::string(keep) + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        kit::PngImage png;
        std::string error;
        EXPECT_EQ(kit::ReadPng(tmp_ / name, &png, &error), 1) << error << err_;
        return kit::RgbFromPng(png);
    }
    testutil::TempDir tmp_;
    std::string err_;
};

// The lines of text that begin with prefix.
inline std::vector<std::string> LinesStartingWith(const std::string& text,
                                                  const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            lines.push_back(line);
        }
    }
    return lines;
}

// A key pressed at `ms` and released 30 ms later, as input-file lines.
inline std::string Key(uint32_t ms, const std::string& key) {
    return std::to_string(ms) + " keydown " + key + "\n" + std::to_string(ms + 30) + " keyup " +
           key + "\n";
}

} // namespace gamerun
