// Byte and file helpers shared by the kit's writers.
#include "kit/kit.h"

#include "platform/plat_file.h" // the engine's atomic writer, without its lookup

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kit {

void PutU8(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
}

void PutU16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void PutText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

uint32_t GetU32(const Bytes& data, size_t pos) {
    return static_cast<uint32_t>(data[pos]) | static_cast<uint32_t>(data[pos + 1]) << 8 |
           static_cast<uint32_t>(data[pos + 2]) << 16 | static_cast<uint32_t>(data[pos + 3]) << 24;
}

uint16_t GetU16(const Bytes& data, size_t pos) {
    return static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
}

int WriteFileBytes(const std::string& path, const Bytes& data) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    size_t written = data.empty() ? 0 : std::fwrite(data.data(), 1, data.size(), file);
    int closed = std::fclose(file);
    return written == data.size() && closed == 0 ? 1 : 0;
}

int WriteFileText(const std::string& path, const std::string& text) {
    return WriteFileBytes(path, ToBytes(text));
}

int ReadFileBytes(const std::string& path, Bytes* out, std::string* why) {
    FILE* file = PlatOpenRegularFileQuietly(path.c_str(), "rb", why);
    if (file == nullptr) {
        return 0;
    }
    out->clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        out->insert(out->end(), chunk, chunk + got);
    }
    int err = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (err != 0) {
        if (why != nullptr) {
            *why = std::strerror(err);
        }
        errno = err;
        return 0;
    }
    return 1;
}

int ReplaceFileBytes(const std::string& path, const Bytes& data, std::string* why) {
    // A file the user may not write (or that nobody may) is the maker's to
    // keep, as the engine keeps a read-only store. Only a regular file counts:
    // anything else is refused by the writer, which says what it is.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && PlatIsFileReadOnly(path.c_str())) {
        if (why) {
            *why = path + " is read-only";
        }
        return 0;
    }
    // The leftovers of writes that were killed, in the folders this write
    // uses (the path's own, and the folder of the file a link names); a
    // write that still runs keeps its file.
    PlatRemoveStaleTempFilesFor(path.c_str());
    return PlatWriteFileAtomicAsWritten(path.c_str(), data.data(), data.size(), why);
}

std::string GetTempFolder() {
    const char* env = std::getenv("TMPDIR");
    std::string folder = env != nullptr && env[0] != '\0' ? env : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

std::string DescribeNonRegularFile(const std::string& path) {
    const char* what = PlatDescribeNonRegularFile(path.c_str());
    return what == nullptr ? std::string() : what;
}

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

} // namespace kit
