#include "sound/ogg_decoder.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <sys/types.h>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

struct OggDecoder {
    FILE* fp;
    off_t start;   // the entry's first byte in fp
    uint32_t size; // the entry's bytes
    uint32_t read; // bytes of the entry read since start
    int32_t channels, rate;
    int ready;          // 1 while the library states below are set up
    int inPage;         // 1 while the packets of the page taken last are being decoded
    int lastPage;       // the page taken last ends the stream
    const char* damage; // the first damage DecodeOggPcm met; NULL while none
    int readError;      // the error number of the first read that failed; 0 while none
    ogg_sync_state oy;
    ogg_page og;
    ogg_stream_state os;
    ogg_packet op;
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
};

namespace {

// The damage DecodeOggPcm tells apart.
constexpr const char* kDamagedPage = "a stretch that holds no page was skipped";
constexpr const char* kMissingPage = "a page is missing";
constexpr const char* kBadPacket = "a packet does not decode";
constexpr const char* kCutPage = "it ends inside a page";

void NoteDamage(OggDecoder* d, const char* what) {
    if (d->damage == nullptr) {
        d->damage = what;
    }
}

// Reads up to one block of the entry into the sync buffer, never past the
// entry's end. Returns the bytes read.
uint32_t ReadEntryBlock(OggDecoder* d) {
    uint32_t left = d->size > d->read ? d->size - d->read : 0;
    uint32_t want = std::min(left, OGG_READ_SIZE);
    char* dst = ogg_sync_buffer(&d->oy, long(OGG_READ_SIZE));
    if (dst == nullptr || want == 0) {
        return 0;
    }
    size_t got = fread(dst, 1, want, d->fp);
    if (got < want && ferror(d->fp)) {
        if (d->readError == 0) {
            d->readError = errno != 0 ? errno : EIO;
        }
        clearerr(d->fp);
    }
    ogg_sync_wrote(&d->oy, long(got));
    d->read += uint32_t(got);
    return uint32_t(got);
}

// Converts m frames of the decoder's float output to 16-bit samples,
// truncating and clamping, interleaved by channel.
void ConvertPcm(float** pcm, int m, int channels, int16_t* out) {
    for (int c = 0; c < channels; ++c) {
        const float* src = pcm[c];
        int16_t* dst = out + c;
        for (int i = 0; i < m; ++i) {
            float v = src[i] * 32767.f;
            int32_t x;
            if (v >= 32767.f) {
                x = 32767;
            } else if (v > -32768.f) {
                x = int32_t(v);
            } else {
                x = -32768; // also NaN
            }
            dst[i * channels] = int16_t(x);
        }
    }
}

// Clears the states of a set-up that stopped part way.
void ClearDecoderParts(OggDecoder* d, int streamReady, int dspReady) {
    if (dspReady) {
        vorbis_block_clear(&d->vb);
        vorbis_dsp_clear(&d->vd);
    }
    if (streamReady) {
        ogg_stream_clear(&d->os);
    }
    ogg_sync_clear(&d->oy);
    vorbis_comment_clear(&d->vc);
    vorbis_info_clear(&d->vi);
}

// The two header packets after the first; 1 when both were taken.
int ReadOggHeaders(OggDecoder* d) {
    int taken = 0;
    while (taken < 2) {
        while (taken < 2) {
            int r = ogg_sync_pageout(&d->oy, &d->og);
            if (r == 0) {
                break;
            }
            if (r < 0) {
                continue; // bytes skipped to find the next page
            }
            ogg_stream_pagein(&d->os, &d->og);
            while (taken < 2) {
                r = ogg_stream_packetout(&d->os, &d->op);
                if (r == 0) {
                    break;
                }
                if (r < 0 || vorbis_synthesis_headerin(&d->vi, &d->vc, &d->op) < 0) {
                    return 0;
                }
                taken++;
            }
        }
        if (ReadEntryBlock(d) == 0 && taken < 2) {
            return 0;
        }
    }
    return 1;
}

// Sets up the library states and reads the headers from fp's position. With
// keepFormat the channels and rate must be those of the open. 1 with ready
// set; 0 with everything cleared.
int StartDecoder(OggDecoder* d, int keepFormat) {
    ogg_sync_init(&d->oy);
    vorbis_info_init(&d->vi);
    vorbis_comment_init(&d->vc);
    ReadEntryBlock(d);
    if (ogg_sync_pageout(&d->oy, &d->og) != 1) {
        ClearDecoderParts(d, 0, 0);
        return 0;
    }
    ogg_stream_init(&d->os, ogg_page_serialno(&d->og));
    if (ogg_stream_pagein(&d->os, &d->og) < 0 || ogg_stream_packetout(&d->os, &d->op) != 1 ||
        vorbis_synthesis_headerin(&d->vi, &d->vc, &d->op) < 0 || !ReadOggHeaders(d) ||
        d->vi.channels < OGG_MIN_CHANNELS || d->vi.channels > OGG_MAX_CHANNELS ||
        d->vi.rate < OGG_MIN_RATE || d->vi.rate > OGG_MAX_RATE) {
        ClearDecoderParts(d, 1, 0);
        return 0;
    }
    // Another pass must give the format the caller set up for.
    if (keepFormat && (d->vi.channels != d->channels || d->vi.rate != d->rate)) {
        ClearDecoderParts(d, 1, 0);
        return 0;
    }
    if (vorbis_synthesis_init(&d->vd, &d->vi) != 0) {
        // A failed init clears its own state.
        ClearDecoderParts(d, 1, 0);
        return 0;
    }
    vorbis_block_init(&d->vd, &d->vb);
    d->channels = d->vi.channels;
    d->rate = int32_t(d->vi.rate);
    d->ready = 1;
    d->inPage = 0;
    d->lastPage = 0;
    return 1;
}

void StopDecoder(OggDecoder* d) {
    if (!d->ready) {
        return;
    }
    ogg_stream_clear(&d->os);
    ogg_sync_clear(&d->oy);
    vorbis_block_clear(&d->vb);
    vorbis_dsp_clear(&d->vd);
    vorbis_comment_clear(&d->vc);
    vorbis_info_clear(&d->vi);
    d->ready = 0;
}

} // namespace

