// Descriptors that take no more bytes, for tests of standard error that takes
// nothing: a full pipe nobody reads, a full socket, a terminal stopped as
// Ctrl+S stops it, a terminal nobody reads.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace stuck {

// A writer's end that takes nothing, and the reader's end (nobody reads it
// until the test does; not passed on to a program the test starts). Both
// closed with the object.
struct StuckOutput {
    int write = -1;
    int read = -1;
    StuckOutput() = default;
    StuckOutput(const StuckOutput&) = delete;
    StuckOutput& operator=(const StuckOutput&) = delete;
    ~StuckOutput() {
        for (int fd : {write, read}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
};

// Writes filler ('x') into fd until it takes no more (the descriptor made not
// to wait meanwhile, and made to wait again after).
inline void FillUp(int fd) {
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    std::string filler(4096, 'x');
    while (write(fd, filler.data(), filler.size()) > 0) {
    }
    fcntl(fd, F_SETFL, flags);
}

inline void MakeFullPipe(StuckOutput* out) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, 0), 0);
    out->read = fds[0];
    out->write = fds[1];
    fcntl(out->read, F_SETFD, FD_CLOEXEC);
    FillUp(out->write);
}

inline void MakeFullSocket(StuckOutput* out) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    out->read = fds[0];
    out->write = fds[1];
    fcntl(out->read, F_SETFD, FD_CLOEXEC);
    FillUp(out->write);
}

// A pseudo-terminal, raw (no echo, no line editing); out->read its master.
inline void OpenTerminal(StuckOutput* out) {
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
inline void MakeStoppedTerminal(StuckOutput* out) {
    ASSERT_NO_FATAL_FAILURE(OpenTerminal(out));
    ASSERT_EQ(tcflow(out->write, TCOOFF), 0);
}

// A terminal whose reader never reads, full. The terminal moves bytes on to
// its reader's side a moment after they are written, so it may take a few
// more bytes later: full for a program that keeps writing, not for one line.
inline void MakeFullTerminal(StuckOutput* out) {
    ASSERT_NO_FATAL_FAILURE(OpenTerminal(out));
    FillUp(out->write);
}

// Lets out take bytes again (a stopped terminal started, as Ctrl+Q starts
// it) and reads what it holds until nothing more comes for waitMs; with
// until, reading goes on (at most 60 s, a guard against a hang) until the
// text holds until.
inline std::string Unblock(const StuckOutput& out, int waitMs = 50,
                           const std::string& until = std::string()) {
    if (isatty(out.write)) {
        tcflow(out.write, TCOON);
    }
    std::string got;
    char buf[4096];
    for (int waited = 0; waited < 60000; waited += waitMs) {
        struct pollfd in = {out.read, POLLIN, 0};
        if (poll(&in, 1, waitMs) > 0 && (in.revents & POLLIN)) {
            ssize_t n = read(out.read, buf, sizeof buf);
            if (n <= 0) {
                break;
            }
            got.append(buf, size_t(n));
            waited = 0;
        } else if (until.empty() || got.find(until) != std::string::npos) {
            break;
        }
    }
    return got;
}

// The text after the filler.
inline std::string AfterFiller(const std::string& got) {
    size_t at = got.find_first_not_of('x');
    return at == std::string::npos ? std::string() : got.substr(at);
}

} // namespace stuck
