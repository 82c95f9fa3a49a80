// tessivon-kit list, extract, info and png: a game's data looked at from
// outside. Archives are listed by the kit's own reader; images are read and
// decoded by the engine's readers, as the game would read them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "gfx/qip.h"
#include "kit/kit.h"
#include "kit/png.h"
#include "kit_tool.h"
#include "base/cfg.h"
#include "base/base_blocks.h"
#include "platform/plat_file.h"

namespace {

// The largest picture the tool decodes (the readers bound the rest).
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;
// The grey level a set bit gets in the PNG; a clear bit is 0 and every pixel is opaque.
constexpr uint8_t kBitOn = 255;

// Only the ASCII letters of text are lowered; suffix is compared as given, so callers pass it in
// lower case.
bool EndsWithIgnoreCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) {
        return false;
    }
    for (size_t i = 0; i < suffix.size(); i++) {
        char c = text[text.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != suffix[i]) {
            return false;
        }
    }
    return true;
}

// Points the engine's archive lookup at the archive file: its folder becomes
// the install folder, and *archive its name. Empty path: a loose file.
bool UseArchive(const std::string& path, std::string* archive) {
    // An empty path leaves the install settings untouched.
    archive->clear();
    if (path.empty()) {
        return true;
    }
    size_t slash = path.find_last_of('/');
    std::string dir = ".";
    *archive = path;
    if (slash != std::string::npos) {
        // "data/chip.arc" gives folder "data" and name "chip.arc", "/chip.arc" gives folder "/",
        // and "chip.arc" with no slash keeps folder ".".
        dir = slash == 0 ? std::string(1, '/') : path.substr(0, slash);
        *archive = path.substr(slash + 1);
    }
    // The folder must fit with its terminator; on refusal the settings are left as they were.
    if (dir.size() >= sizeof gSettings.InstallDir) {
        return false;
    }
    gSettings.InstallType = 1;
    snprintf(gSettings.InstallDir, sizeof gSettings.InstallDir, "%s", dir.c_str());
    return true;
}

struct InspectArgs {
    std::string arc;
    std::vector<std::string> files;
    // Image numbers start at 1, as the engine's readers count them.
    uint32_t image = 1;
    bool mask = false;
};

std::string ParseInspectArgs(const std::vector<std::string>& args, bool allowImage,
                             InspectArgs* parsed) {
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& arg = args[i];
        bool hasValue = i + 1 < args.size();
        // An option in last place has no value and falls through to "unknown or incomplete
        // option".
        if (arg == "--arc" && hasValue) {
            parsed->arc = args[++i];
        } else if (allowImage && arg == "--image" && hasValue) {
            long long image;
            if (!ParseInt(args[++i], &image) || image < 1 || image > 65535) {
                return "--image takes 1 to 65535";
            }
            parsed->image = static_cast<uint32_t>(image);
        } else if (allowImage && arg == "--mask") {
            parsed->mask = true;
        } else if (arg.rfind("--", 0) == 0) {
            return "unknown or incomplete option " + arg;
        } else {
            parsed->files.push_back(arg);
        }
    }
    return "";
}

// Reads the arguments of an image command that takes fileCount files
// (filesProblem says which otherwise) and points the archive lookup at its
// --arc archive, *archive "" for a loose file. 0, or the exit code of the
// usage or failure message it printed.
int PrepareInspect(const std::vector<std::string>& args, const char* command, bool allowImage,
                   size_t fileCount, const char* filesProblem, InspectArgs* parsed,
                   std::string* archive) {
    // A parse problem is reported before a wrong file count.
    std::string problem = ParseInspectArgs(args, allowImage, parsed);
    if (problem.empty() && parsed->files.size() != fileCount) {
        problem = filesProblem;
    }
    if (!problem.empty()) {
        return Usage(std::string(command).append(": ").append(problem));
    }
    if (!UseArchive(parsed->arc, archive)) {
        return Fail("archive path too long");
    }
    // The file the engine's readers open (found as they find it), tried
    // here first: one they cannot read is refused in one line with the
    // system's reason, a named pipe, a device or a folder at once. A missing
    // file is left to the command's own line.
    const std::string& input = parsed->arc.empty() ? parsed->files[0] : parsed->arc;
    std::string why;
    FILE* file = PlatOpenRegularFileQuietly(PlatResolvePath(input.c_str()).c_str(), "rb", &why);
    // A missing file (ENOENT) is not refused here, so the command's own "not found" line is
    // printed instead.
    if (file == nullptr && errno != ENOENT) {
        return Fail("cannot read " + input + ": " + why);
    }
    if (file != nullptr) {
        std::fclose(file);
    }
    return 0;
}

