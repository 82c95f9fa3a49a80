// The test kit: writers of the game's file formats, written from the formats
// themselves and never from the engine's readers. Tests, the demo game and the
// tessivon-kit tool build their files with it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

using Bytes = std::vector<uint8_t>;

// Little-endian appenders used by every writer of the kit.
void PutU8(Bytes& out, uint32_t value);
void PutU16(Bytes& out, uint32_t value);
void PutU32(Bytes& out, uint32_t value);
void PutText(Bytes& out, const std::string& text); // the bytes as they stand, no NUL

// Reads the little-endian value at pos (the caller keeps pos + width inside out).
uint32_t GetU32(const Bytes& data, size_t pos);
uint16_t GetU16(const Bytes& data, size_t pos);

// Whole-file helpers: 1 on success, 0 on failure.
int WriteFileBytes(const std::string& path, const Bytes& data);
int WriteFileText(const std::string& path, const std::string& text);
// Reads the whole regular file at path (as written, links followed) into *out.
// Anything else there (a named pipe, a device, a folder) is refused at once,
// with no wait for a writer. On failure *why (when why is not NULL) gets the
// reason, the system's ("Permission denied") or what is there ("a named pipe,
// not a regular file"), and errno the system's error (ENOENT when nothing is
// there).
int ReadFileBytes(const std::string& path, Bytes* out, std::string* why = nullptr);
// Writes data to path as the engine replaces a player's file, for the files
// the tool makes in a game maker's folders: to a temporary file beside it (a
// link's file for a link, which stays a link), then renamed over it. Only a
// regular file is replaced, or none made: a named pipe, a device or a folder
// at path is refused at once. On failure the old file stays byte for byte and
// *why names the file and the reason ("<file>: No space left on device",
// "<file> is a named pipe, not a regular file", "cannot make a temporary file
// in <folder>: Permission denied"). A regular file the user may not write (the
// engine's PlatIsFileReadOnly) is left byte for byte ("<file> is read-only").
// Before writing, the temporary files of killed writes (no writer holds
// their lock) are removed from the folders the write uses. 1 on success, 0
// on failure.
int ReplaceFileBytes(const std::string& path, const Bytes& data, std::string* why);
// Where the kit's own temporary files go: TMPDIR when it is set and not
// empty, else /tmp (without a trailing '/').
std::string GetTempFolder();
// What is at path (links followed) when it is not a regular file, as a phrase
// ("a named pipe, not a regular file"); empty for a regular file or nothing.
std::string DescribeNonRegularFile(const std::string& path);

Bytes ToBytes(const std::string& text);

} // namespace kit

#include "kit/arc.h"
#include "kit/cp932.h"
#include "kit/qip.h"
#include "kit/reg.h"
#include "kit/script_asm.h"
