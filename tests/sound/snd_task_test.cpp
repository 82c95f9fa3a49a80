// The sound streams' periodic passes (PlatStartSoundTask): on the headless
// clock, at fixed virtual times with the sound mixed up to each; on the sdl
// backend, on a thread of their own; and whole streams played on that thread.
#include "platform/plat_clock.h"
#include "platform/plat_input_impl.h"
#include "platform/plat_sound.h"
#include "snd_fixture.h"
#include "sound/snd_device.h"
#include "sound/snd_stream.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using sndtest::FrameAt;
using sndtest::Ogg;

constexpr uint32_t kPeriodMs = 16;

// What a task saw: the virtual time (ms since the test's start) of each pass
// and of its end, the play cursor of a buffer at each pass, and the threads.
struct Record {
    uint32_t start = 0;
    int passesWanted = 1000; // the pass that returns 0 (1-based)
    PlatSoundBuffer* buffer = nullptr;
    std::vector<uint32_t> passes;
    std::vector<uint32_t> cursors;
    std::vector<uint32_t> ends;
    std::atomic<int> count{0};
    std::atomic<int> endCount{0};
    std::thread::id passThread, endThread;
};

int RecordPass(void* arg) {
    Record* r = static_cast<Record*>(arg);
    r->passes.push_back(PlatGetTime() - r->start);
    if (r->buffer) {
        r->cursors.push_back(PlatGetSoundPlayCursor(r->buffer));
    }
    r->passThread = std::this_thread::get_id();
    int n = r->count.fetch_add(1) + 1;
    return n < r->passesWanted;
}

void RecordEnd(void* arg) {
    Record* r = static_cast<Record*>(arg);
    r->ends.push_back(PlatGetTime() - r->start);
    r->endThread = std::this_thread::get_id();
    r->endCount.fetch_add(1);
}

struct SndTaskHeadless : ::testing::Test {
    void SetUp() override { testutil::UseHeadlessPlatform(); }
};

// The passes run at the time the task started (at the next sleep) and every
// period after it, each once the clock has mixed up to its time; the last
// runs at the end of a sleep that reaches its time exactly.
TEST_F(SndTaskHeadless, PassesRunAtTheirVirtualTimesWithTheSoundMixedUpToThem) {
    unsetenv("TESSIVON_AUDIO");
    PlatSoundDevice* device = nullptr;
    ASSERT_EQ(PlatOpenSoundDevice(PLAT_SOUND_OUTPUT, &device), 0);
    PlatSoundBuffer* b = PlatCreateSoundBuffer(device, 2, 44100, 176400 * 4, 0);
    ASSERT_NE(b, nullptr);
    // Sleep to an odd time first, so that the frames rounded at each end show:
    // 7 ms past a whole 10 ms of the clock's start (441 frames), whatever the
    // tests before this one in the process slept.
    PlatSleep(uint32_t(7 + (10 - PlatHeadlessElapsed() % 10) % 10));
    const uint32_t startMs = uint32_t(PlatHeadlessElapsed());
    ASSERT_EQ(PlatPlaySoundBuffer(b), 1);
    const uint32_t played = PlatGetTime();
    Record r;
    r.start = played;
    r.buffer = b;
    PlatSoundTask* t = PlatStartSoundTask(RecordPass, RecordEnd, &r, kPeriodMs);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(r.passes.empty()); // not before the next sleep
    for (uint32_t ms : {15u, 1u, 40u, 5u, 1u, 100u}) {
        PlatSleep(ms);
    }
    const std::vector<uint32_t> want = {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160};
    EXPECT_EQ(r.passes, want);
    ASSERT_EQ(r.cursors.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        uint64_t frames = FrameAt(startMs + want[i]) - FrameAt(startMs);
        EXPECT_EQ(r.cursors[i], uint32_t(frames * 4)) << "pass at " << want[i];
    }
    PlatStopSoundTask(t);
    EXPECT_EQ(r.ends, std::vector<uint32_t>{162}); // at the stop, on the caller
    EXPECT_EQ(r.endThread, std::this_thread::get_id());
    PlatSleep(100);
    EXPECT_EQ(r.passes.size(), want.size());
    PlatReleaseSoundBuffer(b);
    PlatCloseSoundDevice(device);
}

