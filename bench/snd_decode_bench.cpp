// Decoding one Ogg Vorbis entry through a sound stream's decode path (pages,
// packets, conversion into the decode buffer, chunks handed out) against a
// plain libvorbis decode loop into memory, the work an ogg-to-wav decoder
// does. Both run in the same process on the same bytes; the counter
// "audio_s" gives the seconds of audio per iteration.
#include <benchmark/benchmark.h>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

#include "kit/arc.h"
#include "kit/ogg.h"
#include "platform/plat.h"
#include "platform/plat_sound.h"
#include "sound/snd_stream.h"

namespace {

// The counter "audio_s" reports this value as given rather than measuring it; the tone loop below
// derives its count of sixty tones from it.
constexpr double kSeconds = 30;

// Built once through Entry(). It keeps the encoded Ogg bytes in ogg for the plain loop, and writes
// the same bytes into bgm.arc in a fresh directory for the stream path. The destructor removes
// that directory when statics are destroyed.
struct BenchEntry {
    std::string dir;
    kit::Bytes ogg;
    BenchEntry() {
        // Overwrite is 1, so the headless platform is chosen whatever the environment holds. The
        // platform is brought up here, before the stream benchmark opens its sound device.
        setenv("TESSIVON_PLATFORM", "headless", 1);
        PlatInit();
        kit::Pcm pcm;
        pcm.channels = 2;
        const char* notes[] = {"262", "330", "392", "523"};
        for (int i = 0; i < int(kSeconds * 2); ++i) {
            // i % 4 cycles the four notes, so tones 0, 4, 8 and so on all sound 262.
            kit::AppendTone(&pcm, std::atof(notes[i % 4]), kit::FramesOf(pcm, 500), 0.4);
        }
        std::string error;
        // The error text is not checked. With no ogg bytes, the plain loop finds n == 0 at once
        // and decodes nothing.
        kit::EncodeOggVorbis(pcm, 0.5f, &ogg, &error);
        char pattern[] = "/tmp/tessivon-bench-XXXXXX";
        // mkdtemp rewrites the XXXXXX in pattern in place and creates that directory.
        dir = mkdtemp(pattern);
        // One type, "ogg", with one entry, "music"; the stream asks for it as "music.ogg" inside
        // "bgm.arc".
        kit::ArcTypeSource type{"ogg", {{"music", ogg}}};
        kit::WriteFileBytes(dir + "/bgm.arc", kit::BuildArc({type}));
    }
    ~BenchEntry() { std::filesystem::remove_all(dir); }
};

// A function-local static, so the clip is encoded on the first call, before either timed loop
// starts.
BenchEntry& Entry() {
    static BenchEntry entry;
    return entry;
}

// The stream's path: headers, then DecodeOggChunk until the end, every chunk
// taken as the feeder takes it.
void BM_SndStreamDecode(benchmark::State& state) {
    BenchEntry& e = Entry();
    PlatSoundDevice* device = nullptr;
    // The manual device is never pulled here; it is shared by every iteration and closed once
    // after them.
    PlatOpenSoundDevice(PLAT_SOUND_MANUAL, &device);
    size_t bytes = 0;
    for (auto _ : state) {
        // A new stream each iteration, so every pass decodes the entry from its start.
        auto s = std::make_unique<SndStream>();
        SetUpSndStream(s.get(), device, 0, "bgm.arc", "music.ogg", 1000, 0, 0, 0, e.dir.c_str(), 0,
                       0);
        if (!OpenOggStream(s.get(), 0)) {
            state.SkipWithError("open failed");
            break;
        }
        int r;
        do {
            r = DecodeOggChunk(s.get());
            // chunkSize is added after every call, including the last one, which returns 0.
            bytes += uint32_t(s->chunkSize);
            benchmark::DoNotOptimize(s->decode.chunk);
            // Clearing the flag does what the feeder does when it takes a chunk, letting the next
            // call hand out the next one.
            s->chunkPending = 0;
        } while (r != 0 || s->decode.handed < s->decode.decoded);
        DestroySndStream(s.get());
    }
    PlatCloseSoundDevice(device);
    state.counters["audio_s"] = kSeconds;
    // The byte total covers all iterations, so the rate shows decoded PCM bytes per second.
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_SndStreamDecode)->Unit(benchmark::kMillisecond);

// The baseline: libvorbis's decoder loop over the same bytes in memory,
// rounding to 16 bits into a growing buffer.
void BM_PlainVorbisDecode(benchmark::State& state) {
    BenchEntry& e = Entry();
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<int16_t> out;
        ogg_sync_state oy;
        ogg_stream_state os;
        ogg_page og;
        ogg_packet op;
        vorbis_info vi;
        vorbis_comment vc;
        vorbis_dsp_state vd;
        vorbis_block vb;
        ogg_sync_init(&oy);
        vorbis_info_init(&vi);
        vorbis_comment_init(&vc);
        size_t at = 0;
        int headers = 0, streamReady = 0, dspReady = 0, eos = 0;
        while (!eos) {
            int r = ogg_sync_pageout(&oy, &og);
            if (r == 0) {
                // Input is fed in pieces of at most 4096 bytes. n == 0 means the input is used up,
                // which ends the loop even without an end-of-stream page.
                size_t n = std::min<size_t>(4096, e.ogg.size() - at);
                if (n == 0) {
                    break;
                }
                char* dst = ogg_sync_buffer(&oy, 4096);
                memcpy(dst, e.ogg.data() + at, n);
                ogg_sync_wrote(&oy, long(n));
                at += n;
                continue;
            }
            // A negative result means bytes were skipped to regain sync; the loop simply asks for
            // the next page.
            if (r < 0) {
                continue;
            }
            // The stream state takes the first page's serial number; only one logical stream is
            // expected.
            if (!streamReady) {
                ogg_stream_init(&os, ogg_page_serialno(&og));
                streamReady = 1;
            }
            ogg_stream_pagein(&os, &og);
            while (ogg_stream_packetout(&os, &op) > 0) {
                // The first three packets are Vorbis headers; synthesis can only be set up after
                // the third.
                if (headers < 3) {
                    vorbis_synthesis_headerin(&vi, &vc, &op);
                    if (++headers == 3) {
                        vorbis_synthesis_init(&vd, &vi);
                        vorbis_block_init(&vd, &vb);
                        dspReady = 1;
                    }
                    continue;
                }
                if (vorbis_synthesis(&vb, &op) == 0) {
                    vorbis_synthesis_blockin(&vd, &vb);
                }
                float** pcm;
                int n;
                while ((n = vorbis_synthesis_pcmout(&vd, &pcm)) > 0) {
                    size_t base = out.size();
                    out.resize(base + size_t(n) * size_t(vi.channels));
                    for (int c = 0; c < vi.channels; ++c) {
                        for (int i = 0; i < n; ++i) {
                            // Scaling by 32768 then clamping turns 1.0 into 32768, clamped to
                            // 32767, and keeps -1.0 as -32768. Samples are interleaved, so in
                            // stereo frame 3's second channel lands at base + 7.
                            long v = std::lrintf(pcm[c][i] * 32768.f);
                            out[base + size_t(i) * vi.channels + c] = int16_t(v > 32767    ? 32767
                                                                              : v < -32768 ? -32768
                                                                                           : v);
                        }
                    }
                    // Tells the decoder n frames were consumed, so the next pcmout returns fresh
                    // ones.
                    vorbis_synthesis_read(&vd, n);
                }
            }
            eos = ogg_page_eos(&og);
        }
        // Two bytes per int16 sample.
        bytes += out.size() * 2;
        benchmark::DoNotOptimize(out.data());
        // Only the states that were actually initialised are cleared.
        if (dspReady) {
            vorbis_block_clear(&vb);
            vorbis_dsp_clear(&vd);
        }
        if (streamReady) {
            ogg_stream_clear(&os);
        }
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
        ogg_sync_clear(&oy);
    }
    state.counters["audio_s"] = kSeconds;
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_PlainVorbisDecode)->Unit(benchmark::kMillisecond);

} // namespace
