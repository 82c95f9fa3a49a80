// Movies on FFmpeg: the demuxer and both decoders run on the movie's thread;
// the main thread takes frames and sound from its queues (plat_movie.h).
//
// The thread stops reading ahead when a few pictures wait to be shown and the
// sound queue holds enough, and always when either queue reaches its hard
// limit, so memory stays bounded for any file. It reads on while the sound
// queue runs low, so a file whose sound lies behind its pictures cannot stall
// it; the pictures read meanwhile wait as the file's compressed packets and
// are decoded only a few ahead of the clock, so reading ahead for the sound
// holds a packet's bytes per picture rather than a whole decoded frame. The
// headless update waits for the thread only while the thread can still make
// progress; what it then finds depends on the file and on what the main
// thread took before, never on timing. The damage the thread meets is
// watched in plat_movie_damage.cpp.
#include "platform/plat_movie_impl.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include "platform/plat.h"
#include "platform/plat_backend.h"
#include "platform/plat_clock.h"
#include "platform/plat_file.h"
#include "platform/plat_sound.h"
#include "platform/plat_sound_impl.h"
#include "platform/plat_stderr.h"

namespace {

constexpr int kSoundRate = PLAT_SOUND_RATE;
constexpr uint32_t kSoundFrameBytes = 4;              // 16-bit stereo
constexpr uint32_t kRingFrames = kSoundRate;          // one second of sound in the mixer
constexpr size_t kFramesBytes = size_t(192) << 20;    // nor more bytes of them (at least 2)
constexpr size_t kSoundLow = kSoundRate * 3 / 2;      // read on below 1.5 s of sound
constexpr size_t kSoundHigh = size_t(kSoundRate) * 6; // and rest above 6 s
constexpr size_t kSoundHardLimit = size_t(kSoundRate) * 30;
constexpr int64_t kMaxGapMs = 5000; // a frame's time may jump this far at most
constexpr int kMaxSoundRateIn = 768000;
constexpr int kMaxSoundChannelsIn = 64;

// The movies whose decoding thread may run (started, not closed), so that
// an exit can stop them.
struct StartedMovies {
    std::mutex lock;
    std::vector<PlatMovie*> movies;
};
StartedMovies gStartedMovies;

void NoteStartedMovie(PlatMovie* m) {
    std::lock_guard<std::mutex> hold(gStartedMovies.lock);
    gStartedMovies.movies.push_back(m);
}

void ForgetStartedMovie(PlatMovie* m) {
    std::lock_guard<std::mutex> hold(gStartedMovies.lock);
    std::erase(gStartedMovies.movies, m);
}

void ReportMovie(const std::string& path, const char* reason) {
    PlatPrintErr("tessivon: movie %s: %s\n", path.c_str(), reason);
}

// 1 when the thread has a read picture to decode: fewer than framesAhead
// decoded ones wait (under lock).
bool CanDecodePicture(const PlatMovie* m) {
    return !m->packets.empty() && m->frames.size() < m->framesAhead;
}

// The thread's rule for resting (under lock): nothing to decode, and the
// reading rests (counting the pictures read, decoded or not) or the file has
// ended with pictures still to decode. More queued never means less resting,
// which keeps what the headless update finds independent of timing.
bool MustRest(const PlatMovie* m) {
    if (CanDecodePicture(m)) {
        return false;
    }
    if (m->readEnded) {
        return !m->packets.empty(); // else the decoders' last pictures are due
    }
    size_t sound = m->sound.Frames();
    size_t pictures = m->frames.size() + m->packets.size();
    bool soundLow = m->audio != nullptr && sound < kSoundLow;
    if (pictures >= m->framesLimit || sound >= kSoundHardLimit) {
        return true;
    }
    if (pictures >= m->framesAhead && !soundLow) {
        return true;
    }
    return sound >= kSoundHigh && pictures != 0;
}

std::vector<uint8_t> TakeBuffer(PlatMovie* m, size_t bytes) {
    std::vector<uint8_t> buf;
    {
        std::lock_guard<std::mutex> hold(m->lock);
        if (!m->spare.empty()) {
            buf = std::move(m->spare.back());
            m->spare.pop_back();
        }
    }
    buf.resize(bytes);
    return buf;
}

void QueueVideoFrame(PlatMovie* m, const AVFrame* f) {
    if (f->width <= 0 || f->height <= 0 || f->format < 0) {
        return;
    }
    m->sws = Ff().sws_getCachedContext(m->sws, f->width, f->height, AVPixelFormat(f->format),
                                       m->width, m->height, m->outFormat,
                                       SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (m->sws == nullptr) {
        return;
    }
    int64_t ms = f->best_effort_timestamp;
    ms = ms == AV_NOPTS_VALUE
             ? (m->lastFrameMs == INT64_MIN ? m->startMs : m->lastFrameMs + m->frameMs)
             : ToMs(ms, m->videoBase) - m->originMs;
    // Times only move forward, and never by absurd steps, so that a damaged
    // time cannot hold one picture for ever.
    if (m->lastFrameMs == INT64_MIN) {
        ms = std::min(ms, m->startMs + kMaxGapMs);
    } else {
        ms = std::clamp(ms, m->lastFrameMs, m->lastFrameMs + kMaxGapMs);
    }
    m->lastFrameMs = ms;
    // A few bytes past the last row: the scaler's vector stores may reach them.
    std::vector<uint8_t> pixels = TakeBuffer(m, size_t(m->linesize) * m->height + 64);
    uint8_t* planes[4] = {pixels.data(), nullptr, nullptr, nullptr};
    int lines[4] = {m->linesize, 0, 0, 0};
    if (Ff().sws_scale(m->sws, f->data, f->linesize, 0, f->height, planes, lines) <= 0) {
        return;
    }
    std::lock_guard<std::mutex> hold(m->lock);
    m->frames.push_back(MovieFrame{ms, std::move(pixels)});
    m->changed.notify_all();
}

bool SetUpResampler(PlatMovie* m, const AVFrame* f) {
    if (m->swr != nullptr && m->swrFormat == f->format && m->swrRate == f->sample_rate &&
        Ff().av_channel_layout_compare(&m->swrLayout, &f->ch_layout) == 0) {
        return true;
    }
    Ff().swr_free(&m->swr);
    Ff().av_channel_layout_uninit(&m->swrLayout);
    if (f->sample_rate <= 0 || f->sample_rate > kMaxSoundRateIn || f->ch_layout.nb_channels <= 0 ||
        f->ch_layout.nb_channels > kMaxSoundChannelsIn) {
        return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // Mono goes to both sides at its own level: the resampler's own matrix
    // would lower it by 3 dB on each.
    static const double kMonoToBoth[2] = {1.0, 1.0};
    if (Ff().swr_alloc_set_opts2(&m->swr, &stereo, AV_SAMPLE_FMT_S16, kSoundRate,
                                 const_cast<AVChannelLayout*>(&f->ch_layout),
                                 AVSampleFormat(f->format), f->sample_rate, 0, nullptr) < 0 ||
        (f->ch_layout.nb_channels == 1 && Ff().swr_set_matrix(m->swr, kMonoToBoth, 1) < 0) ||
        Ff().swr_init(m->swr) < 0) {
        Ff().swr_free(&m->swr);
        return false;
    }
    if (Ff().av_channel_layout_copy(&m->swrLayout, &f->ch_layout) < 0) {
        Ff().swr_free(&m->swr);
        return false;
    }
    m->swrFormat = f->format;
    m->swrRate = f->sample_rate;
    return true;
}

void QueueSound(PlatMovie* m, const AVFrame* f) {
    if (f->nb_samples <= 0 || !SetUpResampler(m, f)) {
        return;
    }
    int room = Ff().swr_get_out_samples(m->swr, f->nb_samples);
    if (room <= 0) {
        return;
    }
    std::vector<int16_t> out(size_t(room) * kSoundChannels);
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(out.data())};
    int got = Ff().swr_convert(m->swr, outPlanes, room,
                               const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (got <= 0) {
        return;
    }
    size_t skip = 0;
    size_t silence = 0;
    if (!m->soundPlaced) {
        // The first sound goes where its time puts it on the clock: before the
        // start it is cut, after the start silence comes first.
        m->soundPlaced = 1;
        if (f->pts != AV_NOPTS_VALUE) {
            int64_t at = ToMs(f->pts, m->audioBase) - m->originMs - m->startMs;
            at = std::clamp(at, -kMaxGapMs * 1000, kMaxGapMs);
            int64_t frames = at * kSoundRate / 1000;
            if (frames < 0) {
                skip = size_t(-frames);
            } else {
                silence = size_t(frames);
            }
        }
    }
    std::lock_guard<std::mutex> hold(m->lock);
    if (skip >= size_t(got)) {
        m->soundPlaced = 0; // still before the start: place the next one
        return;
    }
    m->sound.samples.insert(m->sound.samples.end(), silence * kSoundChannels, 0);
    m->sound.samples.insert(m->sound.samples.end(), out.begin() + long(skip * kSoundChannels),
                            out.begin() + long(size_t(got) * kSoundChannels));
    m->changed.notify_all();
}

void Drain(PlatMovie* m, AVCodecContext* ctx, AVFrame* f) {
    for (;;) {
        int r = Ff().avcodec_receive_frame(ctx, f);
        if (r < 0) {
            PlatNoteMovieDecodeFailure(m, ctx, r);
            return;
        }
        PlatNoteMovieFrame(m, ctx, f);
        if (ctx == m->video) {
            QueueVideoFrame(m, f);
        } else {
            QueueSound(m, f);
        }
        Ff().av_frame_unref(f);
    }
}

void Decode(PlatMovie* m, AVCodecContext* ctx, const AVPacket* packet, AVFrame* f) {
    PlatNoteMovieDecoding(m, ctx, packet);
    // A packet the decoder refuses is skipped: a damaged stream plays what it can.
    int r = Ff().avcodec_send_packet(ctx, packet);
    if (r >= 0 || packet == nullptr) {
        Drain(m, ctx, f);
    } else {
        PlatNoteMovieDecodeFailure(m, ctx, r);
    }
}

// A picture's packet read ahead: queued, its bytes moved into a packet of
// its own, while pictures wait to be decoded or enough are decoded already;
// else decoded now. 1 when queued.
bool QueuePicturePacket(PlatMovie* m, AVPacket* packet) {
    {
        std::lock_guard<std::mutex> hold(m->lock);
        if (m->packets.empty() && m->frames.size() < m->framesAhead) {
            return false;
        }
    }
    AVPacket* queued = Ff().av_packet_alloc();
    if (queued == nullptr) {
        return false;
    }
    Ff().av_packet_move_ref(queued, packet);
    std::lock_guard<std::mutex> hold(m->lock);
    m->packets.push_back(queued);
    m->changed.notify_all();
    return true;
}

void RunDecoder(PlatMovie* m) {
    PlatHeedMovieLog(m);
    AVPacket* packet = Ff().av_packet_alloc();
    AVFrame* f = Ff().av_frame_alloc();
    if (packet != nullptr && f != nullptr) {
        for (;;) {
            AVPacket* queued = nullptr;
            bool ended = false;
            {
                std::unique_lock<std::mutex> hold(m->lock);
                m->changed.wait(hold, [m] { return m->stopping || !MustRest(m); });
                if (m->stopping) {
                    break;
                }
                if (CanDecodePicture(m)) {
                    queued = m->packets.front();
                    m->packets.pop_front();
                }
                ended = m->readEnded;
            }
            if (queued != nullptr) {
                Decode(m, m->video, queued, f);
                Ff().av_packet_free(&queued);
                continue;
            }
            if (ended) {
                // Every picture read is decoded: the decoder's last ones.
                Decode(m, m->video, nullptr, f);
                break;
            }
            if (Ff().av_read_frame(m->demux, packet) < 0) {
                PlatNoteMovieReadEnd(m);
                if (m->audio != nullptr) {
                    Decode(m, m->audio, nullptr, f);
                }
                std::lock_guard<std::mutex> hold(m->lock);
                m->readEnded = 1;
                m->changed.notify_all();
                continue;
            }
            PlatNoteMovieRead(m, packet);
            if (packet->stream_index == m->videoIndex) {
                if (!QueuePicturePacket(m, packet)) {
                    Decode(m, m->video, packet, f);
                }
            } else if (m->audio != nullptr && packet->stream_index == m->audioIndex) {
                Decode(m, m->audio, packet, f);
            }
            Ff().av_packet_unref(packet);
        }
    }
    Ff().av_packet_free(&packet);
    Ff().av_frame_free(&f);
    PlatHeedMovieLog(nullptr);
    std::lock_guard<std::mutex> hold(m->lock);
    m->done = 1;
    m->changed.notify_all();
}

AVPixelFormat OutputFormat(const PlatPixelFormat& format) {
    switch (format.bitsPerPixel) {
    case 32:
        return AV_PIX_FMT_BGR0;
    case 24:
        return AV_PIX_FMT_BGR24;
    case 16:
        return format.greenMask == 0x3E0 ? AV_PIX_FMT_RGB555LE : AV_PIX_FMT_RGB565LE;
    default:
        return AV_PIX_FMT_NONE;
    }
}

AVCodecContext* OpenDecoder(const AVStream* stream) {
    const AVCodec* codec = Ff().avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        return nullptr;
    }
    AVCodecContext* ctx = Ff().avcodec_alloc_context3(codec);
    if (ctx == nullptr) {
        return nullptr;
    }
    // One thread: the movie's own thread does the decoding.
    ctx->thread_count = 1;
    if (Ff().avcodec_parameters_to_context(ctx, stream->codecpar) < 0 ||
        Ff().avcodec_open2(ctx, codec, nullptr) < 0) {
        Ff().avcodec_free_context(&ctx);
    }
    return ctx;
}

// Why the file at path cannot be opened, from the system: 0 when it opens.
int TryOpenFile(const char* path) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    close(fd);
    return 0;
}

// The words of a failed open of the file (error, its errno).
const char* DescribeOpenError(int error) {
    return error == ENOTDIR || error == ENOENT ? "no such file" : strerror(error);
}

// Opens the file and its decoders; the reason of a failure in *reason.
bool OpenStreams(PlatMovie* m, const char** reason, int* openError) {
    // FFmpeg's open of a named pipe waits for a writer, for ever when none
    // comes: only a regular file is handed over.
    if (const char* what = PlatDescribeNonRegularFile(m->path.c_str())) {
        *reason = what;
        *openError = EINVAL;
        return false;
    }
    // FFmpeg's own failures do not tell a file the system refused (a link
    // loop, a name too long, too many open files) from one that is no movie:
    // the file is opened here first, so that each such failure gives the
    // system's reason and only a file that opens can be called damaged.
    if (int error = TryOpenFile(m->path.c_str()); error != 0) {
        *openError = error;
        *reason = DescribeOpenError(error);
        return false;
    }
    int r = Ff().avformat_open_input(&m->demux, m->path.c_str(), nullptr, nullptr);
    if (r < 0) {
        // The file may have gone or turned unreadable since, or failed a read.
        if (r == AVERROR(ENOENT) || r == AVERROR(ENOTDIR) || r == AVERROR(EACCES) ||
            r == AVERROR(EISDIR) || r == AVERROR(EIO)) {
            *openError = AVUNERROR(r);
            *reason = DescribeOpenError(*openError);
        } else {
            *reason = "not a movie file";
        }
        return false;
    }
    if (Ff().avformat_find_stream_info(m->demux, nullptr) < 0) {
        *reason = "not a movie file";
        return false;
    }
    for (unsigned i = 0; i < m->demux->nb_streams; ++i) {
        const AVStream* s = m->demux->streams[i];
        if (m->videoIndex < 0 && s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            m->videoIndex = int(i);
        }
        if (m->audioIndex < 0 && s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            m->audioIndex = int(i);
        }
    }
    if (m->videoIndex < 0) {
        *reason = "no video stream";
        return false;
    }
    const AVStream* vs = m->demux->streams[m->videoIndex];
    if (vs->codecpar->width <= 0 || vs->codecpar->height <= 0 ||
        vs->codecpar->width > PLAT_MOVIE_MAX_SIDE || vs->codecpar->height > PLAT_MOVIE_MAX_SIDE) {
        *reason = "frame size outside 1..4096";
        return false;
    }
    if (Ff().avcodec_find_decoder(vs->codecpar->codec_id) == nullptr) {
        *reason = "unsupported video codec";
        return false;
    }
    m->video = OpenDecoder(vs);
    if (m->video == nullptr) {
        *reason = "the video decoder cannot start";
        return false;
    }
    m->width = vs->codecpar->width;
    m->height = vs->codecpar->height;
    m->videoBase = vs->time_base;
    AVRational rate = Ff().av_guess_frame_rate(m->demux, const_cast<AVStream*>(vs), nullptr);
    if (rate.num > 0 && rate.den > 0) {
        int64_t ms = Ff().av_rescale(1000, rate.den, rate.num);
        if (ms >= 1 && ms <= 1000) {
            m->frameMs = ms;
        }
    }
    if (m->audioIndex >= 0) {
        const AVStream* as = m->demux->streams[m->audioIndex];
        m->audio = OpenDecoder(as);
        if (m->audio == nullptr) {
            ReportMovie(m->path, "its sound cannot be decoded; playing without it");
        }
        m->audioBase = as->time_base;
    }
    if (m->demux->start_time != AV_NOPTS_VALUE) {
        m->originMs = m->demux->start_time / 1000;
    }
    m->statedEndMs = PlatGetMovieStatedEndMs(m);
    m->readEndMs = m->originMs + m->startMs;
    if (m->startMs > 0) {
        int64_t at = (m->originMs + m->startMs) * 1000;
        // On failure the file plays from its start and the frames before the
        // time are passed over.
        Ff().avformat_seek_file(m->demux, -1, INT64_MIN, at, at, 0);
    }
    return true;
}

void FreeMovie(PlatMovie* m) {
    for (AVPacket* p : m->packets) {
        Ff().av_packet_free(&p);
    }
    m->packets.clear();
    Ff().swr_free(&m->swr);
    Ff().av_channel_layout_uninit(&m->swrLayout);
    Ff().sws_freeContext(m->sws);
    Ff().avcodec_free_context(&m->video);
    Ff().avcodec_free_context(&m->audio);
    Ff().avformat_close_input(&m->demux);
    PlatReleaseSoundBuffer(m->buffer);
    delete m;
}

int64_t ClockMs(const PlatMovie* m) {
    if (!m->started) {
        return m->startMs;
    }
    if (m->buffer != nullptr) {
        return m->startMs + int64_t(PlatGetSoundPlayedFrames(m->buffer) * 1000 / kSoundRate);
    }
    if (m->paused) {
        return m->runBase;
    }
    return m->runBase + int64_t(uint32_t(PlatGetTime() - m->runStart));
}

bool WaitsForDecoder() {
    return PlatGetBackend() == PLAT_BACKEND_HEADLESS;
}

// Puts the queued sound into the ring up to one ring ahead of the mixer.
// With wait (headless, and at the start) it waits for the sound the ring
// needs while the thread can deliver.
void FillSound(PlatMovie* m, bool wait) {
    if (m->buffer == nullptr) {
        return;
    }
    uint64_t played = PlatGetSoundPlayedFrames(m->buffer);
    if (m->written < played) {
        // The mixer ran past what was there: the sound of that time is
        // passed over, so that it stays with the clock.
        std::lock_guard<std::mutex> hold(m->lock);
        m->sound.Drop(std::min<size_t>(m->sound.Frames(), size_t(played - m->written)));
        m->written = played;
        m->changed.notify_all();
    }
    uint64_t want = played + kRingFrames - m->written;
    if (want == 0) {
        return;
    }
    std::vector<int16_t> chunk(size_t(want) * kSoundChannels, 0);
    size_t got = 0;
    bool ended = false;
    {
        std::unique_lock<std::mutex> hold(m->lock);
        if (wait) {
            m->changed.wait(hold, [m, want] {
                return m->done || m->readEnded || m->sound.Frames() >= want || MustRest(m);
            });
        }
        got = std::min<size_t>(m->sound.Frames(), size_t(want));
        if (got > 0) {
            memcpy(chunk.data(), m->sound.samples.data() + m->sound.head,
                   got * kSoundChannels * sizeof(int16_t));
        }
        m->sound.Drop(got);
        ended = (m->done || m->readEnded) && m->sound.Frames() == 0;
        m->changed.notify_all();
    }
    // Once the sound has ended the ring is kept filled with silence.
    size_t put = ended ? size_t(want) : got;
    if (put == 0) {
        return;
    }
    uint32_t offset = uint32_t(m->written % kRingFrames) * kSoundFrameBytes;
    void *p1, *p2;
    uint32_t n1, n2;
    if (!PlatLockSoundBuffer(m->buffer, offset, uint32_t(put) * kSoundFrameBytes, &p1, &n1, &p2,
                             &n2)) {
        return;
    }
    const uint8_t* src = reinterpret_cast<const uint8_t*>(chunk.data());
    memcpy(p1, src, n1);
    if (p2 != nullptr) {
        memcpy(p2, src + n1, n2);
    }
    PlatUnlockSoundBuffer(m->buffer);
    m->written += put;
}

} // namespace

