// A sound stream: one Ogg Vorbis entry of a sound archive decoded by periodic
// passes of its own into a 4-second ring that the mixer plays (the passes run
// on a thread of the stream's own, or in a headless run on the virtual clock's
// sleeps: PlatStartSoundTask).
//
// The passes decode with the Ogg Vorbis decoder into 16-bit PCM, keep the ring
// filled ahead of the play cursor, loop the entry, apply posted volume
// changes and linear fades, and after the last sample drain the ring with
// silence until the sound has played out. The main thread only creates and
// destroys streams (through the slot layer) and posts requests.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/arc.h"
#include "base/filefault.h"
#include "platform/plat_sound.h"

struct OggDecoder;

enum SndStreamState : int32_t {
    SND_PLAYING = 0,
    SND_DRAINING = 1, // the decoder is at the end; the ring plays out
    SND_STOPPED = 2,
    SND_STARTING = 3,
    SND_ERROR = 4,
};

enum SndFadeMode : int32_t {
    SND_FADE_OUT = -1,
    SND_FADE_NONE = 0,
    SND_FADE_IN = 1,
};

constexpr int32_t SND_CONV_SAMPLES = 8192;
constexpr uint32_t SND_DECODE_CAPACITY = 705600;
constexpr uint32_t SND_RING_SECONDS = 4;
constexpr uint32_t SND_PASS_MS = 16;

struct SndFormat {
    int32_t channels;
    int32_t rate;
    int32_t blockAlign;
    int32_t bytesPerSec;
};

struct SndDecodeBuffer {
    uint32_t capacity;
    uint32_t decoded; // bytes of the last decode pass
    uint32_t handed;  // of those, bytes handed out as chunks
    uint8_t* chunk;   // start of the current chunk
    uint8_t* data;
};

struct SndStream {
    ArcStream entry;   // size and the file positioned at the entry
    std::string name;  // the entry's (or loose file's) name, as the game asked for it
    int32_t inArchive; // the entry lies in entry.path's archive (else entry.path is the file)
    // Why the entry did not open, why its decoder did not start, or the
    // damage the passes met in it (kind FILE_FAULT_NONE while none of these
    // happened); its line is printed where the fault is met (PrintFileFault).
    FileFault fault;
    int32_t damageTold; // the passes have told damage met partway (once a stream)
    std::atomic<int32_t> state;
    std::atomic<int32_t> stopRequest;
    int32_t loops; // passes still to play after this one: -1 forever
    int32_t use3D;
    std::atomic<int32_t> finished;
    int32_t globalFocus;
    int32_t firstWrite;
    int32_t openFailed;  // set once by CreateSndStream: the entry or the buffer is missing
    PlatSoundTask* task; // the periodic passes (a thread, or the headless clock)
    int32_t opened;      // the first pass has opened the decoder (or failed to)
    uint32_t bufferSize, writePos, endMark;
    SndFormat format;
    PlatSoundDevice* dsound;
    PlatSoundBuffer* buffer;
    std::atomic<int32_t> fadeMode;
    int32_t volume;
    std::atomic<int32_t> volumePending;
    int32_t wrapped;
    std::atomic<int32_t> pendingVolume;
    std::atomic<uint32_t> fadeStart, fadeMs;
    uint32_t lastPlay;
    int32_t convSize; // frames of conv one decode call fills at most
    int32_t chunkSize;
    uint32_t prevPlay;
    int32_t chunkPending;
    OggDecoder* decoder; // NULL until the headers were read, and after a failed restart
    int16_t conv[SND_CONV_SAMPLES];
    SndDecodeBuffer decode;
};

// Opens the entry (OpenArcStream: the archive under dir, or the loose file),
// sets the fields and starts the passes. On return state is SND_STARTING, or
// SND_ERROR with openFailed set when the entry did not open (s->fault says
// why) or memory ran out. An entry whose headers the first pass cannot read
// is told by that pass, on the passes' thread, in one line on standard error
// (PrintFileFault: s->fault names the archive, the entry and why); so is the
// first damage the passes meet after that (a damaged stretch the decoder
// skips, a loop whose restart fails), once a stream, with what plays
// unchanged.
void CreateSndStream(SndStream* s, PlatSoundDevice* dsound, int32_t globalFocus,
                     const char* archive, const char* name, int32_t volume, int32_t loops,
                     int32_t fadeIn, uint32_t fadeMs, const char* dir, int32_t loose,
                     int32_t use3D);
// Stops the passes (joining their thread), frees everything, closes the entry.
void DestroySndStream(SndStream* s);
// Starts a fade-out over ms (not 0) while playing or starting and not already
// fading out. 1 when started.
int StartSndFadeOut(SndStream* s, uint32_t ms);
// Posts a volume change (0..1000) for the passes.
void RequestSndVolume(SndStream* s, int32_t volume);
// 0..1000 to hundredths of a decibel: 0 is -10000, 500 is -602, 1000 is 0.
int32_t VolumeToDsb(int32_t volume);

// The passes' steps, open to the tests (which run them without a task).
// CreateSndStream without starting the passes.
void SetUpSndStream(SndStream* s, PlatSoundDevice* dsound, int32_t globalFocus, const char* archive,
                    const char* name, int32_t volume, int32_t loops, int32_t fadeIn,
                    uint32_t fadeMs, const char* dir, int32_t loose, int32_t use3D);
// Opens the decoder on the entry (reading its headers) and makes the ring for
// its format; with restart set, rewinds the decoder to the entry's start
// instead, keeping the ring and playback (the format must stay the same). 1,
// or 0 when the entry, its headers, its format or the ring fail (after a
// failed open or restart no decoder is left; after a failed ring it stays).
int OpenOggStream(SndStream* s, int restart);
// Sets the next chunk pending: the rest of the last pass, at most
// GetSndMaxChunk bytes, or the start of a new pass of whole pages (until it
// holds 8 MiB, or a block of the entry had to be read). 0 end of the entry
// (or no decoder), 1 more to come, 2 a chunk is pending already or was handed
// from the last pass, -1 damaged data (nothing of the pass is kept).
int DecodeOggChunk(SndStream* s);
// Writes the pending chunk into the room ahead of the play cursor, and while
// draining fills the played part with silence until the end mark is heard.
void FeedSndBuffer(SndStream* s);
// Closes the decoder (none is fine).
void FreeOggStream(SndStream* s);
// One pass of the stream's loop (decode, feed, volume, fade). The first
// damage met in the entry (GetOggDamage, or a restart for the next loop that
// fails) is worded into s->fault and printed (PrintFileFault), once a stream.
void StepSndStream(SndStream* s);
// 1 while the stream's loop goes on.
int IsSndStreamRunning(SndStream* s);
// After a pass: the milliseconds the next pass may wait (SND_PASS_MS up to a
// second). Longer than SND_PASS_MS only while a pending chunk waits for room
// and nothing else runs (no fade, no posted volume, not draining): then the
// time until the play cursor has made the room, at the buffer's rate.
// Posting a volume or a fade wakes the passes (PlatWakeSoundTask).
uint32_t GetSndStreamRestMs(SndStream* s);
// The largest chunk written at once: two seconds at 44.1 kHz, at most half the ring.
uint32_t GetSndMaxChunk(const SndStream* s);
