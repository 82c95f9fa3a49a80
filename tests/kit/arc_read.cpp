// The kit's own reading of .ARC archives: every type record and entry, each
// checked against the archive's length.
#include "kit/arc.h"

namespace kit {

namespace {

// The NUL-terminated text of a fixed field; false when the field has no NUL.
bool GetField(const Bytes& arc, size_t pos, size_t width, std::string* out) {
    // Clears out first, so on a false result out holds the field's bytes up to width. It reads
    // width bytes from pos without a bounds check, so callers must have checked pos + width
    // against the archive's length.
    out->clear();
    for (size_t i = 0; i < width; i++) {
        if (arc[pos + i] == 0) {
            return true;
        }
        out->push_back(static_cast<char>(arc[pos + i]));
    }
    // All width bytes were non-zero, so the field has no terminator.
    return false;
}

// Upper-cases ASCII letters only; every other byte, including CP932 lead and trail bytes, passes
// through unchanged.
char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

// Returns 1 and the listings in type order, then table order, or 0 with a message at the first bad
// record. Entries already pushed stay in the vector on failure.
int ListArc(const Bytes& arc, std::vector<ArcListing>* entries, std::string* error) {
    entries->clear();
    if (arc.size() < 4) {
        *error = "shorter than its type count";
        return 0;
    }
    uint64_t typeCount = GetU32(arc, 0);
    // The arithmetic is done in 64 bits, so a 32-bit count this large cannot wrap and slip past
    // the check.
    if (4 + typeCount * kArcTypeRecordSize > arc.size()) {
        *error = std::to_string(typeCount) + " type records run past the end";
        return 0;
    }
    for (uint64_t t = 0; t < typeCount; t++) {
        // Type records follow the 4-byte count back to back; record t starts at 4 + t times the
        // record size.
        size_t record = 4 + t * kArcTypeRecordSize;
        std::string ext;
        if (!GetField(arc, record, kArcExtField, &ext)) {
            *error = "type record " + std::to_string(t) + ": extension without its NUL";
            return 0;
        }
        uint64_t count = GetU32(arc, record + 4);
        uint64_t table = GetU32(arc, record + 8);
        // This whole-table check lets the per-entry field reads below skip their own bounds
        // checks.
        if (table + count * kArcEntryRecordSize > arc.size()) {
            *error = "type " + ext + ": table runs past the end";
            return 0;
        }
        for (uint64_t e = 0; e < count; e++) {
            size_t pos = table + e * kArcEntryRecordSize;
            ArcListing listing;
            listing.ext = ext;
            if (!GetField(arc, pos, kArcNameField, &listing.name)) {
                *error = "type " + ext + ", entry " + std::to_string(e) + ": name without its NUL";
                return 0;
            }
            listing.size = GetU32(arc, pos + 9);
            listing.offset = GetU32(arc, pos + 13);
            // The offset is widened before the add, so a 32-bit offset plus size cannot wrap.
            if (uint64_t{listing.offset} + listing.size > arc.size()) {
                *error = listing.FullName() + ": data runs past the end";
                return 0;
            }
            entries->push_back(listing);
        }
    }
    return 1;
}

// The first listing whose FullName matches name, ignoring ASCII case, wins. Later duplicates are
// never seen.
int FindArcListing(const std::vector<ArcListing>& entries, const std::string& name,
                   ArcListing* found) {
    for (const ArcListing& entry : entries) {
        std::string full = entry.FullName();
        // A length mismatch rules the entry out before any bytes are compared.
        if (full.size() != name.size()) {
            continue;
        }
        bool same = true;
        for (size_t i = 0; i < full.size() && same; i++) {
            same = FoldAscii(full[i]) == FoldAscii(name[i]);
        }
        if (same) {
            *found = entry;
            return 1;
        }
    }
    return 0;
}

} // namespace kit
