// Sound output: one device mixing software sound buffers.
//
// The device plays at 44.1 kHz, signed 16-bit, stereo. Each buffer is a ring
// in its own format (1 or 2 channels of 16-bit samples at its own rate) that
// plays looping from its play cursor; the mixer resamples it linearly, applies
// its volume (hundredths of a decibel: gain 10^(v/2000), -10000 is silence),
// sums every playing buffer in 32 bits and saturates. While the window is
// inactive only buffers made with global focus are heard (the others keep
// moving, silently).
//
// sdl backend: an SDL audio device pulls the mixer; without a usable device the
// backend falls back to SDL's dummy driver (the game runs silently).
// headless backend: the virtual clock pulls the mixer, when the program sleeps
// N ms it mixes N ms, and writes what it mixed to the WAV file named by
// TESSIVON_AUDIO. docs/headless.md describes how the streams' passes keep step.
#pragma once

#include <cstdint>

constexpr int PLAT_SOUND_RATE = 44100;
constexpr int32_t PLAT_SOUND_SILENT = -10000; // hundredths of a decibel

enum PlatSoundMode {
    PLAT_SOUND_OUTPUT = 0, // the backend pulls the mixer (real device, or the virtual clock)
    PLAT_SOUND_MANUAL = 1, // nothing pulls it: tests call PlatMixSound themselves
};

struct PlatSoundDevice;
struct PlatSoundBuffer;
struct PlatSoundTask;

// Opens the one sound device. 0 on success with *device set; -1 when no audio
// driver at all can be opened, -3 when the output cannot be opened, -4 when
// it refuses the format (or a device is open already).
int PlatOpenSoundDevice(int mode, PlatSoundDevice** device);
// Closes the device; buffers still alive go silent and stay valid until
// released. Safe with NULL.
void PlatCloseSoundDevice(PlatSoundDevice* device);

// A looping ring of bytes (whole sample frames) filled with silence, stopped,
// at full volume. NULL when the format is not 1 or 2 channels at 1000..192000 Hz.
PlatSoundBuffer* PlatCreateSoundBuffer(PlatSoundDevice* device, int channels, int rate,
                                       uint32_t bytes, int globalFocus);
void PlatReleaseSoundBuffer(PlatSoundBuffer* buffer);
// Locks bytes at offset for writing: one region, or two when the range wraps
// past the end of the ring (then *part2 is the start of the ring). The regions
// show the ring's current bytes; what was written goes into the ring at
// PlatUnlockSoundBuffer. 1 on success; 0 when the range is empty, larger than
// the ring, or a lock is held already.
int PlatLockSoundBuffer(PlatSoundBuffer* buffer, uint32_t offset, uint32_t bytes, void** part1,
                        uint32_t* bytes1, void** part2, uint32_t* bytes2);
int PlatUnlockSoundBuffer(PlatSoundBuffer* buffer);
// Starts playing (looping) from the play cursor; stopping keeps the cursor.
int PlatPlaySoundBuffer(PlatSoundBuffer* buffer);
int PlatStopSoundBuffer(PlatSoundBuffer* buffer);
// Byte offset of the frame the mixer reads next.
uint32_t PlatGetSoundPlayCursor(PlatSoundBuffer* buffer);
// Volume in hundredths of a decibel, clamped to -10000..0.
int PlatSetSoundVolume(PlatSoundBuffer* buffer, int32_t hundredthsDb);
// The window's focus as the mixer sees it (set by the window layer).
void PlatSetSoundFocus(int active);

// Tests: moves the play cursor (rounded down to a whole frame).
void PlatSetSoundPlayCursor(PlatSoundBuffer* buffer, uint32_t offset);
// Tests on a manual device: mixes frames stereo frames into out and moves the
// play cursors. 0 (and silence) when no manual device is open.
int PlatMixSound(int16_t* out, uint32_t frames);

// The periodic passes of a sound stream. pass(arg) does one pass and returns 0
// when the stream's loop has ended, else the milliseconds until anything is
// due without a wake (1 or periodMs: at the period); end(arg) then runs once,
// right after that last pass (or at PlatStopSoundTask).
// sdl: a thread of the task's own runs the first pass at once and each later
// one after a real timed wait of periodMs, or of the longer time the pass
// returned unless PlatWakeSoundTask comes after the period.
// headless: no thread. The clock's sleep runs the passes on the sleeping
// thread: the first at the virtual time the task was started (so at the next
// sleep, after everything else the main thread did in that frame), each later
// one periodMs of virtual time after the previous, and it mixes up to a pass's
// time only once every pass due before it has run. So the passes happen at
// fixed virtual times, never beside the main thread, and cost no hand-over
// between threads. pass and end must not sleep, nor start or stop a task.
// NULL when memory runs out or no thread can be started (then neither
// function ever runs).
PlatSoundTask* PlatStartSoundTask(int (*pass)(void* arg), void (*end)(void* arg), void* arg,
                                  uint32_t periodMs);
// Ends the task: no pass starts after the call. Waits for a pass that runs,
// runs end(arg) if it has not run yet (sdl: on the task's thread, which is
// then joined; headless: on the caller), and frees the task. Safe with NULL.
void PlatStopSoundTask(PlatSoundTask* task);
// Tells the task something was posted for its passes: the next pass comes
// periodMs after the last one at the latest (sdl; headless passes always come
// every periodMs). A wake during a pass counts for the wait after it. Safe
// with NULL.
void PlatWakeSoundTask(PlatSoundTask* task);
