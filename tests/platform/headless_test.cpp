/*
 * Drives the headless backend through the platform layer's public calls and checks that a run can
 * be reproduced: time moves only through PlatSleep, and input comes from a timed event file named
 * in TESSIVON_INPUT. Each test restarts the layer with the environment it needs through
 * RestartHeadless. Messages are taken from the backend's queue by PlatPeekMessage (Drain, RunFor)
 * and reach RecordingProc, which logs them in gSeen, when dispatched or, for destroy, at once. The
 * Headless fixture shuts the layer down and clears gSeen after each test, so no state passes from
 * one test to the next, and the signal tests save and restore the process's own signal handling
 * around the layer.
 */
#include "platform/plat_backend.h"
#include "platform/plat_clock.h"
#include "platform/plat_dialog.h"
#include "platform/plat_file.h"
#include "platform/plat_window.h"
#include "plat_test_util.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <csignal>
#include <vector>

namespace {

// Shared by every test that makes a window; TearDown clears it, so a test sees only the calls made
// to its own window.
std::vector<PlatMsg> gSeen; // what the window procedure was given

// Logs each message it is handed and returns 7, a value the tests compare with
// PlatDispatchMessage's result to see that the procedure's answer passes through.
int32_t RecordingProc(const PlatMsg& msg) {
    gSeen.push_back(msg);
    return 7;
}

// The ASSERT_EQ leaves only this helper on failure, so the caller runs on after a failed create;
// the test is still marked failed.
void MakeWindow() {
    PlatWindowDesc desc = {"\x83\x65\x83\x58\x83\x67", 800, 600, 0, 0, 0}; // "テスト"
    ASSERT_EQ(PlatCreateWindow(desc, RecordingProc), 1);
    PlatShowWindow();
}

// Each PlatPeekMessage call removes the message it returns, so a second Drain right after gives
// nothing, which the tests rely on.
std::vector<PlatMsg> Drain() {
    std::vector<PlatMsg> out;
    PlatMsg m;
    while (PlatPeekMessage(&m)) {
        out.push_back(m);
    }
    return out;
}

// Runs the input file like a frame loop: 15 ms steps, and the messages of each
// step with the step's time (ms after start).
struct Timed {
    uint32_t at;
    PlatMsg msg;
};
// Because the clock moves only in PlatSleep, every message of a step carries the same time, a
// multiple of 15: an event due at 100 shows up at 105, the first look at or after it. The loop
// runs while elapsed time is at most ms, so RunFor(35) looks at 0, 15 and 30 and stops at 45. The
// unsigned subtraction keeps elapsed time right across a clock wrap.
std::vector<Timed> RunFor(uint32_t ms) {
    std::vector<Timed> out;
    uint32_t start = PlatGetTime();
    while (PlatGetTime() - start <= ms) {
        for (const PlatMsg& m : Drain()) {
            out.push_back({PlatGetTime() - start, m});
        }
        PlatSleep(15);
    }
    return out;
}

::testing::AssertionResult IsMsg(const PlatMsg& m, uint32_t type, int32_t a = 0, int32_t b = 0) {
    // Returns an AssertionResult so that a failed EXPECT_TRUE prints the message type in hex and
    // both argument pairs instead of just false.
    if (m.type == type && m.a == a && m.b == b) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "message " << std::hex << m.type << std::dec << " (" << m.a << ", " << m.b
           << "), wanted " << std::hex << type << std::dec << " (" << a << ", " << b << ")";
}

// There is no SetUp: each test calls RestartHeadless itself with its own environment.
struct Headless : ::testing::Test {
    TempDir dir;
    void TearDown() override {
        PlatShutdown();
        gSeen.clear();
    }
    // Writes text as the input file in the test's temporary directory and returns its path, to be
    // passed in TESSIVON_INPUT.
    std::string Input(const std::string& text) {
        std::string p = dir / "input.txt";
        WriteFile(p, text);
        return p;
    }
};

} // namespace

TEST_F(Headless, SelectedByTheEnvironment) {
    RestartHeadless();
    EXPECT_EQ(PlatGetBackend(), PLAT_BACKEND_HEADLESS);
    PlatShutdown();
    // Without the variable, PlatInit falls back to the SDL backend.
    unsetenv("TESSIVON_PLATFORM");
    PlatInit();
    EXPECT_EQ(PlatGetBackend(), PLAT_BACKEND_SDL); // chosen only; nothing is opened yet
    PlatShutdown();
    PlatShutdown(); // twice is harmless
}

