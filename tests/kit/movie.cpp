/*
 * Encodes a test movie from a MovieClip through libavformat and libavcodec. Each video frame is
 * one flat RGB colour converted to YUV 4:2:0, and the sound is signed 16-bit interleaved samples
 * carrying an optional sine tone. WriteMovieClip checks the clip and hands an Encoder to
 * EncodeClip. EncodeClip opens the container, the encoders and the colour converter, then
 * alternates the two streams by presentation time, flushes both and writes the trailer. All the
 * libav objects live in the Encoder, whose destructor frees them, so a failing step can simply
 * return. BuildMovieClip turns the same output into bytes through a temporary file, and
 * ParseMovieParts fills a MovieClip from text parts.
 */
#include "kit/movie.h"
#include "platform/plat_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace kit {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Samples per sound frame when the encoder reports no frame size of its own.
constexpr int kPcmFrameSamples = 1024;

// Holds every libav object of one encoding. Its members start null, so the destructor frees only
// what was made before any failure.
struct Encoder {
    AVFormatContext* out = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* sound = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    SwsContext* sws = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // The output is closed through pb only when the format writes a file, and this happens before
    // the format context that holds pb is freed.
    ~Encoder() {
        sws_freeContext(sws);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&sound);
        if (out != nullptr) {
            if (!(out->oformat->flags & AVFMT_NOFILE)) {
                avio_closep(&out->pb);
            }
            avformat_free_context(out);
        }
    }
};

// Stores the message when the caller gave a place for it, and returns false. In callers that
// return int this becomes 0, so one line both reports and fails.
bool Fail(std::string* error, const std::string& what) {
    if (error) {
        *error = what;
    }
    return false;
}

// Sends one frame (NULL flushes) and writes the packets that come out, their
// times moved by offsetMs.
bool Encode(Encoder& e, AVCodecContext* ctx, AVStream* stream, const AVFrame* frame,
            int32_t offsetMs, std::string* error) {
    // The loop drains every packet the frame yields. EAGAIN means the encoder wants more input and
    // EOF means a flush is finished; both end the call successfully.
    if (avcodec_send_frame(ctx, frame) < 0) {
        return Fail(error, "the encoder refused a frame");
    }
    for (;;) {
        int r = avcodec_receive_packet(ctx, e.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            return true;
        }
        if (r < 0) {
            return Fail(error, "the encoder failed");
        }
        av_packet_rescale_ts(e.packet, ctx->time_base, stream->time_base);
        // offsetMs becomes stream ticks: with a 1/25 stream time base, 200 ms adds 5 to pts and
        // dts. A packet without a time keeps none.
        int64_t offset = av_rescale_q(offsetMs, AVRational{1, 1000}, stream->time_base);
        if (e.packet->pts != AV_NOPTS_VALUE) {
            e.packet->pts += offset;
        }
        if (e.packet->dts != AV_NOPTS_VALUE) {
            e.packet->dts += offset;
        }
        e.packet->stream_index = stream->index;
        if (av_interleaved_write_frame(e.out, e.packet) < 0) {
            return Fail(error, "writing a packet failed");
        }
    }
}

// Finds the encoder by name, makes its stream and context, and fixes the picture settings. The
// time base of 1/fps makes a frame's pts equal to its index.
bool OpenVideo(Encoder& e, const MovieClip& clip, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(clip.videoCodec.c_str());
    if (codec == nullptr) {
        return Fail(error, "no encoder " + clip.videoCodec);
    }
    e.videoStream = avformat_new_stream(e.out, nullptr);
    e.video = avcodec_alloc_context3(codec);
    if (e.videoStream == nullptr || e.video == nullptr) {
        return Fail(error, "out of memory");
    }
    e.video->width = clip.width;
    e.video->height = clip.height;
    e.video->time_base = AVRational{1, clip.fps};
    e.video->framerate = AVRational{clip.fps, 1};
    e.video->pix_fmt = AV_PIX_FMT_YUV420P;
    e.video->gop_size = 12;
    e.video->max_b_frames = 0;
    e.video->thread_count = 1;
    // Near-lossless: flat colours come back within a step or two.
    e.video->flags |= AV_CODEC_FLAG_QSCALE;
    // FF_QP2LAMBDA converts quantiser steps to lambda units, so with QSCALE the encoder uses a
    // fixed quantiser of 2 instead of a bit rate.
    e.video->global_quality = FF_QP2LAMBDA * 2;
    // Containers that keep codec headers in their own header need the encoder to put them in
    // extradata.
    if (e.out->oformat->flags & AVFMT_GLOBALHEADER) {
        e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(e.video, codec, nullptr) < 0) {
        return Fail(error, "the video encoder cannot start");
    }
    // Must follow avcodec_open2, which fills in the opened encoder's settings and extradata that
    // the muxer writes into the header.
    if (avcodec_parameters_from_context(e.videoStream->codecpar, e.video) < 0) {
        return Fail(error, "bad video parameters");
    }
    e.videoStream->time_base = e.video->time_base;
    return true;
}

