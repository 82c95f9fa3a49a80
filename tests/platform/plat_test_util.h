// Helpers of the platform tests: a temporary directory, whole files, and a
// fresh headless layer with a given environment.
#pragma once

#include "platform/plat.h"
#include "test_util.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

// The tests' temporary directory (the current directory while it lives).
using testutil::TempDir;

inline void WriteFile(const std::string& path, const std::string& data) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);
    }
}

inline std::string ReadFile(const std::string& path) {
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        return "<missing>";
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
    }
    fclose(f);
    return out;
}

// Restarts the layer headless, with only the given headless variables set
// (a null value unsets one).
inline void RestartHeadless(std::initializer_list<std::pair<const char*, const char*>> env = {}) {
    PlatShutdown();
    for (const char* name : {"TESSIVON_CLOCK", "TESSIVON_TIME", "TESSIVON_DEPTH", "TESSIVON_INPUT",
                             "TESSIVON_RUN_MS"}) {
        unsetenv(name);
    }
    setenv("TESSIVON_PLATFORM", "headless", 1);
    for (const auto& [name, value] : env) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    PlatInit();
}

// Runs fn with writes limited to limit bytes per file (root ignores
// permissions, so this is how tests make a write fail); fn's result.
template <typename Fn> auto WithFileSizeLimit(rlim_t limit, Fn fn) {
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
    auto result = fn();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    return result;
}

// Runs fn in a child process that is given `seconds` to end (a guard against
// a call that blocks for ever, never a measure of speed), its standard error
// going to the file errPath. fn's result (0..255), or -1 when the child was
// still running when the time was up.
template <typename Fn> int RunInChildWithin(unsigned seconds, const std::string& errPath, Fn fn) {
    fflush(stderr);
    pid_t child = fork();
    if (child < 0) {
        return -2;
    }
    if (child == 0) {
        int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 2) < 0) {
            _exit(200);
        }
        alarm(seconds);
        int result = fn();
        fflush(stderr);
        _exit(result);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return -2;
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}