TEST_F(Headless, VirtualClockMovesOnlyWhenSleeping) {
    RestartHeadless();
    // Reading the clock or the calendar does not advance either; both keep their start values
    // until a sleep.
    EXPECT_EQ(PlatGetTime(), 10000000u);
    EXPECT_EQ(PlatGetCalendarTime(), 1767225600);
    EXPECT_EQ(PlatGetTime(), 10000000u);
    PlatSleep(15);
    // 10000000 + 15 = 10000015, then + 1985 = 10002000; the 2000 ms slept in all add two seconds
    // to the calendar.
    EXPECT_EQ(PlatGetTime(), 10000015u);
    PlatSleep(1985);
    EXPECT_EQ(PlatGetTime(), 10002000u);
    EXPECT_EQ(PlatGetCalendarTime(), 1767225602);
}

// Files written atomically carry the virtual calendar time, and the local
// time of the headless backend is UTC, so that saves show the same dates in
// every run.
TEST_F(Headless, WrittenFilesCarryTheVirtualTimeShownInUtc) {
    RestartHeadless({{"TESSIVON_TIME", "1767225599"}}); // 2025-12-31 23:59:59
    std::string path = dir / "file.bin";
    // The atomic write stamps the file with the virtual calendar time, which PlatGetFileTime reads
    // back.
    ASSERT_EQ(PlatWriteFileAtomic(path.c_str(), "x", 1), 1);
    int64_t t = 0;
    ASSERT_EQ(PlatGetFileTime(path.c_str(), &t), 1);
    EXPECT_EQ(t, 1767225599);
    PlatDateTime d;
    PlatToLocalTime(t, &d);
    EXPECT_EQ(d.year, 2025);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 31);
    EXPECT_EQ(d.hour, 23);
    EXPECT_EQ(d.minute, 59);
    EXPECT_EQ(d.second, 59);
    // One virtual second moves the stamp to 1767225600, enough to roll the year, month, day and
    // hour read back below.
    PlatSleep(1000);
    ASSERT_EQ(PlatWriteFileAtomic(path.c_str(), "y", 1), 1);
    ASSERT_EQ(PlatGetFileTime(path.c_str(), &t), 1);
    PlatToLocalTime(t, &d);
    EXPECT_EQ(d.year, 2026);
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.hour, 0);
    // A file that does not exist makes PlatGetFileTime return 0.
    EXPECT_EQ(PlatGetFileTime((dir / "missing").c_str(), &t), 0);
}

TEST_F(Headless, ClockStartAndCalendarComeFromTheEnvironment) {
    RestartHeadless({{"TESSIVON_CLOCK", "4294967290"}, {"TESSIVON_TIME", "1000"}});
    EXPECT_EQ(PlatGetTime(), 4294967290u);
    // 4294967290 + 10 = 4294967300, which modulo 2^32 is 4.
    PlatSleep(10);
    EXPECT_EQ(PlatGetTime(), 4u); // wraps like the 32-bit clock it stands for
    PlatSleep(990);
    // The calendar moves by whole seconds of slept time: 1000 ms after 1000 it reads 1001.
    EXPECT_EQ(PlatGetCalendarTime(), 1001);
}

TEST_F(Headless, BadNumbersFallBackToDefaults) {
    ::testing::internal::CaptureStderr();
    // A value with trailing junk is refused whole instead of being read as 12, and a depth of 17
    // is refused; each falls back to its default and is named on stderr.
    RestartHeadless({{"TESSIVON_CLOCK", "12abc"}, {"TESSIVON_DEPTH", "17"}});
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(PlatGetTime(), 10000000u);
    int w, h, d;
    PlatGetDesktop(&w, &h, &d);
    EXPECT_EQ(d, 32);
    EXPECT_NE(err.find("TESSIVON_CLOCK"), std::string::npos);
    EXPECT_NE(err.find("TESSIVON_DEPTH"), std::string::npos);
}

TEST_F(Headless, Desktop) {
    RestartHeadless({{"TESSIVON_DEPTH", "16"}});
    int w = 0, h = 0, d = 0;
    PlatGetDesktop(&w, &h, &d);
    // The desktop size stays at 1920 by 1080; only the depth comes from TESSIVON_DEPTH.
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(d, 16);
}