// Same steps as OpenVideo. A time base of 1/soundRate makes a sound frame's pts equal to the index
// of its first sample.
bool OpenSound(Encoder& e, const MovieClip& clip, std::string* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name(clip.soundCodec.c_str());
    if (codec == nullptr) {
        return Fail(error, "no encoder " + clip.soundCodec);
    }
    e.soundStream = avformat_new_stream(e.out, nullptr);
    e.sound = avcodec_alloc_context3(codec);
    if (e.soundStream == nullptr || e.sound == nullptr) {
        return Fail(error, "out of memory");
    }
    e.sound->sample_fmt = AV_SAMPLE_FMT_S16;
    e.sound->sample_rate = clip.soundRate;
    // The library's default layout for the channel count, e.g. stereo for 2.
    av_channel_layout_default(&e.sound->ch_layout, clip.soundChannels);
    e.sound->time_base = AVRational{1, clip.soundRate};
    e.sound->bit_rate = 256000;
    if (e.out->oformat->flags & AVFMT_GLOBALHEADER) {
        e.sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(e.sound, codec, nullptr) < 0) {
        return Fail(error, "the sound encoder cannot start");
    }
    if (avcodec_parameters_from_context(e.soundStream->codecpar, e.sound) < 0) {
        return Fail(error, "bad sound parameters");
    }
    e.soundStream->time_base = e.sound->time_base;
    return true;
}

// The frame index becomes milliseconds to pick the run: at 25 fps, frame 30 is 1200 ms, which
// MovieRunAt turns back into frame 30. The run's colour fills the RGB buffer, e.sws converts it
// into a new YUV frame, and the frame is sent with pts = index and the video offset.
bool WriteVideoFrame(Encoder& e, const MovieClip& clip, int64_t index, std::string* error) {
    const MovieColourRun& run = MovieRunAt(clip, int32_t(index * 1000 / clip.fps));
    std::vector<uint8_t> rgb(size_t(clip.width) * clip.height * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = run.r;
        rgb[i + 1] = run.g;
        rgb[i + 2] = run.b;
    }
    AVFrame* f = av_frame_alloc();
    if (f == nullptr) {
        return Fail(error, "out of memory");
    }
    f->format = AV_PIX_FMT_YUV420P;
    f->width = clip.width;
    f->height = clip.height;
    bool ok = av_frame_get_buffer(f, 0) >= 0;
    if (ok) {
        const uint8_t* src[1] = {rgb.data()};
        // Packed RGB rows are width*3 bytes with no padding, matching the vector's layout.
        int srcLines[1] = {clip.width * 3};
        sws_scale(e.sws, src, srcLines, 0, clip.height, f->data, f->linesize);
        f->pts = index;
        ok = Encode(e, e.video, e.videoStream, f, clip.videoStartMs, error);
    }
    // Freed whether or not encoding worked; ok carries the result.
    av_frame_free(&f);
    return ok;
}

