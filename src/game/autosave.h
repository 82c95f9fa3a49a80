// Auto save and the newest save: the script asks for an auto save, which the
// end of the frame writes into the next of three rotating files, unless the
// newest auto save was made at the very same script position. The newest
// existing save also decides the save/load screen's first page and NEW mark.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t AUTO_SAVE_COUNT = 3;     // auto saves 1..3
constexpr int32_t MANUAL_SAVE_LAST = 43;   // manual slots searched: 1..43 (then the quick save)
constexpr int32_t SAVE_POS_NAME_SIZE = 13; // the script name stored in a save, with its NUL

// An auto save is wanted: set by the script (and by loading an auto save),
// cleared once it is written or dropped.
// Read-only view of gAutoSaveRequest (game/game_blocks.h); written only by game/.
namespace view {
extern const int32_t& gAutoSaveRequest;
// The request met a fading choice panel: it waits one frame more.
// Read-only view of gAutoSavePostponed (game/game_blocks.h); written only by game/.
extern const int32_t& gAutoSavePostponed;
} // namespace view

// Writes the requested auto save at the end of the frame, once no message is
// half revealed, no choice panel fades and no transition runs: into the file
// after the newest auto save (1 -> 2 -> 3 -> 1; 1 when there is none), or
// not at all when the newest auto save holds the running script's position.
// The request is cleared either way; a failed write is not reported.
void RunAutoSave();
// Asks for an auto save at the end of the frame.
void RequestAutoSave();
// The auto save written after auto save n (1..3); 1 for any other n.
int32_t GetAutoSaveRotation(int32_t n);

// The newest existing save by the files' last-write times: 1..3 for auto
// saves; 1..43 or 99 (the quick save) for the others; -1 when none exists.
// Saves of the same second are told apart by their stored ticks (the greater
// wins); on a full tie the earlier candidate stays.
int32_t FindNewestSave(int32_t isAuto);
// Reads the script name (into name, which holds at least SAVE_POS_NAME_SIZE
// bytes; always NUL-terminated) and the program counter stored in auto save
// n. 1, or 0 (name empty, offset 0) when the file cannot be opened or is too
// short to hold them.
int ReadAutoSavePos(int32_t n, uint32_t* offset, char* name);
// Reads the tick stored in a save file. 1, or 0 with tick 0 when the file
// cannot be opened or is too short.
int ReadSaveTick(int32_t slot, int32_t isAuto, uint32_t* tick);
// The offset of the state section in a save file of fileSize bytes whose
// first 32 bytes (or fewer, when the file is shorter) are head: 0 without a
// thumbnail, past the thumbnail otherwise. -1 when the thumbnail's header
// claims more bytes than the file holds.
int64_t FindSaveStateOffset(const uint8_t* head, size_t headSize, uint64_t fileSize);
// The same for a save of which only the bytes up to the end of the name and
// program counter are at hand (fuzz entry and tests): reads them from data.
// 1 when data holds a whole position, with name NUL-terminated.
int ParseSavePos(const uint8_t* data, size_t size, uint32_t* offset, char* name);
