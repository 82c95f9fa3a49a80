#include "base/filefault.h"
#include "base/base_blocks.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/plat.h"
#include "platform/plat_file.h"
#include "platform/plat_stderr.h"

FileFault gFileFault;
const FileFault& view::gFileFault = ::gFileFault;

namespace {

bool IsGiven(const char* text) {
    return text != nullptr && text[0] != '\0';
}

// The note is read without a lock right after the failed call: a write from
// another thread would race with the main thread's reads and writes.
void RequireMainThread() {
    if (!PlatIsMainThread()) {
        PlatWriteErr("tessivon: internal error: a file fault was noted off the main thread\n");
        abort();
    }
}

// The faults printed so far, by their text: each is printed once.
struct PrintedFaults {
    std::mutex lock;
    std::set<std::string> texts;
};
PrintedFaults& GetPrintedFaults() {
    static PrintedFaults printed;
    return printed;
}

// FormatFileFault with the path already resolved (shown as it stands).
void WordFileFault(FileFault* fault, FileFaultKind kind, const char* file, const char* entry,
                   const char* detail) {
    char* out = fault->text;
    constexpr size_t size = sizeof fault->text;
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
        out[0] = '\0';
        break;
    }
    fault->kind = kind;
}

} // namespace

void ClearFileFault() {
    RequireMainThread();
    gFileFault.kind = FILE_FAULT_NONE;
    gFileFault.text[0] = '\0';
}

void FormatFileFault(FileFault* fault, FileFaultKind kind, const char* path, const char* entry,
                     const char* detail) {
    // Only a fault names a file: clearing a record looks nothing up.
    std::string shown =
        kind != FILE_FAULT_NONE ? PlatResolvePath(path != nullptr ? path : "") : std::string();
    WordFileFault(fault, kind, shown.c_str(), entry, detail);
}

void FormatOpenFault(FileFault* fault, const char* path, int error) {
    // A named pipe, a device or a folder in the file's place was refused
    // without being opened: say what is there, not the refusal's error code.
    std::string shown = PlatResolvePath(path != nullptr ? path : "");
    if (const char* what = PlatDescribeNonRegularFile(shown.c_str())) {
        snprintf(fault->text, sizeof fault->text, "%s is %s", shown.c_str(), what);
        fault->kind = FILE_FAULT_UNREADABLE;
        return;
    }
    if (error == ENOENT || error == ENOTDIR) {
        WordFileFault(fault, FILE_FAULT_MISSING, shown.c_str(), nullptr, nullptr);
    } else {
        char reason[256];
        // The GNU strerror_r: thread-safe, the text in reason or a static one.
        const char* said = strerror_r(error, reason, sizeof reason);
        WordFileFault(fault, FILE_FAULT_UNREADABLE, shown.c_str(), nullptr, said);
    }
}

void NoteFileFault(FileFaultKind kind, const char* path, const char* entry, const char* detail) {
    RequireMainThread();
    FormatFileFault(&gFileFault, kind, path, entry, detail);
}

void NoteOpenFault(const char* path, int error) {
    RequireMainThread();
    FormatOpenFault(&gFileFault, path, error);
}

void NoteWordedFileFault(const FileFault& fault) {
    RequireMainThread();
    gFileFault = fault;
}

void PrintFileFault(const char* doing, const char* name, const FileFault& fault) {
    if (fault.kind == FILE_FAULT_NONE) {
        return;
    }
    std::string line = "tessivon: ";
    line += doing != nullptr ? doing : "";
    if (IsGiven(name)) {
        line += ' ';
        line += name;
    }
    line += ": ";
    line += fault.text;
    line += '\n';
    PrintedFaults& printed = GetPrintedFaults();
    std::lock_guard<std::mutex> hold(printed.lock);
    if (!printed.texts.insert(fault.text).second) {
        return;
    }
    // One write of the whole line, so lines of two threads never mix.
    PlatWriteErr(line);
}

void ReportFileFault(const char* doing, const char* name) {
    RequireMainThread();
    PrintFileFault(doing, name, gFileFault);
}