PlatMovie* PlatOpenMovie(const char* path, int64_t startMs, const PlatPixelFormat& format,
                         PlatMovieFault* fault) {
    // The path as it is opened, for the line that tells a failure.
    std::string resolved = PlatResolvePath(path != nullptr ? path : "");
    if (fault != nullptr) {
        *fault = PlatMovieFault{resolved, 0, nullptr};
    }
    // FFmpeg is loaded on the first movie; without it no movie opens.
    if (PlatLoadFfmpeg() == nullptr) {
        ReportMovie(resolved, "FFmpeg's libraries cannot be loaded");
        return nullptr;
    }
    PlatQuietFfmpeg();
    PlatMovie* m = new (std::nothrow) PlatMovie();
    if (m == nullptr) {
        return nullptr;
    }
    m->path = resolved;
    m->startMs = std::max<int64_t>(startMs, 0);
    m->format = format;
    m->outFormat = OutputFormat(format);
    m->bytesPerPixel = format.bitsPerPixel / 8;
    if (m->outFormat == AV_PIX_FMT_NONE) {
        ReportMovie(m->path, "unsupported pixel format");
        FreeMovie(m);
        return nullptr;
    }
    const char* reason = nullptr;
    int openError = 0;
    if (!OpenStreams(m, &reason, &openError)) {
        if (fault != nullptr) {
            fault->error = openError;
            fault->reason = reason;
        } else {
            ReportMovie(m->path, reason);
        }
        FreeMovie(m);
        return nullptr;
    }
    m->linesize = FFALIGN(m->width * m->bytesPerPixel, 32);
    size_t frameBytes = size_t(m->linesize) * size_t(m->height);
    m->framesLimit = std::clamp<size_t>(kFramesBytes / frameBytes, 2, kFramesHardLimit);
    m->framesAhead = std::min(kFramesAhead, m->framesLimit);
    m->videoEndMs = m->startMs;
    return m;
}

