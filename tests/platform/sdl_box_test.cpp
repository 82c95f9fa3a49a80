// The real sdl build under a virtual X server (Xvfb): a SIGTERM while a
// message box is shown ends the run in order, closing the box, as it does
// without one. Skipped, with the reason, where Xvfb or xwininfo is missing.
#include "plat_test_util.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kit/reg.h"
#include "platform/plat_dialog.h"
#include "platform/plat_window.h"

extern char** environ;

namespace {

constexpr auto kBoxDeadline = std::chrono::seconds(20);  // the box must show by then
constexpr auto kExitDeadline = std::chrono::seconds(10); // the run must end by then
constexpr unsigned kAlarmSeconds = 20; // a box in this process must return by then

std::string FindProgram(const char* name) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t begin = 0; begin <= dirs.size();) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(begin, end - begin) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return "";
}

// Starts program with args and env (stdout and stderr to out, or /dev/null);
// keepFd stays open in the child. The child's pid, or -1.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env, const std::string& out, int keepFd = -1,
            const std::string& dir = "") {
    std::vector<std::string> argStore = args, envStore = env;
    std::vector<char*> argv, envp;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string target = out.empty() ? "/dev/null" : out;
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        if (fd < 0 || in < 0)
            _exit(126);
        dup2(in, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        if (keepFd >= 0)
            fcntl(keepFd, F_SETFD, 0);
        if (!dir.empty() && chdir(dir.c_str()) != 0)
            _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// waitpid with a deadline: 1 with *status when the child ended, 0 if not.
int WaitUntil(pid_t pid, int* status, std::chrono::steady_clock::duration limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid)
            return 1;
        if (r < 0)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// The X server of the running test, for the alarm below.
pid_t gXvfbPid = -1;

// A box in the test process that waits after all: the test fails rather
// than hangs. The X server goes first, so a box process SDL started ends with
// its connection instead of outliving the test.
void OnBoxAlarm(int) {
    if (gXvfbPid > 0)
        kill(gXvfbPid, SIGKILL);
    const char message[] = "a message box did not return\n";
    (void)!write(2, message, sizeof message - 1);
    _exit(1);
}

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
            if (StartOnce(xvfb, why) && IsOurs(xwininfo))
                return 1;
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
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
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
        if (!p)
            return 0;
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

struct SdlBoxRun : ::testing::Test {
    TempDir dir;
    VirtualDisplay display;
    std::string xwininfo;

    void SetUp() override {
        std::string xvfb = FindProgram("Xvfb");
        xwininfo = FindProgram("xwininfo");
        if (xvfb.empty())
            GTEST_SKIP() << "Xvfb is not installed (package xvfb, listed in scripts/deps): the sdl "
                            "build's message boxes are not tried";
        if (xwininfo.empty())
            GTEST_SKIP() << "xwininfo is not installed (package x11-utils, listed in "
                            "scripts/deps): the sdl build's message boxes are not tried";
        std::string why;
        ASSERT_EQ(display.Start(xvfb, xwininfo, &why), 1) << why;
    }

    // The top-level windows called "tessivon" on the display.
    int CountWindows() {
        std::string command = xwininfo + " -display " + display.name + " -root -children 2>&1";
        FILE* p = popen(command.c_str(), "r");
        if (!p)
            return -1;
        int count = 0;
        char line[512];
        while (fgets(line, sizeof line, p))
            if (strstr(line, "\"tessivon\""))
                ++count;
        pclose(p);
        return count;
    }

    // Starts the engine with the store at storePath and waits until windows
    // windows are shown (the box and the window it belongs to, if any) and
    // the box's line, holding text, is printed. The engine's pid, or -1 after
    // a failure.
    pid_t StartWithBox(const std::string& storePath, int windows, const char* text) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            std::string name = entry.substr(0, entry.find('='));
            if (name.rfind("TESSIVON_", 0) != 0 && name != "DISPLAY" && name != "WAYLAND_DISPLAY" &&
                name.rfind("SDL_", 0) != 0 && name != "XDG_RUNTIME_DIR" && name != "ASAN_OPTIONS")
                env.push_back(entry);
        }
        env.push_back("DISPLAY=" + display.name);
        env.push_back("TESSIVON_PLATFORM=sdl");
        env.push_back("TESSIVON_REGISTRY=" + storePath);
        env.push_back("XDG_RUNTIME_DIR=" + dir.path);
        env.push_back("SDL_AUDIODRIVER=dummy");
#ifdef __SANITIZE_ADDRESS__
        // The GL and X libraries SDL loads for a window leave blocks that
        // LeakSanitizer reports at exit, with a box or without; every other
        // check of the sanitizers stays on.
        const char* asan = getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
#endif
        // A program that could not reach the display at all is started again
        // (a few times): that is the X server's business, not the boxes'.
        for (int attempt = 1;; ++attempt) {
            pid_t pid = Spawn(TESSIVON_BIN, {}, env, Err(), -1, dir.path);
            if (pid <= 0) {
                ADD_FAILURE() << "cannot start " << TESSIVON_BIN;
                return -1;
            }
            auto end = std::chrono::steady_clock::now() + kBoxDeadline;
            int shown = 0, status = 0;
            while (std::chrono::steady_clock::now() < end && waitpid(pid, &status, WNOHANG) == 0) {
                shown = CountWindows();
                if (shown >= windows)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            if (shown >= windows)
                return ExpectBoxLine(pid, text);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::string err = ReadFile(Err());
            if (err.find("tessivon: no display") != std::string::npos && attempt < kStartTries) {
                printf("display %s was not reached (attempt %d): %s", display.name.c_str(), attempt,
                       err.c_str());
                continue;
            }
            ADD_FAILURE() << "the box did not show; the program wrote:\n" << err;
            return -1;
        }
    }

    pid_t ExpectBoxLine(pid_t pid, const char* text) {
        EXPECT_NE(ReadFile(Err()).find(std::string("messagebox: tessivon: ") + text),
                  std::string::npos)
            << ReadFile(Err());
        return pid;
    }

    std::string Err() {
        return dir / "err.txt";
    }

    // Shows a box as StartWithBox does, sends sig, and expects the run to end
    // in order with every window gone.
    void ExpectSignalEndsTheBox(const std::string& storePath, int windows, const char* text,
                                int sig) {
        pid_t pid = StartWithBox(storePath, windows, text);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(kill(pid, sig), 0);
        int ended = WaitUntil(pid, &status, kExitDeadline);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(ended) << "the program still ran with its box " << kExitDeadline.count()
                           << " s after signal " << sig;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(Err());
        EXPECT_EQ(CountWindows(), 0) << "a window or the box stayed on the display";
    }
};

} // namespace

