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
// scene pictures and their masks, animation and rule image, and a weather
// bit mask WEATHER.fil), RIO.ARC (the demo's scripts START, title and COUNT,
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
// transition, no close request waiting.
void ResetGameState();
// Makes name (a loose file of the work folder, decoded bytes given) the
// running script. 1 or 0.
int LoadPlainScript(const char* name, const uint8_t* plain, size_t size);
// Runs up to frames frames of the program's loop (input, timers, script, scene,
// cursor, auto save; the picture is composed but not presented), each
// followed by the 15 ms sleep that moves the virtual clock; stops after a
// frame that asked the program to end. Returns the frames run.
int RunFrames(int frames);

// Assembles kit source text (UTF-8) into decoded script bytes; aborts on an
// assembler error.
kit::Bytes Assemble(const std::string& source);

} // namespace fuzz
