// The sound stream threads' periodic waits, and the headless clock's steps
// that keep those threads in step with the virtual clock.
//
// sdl: a wait is a timed wait on a condition that a wake ends at once.
// headless: every waiter has a due time on the virtual clock. A sleep of the
// main thread moves the clock from due time to due time; at each it mixes the
// sound up to there, lets the threads that are due run their pass, and goes on
// once all of them wait again. A new waiter owes its first pass at the time it
// was made, so a stream started in a frame runs its first pass at the next
// sleep, after everything else the main thread did in that frame.
#include "platform/plat.h"
#include "platform/plat_backend.h"
#include "platform/plat_sound.h"
#include "platform/plat_sound_impl.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

namespace {

enum WaiterState {
    WAITER_STARTING, // made; its thread has not reached its first wait yet
    WAITER_WAITING,  // waiting until due
    WAITER_RUNNING,  // running its pass
    WAITER_LEFT,     // the thread has gone
};

} // namespace

struct PlatSoundWaiter {
    int state;
    int woken;
    uint64_t due; // virtual ms since start (headless)
};

namespace {

struct WaitState {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<PlatSoundWaiter*> waiters;
    const std::atomic<uint64_t>* elapsed; // the headless clock, once it slept
};
WaitState gWait;

bool IsVirtual() {
    return PlatGetBackend() == PLAT_BACKEND_HEADLESS;
}

uint64_t NowLocked() {
    return gWait.elapsed ? gWait.elapsed->load() : 0;
}

bool AnyBusy() {
    for (PlatSoundWaiter* w : gWait.waiters)
        if (w->state == WAITER_STARTING || (w->state == WAITER_RUNNING && !w->woken))
            return true;
    return false;
}

// Frames of the output up to ms virtual milliseconds since start.
uint64_t FramesAt(uint64_t ms) {
    return ms * PLAT_SOUND_RATE / 1000;
}

} // namespace

PlatSoundWaiter* PlatCreateSoundWaiter() {
    PlatSoundWaiter* w = new (std::nothrow) PlatSoundWaiter();
    if (w == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> hold(gWait.lock);
    w->state = WAITER_STARTING;
    w->due = NowLocked();
    gWait.waiters.push_back(w);
    return w;
}

void PlatDestroySoundWaiter(PlatSoundWaiter* w) {
    if (w == nullptr)
        return;
    {
        std::lock_guard<std::mutex> hold(gWait.lock);
        auto it = std::find(gWait.waiters.begin(), gWait.waiters.end(), w);
        if (it != gWait.waiters.end())
            gWait.waiters.erase(it);
        gWait.changed.notify_all();
    }
    delete w;
}

int PlatWaitSound(PlatSoundWaiter* w, uint32_t ms) {
    std::unique_lock<std::mutex> hold(gWait.lock);
    if (w->woken)
        return 1;
    if (!IsVirtual()) {
        w->state = WAITER_WAITING;
        gWait.changed.wait_for(hold, std::chrono::milliseconds(ms), [w] { return w->woken != 0; });
        w->state = WAITER_RUNNING;
        return w->woken;
    }
    w->due = NowLocked() + ms;
    w->state = WAITER_WAITING;
    gWait.changed.notify_all();
    gWait.changed.wait(hold, [w] { return w->state == WAITER_RUNNING || w->woken; });
    w->state = WAITER_RUNNING;
    return w->woken;
}

void PlatWakeSoundWaiter(PlatSoundWaiter* w) {
    if (w == nullptr)
        return;
    std::lock_guard<std::mutex> hold(gWait.lock);
    w->woken = 1;
    gWait.changed.notify_all();
}

void PlatLeaveSoundWaiter(PlatSoundWaiter* w) {
    if (w == nullptr)
        return;
    std::lock_guard<std::mutex> hold(gWait.lock);
    w->state = WAITER_LEFT;
    gWait.changed.notify_all();
}

void PlatHeadlessSleep(std::atomic<uint64_t>& elapsed, uint32_t ms) {
    std::unique_lock<std::mutex> hold(gWait.lock);
    gWait.elapsed = &elapsed;
    bool pulled = PlatIsSoundPulledByClock();
    if (gWait.waiters.empty() && !pulled) {
        elapsed.fetch_add(ms);
        return;
    }
    const uint64_t target = elapsed.load() + ms;
    for (;;) {
        gWait.changed.wait(hold, [] { return !AnyBusy(); });
        uint64_t now = elapsed.load();
        // The threads due now run their pass before the clock moves on.
        bool released = false;
        uint64_t next = target;
        for (PlatSoundWaiter* w : gWait.waiters) {
            if (w->state != WAITER_WAITING || w->woken)
                continue;
            if (w->due <= now) {
                w->state = WAITER_RUNNING;
                released = true;
            } else {
                next = std::min(next, w->due);
            }
        }
        if (released) {
            gWait.changed.notify_all();
            continue;
        }
        if (now >= target)
            break;
        // Mix up to the next due time with no thread running. The lock stays
        // held, so a second sleeping thread cannot mix the same time again.
        if (PlatIsSoundPulledByClock())
            PlatPullHeadlessSound(uint32_t(FramesAt(next) - FramesAt(now)));
        elapsed.store(next);
    }
}
