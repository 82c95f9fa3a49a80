// Damage a movie's decoding thread meets partway (plat_movie_impl.h): read
// errors, data its decoders cannot decode, stretches its demuxer skips, and
// data that stops short of the end its container gives.
#include "platform/plat_movie_impl.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

// A file whose data stops more than this before the end its container
// gives was cut short; less is within what muxers leave between the two.
constexpr int64_t kCutSlackMs = 500;
// The damage the reading meets at its end, as it is told.
constexpr const char* kCutShort = "the file ends before its movie does (it was cut short)";
constexpr const char* kBrokenOff = "its movie breaks off at a damaged stretch before the file ends";
// The largest error number a failed read can carry.
constexpr int kMaxErrno = 4095;

// Keeps the first damage met, for PlatTakeMovieDamage: a read that failed
// (error, its error number) or what else is wrong (reason).
void NoteDamage(PlatMovie* m, int error, const char* reason) {
    std::lock_guard<std::mutex> hold(m->lock);
    if (m->damageError == 0 && m->damage == nullptr) {
        m->damageError = error;
        m->damage = reason;
    }
}

MovieDamageWatch* WatchOf(PlatMovie* m, const AVCodecContext* ctx) {
    return ctx == m->video ? &m->videoWatch : &m->soundWatch;
}

// 1 when what a decoder's call returned says the data does not decode:
// neither a success, nor a wait for more, nor the end, nor a lack of memory.
bool IsDecodeError(int result) {
    return result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF &&
           result != AVERROR(ENOMEM);
}

// The source w watches met data it could not use: held until a later packet
// is read (MovieDamageWatch).
void NoteError(MovieDamageWatch* w) {
    if (w->gaveWhole && !w->errorMet) {
        w->errorMet = 1;
        w->errorAt = w->at;
    }
}

// A whole packet that w watches was read: an error its source met before
// is damage.
void NotePacketRead(PlatMovie* m, MovieDamageWatch* w) {
    ++w->packetsRead;
    if (w->errorMet && w->packetsRead > w->errorAt) {
        w->errorMet = 0;
        NoteDamage(m, 0, w->what);
    }
}

// The movie whose decoding thread this is; NULL on other threads.
thread_local PlatMovie* tDecodingMovie = nullptr;

// 1 when FFmpeg logs as object for context: the context itself or its
// private part.
template <typename Context> bool LogsFor(const void* object, const Context* context) {
    return context != nullptr && (object == context || object == context->priv_data);
}

// FFmpeg's log, which prints nothing. Only what a movie's decoding thread
// meets is heeded: an error its demuxer or one of its decoders reports
// (FFmpeg's level for damage that cannot be made good; a demuxer that skips
// a damaged stretch to find its data again says so only there) counts as a
// decoder's failed call does.
void HeedFfmpegLog(void* object, int level, const char*, va_list) {
    PlatMovie* m = tDecodingMovie;
    if (m == nullptr || level > AV_LOG_ERROR) {
        return;
    }
    if (LogsFor(object, m->demux)) {
        NoteError(&m->demuxWatch);
    } else if (LogsFor(object, m->video)) {
        NoteError(&m->videoWatch);
    } else if (LogsFor(object, m->audio)) {
        NoteError(&m->soundWatch);
    }
}

// Moves readEndMs to the end of the packet just read, when that is later,
// and readEndByte past its bytes. A picture whose packet gives no duration
// lasts a frame.
void NoteReadEnd(PlatMovie* m, const AVPacket* packet) {
    if (packet->pos >= 0 && packet->size > 0) {
        m->readEndByte = std::max(m->readEndByte, packet->pos + packet->size);
    }
    int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (ts == AV_NOPTS_VALUE) {
        return;
    }
    AVRational base = m->demux->streams[packet->stream_index]->time_base;
    int64_t lasts = packet->duration > 0                    ? ToMs(packet->duration, base)
                    : packet->stream_index == m->videoIndex ? m->frameMs
                                                            : 0;
    int64_t end = 0;
    // A damaged time far out of range is no end: it is passed over.
    if (__builtin_add_overflow(ToMs(ts, base), lasts, &end)) {
        return;
    }
    m->readEndMs = std::max(m->readEndMs, end);
}

// 1 when the file ends about where its data does, as a file cut short does;
// 0 when more bytes follow the last packet read than half of what the part
// of the movie still missing takes at the file's mean rate: the reading gave
// up at a damaged stretch inside the file. Only asked once the data stopped
// short of the container's end.
bool EndsWithItsData(const PlatMovie* m) {
    int64_t size = Ff().avio_size(m->demux->pb);
    int64_t lengthMs = m->statedEndMs - m->originMs;
    if (size <= 0 || m->readEndByte < 0 || m->readEndByte > size || lengthMs <= 0) {
        return true;
    }
    double after = double(size - m->readEndByte);
    double missing = double(size) * double(m->statedEndMs - m->readEndMs) / double(lengthMs);
    return after <= missing / 2;
}

} // namespace

void PlatQuietFfmpeg() {
    static std::once_flag once;
    std::call_once(once, [] {
        Ff().av_log_set_level(AV_LOG_QUIET);
        Ff().av_log_set_callback(HeedFfmpegLog);
    });
}