// A pass that returns 0 is the last: the end runs right after it, and a stop
// later runs nothing again. A task stopped before its first pass never passes.
TEST_F(SndTaskHeadless, TheEndRunsOnceAfterTheLastPassOrAtTheStop) {
    Record last;
    last.start = PlatGetTime();
    last.passesWanted = 3;
    Record early;
    early.start = last.start;
    PlatSoundTask* a = PlatStartSoundTask(RecordPass, RecordEnd, &last, kPeriodMs);
    PlatSoundTask* b = PlatStartSoundTask(RecordPass, RecordEnd, &early, kPeriodMs);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    PlatStopSoundTask(b);
    EXPECT_TRUE(early.passes.empty());
    EXPECT_EQ(early.ends, std::vector<uint32_t>{0});
    PlatSleep(200);
    EXPECT_EQ(last.passes, (std::vector<uint32_t>{0, 16, 32}));
    EXPECT_EQ(last.ends, std::vector<uint32_t>{32});
    PlatStopSoundTask(a);
    EXPECT_EQ(last.endCount.load(), 1);
    EXPECT_EQ(PlatStartSoundTask(nullptr, RecordEnd, &last, kPeriodMs), nullptr);
    PlatStopSoundTask(nullptr);
}

struct SndTaskSdl : ::testing::Test {
    void SetUp() override {
        PlatShutdown();
        setenv("TESSIVON_PLATFORM", "sdl", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_EQ(PlatInit(), 1);
    }
    void TearDown() override {
        PlatShutdown();
        unsetenv("SDL_AUDIODRIVER");
        setenv("TESSIVON_PLATFORM", "headless", 1);
    }
    // Sleeps (really) until done() holds, at most 10 s.
    template <typename F> bool WaitFor(F done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            PlatSleep(10);
        }
        return done();
    }
};

