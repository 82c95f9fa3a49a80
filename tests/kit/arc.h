// Writer of .ARC archives: a count of type records, one 12-byte record per file
// extension, per type a sorted table of 17-byte entries (name, size, absolute
// offset), and the entries' bytes anywhere in the file.
#pragma once
#include "kit/kit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// The sizes of an archive's records and of their name fields (with the NUL).
constexpr size_t kArcTypeRecordSize = 12;
constexpr size_t kArcEntryRecordSize = 17;
constexpr size_t kArcNameField = 9;
constexpr size_t kArcExtField = 4;

struct ArcEntrySource {
    std::string name; // without extension, at most 8 bytes
    Bytes data;
    // Malformed-archive knobs: store these instead of the real values.
    std::optional<uint32_t> sizeOverride = std::nullopt;
    std::optional<uint32_t> offsetOverride = std::nullopt;
};

struct ArcTypeSource {
    std::string ext; // without the dot, at most 3 bytes
    std::vector<ArcEntrySource> entries;
    std::optional<uint32_t> countOverride = std::nullopt; // stored entryCount
    std::optional<uint32_t> tableOffsetOverride =
        std::nullopt; // stored tableOffset (e.g. past the end)
};

enum class ArcLayout {
    TablesFirst, // header, type records, every table, then every entry's data
    DataFirst,   // header, type records, every entry's data, then the tables
    Interleaved, // header, type records, then per type: its data, then its table
};

struct ArcOptions {
    ArcLayout layout = ArcLayout::TablesFirst;
    uint32_t gap = 0;        // filler bytes (0xCC) before every table and every entry's data
    bool sortEntries = true; // false keeps the given order (an unsorted, malformed table)
    bool allowLongNames =
        false; // names of 9 bytes fill the field without a NUL, exts of 4 likewise
    std::optional<size_t> truncateTo; // cut the finished file to this many bytes
};

// Orders two full names ("NAME.ext") as the archive's lookup does: bytes taken as
// signed, a-z folded to A-Z, nothing else changed, a name that ends first is the
// smaller. Result < 0, 0 or > 0.
int CompareArcNames(const std::string& a, const std::string& b);

// Builds the archive. Result 1, or 0 with *error set when a name or ext does not fit
// its field (unless allowLongNames) or the file would exceed 4 GiB.
int BuildArc(const std::vector<ArcTypeSource>& types, const ArcOptions& options, Bytes* out,
             std::string* error);

// Convenience: builds with default options; an empty result on failure.
Bytes BuildArc(const std::vector<ArcTypeSource>& types);

// One entry of an archive as the kit reads it (for listing and extraction).
struct ArcListing {
    std::string ext;  // the type record's extension
    std::string name; // the entry's name without extension
    uint32_t size = 0;
    uint32_t offset = 0;
    std::string FullName() const { return name + "." + ext; }
};

// Reads every type record and entry of an archive, in file order, checking
// each record, table and entry against the archive's length. 1, or 0 with
// *error set when the archive is damaged.
int ListArc(const Bytes& arc, std::vector<ArcListing>* entries, std::string* error);
// Finds the entry whose full name equals name ignoring ASCII case. 1 or 0.
int FindArcListing(const std::vector<ArcListing>& entries, const std::string& name,
                   ArcListing* found);

} // namespace kit
