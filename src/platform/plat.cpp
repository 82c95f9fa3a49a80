// Backend selection, the thin public entry points of the clock and message
// boxes, the quit signals (and a lost display, which ends the run the same
// way), the signals of a closed pipe and of the file-size limit, the standard
// streams and the threads stopped at exit.
#include "platform/plat.h"
#include "platform/plat_backend.h"
#include "platform/plat_clock.h"
#include "platform/plat_dialog.h"
#include "platform/plat_input.h"
#include "platform/plat_sound_impl.h"
#include "platform/plat_text.h"
#include "platform/plat_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// The signals that end the run in order: an interrupt (Ctrl+C), a request to
// terminate, and a hang-up (the terminal the game was started from closed,
// an ssh session dropped).
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kQuitSignalCount = sizeof kQuitSignals / sizeof kQuitSignals[0];

// The signals ignored while the layer runs: a write past the file-size limit
// (SIGXFSZ) and a write to a pipe whose reader is gone (SIGPIPE) fail with
// EFBIG and EPIPE instead of ending the program.
constexpr int kIgnoredSignals[] = {SIGXFSZ, SIGPIPE};
constexpr size_t kIgnoredSignalCount = sizeof kIgnoredSignals / sizeof kIgnoredSignals[0];

struct PlatState {
    int initialised;
    PlatBackendKind kind;
    PlatBackendSet backend;
    int signalsInstalled;
    struct sigaction oldQuit[kQuitSignalCount];       // in the order of kQuitSignals
    struct sigaction oldIgnored[kIgnoredSignalCount]; // in the order of kIgnoredSignals
    int exitHookSet;                                  // StopThreadsAtExit is registered with atexit
};
PlatState gPlat;

// Taken while the program's static objects are made, which happens on the
// main thread before main runs.
const std::thread::id kMainThread = std::this_thread::get_id();

volatile sig_atomic_t gQuitSignal;
// A SIGINT or SIGTERM came since the quit signal was last taken.
volatile sig_atomic_t gQuitAsked;
// The run's files are written and its exit status decided: a quit signal
// changes nothing any more (PlatHoldQuitSignals).
volatile sig_atomic_t gQuitHeld;
// The next file in place holds the quit signals (PlatHoldQuitSignalsAtNextFile).
std::atomic<int> gQuitHoldAtNextFile;
// The display went away (PlatNoteDisplayLost); its line is printed once.
int gDisplayLost;
// A byte is written here at every quit signal and never read while the layer
// runs, so the read end stays readable from the first signal on: a wait that
// polls it (a message box) ends at once, even for a signal that came before.
int gQuitPipe[2] = {-1, -1};

// Sets the quit signal and makes the quit pipe readable, once per burst.
// Async-signal-safe.
void RaiseQuit() {
    if (gQuitSignal) {
        return;
    }
    gQuitSignal = 1;
    if (gQuitPipe[1] >= 0) {
        int saved = errno;
        char byte = 1;
        (void)!write(gQuitPipe[1], &byte, 1);
        errno = saved;
    }
}

void OnQuitSignal(int sig) {
    if (gQuitHeld) {
        return;
    }
    // A second SIGINT or SIGTERM before the first was handled: the user
    // insists. A hang-up never counts: it comes from the session going away,
    // often beside another signal (a session's end sends SIGTERM and SIGHUP,
    // a shell passes its own hang-up on), and the orderly end is under way.
    if (sig != SIGHUP) {
        if (gQuitAsked) {
            signal(sig, SIG_DFL);
            raise(sig);
            return;
        }
        gQuitAsked = 1;
    }
    RaiseQuit();
}

