// The script's music record: the music it wants played. Written whole into
// game saves; a loaded game and the settings screen (when music is unmuted)
// start the recorded music again.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t BGM_NAME_SIZE = 260;

struct BgmState {
    int32_t playing; // music is wanted (started, or asked for while music was muted)
    char name[BGM_NAME_SIZE];
};
// Read-only view of gBgm (script/script_blocks.h); written only by script/.
namespace view {
extern const BgmState& gBgm;
} // namespace view

// The entry name of a sound operand: name + ".ogg" when it holds no ".".
// 0 when the result does not fit size bytes with its NUL.
int FormSndName(const char* name, char* out, size_t size);
// The volume an effect entry plays at: tenths of the sound-effect volume
// setting, truncated, and any result outside 0..1000 as its nearest end
// (the script may give any tenths, the settings file any volume).
int32_t GetSeEntryVolume(int32_t tenths);
