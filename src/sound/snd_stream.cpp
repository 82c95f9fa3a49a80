#include "sound/snd_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/types.h>

#include "platform/plat_clock.h"
#include "sound/ogg_decoder.h"

namespace {

constexpr uint32_t kChunkFramesAt44k = 88200; // two seconds at 44.1 kHz
constexpr uint32_t kDrainDivisor = 16;        // the drain step: 1/16 s of frames at 44.1 kHz
// One decode pass stops taking pages once it holds this much PCM (a page of
// tiny packets can decode to megabytes; this keeps the buffer bounded).
constexpr uint32_t kMaxDecodePass = 8u << 20;
constexpr int32_t kMaxVolume = 1000;
// What a sound's file-fault line says was being done.
constexpr const char* kCannotPlay = "cannot play";
// What a loop's restart that fails tells.
constexpr const char* kRestartFails = "its start cannot be read again for the next loop";
// The longest a pass lets its thread sleep while waiting for room: a quarter
// of the ring, so that the cursor is seen at least four times a turn.
constexpr uint32_t kMaxRestMs = SND_RING_SECONDS * 1000 / 4;

// Appends bytes at total, growing the buffer when it is too small. 0 when
// memory ran out (the bytes are dropped).
int AppendDecoded(SndDecodeBuffer* d, uint32_t total, const void* src, uint32_t bytes) {
    if (total + bytes > d->capacity) {
        uint32_t want = std::max(total + bytes, d->capacity + d->capacity / 2);
        uint8_t* grown = static_cast<uint8_t*>(realloc(d->data, want));
        if (grown == nullptr) {
            return 0;
        }
        d->data = grown;
        d->capacity = want;
    }
    memcpy(d->data + total, src, bytes);
    return 1;
}

uint32_t AdvanceRing(uint32_t pos, uint32_t by, uint32_t size, int32_t* wrapped) {
    uint64_t next = uint64_t(pos) + by;
    if (next >= size) {
        if (wrapped) {
            *wrapped = 1;
        }
        next %= size;
    }
    return uint32_t(next);
}

// Writes len bytes of src at the write position. 1 when the lock held.
int WriteRing(SndStream* s, const uint8_t* src, uint32_t len) {
    void* p1;
    void* p2;
    uint32_t n1, n2;
    if (!PlatLockSoundBuffer(s->buffer, s->writePos, len, &p1, &n1, &p2, &n2) &&
        !PlatLockSoundBuffer(s->buffer, s->writePos, len, &p1, &n1, &p2, &n2)) {
        return 0;
    }
    if (src) {
        memcpy(p1, src, n1);
        if (p2) {
            memcpy(p2, src + n1, n2);
        }
    } else {
        memset(p1, 0, n1);
        if (p2) {
            memset(p2, 0, n2);
        }
    }
    PlatUnlockSoundBuffer(s->buffer);
    return 1;
}

int AllHandedOut(const SndStream* s) {
    return s->decode.handed >= s->decode.decoded;
}

void RunFade(SndStream* s) {
    int32_t mode = s->fadeMode.load();
    if (mode == SND_FADE_NONE) {
        return;
    }
    uint32_t ms = s->fadeMs.load();
    uint32_t elapsed = std::min(PlatGetTime() - s->fadeStart.load(), ms);
    int32_t part = ms ? int32_t(int64_t(s->volume) * elapsed / ms) : s->volume;
    int32_t level = mode == SND_FADE_OUT ? s->volume - part : part;
    PlatSetSoundVolume(s->buffer, VolumeToDsb(level));
    if (elapsed == ms) {
        if (mode == SND_FADE_OUT && s->state.load() != SND_ERROR) {
            s->state.store(SND_STOPPED);
        }
        // A fade-out posted meanwhile is kept.
        s->fadeMode.compare_exchange_strong(mode, SND_FADE_NONE);
    }
}

// Tells the first fault the passes meet partway through the entry (detail
// is NULL when there is none): the passes' thread words it into the
// stream's own record and prints it, as for an entry whose headers fail.
void TellSndFault(SndStream* s, FileFaultKind kind, const char* detail) {
    if (detail == nullptr || s->damageTold) {
        return;
    }
    s->damageTold = 1;
    FormatFileFault(&s->fault, kind, s->entry.path.c_str(),
                    s->inArchive ? s->name.c_str() : nullptr, detail);
    PrintFileFault(kCannotPlay, s->name.c_str(), s->fault);
}

// TellSndFault of what the decoder has met: a read that failed, else damage.
void TellDecoderDamage(SndStream* s) {
    if (s->decoder == nullptr) {
        return;
    }
    if (int error = GetOggReadError(s->decoder); error != 0) {
        char text[128];
        TellSndFault(s, FILE_FAULT_UNREADABLE, strerror_r(error, text, sizeof text));
    } else {
        TellSndFault(s, FILE_FAULT_DAMAGED, GetOggDamage(s->decoder));
    }
}

// One pass of the stream's loop at its time: the first opens the decoder. 0
// once the loop has ended (stopped, played out, or asked to stop).
int RunSndStreamPass(void* arg) {
    SndStream* s = static_cast<SndStream*>(arg);
    if (s->stopRequest.load()) {
        return 0;
    }
    if (!s->opened) {
        s->opened = 1;
        s->state.store(OpenOggStream(s, 0) ? SND_PLAYING : SND_ERROR);
    }
    if (!IsSndStreamRunning(s)) {
        return 0;
    }
    StepSndStream(s);
    if (s->state.load() == SND_STOPPED) {
        return 0;
    }
    return int(GetSndStreamRestMs(s));
}

// After the last pass: the buffer stops and goes.
void EndSndStream(void* arg) {
    SndStream* s = static_cast<SndStream*>(arg);
    s->state.store(SND_STOPPED);
    PlatStopSoundBuffer(s->buffer);
    PlatReleaseSoundBuffer(s->buffer);
    s->buffer = nullptr;
}

} // namespace