TEST_F(Headless, QueueIsFirstInFirstOut) {
    RestartHeadless();
    MakeWindow();
    PlatPostMessage(PMSG_PAINT);
    PlatPostMessage(PMSG_COMMAND, 40001);
    PlatPostQuitMessage(3);
    // Posting does not call the procedure; the three messages come back in posting order, with the
    // quit code in a.
    auto msgs = Drain();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_TRUE(IsMsg(msgs[0], PMSG_PAINT));
    EXPECT_TRUE(IsMsg(msgs[1], PMSG_COMMAND, 40001));
    EXPECT_TRUE(IsMsg(msgs[2], PMSG_QUIT, 3));
    // Only the dispatch reaches RecordingProc, and its return value 7 comes back as the result.
    EXPECT_EQ(PlatDispatchMessage(msgs[0]), 7);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_TRUE(IsMsg(gSeen[0], PMSG_PAINT));
}

TEST_F(Headless, DestroySendsDestroyAtOnce) {
    RestartHeadless();
    MakeWindow();
    EXPECT_EQ(PlatHasWindow(), 1);
    // The destroy message is handed to the procedure at once, without passing through the queue.
    PlatDestroyWindow();
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_TRUE(IsMsg(gSeen[0], PMSG_DESTROY));
    EXPECT_EQ(PlatHasWindow(), 0);
    PlatMsg m = {PMSG_PAINT, 0, 0};
    EXPECT_EQ(PlatDispatchMessage(m), 0); // no window, no procedure
    PlatDestroyWindow();                  // a second time does nothing
    EXPECT_EQ(gSeen.size(), 1u);
}

TEST_F(Headless, InputEventsArriveAtTheirTime) {
    // The file holds a time in ms and an event name per line; blank lines, # comments, extra
    // blanks, tabs and CR line ends are allowed. Lines need not be in time order: the close at 45
    // arrives first.
    RestartHeadless({{"TESSIVON_INPUT", Input("# a comment\n"
                                              "\n"
                                              "100 deactivate\n"
                                              "  130\tactivate   # back again\n"
                                              "200 minimise\r\n"
                                              "200 restore\n"
                                              "45 close\n"
                                              "300 end\n")
                                            .c_str()}});
    MakeWindow();
    auto got = RunFor(400);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].at, 45u);
    EXPECT_TRUE(IsMsg(got[0].msg, PMSG_CLOSE));
    EXPECT_EQ(got[1].at, 105u); // the first look at the queue at or after 100
    // An activation message has 1 in a while the window is active and 1 in b while it is
    // minimised: deactivate gives (0, 0), minimise (0, 1), activate and restore (1, 0).
    EXPECT_TRUE(IsMsg(got[1].msg, PMSG_ACTIVATE, 0, 0));
    EXPECT_EQ(got[2].at, 135u);
    EXPECT_TRUE(IsMsg(got[2].msg, PMSG_ACTIVATE, 1, 0));
    // Both events at 200 are seen at 210, in file order.
    EXPECT_EQ(got[3].at, 210u);
    EXPECT_TRUE(IsMsg(got[3].msg, PMSG_ACTIVATE, 0, 1));
    EXPECT_TRUE(IsMsg(got[4].msg, PMSG_ACTIVATE, 1, 0));
    EXPECT_EQ(got[5].at, 300u);
    EXPECT_TRUE(IsMsg(got[5].msg, PMSG_END));
}

TEST_F(Headless, ActivationIsReportedOnlyWhenItChanges) {
    // The activate at 0 finds the window already active and posts nothing, the second deactivate
    // changes nothing, and minimize is taken as another spelling of minimise.
    RestartHeadless({{"TESSIVON_INPUT",
                      Input("0 activate\n10 deactivate\n20 deactivate\n30 minimize\n40 activate\n"
                            "50 restore\n")
                          .c_str()}});
    MakeWindow();
    EXPECT_EQ(PlatIsMinimised(), 0);
    // Looks at 0, 15 and 30, so the activate at 40 is left for the next run.
    auto got = RunFor(35);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(IsMsg(got[0].msg, PMSG_ACTIVATE, 0, 0));
    EXPECT_TRUE(IsMsg(got[1].msg, PMSG_ACTIVATE, 0, 1));
    EXPECT_EQ(PlatIsMinimised(), 1);
    // This run starts at 45: the activate at 40 also ends the minimised state, so the restore at
    // 50 changes nothing and posts nothing.
    got = RunFor(30);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(IsMsg(got[0].msg, PMSG_ACTIVATE, 1, 0));
    EXPECT_EQ(PlatIsMinimised(), 0);
}

