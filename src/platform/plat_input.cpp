// The input devices' mirror, the ticker that samples it, and the pointer
// functions (which belong to the window's backend).
//
// The mirror keeps, per key, button and pad button, whether it is down and
// whether it went down since the last read; a read reports both as down and
// forgets the second, so a press shorter than a tick is seen exactly once.
// One lock guards it: the main thread changes it, the ticker reads it.
//
// The sdl ticker rests while nothing is due: when a tick says the ticks after
// it would change nothing a frame can read as long as the mirror stays as it
// is, the thread sleeps until the mirror changes (every change pokes it) and
// then ticks again on its old grid of periods, at the tick a ticker that never
// rested would have made next.
#include "platform/plat_input.h"
#include "platform/plat.h"
#include "platform/plat_backend.h"
#include "platform/plat_input_impl.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

constexpr int kPadDirs = 4;
// The inner part of each half of an axis that reads 0, in percent.
constexpr int32_t kPadDeadZonePercent = 80;
constexpr int32_t kPadRawMax = 32767;

struct Mirror {
    std::mutex lock;
    uint8_t keyDown[PLAT_KEY_COUNT];
    uint8_t keyLatched[PLAT_KEY_COUNT]; // went down since the last read
    int32_t dx, dy, wheel;
    uint8_t buttonDown[PLAT_MOUSE_BUTTONS];
    uint8_t buttonLatched[PLAT_MOUSE_BUTTONS];
    int32_t padPresent;
    int32_t stickX, stickY;
    uint8_t dirDown[kPadDirs];
    uint8_t dirLatched[kPadDirs];
    uint8_t padDown[PLAT_PAD_BUTTONS];
    uint8_t padLatched[PLAT_PAD_BUTTONS];
};
Mirror gMirror;

// Clears every field but the lock; the caller holds it.
void ClearMirrorLocked() {
    memset(gMirror.keyDown, 0, sizeof gMirror.keyDown);
    memset(gMirror.keyLatched, 0, sizeof gMirror.keyLatched);
    gMirror.dx = gMirror.dy = gMirror.wheel = 0;
    memset(gMirror.buttonDown, 0, sizeof gMirror.buttonDown);
    memset(gMirror.buttonLatched, 0, sizeof gMirror.buttonLatched);
    gMirror.padPresent = 0;
    gMirror.stickX = gMirror.stickY = 0;
    memset(gMirror.dirDown, 0, sizeof gMirror.dirDown);
    memset(gMirror.dirLatched, 0, sizeof gMirror.dirLatched);
    memset(gMirror.padDown, 0, sizeof gMirror.padDown);
    memset(gMirror.padLatched, 0, sizeof gMirror.padLatched);
}

void SetFlag(uint8_t* down, uint8_t* latched, int down1) {
    if (down1) {
        *down = 1;
        *latched = 1;
    } else {
        *down = 0;
    }
}

// One direction pair of the pad: the d-pad while it is held, else the stick,
// else a d-pad press since the last read.
int32_t PadAxisLocked(int negative, int positive, int32_t stick) {
    if (gMirror.dirDown[negative]) {
        return -PLAT_PAD_AXIS_MAX;
    }
    if (gMirror.dirDown[positive]) {
        return PLAT_PAD_AXIS_MAX;
    }
    if (stick != 0) {
        return stick;
    }
    if (gMirror.dirLatched[negative]) {
        return -PLAT_PAD_AXIS_MAX;
    }
    if (gMirror.dirLatched[positive]) {
        return PLAT_PAD_AXIS_MAX;
    }
    return 0;
}

// The ticker. sdl: a thread that calls the tick every period until stopped,
// resting while the tick allows it. headless: due times on the virtual clock
// that its sleep steps through.
struct Ticker {
    std::mutex lock; // guards stop, poked, resting and the thread handle
    std::condition_variable wake;
    std::thread thread;
    int stop;
    int poked;   // sdl: the mirror changed since the last tick began
    int resting; // sdl: the thread sleeps until a poke (or a stop)
    // headless
    int virtualRunning;
    uint64_t due;
    uint32_t periodMs;
    int (*tick)(void*);
    void* arg;
};
Ticker gTicker;

// Called after every change of the mirror, without its lock: a resting
// ticker wakes. A change that comes while a tick runs is seen by the thread
// when the tick ends, so it does not rest on a mirror it has not read.
void PokeTicker() {
    std::lock_guard<std::mutex> hold(gTicker.lock);
    gTicker.poked = 1;
    if (gTicker.resting) {
        gTicker.wake.notify_all();
    }
}

// Holds the mirror's lock for a change; the ticker is poked once the lock is
// let go.
class MirrorChange {
  public:
    MirrorChange() : hold_(gMirror.lock) {}
    ~MirrorChange() {
        hold_.unlock();
        PokeTicker();
    }
    MirrorChange(const MirrorChange&) = delete;
    MirrorChange& operator=(const MirrorChange&) = delete;

  private:
    std::unique_lock<std::mutex> hold_;
};