int32_t VolumeToDsb(int32_t volume) {
    volume = std::clamp(volume, 0, kMaxVolume);
    if (volume == 0) {
        return PLAT_SOUND_SILENT;
    }
    // log10(volume) - 3 keeps the powers of ten exact (100 gives -2000).
    return int32_t(std::trunc(2000.0 * (std::log10(double(volume)) - 3.0)));
}

uint32_t GetSndMaxChunk(const SndStream* s) {
    uint32_t chunk = uint32_t(s->format.channels) * 2 * kChunkFramesAt44k;
    // A chunk as large as the ring could never be written: the stream would
    // stall with the ring looping its last seconds.
    return std::min(chunk, s->bufferSize / 2);
}

void SetUpSndStream(SndStream* s, PlatSoundDevice* dsound, int32_t globalFocus, const char* archive,
                    const char* name, int32_t volume, int32_t loops, int32_t fadeIn,
                    uint32_t fadeMs, const char* dir, int32_t loose, int32_t use3D) {
    s->state.store(SND_STARTING);
    s->stopRequest.store(0);
    s->finished.store(0);
    s->firstWrite = 0;
    s->writePos = 0;
    s->openFailed = 0;
    s->dsound = nullptr;
    s->buffer = nullptr;
    s->task = nullptr;
    s->opened = 0;
    s->damageTold = 0;
    s->decoder = nullptr;
    s->chunkPending = 0;
    s->decode = SndDecodeBuffer{};
    s->name = name != nullptr ? name : "";
    s->inArchive = archive != nullptr && !loose;
    OpenArcStream(archive, &s->entry, name, loose, dir, &s->fault);
    if (s->entry.fp != nullptr) {
        if (archive == nullptr && s->entry.size == 0) {
            // A plain file has no recorded size: it runs to the file's end.
            off_t start = ftello(s->entry.fp);
            fseeko(s->entry.fp, 0, SEEK_END);
            off_t end = ftello(s->entry.fp);
            fseeko(s->entry.fp, start, SEEK_SET);
            s->entry.size = int32_t(std::min<off_t>(std::max<off_t>(end - start, 0), INT32_MAX));
        }
        s->loops = loops;
        s->volume = volume;
        s->dsound = dsound;
        s->globalFocus = globalFocus;
        s->use3D = use3D;
        s->fadeMs.store(fadeMs);
        s->fadeMode.store(fadeIn ? SND_FADE_IN : SND_FADE_NONE);
        s->decode.data = static_cast<uint8_t*>(malloc(SND_DECODE_CAPACITY));
        s->decode.capacity = s->decode.data ? SND_DECODE_CAPACITY : 0;
        s->decode.chunk = s->decode.data;
    }
    if (s->entry.fp == nullptr || s->decode.data == nullptr) {
        s->state.store(SND_ERROR);
        s->openFailed = 1;
    }
}

