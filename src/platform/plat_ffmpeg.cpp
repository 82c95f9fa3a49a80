// Loading FFmpeg's libraries on first need (plat_ffmpeg.h).
#include "platform/plat_ffmpeg.h"
#include "platform/plat_stderr.h"

#include <dlfcn.h>

#include <cstdio>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
#include <libswscale/version.h>
}

namespace {

// The file names of the libraries, with the major versions of the headers
// the program was built with (the interface these pointers' types describe).
constexpr const char* kAvutil = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kAvcodec = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvformat = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
constexpr const char* kSwresample = "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR);
constexpr const char* kSwscale = "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR);

struct FfmpegLibraries {
    void* avutil;
    void* avcodec;
    void* avformat;
    void* swresample;
    void* swscale;
};

// Opens one library; nullptr, with the reason on stderr, when it cannot.
void* OpenLibrary(const char* file) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        PlatPrintErr("tessivon: movies cannot play: %s\n", dlerror());
    }
    return handle;
}

// The address of name in library; nullptr, with the reason on stderr, when
// it has none.
void* FindFunction(void* library, const char* name) {
    void* address = library ? dlsym(library, name) : nullptr;
    if (library && !address) {
        PlatPrintErr("tessivon: movies cannot play: FFmpeg has no %s\n", name);
    }
    return address;
}

// Loads every library and function; 0 at the first one missing.
int LoadFfmpeg(PlatFfmpeg* out) {
    FfmpegLibraries lib{};
    // The dependencies first, so that a missing one is named as itself.
    if (!(lib.avutil = OpenLibrary(kAvutil)) || !(lib.swresample = OpenLibrary(kSwresample)) ||
        !(lib.swscale = OpenLibrary(kSwscale)) || !(lib.avcodec = OpenLibrary(kAvcodec)) ||
        !(lib.avformat = OpenLibrary(kAvformat))) {
        return 0;
    }
    int found = 1;
#define PLAT_FFMPEG_FIND(library, name)                                                            \
    out->name = reinterpret_cast<decltype(&::name)>(FindFunction(lib.library, #name));             \
    found = found && out->name != nullptr;
    PLAT_FFMPEG_FUNCTIONS(PLAT_FFMPEG_FIND)
#undef PLAT_FFMPEG_FIND
    return found;
}

} // namespace

const PlatFfmpeg* PlatLoadFfmpeg() {
    static PlatFfmpeg functions;
    static const PlatFfmpeg* const loaded = LoadFfmpeg(&functions) ? &functions : nullptr;
    return loaded;
}
