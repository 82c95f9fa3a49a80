// Whole headless runs at the edges of a process: standard error a pipe that
// nobody reads, one that is full, a terminal that takes nothing, standard
// streams closed at start, and a signal that arrives while the process exits
// after an orderly end. Each run ends in order: the system file and the
// settings written, exit status 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "game_run.h"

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

// A descriptor that takes no more bytes, with whatever keeps it so; closed
// with the object.
struct StuckOutput {
    int write = -1; // what the run gets as standard error
    int read = -1;  // the reader's end (nobody reads it until the test does)
    ~StuckOutput() {
        for (int fd : {write, read}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
};

// Writes filler into fd until it takes no more (the descriptor made not to
// wait meanwhile, and made to wait again after).
void FillUp(int fd) {
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    std::string filler(4096, 'x');
    while (write(fd, filler.data(), filler.size()) > 0) {
    }
    fcntl(fd, F_SETFL, flags);
}

// A pipe whose reader reads nothing, full.
void MakeFullPipe(StuckOutput* out) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    out->read = fds[0];
    out->write = fds[1];
    fcntl(out->read, F_SETFD, FD_CLOEXEC);
    FillUp(out->write);
}

// A pseudo-terminal, raw (no echo, no line editing); out->read its master.
void OpenTerminal(StuckOutput* out) {
    out->read = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(out->read, 0);
    fcntl(out->read, F_SETFD, FD_CLOEXEC);
    ASSERT_EQ(grantpt(out->read), 0);
    ASSERT_EQ(unlockpt(out->read), 0);
    out->write = open(ptsname(out->read), O_RDWR | O_NOCTTY);
    ASSERT_GE(out->write, 0);
    struct termios raw;
    ASSERT_EQ(tcgetattr(out->write, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(out->write, TCSANOW, &raw), 0);
}

// A terminal whose output is stopped, as Ctrl+S stops it.
void MakeStoppedTerminal(StuckOutput* out) {
    ASSERT_NO_FATAL_FAILURE(OpenTerminal(out));
    ASSERT_EQ(tcflow(out->write, TCOOFF), 0);
}

// A terminal whose reader never reads, full.
void MakeFullTerminal(StuckOutput* out) {
    ASSERT_NO_FATAL_FAILURE(OpenTerminal(out));
    FillUp(out->write);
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
        void (*make)(StuckOutput*);
        bool readBeforeTheEnd; // the reader catches up while the game runs
    } cases[] = {
        {"a full pipe", MakeFullPipe, false},
        {"a full pipe read late", MakeFullPipe, true},
        {"a stopped terminal", MakeStoppedTerminal, false},
        {"a stopped terminal started again", MakeStoppedTerminal, true},
        {"a full terminal", MakeFullTerminal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteStore({});
        std::filesystem::remove(tmp_ / "game/savedata/save00");
        std::filesystem::remove(tmp_ / "ready.png");
        StuckOutput out;
        ASSERT_NO_FATAL_FAILURE(c.make(&out));
        std::string fd = std::to_string(out.write);
        pid_t pid = Start("100 dump ready.png\n", "err.txt",
                          "env TESSIVON_RUN_MS=4000000000 sh -c 'exec \"$@\" 2>&" + fd + "' sh");
        ASSERT_GT(pid, 0);
        bool ended = false;
        bool ready = WaitForDump(pid, "ready.png", &ended);
        EXPECT_TRUE(ready) << (ended ? "the run ended early" : "no frame dumped");
        if (ready && c.readBeforeTheEnd) {
            // Ctrl+Q for a stopped terminal; then all there is is read until
            // the line that waited shows, after the filler: it comes at a
            // pump of the running game.
            if (isatty(out.write)) {
                tcflow(out.write, TCOON);
            }
            std::string got;
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (got.find("NOFIL") == std::string::npos &&
                   std::chrono::steady_clock::now() < until) {
                struct pollfd in = {out.read, POLLIN, 0};
                char buf[4096];
                if (poll(&in, 1, 100) > 0) {
                    ssize_t n = read(out.read, buf, sizeof buf);
                    got.append(buf, size_t(n > 0 ? n : 0));
                }
            }
            size_t at = got.find("tessivon: ");
            ASSERT_NE(at, std::string::npos);
            EXPECT_EQ(got.find_first_not_of('x'), at);
            EXPECT_NE(got.find("NOFIL", at), std::string::npos);
        }
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        int status = WaitWithin(pid, 60);
        if (status == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        EXPECT_EQ(status, 0);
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
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = WaitWithin(pid, 60);
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(status, 0);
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
