#include "base/arc.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "base/filefault.h"
#include "platform/plat_file.h"
#include "base/cfg.h"

namespace {

int FoldAsciiUpper(signed char c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

bool EqualsIgnoreAsciiCase(const char* a, const char* b) {
    for (;; a++, b++) {
        if (FoldAsciiUpper(*a) != FoldAsciiUpper(*b)) {
            return false;
        }
        if (*a == '\0') {
            return true;
        }
    }
}

bool ReadAt(FILE* fp, uint64_t offset, void* buf, size_t size) {
    if (offset > static_cast<uint64_t>(INT64_MAX) ||
        fseeko(fp, static_cast<off_t>(offset), SEEK_SET) != 0) {
        return false;
    }
    return fread(buf, 1, size, fp) == size;
}

uint64_t GetFileLength(FILE* fp) {
    if (fseeko(fp, 0, SEEK_END) != 0) {
        return 0;
    }
    off_t end = ftello(fp);
    return end < 0 ? 0 : static_cast<uint64_t>(end);
}

// What a lookup in an open archive found.
enum ArcLookup {
    ARC_FOUND,         // fp stands at the entry's first byte
    ARC_NOT_FOUND,     // the tables are whole and hold no entry of the name
    ARC_DAMAGED,       // a table, a name or a read fails the checks
    ARC_ENTRY_OUTSIDE, // the entry's data lies past the end of the archive
};

// Finds name in the open archive and leaves fp at the entry's first byte.
// Every table, name and entry is checked against the file's length, so a
// damaged archive is never read past its end.
ArcLookup FindArcEntry(FILE* fp, const char* name, uint32_t* size) {
    uint64_t fileLength = GetFileLength(fp);
    const char* dot = strchr(name, '.');
    const char* wantedExt = dot != nullptr ? dot + 1 : "";

    uint8_t countBytes[4];
    if (!ReadAt(fp, 0, countBytes, sizeof countBytes)) {
        return ARC_DAMAGED;
    }
    uint64_t typeCount = ReadLe32(countBytes);
    if (4 + typeCount * ARC_TYPE_RECORD_SIZE > fileLength) {
        return ARC_DAMAGED;
    }
    char ext[ARC_EXT_SIZE + 1] = {};
    uint32_t entryCount = 0;
    uint32_t tableOffset = 0;
    bool typeFound = false;
    for (uint64_t t = 0; t < typeCount && !typeFound; t++) {
        uint8_t rec[ARC_TYPE_RECORD_SIZE];
        if (!ReadAt(fp, 4 + t * ARC_TYPE_RECORD_SIZE, rec, sizeof rec)) {
            return ARC_DAMAGED;
        }
        if (memchr(rec, 0, ARC_EXT_SIZE) == nullptr) {
            continue; // an extension without its NUL names no type
        }
        memcpy(ext, rec, ARC_EXT_SIZE);
        entryCount = ReadLe32(rec + 4);
        tableOffset = ReadLe32(rec + 8);
        typeFound = EqualsIgnoreAsciiCase(ext, wantedExt);
    }
    if (!typeFound) {
        return ARC_NOT_FOUND;
    }
    if (static_cast<uint64_t>(tableOffset) + uint64_t{entryCount} * ARC_ENTRY_SIZE > fileLength) {
        return ARC_DAMAGED;
    }

    int64_t lo = 0;
    int64_t hi = static_cast<int64_t>(entryCount) - 1;
    while (lo <= hi) {
        int64_t mid = (lo + hi) >> 1;
        uint8_t rec[ARC_ENTRY_SIZE];
        if (!ReadAt(fp, tableOffset + static_cast<uint64_t>(mid) * ARC_ENTRY_SIZE, rec,
                    sizeof rec)) {
            return ARC_DAMAGED;
        }
        if (memchr(rec, 0, ARC_NAME_SIZE) == nullptr) {
            return ARC_DAMAGED; // a name without its NUL: the table is damaged
        }
        // The full name: the entry's name, a dot and its type's extension.
        char fullName[ARC_NAME_SIZE + 1 + ARC_EXT_SIZE + 1];
        size_t nameLen = strlen(reinterpret_cast<const char*>(rec));
        memcpy(fullName, rec, nameLen);
        fullName[nameLen] = '.';
        memcpy(fullName + nameLen + 1, ext, strlen(ext) + 1);
        int order = CompareArcName(fullName, name);
        if (order == 0) {
            uint32_t entrySize = ReadLe32(rec + 9);
            uint32_t entryOffset = ReadLe32(rec + 13);
            if (uint64_t{entryOffset} + entrySize > fileLength ||
                fseeko(fp, static_cast<off_t>(entryOffset), SEEK_SET) != 0) {
                return ARC_ENTRY_OUTSIDE;
            }
            *size = entrySize;
            return ARC_FOUND;
        }
        if (order < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return ARC_NOT_FOUND;
}

// Words why a lookup in the archive at path found no entry name.
void WordLookupFault(FileFault* fault, ArcLookup found, const char* path, const char* name) {
    switch (found) {
    case ARC_NOT_FOUND:
        FormatFileFault(fault, FILE_FAULT_NO_ENTRY, path, name, nullptr);
        break;
    case ARC_DAMAGED:
        FormatFileFault(fault, FILE_FAULT_DAMAGED, path, nullptr, "its tables do not fit the file");
        break;
    case ARC_ENTRY_OUTSIDE:
        FormatFileFault(fault, FILE_FAULT_DAMAGED, path, name,
                        "its data lies past the end of the archive");
        break;
    case ARC_FOUND:
        FormatFileFault(fault, FILE_FAULT_NONE, path, name, nullptr);
        break;
    }
}

bool EndsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

} // namespace

int CompareArcName(const char* candidate, const char* wanted) {
    for (size_t i = 0;; i++) {
        signed char c = static_cast<signed char>(candidate[i]);
        signed char w = static_cast<signed char>(wanted[i]);
        if (c == 0 && w == 0) {
            return 0;
        }
        if (c == 0) {
            return -1; // the candidate ends first: it is the smaller one
        }
        int diff = FoldAsciiUpper(c) - FoldAsciiUpper(w);
        if (diff != 0) {
            return diff;
        }
    }
}

std::string GetArcPath(int useInstallDir, const char* archive) {
    std::string path = useInstallDir ? GetInstallDir() : GetInstallSrc();
    path += '\\';
    path += archive;
    return path;
}

FILE* OpenArcEntry(int useInstallDir, const char* name, const char* archive, uint32_t* size) {
    std::string path = GetArcPath(useInstallDir, archive);
    FILE* fp = PlatOpenFile(path.c_str(), "rb");
    if (fp == nullptr) {
        NoteOpenFault(path.c_str(), errno);
        return nullptr;
    }
    ArcLookup found = FindArcEntry(fp, name, size);
    if (found == ARC_FOUND) {
        return fp;
    }
    fclose(fp);
    FileFault fault;
    WordLookupFault(&fault, found, path.c_str(), name);
    NoteWordedFileFault(fault);
    return nullptr;
}

FILE* OpenLooseOrArcEntry(const char* name, const char* archive, uint32_t* size) {
    *size = 0;
    if (PlatFindFile(name, size)) {
        FILE* fp = PlatOpenFile(name, "rb");
        if (fp == nullptr) {
            NoteOpenFault(name, errno);
        }
        return fp;
    }
    if (archive != nullptr && archive[0] != '\0') {
        return OpenArcEntry(1, name, archive, size);
    }
    return nullptr;
}

uint8_t* ReadLooseOrArcFile(const char* name, const char* archive, uint32_t* size) {
    FILE* fp = OpenLooseOrArcEntry(name, archive, size);
    if (fp == nullptr) {
        return nullptr;
    }
    // One spare byte: an empty file still has a buffer, and text ends in a NUL.
    uint8_t* buffer = static_cast<uint8_t*>(malloc(size_t{*size} + 1));
    if (buffer == nullptr) {
        fclose(fp);
        return nullptr;
    }
    size_t got = fread(buffer, 1, *size, fp);
    fclose(fp);
    if (got != *size) {
        free(buffer);
        // The loose file, or else the archive the entry came from.
        std::string detail = std::string("a read of ") + name + " came short";
        bool loose = PlatFindFile(name, nullptr) != 0;
        NoteFileFault(FILE_FAULT_UNREADABLE, loose ? name : GetArcPath(1, archive).c_str(), nullptr,
                      detail.c_str());
        return nullptr;
    }
    buffer[*size] = 0;
    return buffer;
}

ArcStream* OpenArcStream(const char* archive, ArcStream* stream, const char* name, int loose,
                         const char* dir, FileFault* fault) {
    stream->size = 0;
    stream->fp = nullptr;
    FileFault unused;
    if (fault == nullptr) {
        fault = &unused;
    }
    FormatFileFault(fault, FILE_FAULT_NONE, nullptr, nullptr, nullptr);
    std::string base = dir != nullptr ? dir : PlatGetCurrentDir();
    if (!base.empty() && !EndsWithSeparator(base)) {
        base += '\\';
    }
    if (loose || archive == nullptr) {
        // A loose file: in the subdirectory archive of the base, or name itself.
        stream->path = loose ? base + (archive != nullptr ? archive : "") + '\\' + name : name;
        uint32_t fileSize = 0;
        if (loose && !PlatFindFile(stream->path.c_str(), &fileSize)) {
            FormatFileFault(fault, FILE_FAULT_MISSING, stream->path.c_str(), nullptr, nullptr);
            return stream;
        }
        stream->size = static_cast<int32_t>(fileSize);
        stream->fp = PlatOpenFile(stream->path.c_str(), "rb");
        if (stream->fp == nullptr) {
            FormatOpenFault(fault, stream->path.c_str(), errno);
        }
        return stream;
    }
    stream->path = base + archive;
    stream->fp = PlatOpenFile(stream->path.c_str(), "rb");
    if (stream->fp == nullptr) {
        FormatOpenFault(fault, stream->path.c_str(), errno);
        return stream;
    }
    uint32_t entrySize = 0;
    ArcLookup found = FindArcEntry(stream->fp, name, &entrySize);
    if (found != ARC_FOUND) {
        CloseArcStream(stream);
        WordLookupFault(fault, found, stream->path.c_str(), name);
        return stream;
    }
    stream->size = static_cast<int32_t>(entrySize);
    return stream;
}

void CloseArcStream(ArcStream* stream) {
    if (stream->fp != nullptr) {
        fclose(stream->fp);
        stream->fp = nullptr;
    }
}
