// Inside the platform layer only: how the movie player's files meet.
// plat_movie.cpp reads, decodes and plays a movie; plat_movie_damage.cpp
// watches its decoding thread for damage met partway (PlatTakeMovieDamage).
// Both share a movie's state, PlatMovie.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/plat_ffmpeg.h"
#include "platform/plat_movie.h"
#include "platform/plat_sound.h"

constexpr int kSoundChannels = 2;
constexpr size_t kFramesAhead = 3;      // pictures decoded ahead
constexpr size_t kFramesHardLimit = 48; // never more pictures read ahead
constexpr int64_t kDefaultFrameMs = 40; // when the stream gives no frame rate
// The damage a decoder, or the demuxer, meets partway, as it is told.
constexpr const char* kBadFrame = "a frame does not decode";
constexpr const char* kSkipped = "a damaged stretch was skipped";

// A decoded picture waiting to be shown.
struct MovieFrame {
    int64_t ms;
    std::vector<uint8_t> pixels;
};

// What the decoding thread knows of the damage one source meets: a decoder,
// or the demuxer. Its errors count once it has given something whole (a
// decoder a frame without errors, the demuxer a packet: before that it may
// lack what the stream's start or a seek left out), and only once a whole
// packet read after the one it worked on shows that the data goes on (a
// later packet of the decoder's stream; any, for the demuxer): the last
// packets of a file cut short are damaged by the cut, which is told as a
// cut. Packets are counted from 1 in the order read; a packet the demuxer
// marks as damaged (the pieces of a packet a cut broke may come as several,
// the last of them unmarked) is not counted and shows nothing.
struct MovieDamageWatch {
    const char* what;         // the damage as it is told
    int gaveWhole = 0;        // it has given something whole
    uint64_t packetsRead = 0; // whole packets read that it watches
    uint64_t at = 0;          // the count of the packet it works on
    int errorMet = 0;         // it has met an error not told yet
    uint64_t errorAt = 0;     // the count of the packet it met it in
};

// Sound frames (stereo pairs) in a queue with a moving head.
struct MovieSoundQueue {
    std::vector<int16_t> samples;
    size_t head = 0; // in samples
    size_t Frames() const { return (samples.size() - head) / kSoundChannels; }
    void Drop(size_t frames) {
        head += frames * kSoundChannels;
        if (head > samples.size() / 2 && head > 65536) {
            samples.erase(samples.begin(), samples.begin() + long(head));
            head = 0;
        }
    }
};

struct PlatMovie {
    std::string path;
    int64_t startMs = 0;
    PlatPixelFormat format{};
    int bytesPerPixel = 0;
    AVPixelFormat outFormat = AV_PIX_FMT_NONE;
    int32_t width = 0, height = 0;
    int32_t linesize = 0; // of the queued frames
    size_t framesAhead = kFramesAhead;
    size_t framesLimit = kFramesHardLimit; // fewer for large frames

    AVFormatContext* demux = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1, audioIndex = -1;
    AVRational videoBase{1, 1}, audioBase{1, 1};
    int64_t originMs = 0; // the container's start time
    int64_t frameMs = kDefaultFrameMs;
    // Where the container says the movie ends, in ms of the file's own times;
    // INT64_MIN when it gives no length.
    int64_t statedEndMs = INT64_MIN;

    // The thread's own.
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    AVChannelLayout swrLayout{};
    int swrFormat = -1, swrRate = 0;
    int64_t lastFrameMs = INT64_MIN;
    int soundPlaced = 0; // the first sound was placed on the clock
    // Where the data read so far ends, in ms of the file's own times, and
    // the file's byte just past the last packet read (-1 while unknown).
    int64_t readEndMs = 0;
    int64_t readEndByte = -1;
    MovieDamageWatch videoWatch{kBadFrame}, soundWatch{kBadFrame}, demuxWatch{kSkipped};

    // Shared with the thread, under lock.
    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<MovieFrame> frames;
    std::deque<AVPacket*> packets;           // pictures read, not decoded yet
    std::vector<std::vector<uint8_t>> spare; // buffers of frames shown
    MovieSoundQueue sound;
    int readEnded = 0;            // the file has no more packets (its sound is all queued)
    int done = 0;                 // the thread has read and decoded everything it will
    int stopping = 0;             // the thread must end
    int damageError = 0;          // the error number of a read that failed partway
    const char* damage = nullptr; // else what damage was met first; NULL while none

    // The main thread's.
    int started = 0;
    int paused = 0;
    PlatSoundBuffer* buffer = nullptr;
    int32_t volume = 0;   // hundredths of a decibel
    uint64_t written = 0; // sound frames put into the ring so far
    int64_t runBase = 0;  // the clock without sound: ms at runStart
    uint32_t runStart = 0;
    int64_t shownMs = INT64_MIN; // the frame written last
    int shownAny = 0;            // a frame has been written
    uint64_t pictures = 0;       // frames written so far
    int64_t videoEndMs = 0;      // when the last frame shown stops showing
    int damageTaken = 0;         // PlatTakeMovieDamage has given the damage
};

// FFmpeg's functions; only called once PlatOpenMovie found them loaded.
inline const PlatFfmpeg& Ff() {
    return *PlatLoadFfmpeg();
}

// A time ts counted in base, in milliseconds.
inline int64_t ToMs(int64_t ts, AVRational base) {
    return Ff().av_rescale_q(ts, base, AVRational{1, 1000});
}

// FFmpeg prints nothing; its log is heeded for damage (PlatHeedMovieLog).
// Once, before the first movie opens.
void PlatQuietFfmpeg();
// The calling thread decodes m from now on (NULL: none any more): the errors
// FFmpeg logs on this thread for m's demuxer and decoders count as damage met.
void PlatHeedMovieLog(PlatMovie* m);
// Where the container says the movie ends, in ms of the file's own times;
// INT64_MIN when it gives no length. At the open, once the streams are found.
int64_t PlatGetMovieStatedEndMs(const PlatMovie* m);
// The decoding thread read packet: notes where the data read ends and that
// the data goes on after the errors met so far; the packet keeps its count
// among its stream's packets (in its opaque field) for the decoder.
void PlatNoteMovieRead(PlatMovie* m, AVPacket* packet);
// The decoding thread read the last packet: notes a read of the file that
// failed, or data that stopped short of the end the container gives.
void PlatNoteMovieReadEnd(PlatMovie* m);
// The decoder ctx is given packet next (NULL: its last frames, at the end).
void PlatNoteMovieDecoding(PlatMovie* m, const AVCodecContext* ctx, const AVPacket* packet);
// A call of the decoder ctx returned result (below 0): a failure to decode
// counts against it, a wait for more or the end does not.
void PlatNoteMovieDecodeFailure(PlatMovie* m, const AVCodecContext* ctx, int result);
// The decoder ctx gave frame: whole, or patched up (parts missing or guessed).
void PlatNoteMovieFrame(PlatMovie* m, const AVCodecContext* ctx, const AVFrame* frame);
