// Whole headless runs about the files the game writes: a save that the
// file-size limit stops, a settings store that is a link or read-only, the
// temporary files that writes cut short leave behind, named pipes in the
// place of the game's files, and writes that a full disk stops.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "full_disk.h"
#include "game_run.h"
#include "kit/saveload_images.h"
#include "kit/scene_images.h"
#include "kit/screen_images.h"

namespace {

using gamerun::Key;

constexpr size_t kSysFileSize = 516000;

class FilesRunTest : public gamerun::GameRunTest {
  protected:
    static std::string ReadText(const std::string& path) {
        kit::Bytes bytes;
        if (!kit::ReadFileBytes(path, &bytes)) {
            return "<missing>";
        }
        return std::string(bytes.begin(), bytes.end());
    }
    // The store's section as the kit reads the file at path.
    static const kit::RegValue* StoreValue(const std::string& path, const std::string& name,
                                           std::vector<kit::RegSection>* sections) {
        std::string error;
        if (kit::ParseRegText(ReadText(path), sections, &error) != 1) {
            return nullptr;
        }
        const kit::RegSection* section = kit::FindRegSection(*sections);
        return section ? kit::FindRegValue(*section, name) : nullptr;
    }
    // The entries of a folder whose names start as the writes' temporary
    // files do.
    std::vector<std::string> TempFilesIn(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            std::string name = e.path().filename().string();
            if (name.rfind(".tessivon-tmp-", 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    }
    static constexpr const char* kIdle = "OP_TEXT 1, 0, \"x\"\n"
                                         "idle: OP_NEXT_FRAME\n"
                                         "OP_JUMP idle\n";
    // Empties the test's folder for the next case.
    void Clear() {
        for (const auto& e : std::filesystem::directory_iterator(tmp_.path())) {
            std::filesystem::remove_all(e.path());
        }
    }
    // 1 when the test can mount a file system of its own (unshare -rm).
    bool CanMountFileSystem() { return fulldisk::CanMount(tmp_ / "probe"); }
    // The launcher (for Run) that puts the store and the save folder on a
    // full file system of their own: store.reg and game/savedata become links
    // into tmp_/full, which is mounted, given a copy of what tmp_/seed holds
    // (its store.reg and savedata/) and filled up before the program starts;
    // what it holds at the end is copied out to tmp_/after. Empty when the
    // script cannot be written; CanMountFileSystem tells whether it can run.
    std::string MakeFullDiskLauncher() {
        std::filesystem::remove(tmp_ / "store.reg");
        std::filesystem::remove_all(tmp_ / "game/savedata");
        std::filesystem::create_symlink(tmp_ / "full/store.reg", tmp_ / "store.reg");
        std::filesystem::create_symlink(tmp_ / "full/savedata", tmp_ / "game/savedata");
        return fulldisk::MountedLauncher(tmp_ / "full", tmp_ / "seed", tmp_ / "after",
                                         tmp_ / "full-disk.sh");
    }
    // Puts a named pipe in the place of the file at `at` (under tmp_).
    void MakePipe(const std::string& at) {
        std::filesystem::remove(tmp_ / at);
        std::filesystem::create_directories(std::filesystem::path(tmp_ / at).parent_path());
        ASSERT_EQ(mkfifo((tmp_ / at).c_str(), 0644), 0) << at;
    }
};

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// Under a file-size limit below one save's size the save from the save screen
// fails as any failed write does: the notice, the system file as it was, no
// temporary file; the game goes on and ends in order (the small settings
// store is still written).
TEST_F(FilesRunTest, SaveOverTheFileSizeLimitFailsWithItsNotice) {
    kit::RegSection section;
    ASSERT_EQ(kit::SetSettingNumbers(section, "RButtonMode", {0}), 1);
    ASSERT_EQ(kit::SetSettingNumbers(section, "MsgSpeed", {0}), 1);
    WriteStore(section);
    std::vector<kit::ChipEntry> chip = kit::SaveLoadChipEntries();
    for (kit::ChipEntry& e : kit::ScreenChipEntries()) {
        chip.push_back(e);
    }
    WriteChip(chip);
    WriteGame({{"START", kIdle}});
    std::filesystem::create_directories(tmp_ / "game/savedata");
    kit::Bytes old(kSysFileSize, 0x5A);
    ASSERT_EQ(kit::WriteFileBytes(tmp_ / "game/savedata/save00", old), 1);
    // TAB opens the popup menu, its save item the save screen; row 1 saves.
    std::string in = Key(1000, "tab") + Key(1400, "down") + Key(1600, "return") +
                     Key(2200, "down") + Key(2400, "return") + "3000 end\n";
    ASSERT_EQ(Run(in, "prlimit --fsize=100000"), 0) << err_;
    EXPECT_EQ(Count(err_, "messagebox: "), 1u) << err_;
    kit::Bytes sys;
    ASSERT_EQ(kit::ReadFileBytes(tmp_ / "game/savedata/save00", &sys), 1);
    EXPECT_TRUE(sys == old);
    EXPECT_FALSE(std::filesystem::exists(tmp_ / "game/savedata/save01"));
    EXPECT_TRUE(TempFilesIn(tmp_ / "game/savedata").empty());
    std::vector<kit::RegSection> sections;
    EXPECT_NE(StoreValue(tmp_ / "store.reg", "AutoSkip", &sections), nullptr) << err_;
    EXPECT_TRUE(TempFilesIn(tmp_.path()).empty());
}

// A store that is a link (a dotfile manager's) gets the session's settings in
// the file it names, and stays a link.
TEST_F(FilesRunTest, StoreThatIsALinkGetsTheSettings) {
    WriteStore({});
    WriteChip();
    WriteGame({{"START", kIdle}});
    std::filesystem::create_directories(tmp_ / "dotfiles");
    std::filesystem::rename(tmp_ / "store.reg", tmp_ / "dotfiles/tessivon.reg");
    std::filesystem::create_symlink("dotfiles/tessivon.reg", tmp_ / "store.reg");
    ASSERT_EQ(Run("1000 end\n"), 0) << err_;
    EXPECT_TRUE(std::filesystem::is_symlink(tmp_ / "store.reg"));
    std::vector<kit::RegSection> sections;
    EXPECT_NE(StoreValue(tmp_ / "dotfiles/tessivon.reg", "AutoSkip", &sections), nullptr) << err_;
    EXPECT_TRUE(TempFilesIn(tmp_ / "dotfiles").empty());
}

// A store the player made read-only stays as it is; one line on standard
// error says so, and the game ends as usual.
TEST_F(FilesRunTest, ReadOnlyStoreIsLeftAndSaidOnce) {
    WriteStore({});
    WriteChip();
    WriteGame({{"START", kIdle}});
    std::string before = ReadText(tmp_ / "store.reg");
    ASSERT_EQ(chmod((tmp_ / "store.reg").c_str(), 0444), 0);
    ASSERT_EQ(Run("1000 end\n"), 0) << err_;
    EXPECT_EQ(err_, "tessivon: the settings were not written: " + (tmp_ / "store.reg") +
                        " is read-only\n");
    EXPECT_EQ(ReadText(tmp_ / "store.reg"), before);
    struct stat st;
    ASSERT_EQ(stat((tmp_ / "store.reg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // The game's own files are written as usual.
    EXPECT_TRUE(std::filesystem::exists(tmp_ / "game/savedata/save00"));
}

// The temporary files that killed writes left in the save folder and in the
// store's folders go at the next start; one whose writer still runs (here
// this test, holding its lock), and what is not a leftover of the game's
// writes, stay.
TEST_F(FilesRunTest, LeftoversOfKilledWritesGoAtTheNextStart) {
    WriteStore({});
    WriteChip();
    WriteGame({{"START", kIdle}});
    std::filesystem::create_directories(tmp_ / "dotfiles");
    std::filesystem::rename(tmp_ / "store.reg", tmp_ / "dotfiles/tessivon.reg");
    std::filesystem::create_symlink("dotfiles/tessivon.reg", tmp_ / "store.reg");
    std::filesystem::create_directories(tmp_ / "game/savedata");
    const std::string half(500000, 'h');
    struct Leftover {
        const char* at;
        bool goes;
    } leftovers[] = {
        {"game/savedata/.tessivon-tmp-31337-0-Q1w2E3", true},
        {"game/savedata/.tessivon-tmp-31337-1-r4T5y6", true},
        {".tessivon-tmp-4000-0-storeA", true},          // beside the link
        {"dotfiles/.tessivon-tmp-4000-1-storeB", true}, // beside the file it names
        {"game/savedata/.tessivon-tmp-1-0-Locked", false},
        {"game/.tessivon-tmp-5-0-notwri", false}, // a folder the game does not write
        {"game/savedata/.tessivon-tmp-mine", false},
    };
    for (const Leftover& l : leftovers) {
        ASSERT_EQ(kit::WriteFileText(tmp_ / l.at, half), 1) << l.at;
    }
    int held = open((tmp_ / "game/savedata/.tessivon-tmp-1-0-Locked").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_EQ(Run("1000 end\n"), 0) << err_;
    close(held);
    for (const Leftover& l : leftovers) {
        EXPECT_EQ(std::filesystem::exists(tmp_ / l.at), !l.goes) << l.at;
    }
    EXPECT_TRUE(std::filesystem::exists(tmp_ / "game/savedata/save00"));
}

// A named pipe with no writer in the place of a file the game reads or
// writes: the store, the system file, an archive, a movie. The start does not
// wait on it: it ends at once through the path the missing file takes (or
// the game goes on, as it does without that file), one line names the file,
// the pipe stays, and a second start right after finds no copy running.
TEST_F(FilesRunTest, ANamedPipeInAFilesPlaceIsRefusedAtOnce) {
    const std::string pipe = " is a named pipe, not a regular file";
    struct Case {
        const char* name;
        const char* at; // the pipe, under the test's folder
        const char* script;
        int status;
        std::vector<std::string> lines; // each once on standard error
        bool box;
    } cases[] = {
        {"store",
         "store.reg",
         kIdle,
         1,
         {"tessivon: the file was not opened: " + (tmp_ / "store.reg") + pipe,
          // What is there, and no kit command that cannot write over it.
          "tessivon: cannot start the game: the settings store " + (tmp_ / "store.reg") + pipe +
              "; the store must be a regular file (put one there, or name another path in "
              "TESSIVON_REGISTRY)"},
         true},
        {"script archive",
         "game/RIO.ARC",
         kIdle,
         1,
         {"tessivon: the file was not opened: " + (tmp_ / "game/RIO.ARC") + pipe,
          "tessivon: cannot start the game: the game's set-up failed: " + (tmp_ / "game/RIO.ARC") +
              pipe},
         true},
        {"picture archive",
         "game/CHIP.ARC",
         kIdle,
         1,
         {"tessivon: the file was not opened: " + (tmp_ / "game/CHIP.ARC") + pipe,
          "tessivon: cannot start the game: the game's set-up failed: " + (tmp_ / "game/CHIP.ARC") +
              pipe},
         true},
        {"system file",
         "game/savedata/save00",
         kIdle,
         0,
         {"tessivon: the file was not opened: " + (tmp_ / "game/savedata/save00") + pipe,
          "tessivon: the system file was not written: " + (tmp_ / "game/savedata/save00") + pipe},
         false},
        {"movie",
         "game/op.avi",
         "OP_MOVIE 1, \"op.avi\"\nidle: OP_NEXT_FRAME\nOP_JUMP idle\n",
         0,
         {"tessivon: cannot play the movie: " + (tmp_ / "game/op.avi") + pipe},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        WriteStore({});
        WriteChip();
        WriteGame({{"START", c.script}});
        MakePipe(c.at);
        pid_t first = Start("1000 end\n", "first.txt");
        ASSERT_GT(first, 0);
        int status = WaitWithin(first, 120);
        // While a start that waits still runs, the second one meets its lock.
        int second = Run("1000 end\n", "timeout -s KILL 120");
        if (status == -1) {
            kill(first, SIGKILL);
            waitpid(first, nullptr, 0);
        }
        EXPECT_EQ(status, c.status) << (status == -1 ? "the start waited" : "");
        EXPECT_EQ(second, c.status) << err_;
        EXPECT_EQ(err_.find("another copy"), std::string::npos) << err_;
        std::string err = ReadText(tmp_ / "first.txt");
        for (const std::string& line : c.lines) {
            EXPECT_EQ(Count(err, line + "\n"), 1u) << line << "\n" << err;
        }
        EXPECT_EQ(Count(err, "messagebox: "), c.box ? 1u : 0u) << err;
        EXPECT_EQ(Count(err, "tessivon-kit"), 0u) << err;
        EXPECT_TRUE(std::filesystem::is_fifo(tmp_ / c.at));
    }
}

// Writes that a full disk stops (a small file system filled to the brim, or
// where none can be mounted, a file-size limit below every file): a quick
// save the player asks for (key, keypad, pad, the window's button) shows the
// box the save screen shows; the script's quick save and an auto save print
// one line, no box; the system file and the settings say so in a line each.
// Every old file stays byte for byte.
TEST_F(FilesRunTest, WritesOnAFullDiskAreSaidAndLeaveTheOldFiles) {
    constexpr const char* kBoxPrefix = "messagebox: ";
    constexpr int32_t kBtnX = int32_t(kit::kMsgBtnX0 + kit::kMsgBtnW / 2); // Qセーブ, the first
    constexpr int32_t kBtnY = int32_t(kit::kMsgBtnY + kit::kMsgBtnH / 2);
    const std::string click = "1000 move " + std::to_string(kBtnX) + " " + std::to_string(kBtnY) +
                              "\n1100 buttondown left\n1130 buttonup left\n";
    const std::string idleAfter = "idle: OP_NEXT_FRAME\nOP_JUMP idle\n";
    struct Case {
        const char* name;
        std::string script;
        std::string input;
        const char* line; // once on standard error; NULL: the box
    } cases[] = {
        {"F1", kIdle, Key(1000, "f1"), nullptr},
        {"keypad 9", kIdle, Key(1000, "kp9"), nullptr},
        {"the pad's left shoulder", kIdle, "1000 paddown 5\n1030 padup 5\n", nullptr},
        {"the window's quick-save button", kIdle, click, nullptr},
        {"the script's quick save", "OP_QUICK_SAVE\n" + idleAfter, "",
         "tessivon: the quick save was not written: "},
        {"an auto save", "OP_AUTO_SAVE\nOP_NEXT_FRAME\n" + idleAfter, "",
         "tessivon: the auto save was not written: "},
    };
    bool mounted = CanMountFileSystem();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        kit::RegSection section;
        ASSERT_EQ(kit::SetSettingNumbers(section, "MsgPos", {0, 0}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "EnableJoyPad", {1}), 1);
        ASSERT_EQ(kit::SetSettingNumbers(section, "RButtonMode", {0}), 1);
        WriteStore(section);
        // A store larger than the file-size limit below.
        std::string store = ReadText(tmp_ / "store.reg") + ";" + std::string(40000, 's') + "\r\n";
        WriteChip();
        WriteGame({{"START", c.script}});
        // The old files: the system file, a quick save, three auto saves.
        std::map<std::string, kit::Bytes> old = {
            {"savedata/save00", kit::Bytes(kSysFileSize, 0x5A)},
            {"savedata/save99", kit::Bytes(3000, 0x99)},
            {"savedata/asave1", kit::Bytes(2000, 0xA1)},
            {"savedata/asave2", kit::Bytes(2000, 0xA2)},
            {"savedata/asave3", kit::Bytes(2000, 0xA3)},
            {"store.reg", kit::Bytes(store.begin(), store.end())},
        };
        // Where an old file lies before and after the run.
        auto at = [&](const std::string& name, const char* mountedDir) {
            return mounted               ? tmp_ / (std::string(mountedDir) + "/" + name)
                   : name == "store.reg" ? tmp_ / name
                                         : tmp_ / ("game/" + name);
        };
        std::filesystem::create_directories(
            std::filesystem::path(at("savedata/x", "seed")).parent_path());
        for (const auto& [name, bytes] : old) {
            ASSERT_EQ(kit::WriteFileBytes(at(name, "seed"), bytes), 1) << name;
        }
        std::string launcher = fulldisk::SizeLimitLauncher(20000);
        if (mounted) {
            launcher = MakeFullDiskLauncher();
            ASSERT_FALSE(launcher.empty());
        }
        ASSERT_EQ(Run(c.input + "3000 end\n", launcher), 0) << err_;
        if (c.line == nullptr) {
            ASSERT_EQ(Count(err_, kBoxPrefix), 1u) << err_;
            // The save screen's box: the game's title and "could not save".
            EXPECT_EQ(Count(err_, std::string(kBoxPrefix) + "tessivon: セーブできませんでした。"),
                      1u)
                << err_;
            EXPECT_EQ(Count(err_, "the quick save was not written"), 0u) << err_;
        } else {
            EXPECT_EQ(Count(err_, kBoxPrefix), 0u) << err_;
            EXPECT_EQ(Count(err_, c.line), 1u) << err_;
        }
        // The system file: by the save and at the end.
        EXPECT_GE(Count(err_, "tessivon: the system file was not written: "), 1u) << err_;
        EXPECT_EQ(Count(err_, "tessivon: the settings were not written: "), 1u) << err_;
        for (const auto& [name, bytes] : old) {
            kit::Bytes now;
            ASSERT_EQ(kit::ReadFileBytes(at(name, "after"), &now), 1) << name;
            EXPECT_TRUE(now == bytes) << name;
        }
        std::string saves = std::filesystem::path(at("savedata/x", "after")).parent_path();
        EXPECT_TRUE(TempFilesIn(saves).empty());
        EXPECT_TRUE(
            TempFilesIn(std::filesystem::path(at("store.reg", "after")).parent_path()).empty());
    }
}

// A quick save that the full disk stops leaves the older quick save on disk:
// the script's quick load that follows loads nothing and the script goes on
// after it (it shows the night view), with one line on standard error. The
// player's own quick load (F2) still loads the file on disk (the day view it
// was made with). The older file stays byte for byte.
TEST_F(FilesRunTest, ScriptQuickLoadAfterAFailedQuickSaveGoesOn) {
    if (!CanMountFileSystem()) {
        GTEST_SKIP() << "no file system of its own can be mounted here (unshare -rm)";
    }
    kit::RegSection section;
    // The system pointer stands for the game cursor: the dumps show the scene.
    ASSERT_EQ(kit::SetSettingNumbers(section, "SystemDraw", {1}), 1);
    WriteStore(section);
    WriteChip(kit::SceneChipEntries());
    // The first run makes the quick save over the day view; the second,
    // on the full disk, tries one over nothing and quick-loads at once.
    WriteGame({{"START", "OP_IF 3, 1003, 0, second\n" // v1003 == 0: the first run
                         "OP_VAR 1, 1003, 0, 1\n"
                         "OP_BG 0, 0, 0, 0, \"BG01\"\n"
                         "OP_TRANS 0, 0\n"
                         "OP_QUICK_SAVE\n"
                         "day: OP_NEXT_FRAME\n"
                         "OP_JUMP day\n"
                         "second: OP_QUICK_SAVE\n"
                         "OP_QUICK_LOAD\n"
                         "OP_BG 0, 0, 0, 0, \"BG02\"\n"
                         "OP_TRANS 0, 0\n"
                         "OP_TEXT 1, 0, \"x\"\n" // the player's keys act on it
                         "night: OP_NEXT_FRAME\n"
                         "OP_JUMP night\n"}});
    ASSERT_EQ(Run("1000 end\n"), 0) << err_;
    kit::Bytes old;
    ASSERT_EQ(kit::ReadFileBytes(tmp_ / "game/savedata/save99", &old), 1) << err_;
    std::filesystem::create_directories(tmp_ / "seed");
    std::filesystem::copy(tmp_ / "game/savedata", tmp_ / "seed/savedata");
    std::filesystem::copy_file(tmp_ / "store.reg", tmp_ / "seed/store.reg");
    std::string launcher = MakeFullDiskLauncher();
    ASSERT_FALSE(launcher.empty());
    ASSERT_EQ(Run("1000 dump script.png\n" + Key(1200, "f2") + "2200 dump player.png\n2400 end\n",
                  launcher),
              0)
        << err_;
    EXPECT_EQ(Count(err_, "tessivon: the quick load was skipped: the last quick save was not "
                          "written (" +
                              (tmp_ / "game/savedata/save99") + ")\n"),
              1u)
        << err_;
    // The script's quick save, then the one the player's load runs again
    // (the loaded game stands on it).
    EXPECT_EQ(Count(err_, "tessivon: the quick save was not written: "), 2u) << err_;
    EXPECT_EQ(Count(err_, "messagebox: "), 0u) << err_;
    kit::Bytes now;
    ASSERT_EQ(kit::ReadFileBytes(tmp_ / "after/savedata/save99", &now), 1);
    EXPECT_TRUE(now == old);
    EXPECT_TRUE(TempFilesIn(tmp_ / "after/savedata").empty());
    // The scene below the message window (at the top of the screen): the
    // night view after the script's quick load, the day view after the
    // player's.
    struct Case {
        const char* dump;
        int bg;
    } cases[] = {{"script.png", 2}, {"player.png", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dump);
        EXPECT_EQ(kit::DiffRgb(kit::CropRgb(Dump(c.dump), 0, 200, 800, 400),
                               kit::CropQip24(kit::SceneBgImage(c.bg), 0, 200, 800, 400)),
                  "");
    }
}

} // namespace