// Without a settings store the registry error box shows, on its own.
TEST_F(SdlBoxRun, SigtermWhileTheRegistryErrorBoxIsShownEndsTheRun) {
    ExpectSignalEndsTheBox(dir / "missing.reg", 1, "\xe3\x83\xac\xe3\x82\xb8\xe3\x82\xb9", SIGTERM);
}

// With a store but no game the initialisation error box shows over the
// window it belongs to; SIGINT (Ctrl+C) is a quit signal as well.
TEST_F(SdlBoxRun, SigintWhileABoxOverTheWindowIsShownEndsTheRun) {
    kit::RegSection section;
    kit::SetInstallValues(section, 2, dir.path, dir.path);
    std::string store = dir / "tessivon.reg";
    ASSERT_EQ(kit::WriteRegFile(store, section), 1);
    ExpectSignalEndsTheBox(store, 2, "\xe3\x82\xa2\xe3\x83\x97\xe3\x83\xaa", SIGINT);
}

// A box after a quit signal does not wait at all (the run is on its way out),
// and the signal is still there for the message pump, which ends the run.
TEST_F(SdlBoxRun, ABoxAfterAQuitSignalDoesNotWait) {
    PlatShutdown();
    setenv("TESSIVON_PLATFORM", "sdl", 1);
    setenv("DISPLAY", display.name.c_str(), 1);
    ASSERT_EQ(PlatInit(), 1);
    ASSERT_EQ(raise(SIGTERM), 0);
    signal(SIGALRM, OnBoxAlarm);
    alarm(kAlarmSeconds);
    EXPECT_EQ(PlatMessageBox(0, "text", "tessivon", PLAT_MB_ICONHAND), PLAT_IDOK);
    alarm(0);
    signal(SIGALRM, SIG_DFL);
    EXPECT_EQ(CountWindows(), 0);
    PlatMsg msg{};
    EXPECT_EQ(PlatPeekMessage(&msg), 1);
    EXPECT_EQ(msg.type, uint32_t(PMSG_END));
    PlatShutdown();
    unsetenv("DISPLAY");
    setenv("TESSIVON_PLATFORM", "headless", 1);
}

// However the program ends, its box goes with it (here: killed outright,
// with no chance to close the box itself).
TEST_F(SdlBoxRun, TheBoxNeverOutlivesTheProgram) {
    pid_t pid = StartWithBox(dir / "missing.reg", 1, "\xe3\x83\xac\xe3\x82\xb8\xe3\x82\xb9");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    auto end = std::chrono::steady_clock::now() + kExitDeadline;
    while (CountWindows() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(CountWindows(), 0) << "the box stayed after the program was killed";
}
