// .ARC archive writer.
#include "kit/arc.h"

#include <algorithm>

namespace kit {

namespace {

constexpr uint8_t kGapFill = 0xCC;

// The byte is read as a signed char, so bytes 0x80 and up compare below every ASCII byte; only a
// to z are folded to upper case.
int FoldArcChar(unsigned char c) {
    int value = static_cast<signed char>(c);
    if (value >= 'a' && value <= 'z') {
        value -= 'a' - 'A';
    }
    return value;
}

// Writes exactly width bytes: longer text is cut, shorter text is padded with zeros, and text of
// exactly width bytes leaves no NUL.
void PutField(Bytes& out, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; i++) {
        out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
}

void PutGap(Bytes& out, uint32_t gap) {
    out.insert(out.end(), gap, kGapFill);
}

// Overwrites four bytes at pos in place, least significant first; pos + 4 must not pass the
// buffer's end.
void SetU32(Bytes& out, size_t pos, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        out[pos + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// entryFieldPos and dataPos are pushed row by row in the order of order, so one row index names
// the same entry in all three.
struct TablePlan {
    std::vector<const ArcEntrySource*> order; // entries in table order
    size_t recordPos = 0;                     // position of the type record
    size_t tablePos = 0;                      // where the table was written
    std::vector<size_t> entryFieldPos;        // per table row: position of its size field
    std::vector<size_t> dataPos;              // per table row: where its bytes went
};

// Each row holds 9 name bytes, a size and an offset, 17 in all. The position of each row's size
// field is kept so the real values can be patched once every block has a place.
void WriteTable(Bytes& out, TablePlan& plan, uint32_t gap) {
    PutGap(out, gap);
    plan.tablePos = out.size();
    for (const ArcEntrySource* entry : plan.order) {
        PutField(out, entry->name, kArcNameField);
        plan.entryFieldPos.push_back(out.size());
        PutU32(out, 0); // size, patched later
        PutU32(out, 0); // offset, patched later
    }
}

// Each entry's data gets its own gap: with gap 2 and two 5-byte entries starting at 100, the data
// lands at 102 and 109.
void WriteData(Bytes& out, TablePlan& plan, uint32_t gap) {
    for (const ArcEntrySource* entry : plan.order) {
        PutGap(out, gap);
        plan.dataPos.push_back(out.size());
        out.insert(out.end(), entry->data.begin(), entry->data.end());
    }
}

} // namespace

// Returns the first folded byte difference, or -1 or 1 when one name runs out first. For example,
// "abc" and "ABC" give 0, and "AB" against "ABC" gives -1.
int CompareArcNames(const std::string& a, const std::string& b) {
    for (size_t i = 0;; i++) {
        bool endA = i >= a.size();
        bool endB = i >= b.size();
        if (endA && endB) {
            return 0;
        }
        if (endA) {
            return -1;
        }
        if (endB) {
            return 1;
        }
        int diff = FoldArcChar(a[i]) - FoldArcChar(b[i]);
        if (diff != 0) {
            return diff;
        }
    }
}

int BuildArc(const std::vector<ArcTypeSource>& types, const ArcOptions& options, Bytes* out,
             std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) {
            *error = message;
        }
        return 0;
    };
    // By default one byte of each field is left for the NUL, so names hold at most 8 bytes and
    // extensions at most 3.
    size_t nameLimit = options.allowLongNames ? kArcNameField : kArcNameField - 1;
    size_t extLimit = options.allowLongNames ? kArcExtField : kArcExtField - 1;
    std::vector<TablePlan> plans(types.size());
    for (size_t t = 0; t < types.size(); t++) {
        const ArcTypeSource& type = types[t];
        if (type.ext.size() > extLimit) {
            return fail("extension '" + type.ext + "' is longer than " + std::to_string(extLimit) +
                        " bytes");
        }
        for (const ArcEntrySource& entry : type.entries) {
            if (entry.name.size() > nameLimit) {
                return fail("entry name '" + entry.name + "' is longer than " +
                            std::to_string(nameLimit) + " bytes");
            }
            plans[t].order.push_back(&entry);
        }
        if (options.sortEntries) {
            std::string suffix = "." + type.ext;
            // Sorting on the name plus ".ext" matters where a name byte is below '.': "A-" sorts
            // before "A" because '-' < '.', though the bare names would order the other way. The
            // stable sort keeps equal names in their given order.
            std::stable_sort(plans[t].order.begin(), plans[t].order.end(),
                             [&](const ArcEntrySource* x, const ArcEntrySource* y) {
                                 return CompareArcNames(x->name + suffix, y->name + suffix) < 0;
                             });
        }
    }

    // out must not be null. Name and extension errors return before this clear, so they leave out
    // untouched.
    Bytes& file = *out;
    file.clear();
    PutU32(file, static_cast<uint32_t>(types.size()));
    for (size_t t = 0; t < types.size(); t++) {
        // Each 12-byte record is the ext field, then entryCount and tableOffset, which stay zero
        // until every position is known.
        plans[t].recordPos = file.size();
        PutField(file, types[t].ext, kArcExtField);
        PutU32(file, 0); // entryCount, patched later
        PutU32(file, 0); // tableOffset, patched later
    }
    switch (options.layout) {
    case ArcLayout::TablesFirst:
        for (TablePlan& plan : plans) {
            WriteTable(file, plan, options.gap);
        }
        for (TablePlan& plan : plans) {
            WriteData(file, plan, options.gap);
        }
        break;
    case ArcLayout::DataFirst:
        for (TablePlan& plan : plans) {
            WriteData(file, plan, options.gap);
        }
        for (TablePlan& plan : plans) {
            WriteTable(file, plan, options.gap);
        }
        break;
    case ArcLayout::Interleaved:
        for (TablePlan& plan : plans) {
            WriteData(file, plan, options.gap);
            WriteTable(file, plan, options.gap);
        }
        break;
    }
    // This is checked after everything is written, so every position cast to 32 bits below fits.
    if (file.size() > UINT32_MAX) {
        return fail("archive larger than 4 GiB");
    }

    for (size_t t = 0; t < types.size(); t++) {
        const ArcTypeSource& type = types[t];
        TablePlan& plan = plans[t];
        // An override is stored as given, in place of the value the layout produced.
        uint32_t count = type.countOverride.value_or(static_cast<uint32_t>(plan.order.size()));
        uint32_t tableOffset =
            type.tableOffsetOverride.value_or(static_cast<uint32_t>(plan.tablePos));
        SetU32(file, plan.recordPos + 4, count);
        SetU32(file, plan.recordPos + 8, tableOffset);
        for (size_t row = 0; row < plan.order.size(); row++) {
            const ArcEntrySource* entry = plan.order[row];
            uint32_t size = entry->sizeOverride.value_or(static_cast<uint32_t>(entry->data.size()));
            uint32_t offset =
                entry->offsetOverride.value_or(static_cast<uint32_t>(plan.dataPos[row]));
            SetU32(file, plan.entryFieldPos[row], size);
            SetU32(file, plan.entryFieldPos[row] + 4, offset);
        }
    }
    // Truncation comes after patching, so the kept records may point past the new end.
    if (options.truncateTo && *options.truncateTo < file.size()) {
        file.resize(*options.truncateTo);
    }
    return 1;
}

Bytes BuildArc(const std::vector<ArcTypeSource>& types) {
    Bytes out;
    // A failure clears out, so an empty result marks a failed build.
    if (!BuildArc(types, ArcOptions{}, &out, nullptr)) {
        out.clear();
    }
    return out;
}

} // namespace kit