TEST_F(Headless, RaiseRestoresAMinimisedWindow) {
    RestartHeadless({{"TESSIVON_INPUT", Input("0 minimise\n").c_str()}});
    MakeWindow();
    // The minimise at time 0 is already due when the window is made.
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    PlatRaiseWindow();
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(IsMsg(got[0], PMSG_ACTIVATE, 1, 0));
    EXPECT_EQ(PlatIsMinimised(), 0);
    // Raising a window that is already active and not minimised posts nothing.
    PlatRaiseWindow();
    EXPECT_TRUE(Drain().empty());
}

TEST_F(Headless, MalformedLinesAreReportedAndSkipped) {
    // Every line but the first and the last is wrong in one way: a time that is no number, no
    // event, an unknown event, one word too many, a negative time, a move with one coordinate, an
    // unknown key name, a wheel of 0 and a time too large.
    std::string path = Input("10 close\n"
                             "abc end\n"
                             "20\n"
                             "30 explode\n"
                             "40 close now\n"
                             "-5 end\n"
                             "50 move 10\n"
                             "60 keydown nosuchkey\n"
                             "70 wheel 0\n"
                             "99999999999999999999 end\n"
                             "80 end\n");
    ::testing::internal::CaptureStderr();
    RestartHeadless({{"TESSIVON_INPUT", path.c_str()}});
    std::string err = ::testing::internal::GetCapturedStderr();
    // Each report starts with the file path and the line number, so the check looks for path:N:.
    for (int line : {2, 3, 4, 5, 6, 7, 8, 9, 10}) {
        EXPECT_NE(err.find(path + ":" + std::to_string(line) + ":"), std::string::npos) << line;
    }
    EXPECT_EQ(err.find(path + ":1:"), std::string::npos);
    EXPECT_EQ(err.find(path + ":11:"), std::string::npos);
    MakeWindow();
    auto got = RunFor(100);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(IsMsg(got[0].msg, PMSG_CLOSE));
    EXPECT_TRUE(IsMsg(got[1].msg, PMSG_END));
    // The end at 80 is seen at the first look at or after it, 90.
    EXPECT_EQ(got[1].at, 90u);
}

TEST_F(Headless, InputDeviceEventsAreTakenWithoutWarnings) {
    // Key names, mouse and pad buttons, pad directions, wheel steps and dump are all taken at load
    // time without a warning.
    std::string path = Input("0 keydown return\n0 keyup f12\n0 keydown a\n5 move 400 -3\n"
                             "5 buttondown left\n6 buttonup right\n7 wheel -2\n8 paddown 3\n"
                             "8 padup up\n8 keydown kp0\n8 keyup kpenter\n8 keydown rcontrol\n"
                             "8 keydown lcontrol\n9 dump shot.png\n10 close\n");
    ::testing::internal::CaptureStderr();
    RestartHeadless({{"TESSIVON_INPUT", path.c_str()}});
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("skipped"), std::string::npos) << err;
    EXPECT_EQ(err.find("not supported"), std::string::npos) << err;
    MakeWindow();
    ::testing::internal::CaptureStderr();
    auto got = RunFor(20);
    err = ::testing::internal::GetCapturedStderr();
    // The devices post nothing but the pointer's move, which the window hears
    // of with the position.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(IsMsg(got[0].msg, PMSG_MOUSEMOVE, 400, -3));
    EXPECT_EQ(got[0].at, 15u); // the first look at the queue after 5
    EXPECT_TRUE(IsMsg(got[1].msg, PMSG_CLOSE));
    // The dump at 9 runs with no frame presented, which is reported on stderr when it runs, not at
    // load.
    EXPECT_NE(err.find("dump shot.png: nothing presented yet"), std::string::npos) << err;
}

TEST_F(Headless, MissingInputFileIsReported) {
    ::testing::internal::CaptureStderr();
    // A missing file is reported but the run goes on: with no window made, the run time of 30 ms
    // still yields its single end message.
    RestartHeadless({{"TESSIVON_INPUT", (dir / "nothing.txt").c_str()}, {"TESSIVON_RUN_MS", "30"}});
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("nothing.txt"), std::string::npos);
    auto got = RunFor(100);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(IsMsg(got[0].msg, PMSG_END));
}

