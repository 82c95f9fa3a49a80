// The settings store over random stores made by the kit (values of every
// kind, other types, comments, blank lines, LF and CR LF, continued and
// dangling lines, damaged lines): the reader finds what the kit says is there;
// after values are set and written, every value set reads back, every other
// value and every other line is unchanged, and writing the same again changes
// nothing more.
#include "kit/reg_random.h"
#include "platform/plat_store.h"
#include "plat_test_util.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace {

constexpr int kStores = 1500;

using kit::RegSample;

// What a key holds for each sample name: its bytes, or nullopt.
using ValueMap = std::map<std::string, std::optional<std::string>>;

ValueMap ReadValues(const std::string& path, const kit::RegSampleKey& where,
                    const std::vector<std::string>& names) {
    ValueMap values;
    PlatStoreKey* key = PlatOpenStoreFile(path.c_str(), where.maker, where.product);
    if (!key) {
        return values;
    }
    for (const std::string& name : names) {
        uint32_t size = 0;
        if (PlatQueryStoreValue(key, name.c_str(), nullptr, &size) != 1) {
            values[name] = std::nullopt;
            continue;
        }
        std::string bytes(size, '\0');
        EXPECT_EQ(PlatQueryStoreValue(key, name.c_str(), bytes.data(), &size), 1);
        values[name] = bytes;
    }
    EXPECT_EQ(PlatCloseStoreKey(key), 1); // nothing set: nothing written
    return values;
}

// One value the test sets: binary, or a text (which reads back with a NUL).
struct SetOp {
    std::string name;
    bool text;
    std::string bytes;
};

// Names to set: the sample's names in any case, and names no store holds.
std::string RandomSetName(std::mt19937& rng) {
    const auto& names = kit::ListSampleValueNames();
    static const std::vector<std::string> fresh = {"Brand\\New", "New \"one\"", "\x83\x5c\x8b\x43",
                                                   "tail\\"};
    if (rng() % 4 == 0) {
        return fresh[rng() % fresh.size()];
    }
    std::string name = names[rng() % names.size()];
    for (char& c : name) {
        if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && rng() % 4 == 0) {
            c = char(c ^ 0x20);
        }
    }
    return name;
}

std::vector<SetOp> RandomSets(std::mt19937& rng) {
    std::vector<SetOp> ops;
    int count = int(rng() % 8);
    for (int i = 0; i < count; ++i) {
        SetOp op{RandomSetName(rng), rng() % 3 == 0, ""};
        int length = int(rng() % 20);
        for (int j = 0; j < length; ++j) {
            char c = char(rng() % 256);
            if (op.text && c == '\0') {
                c = 'z'; // a text ends at its NUL
            }
            op.bytes.push_back(c);
        }
        if (op.text && rng() % 4 == 0) {
            op.bytes += "\x82\"\\\n"; // a stray lead byte, a quote, a line feed
        }
        ops.push_back(op);
    }
    return ops;
}

void ApplySets(const std::string& path, const std::vector<SetOp>& ops) {
    PlatStoreKey* key = PlatOpenStoreFile(path.c_str(), "Vorn", "tessivon");
    ASSERT_NE(key, nullptr);
    for (const SetOp& op : ops) {
        if (op.text) {
            PlatSetStoreString(key, op.name.c_str(), op.bytes.c_str());
        } else {
            PlatSetStoreBinary(key, op.name.c_str(), op.bytes.data(), uint32_t(op.bytes.size()));
        }
    }
    ASSERT_EQ(PlatCloseStoreKey(key), 1);
}

size_t SkipLine(const std::string& text, size_t pos) {
    size_t end = text.find('\n', pos);
    return end == std::string::npos ? text.size() : end + 1;
}

// Every line of the sample except the replaced ones is in out, byte for byte
// and in its order (the file's last line may have gained a line end); out
// holds exactly `written` lines more, all inside the store's own section.
void ExpectLinesKept(const RegSample& sample, const std::set<size_t>& replaced, size_t written,
                     const std::string& out) {
    size_t pos = 0;
    size_t extra = 0;
    bool inKey = false;
    for (size_t i = 0; i < sample.lines.size(); ++i) {
        const kit::RegSampleLine& line = sample.lines[i];
        if (replaced.count(i)) {
            continue;
        }
        while (out.compare(pos, line.raw.size(), line.raw) != 0) {
            ASSERT_LT(pos, out.size())
                << "line " << i << " lost: " << testing::PrintToString(line.raw);
            // A line the writer made: only inside the store's section (after
            // its header, before the next one).
            EXPECT_TRUE(inKey) << "a written line outside the section, before line " << i;
            pos = SkipLine(out, pos);
            ++extra;
        }
        pos += line.raw.size();
        if (line.isSection) {
            inKey = kit::EqualsIgnoringAsciiCase(line.section, kit::kRegSection);
        }
        bool ended = !line.raw.empty() && line.raw.back() == '\n';
        if (!ended && pos < out.size()) {
            // The file's last line, ended so that a line could follow it.
            ASSERT_EQ(i + 1, sample.lines.size());
            size_t eol = out.compare(pos, 2, "\r\n") == 0 ? 2
                         : out.compare(pos, 1, "\n") == 0 ? 1
                                                          : 0;
            ASSERT_GT(eol, 0u) << "the last line was changed";
            pos += eol;
        }
    }
    while (pos < out.size()) {
        EXPECT_TRUE(inKey) << "a written line after the last section";
        pos = SkipLine(out, pos);
        ++extra;
    }
    EXPECT_EQ(extra, replaced.size() + written);
}

} // namespace