void PlatGetMovieSize(const PlatMovie* movie, int32_t* width, int32_t* height) {
    *width = movie != nullptr ? movie->width : 0;
    *height = movie != nullptr ? movie->height : 0;
}

int PlatMovieHasSound(const PlatMovie* movie) {
    return movie != nullptr && movie->audio != nullptr ? 1 : 0;
}

int PlatStartMovie(PlatMovie* m, PlatSoundDevice* device, int globalFocus) {
    if (m == nullptr || m->started) {
        return 0;
    }
    if (device != nullptr && m->audio != nullptr) {
        m->buffer = PlatCreateSoundBuffer(device, kSoundChannels, kSoundRate,
                                          kRingFrames * kSoundFrameBytes, globalFocus);
    }
    // Sound that nothing would play is not decoded: it would only pile up.
    if (m->buffer == nullptr) {
        Ff().avcodec_free_context(&m->audio);
    }
    try {
        NoteStartedMovie(m);
        m->thread = std::thread(RunDecoder, m);
    } catch (const std::exception&) {
        ForgetStartedMovie(m);
        ReportMovie(m->path, "the decoding thread cannot start");
        return 0;
    }
    if (m->buffer != nullptr) {
        PlatSetSoundVolume(m->buffer, m->volume);
        FillSound(m, true);
    }
    {
        // The first picture is there before the clock starts, so that no
        // backend shows an empty frame first.
        std::unique_lock<std::mutex> hold(m->lock);
        m->changed.wait(hold, [m] { return m->done || !m->frames.empty() || MustRest(m); });
    }
    PlatPlaySoundBuffer(m->buffer);
    m->runBase = m->startMs;
    m->runStart = PlatGetTime();
    m->started = 1;
    return 1;
}