TEST_F(Headless, RunTimeEndsTheRunOnce) {
    RestartHeadless({{"TESSIVON_RUN_MS", "100"}});
    MakeWindow();
    // The end is posted exactly when 100 ms have passed, not before.
    PlatSleep(99);
    EXPECT_TRUE(Drain().empty());
    PlatSleep(1);
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(IsMsg(got[0], PMSG_END));
    // More time brings no second end.
    PlatSleep(1000);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(Headless, DefaultRunTimeIsOneMinute) {
    RestartHeadless();
    // Without TESSIVON_RUN_MS the end comes at 60000 ms.
    PlatSleep(59999);
    EXPECT_TRUE(Drain().empty());
    PlatSleep(1);
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(IsMsg(got[0], PMSG_END));
}

TEST_F(Headless, SameInputsGiveTheSameRun) {
    std::string path =
        Input("7 deactivate\n7 activate\n31 minimise\n44 restore\n44 close\n90 end\n");
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        RestartHeadless({{"TESSIVON_INPUT", path.c_str()}, {"TESSIVON_RUN_MS", "120"}});
        MakeWindow();
        std::vector<uint32_t> trace;
        // Each message is flattened into four numbers: time, type, a and b.
        for (const Timed& t : RunFor(200)) {
            trace.insert(trace.end(), {t.at, t.msg.type, uint32_t(t.msg.a), uint32_t(t.msg.b)});
        }
        runs.push_back(trace);
    }
    EXPECT_EQ(runs[0], runs[1]);
    // Deactivate and activate arrive at 15; minimise, restore and close at 45; the file's end at
    // 90; the run time's end at 120.
    EXPECT_EQ(runs[0].size(), 4u * 7u); // six events and the run time
}

// The number of PMSG_END messages waiting in the queue (the rest is dropped).
size_t CountEnds() {
    size_t ends = 0;
    for (const PlatMsg& m : Drain()) {
        // The bool adds 1 for each end message; other messages are drained and add nothing.
        ends += m.type == PMSG_END;
    }
    return ends;
}

// 1 when the quit signal's descriptor is readable (a box's wait would end).
int QuitFdReadable() {
    // A zero timeout makes poll return at once, so this only checks readiness and does not block.
    struct pollfd fd = {PlatQuitSignalFd(), POLLIN, 0};
    return poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) ? 1 : 0;
}

// Sets how the process handles sig for as long as it lives (a test run under
// nohup starts with SIGHUP ignored).
struct SignalHandling {
    int sig;
    struct sigaction old;
    // Installs handler with an empty mask and no flags and keeps the earlier handling in old; the
    // destructor puts it back.
    SignalHandling(int s, void (*handler)(int)) : sig(s) {
        struct sigaction sa = {};
        sa.sa_handler = handler;
        sigaction(sig, &sa, &old);
    }
    ~SignalHandling() { sigaction(sig, &old, nullptr); }
};

