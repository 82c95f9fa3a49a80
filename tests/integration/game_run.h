// A whole-program run in a temporary folder: a kit-built game, the settings
// store, an input file, and the real program started with the headless
// platform. Shared by the integration tests that drive the screens.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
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
        int status = std::system(Command(input, "err.txt", launcher).c_str());
        std::ifstream in(tmp_ / "err.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        err_ = ss.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Starts the program as Run does, in the background, with its standard
    // error in tmp_/errName; its process id.
    pid_t Start(const std::string& input, const std::string& errName,
                const std::string& launcher = "") {
        std::string cmd = Command(input, errName, launcher);
        pid_t pid = fork();
        if (pid == 0) {
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    // The exit code of the process started by Start, or -1 when it still
    // runs after `seconds` (a guard against a run that waits for ever, never
    // a measure of speed), -2 when a signal ended it.
    static int WaitWithin(pid_t pid, int seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    // Waits until the process started by Start has dumped tmp_/name (its
    // frame loop runs): true; false when it ended first (then reaped here,
    // with *ended set) or had not dumped after a minute (a guard against a
    // run that hangs, never a measure of speed).
    bool WaitForDump(pid_t pid, const std::string& name, bool* ended) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool ready = false;
        *ended = false;
        while (!(ready = std::filesystem::exists(tmp_ / name)) &&
               !(*ended = waitpid(pid, nullptr, WNOHANG) == pid) &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ready;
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

  private:
    // The shell command of a run: the input file written, the program started
    // in tmp_ (the program itself, through exec, so its process id is the
    // shell's).
    std::string Command(const std::string& input, const std::string& errName,
                        const std::string& launcher) {
        EXPECT_EQ(kit::WriteFileText(tmp_ / "input.txt", input), 1);
        return "cd '" + tmp_.path() +
               "' && exec env TESSIVON_PLATFORM=headless TESSIVON_RUN_MS=20000 "
               "TESSIVON_INPUT='" +
               (tmp_ / "input.txt") + "' TESSIVON_REGISTRY='" + (tmp_ / "store.reg") +
               "' XDG_RUNTIME_DIR='" + tmp_.path() + "' " + launcher + " '" + TESSIVON_BIN +
               "' 2>'" + (tmp_ / errName) + "'";
    }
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

// The largest magnitude of a sample in the WAV file a headless run wrote
// (TESSIVON_AUDIO: 16-bit samples after a 44-byte header); -1 when the file
// cannot be read.
inline int32_t WavPeak(const std::string& path) {
    kit::Bytes wav;
    if (!kit::ReadFileBytes(path, &wav)) {
        return -1;
    }
    int32_t peak = 0;
    for (size_t i = 44; i + 2 <= wav.size(); i += 2) {
        int16_t v;
        std::memcpy(&v, wav.data() + i, 2);
        peak = std::max<int32_t>(peak, std::abs(int32_t(v)));
    }
    return peak;
}

// A key pressed at `ms` and released 30 ms later, as input-file lines.
inline std::string Key(uint32_t ms, const std::string& key) {
    return std::to_string(ms) + " keydown " + key + "\n" + std::to_string(ms + 30) + " keyup " +
           key + "\n";
}

} // namespace gamerun