int PlatUpdateMovie(PlatMovie* m, uint8_t* pixels, int32_t pitch) {
    if (m == nullptr || !m->started) {
        return 0;
    }
    FillSound(m, WaitsForDecoder());
    int64_t now = ClockMs(m);
    bool finished;
    {
        std::unique_lock<std::mutex> hold(m->lock);
        // Every frame due by now is taken; the last one is shown. Until one
        // has been shown the first is taken whatever its time: a file whose
        // picture starts a little after its sound (or, opened again, after
        // the time asked for) would otherwise leave the empty frame on screen.
        // headless: the thread is waited for until a later frame (or the end)
        // is known.
        bool show = false;
        std::vector<uint8_t> keep;
        int64_t showMs = 0;
        for (;;) {
            while (!m->frames.empty() && (m->frames.front().ms <= now || (!m->shownAny && !show))) {
                if (!keep.empty()) {
                    m->spare.push_back(std::move(keep));
                }
                showMs = m->frames.front().ms;
                keep = std::move(m->frames.front().pixels);
                show = true;
                m->frames.pop_front();
                m->changed.notify_all();
            }
            if (!WaitsForDecoder() || !m->frames.empty() || m->done || MustRest(m)) {
                break;
            }
            m->changed.wait(hold, [m] { return m->done || !m->frames.empty() || MustRest(m); });
        }
        if (show) {
            hold.unlock();
            if (pixels != nullptr && (!m->shownAny || showMs != m->shownMs)) {
                size_t row = size_t(m->width) * m->bytesPerPixel;
                for (int32_t y = 0; y < m->height; ++y) {
                    memcpy(pixels + int64_t(y) * pitch, keep.data() + size_t(y) * m->linesize, row);
                }
                m->shownAny = 1;
                ++m->pictures;
            }
            m->shownMs = showMs;
            m->videoEndMs = showMs + m->frameMs;
            hold.lock();
            m->spare.push_back(std::move(keep));
        }
        finished = m->done && m->frames.empty();
    }
    // The movie ends with its picture: once the last frame has had its time,
    // sound that lasts longer is cut.
    return finished && now >= m->videoEndMs ? 0 : 1;
}

