// The script's five sound-effect entries: entry i plays on sound-effect
// channel i. The sound instructions fill them; the wait gate polls the ones
// marked wait-for-end (PollSeWaits). Written whole into game saves.
#pragma once

#include <cstdint>

constexpr int32_t SE_ENTRY_COUNT = 5;
constexpr int32_t SE_NAME_SIZE = 16;

struct SeEntry {
    int32_t inUse;
    int32_t laughter; // suppressed by the DisableLaugh setting
    int32_t loop;
    int32_t wait;   // the script waits for the end of the effect
    int32_t volume; // 0..10, tenths of the sound-effect volume
    char name[SE_NAME_SIZE];
};
// Read-only view of gSeEntries (script/script_blocks.h); written only by script/.
namespace view {
extern const SeEntry (&gSeEntries)[SE_ENTRY_COUNT];
} // namespace view

// 1 while an entry marked wait-for-end still has its effect playing; the
// entries whose effect ended lose their loop and wait flags. Without a sound
// device nothing waits and the entries stay as they are.
int PollSeWaits();
// 1 while an entry is marked wait-for-end (without asking the sound whether
// its effect still plays).
int32_t IsSeWaited();
// The player ends the waits for sound effects: when a waited effect still
// plays, every entry marked wait-for-end has its effect stopped and its wait
// flag cleared.
void StopWaitedSe();
