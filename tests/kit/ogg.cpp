/*
 * Builds Ogg Vorbis test entries from generated 16-bit PCM and damages finished ones.
 * BuildOggFromParts turns text parts into tone and silence frames in a Pcm. EncodeOggVorbis feeds
 * that Pcm to libvorbis block by block and collects the Ogg pages libogg produces into one byte
 * vector. DamageOggPartway reads those bytes directly, parsing each page header itself to find the
 * middle page that carries audio and starts a packet, then garbles, removes, marks or cuts it.
 */
#include "kit/ogg.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <vorbis/vorbisenc.h>

namespace kit {

namespace {

constexpr int kSerial = 0x7e55;
// Frames handed to the analysis buffer per round; the last round may hold fewer.
constexpr size_t kFeedFrames = 1024;

// An Ogg page is stored as its header bytes followed by its body bytes, so appending both in turn
// writes it as a file holds it.
void AppendPage(Bytes* out, const ogg_page& page) {
    out->insert(out->end(), page.header, page.header + page.header_len);
    out->insert(out->end(), page.body, page.body + page.body_len);
}

bool ParseNumber(const std::string& text, double* value) {
    // The empty test matters: strtod on "" leaves end at the terminator and would report 0 as a
    // number. Trailing text, infinity and NaN are all rejected.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(*value);
}

// Keeps empty fields: "tone::5" gives {"tone", "", "5"}, and "" gives one empty field. So the
// result always has an element 0, which BuildOggFromParts reads unchecked.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

} // namespace

void AppendTone(Pcm* pcm, double frequency, size_t frames, double amplitude) {
    // step is in radians per frame: 441 Hz at 44100 Hz gives 2π/100, one period every 100 frames.
    // Values are clamped to the int16 range before rounding, so an amplitude above 1 clips instead
    // of wrapping.
    const double step = 2.0 * M_PI * frequency / pcm->rate;
    for (size_t n = 0; n < frames; ++n) {
        double v = std::sin(step * double(n)) * amplitude * 32767.0;
        int16_t s = int16_t(std::lround(std::fmax(-32768.0, std::fmin(32767.0, v))));
        for (int c = 0; c < pcm->channels; ++c) {
            pcm->samples.push_back(s);
        }
    }
}

void AppendSilence(Pcm* pcm, size_t frames) {
    pcm->samples.insert(pcm->samples.end(), frames * size_t(pcm->channels), 0);
}

size_t FramesOf(const Pcm& pcm, uint32_t ms) {
    // The 64-bit product keeps long durations from overflowing, and the division rounds down: 250
    // ms at 44100 Hz gives 11025 frames.
    return size_t(uint64_t(pcm.rate) * ms / 1000);
}

int EncodeOggVorbis(const Pcm& pcm, float quality, Bytes* out, std::string* error) {
    // Cleared first, so out is empty after every failure.
    out->clear();
    if (pcm.channels < 1 || pcm.Frames() == 0) {
        *error = "no samples to encode";
        return 0;
    }
    vorbis_info vi;
    vorbis_info_init(&vi);
    // A nonzero return means libvorbis has no mode for this format; vi must still be cleared.
    if (vorbis_encode_init_vbr(&vi, pcm.channels, pcm.rate, quality) != 0) {
        vorbis_info_clear(&vi);
        *error = "the encoder has no mode for " + std::to_string(pcm.channels) + " channels at " +
                 std::to_string(pcm.rate) + " Hz";
        return 0;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "tessivon-kit");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, kSerial);

    ogg_packet header, comment, code;
    // The three header packets (identification, comment and codebooks) go in first, and the flush
    // forces them onto pages of their own.
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    // The audio starts on a page of its own.
    while (ogg_stream_flush(&os, &page) != 0) {
        AppendPage(out, page);
    }

    size_t frames = pcm.Frames();
    size_t at = 0;
    bool eos = false;
    while (!eos) {
        // Once every frame has been fed, n is 0. Writing 0 frames tells libvorbis the input has
        // ended, which makes it finish and mark its last packet as end of stream.
        size_t n = std::min(kFeedFrames, frames - at);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i) {
                for (int c = 0; c < pcm.channels; ++c) {
                    // Divides each sample by 32768 to get a float in -1..1, and splits the
                    // interleaved frames into one buffer per channel.
                    buffer[c][i] =
                        pcm.samples[(at + i) * size_t(pcm.channels) + size_t(c)] / 32768.f;
                }
            }
            vorbis_analysis_wrote(&vd, int(n));
            at += n;
        }
        // Each finished block is analysed, and its packets pass through the bitrate manager into
        // the stream. Pages are taken out as they fill; the page carrying the end-of-stream flag
        // ends the outer loop.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &page) != 0) {
                    AppendPage(out, page);
                    if (ogg_page_eos(&page)) {
                        eos = true;
                    }
                }
            }
        }
    }
    // Cleared in the reverse order of setup.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return 1;
}