// The sample of the clip's sound at frame i of its rate.
int16_t SoundSample(const MovieClip& clip, int64_t i) {
    // from and to are sample indices. toneStartMs 500 and toneMs 1000 at 44100 Hz give 22050 and
    // 66150. The phase is 0 at from, and toneAmp 0.5 gives a peak of lround(16383.5) = 16384.
    int64_t from = int64_t(clip.toneStartMs) * clip.soundRate / 1000;
    int64_t to = from + int64_t(clip.toneMs) * clip.soundRate / 1000;
    if (clip.toneHz <= 0 || i < from || i >= to) {
        return 0;
    }
    double v = std::sin(2 * kPi * clip.toneHz * double(i - from) / clip.soundRate);
    return int16_t(std::lround(v * clip.toneAmp * 32767));
}

// Fills count frames from sample index first, interleaved as S16 needs, with the same sample on
// every channel. pts is first, and the sound is never offset.
bool WriteSoundFrame(Encoder& e, const MovieClip& clip, int64_t first, int count,
                     std::string* error) {
    AVFrame* f = av_frame_alloc();
    if (f == nullptr) {
        return Fail(error, "out of memory");
    }
    f->format = AV_SAMPLE_FMT_S16;
    f->sample_rate = clip.soundRate;
    // The frame's layout must match the encoder's, so it is copied from the encoder instead of
    // being rebuilt from soundChannels.
    av_channel_layout_copy(&f->ch_layout, &e.sound->ch_layout);
    f->nb_samples = count;
    bool ok = av_frame_get_buffer(f, 0) >= 0;
    if (ok) {
        int16_t* s = reinterpret_cast<int16_t*>(f->data[0]);
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < clip.soundChannels; ++c) {
                s[i * clip.soundChannels + c] = SoundSample(clip, first + i);
            }
        }
        f->pts = first;
        ok = Encode(e, e.sound, e.soundStream, f, 0, error);
    }
    av_frame_free(&f);
    return ok;
}

} // namespace

// Sums the runs' frames and converts them to milliseconds, rounding down: 50 frames at 25 fps give
// 2000. A frame rate of 0 or less gives 0.
int32_t MovieClipMs(const MovieClip& clip) {
    int64_t frames = 0;
    for (const MovieColourRun& r : clip.runs) {
        frames += r.frames;
    }
    return clip.fps > 0 ? int32_t(frames * 1000 / clip.fps) : 0;
}

const MovieColourRun& MovieRunAt(const MovieClip& clip, int32_t ms) {
    // Subtracts each run's frames from the frame number until the number falls inside a run. With
    // runs of 10 and 20 frames at 25 fps, 600 ms is frame 15: past the first run and 5 frames into
    // the second. runs must not be empty, because back() is returned past the end.
    int64_t frame = int64_t(ms) * clip.fps / 1000;
    for (const MovieColourRun& r : clip.runs) {
        if (frame < r.frames) {
            return r;
        }
        frame -= r.frames;
    }
    return clip.runs.back();
}

