// The script's variables and the read-message flags.
//
// 3000 signed 16-bit variables: 0..999 belong to the running game (saved with
// it), 1000..2999 are global (kept in the system file). Beside them a bitmap
// of 1000 script pages of 512 bytes records which messages were read.
#pragma once

#include <cstdint>

constexpr int SCRIPT_VAR_COUNT = 3000;
constexpr int GAME_VAR_COUNT = 1000;
constexpr int GLOBAL_VAR_FIRST = 1000;
constexpr int GLOBAL_VAR_COUNT = SCRIPT_VAR_COUNT - GLOBAL_VAR_FIRST;

// Variables with a meaning for the engine.
constexpr int VAR_HUD = 982;
constexpr int VAR_TIMED_TEXT = 993;
constexpr int VAR_TV_FRAME = 994;
constexpr int VAR_NO_READ_SKIP = 995;
constexpr int VAR_KEEP_MSG_WND = 996;
constexpr int VAR_SCRIPT_SAVE_SCREEN = 997;
constexpr int VAR_SKIP_FLAG = 998;
constexpr int VAR_NEGATIVE = 999;

constexpr int READ_FLAG_PAGES = 1000;
constexpr int READ_FLAG_PAGE_SIZE = 512;
constexpr int READ_FLAG_SIZE = READ_FLAG_PAGES * READ_FLAG_PAGE_SIZE;

struct ScriptVars {
    int16_t v[SCRIPT_VAR_COUNT];
};
// Read-only view of gScriptVars (base/base_blocks.h); written only by base/.
namespace view {
extern const ScriptVars& gScriptVars;
} // namespace view

struct ReadFlags {
    uint8_t bits[READ_FLAG_SIZE];
};
// Read-only view of gReadFlags (base/base_blocks.h); written only by base/.
namespace view {
extern const ReadFlags& gReadFlags;
} // namespace view

// The variable at index; an index outside 0..2999 reads 0 (callers check
// indexes that come from scripts before they get here).
int16_t GetScriptVar(int32_t index);
void SetScriptVar(int32_t index, int16_t value);
// Clears the game's variables 0..999.
void ClearGameVars();
// Clears all 3000 variables and every read flag (game set-up; the system
// file then restores the global ones).
void ClearAllVars();
// Replaces every read flag with the READ_FLAG_SIZE bytes at bits (the system
// file's copy).
void RestoreReadFlags(const uint8_t* bits);

// The read flags keep one page of bits per script number. The running
// script's number belongs to the message state, so callers go through
// MarkMsgRead and IsMsgRead of the text (text/msg.h), which pass it here.

// Marks message id of script number page as read. Script numbers of 1000 and
// more, and ids past a page (4096 and more), are not recorded.
void MarkReadFlag(int32_t page, uint16_t id);
// 1 when message id of script number page was read. Without force, variable
// 995 makes every message count as unread.
int32_t IsReadFlagSet(int32_t page, int32_t force, uint16_t id);