int BuildOggFromParts(const std::vector<std::string>& parts, int channels, int rate, float quality,
                      Bytes* out, std::string* error) {
    // Parts are appended in the order given, so the entry plays them back to back.
    Pcm pcm;
    pcm.channels = channels;
    pcm.rate = rate;
    for (const std::string& part : parts) {
        std::vector<std::string> f = Split(part, ':');
        double ms = 0, freq = 0, amp = 0.5;
        bool ok = false;
        if (f[0] == "tone" && (f.size() == 3 || f.size() == 4)) {
            // The one-hour limit keeps ms within uint32_t for FramesOf. The frequency must be
            // positive and the amplitude within 0..1.
            ok = ParseNumber(f[1], &freq) && freq > 0 && ParseNumber(f[2], &ms) && ms >= 0 &&
                 ms <= 3600000 &&
                 (f.size() == 3 || (ParseNumber(f[3], &amp) && amp >= 0 && amp <= 1));
            if (ok) {
                AppendTone(&pcm, freq, FramesOf(pcm, uint32_t(ms)), amp);
            }
        } else if (f[0] == "silence" && f.size() == 2) {
            ok = ParseNumber(f[1], &ms) && ms >= 0 && ms <= 3600000;
            if (ok) {
                AppendSilence(&pcm, FramesOf(pcm, uint32_t(ms)));
            }
        }
        if (!ok) {
            *error = "bad part \"" + part + "\" (tone:FREQ:MS[:AMP] or silence:MS)";
            return 0;
        }
    }
    return EncodeOggVorbis(pcm, quality, out, error);
}

int DamageOggPartway(const Bytes& entry, OggDamage damage, Bytes* out, std::string* error) {
    // A page has a 27-byte fixed header; byte 26 counts the lacing bytes that follow, and the body
    // length is their sum. Lacing bytes 255 and 10 give a 29-byte header and a 265-byte body. Any
    // page that does not fit inside entry rejects the whole entry.
    constexpr size_t kHeaderBytes = 27;
    struct Page {
        size_t offset, header, body;
    };
    std::vector<Page> pages;
    for (size_t at = 0; at < entry.size();) {
        if (entry.size() - at < kHeaderBytes || memcmp(entry.data() + at, "OggS", 4) != 0 ||
            entry.size() - at < kHeaderBytes + entry[at + 26]) {
            *error = "no Ogg page at byte " + std::to_string(at);
            return 0;
        }
        size_t header = kHeaderBytes + entry[at + 26], body = 0;
        for (size_t i = kHeaderBytes; i < header; ++i) {
            body += entry[at + i];
        }
        if (entry.size() - at - header < body) {
            *error = "a page runs past the end at byte " + std::to_string(at);
            return 0;
        }
        pages.push_back({at, header, body});
        at += header + body;
    }
    // Audio pages have a granule position past 0; a page whose first packet
    // starts on it has the continuation flag (bit 0 of byte 5) clear.
    std::vector<Page> audio;
    // The last page is never picked, so a page always remains after the damage.
    for (size_t i = 0; i + 1 < pages.size(); ++i) {
        const Page& p = pages[i];
        uint64_t granule = 0;
        // The granule position is bytes 6..13, little-endian, built up from its last byte.
        for (int b = 7; b >= 0; --b) {
            granule = granule << 8 | entry[p.offset + 6 + size_t(b)];
        }
        // A granule of 0 marks the header pages, and all ones marks a page on which no packet
        // ends; both are skipped.
        if (granule != 0 && granule != ~uint64_t(0) && !(entry[p.offset + 5] & 1) && p.body > 0) {
            audio.push_back(p);
        }
    }
    if (audio.empty()) {
        *error = "no audio page that starts a packet";
        return 0;
    }
    // Picks the middle audio page: index 2 of both 5 and 4 pages.
    const Page& p = audio[audio.size() / 2];
    *out = entry;
    switch (damage) {
    case OggDamage::GarbledPage:
        // XORs every third byte of the middle half of the body. The page's checksum is left as it
        // was.
        for (size_t i = p.body / 4; i < p.body * 3 / 4; i += 3) {
            (*out)[p.offset + p.header + i] ^= 0x5A;
        }
        break;
    case OggDamage::MissingPage:
        out->erase(out->begin() + long(p.offset),
                   out->begin() + long(p.offset + p.header + p.body));
        break;
    case OggDamage::BadPacket: {
        // An audio packet's first bit is 0; 1 marks a header packet.
        (*out)[p.offset + p.header] |= 1;
        ogg_page page;
        page.header = out->data() + p.offset;
        page.header_len = long(p.header);
        page.body = out->data() + p.offset + p.header;
        page.body_len = long(p.body);
        ogg_page_checksum_set(&page);
        break;
    }
    case OggDamage::CutInPage:
        // Keeps the page's header and half its body, and drops everything after.
        out->resize(p.offset + p.header + p.body / 2);
        break;
    }
    return 1;
}

} // namespace kit
