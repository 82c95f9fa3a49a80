// Movie clips for the tests and the demo, encoded through FFmpeg's libraries
// from generated pictures and sound: runs of one flat colour each at a fixed
// frame rate, and a sine tone.
#pragma once
#include "kit/kit.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

struct MovieColourRun {
    uint8_t r, g, b;
    int32_t frames;
};

struct MovieClip {
    int32_t width = 160;
    int32_t height = 120;
    int32_t fps = 25;
    std::vector<MovieColourRun> runs; // the pictures, in order
    // The sound track: none when toneHz is 0 and withSound is false.
    bool withSound = false;
    double toneHz = 0;        // 0: silence
    double toneAmp = 0.5;     // peak, of full scale
    int32_t toneStartMs = 0;  // silence before the tone
    int32_t toneMs = 0;       // then silence to the end of the sound
    int32_t soundMs = -1;     // the sound's length; -1: as long as the pictures
    int32_t videoStartMs = 0; // the pictures' times start this much after the sound's
    int32_t soundRate = 44100;
    int32_t soundChannels = 2;
    std::string container = "avi";        // "avi", "mpeg", "nut", "matroska"...
    std::string videoCodec = "mpeg4";     // "mpeg4", "mpeg1video", ...
    std::string soundCodec = "pcm_s16le"; // "pcm_s16le", "mp2", ...
};

// The clip's length: its frames at its frame rate.
int32_t MovieClipMs(const MovieClip& clip);
// The colour run shown at ms after the start (the last one past the end).
const MovieColourRun& MovieRunAt(const MovieClip& clip, int32_t ms);
// Encodes the clip into the file at path. 1, or 0 with *error set.
int WriteMovieClip(const std::string& path, const MovieClip& clip, std::string* error);
// The same into bytes, through a temporary file in GetTempFolder(), named and
// locked as the engine's writes do theirs (PlatMakeTempFile): one that a
// killed clip left there goes when the next clip is made. A failure names
// the file with the system's reason ("cannot write <file>: No space left on
// device").
int BuildMovieClip(const MovieClip& clip, Bytes* out, std::string* error);
// A clip from the tool's parts: "WxH", "fps:N", "colour:RRGGBB:FRAMES",
// "tone:HZ:START_MS:MS[:AMP]", "silent" (a sound track of silence),
// "sound-ms:MS" (the sound's length), "video-start:MS" (the pictures start
// after the sound), "channels:N", "codec:VIDEO", "sound:CODEC",
// "container:NAME". 0 with *error set.
int ParseMovieParts(const std::vector<std::string>& parts, MovieClip* clip, std::string* error);

} // namespace kit
