// The settings store on any file, with the round trip the program makes on
// every run: LoadCfg reads the settings, the player changes some, SaveCfg
// writes them back. Then every value written must read back as written,
// every other value (the installer's, unknown ones) must read as before, and
// a second write of the same settings must leave the file as it is.
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "kit/reg.h"
#include "platform/plat_store.h"
#include "platform/plat_text.h"
#include "base/cfg.h"
#include "base/consts.h"
#include "base/base_blocks.h"

namespace {

// What SaveCfg writes: each changeable setting's field.
struct Written {
    const char* name;
    const void* field;
    uint32_t size;
};
std::vector<Written> ListWritten() {
    const Settings& s = gSettings;
    return {{"AutoSkip", &s.AutoSkip, 4},
            {"DisplayMode", &s.DisplayMode, 4},
            {"WndPos", &s.WndPos, 8},
            {"Volume", s.Volume, 16},
            {"Mute", s.Mute, 16},
            {"MsgPos", &s.MsgPos, 8},
            {"MsgSpeed", &s.MsgSpeed, 4},
            {"FontShadow", &s.FontShadow, 4},
            {"EnableJoyPad", &s.EnableJoyPad, 4},
            {"SystemDraw", &s.SystemDraw, 4},
            {"EffectSkip", &s.EffectSkip, 4},
            {"AutoMsg", &s.AutoMsg, 4},
            {"DisableLaugh", &s.DisableLaugh, 4},
            {"TVFrame", &s.TVFrame, 4},
            {"SkipType", &s.SkipType, 4},
            {"UseFilt", &s.UseFilt, 4},
            {"RButtonMode", &s.RButtonMode, 4},
            {"DeactiveSnd", &s.DeactiveSnd, 4}};
}

bool IsSameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? char(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? char(b[i] - 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

// A value as the store gives it: missing, or found with its bytes.
struct Value {
    int found = 0;
    std::string bytes;
    bool operator==(const Value& o) const { return found == o.found && bytes == o.bytes; }
};

Value Query(PlatStoreKey* key, const std::string& name) {
    Value v;
    uint32_t size = 0;
    if (PlatQueryStoreValue(key, name.c_str(), nullptr, &size) != 1) {
        return v;
    }
    std::string buf(size, '\0');
    uint32_t have = size;
    if (PlatQueryStoreValue(key, name.c_str(), buf.data(), &have) != 1 || have != size) {
        fuzz::Die("a value's size changed between two queries");
    }
    v.found = 1;
    v.bytes = buf;
    return v;
}

// The names to compare: every setting, and every quoted name that opens a
// line of the file.
std::vector<std::string> ListNames(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    for (const kit::SettingInfo& s : kit::ListSettings()) {
        names.push_back(s.name);
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t pos = 0; pos < text.size();) {
        size_t eol = text.find('\n', pos);
        size_t end = eol == std::string::npos ? text.size() : eol;
        size_t p = pos;
        while (p < end && (text[p] == ' ' || text[p] == '\t')) {
            p++;
        }
        if (p < end && text[p] == '"') {
            size_t close = text.find('"', p + 1);
            if (close != std::string::npos && close < end && close - p - 1 <= 64) {
                // The store's functions take C strings: a NUL ends the name.
                names.push_back(text.substr(p + 1, close - p - 1).c_str());
            }
        }
        pos = end + 1;
    }
    return names;
}

std::string ReadStore() {
    kit::Bytes bytes;
    if (!kit::ReadFileBytes(fuzz::WorkPath("store.reg"), &bytes)) {
        fuzz::Die("the store cannot be read back");
    }
    return std::string(bytes.begin(), bytes.end());
}

uint32_t HashBytes(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; i++) {
        h = (h ^ data[i]) * 16777619u;
    }
    return h;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TESSIVON_REGISTRY", fuzz::WorkPath("store.reg").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteWorkFile("store.reg", data, size);
    PlatStoreKey* key = PlatOpenStoreKey(CFG_MAKER, CFG_PRODUCT);
    if (key == nullptr) {
        return 0;
    }
    std::vector<std::string> names = ListNames(data, size);
    std::vector<Value> before;
    for (const std::string& name : names) {
        before.push_back(Query(key, name));
    }
    PlatCloseStoreKey(key);

    // The program's run: read, change a few settings, write.
    gSettings = {};
    if (!LoadCfg(CFG_MAKER, CFG_PRODUCT)) {
        fuzz::Die("LoadCfg refused a store that opens");
    }
    uint32_t h = HashBytes(data, size);
    gSettings.AutoSkip = int32_t(h & 1);
    gSettings.MsgSpeed = int32_t(h >> 1 & 3);
    gSettings.WndPos = {int32_t(h >> 3 & 0x3FF), -int32_t(h >> 13 & 0xFF)};
    gSettings.Volume[h >> 21 & 3] = int32_t(h >> 23);
    if (!SaveCfg(CFG_MAKER, CFG_PRODUCT)) {
        fuzz::Die("SaveCfg could not write the store");
    }
    std::string once = ReadStore();

    key = PlatOpenStoreKey(CFG_MAKER, CFG_PRODUCT);
    if (key == nullptr) {
        fuzz::Die("the store written no longer opens");
    }
    std::vector<Written> written = ListWritten();
    for (const Written& w : written) {
        Value got = Query(key, w.name);
        Value want{1, std::string(static_cast<const char*>(w.field), w.size)};
        if (!(got == want)) {
            fprintf(stderr, "setting %s\n", w.name);
            fuzz::Die("a setting written does not read back");
        }
    }
    // The font name reads back whole, also one whose last byte opens a
    // double-byte character (it is stored as the bytes of a string value).
    std::string fontName = gSettings.FontName;
    Value font = Query(key, "FontName");
    if (!(font == Value{1, fontName + '\0'})) {
        fuzz::Die("the font name written does not read back");
    }
    for (size_t i = 0; i < names.size(); i++) {
        bool isWritten = IsSameName(names[i], "FontName");
        for (const Written& w : written) {
            isWritten = isWritten || IsSameName(names[i], w.name);
        }
        if (!isWritten && !(Query(key, names[i]) == before[i])) {
            fprintf(stderr, "value \"%s\"\n", names[i].c_str());
            fuzz::Die("a value the program does not write changed");
        }
    }
    PlatCloseStoreKey(key);

    // The next run writes the same settings: nothing more changes.
    Settings saved = gSettings;
    gSettings = {};
    if (!LoadCfg(CFG_MAKER, CFG_PRODUCT)) {
        fuzz::Die("LoadCfg refused the store it wrote");
    }
    gSettings = saved;
    if (!SaveCfg(CFG_MAKER, CFG_PRODUCT) || ReadStore() != once) {
        fuzz::Die("writing the same settings again changed the store");
    }
    return 0;
}