TEST(StoreRoundTrip, RandomStoresKeepEveryValueAndLine) {
    TempDir dir;
    std::string path = dir / "tessivon.reg";
    std::vector<std::string> names = kit::ListSampleValueNames();
    for (const char* fresh : {"Brand\\New", "New \"one\"", "\x83\x5c\x8b\x43", "tail\\"}) {
        names.push_back(fresh);
    }
    const auto& keys = kit::ListSampleKeys();
    for (int seed = 0; seed < kStores; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng{uint32_t(seed)};
        RegSample sample = kit::MakeRandomRegSample(rng);
        WriteFile(path, sample.text);

        // The reader finds what the sample holds, in every section.
        std::vector<ValueMap> before;
        for (const kit::RegSampleKey& where : keys) {
            std::string section = kit::SampleSectionName(where);
            bool present = false;
            for (const std::string& s : sample.sections) {
                present = present || kit::EqualsIgnoringAsciiCase(s, section);
            }
            ValueMap values = ReadValues(path, where, names);
            ASSERT_EQ(values.empty(), !present) << section << "\n" << sample.text;
            for (const auto& [name, bytes] : values) {
                const kit::RegSampleLine* want = kit::FindSampleValue(sample, section, name);
                ASSERT_EQ(bytes.has_value(), want != nullptr) << section << " " << name << "\n"
                                                              << sample.text;
                if (want) {
                    ASSERT_EQ(*bytes, std::string(want->bytes.begin(), want->bytes.end()))
                        << section << " " << name << "\n"
                        << sample.text;
                }
            }
            before.push_back(values);
        }

        // Set values and write.
        std::vector<SetOp> ops = RandomSets(rng);
        ApplySets(path, ops);
        std::string written = ReadFile(path);
        if (ops.empty()) {
            ASSERT_EQ(written, sample.text);
        }

        // Every value set reads back (the last one set of a name).
        std::map<std::string, std::string> set; // by upper-case name
        std::map<std::string, std::string> setNames;
        for (const SetOp& op : ops) {
            std::string upper = op.name;
            for (char& c : upper) {
                if (c >= 'a' && c <= 'z') {
                    c = char(c - 32);
                }
            }
            std::string bytes = op.bytes;
            if (op.text) {
                bytes = std::string(bytes.c_str()) + '\0';
            }
            set[upper] = bytes;
            setNames[upper] = op.name;
        }
        for (size_t k = 0; k < keys.size(); ++k) {
            bool isKey = k == 0;
            ValueMap after = ReadValues(path, keys[k], names);
            ASSERT_EQ(after.size(), before[k].size());
            for (const auto& [name, bytes] : after) {
                std::string upper = name;
                for (char& c : upper) {
                    if (c >= 'a' && c <= 'z') {
                        c = char(c - 32);
                    }
                }
                if (isKey && set.count(upper)) {
                    ASSERT_TRUE(bytes.has_value()) << name << "\n" << written;
                    EXPECT_EQ(*bytes, set[upper]) << name << "\n" << written;
                } else {
                    EXPECT_EQ(bytes, before[k].at(name)) << name << "\n" << written;
                }
            }
        }

        // Every other line is as it was: the lines replaced are the values
        // found for the names set; the names without one gained a line each.
        std::set<size_t> replaced;
        size_t added = 0;
        for (const auto& [upper, name] : setNames) {
            const kit::RegSampleLine* found = kit::FindSampleValue(sample, kit::kRegSection, name);
            if (found) {
                replaced.insert(size_t(found - sample.lines.data()));
            } else {
                ++added;
            }
        }
        ExpectLinesKept(sample, replaced, added, written);

        // Writing the same again changes nothing.
        ApplySets(path, ops);
        ASSERT_EQ(ReadFile(path), written);
        if (HasFailure()) {
            break;
        }
    }
}
