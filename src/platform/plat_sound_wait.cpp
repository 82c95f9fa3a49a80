// The sound streams' periodic passes, and the headless clock's steps that run
// them in step with the virtual clock.
//
// sdl: each task is a thread that runs a pass, then waits periodMs on a
// condition that a stop ends at once, and after that as long as the pass said
// nothing is due (a wake from PlatWakeSoundTask ends that part early).
// headless: a task is a due time on the virtual clock and no thread. A sleep
// moves the clock from due time to due time; at each it runs the passes due
// there on the sleeping thread, then mixes the sound up to the next one. A new
// task owes its first pass at the time it was started, so a stream started in
// a frame runs its first pass at the next sleep, after everything else the
// main thread did in that frame. The passes of one due time touch only their
// own stream and buffer, and the mixer sums in integers, so the order in which
// they run changes nothing that is heard.
#include "platform/plat.h"
#include "platform/plat_backend.h"
#include "platform/plat_input_impl.h"
#include "platform/plat_sound.h"
#include "platform/plat_sound_impl.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <vector>

struct PlatSoundTask {
    int (*pass)(void*);
    void (*end)(void*);
    void* arg;
    uint32_t periodMs;
    int stop;  // sdl: PlatStopSoundTask was called (under gWait.lock)
    int ended; // end(arg) has run or is running
    int woken; // sdl: PlatWakeSoundTask was called since the last pass began
    // sdl
    std::condition_variable wake;
    std::thread thread;
    // headless
    uint64_t due; // virtual ms since start of the next pass
};

namespace {

struct WaitState {
    std::mutex lock;                     // the tasks, their stop and due fields
    std::vector<PlatSoundTask*> clock;   // headless: the tasks that have not ended
    std::vector<PlatSoundTask*> running; // sdl: the tasks whose thread is not joined
};
WaitState gWait;

bool IsVirtual() {
    return PlatGetBackend() == PLAT_BACKEND_HEADLESS;
}

// Frames of the output up to ms virtual milliseconds since start.
uint64_t FramesAt(uint64_t ms) {
    return ms * PLAT_SOUND_RATE / 1000;
}

void RunTaskThread(PlatSoundTask* t) {
    using Clock = std::chrono::steady_clock;
    pthread_setname_np(pthread_self(), "tessivon stream");
    std::unique_lock<std::mutex> hold(gWait.lock);
    while (!t->stop) {
        // Cleared before the pass reads what the main thread posts: a wake
        // after that read leaves it set when the pass ends.
        t->woken = 0;
        hold.unlock();
        const int rest = t->pass(t->arg);
        hold.lock();
        if (rest <= 0) {
            break;
        }
        // The period first (a wake does not shorten it), then the rest of
        // what the pass allowed, unless woken.
        const auto ended = Clock::now();
        if (t->wake.wait_until(hold, ended + std::chrono::milliseconds(t->periodMs),
                               [t] { return t->stop != 0; })) {
            break;
        }
        if (uint32_t(rest) > t->periodMs) {
            t->wake.wait_until(hold, ended + std::chrono::milliseconds(rest),
                               [t] { return t->stop != 0 || t->woken != 0; });
        }
    }
    t->ended = 1;
    hold.unlock();
    t->end(t->arg);
}

// Headless, lock held: takes an ended task off the clock and runs its end.
void EndVirtualTask(PlatSoundTask* t) {
    auto it = std::find(gWait.clock.begin(), gWait.clock.end(), t);
    if (it != gWait.clock.end()) {
        gWait.clock.erase(it);
    }
    t->ended = 1;
    t->end(t->arg);
}

// Headless, lock held: runs every pass due at now (virtual ms since start).
void RunPassesDue(uint64_t now) {
    for (size_t i = 0; i < gWait.clock.size();) {
        PlatSoundTask* t = gWait.clock[i];
        if (t->due > now) {
            ++i;
            continue;
        }
        if (t->pass(t->arg)) {
            t->due = now + t->periodMs;
            ++i;
        } else {
            EndVirtualTask(t); // takes it off the clock: i is the next one now
        }
    }
}

// Headless, lock held: the earliest due time after the passes at now ran, or
// limit when none is earlier.
uint64_t NextDue(uint64_t limit) {
    for (const PlatSoundTask* t : gWait.clock) {
        limit = std::min(limit, t->due);
    }
    return limit;
}

} // namespace

PlatSoundTask* PlatStartSoundTask(int (*pass)(void*), void (*end)(void*), void* arg,
                                  uint32_t periodMs) {
    if (pass == nullptr || end == nullptr) {
        return nullptr;
    }
    PlatSoundTask* t = new (std::nothrow) PlatSoundTask();
    if (t == nullptr) {
        return nullptr;
    }
    t->pass = pass;
    t->end = end;
    t->arg = arg;
    t->periodMs = periodMs;
    std::lock_guard<std::mutex> hold(gWait.lock);
    if (IsVirtual()) {
        try {
            gWait.clock.push_back(t);
        } catch (const std::bad_alloc&) {
            delete t;
            return nullptr;
        }
        t->due = PlatHeadlessElapsed();
        return t;
    }
    try {
        gWait.running.push_back(t);
    } catch (const std::bad_alloc&) {
        delete t;
        return nullptr;
    }
    try {
        t->thread = std::thread(RunTaskThread, t);
    } catch (const std::system_error&) {
        gWait.running.pop_back();
        delete t;
        return nullptr;
    }
    return t;
}

void PlatStopSoundTask(PlatSoundTask* t) {
    if (t == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> hold(gWait.lock);
        t->stop = 1;
        t->wake.notify_all();
        // Headless: the lock keeps the clock from running a pass meanwhile.
        if (!t->thread.joinable() && !t->ended) {
            EndVirtualTask(t);
        }
        std::erase(gWait.running, t);
    }
    // Joined without the lock, which the thread takes between its passes.
    if (t->thread.joinable()) {
        t->thread.join();
    }
    delete t;
}

void PlatStopSoundTasksForExit() {
    std::vector<PlatSoundTask*> running;
    {
        std::lock_guard<std::mutex> hold(gWait.lock);
        running.swap(gWait.running);
        for (PlatSoundTask* t : running) {
            t->stop = 1;
            t->wake.notify_all();
        }
    }
    // Joined without the lock, as a stop does; a task's own thread (an exit
    // called inside its pass) is let go. The tasks stay allocated: their
    // owners may still hold them while the process ends.
    for (PlatSoundTask* t : running) {
        PlatJoinStoppedThread(t->thread);
    }
}

void PlatWakeSoundTask(PlatSoundTask* t) {
    if (t == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> hold(gWait.lock);
    t->woken = 1;
    t->wake.notify_all();
}

void PlatHeadlessSleep(std::atomic<uint64_t>& elapsed, uint32_t ms) {
    std::lock_guard<std::mutex> hold(gWait.lock);
    if (gWait.clock.empty() && !PlatIsSoundPulledByClock()) {
        elapsed.fetch_add(ms);
        return;
    }
    const uint64_t target = elapsed.load() + ms;
    for (;;) {
        const uint64_t now = elapsed.load();
        // The passes due now run before the clock moves on, also at the end.
        RunPassesDue(now);
        if (now >= target) {
            break;
        }
        // Mix up to the next due time. The lock stays held, so a second
        // sleeping thread cannot mix the same time again.
        const uint64_t next = NextDue(target);
        if (PlatIsSoundPulledByClock()) {
            PlatPullHeadlessSound(uint32_t(FramesAt(next) - FramesAt(now)));
        }
        elapsed.store(next);
    }
}
