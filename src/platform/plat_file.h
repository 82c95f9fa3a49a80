// Files. Paths are joined with '/'; a '\' inside a name counts as a
// separator; a name that does not exist as written is looked up ignoring
// ASCII case, component by component.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Turns '\' into '/' and, when the path does not exist as written, looks each
// component up ignoring ASCII case. Returns the path to use (the converted one
// when no match exists).
std::string PlatResolvePath(const char* path);
// Opens the file at path as written (no lookup) with fopen's mode, when it is
// a regular file or a symbolic link to one. Anything else (a named pipe, a
// device, a folder) is refused at once, without waiting for a writer or a
// device, and one line on standard error names it (once per path, however
// often it is tried). NULL on failure.
FILE* PlatOpenRegularFile(const char* path, const char* mode);
// PlatOpenRegularFile without its line, for a caller that says the failure
// itself: *why (when why is not NULL) gets the reason, the system's ("Permission
// denied") or what the file is ("a named pipe, not a regular file"), and errno
// the system's error (EISDIR for a folder, EINVAL for the rest that is not a
// regular file). NULL on failure.
FILE* PlatOpenRegularFileQuietly(const char* path, const char* mode, std::string* why);
// PlatOpenRegularFile after resolving the path; NULL on failure.
FILE* PlatOpenFile(const char* path, const char* mode);
// Reads the file at path (resolved) into *data, at most maxSize bytes: data
// holds what was read. A reader that must tell a file that is too long asks
// for one byte more than it accepts. 0 when the file cannot be opened (as
// PlatOpenFile opens it: only a regular file).
int PlatReadFile(const char* path, size_t maxSize, std::vector<uint8_t>* data);
// What the file at path (as written, links followed) is when it exists and is
// not a regular file, as a phrase such as "a named pipe, not a regular file";
// NULL when it is a regular file or nothing is there.
const char* PlatDescribeNonRegularFile(const char* path);
// The find-first lookup: 1 when a regular file exists at path (resolved),
// with its size (capped at 0xFFFFFFFF) in *size when size is not NULL.
int PlatFindFile(const char* path, uint32_t* size);
// The last-write time of the regular file at path (resolved), in calendar
// seconds, into *seconds. 0 when there is no such file.
int PlatGetFileTime(const char* path, int64_t* seconds);
// The process's current directory, without a trailing separator.
std::string PlatGetCurrentDir();
// Creates a directory (resolved path); 1 when it exists afterwards.
int PlatMakeDir(const char* path);
// The path a write to path lands on: path resolved, then, while it names a
// symbolic link, the link's target (a relative one counted from the link's
// folder), so a chain of links ends at the file they name. A link whose file
// does not exist gives the name that file would have. Empty when the chain
// does not end (a loop, or more than 40 links) or a link cannot be read.
std::string PlatGetWriteTarget(const char* path);
// 1 when the file at path (resolved, links followed) exists and is not to be
// written: the user has no write permission for it, or it is on a read-only
// file system, or it has no write permission for anyone (which the super
// user, who may write anything, takes as its owner's wish).
int PlatIsFileReadOnly(const char* path);
// Writes data to the file PlatGetWriteTarget(path) names, atomically: a
// temporary name in that file's directory that no lookup matches, every
// write checked, fsync, rename (a link on the way stays a link). Only a
// regular file is replaced: a named pipe, a device or a folder there is left
// as it is and the write fails. On failure the old file is left whole, the
// temporary file is removed, 0 is returned and *why (when why is not NULL)
// names the file and the reason ("<file>: No space left on device",
// "<file> is a folder, not a regular file"), or the folder when no temporary
// file can be made there ("cannot make a temporary file in <folder>:
// Permission denied"). While the write runs, the
// temporary file is locked, so that PlatRemoveStaleTempFiles can tell it from
// the leftover of a write cut short. The file's last-write time is the
// platform's calendar time (PlatGetCalendarTime), so that the headless
// backend's saves carry its virtual time.
int PlatWriteFileAtomic(const char* path, const void* data, size_t size,
                        std::string* why = nullptr);
// PlatWriteFileAtomic for the path as written (no lookup ignoring case: a
// file whose name differs only in case is another file), with the system's
// time as the file's last-write time. For the tools that make a game's files
// outside a game: it does not start the platform.
int PlatWriteFileAtomicAsWritten(const char* path, const void* data, size_t size,
                                 std::string* why = nullptr);
// Makes a temporary file in the folder dir (as written) named as the
// temporary files of PlatWriteFileAtomic are, and locked as theirs are while
// the descriptor stays open: PlatRemoveStaleTempFiles takes it once its maker
// is gone (killed), never while it runs. The descriptor, with the file's path
// in *path; -1 with errno set when none can be made there.
int PlatMakeTempFile(const char* dir, std::string* path);
// Removes from the directory dir (resolved) the temporary files that writes
// of PlatWriteFileAtomic left when they were cut short (the process killed):
// regular files with the name pattern of those files whose lock no writer
// holds. Nothing else is touched. Returns how many were removed.
int PlatRemoveStaleTempFiles(const char* dir);
// PlatRemoveStaleTempFiles of the folders a write of path puts its temporary
// file in: path's own folder, and, when path is a link, the folder of the
// file it names. Returns how many were removed.
int PlatRemoveStaleTempFilesFor(const char* path);
// Takes the lock under which a file that several programs read, change and
// write back (the settings store) is read, changed and written: an flock on
// the folder of the file a write of path replaces (PlatGetWriteTarget's, or
// path's own when the chain of links does not end), so that no lock file is
// left behind or taken for the file. Waits for another holder to let go at
// most waitMs milliseconds (of real time, headless too), or as long as it
// takes when waitMs is negative. The descriptor that holds the lock, to close
// once the file is written; -1 when the lock is not held, and *why (when why
// is not NULL) names the folder and the reason: "<folder> stayed locked for
// 5 s", or "<folder> cannot be locked: Permission denied" (a folder the user
// may search but not read, a file system without locks).
int PlatLockWriteFolder(const char* path, int waitMs, std::string* why);
// The folder part of path: "." for a bare name, "/" for a name in the root.
std::string PlatGetDirOf(const std::string& path);