void PlatPauseMovie(PlatMovie* m) {
    if (m == nullptr || !m->started || m->paused) {
        return;
    }
    m->runBase = ClockMs(m);
    m->paused = 1;
    PlatStopSoundBuffer(m->buffer);
}

void PlatResumeMovie(PlatMovie* m) {
    if (m == nullptr || !m->started || !m->paused) {
        return;
    }
    m->runStart = PlatGetTime();
    m->paused = 0;
    PlatPlaySoundBuffer(m->buffer);
}

int PlatMovieHasPicture(const PlatMovie* m) {
    return m != nullptr && m->shownAny ? 1 : 0;
}

uint64_t PlatGetMoviePictureCount(const PlatMovie* m) {
    return m != nullptr ? m->pictures : 0;
}

int64_t PlatGetMovieTime(const PlatMovie* m) {
    return m != nullptr ? ClockMs(m) : 0;
}

void PlatSetMovieVolume(PlatMovie* m, int32_t hundredthsDb) {
    if (m == nullptr) {
        return;
    }
    m->volume = hundredthsDb;
    PlatSetSoundVolume(m->buffer, hundredthsDb);
}

void PlatCloseMovie(PlatMovie* m) {
    if (m == nullptr) {
        return;
    }
    ForgetStartedMovie(m);
    if (m->thread.joinable()) {
        {
            std::lock_guard<std::mutex> hold(m->lock);
            m->stopping = 1;
            m->changed.notify_all();
        }
        m->thread.join();
    }
    PlatStopSoundBuffer(m->buffer);
    FreeMovie(m);
}

void PlatStopMoviesForExit() {
    std::vector<PlatMovie*> movies;
    {
        std::lock_guard<std::mutex> hold(gStartedMovies.lock);
        movies.swap(gStartedMovies.movies);
    }
    // The decoders stop as a close stops them; the rest of each movie is
    // left to the process's end. A decoder's own thread is let go.
    for (PlatMovie* m : movies) {
        {
            std::lock_guard<std::mutex> hold(m->lock);
            m->stopping = 1;
            m->changed.notify_all();
        }
        PlatJoinStoppedThread(m->thread);
    }
}