void RunTickerThread(uint32_t periodMs, int (*tick)(void*), void* arg) {
    using Clock = std::chrono::steady_clock;
    pthread_setname_np(pthread_self(), "tessivon input");
    const auto period = std::chrono::milliseconds(periodMs);
    auto next = Clock::now() + period;
    std::unique_lock<std::mutex> hold(gTicker.lock);
    for (;;) {
        if (gTicker.wake.wait_until(hold, next, [] { return gTicker.stop != 0; })) {
            return;
        }
        // Cleared before the tick reads the mirror: a change after that read
        // leaves it set when the tick ends.
        gTicker.poked = 0;
        hold.unlock();
        const int mayRest = tick(arg);
        hold.lock();
        if (mayRest && !gTicker.poked) {
            gTicker.resting = 1;
            gTicker.wake.wait(hold, [] { return gTicker.stop != 0 || gTicker.poked != 0; });
            gTicker.resting = 0;
            if (gTicker.stop) {
                return;
            }
        }
        // The next tick on the grid after now: next itself when the tick was
        // on time, else the first period boundary still to come (after a rest,
        // or a long stall such as a suspended machine, the missed periods are
        // not caught up).
        auto now = Clock::now();
        if (next <= now) {
            next += period * ((now - next) / period + 1);
        }
    }
}

} // namespace

void PlatMirrorKey(int code, int down) {
    if (code <= 0 || code >= PLAT_KEY_COUNT) {
        return;
    }
    MirrorChange change;
    SetFlag(&gMirror.keyDown[code], &gMirror.keyLatched[code], down);
}

int PlatMirrorIsKeyDown(int code) {
    if (code <= 0 || code >= PLAT_KEY_COUNT) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(gMirror.lock);
    return gMirror.keyDown[code] ? 1 : 0;
}

int PlatMirrorKeyEvent(int code, int down, int altHeld) {
    if (down && altHeld && (code == PLAT_KEY_RETURN || code == PLAT_KEY_KP_ENTER)) {
        return 1;
    }
    PlatMirrorKey(code, down);
    return 0;
}

void PlatMirrorMotion(int32_t dx, int32_t dy) {
    MirrorChange change;
    gMirror.dx = PlatAddSaturating(gMirror.dx, dx);
    gMirror.dy = PlatAddSaturating(gMirror.dy, dy);
}

void PlatMirrorWheel(int32_t units) {
    MirrorChange change;
    gMirror.wheel = PlatAddSaturating(gMirror.wheel, units);
}

void PlatMirrorButton(int button, int down) {
    if (button < 0 || button >= PLAT_MOUSE_BUTTONS) {
        return;
    }
    MirrorChange change;
    SetFlag(&gMirror.buttonDown[button], &gMirror.buttonLatched[button], down);
}

void PlatMirrorPadPresent(int present) {
    MirrorChange change;
    if (gMirror.padPresent == (present ? 1 : 0)) {
        return;
    }
    gMirror.padPresent = present ? 1 : 0;
    // A controller that goes (or comes) holds nothing down.
    gMirror.stickX = gMirror.stickY = 0;
    memset(gMirror.dirDown, 0, sizeof gMirror.dirDown);
    memset(gMirror.dirLatched, 0, sizeof gMirror.dirLatched);
    memset(gMirror.padDown, 0, sizeof gMirror.padDown);
    memset(gMirror.padLatched, 0, sizeof gMirror.padLatched);
}

void PlatMirrorPadStick(int32_t x, int32_t y) {
    auto clamp = [](int32_t v) {
        return v < -PLAT_PAD_AXIS_MAX ? -PLAT_PAD_AXIS_MAX
                                      : (v > PLAT_PAD_AXIS_MAX ? PLAT_PAD_AXIS_MAX : v);
    };
    MirrorChange change;
    if (!gMirror.padPresent) {
        return;
    }
    gMirror.stickX = clamp(x);
    gMirror.stickY = clamp(y);
}

void PlatMirrorPadDir(int dir, int down) {
    if (dir < 0 || dir >= kPadDirs) {
        return;
    }
    MirrorChange change;
    if (!gMirror.padPresent) {
        return;
    }
    SetFlag(&gMirror.dirDown[dir], &gMirror.dirLatched[dir], down);
}

void PlatMirrorPadButton(int button, int down) {
    if (button < 0 || button >= PLAT_PAD_BUTTONS) {
        return;
    }
    MirrorChange change;
    if (!gMirror.padPresent) {
        return;
    }
    SetFlag(&gMirror.padDown[button], &gMirror.padLatched[button], down);
}

void PlatResetMirror() {
    MirrorChange change;
    ClearMirrorLocked();
}

int32_t PlatScalePadAxis(int32_t raw) {
    const int32_t deadZone = kPadRawMax * kPadDeadZonePercent / 100;
    int32_t magnitude = raw < 0 ? (raw < -kPadRawMax ? kPadRawMax : -raw) : raw;
    if (magnitude <= deadZone) {
        return 0;
    }
    if (magnitude > kPadRawMax) {
        magnitude = kPadRawMax;
    }
    int32_t scaled = (magnitude - deadZone) * PLAT_PAD_AXIS_MAX / (kPadRawMax - deadZone);
    if (scaled < 1) {
        scaled = 1;
    }
    return raw < 0 ? -scaled : scaled;
}

