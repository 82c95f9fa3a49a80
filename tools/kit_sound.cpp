// tessivon-kit ogg: Ogg Vorbis entries from generated tones and silence.
#include "kit/movie.h"
#include "kit/ogg.h"
#include "kit_tool.h"

#include <cstdlib>

// The first plain argument is the output file and every later one is a part, passed as text to the
// builder; the defaults are mono, 44100 Hz and quality 0.4.
int RunOgg(const std::vector<std::string>& args) {
    std::string out;
    std::vector<std::string> parts;
    long long channels = 1, rate = 44100;
    float quality = 0.4f;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool hasValue = i + 1 < args.size();
        if (a == "--rate" && hasValue) {
            if (!ParseInt(args[++i], &rate) || rate < 8000 || rate > 192000) {
                return Usage("--rate takes 8000..192000");
            }
        } else if (a == "--channels" && hasValue) {
            if (!ParseInt(args[++i], &channels) || channels < 1 || channels > 8) {
                return Usage("--channels takes 1..8");
            }
        } else if (a == "--quality" && hasValue) {
            char* end = nullptr;
            quality = std::strtof(args[++i].c_str(), &end);
            // *end is nonzero when characters follow the number, so "0.5x" is refused.
            if (*end || quality < -0.1f || quality > 1.0f) {
                return Usage("--quality takes -0.1..1");
            }
        } else if (a.rfind("--", 0) == 0) {
            return Usage("unknown option " + a);
        } else if (out.empty()) {
            out = a;
        } else {
            parts.push_back(a);
        }
    }
    if (out.empty() || parts.empty()) {
        return Usage("ogg needs OUT.ogg and at least one part");
    }
    kit::Bytes bytes;
    std::string error;
    // Channels and rate were range-checked above, so these int conversions cannot overflow.
    if (!kit::BuildOggFromParts(parts, int(channels), int(rate), quality, &bytes, &error)) {
        return Fail(error);
    }
    return WriteOutput(out, bytes);
}

// tessivon-kit movie: a clip of flat colour runs and a tone, through FFmpeg's
// encoders.
int RunMovie(const std::vector<std::string>& args) {
    // args[0] is the output file; the remaining arguments are the clip's parts, and parse errors
    // are reported as usage errors while build errors are failures.
    if (args.size() < 2) {
        return Usage("movie needs OUT and at least one colour:RRGGBB:FRAMES part");
    }
    kit::MovieClip clip;
    std::string error;
    if (!kit::ParseMovieParts(std::vector<std::string>(args.begin() + 1, args.end()), &clip,
                              &error)) {
        return Usage(error);
    }
    kit::Bytes bytes;
    if (!kit::BuildMovieClip(clip, &bytes, &error)) {
        return Fail(error);
    }
    return WriteOutput(args[0], bytes);
}
