// The message queue and the window entry points shared by both backends.
#include "platform/plat_window.h"
#include "platform/plat_backend.h"
#include "platform/plat_sound.h"
#include "platform/plat_stderr.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>

namespace {

struct WindowState {
    std::mutex lock; // guards queue only; posting may come from any thread
    std::deque<PlatMsg> queue;
    PlatWndProc proc;
    int hasWindow;
    int active;    // last activation reported: 0 or 1
    int minimised; // last minimised flag reported
    int textInput;
};
WindowState gWin;

} // namespace

void PlatResetWindowState() {
    if (gWin.hasWindow) {
        PlatWindow().Close();
    }
    gWin.hasWindow = 0;
    gWin.proc = nullptr;
    gWin.active = 1;
    gWin.minimised = 0;
    gWin.textInput = 0;
    std::lock_guard<std::mutex> g(gWin.lock);
    gWin.queue.clear();
}

void PlatReportActivation(int active, int minimised) {
    int on = active ? 1 : 0;
    int min = minimised ? 1 : 0;
    if (on == gWin.active && min == gWin.minimised) {
        return;
    }
    gWin.active = on;
    gWin.minimised = min;
    PlatSetSoundFocus(on && !min);
    PlatPostMessage(PMSG_ACTIVATE, active, min);
}

int PlatCreateWindow(const PlatWindowDesc& desc, PlatWndProc proc) {
    if (gWin.hasWindow) {
        return 0;
    }
    if (!PlatWindow().Create(desc)) {
        return 0;
    }
    gWin.proc = proc;
    gWin.hasWindow = 1;
    // The window starts active, as the engine's own flag does; only changes
    // are reported from here on.
    gWin.active = 1;
    gWin.minimised = 0;
    PlatWindow().SetTextInput(gWin.textInput);
    return 1;
}

void PlatShowWindow() {
    if (gWin.hasWindow) {
        PlatWindow().Show();
    }
}

void PlatDestroyWindow() {
    if (!gWin.hasWindow) {
        return;
    }
    if (gWin.proc) {
        PlatMsg m = {PMSG_DESTROY, 0, 0};
        gWin.proc(m);
    }
    PlatWindow().Close();
    gWin.hasWindow = 0;
    gWin.proc = nullptr;
}

int PlatHasWindow() {
    return gWin.hasWindow;
}

void PlatSetWindowTitle(const char* title) {
    if (gWin.hasWindow) {
        PlatWindow().SetTitle(title ? title : "");
    }
}

void PlatRaiseWindow() {
    if (gWin.hasWindow) {
        PlatWindow().Raise();
    }
}

int PlatIsMinimised() {
    return gWin.hasWindow ? PlatWindow().IsMinimised() : 0;
}

void PlatSetWindowMode(int fullScreen, int x, int y) {
    if (!gWin.hasWindow) {
        return;
    }
    PlatWindow().SetMode(fullScreen, x, y);
    // A switch of the display's own mode would be followed by the system's
    // display-change message, which ends the engine's switching state; here
    // the switch only resizes a window, so the message is sent here.
    int w = 0, h = 0, d = 0;
    PlatWindow().GetDesktop(&w, &h, &d);
    PlatPostMessage(PMSG_DISPLAYCHANGE, d, int32_t(uint32_t(w) | uint32_t(h) << 16));
}

void PlatGetDesktop(int* width, int* height, int* bitsPerPixel) {
    int w = 0, h = 0, d = 0;
    PlatWindow().GetDesktop(&w, &h, &d);
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
    if (bitsPerPixel) {
        *bitsPerPixel = d;
    }
}

void PlatPostMessage(uint32_t type, int32_t a, int32_t b) {
    std::lock_guard<std::mutex> g(gWin.lock);
    gWin.queue.push_back(PlatMsg{type, a, b});
}

void PlatPostQuitMessage(int32_t exitCode) {
    PlatPostMessage(PMSG_QUIT, exitCode, 0);
}

int PlatPeekMessage(PlatMsg* out) {
    PlatWindow().PumpEvents();
    if (PlatTakeQuitSignal()) {
        PlatPostMessage(PMSG_END);
    }
    PlatPollInstance();
    PlatRetryErr(); // lines that standard error could not take before
    std::lock_guard<std::mutex> g(gWin.lock);
    if (gWin.queue.empty()) {
        return 0;
    }
    if (out) {
        *out = gWin.queue.front();
    }
    gWin.queue.pop_front();
    return 1;
}

int32_t PlatDispatchMessage(const PlatMsg& msg) {
    if (!gWin.hasWindow || !gWin.proc) {
        return 0;
    }
    return gWin.proc(msg);
}

void PlatEnableTextInput(int on) {
    gWin.textInput = on ? 1 : 0;
    PlatWindow().SetTextInput(gWin.textInput);
}

void PlatTraceStartPhase(const char* name) {
    static const bool tracing = getenv("TESSIVON_TRACE_PRESENT") != nullptr;
    if (!tracing) {
        return;
    }
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    PlatPrintErr("tessivon: start phase %s at %lld.%09ld\n", name, (long long)t.tv_sec, t.tv_nsec);
}

int PlatIsTextInputOn() {
    return gWin.textInput;
}
