#include "base/filefault.h"
#include "base/base_blocks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/plat_file.h"

FileFault gFileFault;
const FileFault& view::gFileFault = ::gFileFault;

namespace {

bool IsGiven(const char* text) {
    return text != nullptr && text[0] != '\0';
}

} // namespace

void ClearFileFault() {
    gFileFault = {};
}

void NoteFileFault(FileFaultKind kind, const char* path, const char* entry, const char* detail) {
    std::string shown = PlatResolvePath(path != nullptr ? path : "");
    const char* file = shown.c_str();
    char* out = gFileFault.text;
    constexpr size_t size = sizeof gFileFault.text;
    switch (kind) {
    case FILE_FAULT_MISSING:
        snprintf(out, size, "%s is missing", file);
        break;
    case FILE_FAULT_UNREADABLE:
        snprintf(out, size, "%s cannot be read (%s)", file, IsGiven(detail) ? detail : "an error");
        break;
    case FILE_FAULT_NO_ENTRY:
        snprintf(out, size, "%s has no entry %s", file, IsGiven(entry) ? entry : "of that name");
        break;
    case FILE_FAULT_DAMAGED:
        if (IsGiven(entry)) {
            snprintf(out, size, "%s in %s is damaged%s%s", entry, file, IsGiven(detail) ? ": " : "",
                     IsGiven(detail) ? detail : "");
        } else {
            snprintf(out, size, "%s is damaged%s%s", file, IsGiven(detail) ? ": " : "",
                     IsGiven(detail) ? detail : "");
        }
        break;
    case FILE_FAULT_NONE:
        ClearFileFault();
        return;
    }
    gFileFault.kind = kind;
}

void NoteOpenFault(const char* path, int error) {
    // A named pipe, a device or a folder in the file's place was refused
    // without being opened: say what is there, not the refusal's error code.
    std::string shown = PlatResolvePath(path != nullptr ? path : "");
    if (const char* what = PlatDescribeNonRegularFile(shown.c_str())) {
        snprintf(gFileFault.text, sizeof gFileFault.text, "%s is %s", shown.c_str(), what);
        gFileFault.kind = FILE_FAULT_UNREADABLE;
        return;
    }
    if (error == ENOENT || error == ENOTDIR) {
        NoteFileFault(FILE_FAULT_MISSING, shown.c_str(), nullptr, nullptr);
    } else {
        NoteFileFault(FILE_FAULT_UNREADABLE, shown.c_str(), nullptr, strerror(error));
    }
}
