// Standard error that never holds the program: every line the program says
// there goes through here.
//
// A standard error that takes nothing (a pipe whose reader stopped reading
// and is full, a terminal stopped with Ctrl+S) would make a plain write wait
// for ever, and with it the thread that says the line: the main thread, and
// so the orderly end of a quit signal. Here a line is written without
// waiting; what cannot go now waits, in order, in a small queue that is
// tried again with every later line and at every pump of the messages; a
// line that finds the queue full is dropped and counted, and the count is
// said in one line once the queue has emptied. At the exit the queue gets a
// short, bounded time to go (kErrExitWaitMs), and whatever is left is lost.
//
// A standard error that is a regular file is written as it stands (such a
// write never waits); a pipe or a terminal is written through a descriptor
// of its own opened without waiting (so the one the program shares with its
// parent keeps its flags); a socket is sent to without waiting. A standard
// error that is gone (a closed pipe, a hung-up terminal) swallows the line.
// Any thread may call these, before the platform layer starts and after it
// ends.
#pragma once

#include <cstddef>
#include <string>

// How long the exit waits, at most, for lines still queued (milliseconds).
constexpr int kErrExitWaitMs = 250;
// How many bytes of lines may wait at once; a line that does not fit is
// dropped and counted.
constexpr size_t kErrQueueBytes = 32 * 1024;

// Says text (one or more whole lines, each ending in '\n') on standard error
// without waiting, as above. One call's text is never mixed with another's.
void PlatWriteErr(const std::string& text);
// PlatWriteErr of the text a printf format and its arguments give.
void PlatPrintErr(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Tries again to write the queued lines (and the count of dropped ones),
// without waiting. A plain check of a flag when nothing waits.
void PlatRetryErr();
