// The settings store, in place of the registry: a REGEDIT4 text file with the
// section [HKEY_CURRENT_USER\software\<maker>\<product>]. Numbers are stored
// as hex: bytes (a dword: value reads as 4 little-endian bytes), text as quoted
// strings. Path: TESSIVON_REGISTRY, else $XDG_CONFIG_HOME/<maker>/<product>.reg
// (XDG_CONFIG_HOME defaults to ~/.config). The program never creates it.
#pragma once

#include <cstdint>
#include <string>

struct PlatStoreKey;  // an open key; values kept in file order

// Opens the key "software\<maker>\<product>" when the store file exists and
// holds its section; NULL otherwise (nothing is created).
PlatStoreKey* PlatOpenStoreKey(const char* maker, const char* product);
// Reads a value's bytes (a string value gives its text and a NUL). *size holds
// the buffer size on entry and the value's size on return. Result: 1 read,
// 0 missing, -1 larger than the buffer (nothing copied, *size is the needed size).
int PlatQueryStoreValue(PlatStoreKey* key, const char* name, void* buf, uint32_t* size);
// Stores a binary value or a string value (replacing one of the same name,
// in place; a new one goes to the end of the section). A text whose last byte
// opens a double-byte character is stored without that incomplete character.
void PlatSetStoreBinary(PlatStoreKey* key, const char* name, const void* data, uint32_t size);
void PlatSetStoreString(PlatStoreKey* key, const char* name, const char* text);
// Writes the key back when a value was set (atomically, keeping every line and
// value the program does not know) and frees it. 1 when nothing needed writing
// or the write succeeded, 0 when the file could not be written.
int PlatCloseStoreKey(PlatStoreKey* key);
// The store file's path, as the rules above give it.
std::string PlatGetStorePath(const char* maker, const char* product);