void PlatHeedMovieLog(PlatMovie* m) {
    tDecodingMovie = m;
}

void PlatNoteMovieDecoding(PlatMovie* m, const AVCodecContext* ctx, const AVPacket* packet) {
    // What the decoder meets lies in this packet; the last frames, given at
    // the end, in no packet a later one can follow.
    WatchOf(m, ctx)->at = packet != nullptr ? uintptr_t(packet->opaque) : UINT64_MAX;
}

void PlatNoteMovieDecodeFailure(PlatMovie* m, const AVCodecContext* ctx, int result) {
    if (IsDecodeError(result)) {
        NoteError(WatchOf(m, ctx));
    }
}

void PlatNoteMovieFrame(PlatMovie* m, const AVCodecContext* ctx, const AVFrame* frame) {
    // A frame the decoder patched up (parts of it missing or guessed).
    if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
        NoteError(WatchOf(m, ctx));
    } else {
        WatchOf(m, ctx)->gaveWhole = 1;
    }
}

// Where the container says the movie ends, in ms of the file's own times;
// INT64_MIN when it gives no length. Only what its header says counts (a
// duration taken from the times at the file's end moves with a cut): the
// stated duration, or the video's frame count at its frame rate, whichever
// ends later (a file whose index was cut away may state only the part
// indexed). Some containers count a length from the time 0 (an MP4's or a
// Matroska file's duration takes in a start offset), others from their first
// time (an FLV's): each is counted from the earlier of the two, so that a
// whole file never seems cut.
int64_t PlatGetMovieStatedEndMs(const PlatMovie* m) {
    int64_t end = INT64_MIN;
    const AVFormatContext* d = m->demux;
    if (d->duration_estimation_method == AVFMT_DURATION_FROM_STREAM &&
        d->duration != AV_NOPTS_VALUE && d->duration > 0) {
        end = std::min<int64_t>(m->originMs, 0) + d->duration / 1000;
    }
    const AVStream* vs = d->streams[m->videoIndex];
    const AVRational rate = vs->avg_frame_rate;
    if (vs->nb_frames > 0 && rate.num > 0 && rate.den > 0) {
        int64_t first = vs->start_time != AV_NOPTS_VALUE ? ToMs(vs->start_time, vs->time_base) : 0;
        end = std::max(end, std::min<int64_t>(first, 0) +
                                Ff().av_rescale(vs->nb_frames, int64_t(rate.den) * 1000, rate.num));
    }
    return end;
}

// Notes the packet just read: where the data ends, and that the data goes
// on after the errors met so far (MovieDamageWatch). The packet keeps its count
// among its stream's packets in its opaque field, for the decoding.
void PlatNoteMovieRead(PlatMovie* m, AVPacket* packet) {
    NoteReadEnd(m, packet);
    MovieDamageWatch* stream = nullptr;
    if (packet->stream_index == m->videoIndex) {
        stream = &m->videoWatch;
    } else if (m->audio != nullptr && packet->stream_index == m->audioIndex) {
        stream = &m->soundWatch;
    }
    if (stream != nullptr) {
        packet->opaque = reinterpret_cast<void*>(uintptr_t(stream->packetsRead + 1));
    }
    m->demuxWatch.gaveWhole = 1;
    if ((packet->flags & AV_PKT_FLAG_CORRUPT) != 0) {
        return;
    }
    // The demuxer's next errors are met reading the packet after this one.
    NotePacketRead(m, &m->demuxWatch);
    m->demuxWatch.at = m->demuxWatch.packetsRead;
    if (stream != nullptr) {
        NotePacketRead(m, stream);
    }
}

// After the last packet: notes a read of the file that failed, or data that
// stopped short of the end the container gives (the file cut short, or the
// reading broken off inside it), for PlatTakeMovieDamage. The file's reader
// keeps the error of its last read (the end of the file is kept as
// AVERROR_EOF, which is no error), whatever the demuxer made of it. An error
// a decoder met in the last packets of its stream is passed over: no later
// packet shows it lies before a cut. A file of which nothing was read (a
// seek that found nothing after it) tells nothing of its end.
void PlatNoteMovieReadEnd(PlatMovie* m) {
    const AVIOContext* pb = m->demux->pb;
    if (pb != nullptr && pb->error < 0 && pb->error != AVERROR_EOF && pb->error >= -kMaxErrno) {
        NoteDamage(m, AVUNERROR(pb->error), nullptr);
    } else if (m->demuxWatch.packetsRead > 0 && m->statedEndMs != INT64_MIN &&
               m->readEndMs < m->statedEndMs - kCutSlackMs) {
        NoteDamage(m, 0, EndsWithItsData(m) ? kCutShort : kBrokenOff);
    }
}

int PlatTakeMovieDamage(PlatMovie* m, PlatMovieFault* fault) {
    if (m == nullptr || m->damageTaken) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(m->lock);
    if (m->damageError == 0 && m->damage == nullptr) {
        return 0;
    }
    m->damageTaken = 1;
    *fault = PlatMovieFault{m->path, m->damageError,
                            m->damageError != 0 ? strerror(m->damageError) : m->damage};
    return 1;
}