// Each quit signal, and each burst of them, becomes one PMSG_END and wakes a
// box's wait. A hang-up beside another signal is no second request that ends
// the program at once.
TEST_F(Headless, QuitSignalsEndTheRunInOrder) {
    // With the layer down, the handling saved into before is the process's own, which the layer
    // must give back at shutdown.
    PlatShutdown();
    // SIGHUP starts at its default here, since the layer leaves an ignored hang-up ignored.
    SignalHandling hangUp(SIGHUP, SIG_DFL);
    const int quitSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction before[3];
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(sigaction(quitSignals[i], nullptr, &before[i]), 0);
    }
    struct Case {
        const char* name;
        std::vector<int> burst;
    } cases[] = {
        {"SIGINT", {SIGINT}},
        {"SIGTERM", {SIGTERM}},
        {"SIGHUP", {SIGHUP}},
        {"a session's end: SIGTERM, then SIGHUP", {SIGTERM, SIGHUP}},
        {"a hang-up, then SIGTERM", {SIGHUP, SIGTERM}},
        {"a hang-up passed on twice", {SIGHUP, SIGHUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartHeadless();
        // Nothing is pending right after a restart.
        EXPECT_EQ(QuitFdReadable(), 0);
        for (int sig : c.burst) {
            ASSERT_EQ(raise(sig), 0);
        }
        EXPECT_EQ(QuitFdReadable(), 1);
        EXPECT_EQ(CountEnds(), 1u);
        // A signal after the first was taken asks again.
        ASSERT_EQ(raise(c.burst[0]), 0);
        EXPECT_EQ(CountEnds(), 1u);
        // The re-raised signal makes exactly one more end, and the queue is empty after it.
        EXPECT_EQ(CountEnds(), 0u);
    }
    // Shut down, the layer gives each signal back its earlier handling.
    PlatShutdown();
    for (int i = 0; i < 3; i++) {
        struct sigaction now;
        ASSERT_EQ(sigaction(quitSignals[i], nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, before[i].sa_handler) << quitSignals[i];
    }
}

// A second SIGINT or SIGTERM before the first was taken: the user insists,
// and the program ends at once, by that signal.
TEST_F(Headless, ASecondInterruptOrTerminateEndsAtOnce) {
    PlatShutdown(); // no thread of the layer runs when the process is copied
    SignalHandling hangUp(SIGHUP, SIG_DFL);
    for (int second : {SIGINT, SIGTERM}) {
        // Flushing before fork keeps buffered output from being written by both processes.
        fflush(stdout);
        fflush(stderr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RestartHeadless();
            // The hang-up and the SIGTERM make one quit request; the third signal is the second
            // request and must end the child by that signal.
            raise(SIGHUP);
            raise(SIGTERM);
            raise(second);
            // Reached only if the child survived, which makes the WIFSIGNALED check fail.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << second;
        EXPECT_EQ(WTERMSIG(status), second);
    }
}

// A program started ignoring hang-ups (nohup) outlives its terminal: SIGHUP
// stays ignored, and is still so after the layer shut down.
TEST_F(Headless, AnIgnoredHangUpStaysIgnored) {
    PlatShutdown();
    SignalHandling hangUp(SIGHUP, SIG_IGN);
    RestartHeadless();
    // The ignored hang-up reaches no handler, so no end is queued and the descriptor stays
    // unreadable.
    ASSERT_EQ(raise(SIGHUP), 0);
    EXPECT_EQ(QuitFdReadable(), 0);
    EXPECT_EQ(CountEnds(), 0u);
    PlatShutdown();
    struct sigaction now;
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST_F(Headless, MessageBoxPrintsAndAnswersOk) {
    RestartHeadless();
    ::testing::internal::CaptureStderr();
    // caption "テスト", text "エラーです" with a line end that is dropped from the log
    int r = PlatMessageBox(0, "\x83\x47\x83\x89\x81\x5b\x82\xc5\x82\xb7\r\n",
                           "\x83\x65\x83\x58\x83\x67", PLAT_MB_ICONHAND);
    PlatMessageBox(1, "two\nlines\n\n", "c", PLAT_MB_OK);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, PLAT_IDOK);
    // Each box is logged on stderr as messagebox, caption, then text. One trailing line end is
    // dropped and a newline added, so the second text keeps its inner newline and one of its two
    // trailing ones.
    EXPECT_EQ(err, "messagebox: \xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88: "
                   "\xe3\x82\xa8\xe3\x83\xa9\xe3\x83\xbc\xe3\x81\xa7\xe3\x81\x99\n"
                   "messagebox: c: two\nlines\n\n");
}

TEST_F(Headless, TextInputIsRecorded) {
    RestartHeadless();
    EXPECT_EQ(PlatIsTextInputOn(), 0);
    // The backend records the setting, and PlatIsTextInputOn reads it back.
    PlatEnableTextInput(1);
    EXPECT_EQ(PlatIsTextInputOn(), 1);
    PlatEnableTextInput(0);
    EXPECT_EQ(PlatIsTextInputOn(), 0);
}

TEST_F(Headless, ModeSwitchReportsADisplayChange) {
    RestartHeadless({{"TESSIVON_DEPTH", "24"}});
    MakeWindow();
    PlatSetWindowMode(1, 0, 0);
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    // a holds the depth, 24, and b the size packed as width | height << 16: 1920 + 1080 * 65536 =
    // 70780800.
    EXPECT_TRUE(IsMsg(got[0], PMSG_DISPLAYCHANGE, 24, 1920 | (1080 << 16)));
}

TEST_F(Headless, OnlyOneWindow) {
    RestartHeadless();
    MakeWindow();
    PlatWindowDesc desc = {"x", 800, 600, 0, 0, 1};
    // A second window while one exists is refused with 0.
    EXPECT_EQ(PlatCreateWindow(desc, RecordingProc), 0);
}
