// Ogg Vorbis entries for the sound archives, encoded with libvorbisenc from
// generated 16-bit PCM: tones and silence.
#pragma once
#include "kit/kit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// Interleaved 16-bit PCM with its format.
struct Pcm {
    int channels = 1;
    int rate = 44100;
    std::vector<int16_t> samples; // frames x channels
    size_t Frames() const { return channels ? samples.size() / size_t(channels) : 0; }
};

// Appends frames of a sine tone (amplitude 0..1 of full scale, the same on
// every channel). The phase starts at 0, so a tone of whole periods joins
// its own start without a step.
void AppendTone(Pcm* pcm, double frequency, size_t frames, double amplitude);
void AppendSilence(Pcm* pcm, size_t frames);
// Frames of ms milliseconds at the pcm's rate.
size_t FramesOf(const Pcm& pcm, uint32_t ms);

// Encodes with libvorbisenc at a VBR quality (-0.1..1) with a fixed stream
// serial, so the same input gives the same bytes. 1, or 0 with *error set
// (a format the encoder has no mode for, or no samples).
int EncodeOggVorbis(const Pcm& pcm, float quality, Bytes* out, std::string* error);

// A whole entry of generated parts, as the tool takes them: "tone:FREQ:MS[:AMP]"
// (AMP 0..1, default 0.5) or "silence:MS". 0 with *error set on a bad part.
int BuildOggFromParts(const std::vector<std::string>& parts, int channels, int rate, float quality,
                      Bytes* out, std::string* error);

// Damage made inside an entry, after its headers, for the tests of what the
// decoder meets partway.
enum class OggDamage {
    GarbledPage, // bytes in the middle of a page changed: its checksum fails
    MissingPage, // a whole page taken out
    BadPacket,   // a packet marked as no audio, with the page's checksum set again
    CutInPage,   // the entry ends in the middle of a page
};

// The entry with the damage in its middle audio page (the middle one of the
// pages that carry audio and start with a packet of their own). 1, or 0 with
// *error set when the entry is no Ogg stream or has no such page.
int DamageOggPartway(const Bytes& entry, OggDamage damage, Bytes* out, std::string* error);

} // namespace kit