// Decodes a bit mask through the engine's header and bitmap readers and writes it as a grey PNG.
int WriteBitMaskPng(const char* archive, const std::string& file, const std::string& out) {
    FilHeader header;
    if (!ReadFilHeader(file.c_str(), archive, &header)) {
        return Fail(file + ": cannot read the bit mask header");
    }
    // Rows are padded to whole bytes: a width of 10 gives 2 bytes per row.
    uint64_t rowBytes = (uint64_t{header.width} + 7) / 8;
    // Bounded before the buffer is allocated, so an oversized header cannot make the tool allocate
    // without limit.
    if (uint64_t{header.width} * header.height > kMaxPixels) {
        return Fail(file + ": too large to decode here");
    }
    kit::Bytes rows(rowBytes * header.height);
    if (!ReadFilBitmap(file.c_str(), archive, rows.data(), rows.size())) {
        return Fail(file + ": damaged bit mask");
    }
    kit::PngImage png;
    png.width = header.width;
    png.height = header.height;
    for (uint32_t y = 0; y < header.height; y++) {
        for (uint32_t x = 0; x < header.width; x++) {
            // Bits run from the high bit down: x = 9 is byte 1, mask 0x80 >> 1 = 0x40.
            bool on = rows[y * rowBytes + x / 8] & (0x80 >> (x % 8));
            uint8_t v = on ? kBitOn : 0;
            png.rgba.insert(png.rgba.end(), {v, v, v, 255});
        }
    }
    return WritePngOutput(out, png);
}

// Reads the archive at path and lists its entries. 0, or the exit code of the
// failure message it printed.
int ReadArcEntries(const std::string& path, kit::Bytes* arc,
                   std::vector<kit::ArcListing>* entries) {
    if (int code = ReadInput(path, arc)) {
        return code;
    }
    std::string error;
    if (!kit::ListArc(*arc, entries, &error)) {
        return Fail(path + ": " + error);
    }
    return 0;
}

} // namespace

int RunList(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return Usage("list takes one archive");
    }
    kit::Bytes arc;
    std::vector<kit::ArcListing> entries;
    if (int code = ReadArcEntries(args[0], &arc, &entries)) {
        return code;
    }
    for (const kit::ArcListing& entry : entries) {
        // Prints name (padded to 13), size and offset for each entry, in the order ListArc gives
        // them.
        std::printf("%-13s %10u %10u\n", entry.FullName().c_str(), entry.size, entry.offset);
    }
    return 0;
}

int RunExtract(const std::vector<std::string>& args) {
    if (args.size() != 3) {
        return Usage("extract takes an archive, an entry name and an output file");
    }
    kit::Bytes arc;
    std::vector<kit::ArcListing> entries;
    if (int code = ReadArcEntries(args[0], &arc, &entries)) {
        return code;
    }
    kit::ArcListing entry;
    if (!kit::FindArcListing(entries, args[1], &entry)) {
        return Fail(args[0] + ": no entry " + args[1]);
    }
    // The entry's bytes are cut from the archive read whole, using the offset and size its listing
    // gave.
    kit::Bytes data(arc.begin() + entry.offset, arc.begin() + entry.offset + entry.size);
    return WriteOutput(args[2], data);
}

