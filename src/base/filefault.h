// Why a game file could not be used: the last fault the file readers noted,
// and the one line that says so.
//
// The readers of archives, pictures and scripts fail with 0 or NULL; each
// also notes here which file (and which entry of it) it could not use and
// why, so that a failed start can name it in its one line and a failure met
// in play can print one (ReportFileFault). The note is a plain record that
// the caller reads right after the failed call, with no lock: only the main
// thread, which drives every reader that notes, may write it, and
// NoteFileFault checks that it does. A reader on another thread (a sound
// stream's decoder) words its fault into a record of its own
// (FormatFileFault) and prints it with PrintFileFault, which any thread may
// call.
#pragma once

#include <cstdint>

enum FileFaultKind : int32_t {
    FILE_FAULT_NONE = 0,       // nothing noted since the last clear
    FILE_FAULT_MISSING = 1,    // no file at the path
    FILE_FAULT_UNREADABLE = 2, // the file is there but cannot be opened or read
    FILE_FAULT_NO_ENTRY = 3,   // the archive has no entry of the name
    FILE_FAULT_DAMAGED = 4,    // the file, or its entry, is damaged
};

// Room for a path, an entry's name and a few words.
constexpr int FILE_FAULT_TEXT_SIZE = 1280;

struct FileFault {
    int32_t kind;                    // a FileFaultKind
    char text[FILE_FAULT_TEXT_SIZE]; // names the file (and the entry) and says what is wrong
};
// Read-only view of gFileFault (base/base_blocks.h); written only by base/.
namespace view {
extern const FileFault& gFileFault;
} // namespace view

// Forgets the fault noted last (kind FILE_FAULT_NONE, empty text). Work that
// reports a failure (a set-up step, a script instruction, a screen that
// opens, a save that is restored) clears first, so that an optional file
// missing earlier is never blamed. Main thread only.
void ClearFileFault();
// Words into *fault that the file at path has the fault kind: with entry
// (neither NULL nor empty) the fault is that entry's, and detail, when
// neither NULL nor empty, says what is wrong. The path is shown as the
// platform resolves it ('/' for '\', the case found on disk). The text reads
// "<path> is missing", "<path> cannot be read (<detail>)", "<path> has no
// entry <entry>", "<path> is damaged: <detail>" or "<entry> in <path> is
// damaged: <detail>". A text longer than the record is cut. Touches nothing
// else: any thread may call it.
void FormatFileFault(FileFault* fault, FileFaultKind kind, const char* path, const char* entry,
                     const char* detail);
// Words into *fault a failed open of path from the error number the open
// left: no such file (or folder) is a missing file, any other error an
// unreadable one with the error's description as its detail. A path that
// holds something other than a regular file (a named pipe, a device, a
// folder) is worded as what it is. Any thread may call it.
void FormatOpenFault(FileFault* fault, const char* path, int error);
// FormatFileFault and FormatOpenFault into the note (view::gFileFault). Main
// thread only: a call from any other thread is a fault of the program, which
// is told on standard error and aborted.
void NoteFileFault(FileFaultKind kind, const char* path, const char* entry, const char* detail);
void NoteOpenFault(const char* path, int error);
// Makes fault, worded already, the note. Main thread only, as above.
void NoteWordedFileFault(const FileFault& fault);

// Prints the one line of a file fault met in play on standard error,
// "tessivon: <doing> <name>: <fault's text>" ("tessivon: <doing>: <text>"
// when name is NULL or empty), e.g. "tessivon: cannot open bg01.qip:
// /game/CHIP.ARC has no entry bg01.qip". Each distinct fault is printed once
// per run, so a fault met again every frame does not flood the output;
// nothing when fault has no kind. Any thread may call it.
void PrintFileFault(const char* doing, const char* name, const FileFault& fault);
// PrintFileFault of the fault noted last, when one is noted. Main thread only.
void ReportFileFault(const char* doing, const char* name);