OggDecoder* OpenOggDecoder(FILE* fp, uint32_t size) {
    OggDecoder* d = new (std::nothrow) OggDecoder();
    if (d == nullptr) {
        return nullptr;
    }
    d->fp = fp;
    d->start = ftello(fp);
    d->size = size;
    if (!StartDecoder(d, 0)) {
        delete d;
        return nullptr;
    }
    return d;
}

int RewindOggDecoder(OggDecoder* d) {
    StopDecoder(d);
    fseeko(d->fp, d->start, SEEK_SET);
    d->read = 0;
    return StartDecoder(d, 1);
}

int32_t GetOggChannels(const OggDecoder* d) {
    return d->channels;
}

int32_t GetOggRate(const OggDecoder* d) {
    return d->rate;
}

int32_t DecodeOggPcm(OggDecoder* d, int16_t* out, int32_t maxFrames) {
    if (!d->ready) {
        return OGG_DECODE_END;
    }
    for (;;) {
        if (!d->inPage) {
            int r = ogg_sync_pageout(&d->oy, &d->og);
            if (r == 0) {
                if (ReadEntryBlock(d) != 0) {
                    return OGG_DECODE_BLOCK_READ;
                }
                // Bytes left over that make no whole page: the entry was cut
                // (unless a read failed).
                if (d->readError == 0 && d->oy.fill > d->oy.returned) {
                    NoteDamage(d, kCutPage);
                }
                return OGG_DECODE_END;
            }
            if (r < 0) {
                NoteDamage(d, kDamagedPage);
                return OGG_DECODE_BAD;
            }
            ogg_stream_pagein(&d->os, &d->og);
            d->inPage = 1;
            d->lastPage = ogg_page_eos(&d->og);
        }
        float** pcm;
        int n = vorbis_synthesis_pcmout(&d->vd, &pcm);
        if (n > 0) {
            int m = std::min(n, int(maxFrames));
            ConvertPcm(pcm, m, d->channels, out);
            vorbis_synthesis_read(&d->vd, m);
            return m;
        }
        int p = ogg_stream_packetout(&d->os, &d->op);
        if (p == 0) {
            d->inPage = 0;
            return d->lastPage ? OGG_DECODE_END : OGG_DECODE_PAGE_DONE;
        }
        if (p < 0) {
            // The rest of the page's packets come out after the next page.
            d->inPage = 0;
            NoteDamage(d, kMissingPage);
            return OGG_DECODE_BAD;
        }
        if (vorbis_synthesis(&d->vb, &d->op) == 0) {
            vorbis_synthesis_blockin(&d->vd, &d->vb);
        } else if (d->op.bytes > 0) {
            // An empty packet carries no audio by design; any other that
            // fails is damaged.
            NoteDamage(d, kBadPacket);
        }
    }
}

const char* GetOggDamage(const OggDecoder* d) {
    return d->damage;
}

int GetOggReadError(const OggDecoder* d) {
    return d->readError;
}

void CloseOggDecoder(OggDecoder* d) {
    if (d == nullptr) {
        return;
    }
    StopDecoder(d);
    delete d;
}
