/*
 * Holds the script variables and the read-flag bitmap as globals, with read-only views for other
 * folders. Every accessor checks its index first, so an index, script number or id out of range
 * reads as 0 or changes nothing.
 */
#include "base/vars.h"
#include "base/base_blocks.h"

#include <cstring>

ScriptVars gScriptVars;
const ScriptVars& view::gScriptVars = ::gScriptVars;
ReadFlags gReadFlags;
const ReadFlags& view::gReadFlags = ::gReadFlags;

namespace {

// 4096 message ids per page: 512 bytes of 8 bits each.
constexpr uint32_t READ_IDS_PER_PAGE = READ_FLAG_PAGE_SIZE * 8;

// The byte of the read flags that holds id of script number page, or -1 when
// the script number or the id has no place in the bitmap.
int32_t GetReadFlagByte(int32_t page, uint16_t id) {
    if (page < 0 || page >= READ_FLAG_PAGES || id >= READ_IDS_PER_PAGE) {
        return -1;
    }
    // Example: page 2 and id 100 give byte 2 * 512 + 100 / 8 = 1036, and the callers take bit 100
    // % 8 = 4 of it.
    return page * READ_FLAG_PAGE_SIZE + id / 8;
}

} // namespace

int16_t GetScriptVar(int32_t index) {
    if (index < 0 || index >= SCRIPT_VAR_COUNT) {
        return 0;
    }
    return gScriptVars.v[index];
}

void SetScriptVar(int32_t index, int16_t value) {
    if (index >= 0 && index < SCRIPT_VAR_COUNT) {
        gScriptVars.v[index] = value;
    }
}

void ClearGameVars() {
    // Only the first 1000 entries, the game's, are cleared; the globals 1000..2999 keep their
    // values.
    memset(gScriptVars.v, 0, GAME_VAR_COUNT * sizeof gScriptVars.v[0]);
}

void ClearAllVars() {
    memset(&gScriptVars, 0, sizeof gScriptVars);
    memset(&gReadFlags, 0, sizeof gReadFlags);
}

void RestoreReadFlags(const uint8_t* bits) {
    memcpy(gReadFlags.bits, bits, READ_FLAG_SIZE);
}

void MarkReadFlag(int32_t page, uint16_t id) {
    int32_t byte = GetReadFlagByte(page, id);
    if (byte >= 0) {
        gReadFlags.bits[byte] |= static_cast<uint8_t>(1u << (id % 8));
    }
}

int32_t IsReadFlagSet(int32_t page, int32_t force, uint16_t id) {
    // Tested before the bounds, so variable 995 makes even valid ids answer 0.
    if (!force && gScriptVars.v[VAR_NO_READ_SKIP] != 0) {
        return 0;
    }
    int32_t byte = GetReadFlagByte(page, id);
    if (byte < 0) {
        return 0;
    }
    return (gReadFlags.bits[byte] >> (id % 8)) & 1;
}
