// Whole headless runs at the edges of a process: standard error a pipe that
// nobody reads, one that is full, a terminal that takes nothing, standard
// streams closed at start, and a signal that arrives while the process exits
// after an orderly end. Each run ends in order: the system file and the
// settings written, exit status 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "game_run.h"
#include "stuck_output.h"

namespace {

// Sets global variable 1000 to 7 (the system file keeps it), then idles.
constexpr const char* kIdle = "OP_VAR 1, 1000, 0, 7\n"
                              "idle: OP_NEXT_FRAME\n"
                              "OP_JUMP idle\n";

class RunEdgesTest : public gamerun::GameRunTest {
  protected:
    void SetUp() override {
        WriteChip();
        // A store without "MsgSpeed", which the game writes at its end.
        WriteStore({});
    }
    // What an orderly end leaves behind.
    void ExpectFilesWritten() {
        EXPECT_EQ(SysVar(1000), 7);
        kit::Bytes reg;
        ASSERT_EQ(kit::ReadFileBytes(tmp_ / "store.reg", &reg), 1);
        EXPECT_NE(std::string(reg.begin(), reg.end()).find("\"MsgSpeed\""), std::string::npos);
    }
    // Ends the run that Start started with SIGTERM: its exit status, as
    // WaitWithin gives it (a run still there after a minute is killed).
    int EndBySigterm(pid_t pid) {
        EXPECT_EQ(kill(pid, SIGTERM), 0);
        int status = WaitWithin(pid, 60);
        if (status == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return status;
    }
};

// Standard output and error a pipe whose reader is gone (a launcher that
// stopped reading its log, `tessivon 2>&1 | head`): each line fails with
// EPIPE and the game plays on to its end. The lines come from pictures that
// cannot be opened, at the start and after a wait.
TEST_F(RunEdgesTest, AClosedLogPipeDoesNotEndTheGame) {
    WriteGame({{"START", "OP_LOAD_FIL \"NOFIL\"\n"
                         "OP_WAIT 300\n"
                         "OP_OVERLAY_PIC 0, 0, 0, \"NOPIC\"\n" +
                             std::string(kIdle)}});
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    // The run must not inherit an ignored SIGPIPE from this process.
    struct sigaction old;
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, &old);
    std::string pipeFd = std::to_string(fds[1]);
    int status = Run("2000 end\n", "sh -c 'exec \"$@\" >&" + pipeFd + " 2>&" + pipeFd + "' sh");
    sigaction(SIGPIPE, &old, nullptr);
    close(fds[1]);
    EXPECT_EQ(status, 0);
    ExpectFilesWritten();
}

// Standard error that takes nothing (a full pipe nobody reads, a terminal
// stopped with Ctrl+S, a terminal nobody reads): the game still plays (a
// line at its start waits), and a SIGTERM still ends it in order, at once.
// Where the test then reads, the line that waited comes out in its order,
// once the game's pump finds room for it.
TEST_F(RunEdgesTest, StandardErrorThatTakesNothingDoesNotHoldTheGame) {
    WriteGame({{"START", "OP_LOAD_FIL \"NOFIL\"\n" + std::string(kIdle)}});
    struct Case {
        const char* name;
        void (*make)(stuck::StuckOutput*);
        bool readBeforeTheEnd; // the reader catches up while the game runs
    } cases[] = {
        {"a full pipe", stuck::MakeFullPipe, false},
        {"a full pipe read late", stuck::MakeFullPipe, true},
        {"a stopped terminal", stuck::MakeStoppedTerminal, false},
        {"a stopped terminal started again", stuck::MakeStoppedTerminal, true},
        {"a full terminal", stuck::MakeFullTerminal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStore({});
        std::filesystem::remove(tmp_ / "game/savedata/save00");
        std::filesystem::remove(tmp_ / "ready.png");
        stuck::StuckOutput out;
        ASSERT_NO_FATAL_FAILURE(c.make(&out));
        std::string fd = std::to_string(out.write);
        pid_t pid = Start("100 dump ready.png\n", "err.txt",
                          "env TESSIVON_RUN_MS=4000000000 sh -c 'exec \"$@\" 2>&" + fd + "' sh");
        ASSERT_GT(pid, 0);
        bool ended = false;
        bool ready = WaitForDump(pid, "ready.png", &ended);
        EXPECT_TRUE(ready) << (ended ? "the run ended early" : "no frame dumped");
        if (ready && c.readBeforeTheEnd) {
            // The line that waited comes at a pump of the running game,
            // after the filler.
            std::string got = stuck::AfterFiller(stuck::Unblock(out, 50, "NOFIL"));
            EXPECT_EQ(got.rfind("tessivon: ", 0), 0u) << got;
            EXPECT_NE(got.find("NOFIL"), std::string::npos) << got;
        }
        EXPECT_EQ(EndBySigterm(pid), 0);
        ExpectFilesWritten();
    }
}

// Started with descriptors 0, 1 and 2 closed: they are opened onto
// /dev/null before anything else, so no file or pipe of the game takes their
// numbers (a line on standard error would land in it), and the run, with a
// box on the way, ends in order.
TEST_F(RunEdgesTest, ClosedStandardStreamsAreOpenedOntoDevNull) {
    WriteGame({{"START", "OP_LOAD_FIL \"NOFIL\"\n" + std::string(kIdle)}});
    pid_t pid = Start("100 dump ready.png\n", "err.txt",
                      "env TESSIVON_RUN_MS=4000000000 sh -c 'exec \"$@\" <&- >&- 2>&-' sh");
    ASSERT_GT(pid, 0);
    bool ended = false;
    ASSERT_TRUE(WaitForDump(pid, "ready.png", &ended))
        << (ended ? "the run ended early" : "no frame dumped");
    for (int fd = 0; fd <= 2; ++fd) {
        std::error_code ec;
        std::filesystem::path target = std::filesystem::read_symlink(
            "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec);
        EXPECT_EQ(target, "/dev/null") << "descriptor " << fd << ": " << ec.message();
    }
    EXPECT_EQ(EndBySigterm(pid), 0);
    ExpectFilesWritten();
}

// A quit signal that arrives as the process exits, after the orderly end
// wrote its files and decided the status (sent by the run itself through
// TESSIVON_EXIT_SIGNAL, as nothing outside could time it), changes nothing:
// the status stays 0 and is not "killed by signal".
TEST_F(RunEdgesTest, ASignalDuringTheExitLeavesTheStatus) {
    WriteGame({{"START", kIdle}});
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        WriteStore({});
        std::filesystem::remove(tmp_ / "game/savedata/save00");
        EXPECT_EQ(Run("500 end\n", "env TESSIVON_EXIT_SIGNAL=" + std::to_string(sig)), 0) << err_;
        ExpectFilesWritten();
    }
}

// A user who insists, with a second SIGINT or SIGTERM right after the end
// put the settings store in place (both sent by the run itself through
// TESSIVON_STORE_SIGNAL, as nothing outside could time them): the signals
// are held from that moment, and the run still exits 0, not by the signal.
TEST_F(RunEdgesTest, SignalsRightAfterTheStoreIsInPlaceLeaveTheStatus) {
    WriteGame({{"START", kIdle}});
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        WriteStore({});
        std::filesystem::remove(tmp_ / "game/savedata/save00");
        EXPECT_EQ(Run("500 end\n", "env TESSIVON_STORE_SIGNAL=" + std::to_string(sig)), 0) << err_;
        ExpectFilesWritten();
    }
}

} // namespace
