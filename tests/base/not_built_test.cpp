#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/not_built.h"

namespace {

// Stand-ins of this test only: the reports are kept for the whole process, so
// each test uses names no other test reports.
void StandInOnce() {
    NOT_BUILT_YET();
}

void StandInOther() {
    NOT_BUILT_YET();
}

void StandInWithKinds(const char* kind) {
    NOT_BUILT_YET(kind);
}

void StandInFromThreads() {
    NOT_BUILT_YET();
}

std::string CaptureReports(void (*run)()) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

TEST(NotBuilt, EachFunctionIsReportedOnceWithItsName) {
    std::string err = CaptureReports([] {
        StandInOnce();
        StandInOnce();
        StandInOther();
        StandInOnce();
        StandInOther();
    });
    EXPECT_EQ(err, "tessivon: not built yet: StandInOnce\n"
                   "tessivon: not built yet: StandInOther\n");
    // Later calls, in a later part of the run, stay silent too.
    EXPECT_EQ(CaptureReports([] { StandInOnce(); }), "");
}

TEST(NotBuilt, PartsOfAFunctionAreReportedOnceEach) {
    std::string err = CaptureReports([] {
        StandInWithKinds("kind 7");
        StandInWithKinds("kind 33");
        StandInWithKinds("kind 7");
        StandInWithKinds("kind 33");
    });
    EXPECT_EQ(err, "tessivon: not built yet: StandInWithKinds (kind 7)\n"
                   "tessivon: not built yet: StandInWithKinds (kind 33)\n");
    // The function without a part is a report of its own.
    EXPECT_EQ(ReportNotBuilt("StandInWithKinds"), 1);
    EXPECT_EQ(ReportNotBuilt("StandInWithKinds"), 0);
    EXPECT_EQ(ReportNotBuilt("StandInWithKinds", "kind 7"), 0);
}

TEST(NotBuilt, ManyThreadsAtTheFirstCallGiveOneLine) {
    std::string err = CaptureReports([] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; t++) {
            threads.emplace_back([] {
                for (int k = 0; k < 100; k++) {
                    StandInFromThreads();
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
    });
    EXPECT_EQ(err, "tessivon: not built yet: StandInFromThreads\n");
}

} // namespace
