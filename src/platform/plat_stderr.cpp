#include "platform/plat_stderr.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace {

// How the bytes of a line get to standard error without waiting.
enum ErrRoute {
    ERR_ROUTE_GONE,   // standard error is closed: the bytes are let go
    ERR_ROUTE_PLAIN,  // a write that never waits (a regular file, or our own descriptor)
    ERR_ROUTE_SOCKET, // a send that does not wait
    ERR_ROUTE_POLLED, // no descriptor of our own: written only when a poll says it takes bytes
};

// What one try at writing did.
enum ErrTry {
    ERR_TRY_WROTE, // some bytes went (maybe fewer than asked)
    ERR_TRY_WAIT,  // standard error takes nothing now
    ERR_TRY_GONE,  // standard error is gone for good: the bytes are let go
};

struct ErrOut {
    std::mutex lock;
    std::deque<std::string> waiting; // in order; the front may be partly written
    size_t frontDone;                // bytes of the front already written
    size_t waitingBytes;
    unsigned long long dropped; // lines dropped since the count was last said
    std::atomic<int> pending;   // lines wait, or a count is still to be said
    // The pipe or terminal standard error was last found to be, and a
    // descriptor of it opened not to wait (-1 when none could be opened).
    dev_t dev;
    ino_t ino;
    int fd = -1;
};

void WaitForErrAtExit();

// Made on first use and never destroyed: a line said during the exit, after
// the static objects are gone, still finds it.
ErrOut& Out() {
    static ErrOut* out = [] {
        ErrOut* made = new ErrOut();
        atexit(WaitForErrAtExit);
        return made;
    }();
    return *out;
}

// Where the next bytes go, found afresh at every try: descriptor 2 may have
// been pointed elsewhere since (a caller that captures standard error).
ErrRoute FindRoute(ErrOut& out, int* fd) {
    struct stat st;
    *fd = STDERR_FILENO;
    if (fstat(STDERR_FILENO, &st) != 0) {
        return ERR_ROUTE_GONE;
    }
    if (S_ISSOCK(st.st_mode)) {
        return ERR_ROUTE_SOCKET;
    }
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) {
        return ERR_ROUTE_PLAIN; // a file's write does not wait for a reader
    }
    // A pipe or a terminal: a descriptor of our own that does not wait, so
    // that the one shared with the parent (and its other children) keeps its
    // flags.
    if (out.fd < 0 || st.st_dev != out.dev || st.st_ino != out.ino) {
        if (out.fd >= 0) {
            close(out.fd);
        }
        out.dev = st.st_dev;
        out.ino = st.st_ino;
        out.fd = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        // Never one of the standard numbers, which a closed stream leaves free.
        if (out.fd >= 0 && out.fd <= STDERR_FILENO) {
            int moved = fcntl(out.fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
            close(out.fd);
            out.fd = moved;
        }
    }
    if (out.fd >= 0) {
        *fd = out.fd;
        return ERR_ROUTE_PLAIN;
    }
    return ERR_ROUTE_POLLED;
}

