// The lock on a written file's folder under which the settings store is read,
// changed and written (by the engine's end and by tessivon-kit reg), and the
// store's change that holds it from the read to the write.
#include "platform/plat_file.h"
#include "platform/plat_store.h"
#include "plat_test_util.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

const char kStore[] = "REGEDIT4\r\n"
                      "\r\n"
                      "[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\r\n"
                      "\"InstallType\"=dword:00000002\r\n";

// A descriptor of the folder that holds its flock, as another program holds
// it (a descriptor of its own: flock counts each open apart); -1 when the
// folder is locked already.
int TakeFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Drops the process to nobody's ids, whom permissions bind (the tests run as
// the super user, who may open any folder). False when that fails.
bool BecomeOrdinaryUser() {
    return geteuid() != 0 || (setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 &&
                              setresuid(65534, 65534, 65534) == 0);
}

} // namespace

// The lock is on the folder of the file a write lands on: the path's own
// folder, or, through a link, that of the file the link names. While it is
// held nobody else gets it; once let go, anybody does.
TEST(PlatLockWriteFolder, LocksTheFolderTheWriteLandsIn) {
    TempDir t;
    ASSERT_TRUE(std::filesystem::create_directories(t / "cfg"));
    ASSERT_TRUE(std::filesystem::create_directories(t / "dotfiles"));
    WriteFile(t / "dotfiles/tessivon.reg", kStore);
    std::filesystem::create_symlink("../dotfiles/tessivon.reg", t / "cfg/link.reg");
    struct Case {
        const char* path;   // under t
        const char* locked; // the folder the lock is on
        const char* free;   // a folder that stays free
    } cases[] = {
        {"cfg/new.reg", "cfg", "dotfiles"},
        {"dotfiles/tessivon.reg", "dotfiles", "cfg"},
        {"cfg/link.reg", "dotfiles", "cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why = "untouched";
        int lock = PlatLockWriteFolder((t / c.path).c_str(), 0, &why);
        ASSERT_GE(lock, 0) << why;
        EXPECT_EQ(why, "untouched");
        EXPECT_EQ(TakeFolder(t / c.locked), -1);
        int other = TakeFolder(t / c.free);
        EXPECT_GE(other, 0);
        close(other);
        close(lock);
        other = TakeFolder(t / c.locked);
        EXPECT_GE(other, 0);
        close(other);
    }
}

// A bounded wait gives up once its time is over, the holder still there, and
// says for how long it waited; a holder that lets go during the wait, or one
// waited for without a bound, gives the lock to the waiter.
TEST(PlatLockWriteFolder, WaitsForAHolderABoundedTime) {
    TempDir t;
    std::string file = t / "tessivon.reg";
    int holder = TakeFolder(t.path());
    ASSERT_GE(holder, 0);
    std::string why;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PlatLockWriteFolder(file.c_str(), 200, &why), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(why, t.path() + " stayed locked for 200 ms");
    EXPECT_EQ(PlatLockWriteFolder(file.c_str(), 0, &why), -1);
    EXPECT_EQ(why, t.path() + " stayed locked for 0 s");

    for (int wait : {5000, -1}) {
        SCOPED_TRACE(wait);
        std::thread letGo([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            close(holder);
        });
        int lock = PlatLockWriteFolder(file.c_str(), wait, &why);
        letGo.join();
        EXPECT_GE(lock, 0) << why;
        holder = TakeFolder(t.path()); // the waiter has it
        EXPECT_EQ(holder, -1);
        close(lock);
        holder = TakeFolder(t.path());
        ASSERT_GE(holder, 0);
    }
    close(holder);
}

// A folder the user may write and search but not read cannot be opened to
// be locked: the lock is not held, and the reason says so at once (no wait).
TEST(PlatLockWriteFolder, AFolderTheUserCannotReadIsNamed) {
    TempDir t;
    ASSERT_EQ(chmod(t.path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir((t / "cfg").c_str(), 0333), 0);
    ASSERT_EQ(chmod((t / "cfg").c_str(), 0333), 0);
    int result = RunInChildWithin(60, t / "why.txt", [&] {
        if (!BecomeOrdinaryUser()) {
            return 3;
        }
        std::string why;
        int lock = PlatLockWriteFolder((t / "cfg/tessivon.reg").c_str(), -1, &why);
        fputs(why.c_str(), stderr);
        return lock < 0 ? 0 : 1;
    });
    ASSERT_NE(result, 3) << "cannot run as an ordinary user";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(t / "why.txt"), t / "cfg" + " cannot be locked: " + strerror(EACCES));
}

// A key opened to be changed holds the store's lock from the read to the
// write: another program's change waits for it, and so starts from the
// changed store. A key opened only to read takes no lock.
TEST(PlatStoreToChange, HoldsTheLockFromTheReadToTheWrite) {
    TempDir t;
    std::string path = t / "tessivon.reg";
    WriteFile(path, kStore);
    setenv("TESSIVON_REGISTRY", path.c_str(), 1);
    PlatStoreKey* reading = PlatOpenStoreKey("Vorn", "tessivon");
    ASSERT_NE(reading, nullptr);
    int other = TakeFolder(t.path());
    EXPECT_GE(other, 0);
    close(other);
    PlatCloseStoreKey(reading);

    PlatStoreKey* key = PlatOpenStoreKeyToChange("Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(TakeFolder(t.path()), -1);
    PlatSetStoreString(key, "FontName", "IPAGothic");
    EXPECT_EQ(TakeFolder(t.path()), -1);
    EXPECT_EQ(PlatCloseStoreKey(key), 1);
    other = TakeFolder(t.path());
    EXPECT_GE(other, 0);
    close(other);
    EXPECT_NE(ReadFile(path).find("\"FontName\"=\"IPAGothic\""), std::string::npos);

    // No store: nothing to change, and no lock kept.
    std::filesystem::remove(path);
    EXPECT_EQ(PlatOpenStoreKeyToChange("Vorn", "tessivon"), nullptr);
    other = TakeFolder(t.path());
    EXPECT_GE(other, 0);
    close(other);
    unsetenv("TESSIVON_REGISTRY");
}

// In a folder the user may write and search but not read, the store is
// changed without the lock; the write says so in one line, and a store left
// as it is (read-only) says only that.
TEST(PlatStoreToChange, AFolderThatCannotBeLockedIsSaidOnce) {
    TempDir t;
    ASSERT_EQ(chmod(t.path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir((t / "cfg").c_str(), 0777), 0);
    std::string path = t / "cfg/tessivon.reg";
    struct Case {
        mode_t mode;
        std::string line;
        bool written;
    } cases[] = {
        {0666,
         "tessivon: the settings store's folder " + t / "cfg" + " cannot be locked: " +
             strerror(EACCES) + "; the settings were written without the lock\n",
         true},
        {0444, "tessivon: the settings were not written: " + path + " is read-only\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(chmod((t / "cfg").c_str(), 0777), 0);
        std::filesystem::remove(path);
        WriteFile(path, kStore);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        ASSERT_EQ(chmod((t / "cfg").c_str(), 0333), 0);
        setenv("TESSIVON_REGISTRY", path.c_str(), 1);
        int result = RunInChildWithin(60, t / "err.txt", [&] {
            if (!BecomeOrdinaryUser()) {
                return 3;
            }
            PlatStoreKey* key = PlatOpenStoreKeyToChange("Vorn", "tessivon");
            if (key == nullptr) {
                return 4;
            }
            PlatSetStoreString(key, "FontName", "IPAGothic");
            return PlatCloseStoreKey(key);
        });
        unsetenv("TESSIVON_REGISTRY");
        ASSERT_NE(result, 3) << "cannot run as an ordinary user";
        EXPECT_EQ(result, c.written ? 1 : 0);
        EXPECT_EQ(ReadFile(t / "err.txt"), c.line);
        EXPECT_EQ(ReadFile(path).find("IPAGothic") != std::string::npos, c.written);
    }
}
