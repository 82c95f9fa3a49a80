// Archive lookup: named entries of the game's .ARC archives.
//
// An archive holds a table of entry types by file extension and, per type, a
// sorted table of entries with their size and absolute offset. Entries are
// stored as they are.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/filefault.h"

// Sizes of the records of an archive.
constexpr uint32_t ARC_TYPE_RECORD_SIZE = 12;
constexpr uint32_t ARC_ENTRY_SIZE = 17;
constexpr int ARC_EXT_SIZE = 4;
constexpr int ARC_NAME_SIZE = 9;

// An open entry on the sound path: the archive (or loose file) positioned at
// the entry's first byte.
struct ArcStream {
    int32_t size;     // the entry's length; 0 when no size was found
    FILE* fp;         // NULL when the open failed
    std::string path; // the archive, or the loose file, as opened
};

// The path of archive under InstallDir (useInstallDir nonzero) or
// InstallSrc, as OpenArcEntry opens it.
std::string GetArcPath(int useInstallDir, const char* archive);
// Opens archive under InstallDir (useInstallDir nonzero) or InstallSrc and
// finds the entry name ("cursor.qip"). Returns the archive positioned at the
// entry with its size in *size, or NULL when the archive or the entry cannot be
// found, or the archive is damaged; the failure is noted (base/filefault.h):
// the archive missing or unreadable, no such entry, the archive's tables
// damaged, or the entry's data past the archive's end. The caller closes the
// stream.
FILE* OpenArcEntry(int useInstallDir, const char* name, const char* archive, uint32_t* size);
// Opens name as a loose file in the current directory when one exists, else
// as the entry of archive under InstallDir (none when archive is NULL or
// empty), with the file's or the entry's size in *size. NULL when neither
// opens; a loose file that cannot be opened, or the archive's failure, is
// noted (no loose file is not a fault by itself). The caller closes the
// stream.
FILE* OpenLooseOrArcEntry(const char* name, const char* archive, uint32_t* size);
// Reads the whole of name, found as OpenLooseOrArcEntry finds it, into a new
// buffer of *size + 1 bytes whose last byte is 0. NULL when it cannot be
// opened, the buffer cannot be allocated or the read comes short (a damaged
// file gives nothing, never a shorter one; the short read is noted as an
// unreadable file). The caller frees the buffer.
uint8_t* ReadLooseOrArcFile(const char* name, const char* archive, uint32_t* size);
// The same lookup for the sound streams, with its own base directory (dir, or
// the current directory when NULL); with loose set, name is a file in the
// subdirectory archive of the base. Success is stream->fp != NULL; on
// failure *fault (when fault is not NULL) says why: the archive or the loose
// file missing or unreadable, no such entry, the archive's tables damaged.
// It words the fault into the caller's record and leaves the note alone, so
// that it may run on any thread.
ArcStream* OpenArcStream(const char* archive, ArcStream* stream, const char* name, int loose,
                         const char* dir, FileFault* fault = nullptr);
void CloseArcStream(ArcStream* stream);

// The order of entry names in an archive: <0 when candidate sorts before wanted.
int CompareArcName(const char* candidate, const char* wanted);
