// What the fuzz targets share: a private work folder, files written into it,
// the headless platform with its display, and a whole game set up the way the
// program's start-up sets it up, over archives the test kit makes.
//
// Every target runs its input through the engine's own entry point; the set-up
// here is made once per process (in LLVMFuzzerInitialize), and the per-input
// steps put back only what an input can change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "kit/ui_images.h"

namespace fuzz {

// The process's work folder (on tmpfs when /dev/shm can be used), made on
// first use and removed at exit; the current directory moves into it, so the
// engine's loose files are looked up there.
const std::string& WorkDir();
std::string WorkPath(const std::string& name);
// Writes a file of the work folder (replacing it). Aborts when it cannot.
void WriteWorkFile(const std::string& name, const uint8_t* data, size_t size);
void WriteWorkFile(const std::string& name, const kit::Bytes& data);
// Aborts with a message: a broken set-up or a broken property, never a
// finding about the input alone.
[[noreturn]] void Die(const char* what);

// The headless platform with the windowed display (32 bits per pixel) and the
// install folders pointing at the work folder. Once per process.
void OpenHeadless();

// The game's files (kGameFiles), made by the kit: CHIP.ARC (every resident picture, the
// scene pictures and their masks, animation and rule image, a weather bit
// mask WEATHER.fil, the sheets of the save/load, backlog and settings
// screens), RIO.ARC (the demo's scripts START, title and COUNT,
// CHOICE below, and txtcolor.def), bgm.arc, se.arc and voice.arc
// (short Ogg entries). The seed generator writes them into the build folder
// (TESSIVON_FUZZ_GAME_DIR), from where the targets copy them, so the saves it
// makes name resources that the targets have.
extern const char* const kGameFiles[5];
void WriteGameFiles(const std::string& dir);
// The script CHOICE of RIO.ARC: a scene with music, a looping sound effect,
// sprites, an animation and the rule image, left at an open choice list.
extern const char* const kChoiceScene;
// Writes the work folder's CHIP.ARC again: the game's entries and file
// (NAME.ext) holding data, which must sort after the other entries of its
// type. Cheap after the first call for a name.
void WriteChipArc(const std::string& file, const uint8_t* data, size_t size);

// Starts the whole game on the headless backend as the program does (settings
// store, window, display, sound, input, game set-up with script START). Once
// per process; aborts when a step fails.
void StartGame();
// Puts the running game back to a start that does not depend on the inputs
// before: no script, no sound, the scene dropped (as the return to the
// title does), variables, flags and the random generator cleared, no
// transition, no close request waiting, no game saves or system file in
// savedata/ (the folder stays), no screen, menu or question open,
// the window active and in its windowed mode, no input held or scheduled and
// the pointer at the screen's centre.
void ResetGameState();
// Makes name (a loose file of the work folder, decoded bytes given) the
// running script. 1 or 0.
int LoadPlainScript(const char* name, const uint8_t* plain, size_t size);
// Runs up to frames frames of the program's loop (input, timers, script, scene,
// cursor, auto save; the picture is composed but not presented), each
// followed by the window's messages (activation, the close request, the
// display-mode command) and the 15 ms sleep that moves the virtual clock;
// stops after a frame that asked the program to end (a confirmed quit, the
// end of the game, a close of the minimised window), which is not carried
// out. Returns the frames run.
int RunFrames(int frames);

// The player's input for a run: a schedule of 4-byte records, each
// {wait, kind, a, b}. wait is the frames (15 ms each) after the previous
// record; kind % kScheduleKinds picks what the player does (ScheduleKind);
// a and b are its arguments: a key (kScheduleKeys[a % count]), a point of the
// game screen (x = a * 800 / 256, y = b * 600 / 256), wheel notches (a as a
// signed byte), a controller button or direction (a % 36 + 1, as the input
// file numbers them), a window event (a % 4). A trailing part of a record is
// ignored.
enum ScheduleKind : uint8_t {
    SCHED_KEY_TAP,     // a key pressed and released 30 ms later
    SCHED_KEY_DOWN,    // a key held from now
    SCHED_KEY_UP,      // and let go
    SCHED_MOVE,        // the pointer to (a, b)
    SCHED_LEFT_CLICK,  // the pointer to (a, b), the left button pressed and released
    SCHED_RIGHT_CLICK, // the same with the right button
    SCHED_MIDDLE_CLICK,
    SCHED_WHEEL,        // notches: a as a signed byte (0 counts as 1)
    SCHED_PAD_TAP,      // a controller button or direction pressed and released
    SCHED_PAD_DOWN,     // held
    SCHED_PAD_UP,       // let go
    SCHED_BUTTON,       // mouse button a % 3 down (b odd) or up (b even)
    SCHED_WINDOW,       // activate, deactivate, minimise or restore (a % 4)
    SCHED_CLOSE,        // the user asks to close the window
    SCHED_ALT_ENTER,    // the display-mode command as typed
    SCHED_MOVE_OUTSIDE, // the pointer to (a * 4 - 100, b * 4 - 100): also off the screen
    kScheduleKinds
};
constexpr size_t kScheduleRecordSize = 4;
// The keys a schedule presses: those the game reads, Alt, and two it ignores.
extern const char* const kScheduleKeys[];
extern const size_t kScheduleKeyCount;
// The index of a key name in kScheduleKeys; aborts when it is not there.
uint8_t ScheduleKey(const char* name);
// The byte that puts a point of the game screen at x (or y) in a record.
uint8_t ScheduleX(int32_t x);
uint8_t ScheduleY(int32_t y);

// Splits a fuzz input into the script (before the first kInputMarker) and the
// schedule (after it; empty without a marker).
extern const char kInputMarker[];
constexpr size_t kInputMarkerSize = 8;
void SplitInput(const uint8_t* data, size_t size, size_t* scriptSize, const uint8_t** schedule,
                size_t* scheduleSize);
// The schedule as lines of the headless input file, times in ms from the
// start of the run; *lastFrame: the frame of its last event (0 when empty).
std::string ScheduleToInputText(const uint8_t* schedule, size_t size, int* lastFrame);
// Sets the schedule as the input of the frames to come (through the headless
// backend's input delivery). Returns the frame of its last event.
int SetInputSchedule(const uint8_t* schedule, size_t size);

// One input of the script target (fuzz_script.cpp): the game reset, the
// script part loaded as the running script FUZZ and run with the schedule
// part until its last event and a little after, or for a few frames without
// a schedule.
// Returns the frames run, -1 when the script did not load.
int RunScriptInput(const uint8_t* data, size_t size);

// Assembles kit source text (UTF-8) into decoded script bytes; aborts on an
// assembler error.
kit::Bytes Assemble(const std::string& source);

} // namespace fuzz
