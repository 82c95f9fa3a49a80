#include "platform/plat_stderr.h"
#include "plat_test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

// Standard error pointed at a descriptor that takes nothing, and back.
class PlatStderr : public testing::Test {
  protected:
    void SetUp() override { saved_ = dup(STDERR_FILENO); }
    void TearDown() override {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        for (int fd : {write_, read_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

  public:
    // The ways of taking nothing (the cases' table names them).

    // Writes filler into write_ until it takes no more.
    void FillUp() {
        int flags = fcntl(write_, F_GETFL);
        fcntl(write_, F_SETFL, flags | O_NONBLOCK);
        std::string filler(4096, 'x');
        while (write(write_, filler.data(), filler.size()) > 0) {
        }
        fcntl(write_, F_SETFL, flags);
    }
    void MakeFullPipe() {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        read_ = fds[0];
        write_ = fds[1];
        FillUp();
    }
    void MakeFullSocket() {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        read_ = fds[0];
        write_ = fds[1];
        FillUp();
    }
    // A pseudo-terminal whose output is stopped, as Ctrl+S stops it.
    void MakeStoppedTerminal() {
        read_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(read_, 0);
        ASSERT_EQ(grantpt(read_), 0);
        ASSERT_EQ(unlockpt(read_), 0);
        write_ = open(ptsname(read_), O_RDWR | O_NOCTTY);
        ASSERT_GE(write_, 0);
        struct termios raw;
        ASSERT_EQ(tcgetattr(write_, &raw), 0);
        cfmakeraw(&raw);
        ASSERT_EQ(tcsetattr(write_, TCSANOW, &raw), 0);
        ASSERT_EQ(tcflow(write_, TCOOFF), 0);
    }
    // The descriptor takes bytes again: the filler read, or the terminal
    // started (Ctrl+Q).
    std::string Unblock() {
        if (isatty(write_)) {
            tcflow(write_, TCOON);
        }
        return ReadAll();
    }
    // All that read_ holds now.
    std::string ReadAll() {
        std::string got;
        char buf[4096];
        struct pollfd in = {read_, POLLIN, 0};
        while (poll(&in, 1, 50) > 0 && (in.revents & POLLIN)) {
            ssize_t n = read(read_, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            got.append(buf, size_t(n));
        }
        return got;
    }
    // The text after the filler.
    static std::string AfterFiller(const std::string& got) {
        size_t at = got.find_first_not_of('x');
        return at == std::string::npos ? std::string() : got.substr(at);
    }

    int saved_ = -1;
    int write_ = -1;
    int read_ = -1;
};

// A pipe, a socket or a terminal that takes nothing: the lines return at
// once and wait; once the reader catches up, the next try writes them in
// their order.
TEST_F(PlatStderr, LinesWaitInOrderWhileStandardErrorTakesNothing) {
    struct Case {
        const char* name;
        void (PlatStderr::*make)();
    } cases[] = {
        {"a full pipe", &PlatStderr::MakeFullPipe},
        {"a full socket", &PlatStderr::MakeFullSocket},
        {"a stopped terminal", &PlatStderr::MakeStoppedTerminal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE((this->*c.make)());
        ASSERT_EQ(dup2(write_, STDERR_FILENO), STDERR_FILENO);
        PlatWriteErr("tessivon: one\n");
        PlatPrintErr("tessivon: %s %d\n", "two", 2);
        std::string early = Unblock();
        EXPECT_EQ(AfterFiller(early), "");
        PlatRetryErr();
        EXPECT_EQ(AfterFiller(early + ReadAll()), "tessivon: one\ntessivon: two 2\n");
        // Nothing waits any more: the next line goes at once.
        PlatWriteErr("tessivon: three\n");
        EXPECT_EQ(ReadAll(), "tessivon: three\n");
        dup2(saved_, STDERR_FILENO);
        close(write_);
        close(read_);
        write_ = read_ = -1;
    }
}

// Lines past the queue's room are dropped; once the queue has gone, one line
// says how many.
TEST_F(PlatStderr, LinesPastTheQueuesRoomAreDroppedAndCounted) {
    ASSERT_NO_FATAL_FAILURE(MakeFullPipe());
    ASSERT_EQ(dup2(write_, STDERR_FILENO), STDERR_FILENO);
    constexpr int kKept = 16;
    constexpr int kDropped = 5;
    const size_t lineSize = kErrQueueBytes / kKept;
    std::string want;
    for (int i = 0; i < kKept + kDropped; ++i) {
        std::string line = "tessivon: " + std::to_string(i) + " ";
        line += std::string(lineSize - line.size() - 1, 'y') + "\n";
        PlatWriteErr(line);
        if (i < kKept) {
            want += line;
        }
    }
    std::string got = Unblock();
    PlatRetryErr();
    got += ReadAll();
    EXPECT_EQ(AfterFiller(got),
              want + "tessivon: standard error took nothing for a while; 5 lines were dropped\n");
}

// A pipe whose reader is gone swallows the line (no signal ends the
// program, nothing waits): the next line, to a file, comes alone.
TEST_F(PlatStderr, APipeWithoutAReaderSwallowsTheLine) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    write_ = fds[1];
    ASSERT_EQ(dup2(write_, STDERR_FILENO), STDERR_FILENO);
    PlatWriteErr("tessivon: lost\n");
    TempDir tmp;
    int file = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(dup2(file, STDERR_FILENO), STDERR_FILENO);
    close(file);
    PlatWriteErr("tessivon: kept\n");
    EXPECT_EQ(ReadFile("err.txt"), "tessivon: kept\n");
}

} // namespace