void PlatReadInput(PlatInputState* out) {
    std::lock_guard<std::mutex> hold(gMirror.lock);
    for (int i = 0; i < PLAT_KEY_COUNT; ++i) {
        out->keys[i] = (gMirror.keyDown[i] | gMirror.keyLatched[i]) ? PLAT_KEY_DOWN : 0;
    }
    out->dx = gMirror.dx;
    out->dy = gMirror.dy;
    out->wheel = gMirror.wheel;
    for (int i = 0; i < PLAT_MOUSE_BUTTONS; ++i) {
        out->buttons[i] = (gMirror.buttonDown[i] | gMirror.buttonLatched[i]) ? 1 : 0;
    }
    out->padPresent = gMirror.padPresent;
    out->padX = PadAxisLocked(PLAT_PAD_LEFT, PLAT_PAD_RIGHT, gMirror.stickX);
    out->padY = PadAxisLocked(PLAT_PAD_UP, PLAT_PAD_DOWN, gMirror.stickY);
    for (int i = 0; i < PLAT_PAD_BUTTONS; ++i) {
        out->padButtons[i] = (gMirror.padDown[i] | gMirror.padLatched[i]) ? 1 : 0;
    }
    // The next period starts afresh.
    memset(gMirror.keyLatched, 0, sizeof gMirror.keyLatched);
    memset(gMirror.buttonLatched, 0, sizeof gMirror.buttonLatched);
    memset(gMirror.dirLatched, 0, sizeof gMirror.dirLatched);
    memset(gMirror.padLatched, 0, sizeof gMirror.padLatched);
    gMirror.dx = gMirror.dy = gMirror.wheel = 0;
}

int PlatOpenInput() {
    if (PlatGetBackend() == PLAT_BACKEND_HEADLESS) {
        // The headless run has one controller, plugged throughout (the
        // backend plugs it at its start; again after a close).
        PlatMirrorPadPresent(1);
        return 1;
    }
    return PlatOpenSdlInput();
}

void PlatCloseInput() {
    PlatStopTicker();
    if (PlatGetBackend() == PLAT_BACKEND_SDL) {
        PlatCloseSdlInput();
    }
    PlatResetMirror();
}

int PlatAreMouseButtonsSwapped() {
    return 0;
}

int PlatStartTicker(uint32_t periodMs, int (*tick)(void* arg), void* arg) {
    PlatStopTicker();
    if (tick == nullptr || periodMs == 0) {
        return 0;
    }
    if (PlatGetBackend() == PLAT_BACKEND_HEADLESS) {
        std::lock_guard<std::mutex> hold(gTicker.lock);
        gTicker.periodMs = periodMs;
        gTicker.tick = tick;
        gTicker.arg = arg;
        gTicker.due = PlatHeadlessElapsed() + periodMs;
        gTicker.virtualRunning = 1;
        return 1;
    }
    std::lock_guard<std::mutex> hold(gTicker.lock);
    gTicker.stop = 0;
    gTicker.poked = 0;
    try {
        gTicker.thread = std::thread(RunTickerThread, periodMs, tick, arg);
    } catch (...) {
        return 0;
    }
    return 1;
}

void PlatWakeTicker() {
    PokeTicker();
}

void PlatStopTicker() {
    std::thread thread;
    {
        std::lock_guard<std::mutex> hold(gTicker.lock);
        gTicker.virtualRunning = 0;
        gTicker.stop = 1;
        gTicker.wake.notify_all();
        thread = std::move(gTicker.thread);
    }
    // Joined without the lock, which the thread takes between its ticks. A
    // stop on the ticker's own thread (an exit called inside a tick) cannot
    // wait for it: the thread is let go and ends with the process.
    PlatJoinStoppedThread(thread);
}

int PlatHeadlessTickDue(uint64_t* due) {
    std::lock_guard<std::mutex> hold(gTicker.lock);
    if (!gTicker.virtualRunning) {
        return 0;
    }
    *due = gTicker.due;
    return 1;
}

void PlatRunHeadlessTick() {
    int (*tick)(void*);
    void* arg;
    {
        std::lock_guard<std::mutex> hold(gTicker.lock);
        if (!gTicker.virtualRunning) {
            return;
        }
        tick = gTicker.tick;
        arg = gTicker.arg;
        gTicker.due += gTicker.periodMs;
    }
    tick(arg); // never rests: a due time costs nothing while the clock waits
}

int PlatGetPointerPos(int32_t* x, int32_t* y) {
    return PlatWindow().GetPointerPos(x, y);
}

void PlatSetPointerPos(int32_t x, int32_t y) {
    PlatWindow().SetPointerPos(x, y);
}

void PlatShowPointer(int show) {
    PlatWindow().ShowPointer(show);
}

int PlatIsPointerShown() {
    return PlatWindow().IsPointerShown();
}