void CreateSndStream(SndStream* s, PlatSoundDevice* dsound, int32_t globalFocus,
                     const char* archive, const char* name, int32_t volume, int32_t loops,
                     int32_t fadeIn, uint32_t fadeMs, const char* dir, int32_t loose,
                     int32_t use3D) {
    SetUpSndStream(s, dsound, globalFocus, archive, name, volume, loops, fadeIn, fadeMs, dir, loose,
                   use3D);
    if (s->openFailed) {
        // The entry is opened here, on the thread that asked for the sound;
        // nothing when only memory ran out.
        PrintFileFault(kCannotPlay, s->name.c_str(), s->fault);
        return;
    }
    s->task = PlatStartSoundTask(RunSndStreamPass, EndSndStream, s, SND_PASS_MS);
    if (s->task == nullptr) {
        s->state.store(SND_ERROR);
        s->openFailed = 1;
    }
}

void DestroySndStream(SndStream* s) {
    if (s->task != nullptr) {
        s->stopRequest.store(1);
        PlatStopSoundTask(s->task);
        s->task = nullptr;
    }
    free(s->decode.data);
    s->decode = SndDecodeBuffer{};
    FreeOggStream(s);
    PlatReleaseSoundBuffer(s->buffer);
    s->buffer = nullptr;
    CloseArcStream(&s->entry);
}

int StartSndFadeOut(SndStream* s, uint32_t ms) {
    int32_t state = s->state.load();
    if (ms == 0 || (state != SND_PLAYING && state != SND_STARTING) ||
        s->fadeMode.load() == SND_FADE_OUT) {
        return 0;
    }
    s->fadeStart.store(PlatGetTime());
    s->fadeMs.store(ms);
    s->fadeMode.store(SND_FADE_OUT);
    PlatWakeSoundTask(s->task);
    return 1;
}

void RequestSndVolume(SndStream* s, int32_t volume) {
    s->pendingVolume.store(volume);
    s->volumePending.store(1);
    PlatWakeSoundTask(s->task);
}

uint32_t GetSndStreamRestMs(SndStream* s) {
    // Only a pending chunk that waits for room makes passes idle: anything
    // else (a fade, a posted volume, decoding, draining) takes every pass.
    if (s->state.load() != SND_PLAYING || s->fadeMode.load() != SND_FADE_NONE ||
        s->volumePending.load() || s->buffer == nullptr || s->firstWrite || !s->chunkPending) {
        return SND_PASS_MS;
    }
    // The room FeedSndBuffer measures for the chunk, and what the cursor
    // still has to play before the chunk fits.
    const uint32_t play = PlatGetSoundPlayCursor(s->buffer);
    uint64_t room;
    if (!s->wrapped) {
        room = uint64_t(s->bufferSize) - s->writePos + play;
    } else {
        room = play >= s->writePos ? play - s->writePos : s->bufferSize - s->writePos + play;
    }
    const uint64_t size = uint32_t(s->chunkSize);
    if (size < room) {
        return SND_PASS_MS;
    }
    const uint64_t frames = (size - room + 1 + s->format.blockAlign - 1) / s->format.blockAlign;
    const uint64_t ms = (frames * 1000 + s->format.rate - 1) / s->format.rate;
    return uint32_t(std::clamp<uint64_t>(ms, SND_PASS_MS, kMaxRestMs));
}