namespace {

// FFmpeg's text for an error code.
std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// WriteMovieClip's steps on e, which the caller ends.
int EncodeClip(Encoder& e, const std::string& path, const MovieClip& clip, std::string* error) {
    // Returns 1 or 0 and leaves everything it opened in e. The container comes first, then the
    // packet and the encoders, whose streams must exist before the header. The file is opened only
    // for formats that write one.
    if (avformat_alloc_output_context2(&e.out, nullptr, clip.container.c_str(), path.c_str()) < 0 ||
        e.out == nullptr) {
        return Fail(error, "no container " + clip.container);
    }
    e.packet = av_packet_alloc();
    if (e.packet == nullptr || !OpenVideo(e, clip, error)) {
        return 0;
    }
    // A sound stream is made when the clip asks for one ("silent") or has a tone; otherwise the
    // file has video only.
    bool sound = clip.withSound || clip.toneHz > 0;
    if (sound && !OpenSound(e, clip, error)) {
        return 0;
    }
    // Input and output have the same size and only the pixel format changes. Point sampling is
    // used because every frame is one flat colour.
    e.sws = sws_getContext(clip.width, clip.height, AV_PIX_FMT_RGB24, clip.width, clip.height,
                           AV_PIX_FMT_YUV420P, SWS_POINT, nullptr, nullptr, nullptr);
    if (e.sws == nullptr) {
        return Fail(error, "no converter");
    }
    if (!(e.out->oformat->flags & AVFMT_NOFILE)) {
        int opened = avio_open(&e.out->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (opened < 0) {
            return Fail(error, "cannot write " + path + ": " + AvErrorText(opened));
        }
    }
    // Same bytes for the same clip: no encoder or muxer version tags.
    e.out->flags |= AVFMT_FLAG_BITEXACT;
    e.video->flags |= AV_CODEC_FLAG_BITEXACT;
    // The header is written after every stream is set up. It may change the streams' time bases,
    // which is why Encode reads stream->time_base for each packet.
    if (avformat_write_header(e.out, nullptr) < 0) {
        return Fail(error, "the container refused its header");
    }
    int64_t frames = 0;
    for (const MovieColourRun& r : clip.runs) {
        frames += r.frames;
    }
    // Uses soundMs when it is given, otherwise matches the pictures' length: 50 frames at 25 fps
    // and 44100 Hz give 88200 samples.
    int64_t soundFrames = clip.soundMs >= 0 ? int64_t(clip.soundMs) * clip.soundRate / 1000
                                            : frames * clip.soundRate / clip.fps;
    // Uses the encoder's own frame size when it has one, and kPcmFrameSamples otherwise.
    int chunk = sound && e.sound->frame_size > 0 ? e.sound->frame_size : kPcmFrameSamples;
    int64_t v = 0, s = 0;
    while (v < frames || (sound && s < soundFrames)) {
        // Whichever stream is behind in time goes next.
        bool videoNext = !sound || s >= soundFrames ||
                         (v < frames && v * clip.soundRate * 1000 + int64_t(clip.videoStartMs) *
                                                                        clip.soundRate * clip.fps <=
                                            s * clip.fps * 1000);
        // The video time v/fps + videoStartMs/1000 and the sound time s/soundRate are compared
        // after multiplying both by soundRate*fps*1000, so everything stays in integers. At 25
        // fps, 44100 Hz and no offset, frame 1 (44,100,000) waits while s is 1024 (25,600,000) and
        // goes once s is 2048 (51,200,000). Ties go to the video.
        if (videoNext) {
            if (!WriteVideoFrame(e, clip, v++, error)) {
                return 0;
            }
        } else {
            // The last chunk is cut down to the samples that remain.
            int n = int(std::min<int64_t>(chunk, soundFrames - s));
            if (e.sound->frame_size > 0 &&
                !(e.sound->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) {
                n = chunk; // a fixed frame size: the last frame is padded
            }
            if (!WriteSoundFrame(e, clip, s, n, error)) {
                return 0;
            }
            // A padded last frame carries s past soundFrames, which ends the sound side of the
            // loop.
            s += n;
        }
    }
    // A null frame drains each encoder's delayed packets; this must come before the trailer.
    if (!Encode(e, e.video, e.videoStream, nullptr, clip.videoStartMs, error)) {
        return 0;
    }
    if (sound && !Encode(e, e.sound, e.soundStream, nullptr, 0, error)) {
        return 0;
    }
    if (av_write_trailer(e.out) < 0) {
        return Fail(error, "the container refused its trailer");
    }
    return 1;
}

} // namespace

// Refuses clips that cannot be drawn, then encodes. The Encoder's destructor, which closes the
// file, runs on return, after the write check below.
int WriteMovieClip(const std::string& path, const MovieClip& clip, std::string* error) {
    if (clip.runs.empty() || clip.fps <= 0 || clip.width <= 0 || clip.height <= 0) {
        return Fail(error, "a clip needs pictures, a frame rate and a size");
    }
    // av_log_set_level is global, so this silences the library for the whole process.
    av_log_set_level(AV_LOG_QUIET); // failures come back in *error
    Encoder e;
    int ok = EncodeClip(e, path, clip, error);
    // A write the system refused (a full disk, a file-size limit) makes a
    // later step fail, whichever: the line gives the file and the system's
    // reason instead of that step.
    if (e.out != nullptr && e.out->pb != nullptr) {
        // Flushing first makes any refused buffered write show up in pb->error.
        avio_flush(e.out->pb);
        if (e.out->pb->error < 0) {
            ok = Fail(error, "cannot write " + path + ": " + AvErrorText(e.out->pb->error));
        }
    }
    return ok;
}

int BuildMovieClip(const MovieClip& clip, Bytes* out, std::string* error) {
    std::string folder = GetTempFolder();
    // The clip goes through a temporary file named and locked as the
    // engine's writes name and lock theirs: those of clips whose maker was
    // killed go now, and this one, held while it is made, goes at the next
    // clip should this one be killed.
    PlatRemoveStaleTempFiles(folder.c_str());
    std::string name;
    // The descriptor stays open while the file is written by name and read back. The file is
    // unlinked before the descriptor is closed.
    int fd = PlatMakeTempFile(folder.c_str(), &name);
    if (fd < 0) {
        // strerror is read right after the failing call, while errno still holds its reason.
        return Fail(error, "cannot make a temporary file in " + folder + ": " + strerror(errno));
    }
    int ok = WriteMovieClip(name, clip, error);
    if (ok) {
        std::ifstream in(name, std::ios::binary);
        // Reads the whole file into out. in.bad() reports a failed read, not an empty file.
        out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            ok = Fail(error, "cannot read " + name);
        }
    }
    unlink(name.c_str());
    close(fd); // gives up the lock once the file is gone
    return ok;
}

// Each part is matched by the first pattern that fits, in this order, and overwrites its field, so
// a later part of the same kind wins. Colour parts append runs in the order given. Fields no part
// names keep the values clip already had.
int ParseMovieParts(const std::vector<std::string>& parts, MovieClip* clip, std::string* error) {
    for (const std::string& p : parts) {
        unsigned w, h, n, rgb;
        // Declared inside the loop, so each tone part without an AMP gets 0.5.
        double hz, amp = 0.5;
        int start, ms;
        char name[64];
        // The colon test keeps any part with a colon out of the size case.
        if (sscanf(p.c_str(), "%ux%u", &w, &h) == 2 && p.find(':') == std::string::npos) {
            clip->width = int32_t(w);
            clip->height = int32_t(h);
        } else if (sscanf(p.c_str(), "fps:%u", &n) == 1) {
            clip->fps = int32_t(n);
        } else if (sscanf(p.c_str(), "colour:%6x:%u", &rgb, &n) == 2) {
            // "colour:FF8000:25" gives r 255, g 128, b 0 for 25 frames; each shift keeps one byte
            // through uint8_t.
            clip->runs.push_back({uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), int32_t(n)});
        } else if (sscanf(p.c_str(), "tone:%lf:%d:%d:%lf", &hz, &start, &ms, &amp) >= 3) {
            clip->toneHz = hz;
            clip->toneStartMs = start;
            clip->toneMs = ms;
            clip->toneAmp = amp;
        } else if (sscanf(p.c_str(), "sound-ms:%d", &ms) == 1) {
            clip->soundMs = ms;
        } else if (sscanf(p.c_str(), "video-start:%d", &ms) == 1) {
            clip->videoStartMs = ms;
        } else if (sscanf(p.c_str(), "channels:%u", &n) == 1) {
            clip->soundChannels = int32_t(n);
        } else if (p == "silent") {
            // Sets withSound, which gives a sound track of silence unless a tone part is also
            // given.
            clip->withSound = true;
        } else if (sscanf(p.c_str(), "codec:%63s", name) == 1) {
            clip->videoCodec = name;
        } else if (sscanf(p.c_str(), "sound:%63s", name) == 1) {
            clip->soundCodec = name;
        } else if (sscanf(p.c_str(), "container:%63s", name) == 1) {
            clip->container = name;
        } else {
            return Fail(error, "bad part: " + p);
        }
    }
    // Only the runs are required here; the frame rate and size are checked by WriteMovieClip.
    if (clip->runs.empty()) {
        return Fail(error, "a clip needs at least one colour:RRGGBB:FRAMES part");
    }
    return 1;
}

} // namespace kit
