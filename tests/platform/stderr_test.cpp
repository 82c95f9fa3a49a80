#include "platform/plat_stderr.h"
#include "plat_test_util.h"
#include "stuck_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using stuck::AfterFiller;
using stuck::StuckOutput;
using stuck::Unblock;

// Standard error pointed at a descriptor for a test, and back after it.
class PlatStderr : public testing::Test {
  protected:
    void SetUp() override { saved_ = dup(STDERR_FILENO); }
    void TearDown() override {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    void PointAt(int fd) { ASSERT_EQ(dup2(fd, STDERR_FILENO), STDERR_FILENO); }
    // Standard error a full pipe nobody reads (until the test does).
    void PointAtFullPipe(StuckOutput* out) {
        ASSERT_NO_FATAL_FAILURE(stuck::MakeFullPipe(out));
        ASSERT_NO_FATAL_FAILURE(PointAt(out->write));
    }
    void PointBack() { dup2(saved_, STDERR_FILENO); }

    int saved_ = -1;
};

// A pipe, a socket or a terminal that takes nothing: the lines return at
// once and wait; once the reader catches up, the next try writes them in
// their order, and a later line goes at once. (A full terminal is not among
// them: the terminal moves its bytes on by itself a moment later, so it may
// have room again by the first line.)
TEST_F(PlatStderr, LinesWaitInOrderWhileStandardErrorTakesNothing) {
    struct Case {
        const char* name;
        void (*make)(StuckOutput*);
    } cases[] = {
        {"a full pipe", stuck::MakeFullPipe},
        {"a full socket", stuck::MakeFullSocket},
        {"a stopped terminal", stuck::MakeStoppedTerminal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StuckOutput out;
        ASSERT_NO_FATAL_FAILURE(c.make(&out));
        ASSERT_NO_FATAL_FAILURE(PointAt(out.write));
        PlatWriteErr("tessivon: one\n");
        PlatPrintErr("tessivon: %s %d\n", "two", 2);
        std::string early = Unblock(out);
        EXPECT_EQ(AfterFiller(early), "");
        PlatRetryErr();
        EXPECT_EQ(AfterFiller(early + Unblock(out)), "tessivon: one\ntessivon: two 2\n");
        PlatWriteErr("tessivon: three\n");
        EXPECT_EQ(Unblock(out), "tessivon: three\n");
        PointBack();
    }
}

// Lines past the queue's room are dropped; once the queue has gone, one line
// says how many.
TEST_F(PlatStderr, LinesPastTheQueuesRoomAreDroppedAndCounted) {
    StuckOutput out;
    ASSERT_NO_FATAL_FAILURE(PointAtFullPipe(&out));
    constexpr int kKept = 16;
    constexpr int kDropped = 5;
    const size_t lineSize = kErrQueueBytes / kKept;
    std::string want;
    for (int i = 0; i < kKept + kDropped; ++i) {
        std::string line = "tessivon: " + std::to_string(i) + " ";
        line += std::string(lineSize - line.size() - 1, 'y') + "\n";
        PlatWriteErr(line);
        if (i < kKept) {
            want += line;
        }
    }
    std::string got = Unblock(out);
    PlatRetryErr();
    got += Unblock(out);
    EXPECT_EQ(AfterFiller(got),
              want + "tessivon: standard error took nothing for a while; 5 lines were dropped\n");
}

// Threads that say lines at once into a pipe read slowly: every line that
// comes out is whole, each thread's lines keep their order, and with the
// dropped ones counted none is missing.
TEST_F(PlatStderr, LinesOfThreadsStayWholeAndInOrder) {
    StuckOutput out;
    ASSERT_NO_FATAL_FAILURE(PointAtFullPipe(&out));
    constexpr int kThreads = 4;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                PlatPrintErr("tessivon: thread %d line %d %s\n", t, i,
                             std::string(100, 'z').c_str());
            }
        });
    }
    std::string got;
    for (int round = 0; round < 20; ++round) {
        got += Unblock(out, 1);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    got += Unblock(out);
    PlatRetryErr();
    got += Unblock(out);
    std::istringstream lines(AfterFiller(got));
    std::map<int, int> next; // by thread, the line it must say next, at least
    long seen = 0, dropped = 0;
    for (std::string line; std::getline(lines, line);) {
        int t = -1, i = -1;
        long n = 0;
        if (sscanf(line.c_str(), "tessivon: thread %d line %d", &t, &i) == 2) {
            EXPECT_EQ(line.size(), line.find(" z") + 101) << line;
            EXPECT_GE(i, next[t]) << line;
            next[t] = i + 1;
            ++seen;
        } else if (sscanf(line.c_str(),
                          "tessivon: standard error took nothing for a while; %ld lines",
                          &n) == 1) {
            dropped += n;
        } else {
            ADD_FAILURE() << "a line cut or mixed: " << line;
        }
    }
    EXPECT_EQ(seen + dropped, long(kThreads) * kLines);
}

// A pipe whose reader is gone swallows the line (no signal ends the
// program, nothing waits): the next line, to a file, comes alone.
TEST_F(PlatStderr, APipeWithoutAReaderSwallowsTheLine) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    ASSERT_NO_FATAL_FAILURE(PointAt(fds[1]));
    close(fds[1]);
    PlatWriteErr("tessivon: lost\n");
    TempDir tmp;
    int file = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_NO_FATAL_FAILURE(PointAt(file));
    close(file);
    PlatWriteErr("tessivon: kept\n");
    EXPECT_EQ(ReadFile("err.txt"), "tessivon: kept\n");
}

} // namespace
