// Why a game file could not be used: the last fault the file readers noted.
//
// The readers of archives, pictures and scripts fail with 0 or NULL; each
// also notes here which file (and which entry of it) it could not use and
// why, so that a failed start can name it in its one line. Main thread only
// (the sound streams' opener, which runs on its own thread, notes nothing).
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

// Forgets the fault noted last (kind FILE_FAULT_NONE, empty text).
void ClearFileFault();
// Notes that the file at path has the fault kind: with entry (neither NULL
// nor empty) the fault is that entry's, and detail, when neither NULL nor
// empty, says what is wrong. The path is shown as the platform resolves it.
// The text reads "<path> is missing", "<path> cannot be read (<detail>)",
// "<path> has no entry <entry>", "<path> is damaged: <detail>" or "<entry> in
// <path> is damaged: <detail>". A text longer than the record is cut.
void NoteFileFault(FileFaultKind kind, const char* path, const char* entry, const char* detail);
// Notes a failed open of path from the error number the open left: no such
// file (or folder) is a missing file, any other error an unreadable one with
// the error's description as its detail. A path that holds something other
// than a regular file (a named pipe, a device, a folder) is noted as what it is.
void NoteOpenFault(const char* path, int error);
