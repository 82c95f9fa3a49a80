// Whole headless runs whose end writes the settings store while another
// program changes it: the engine takes the lock tessivon-kit reg takes on the
// store's folder, waits for it a few seconds at most, and neither program's
// values are lost.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "game_run.h"

namespace {

constexpr const char* kIdle = "OP_TEXT 1, 0, \"x\"\n"
                              "idle: OP_NEXT_FRAME\n"
                              "OP_JUMP idle\n";

class StoreLockRunTest : public gamerun::GameRunTest {
  protected:
    void SetUp() override {
        WriteStore({}); // the install values alone: the run's end adds AutoSkip and the rest
        WriteChip();
        WriteGame({{"START", kIdle}});
    }
    std::string ReadText(const std::string& path) {
        kit::Bytes bytes;
        if (!kit::ReadFileBytes(path, &bytes)) {
            return "<missing>";
        }
        return std::string(bytes.begin(), bytes.end());
    }
    // Whether the store holds a value of that name in its settings section.
    bool StoreHas(const std::string& name) {
        std::vector<kit::RegSection> sections;
        std::string error;
        if (kit::ParseRegText(ReadText(tmp_ / "store.reg"), &sections, &error) != 1) {
            return false;
        }
        const kit::RegSection* section = kit::FindRegSection(sections);
        return section != nullptr && kit::FindRegValue(*section, name) != nullptr;
    }
    // Takes the lock another program holds while it changes the store: an
    // flock on the store's folder, as tessivon-kit reg takes it. Its
    // descriptor; closing it lets go.
    int HoldStoreFolder() {
        int fd = open(tmp_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(flock(fd, LOCK_EX), 0);
        return fd;
    }
    // Waits until the run started as pid has written the system file, which
    // its end does right before the store: true; false when it ended first
    // or not within a minute (a guard, never a measure of speed).
    bool WaitForTheEnd(pid_t pid) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(tmp_ / "game/savedata/save00")) {
            if (std::chrono::steady_clock::now() > until || waitpid(pid, nullptr, WNOHANG) == pid) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    std::string ReadErr(const std::string& name) { return ReadText(tmp_ / name); }
};

// Another program holds the store's lock for 3 s: it read the store before the
// run ended and writes it, with a value of its own, while the run's end waits.
// The run then reads that store and adds its settings to it: both programs'
// values are there, and nothing is said.
TEST_F(StoreLockRunTest, AChangeMadeWhileTheEndWaitsIsKept) {
    int lock = HoldStoreFolder();
    std::vector<kit::RegSection> sections;
    std::string error;
    ASSERT_EQ(kit::ParseRegText(ReadText(tmp_ / "store.reg"), &sections, &error), 1) << error;
    auto held = std::chrono::steady_clock::now();
    pid_t pid = Start("1000 end\n", "err.txt");
    ASSERT_TRUE(WaitForTheEnd(pid)) << ReadErr("err.txt");
    // The run's end is at the store now: without the lock it would write it
    // at once, and the change below would then drop its settings.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (kit::RegSection& s : sections) {
        if (kit::EqualsIgnoringAsciiCase(s.name, kit::kRegSection)) {
            kit::SetRegDword(s, "KitMark", 0x2a);
        }
    }
    std::string why;
    kit::Bytes text = kit::ToBytes(kit::WriteRegText(sections, {}));
    ASSERT_EQ(kit::ReplaceFileBytes(tmp_ / "store.reg", text, &why), 1) << why;
    std::this_thread::sleep_until(held + std::chrono::seconds(3));
    close(lock);
    EXPECT_EQ(WaitWithin(pid, 60), 0) << ReadErr("err.txt");
    EXPECT_EQ(ReadErr("err.txt"), "");
    EXPECT_TRUE(StoreHas("KitMark")) << ReadText(tmp_ / "store.reg");
    EXPECT_TRUE(StoreHas("AutoSkip")) << ReadText(tmp_ / "store.reg");
}

// A lock that another program keeps (for a minute, say) holds the run's end
// for a few seconds only: the settings are written without it, one line says
// so, and the run ends in order.
TEST_F(StoreLockRunTest, ALockKeptForLongIsGivenUpWithItsLine) {
    int lock = HoldStoreFolder();
    pid_t pid = Start("1000 end\n", "err.txt");
    int status = WaitWithin(pid, 60);
    close(lock);
    EXPECT_EQ(status, 0) << ReadErr("err.txt");
    EXPECT_EQ(ReadErr("err.txt"), "tessivon: the settings store's folder " + tmp_.path() +
                                      " stayed locked for 5 s; the settings were written without "
                                      "the lock\n");
    EXPECT_TRUE(StoreHas("AutoSkip")) << ReadText(tmp_ / "store.reg");
}

// A run ends while tessivon-kit reg --update runs one after another on its
// store: every update lands, and so do the run's settings, whichever of them
// writes last.
TEST_F(StoreLockRunTest, AnEndAmongKitUpdatesKeepsEveryValue) {
    std::string tool = std::string(TESSIVON_BUILD_DIR) + "/tools/tessivon-kit";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove_all(tmp_ / "game/savedata");
        WriteStore({});
        pid_t pid = Start("1000 end\n", "err.txt");
        // Updates until the run is gone, then one more; their count in
        // tmp_/count.
        std::string loop = "i=0; while kill -0 " + std::to_string(pid) + " 2>/dev/null; do '" +
                           tool + "' reg '" + (tmp_ / "store.reg") +
                           "' --update --set K$i=dword:00000001 || exit 1; i=$((i+1)); done; '" +
                           tool + "' reg '" + (tmp_ / "store.reg") +
                           "' --update --set K$i=dword:00000001 || exit 1; echo $((i+1)) >'" +
                           (tmp_ / "count") + "'";
        pid_t kit = fork();
        if (kit == 0) {
            execl("/bin/sh", "sh", "-c", loop.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        EXPECT_EQ(WaitWithin(pid, 60), 0) << ReadErr("err.txt");
        ASSERT_EQ(WaitWithin(kit, 60), 0);
        EXPECT_EQ(ReadErr("err.txt"), "");
        int count = std::stoi(ReadText(tmp_ / "count"));
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(StoreHas("K" + std::to_string(i))) << "K" << i;
        }
        EXPECT_TRUE(StoreHas("AutoSkip")) << ReadText(tmp_ / "store.reg");
    }
}

} // namespace
