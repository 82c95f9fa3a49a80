// Real sdl runs under a virtual X server (Xvfb) for the platform tests:
// finding programs, starting processes with a chosen environment, waiting for
// them with a deadline, and an X server of the test's own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern "C" char** environ;

namespace xvfb {

inline std::string FindProgram(const char* name) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t begin = 0; begin <= dirs.size();) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        std::string candidate = dirs.substr(begin, end - begin) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        begin = end + 1;
    }
    return "";
}

// Starts program with args and env (stdout and stderr to out, or /dev/null;
// with closedOutput, descriptors 1 and 2 closed instead); keepFd stays open
// in the child. The child's pid, or -1.
inline pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env, const std::string& out, int keepFd = -1,
                   const std::string& dir = "", bool closedOutput = false) {
    std::vector<std::string> argStore = args, envStore = env;
    std::vector<char*> argv, envp;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string& a : argStore) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    for (std::string& e : envStore) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string target = out.empty() ? "/dev/null" : out;
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (fd < 0 || in < 0) {
            _exit(126);
        }
        dup2(in, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        if (closedOutput) {
            close(1);
            close(2);
        }
        if (keepFd >= 0) {
            fcntl(keepFd, F_SETFD, 0);
        }
        if (!dir.empty() && chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// waitpid with a deadline: 1 with *status when the child ended, 0 if not.
inline int WaitUntil(pid_t pid, int* status, std::chrono::steady_clock::duration limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) {
            return 1;
        }
        if (r < 0) {
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// The top-level windows called title on display (xwininfo's listing of the
// root's children), or -1 when xwininfo cannot be run.
inline int CountWindows(const std::string& xwininfo, const std::string& display,
                        const std::string& title) {
    std::string command = xwininfo + " -display " + display + " -root -children 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) {
        return -1;
    }
    int count = 0;
    char line[512];
    std::string quoted = "\"" + title + "\"";
    while (fgets(line, sizeof line, p)) {
        if (strstr(line, quoted.c_str())) {
            ++count;
        }
    }
    pclose(p);
    return count;
}

// The X server of the running test (for a test's own last-resort handlers).
inline pid_t gXvfbPid = -1;

// The root window's size of our own X server: a display that answers with
// another size is somebody else's.
constexpr int kRootWidth = 1032, kRootHeight = 776;
constexpr int kDisplayTries = 4;
constexpr int kStartTries = 3; // starts of the engine that did not reach the display

// An X server of our own on a free display; stopped with the fixture.
struct VirtualDisplay {
    pid_t pid = -1;
    std::string name; // ":N"

    // Starts Xvfb until one answers as ours. Where another X server holds a
    // display's abstract socket (a network namespace shared with other
    // machines' tests), a new server may start on that number anyway, and
    // clients would reach the other one; -nopn makes it move on to the next
    // number instead, and the root size check catches whatever slips by.
    // -noreset: by default the server resets when its last client leaves,
    // and a client connecting just then (the engine, after a xwininfo call
    // of the test) is turned away.
    int Start(const std::string& xvfb, const std::string& xwininfo, std::string* why) {
        for (int attempt = 0; attempt < kDisplayTries; ++attempt) {
            if (StartOnce(xvfb, why) && IsOurs(xwininfo)) {
                return 1;
            }
            *why = name.empty() ? *why : "display " + name + " is not the X server started here";
            Stop();
        }
        return 0;
    }

    int StartOnce(const std::string& xvfb, std::string* why) {
        name.clear();
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            *why = "no pipe";
            return 0;
        }
        std::string screen = std::to_string(kRootWidth) + "x" + std::to_string(kRootHeight) + "x24";
        pid = Spawn(xvfb,
                    {"-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                     "tcp", "-nopn", "-noreset"},
                    {"PATH=/usr/bin:/bin"}, "", fds[1]);
        close(fds[1]);
        std::string number;
        struct pollfd p = {fds[0], POLLIN, 0};
        while (poll(&p, 1, 20000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') {
                break;
            }
            number += c;
        }
        close(fds[0]);
        if (pid < 0 || number.empty()) {
            *why = "Xvfb did not start";
            return 0;
        }
        name = ":" + number;
        gXvfbPid = pid;
        return 1;
    }

    // 1 when the display answers with our root window's size.
    int IsOurs(const std::string& xwininfo) {
        std::string command = xwininfo + " -display " + name + " -root 2>&1";
        FILE* p = popen(command.c_str(), "r");
        if (!p) {
            return 0;
        }
        int width = 0, height = 0;
        char line[512];
        while (fgets(line, sizeof line, p)) {
            sscanf(line, " Width: %d", &width);
            sscanf(line, " Height: %d", &height);
        }
        pclose(p);
        return width == kRootWidth && height == kRootHeight;
    }

    void Stop() {
        gXvfbPid = -1;
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status;
            if (!WaitUntil(pid, &status, std::chrono::seconds(5))) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
        }
        pid = -1;
    }
    ~VirtualDisplay() { Stop(); }
};

// The environment of an sdl run of the engine on display: this process's
// environment without the engine's, SDL's and the display's own variables,
// then the display, the sdl backend, a silent audio driver, the settings
// store and the runtime directory.
inline std::vector<std::string> SdlRunEnv(const std::string& display, const std::string& storePath,
                                          const std::string& runtimeDir) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (name.rfind("TESSIVON_", 0) != 0 && name != "DISPLAY" && name != "WAYLAND_DISPLAY" &&
            name.rfind("SDL_", 0) != 0 && name != "XDG_RUNTIME_DIR" && name != "ASAN_OPTIONS") {
            env.push_back(entry);
        }
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("TESSIVON_PLATFORM=sdl");
    env.push_back("TESSIVON_REGISTRY=" + storePath);
    env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
    env.push_back("SDL_AUDIODRIVER=dummy");
#ifdef __SANITIZE_ADDRESS__
    // The GL and X libraries SDL loads for a window leave blocks that
    // LeakSanitizer reports at exit; every other check of the sanitizers
    // stays on.
    const char* asan = getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
#endif
    return env;
}

} // namespace xvfb
