// Whole headless runs about the files the game writes: a save that the
// file-size limit stops, a settings store that is a link or read-only, and
// the temporary files that writes cut short leave behind.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "game_run.h"
#include "kit/saveload_images.h"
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

} // namespace
