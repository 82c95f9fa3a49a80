// Random settings stores, for round-trip tests and as fuzz seeds: REGEDIT4
// texts with values of every kind the store reads, values of types it does
// not read, comments, blank lines, LF and CR LF line ends, hex values that go
// on over several lines, continued lines left dangling (at the end of a
// section or of the file, or before a blank line), continued lines that take
// the next line into a damaged value, and damaged lines; together with what a
// reader must find in them.
#pragma once
#include "kit/reg.h"

#include <random>
#include <string>
#include <vector>

namespace kit {

// One logical line of a random store, as a reader must see it.
struct RegSampleLine {
    std::string raw;     // its bytes: one or more lines with their line ends
                         // (the last line of the text may have none)
    std::string section; // the section it is in ("" before the first one)
    bool isSection = false;
    bool isValue = false; // a value the store reads: hex, hex(n), dword or a string
    std::string name;     // the value's name (isValue)
    Bytes bytes;          // the value's bytes; a string's text and a NUL
};

struct RegSample {
    std::string text;                  // the whole file
    std::vector<std::string> sections; // section names in file order, each once
    std::vector<RegSampleLine> lines;  // the text, line by line
};

// The sections a random store may hold besides kRegSection (the store key of
// maker "Vorn" and product "tessivon"): "Vorn" "other" and "Other" "thing".
struct RegSampleKey {
    const char* maker;
    const char* product;
};
const std::vector<RegSampleKey>& ListSampleKeys();
// "HKEY_CURRENT_USER\software\<maker>\<product>".
std::string SampleSectionName(const RegSampleKey& key);

// The names of the values in random stores: every setting and a few others
// (a quote, a backslash, a bracket, an '=', double-byte text). Random stores
// spell them in any ASCII case.
const std::vector<std::string>& ListSampleValueNames();

// A random store holding the section kRegSection and maybe the others.
RegSample MakeRandomRegSample(std::mt19937& rng);

// The value a reader finds in a section (section and value names compare
// ignoring ASCII case): the last one of that name; nullptr when there is none.
const RegSampleLine* FindSampleValue(const RegSample& sample, const std::string& section,
                                     const std::string& name);

} // namespace kit