int RunInfo(const std::vector<std::string>& args) {
    InspectArgs parsed;
    std::string archive;
    if (int code = PrepareInspect(args, "info", false, 1, "takes one file", &parsed, &archive)) {
        return code;
    }
    // A null archive name makes the engine's readers open the file loose.
    const char* arc = archive.empty() ? nullptr : archive.c_str();
    const std::string& file = parsed.files[0];
    // The reader is chosen by extension alone: .fil is a bit mask, .tbl a region table, and
    // anything else is read as an image file.
    if (EndsWithIgnoreCase(file, ".fil")) {
        FilHeader header;
        if (!ReadFilHeader(file.c_str(), arc, &header)) {
            return Fail(file + ": cannot read the bit mask header");
        }
        std::printf("bit mask %ux%u, packed %u\n", header.width, header.height, header.packedSize);
        return 0;
    }
    if (EndsWithIgnoreCase(file, ".tbl")) {
        return InfoTbl(arc, file);
    }
    uint16_t count = GetQipImageCount(arc, file.c_str());
    // A count of 0 covers a missing file, a file that is not an image file and one with no images.
    if (count == 0) {
        return Fail(file + ": not found, not an image file, or no images");
    }
    for (uint32_t n = 1; n <= count; n++) {
        QipEntry entry;
        uint32_t bpp = 0;
        // Images are numbered from 1; a directory that ends early is reported with the first
        // number that could not be read.
        if (!ReadQipEntry(arc, file.c_str(), n, &entry, &bpp)) {
            return Fail(file + ": directory cut at image " + std::to_string(n));
        }
        if (n == 1) {
            // The bit depth is printed once, from the first entry.
            std::printf("%u images, %u bits\n", count, bpp);
        }
        std::printf("%u: %ux%u at %u,%u keyed %u packed %u\n", n, entry.width, entry.height,
                    entry.x, entry.y, entry.keyed, entry.packedSize);
    }
    return 0;
}

int RunPng(const std::vector<std::string>& args) {
    InspectArgs parsed;
    std::string archive;
    if (int code = PrepareInspect(args, "png", true, 2, "takes an image file and an output picture",
                                  &parsed, &archive)) {
        return code;
    }
    const char* arc = archive.empty() ? nullptr : archive.c_str();
    const std::string& file = parsed.files[0];
    const std::string& out = parsed.files[1];
    if (EndsWithIgnoreCase(file, ".fil")) {
        return WriteBitMaskPng(arc, file, out);
    }
    QipEntry entry;
    uint32_t bpp = 0;
    if (!ReadQipEntry(arc, file.c_str(), parsed.image, &entry, &bpp)) {
        return Fail(file + ": no image " + std::to_string(parsed.image));
    }
    // Checked before the decode buffers are allocated.
    uint64_t pixels = uint64_t{entry.width} * entry.height;
    if (pixels > kMaxPixels) {
        return Fail(file + ": too large to decode here");
    }
    kit::PngImage png;
    std::string error;
    if (parsed.mask) {
        if (bpp != 8) {
            return Fail(file + ": --mask needs an 8-bit image");
        }
        // An 8-bit image decodes to one byte per pixel, and that plane is copied three times to
        // give equal red, green and blue planes, so the PNG is grey.
        kit::Bytes values(pixels);
        if (!LoadQipImage8(file.c_str(), arc, &entry, values.data(), values.size(), parsed.image)) {
            return Fail(file + ": damaged image " + std::to_string(parsed.image));
        }
        kit::Bytes planes;
        for (int plane = 0; plane < 3; plane++) {
            planes.insert(planes.end(), values.begin(), values.end());
        }
        png = kit::MakePngFromPlanes(entry.width, entry.height, planes.data());
    } else {
        // A 24-bit image decodes into three planes of width × height bytes each, e.g. 800 × 600
        // needs 1,440,000 bytes.
        kit::Bytes planes(3 * pixels);
        if (!LoadQipImage(file.c_str(), arc, &entry, planes.data(), planes.size(), parsed.image)) {
            return Fail(file + ": damaged image " + std::to_string(parsed.image));
        }
        png = kit::MakePngFromPlanes(entry.width, entry.height, planes.data());
    }
    return WritePngOutput(out, png);
}
