// The settings store, in place of the registry: a REGEDIT4 text file with the
// section [HKEY_CURRENT_USER\software\<maker>\<product>]. Numbers are stored
// as hex: bytes (a dword: value reads as 4 little-endian bytes), text as quoted
// strings. Path: TESSIVON_REGISTRY, else $XDG_CONFIG_HOME/<maker>/<product>.reg
// (XDG_CONFIG_HOME defaults to ~/.config). The program never creates it; a
// store that is a symbolic link is read and written through the link.
#pragma once

#include <cstdint>
#include <string>

struct PlatStoreKey; // an open key; values kept in file order

// Opens the key "software\<maker>\<product>" when the store file exists and
// holds its section; NULL otherwise (nothing is created). A store that is not
// a regular file (a named pipe, a device, a folder) is refused at once, with
// one line on standard error (PlatOpenRegularFile).
PlatStoreKey* PlatOpenStoreKey(const char* maker, const char* product);
// PlatOpenStoreKey for a change that PlatCloseStoreKey writes back: from the
// read to the write the key holds the lock that tessivon-kit reg takes
// (PlatLockWriteFolder on the store), so that a store another program writes
// meanwhile is not lost and the other's next write starts from this one's.
// A lock another holds for more than 5 s, or a folder that cannot be locked
// (one the user may search but not read), does not stop the change: it is
// read and written without the lock, and a write that lands says so in one
// line, "tessivon: the settings store's folder <folder> stayed locked for
// 5 s; the settings were written without the lock" (or "... <folder> cannot
// be locked: <reason>; ..."). NULL as PlatOpenStoreKey.
PlatStoreKey* PlatOpenStoreKeyToChange(const char* maker, const char* product);
// The same with the store file at path (PlatOpenStoreKey passes the path that
// PlatGetStorePath gives); the key is written back to that path.
//
// How the file is read: a value whose data is hex goes on over the next line
// when its line ends in a backslash; the end of the file, a blank line and a
// section line end it where it stands. Lines that are not values this store
// reads (comments, other types, damaged lines) are kept as they are.
PlatStoreKey* PlatOpenStoreFile(const char* path, const char* maker, const char* product);
// Reads a value's bytes (a string value gives its text and a NUL). *size holds
// the buffer size on entry and the value's size on return. Result: 1 read,
// 0 missing, -1 larger than the buffer (nothing copied, *size is the needed size).
int PlatQueryStoreValue(PlatStoreKey* key, const char* name, void* buf, uint32_t* size);
// Stores a binary value or a string value (replacing one of the same name,
// in place; a new one goes to the end of the section, before a last line
// whose continuation sign would otherwise take it). A text that a quoted
// string cannot hold (a line feed, a stray first byte of a double-byte
// character before a quote or a backslash) is stored as the bytes of a string
// value (hex(1), its NUL included), which read back the same. A name that would
// not read back as itself (one holding a line feed) is not stored.
void PlatSetStoreBinary(PlatStoreKey* key, const char* name, const void* data, uint32_t size);
void PlatSetStoreString(PlatStoreKey* key, const char* name, const char* text);
// Writes the key back when a value was set (atomically, keeping every line and
// value the program does not know; through a symbolic link, to the file it
// names) and frees it. A store file that is read-only (PlatIsFileReadOnly) is
// left as it is, and one line on standard error says the settings were not
// written; so does a write that fails (a full disk, a file-size limit, no
// regular file in the store's place), with its reason, the old file whole.
// A key opened by PlatOpenStoreKeyToChange lets go of its lock after the
// write. 1 when nothing needed writing or the write succeeded, 0 when the file
// was not written.
int PlatCloseStoreKey(PlatStoreKey* key);
// Removes the leftovers of store writes cut short (PlatRemoveStaleTempFiles)
// from the store file's folder and, when the store is a link, from the folder
// of the file it names.
void PlatRemoveStoreLeftovers(const char* maker, const char* product);
// The store file's path, as the rules above give it.
std::string PlatGetStorePath(const char* maker, const char* product);
