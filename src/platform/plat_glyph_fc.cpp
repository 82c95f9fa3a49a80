// The glyph area's fontconfig half: finding a face file by family name, the
// last-resort Japanese face, and the list of faces for game text.
#include "platform/plat_glyph.h"
#include "platform/plat_glyph_impl.h"
#include "platform/plat_text.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>

namespace {

// Face names longer than this cannot be kept in the FontName setting.
constexpr size_t kMaxFaceNameBytes = 1023;

// fontconfig's own configuration, loaded once.
int ReadyFontconfig() {
    static const int ready = FcInit() ? 1 : 0;
    return ready;
}

int EqualIgnoringAsciiCase(const std::string& a, const char* b) {
    size_t n = a.size();
    if (strlen(b) != n) {
        return 0;
    }
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y) {
            return 0;
        }
    }
    return 1;
}

int GetInt(FcPattern* p, const char* object, int otherwise) {
    int v;
    return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : otherwise;
}

// How far a style is from regular, upright and normal width (0 is exact).
long StyleDistance(FcPattern* p) {
    long weight = std::labs(long(GetInt(p, FC_WEIGHT, FC_WEIGHT_REGULAR)) - FC_WEIGHT_REGULAR);
    long slant = GetInt(p, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN ? 1 : 0;
    long width = std::labs(long(GetInt(p, FC_WIDTH, FC_WIDTH_NORMAL)) - FC_WIDTH_NORMAL);
    return slant * 100000 + weight * 1000 + width;
}

// The name a face is listed under: its first family name that survives code
// page 932 both ways; empty when none does.
std::string ListedName(FcPattern* p) {
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        const char* utf8 = reinterpret_cast<const char*>(family);
        if (!utf8 || !*utf8 || utf8[0] == '@') {
            continue;
        }
        std::string cp932 = PlatUtf8ToCp932(utf8);
        if (cp932.size() > kMaxFaceNameBytes || PlatCp932ToUtf8(cp932.c_str()) != utf8) {
            continue;
        }
        return cp932;
    }
    return std::string();
}

// File, index and listed name of a pattern; 0 when it has no file.
int ReadFaceFile(FcPattern* p, GlyphFaceFile* out) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !file) {
        return 0;
    }
    out->file = reinterpret_cast<const char*>(file);
    out->index = GetInt(p, FC_INDEX, 0);
    out->name = ListedName(p);
    FcChar8* family = nullptr;
    if (out->name.empty() && FcPatternGetString(p, FC_FAMILY, 0, &family) == FcResultMatch &&
        family) {
        out->name = PlatUtf8ToCp932(reinterpret_cast<const char*>(family));
    }
    return 1;
}

int IsOutline(FcPattern* p) {
    FcBool outline = FcFalse;
    return FcPatternGetBool(p, FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
}

// 1 when fontconfig's spacing counts as fixed or dual width: mono (every
// character one width), dual (half and full width, as Japanese fixed-pitch
// faces are) and charcell. A face without the value is proportional.
int IsFixedOrDualWidth(FcPattern* p) {
    int spacing = GetInt(p, FC_SPACING, FC_PROPORTIONAL);
    return spacing == FC_MONO || spacing == FC_DUAL || spacing == FC_CHARCELL;
}

// Frees what a font listing made: the listed set, the object set and the
// pattern, each when it was made (null ones are skipped).
void FreeFontListing(FcFontSet* set, FcObjectSet* objects, FcPattern* pattern) {
    if (set) {
        FcFontSetDestroy(set);
    }
    if (objects) {
        FcObjectSetDestroy(objects);
    }
    if (pattern) {
        FcPatternDestroy(pattern);
    }
}

} // namespace

int FindGlyphFaceFile(const std::string& familyUtf8, GlyphFaceFile* out) {
    if (!ReadyFontconfig() || familyUtf8.empty()) {
        return 0;
    }
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_OUTLINE, FC_WEIGHT,
                                            FC_SLANT, FC_WIDTH, nullptr);
    int found = 0;
    FcFontSet* set = nullptr;
    if (pattern && objects &&
        FcPatternAddString(pattern, FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(familyUtf8.c_str())) &&
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue)) {
        set = FcFontList(nullptr, pattern, objects);
        long best = LONG_MAX;
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* p = set->fonts[i];
            if (!IsOutline(p)) {
                continue;
            }
            // fontconfig's listing may be looser than an exact name (blanks).
            int named = 0;
            FcChar8* family = nullptr;
            for (int k = 0; !named && FcPatternGetString(p, FC_FAMILY, k, &family) == FcResultMatch;
                 ++k) {
                named = family &&
                        EqualIgnoringAsciiCase(familyUtf8, reinterpret_cast<const char*>(family));
            }
            GlyphFaceFile candidate;
            if (!named || !ReadFaceFile(p, &candidate)) {
                continue;
            }
            long distance = StyleDistance(p);
            // Ties go to the smaller path and index, so the choice does not
            // depend on the order fontconfig lists files in.
            if (!found || distance < best ||
                (distance == best &&
                 (candidate.file < out->file ||
                  (candidate.file == out->file && candidate.index < out->index)))) {
                *out = candidate;
                best = distance;
                found = 1;
            }
        }
    }
    FreeFontListing(set, objects, pattern);
    return found;
}

int FindJapaneseFaceFile(GlyphFaceFile* out) {
    if (!ReadyFontconfig()) {
        return 0;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja:outline=true"));
    if (!pattern) {
        return 0;
    }
    int found = 0;
    if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        if (match) {
            found = IsOutline(match) && ReadFaceFile(match, out);
            FcPatternDestroy(match);
        }
    }
    FcPatternDestroy(pattern);
    return found;
}

namespace {

// The list started by PlatStartFontList, until PlatListFontFaces takes it.
struct FaceListTask {
    std::mutex lock;
    std::future<std::vector<std::string>> started;
};
FaceListTask gFaceListTask;

// The list as fontconfig gives it now.
std::vector<std::string> ListFontFacesNow() {
    std::vector<std::string> names;
    if (!ReadyFontconfig()) {
        return names;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja:outline=true"));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, FC_OUTLINE, nullptr);
    FcFontSet* set = nullptr;
    if (pattern && objects) {
        set = FcFontList(nullptr, pattern, objects);
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* p = set->fonts[i];
            if (!IsOutline(p) || !IsFixedOrDualWidth(p)) {
                continue;
            }
            std::string name = ListedName(p);
            if (!name.empty()) {
                names.push_back(name);
            }
        }
    }
    FreeFontListing(set, objects, pattern);
    // std::string compares as unsigned bytes (char_traits<char>::compare).
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace

void PlatStartFontList() {
    std::lock_guard<std::mutex> g(gFaceListTask.lock);
    if (!gFaceListTask.started.valid()) {
        gFaceListTask.started = std::async(std::launch::async, ListFontFacesNow);
    }
}

void PlatDropFontList() {
    std::future<std::vector<std::string>> started;
    {
        std::lock_guard<std::mutex> g(gFaceListTask.lock);
        started = std::move(gFaceListTask.started);
    }
    if (started.valid()) {
        started.wait();
    }
}

std::vector<std::string> PlatListFontFaces() {
    std::future<std::vector<std::string>> started;
    {
        std::lock_guard<std::mutex> g(gFaceListTask.lock);
        started = std::move(gFaceListTask.started);
    }
    return started.valid() ? started.get() : ListFontFacesNow();
}