// Makes the quit pipe once per process and empties it for a new run.
void ResetQuitPipe() {
    if (gQuitPipe[0] < 0 && pipe2(gQuitPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gQuitPipe[0] = gQuitPipe[1] = -1;
        return;
    }
    char buf[64];
    while (read(gQuitPipe[0], buf, sizeof buf) > 0) {
    }
}

void InstallSignals() {
    ResetQuitPipe();
    gQuitHeld = 0;
    gQuitHoldAtNextFile = 0;
    if (gPlat.signalsInstalled) {
        return; // kept from a run that held them (PlatHoldQuitSignals)
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < kQuitSignalCount; i++) {
        sigaction(kQuitSignals[i], nullptr, &gPlat.oldQuit[i]);
        // A program started ignoring hang-ups (nohup) was asked to outlive
        // its terminal: the hang-up stays ignored.
        if (kQuitSignals[i] == SIGHUP && gPlat.oldQuit[i].sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(kQuitSignals[i], &sa, nullptr);
    }
    // A write past the file-size limit fails with EFBIG, so a save takes its
    // failure path and the old file stays; a line to a log pipe whose reader
    // went away fails with EPIPE, and the game goes on.
    struct sigaction ignore;
    memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (size_t i = 0; i < kIgnoredSignalCount; i++) {
        sigaction(kIgnoredSignals[i], &ignore, &gPlat.oldIgnored[i]);
    }
    gPlat.signalsInstalled = 1;
}

void RestoreSignals() {
    // Held signals stay ignored until the process ends: the exit status is
    // decided, and the default actions would end it by the signal.
    if (!gPlat.signalsInstalled || gQuitHeld) {
        return;
    }
    for (size_t i = 0; i < kQuitSignalCount; i++) {
        sigaction(kQuitSignals[i], &gPlat.oldQuit[i], nullptr);
    }
    for (size_t i = 0; i < kIgnoredSignalCount; i++) {
        sigaction(kIgnoredSignals[i], &gPlat.oldIgnored[i], nullptr);
    }
    gPlat.signalsInstalled = 0;
}

// Descriptors 0, 1 and 2 that are closed are opened onto /dev/null, before
// the layer opens anything: otherwise the first files and pipes it opens
// would take their numbers, and a line on standard error would land in one
// of them (the quit pipe would read it as a quit).
void OpenStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

// Registered with atexit by the first PlatInit: however the process ends
// (an exit called inside a library, say), the layer's threads stop before
// the static objects they use are destroyed, and no joinable thread object
// meets its destructor.
void StopThreadsAtExit() {
    if (!gPlat.initialised) {
        return;
    }
    PlatStopTicker();
    PlatStopMoviesForExit();
    PlatStopSoundTasksForExit();
    PlatShutdownSound();
}

void EnsureInit() {
    if (!gPlat.initialised) {
        PlatInit();
    }
}

} // namespace

int PlatInit() {
    if (gPlat.initialised) {
        return 1;
    }
    OpenStandardStreams();
    const char* sel = getenv("TESSIVON_PLATFORM");
    if (sel && strcmp(sel, "headless") == 0) {
        gPlat.kind = PLAT_BACKEND_HEADLESS;
        gPlat.backend = PlatMakeHeadlessBackend();
    } else {
        if (sel && *sel && strcmp(sel, "sdl") != 0) {
            PlatPrintErr("tessivon: unknown TESSIVON_PLATFORM \"%s\"; using sdl\n", sel);
        }
        gPlat.kind = PLAT_BACKEND_SDL;
        gPlat.backend = PlatMakeSdlBackend();
    }
    gQuitSignal = 0;
    gQuitAsked = 0;
    gDisplayLost = 0;
    InstallSignals();
    if (!gPlat.exitHookSet) {
        gPlat.exitHookSet = atexit(StopThreadsAtExit) == 0;
    }
    gPlat.initialised = 1;
    return 1;
}

void PlatShutdown() {
    if (!gPlat.initialised) {
        return;
    }
    PlatCloseInput(); // the ticker stops before anything it may read goes
    PlatResetWindowState();
    PlatShutdownSound();
    // The display and the window and the event source go before the clock
    // they may read.
    gPlat.backend.display.reset();
    gPlat.backend.window.reset();
    gPlat.backend.dialog.reset();
    gPlat.backend.clock.reset();
    RestoreSignals();
    gPlat.initialised = 0;
}

PlatBackendKind PlatGetBackend() {
    EnsureInit();
    return gPlat.kind;
}

int PlatIsMainThread() {
    return std::this_thread::get_id() == kMainThread ? 1 : 0;
}

PlatClockImpl& PlatClock() {
    EnsureInit();
    return *gPlat.backend.clock;
}

PlatWindowImpl& PlatWindow() {
    EnsureInit();
    return *gPlat.backend.window;
}

PlatDialogImpl& PlatDialog() {
    EnsureInit();
    return *gPlat.backend.dialog;
}

PlatDisplayImpl& PlatDisplay() {
    EnsureInit();
    return *gPlat.backend.display;
}

int PlatQuitSignalFd() {
    return gQuitPipe[0];
}

void PlatHoldQuitSignals() {
    gQuitHeld = 1;
    gQuitHoldAtNextFile = 0;
}

void PlatHoldQuitSignalsAtNextFile() {
    gQuitHoldAtNextFile = 1;
}

void PlatNoteFileInPlace() {
    if (gQuitHoldAtNextFile) {
        PlatHoldQuitSignals();
        PlatSendStoreSignal();
    }
}

void PlatRestoreStartSignals() {
    if (!gPlat.signalsInstalled) {
        return;
    }
    for (size_t i = 0; i < kIgnoredSignalCount; i++) {
        sigaction(kIgnoredSignals[i], &gPlat.oldIgnored[i], nullptr);
    }
}

void PlatJoinStoppedThread(std::thread& thread) {
    if (!thread.joinable()) {
        return;
    }
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else {
        thread.join();
    }
}

void PlatNoteDisplayLost(const char* name) {
    if (!gDisplayLost) {
        gDisplayLost = 1;
        PlatPrintErr("tessivon: the display %s was lost; the game ends\n",
                     name && *name ? name : "(unnamed)");
    }
    RaiseQuit();
}

int PlatTakeQuitSignal() {
    if (!gQuitSignal) {
        return 0;
    }
    gQuitSignal = 0;
    gQuitAsked = 0;
    return 1;
}

uint64_t PlatEnvNumber(const char* name, uint64_t def, uint64_t max) {
    const char* s = getenv(name);
    if (!s || !*s) {
        return def;
    }
    uint64_t v = 0;
    const char* p = s;
    for (; *p >= '0' && *p <= '9'; ++p) {
        unsigned d = unsigned(*p - '0');
        if (v > (max - d) / 10) {
            p = nullptr;
            break;
        }
        v = v * 10 + d;
    }
    if (!p || *p || p == s) {
        PlatPrintErr("tessivon: %s=\"%s\" is not a number from 0 to %llu; using %llu\n", name, s,
                     (unsigned long long)max, (unsigned long long)def);
        return def;
    }
    return v;
}

// Clock.
uint32_t PlatGetTime() {
    return PlatClock().GetTime();
}
void PlatSleep(uint32_t ms) {
    PlatClock().Sleep(ms);
}
int64_t PlatGetCalendarTime() {
    return PlatClock().GetCalendarTime();
}
void PlatToLocalTime(int64_t seconds, PlatDateTime* out) {
    *out = {};
    PlatClock().ToLocalTime(seconds, out);
}

// Message boxes.
int PlatMessageBox(int hasOwner, const char* text, const char* caption, uint32_t type) {
    std::string t = PlatCp932ToUtf8(text ? text : "");
    std::string c = PlatCp932ToUtf8(caption ? caption : "");
    std::string logged = t;
    if (logged.size() >= 2 && logged.compare(logged.size() - 2, 2, "\r\n") == 0) {
        logged.resize(logged.size() - 2);
    } else if (!logged.empty() && (logged.back() == '\n' || logged.back() == '\r')) {
        logged.pop_back();
    }
    std::string line = "messagebox: " + c + ": " + logged + "\n";
    PlatWriteErr(line);
    return PlatDialog().Show(hasOwner, t, c, type);
}