void FreeOggStream(SndStream* s) {
    CloseOggDecoder(s->decoder);
    s->decoder = nullptr;
}

int OpenOggStream(SndStream* s, int restart) {
    if (s->entry.fp == nullptr || (!restart && s->dsound == nullptr)) {
        return 0;
    }
    if (restart) {
        // Back to the entry's start; the format must be the one the ring was made for.
        if (s->decoder == nullptr || !RewindOggDecoder(s->decoder)) {
            FreeOggStream(s);
            return 0;
        }
    } else {
        FreeOggStream(s);
        uint32_t size = s->entry.size > 0 ? uint32_t(s->entry.size) : 0;
        s->decoder = OpenOggDecoder(s->entry.fp, size);
        if (s->decoder == nullptr) {
            // This runs on the passes' thread, where the note may not be
            // written: the stream words the fault into its own record and
            // prints it (PrintFileFault may be called from any thread).
            FormatFileFault(&s->fault, FILE_FAULT_DAMAGED, s->entry.path.c_str(),
                            s->inArchive ? s->name.c_str() : nullptr,
                            "it holds no Ogg Vorbis stream the game can play");
            PrintFileFault(kCannotPlay, s->name.c_str(), s->fault);
            return 0;
        }
    }
    const int32_t channels = GetOggChannels(s->decoder);
    s->convSize = SND_CONV_SAMPLES / 2 / channels;
    s->format.channels = channels;
    s->format.rate = GetOggRate(s->decoder);
    s->format.blockAlign = channels * 2;
    s->format.bytesPerSec = s->format.rate * s->format.blockAlign;
    if (restart) {
        return 1;
    }

    uint32_t bytes = uint32_t(s->format.bytesPerSec) * SND_RING_SECONDS;
    s->buffer =
        PlatCreateSoundBuffer(s->dsound, s->format.channels, s->format.rate, bytes, s->globalFocus);
    if (s->buffer == nullptr) {
        return 0;
    }
    s->bufferSize = bytes;
    s->writePos = 0;
    WriteRing(s, nullptr, bytes);
    if (s->fadeMode.load() == SND_FADE_IN) {
        PlatSetSoundVolume(s->buffer, PLAT_SOUND_SILENT);
        s->fadeStart.store(PlatGetTime());
    } else {
        PlatSetSoundVolume(s->buffer, VolumeToDsb(s->volume));
    }
    s->firstWrite = 1;
    s->chunkPending = 0;
    s->wrapped = 0;
    s->chunkSize = 0;
    s->lastPlay = 0;
    s->prevPlay = 0;
    return 1;
}

int DecodeOggChunk(SndStream* s) {
    SndDecodeBuffer* d = &s->decode;
    if (s->chunkPending) {
        return 2;
    }
    uint32_t maxChunk = GetSndMaxChunk(s);
    if (d->handed < d->decoded) {
        uint32_t n = std::min(d->decoded - d->handed, maxChunk);
        d->chunk = d->data + d->handed;
        d->handed += n;
        s->chunkSize = int32_t(n);
        s->chunkPending = 1;
        return 2;
    }
    if (s->decoder == nullptr) {
        return 0;
    }
    uint32_t total = 0;
    int result = 1;
    const int channels = s->format.channels;
    // Whole pages until the pass holds kMaxDecodePass bytes; a pass that had
    // to read a block of the entry ends there.
    while (total < kMaxDecodePass) {
        int32_t r;
        while ((r = DecodeOggPcm(s->decoder, s->conv, s->convSize)) > 0) {
            uint32_t bytes = uint32_t(r * channels * 2);
            if (AppendDecoded(d, total, s->conv, bytes)) {
                total += bytes;
            }
        }
        if (r == OGG_DECODE_BAD) {
            return -1;
        }
        if (r == OGG_DECODE_BLOCK_READ) {
            break;
        }
        if (r == OGG_DECODE_END) {
            result = 0;
            break;
        }
    }
    d->decoded = total;
    d->chunk = d->data;
    d->handed = std::min(total, maxChunk);
    s->chunkSize = int32_t(d->handed);
    s->chunkPending = 1;
    return result;
}

