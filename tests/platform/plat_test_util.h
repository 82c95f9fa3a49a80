// Helpers of the platform tests: a temporary directory, whole files, and a
// fresh headless layer with a given environment.
#pragma once

#include "platform/plat.h"
#include "test_util.h"

#include <sys/resource.h>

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
