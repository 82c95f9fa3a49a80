// Helpers of the sound tests: Ogg entries packed into archives, the headless
// device's WAV output read back, and measures of the mixed sound.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/arc.h"
#include "kit/ogg.h"
#include "base/cfg.h"
#include "base/base_blocks.h"
#include "test_util.h"

namespace sndtest {

constexpr int kRate = 44100;

// An Ogg entry of generated parts (kit syntax: "tone:440:1000", "silence:200").
inline kit::Bytes Ogg(const std::vector<std::string>& parts, int channels = 1, int rate = 44100,
                      float quality = 0.4f) {
    kit::Bytes out;
    std::string error;
    EXPECT_EQ(kit::BuildOggFromParts(parts, channels, rate, quality, &out, &error), 1) << error;
    return out;
}

// Writes an archive of "ogg" entries (names without extension) to path.
inline void WriteOggArc(const std::string& path,
                        const std::vector<std::pair<std::string, kit::Bytes>>& entries) {
    kit::ArcTypeSource type{"ogg", {}};
    for (const auto& e : entries) {
        type.entries.push_back({e.first, e.second});
    }
    ASSERT_EQ(kit::WriteFileBytes(path, kit::BuildArc({type})), 1);
}

// Points the settings' install folders at dir (and src) with the type given.
inline void SetInstall(const std::string& dir, const std::string& src, int type) {
    gSettings.InstallType = type;
    snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s", dir.c_str());
    snprintf(gSettings.InstallSrc, sizeof gSettings.InstallSrc, "%s", src.c_str());
}

// The file at path opened for reading at byte at, on a disk whose bytes from
// failAt on cannot be read: a read that reaches failAt gives the bytes
// before it, and the next one fails with EIO. NULL when path does not open.
inline FILE* OpenFailingPast(const std::string& path, off_t failAt, off_t at) {
    struct Disk {
        int fd;
        off_t failAt;
    };
    cookie_io_functions_t io{};
    io.read = [](void* cookie, char* buf, size_t size) -> ssize_t {
        const Disk* disk = static_cast<Disk*>(cookie);
        off_t pos = lseek(disk->fd, 0, SEEK_CUR);
        if (pos < 0 || pos >= disk->failAt) {
            errno = EIO;
            return -1;
        }
        return read(disk->fd, buf, std::min(size, size_t(disk->failAt - pos)));
    };
    io.seek = [](void* cookie, off64_t* offset, int whence) -> int {
        off_t pos = lseek(static_cast<Disk*>(cookie)->fd, *offset, whence);
        if (pos < 0) {
            return -1;
        }
        *offset = pos;
        return 0;
    };
    io.close = [](void* cookie) -> int {
        Disk* disk = static_cast<Disk*>(cookie);
        int r = close(disk->fd);
        delete disk;
        return r;
    };
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    FILE* fp = fopencookie(new Disk{fd, failAt}, "rb", io);
    if (fp == nullptr) {
        close(fd);
        return nullptr;
    }
    fseeko(fp, at, SEEK_SET);
    return fp;
}

// Stereo 16-bit samples of a WAV file written by the headless device.
struct Wav {
    std::vector<int16_t> samples; // interleaved L, R
    size_t Frames() const { return samples.size() / 2; }
    int16_t Left(size_t frame) const { return samples[frame * 2]; }
};

inline bool ReadWav(const std::string& path, Wav* wav) {
    kit::Bytes b;
    if (!kit::ReadFileBytes(path, &b) || b.size() < 44 || memcmp(b.data(), "RIFF", 4) != 0 ||
        memcmp(b.data() + 36, "data", 4) != 0) {
        return false;
    }
    uint32_t n = kit::GetU32(b, 40);
    if (n > b.size() - 44 || kit::GetU32(b, 24) != uint32_t(kRate) || kit::GetU16(b, 22) != 2) {
        return false;
    }
    wav->samples.resize(n / 2);
    if (!wav->samples.empty()) {
        memcpy(wav->samples.data(), b.data() + 44, n / 2 * 2);
    }
    return true;
}

inline size_t FrameAt(uint32_t ms) {
    return size_t(uint64_t(ms) * kRate / 1000);
}

// RMS of the left channel over [from, to) frames.
inline double Rms(const Wav& w, size_t from, size_t to) {
    double sum = 0;
    to = std::min(to, w.Frames());
    for (size_t i = from; i < to; ++i) {
        sum += double(w.Left(i)) * w.Left(i);
    }
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// Amplitude of one frequency in the left channel over [from, to) (Goertzel).
inline double Tone(const Wav& w, size_t from, size_t to, double freq) {
    to = std::min(to, w.Frames());
    double k = 2 * std::cos(2 * M_PI * freq / kRate), s1 = 0, s2 = 0;
    for (size_t i = from; i < to; ++i) {
        double s = w.Left(i) + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return to > from ? 2 * std::sqrt(std::max(power, 0.0)) / double(to - from) : 0;
}

inline int MaxAbs(const Wav& w, size_t from, size_t to) {
    int m = 0;
    to = std::min(to, w.Frames());
    for (size_t i = from; i < to; ++i) {
        m = std::max(m, std::abs(int(w.samples[2 * i])) + 0);
    }
    return m;
}

} // namespace sndtest