// write, without the SIGPIPE that a pipe without a reader raises (ignored
// while the layer runs, but not before it starts or after it ends): it is
// held back in this thread and, when the write raised it, taken.
ssize_t WriteWithoutSigpipe(int fd, const char* p, size_t n) {
    sigset_t pipeSet, old, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    sigpending(&pending);
    bool before = sigismember(&pending, SIGPIPE);
    ssize_t r = write(fd, p, n);
    int error = errno;
    if (r < 0 && error == EPIPE && !before) {
        struct timespec none = {0, 0};
        while (sigtimedwait(&pipeSet, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = error;
    return r;
}

ErrTry TryWriteOnce(ErrRoute route, int fd, const char* p, size_t n, size_t* wrote) {
    if (route == ERR_ROUTE_GONE) {
        return ERR_TRY_GONE;
    }
    if (route == ERR_ROUTE_POLLED) {
        struct pollfd ready = {fd, POLLOUT, 0};
        if (poll(&ready, 1, 0) < 0) {
            return ERR_TRY_WAIT;
        }
        if (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) {
            return ERR_TRY_GONE; // no reader, or a hung-up terminal
        }
        if (!(ready.revents & POLLOUT)) {
            return ERR_TRY_WAIT;
        }
    }
    ssize_t r = route == ERR_ROUTE_SOCKET ? send(fd, p, n, MSG_DONTWAIT | MSG_NOSIGNAL)
                                          : WriteWithoutSigpipe(fd, p, n);
    if (r > 0) {
        *wrote = size_t(r);
        return ERR_TRY_WROTE;
    }
    if (r == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return ERR_TRY_WAIT;
    }
    return ERR_TRY_GONE; // EPIPE, EIO, a full disk: the line goes nowhere, as it would have
}

// Writes what standard error takes of p now (*wrote bytes), without waiting.
ErrTry TryWrite(ErrOut& out, const char* p, size_t n, size_t* wrote) {
    int fd = -1;
    ErrRoute route = FindRoute(out, &fd);
    ErrTry t = TryWriteOnce(route, fd, p, n, wrote);
    if (t == ERR_TRY_GONE && fd == out.fd) {
        // Our descriptor may be of a terminal that went, with a new one
        // under the same name now on descriptor 2: open afresh, once.
        close(out.fd);
        out.fd = -1;
        route = FindRoute(out, &fd);
        t = TryWriteOnce(route, fd, p, n, wrote);
    }
    return t;
}

// Writes the queued lines in order until standard error takes no more; once
// the queue is empty, the count of dropped lines goes the same way.
void Drain(ErrOut& out) {
    for (;;) {
        while (!out.waiting.empty()) {
            const std::string& front = out.waiting.front();
            size_t wrote = 0;
            ErrTry t =
                TryWrite(out, front.data() + out.frontDone, front.size() - out.frontDone, &wrote);
            if (t == ERR_TRY_WAIT) {
                out.pending = 1;
                return;
            }
            if (t == ERR_TRY_WROTE) {
                out.frontDone += wrote;
                if (out.frontDone < front.size()) {
                    continue;
                }
            }
            out.waitingBytes -= front.size();
            out.waiting.pop_front();
            out.frontDone = 0;
        }
        if (out.dropped == 0) {
            out.pending = 0;
            return;
        }
        char line[128];
        snprintf(line, sizeof line,
                 "tessivon: standard error took nothing for a while; %llu lines were dropped\n",
                 out.dropped);
        out.dropped = 0;
        out.waiting.emplace_back(line);
        out.waitingBytes += out.waiting.back().size();
    }
}

// The lines in text, for the count of dropped ones.
unsigned long long CountLines(const std::string& text) {
    size_t n = size_t(std::count(text.begin(), text.end(), '\n'));
    return n > 0 ? n : 1;
}

// Registered with atexit on first use: lines still queued get a short,
// bounded time to go.
void WaitForErrAtExit() {
    ErrOut& out = Out();
    std::lock_guard<std::mutex> hold(out.lock);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kErrExitWaitMs);
    for (;;) {
        Drain(out);
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        end - std::chrono::steady_clock::now())
                        .count();
        int fd = -1;
        if (!out.pending || left <= 0 || FindRoute(out, &fd) == ERR_ROUTE_GONE) {
            return;
        }
        struct pollfd ready = {fd, POLLOUT, 0};
        if (poll(&ready, 1, int(left)) == 0) {
            return;
        }
    }
}

} // namespace

void PlatWriteErr(const std::string& text) {
    if (text.empty()) {
        return;
    }
    ErrOut& out = Out();
    std::lock_guard<std::mutex> hold(out.lock);
    Drain(out);
    // With nothing waiting the line goes now, and only what standard error
    // did not take of it waits, however long the line.
    if (out.waiting.empty() || out.waitingBytes + text.size() <= kErrQueueBytes) {
        out.waiting.push_back(text);
        out.waitingBytes += text.size();
        Drain(out);
    } else {
        out.dropped += CountLines(text);
        out.pending = 1;
    }
}

void PlatPrintErr(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int size = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (size > 0) {
        text.resize(size_t(size));
        vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    PlatWriteErr(text);
}

void PlatRetryErr() {
    ErrOut& out = Out();
    if (!out.pending) {
        return;
    }
    std::lock_guard<std::mutex> hold(out.lock);
    Drain(out);
}
