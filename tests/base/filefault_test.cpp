// The file-fault note and its one line: the wording of a failed open, a line
// printed once per fault from any thread, and the note kept to the main
// thread.
#include "base/filefault.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        n++;
    }
    return n;
}

TEST(FileFaultTest, AFailedOpenIsWordedByItsError) {
    struct Case {
        int error;
        FileFaultKind kind;
        std::string text;
    } cases[] = {
        {ENOENT, FILE_FAULT_MISSING, "/no/such/game/bgm.arc is missing"},
        {ENOTDIR, FILE_FAULT_MISSING, "/no/such/game/bgm.arc is missing"},
        {EACCES, FILE_FAULT_UNREADABLE,
         std::string("/no/such/game/bgm.arc cannot be read (") + strerror(EACCES) + ")"},
        {EIO, FILE_FAULT_UNREADABLE,
         std::string("/no/such/game/bgm.arc cannot be read (") + strerror(EIO) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        FileFault fault{};
        // The path as opened: '/' for the script's '\'.
        FormatOpenFault(&fault, "/no/such/game\\bgm.arc", c.error);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(std::string(fault.text), c.text);
    }
}

// Threads that meet the same faults at once print each fault's line once,
// whole; a fault with no kind prints nothing.
TEST(FileFaultTest, EachFaultIsPrintedOnceFromAnyThread) {
    FileFault shared{};
    FormatFileFault(&shared, FILE_FAULT_NO_ENTRY, "/game/once.arc", "shared.ogg", nullptr);
    FileFault none{};
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            FileFault own{};
            std::string entry = "own" + std::to_string(t) + ".ogg";
            FormatFileFault(&own, FILE_FAULT_DAMAGED, "/game/once.arc", entry.c_str(), "cut");
            for (int i = 0; i < 50; ++i) {
                PrintFileFault("cannot play", "shared.ogg", shared);
                PrintFileFault("cannot play", entry.c_str(), own);
                PrintFileFault("cannot play", "nothing", none);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(err, "tessivon: cannot play shared.ogg: /game/once.arc has no entry "
                         "shared.ogg\n"),
              1u)
        << err;
    for (int t = 0; t < 4; ++t) {
        std::string entry = "own" + std::to_string(t) + ".ogg";
        EXPECT_EQ(Count(err, "tessivon: cannot play " + entry + ": " + entry +
                                 " in /game/once.arc is damaged: cut\n"),
                  1u)
            << err;
    }
    EXPECT_EQ(Count(err, "\n"), 5u) << err;
}

// The note is read without a lock: a write from another thread is a fault
// of the program, told and aborted.
TEST(FileFaultDeathTest, TheNoteIsWrittenOnlyOnTheMainThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread writer(
                [] { NoteFileFault(FILE_FAULT_MISSING, "/game/x.arc", nullptr, nullptr); });
            writer.join();
        },
        "a file fault was noted off the main thread");
}

} // namespace
