/*
 * Tests the single-instance claim: the first process to claim a name holds it, a claim of the same
 * name from another process fails and queues a raise message for the holder, and a release frees
 * the name. ClaimInChild forks so each claim comes from a separate process, as a second start
 * would. Each test restarts the headless platform after setting or unsetting XDG_RUNTIME_DIR,
 * which decides where the lock and socket files go.
 */
#include "platform/plat_instance.h"
#include "platform/plat_window.h"
#include "plat_test_util.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Claims in a child process, as a second start of the program would; its result.
int ClaimInChild(const char* name) {
    pid_t pid = fork();
    if (pid == 0) {
        // _exit skips the parent's atexit handlers and stdio flushing in the forked copy; any
        // result other than 1 becomes 0.
        _exit(PlatClaimSingleInstance(name) == 1 ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 when the child did not exit normally, such as when killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(PlatInstance, SecondStartRaisesTheFirst) {
    TempDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    RestartHeadless();
    ASSERT_EQ(PlatClaimSingleInstance("tessivon"), 1);
    EXPECT_EQ(PlatClaimSingleInstance("tessivon"), 1); // the holder asking again
    PlatMsg m;
    // The holder's own repeated claim queues no raise.
    EXPECT_EQ(PlatPeekMessage(&m), 0);

    EXPECT_EQ(ClaimInChild("tessivon"), 0);
    ASSERT_EQ(PlatPeekMessage(&m), 1);
    EXPECT_EQ(m.type, PMSG_RAISE);
    EXPECT_EQ(PlatPeekMessage(&m), 0);

    // Another name is another program.
    EXPECT_EQ(ClaimInChild("other game"), 1);

    PlatReleaseSingleInstance();
    // The release removes the socket but keeps the lock file, yet the name is free again.
    EXPECT_FALSE(std::filesystem::exists(runtime / "tessivon.sock"));
    EXPECT_TRUE(std::filesystem::exists(runtime / "tessivon.lock"));
    EXPECT_EQ(ClaimInChild("tessivon"), 1);
    PlatShutdown();
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(PlatInstance, FallsBackToAPrivateTmpDirectory) {
    unsetenv("XDG_RUNTIME_DIR");
    RestartHeadless();
    std::string name = "tessivon-test-" + std::to_string(getpid());
    ASSERT_EQ(PlatClaimSingleInstance(name.c_str()), 1);
    std::string dir = "/tmp/tessivon-" + std::to_string(getuid());
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + name + ".lock"));
    // The fallback folder must be reachable by its owner only.
    EXPECT_EQ(std::filesystem::status(dir).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(ClaimInChild(name.c_str()), 0);
    PlatReleaseSingleInstance();
    // The release leaves the lock file behind, so it is removed by hand.
    std::filesystem::remove(dir + "/" + name + ".lock");
    PlatShutdown();
}
