// Message boxes in a child process. SDL's message box waits on its own until
// it is dismissed, and no signal ends that wait, so a quit signal (SIGINT,
// SIGTERM, SIGHUP) that arrives while a box is shown would leave the program
// running for ever. A box shown by a child process can be closed from here:
// the wait watches both the child and the quit signal, and a quit signal ends
// the child's process group (the box window goes with it), after which the
// caller goes on as if the box had been dismissed, and the run ends in order.
//
// The child is this program again (/proc/self/exe) with TESSIVON_MESSAGE_BOX
// in its environment: a start-up hook, which runs before main, shows the box
// and exits.
#include "platform/plat_sdl_box.h"
#include "platform/plat_backend.h"

#include <SDL.h>

#if defined(TESSIVON_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

// "<flags> <owner window> <descriptor for the failure's reason>"
constexpr const char* kBoxVar = "TESSIVON_MESSAGE_BOX";
constexpr const char* kCaptionVar = "TESSIVON_MESSAGE_BOX_CAPTION";
constexpr const char* kTextVar = "TESSIVON_MESSAGE_BOX_TEXT";
constexpr const char* kSelfPath = "/proc/self/exe";
constexpr int kExecFailed = 127;    // the child's exit code when it could not start
constexpr int kBoxFailed = 1;       // the child's exit code when SDL showed no box
constexpr int kTermGraceMs = 2000;  // after SIGTERM, how long the child has before SIGKILL
constexpr size_t kMaxReason = 1024; // the longest reason of a failed box kept

std::string TakeEnv(const char* name) {
    const char* value = getenv(name);
    std::string out = value ? value : "";
    unsetenv(name);
    return out;
}

// Every process started from here (SDL shows its box from one) ends when
// this one does, so no box outlives the program.
void EndWithParent() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

#if defined(TESSIVON_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
// The child's X connection broke (the display went away): the box is gone,
// and the child ends at once, without Xlib's lines; the program notices the
// loss on its own connection and ends the run in order.
int EndBoxWithDisplay(Display*) {
    _exit(kBoxFailed);
}
#endif

// The child's side: shows the box its environment describes and exits, so
// nothing of the program itself runs.
__attribute__((constructor)) void RunBoxChild() {
    if (!getenv(kBoxVar)) {
        return;
    }
    pthread_atfork(nullptr, nullptr, EndWithParent);
    std::string box = TakeEnv(kBoxVar);
    std::string caption = TakeEnv(kCaptionVar);
    std::string text = TakeEnv(kTextVar);
    unsigned long flags = 0, owner = 0;
    int reasonFd = -1;
    if (sscanf(box.c_str(), "%lu %lu %d", &flags, &owner, &reasonFd) != 3) {
        _exit(kBoxFailed);
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // SIGTERM ends this process
#if defined(TESSIVON_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
    XSetIOErrorHandler(EndBoxWithDisplay);
#endif
    int code = kBoxFailed;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        // The owner is the parent's window, seen from here as a foreign one.
        SDL_Window* parent =
            owner ? SDL_CreateWindowFrom(reinterpret_cast<const void*>(uintptr_t(owner))) : nullptr;
        if (SDL_ShowSimpleMessageBox(Uint32(flags), caption.c_str(), text.c_str(), parent) == 0) {
            code = 0;
        }
    }
    if (code != 0) {
        // The program says it, or not: a box that failed because the display
        // went away is told by the display's own line.
        const char* reason = SDL_GetError();
        (void)!write(reasonFd, reason, strlen(reason));
    }
    _exit(code);
}

// Waits until fd reports its end (or data) or, with quitFd >= 0, until quitFd
// is readable, at most timeoutMs (-1: no limit). 1 for fd, 2 for quitFd, 0 on
// timeout or error.
int WaitForEither(int fd, int quitFd, int timeoutMs) {
    struct pollfd fds[2] = {{fd, POLLIN, 0}, {quitFd, POLLIN, 0}};
    nfds_t count = quitFd >= 0 ? 2 : 1;
    while (true) {
        int r = poll(fds, count, timeoutMs);
        if (r < 0 && errno == EINTR) {
            continue; // a quit signal shows up on quitFd
        }
        if (r <= 0) {
            return 0;
        }
        if (fds[0].revents) {
            return 1;
        }
        if (count == 2 && (fds[1].revents & POLLIN)) {
            return 2;
        }
    }
}

} // namespace

int PlatRunBoxInChild(uint32_t flags, const std::string& caption, const std::string& text,
                      unsigned long ownerXid, std::string* failure) {
    int quitFd = PlatQuitSignalFd();
    if (quitFd >= 0 && WaitForEither(quitFd, -1, 0) == 1) {
        return 1; // the run is already on its way out
    }
    // Everything the child needs is made before the fork: after it, the child
    // (a copy of one thread of a program with several) only calls what is safe
    // there, up to the exec.
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (name != kBoxVar && name != kCaptionVar && name != kTextVar) {
            env.push_back(entry);
        }
    }
    // The child holds the write end of this pipe (and so does every process
    // it starts): the read end reports its end once they are all gone. A
    // child that cannot show the box writes why into it first.
    int life[2];
    if (pipe2(life, O_CLOEXEC) != 0) {
        return 0;
    }
    env.push_back(std::string(kBoxVar) + "=" + std::to_string(flags) + " " +
                  std::to_string(ownerXid) + " " + std::to_string(life[1]));
    env.push_back(std::string(kCaptionVar) + "=" + caption);
    env.push_back(std::string(kTextVar) + "=" + text);
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    char arg0[] = "tessivon-message-box";
    char* argv[] = {arg0, nullptr};

    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(life[0]);
        close(life[1]);
        return 0;
    }
    if (pid == 0) {
        // The box goes when the program goes, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(kExecFailed);
        }
        setpgid(0, 0); // a group of its own, ended as a whole
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        PlatRestoreStartSignals();  // SIGPIPE and SIGXFSZ as the program found them
        fcntl(life[1], F_SETFD, 0); // kept over the exec
        execve(kSelfPath, argv, envp.data());
        _exit(kExecFailed);
    }
    setpgid(pid, pid); // also here, so the group exists whichever runs first
    close(life[1]);
    std::string reason;
    int quit = 0;
    for (;;) {
        int ready = WaitForEither(life[0], quitFd, -1);
        quit = ready == 2;
        if (ready != 1) {
            break;
        }
        char buf[256];
        ssize_t n = read(life[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break; // every holder of the write end is gone
        }
        if (reason.size() < kMaxReason) {
            reason.append(buf, std::min(size_t(n), kMaxReason - reason.size()));
        }
    }
    if (quit) {
        kill(-pid, SIGTERM);
        if (WaitForEither(life[0], -1, kTermGraceMs) != 1) {
            kill(-pid, SIGKILL);
        }
    }
    close(life[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!quit && WIFEXITED(status) && WEXITSTATUS(status) == kExecFailed) {
        return 0;
    }
    if (!quit && WIFEXITED(status) && WEXITSTATUS(status) == kBoxFailed) {
        *failure = reason;
    }
    return 1;
}