void FeedSndBuffer(SndStream* s) {
    if (s->buffer == nullptr) {
        return;
    }
    const int32_t state = s->state.load();
    uint32_t room = 0;
    uint32_t play = 0;
    if (!s->firstWrite) {
        play = PlatGetSoundPlayCursor(s->buffer);
        room = play >= s->writePos ? play - s->writePos : s->bufferSize - s->writePos + play;
        if (!s->wrapped && play < s->writePos && play < s->prevPlay) {
            room = play; // the cursor went round before the writer did
        }
        s->prevPlay = play;
    }
    int written = 0;
    if (s->chunkPending) {
        uint32_t size = uint32_t(s->chunkSize);
        bool fits = s->firstWrite ||
                    (!s->wrapped ? size < s->bufferSize - s->writePos + play : size < room);
        if (fits) {
            if (size > 0 && WriteRing(s, s->decode.chunk, size)) {
                if (s->firstWrite && PlatPlaySoundBuffer(s->buffer)) {
                    s->firstWrite = 0;
                }
                s->writePos = AdvanceRing(s->writePos, size, s->bufferSize, &s->wrapped);
            }
            s->chunkPending = 0;
            written = 1;
            if (state == SND_DRAINING && AllHandedOut(s)) {
                s->endMark = s->writePos ? s->writePos - 1 : s->bufferSize - 1;
                s->lastPlay = 0;
            }
        }
    }
    if (state != SND_DRAINING || !AllHandedOut(s) || s->chunkPending || written) {
        return;
    }
    if (s->firstWrite) {
        // Nothing was ever written: there is nothing to play out.
        s->finished.store(1);
        return;
    }
    if (room <= uint32_t(s->chunkSize)) {
        return;
    }
    WriteRing(s, nullptr, room);
    s->chunkSize = s->format.channels * PLAT_SOUND_RATE / int32_t(kDrainDivisor);
    uint32_t step = uint32_t(s->chunkSize);
    if (!s->finished.load()) {
        if (!s->wrapped) {
            uint32_t q = PlatGetSoundPlayCursor(s->buffer);
            if (q > s->endMark || q < s->lastPlay) {
                s->finished.store(1);
            }
            s->lastPlay = q;
        } else {
            uint32_t ahead = (s->endMark + s->bufferSize - s->writePos) % s->bufferSize;
            if (ahead < step) {
                s->finished.store(1);
            }
        }
    }
    s->writePos = AdvanceRing(s->writePos, step, s->bufferSize, nullptr);
}

void StepSndStream(SndStream* s) {
    int32_t state = s->state.load();
    if (state == SND_PLAYING) {
        const int decoded = DecodeOggChunk(s);
        TellDecoderDamage(s);
        if (decoded == 0) {
            if (s->loops != 0) {
                if (OpenOggStream(s, 1)) {
                    if (s->loops > 0) {
                        s->loops--;
                    }
                } else {
                    // The decoder is gone: play out what was decoded.
                    TellSndFault(s, FILE_FAULT_DAMAGED, kRestartFails);
                    s->loops = 0;
                    s->state.store(SND_DRAINING);
                }
            } else {
                s->state.store(SND_DRAINING);
            }
        }
    } else if (state == SND_DRAINING) {
        if (!AllHandedOut(s)) {
            DecodeOggChunk(s);
            TellDecoderDamage(s);
        }
    }
    FeedSndBuffer(s);
    if (s->volumePending.exchange(0)) {
        int32_t volume = s->pendingVolume.load();
        if (s->fadeMode.load() == SND_FADE_NONE) {
            PlatSetSoundVolume(s->buffer, VolumeToDsb(volume));
        }
        s->volume = volume;
    }
    RunFade(s);
}

int IsSndStreamRunning(SndStream* s) {
    if (s->stopRequest.load()) {
        return 0;
    }
    int32_t state = s->state.load();
    if (state == SND_STOPPED) {
        return 0;
    }
    return !(state == SND_DRAINING && s->finished.load());
}
