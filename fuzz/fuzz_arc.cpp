// Archive lookup on any archive: OpenArcEntry and OpenArcStream look up names that the seed
// archives hold; a found entry must lie inside the file, and its bytes are read.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/arc.h"
#include "harness.h"
#include "base/cfg.h"

namespace {

// Names the seed archives hold (in several types, cases and lengths), and a
// few they do not.
const char* const kNames[] = {
    "START.qsc", "title.qsc",    "cursor.qip",   "CURSOR.QIP", "BG01.qip", "NEKOANM.anm",
    "theme.ogg", "a.b",          "12345678.abc", "zz.qsc",     "x",        "",
    ".qsc",      "txtcolor.def", "SelWnd1.msk",  "CHARA1.msk",
};

// Reads the entry's bytes from where the lookup left the file. A found entry
// lies inside the file, so they are all there.
void ReadEntry(FILE* fp, uint64_t size, uint64_t fileSize, const char* what) {
    long at = ftell(fp);
    if (at < 0 || static_cast<uint64_t>(at) + size > fileSize) {
        fuzz::Die(what);
    }
    std::vector<uint8_t> bytes(size);
    if (size != 0 && fread(bytes.data(), 1, size, fp) != size) {
        fuzz::Die(what);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::OpenHeadless();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteWorkFile("FUZZ.ARC", data, size);
    for (const char* name : kNames) {
        uint32_t entrySize = 0;
        FILE* fp = OpenArcEntry(1, name, "FUZZ.ARC", &entrySize);
        if (fp != nullptr) {
            ReadEntry(fp, entrySize, size, "OpenArcEntry found an entry outside the file");
            fclose(fp);
        }
        ArcStream stream{};
        FileFault fault{};
        OpenArcStream("FUZZ.ARC", &stream, name, 0, fuzz::WorkDir().c_str(), &fault);
        if (stream.fp == nullptr && fault.kind == FILE_FAULT_NONE) {
            fuzz::Die("OpenArcStream failed without saying why");
        }
        if (stream.fp != nullptr) {
            if (stream.size < 0) {
                fuzz::Die("OpenArcStream gave a negative size");
            }
            ReadEntry(stream.fp, static_cast<uint32_t>(stream.size), size,
                      "OpenArcStream found an entry outside the file");
        }
        CloseArcStream(&stream);
    }
    return 0;
}