TEST_F(SndTaskSdl, PassesRunOnAThreadOfTheirOwnUntilTheStop) {
    Record r;
    PlatSoundTask* t = PlatStartSoundTask(RecordPass, RecordEnd, &r, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(WaitFor([&] { return r.count.load() >= 3; }));
    PlatStopSoundTask(t);
    const int passes = r.count.load();
    EXPECT_EQ(r.endCount.load(), 1);
    EXPECT_NE(r.passThread, std::this_thread::get_id());
    EXPECT_EQ(r.endThread, r.passThread);
    PlatSleep(20);
    EXPECT_EQ(r.count.load(), passes);

    Record last;
    last.passesWanted = 2;
    t = PlatStartSoundTask(RecordPass, RecordEnd, &last, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(WaitFor([&] { return last.endCount.load() == 1; }));
    PlatStopSoundTask(t);
    EXPECT_EQ(last.count.load(), 2);
    EXPECT_EQ(last.endCount.load(), 1);
}

// An exit while a task's thread runs (a library that calls exit, say) stops
// the thread before the process ends: its end runs, as at a stop, instead
// of the thread going on into the static objects' destruction.
TEST_F(SndTaskSdl, AnExitStopsTheTasksThreadFirst) {
    EXPECT_EXIT(
        {
            // The record outlives every static object: one made here would be
            // destroyed before the exit's stop (its destructor is registered
            // after that stop) while the thread still writes to it.
            static Record* r = new Record;
            static PlatSoundTask* t = PlatStartSoundTask(
                RecordPass, [](void*) { fputs("the task ended\n", stderr); }, r, 1);
            if (t == nullptr || !WaitFor([&] { return r->count.load() >= 1; })) {
                exit(5);
            }
            exit(4);
        },
        ::testing::ExitedWithCode(4), "the task ended");
}

// A task whose passes ask to rest an hour: the record of its passes, and
// the pass (1-based) that wakes the task itself, as a volume posted while a
// pass runs does.
struct WakeRecord {
    std::mutex lock;
    std::condition_variable passed;
    int passes = 0;
    int wakeInPass = 0;
    PlatSoundTask* task = nullptr;
};

int LongRestPass(void* arg) {
    WakeRecord* w = static_cast<WakeRecord*>(arg);
    std::unique_lock<std::mutex> hold(w->lock);
    ++w->passes;
    if (w->passes == w->wakeInPass) {
        w->passed.wait(hold, [w] { return w->task != nullptr; });
        PlatWakeSoundTask(w->task);
    }
    w->passed.notify_all();
    return 3600 * 1000;
}

void NoEnd(void*) {}

// Waits until the task has run n passes in all. False after a minute
// without them: a lost wake (the task sleeps its hour).
bool WaitForPasses(WakeRecord* w, int n) {
    std::unique_lock<std::mutex> hold(w->lock);
    return w->passed.wait_for(hold, std::chrono::minutes(1), [w, n] { return w->passes >= n; });
}

TEST_F(SndTaskSdl, AWakeEndsTheRestAPassAskedForAlsoWhenItCameDuringThePass) {
    WakeRecord w;
    w.wakeInPass = 1;
    PlatSoundTask* t = PlatStartSoundTask(LongRestPass, NoEnd, &w, 1);
    ASSERT_NE(t, nullptr);
    {
        std::lock_guard<std::mutex> hold(w.lock);
        w.task = t;
        w.passed.notify_all();
    }
    // The first pass woke the task before its rest began: the second comes.
    ASSERT_TRUE(WaitForPasses(&w, 2));
    // The second rests its hour until a wake.
    PlatSleep(50);
    {
        std::lock_guard<std::mutex> hold(w.lock);
        EXPECT_EQ(w.passes, 2);
    }
    PlatWakeSoundTask(t);
    ASSERT_TRUE(WaitForPasses(&w, 3));
    // A stop ends the rest too (the join returns).
    PlatStopSoundTask(t);
    EXPECT_EQ(w.passes, 3);
}

// A stream on the sdl backend (SDL's dummy driver pulls the mixer in real
// time) decodes, plays out and ends on its own thread; another is stopped
// while it plays.
TEST_F(SndTaskSdl, StreamsPlayOutOnTheirThreads) {
    testutil::TempDir tmp;
    sndtest::WriteOggArc(tmp / "se.arc", {{"short", Ogg({"tone:440:300:0.5"})},
                                          {"long", Ogg({"tone:440:5000:0.5"}, 2)}});
    SndDevice device;
    InitSndDevice(&device, WND_MAIN, 0);
    ASSERT_EQ(device.status, SND_DEVICE_READY);
    ASSERT_EQ(
        OpenSndSlot(&device, 0, "se.arc", "short.ogg", 1000, 0, 0, 0, tmp.path().c_str(), 0, 0), 1);
    ASSERT_EQ(
        OpenSndSlot(&device, 1, "se.arc", "long.ogg", 1000, -1, 0, 0, tmp.path().c_str(), 0, 0), 1);
    // Played out: no longer playing, then the thread's last pass stops it.
    EXPECT_TRUE(WaitFor([&] { return device.slots[0]->state.load() == SND_STOPPED; }));
    EXPECT_EQ(IsSndSlotPlaying(&device, 0), 0);
    EXPECT_TRUE(WaitFor([&] { return device.slots[1]->state.load() == SND_PLAYING; }));
    EXPECT_EQ(IsSndSlotPlaying(&device, 1), 1);
    StopSndSlot(&device, 1);
    EXPECT_EQ(device.slots[1], nullptr);
    ReleaseSndDevice(&device);
}

} // namespace
