// A sound stream: one Ogg Vorbis entry of a sound archive decoded by a thread
// of its own into a 4-second ring that the mixer plays.
//
// The thread decodes with libogg and libvorbis into 16-bit PCM, keeps the ring
// filled ahead of the play cursor, loops the entry, applies posted volume
// changes and linear fades, and after the last sample drains the ring with
// silence until the sound has played out. The main thread only creates and
// destroys streams (through the slot layer) and posts requests.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <sys/types.h>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include "base/arc.h"
#include "platform/plat_sound.h"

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
constexpr uint32_t SND_READ_SIZE = 4096;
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
    ArcStream entry; // size and the file positioned at the entry
    std::atomic<int32_t> state;
    std::atomic<int32_t> stopRequest;
    int32_t loops; // passes still to play after this one: -1 forever
    int32_t use3D;
    std::atomic<int32_t> finished;
    int32_t globalFocus;
    int32_t firstWrite;
    int32_t openFailed; // set once by CreateSndStream: the entry or the buffer is missing
    std::thread thread;
    std::mutex startLock;
    PlatSoundWaiter* waiter;
    off_t entryPos;
    uint32_t entryRead; // bytes of the entry read since entryPos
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
    int32_t convSize;
    int32_t chunkSize;
    uint32_t prevPlay;
    int32_t chunkPending, decoderReady;
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_sync_state oy;
    ogg_page og;
    ogg_stream_state os;
    ogg_packet op;
    vorbis_info vi;
    vorbis_comment vc;
    int16_t conv[SND_CONV_SAMPLES];
    SndDecodeBuffer decode;
};

// Opens the entry (OpenArcStream: the archive under dir, or the loose file),
// sets the fields and starts the thread. On return state is SND_STARTING, or
// SND_ERROR with openFailed set when the entry did not open or memory ran out.
void CreateSndStream(SndStream* s, PlatSoundDevice* dsound, int32_t globalFocus,
                     const char* archive, const char* name, int32_t volume, int32_t loops,
                     int32_t fadeIn, uint32_t fadeMs, const char* dir, int32_t loose,
                     int32_t use3D);
// Stops and joins the thread, frees everything, closes the entry.
void DestroySndStream(SndStream* s);
// Starts a fade-out over ms (not 0) while playing or starting and not already
// fading out. 1 when started.
int StartSndFadeOut(SndStream* s, uint32_t ms);
// Posts a volume change (0..1000) for the thread.
void RequestSndVolume(SndStream* s, int32_t volume);
// 0..1000 to hundredths of a decibel: 0 is -10000, 500 is -602, 1000 is 0.
int32_t VolumeToDsb(int32_t volume);

// The thread's steps, open to the tests (which run them without a thread).
// CreateSndStream without the thread.
void SetUpSndStream(SndStream* s, PlatSoundDevice* dsound, int32_t globalFocus, const char* archive,
                    const char* name, int32_t volume, int32_t loops, int32_t fadeIn,
                    uint32_t fadeMs, const char* dir, int32_t loose, int32_t use3D);
// Reads the headers (again from the entry's start with restart set, keeping
// the buffer and playback) and, on a first open, makes the buffer. 1/0.
int OpenOggStream(SndStream* s, int restart);
// 0 end of the entry, 1 more to come, 2 a chunk is pending already, -1 a bad page.
int DecodeOggChunk(SndStream* s);
void FeedSndBuffer(SndStream* s);
void FreeOggStream(SndStream* s);
// One pass of the thread's loop (decode, feed, volume, fade), without the wait.
void StepSndStream(SndStream* s);
// 1 while the thread's loop goes on.
int IsSndStreamRunning(SndStream* s);
// The largest chunk written at once: two seconds at 44.1 kHz, at most half the ring.
uint32_t GetSndMaxChunk(const SndStream* s);
