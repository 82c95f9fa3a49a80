// The glyph area's FreeType half: opening faces at a cell size, rendering
// characters into coverage bitmaps, and the caches of faces, sizes, glyphs
// and name lookups.
#include "platform/plat_glyph.h"
#include "platform/plat_cp932.h"
#include "platform/plat_glyph_impl.h"
#include "platform/plat_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SIZES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <unordered_map>

namespace {

constexpr size_t kDefaultGlyphCacheBytes = 4u << 20;
// What one cached glyph costs beyond its bitmap: the entry, its list node
// and its map node, roughly.
constexpr size_t kGlyphEntryOverhead = 128;
constexpr int kMaxOpenFaces = 8;
constexpr int kMaxOpenSizes = 32;
constexpr size_t kMaxNameLookups = 256;
// Face ids go into the glyph key in 16 bits.
constexpr size_t kMaxFaceFiles = 0xFFFF;
// A bitmap side larger than this means a broken face; nothing is rendered.
constexpr unsigned kMaxBitmapSide = 8 * kPlatMaxCell;
constexpr int kMaxCode = 0xFFFF;
// The character whose advance fills a cell's width.
constexpr FT_ULong kWidthReference = 'A';

// A face file ever found; its id is its index + 1 and is never reused.
struct FaceRecord {
    std::string file;
    int index = 0;
    std::string name; // as the font list names it, code page 932
    FT_Face face = nullptr;
    int failed = 0; // FreeType could not open it
    uint64_t lastUse = 0;
};

struct SizeRecord {
    int faceId = 0;
    int cellW = 0;
    int cellH = 0;
    FT_Size size = nullptr;
    int ascent = 0;
    int descent = 0;
    uint64_t lastUse = 0;
};

struct GlyphEntry {
    uint64_t key = 0;
    PlatGlyph glyph;
    size_t cost = 0;
};

// What a name lookup found: a face id, and whether it was a stand-in.
struct NameLookup {
    int faceId = 0;
    int fallback = 0;
};

struct GlyphState {
    FT_Library library = nullptr;
    int libraryFailed = 0;
    std::vector<FaceRecord> faces;
    std::vector<SizeRecord> sizes;
    std::unordered_map<std::string, NameLookup> names;
    std::list<GlyphEntry> lru; // most recently used first
    std::unordered_map<uint64_t, std::list<GlyphEntry>::iterator> glyphs;
    size_t glyphBytes = 0;
    size_t glyphLimit = kDefaultGlyphCacheBytes;
    uint64_t clock = 0;
    uint64_t hits = 0;
    uint64_t misses = 0;

    ~GlyphState() {
        CloseAll();
        if (library) {
            FT_Done_FreeType(library);
        }
    }
    void CloseAll() {
        for (SizeRecord& s : sizes) {
            FT_Done_Size(s.size);
        }
        sizes.clear();
        for (FaceRecord& f : faces) {
            if (f.face) {
                FT_Done_Face(f.face);
            }
            f.face = nullptr;
        }
    }
};

GlyphState gGlyph;

FT_Library GetLibrary() {
    if (!gGlyph.library && !gGlyph.libraryFailed && FT_Init_FreeType(&gGlyph.library) != 0) {
        gGlyph.library = nullptr;
        gGlyph.libraryFailed = 1;
    }
    return gGlyph.library;
}

// The id of a face file, adding it to the records when new; 0 when the
// records are full.
int RecordFaceFile(const GlyphFaceFile& file) {
    for (size_t i = 0; i < gGlyph.faces.size(); ++i) {
        if (gGlyph.faces[i].file == file.file && gGlyph.faces[i].index == file.index) {
            return int(i + 1);
        }
    }
    if (gGlyph.faces.size() >= kMaxFaceFiles) {
        return 0;
    }
    FaceRecord record;
    record.file = file.file;
    record.index = file.index;
    record.name = file.name;
    gGlyph.faces.push_back(record);
    return int(gGlyph.faces.size());
}

void CloseFace(FaceRecord& record, int faceId) {
    for (size_t i = 0; i < gGlyph.sizes.size();) {
        if (gGlyph.sizes[i].faceId == faceId) {
            FT_Done_Size(gGlyph.sizes[i].size);
            gGlyph.sizes.erase(gGlyph.sizes.begin() + long(i));
        } else {
            ++i;
        }
    }
    FT_Done_Face(record.face);
    record.face = nullptr;
}

// The open FreeType face of an id, opening it (and closing the least recently
// used one beyond kMaxOpenFaces); NULL when it cannot be opened.
FT_Face GetFace(int faceId) {
    if (faceId < 1 || size_t(faceId) > gGlyph.faces.size()) {
        return nullptr;
    }
    FaceRecord& record = gGlyph.faces[size_t(faceId - 1)];
    record.lastUse = ++gGlyph.clock;
    if (record.face || record.failed) {
        return record.face;
    }
    FT_Library library = GetLibrary();
    if (!library) {
        return nullptr;
    }
    int open = 0;
    FaceRecord* oldest = nullptr;
    int oldestId = 0;
    for (size_t i = 0; i < gGlyph.faces.size(); ++i) {
        FaceRecord& f = gGlyph.faces[i];
        if (!f.face) {
            continue;
        }
        ++open;
        if (!oldest || f.lastUse < oldest->lastUse) {
            oldest = &f;
            oldestId = int(i + 1);
        }
    }
    if (open >= kMaxOpenFaces && oldest) {
        CloseFace(*oldest, oldestId);
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, record.file.c_str(), record.index, &face) != 0 || !face ||
        !FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        if (face) {
            FT_Done_Face(face);
        }
        record.failed = 1;
        return nullptr;
    }
    record.face = face;
    return face;
}

// Sizes the face for cells of cellW x cellH: the em height makes the face's
// ascent plus descent equal the cell height, and the em width makes the
// advance of kWidthReference equal the cell width (half an em when the face
// lacks it). Ascent and descent are the OS/2 table's typographic ones, else
// the horizontal header's: in Japanese faces they span the ideographic em
// box, so a full-width character fills two cells by one cell height, as it
// does in the Windows faces the game's text was laid out for (whose Windows
// ascent plus descent is the em). The Windows values of Linux faces often
// add room (IPAGothic: 2203 units for a 2048 em), which would shrink the
// text and squash it vertically. Fills the rounded ascent and descent; 1 on
// success.
int RequestCellSize(FT_Face face, int cellW, int cellH, int* ascent, int* descent) {
    double faceAscent = face->ascender;
    double faceDescent = -double(face->descender);
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->sTypoAscender > 0 && os2->sTypoDescender <= 0 &&
        os2->sTypoAscender - os2->sTypoDescender > 0) {
        faceAscent = os2->sTypoAscender;
        faceDescent = -double(os2->sTypoDescender);
    }
    double faceHeight = faceAscent + faceDescent;
    if (faceAscent <= 0 || faceDescent < 0 || faceHeight <= 0) {
        // No usable values: an em with the baseline at seven eighths.
        faceAscent = face->units_per_EM * 0.875;
        faceHeight = face->units_per_EM;
    }
    double widthUnits = face->units_per_EM / 2.0;
    FT_UInt index = FT_Get_Char_Index(face, kWidthReference);
    FT_Fixed advance = 0;
    if (index && FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &advance) == 0 && advance > 0) {
        widthUnits = double(advance);
    }
    double upem = face->units_per_EM;
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.width = FT_Long(std::lround(cellW * 64.0 * upem / widthUnits));
    request.height = FT_Long(std::lround(cellH * 64.0 * upem / faceHeight));
    request.width = std::max<FT_Long>(request.width, 1);
    request.height = std::max<FT_Long>(request.height, 1);
    if (FT_Request_Size(face, &request) != 0) {
        return 0;
    }
    *ascent = int(std::lround(cellH * faceAscent / faceHeight));
    *ascent = std::clamp(*ascent, 0, cellH);
    *descent = cellH - *ascent;
    return 1;
}

// The open size of a face at a cell size, opening it when needed (and closing
// the least recently used one beyond kMaxOpenSizes); NULL on failure. The
// size is made the face's active one.
SizeRecord* GetSize(int faceId, int cellW, int cellH) {
    FT_Face face = GetFace(faceId);
    if (!face) {
        return nullptr;
    }
    for (SizeRecord& s : gGlyph.sizes) {
        if (s.faceId == faceId && s.cellW == cellW && s.cellH == cellH) {
            s.lastUse = ++gGlyph.clock;
            if (FT_Activate_Size(s.size) != 0) {
                return nullptr;
            }
            return &s;
        }
    }
    if (gGlyph.sizes.size() >= size_t(kMaxOpenSizes)) {
        auto oldest = std::min_element(
            gGlyph.sizes.begin(), gGlyph.sizes.end(),
            [](const SizeRecord& a, const SizeRecord& b) { return a.lastUse < b.lastUse; });
        FT_Done_Size(oldest->size);
        gGlyph.sizes.erase(oldest);
    }
    SizeRecord record;
    record.faceId = faceId;
    record.cellW = cellW;
    record.cellH = cellH;
    record.lastUse = ++gGlyph.clock;
    if (FT_New_Size(face, &record.size) != 0) {
        return nullptr;
    }
    if (FT_Activate_Size(record.size) != 0 ||
        !RequestCellSize(face, cellW, cellH, &record.ascent, &record.descent)) {
        FT_Done_Size(record.size);
        return nullptr;
    }
    gGlyph.sizes.push_back(record);
    return &gGlyph.sizes.back();
}

// The face to use for a code page 932 name, looked up through fontconfig and
// remembered.
NameLookup LookUpName(const char* name) {
    std::string key = name ? name : "";
    auto it = gGlyph.names.find(key);
    if (it != gGlyph.names.end()) {
        return it->second;
    }
    NameLookup lookup;
    GlyphFaceFile file;
    if (!key.empty() && FindGlyphFaceFile(PlatCp932ToUtf8(key.c_str()), &file)) {
        lookup.faceId = RecordFaceFile(file);
    }
    if (!lookup.faceId || !GetFace(lookup.faceId)) {
        lookup.fallback = 1;
        lookup.faceId = 0;
        if (FindGlyphFaceFile(kPlatFallbackFace, &file)) {
            lookup.faceId = RecordFaceFile(file);
        }
        if ((!lookup.faceId || !GetFace(lookup.faceId)) && FindJapaneseFaceFile(&file)) {
            lookup.faceId = RecordFaceFile(file);
        }
        if (lookup.faceId && !GetFace(lookup.faceId)) {
            lookup.faceId = 0;
        }
    }
    if (gGlyph.names.size() >= kMaxNameLookups) {
        gGlyph.names.clear();
    }
    gGlyph.names.emplace(key, lookup);
    return lookup;
}

int ValidCell(int cell) {
    return cell >= kPlatMinCell && cell <= kPlatMaxCell;
}

uint64_t GlyphKey(const PlatGlyphFont& font, uint32_t code, PlatGlyphMode mode) {
    return (uint64_t(font.faceId) << 40) | (uint64_t(font.cellW) << 30) |
           (uint64_t(font.cellH) << 20) | (uint64_t(code) << 4) | uint64_t(mode);
}

// Copies the rendered bitmap into glyph, levels 0..64 (gray) or 0/1 (mono),
// trimmed to the smallest box holding every nonzero level.
int TakeBitmap(const FT_Bitmap& bitmap, int left, int top, PlatGlyphMode mode, PlatGlyph* glyph) {
    if (bitmap.width > kMaxBitmapSide || bitmap.rows > kMaxBitmapSide) {
        return 0;
    }
    int w = int(bitmap.width);
    int h = int(bitmap.rows);
    int rowBytes = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
    int mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        return 0;
    }
    if (w > 0 && h > 0 && (!bitmap.buffer || rowBytes < (mono ? (w + 7) / 8 : w))) {
        return 0;
    }
    int grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 1;
    std::vector<uint8_t> levels(size_t(w) * size_t(h));
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y) {
        // A negative pitch means the rows are stored bottom up.
        const unsigned char* row = bitmap.pitch < 0
                                       ? bitmap.buffer + size_t(h - 1 - y) * size_t(rowBytes)
                                       : bitmap.buffer + size_t(y) * size_t(rowBytes);
        for (int x = 0; x < w; ++x) {
            int v;
            if (mono) {
                v = (row[x >> 3] >> (7 - (x & 7))) & 1;
            } else if (mode == PLAT_GLYPH_MONO) {
                v = row[x] ? 1 : 0;
            } else {
                v = (row[x] * kPlatGlyphFullLevel + grays / 2) / grays;
            }
            levels[size_t(y) * size_t(w) + size_t(x)] = uint8_t(v);
            if (v) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0) {
        glyph->width = glyph->height = glyph->pitch = 0;
        glyph->originX = left;
        glyph->originY = top;
        glyph->bits.clear();
        return 1;
    }
    glyph->width = maxX - minX + 1;
    glyph->height = maxY - minY + 1;
    glyph->pitch = (glyph->width + 3) & ~3;
    glyph->originX = left + minX;
    glyph->originY = top - minY;
    glyph->bits.assign(size_t(glyph->pitch) * size_t(glyph->height), 0);
    for (int y = 0; y < glyph->height; ++y) {
        memcpy(&glyph->bits[size_t(y) * size_t(glyph->pitch)],
               &levels[size_t(y + minY) * size_t(w) + size_t(minX)], size_t(glyph->width));
    }
    return 1;
}

int RenderGlyph(const PlatGlyphFont& font, uint32_t code, PlatGlyphMode mode, PlatGlyph* glyph) {
    SizeRecord* size = GetSize(font.faceId, font.cellW, font.cellH);
    if (!size) {
        return 0;
    }
    FT_Face face = GetFace(font.faceId);
    uint32_t unicode = PlatCp932ToUnicode(code);
    FT_UInt index = unicode ? FT_Get_Char_Index(face, unicode) : 0;
    FT_Int32 flags =
        FT_LOAD_NO_BITMAP | (mode == PLAT_GLYPH_MONO ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, index, flags) != 0) {
        return 0;
    }
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, mode == PLAT_GLYPH_MONO ? FT_RENDER_MODE_MONO
                                                      : FT_RENDER_MODE_NORMAL) != 0) {
        return 0;
    }
    if (!TakeBitmap(slot->bitmap, slot->bitmap_left, slot->bitmap_top, mode, glyph)) {
        return 0;
    }
    glyph->advance = int((slot->advance.x + 32) >> 6);
    return 1;
}

void EvictGlyphsBeyond(size_t limit) {
    while (gGlyph.glyphBytes > limit && !gGlyph.lru.empty()) {
        GlyphEntry& last = gGlyph.lru.back();
        gGlyph.glyphBytes -= last.cost;
        gGlyph.glyphs.erase(last.key);
        gGlyph.lru.pop_back();
    }
}

} // namespace

int PlatOpenGlyphFont(const char* name, int cellW, int cellH, PlatGlyphFont* font) {
    *font = PlatGlyphFont();
    if (!ValidCell(cellW) || !ValidCell(cellH)) {
        return 0;
    }
    NameLookup lookup = LookUpName(name);
    if (!lookup.faceId) {
        return 0;
    }
    SizeRecord* size = GetSize(lookup.faceId, cellW, cellH);
    if (!size) {
        return 0;
    }
    font->faceId = lookup.faceId;
    font->cellW = cellW;
    font->cellH = cellH;
    font->ascent = size->ascent;
    font->descent = size->descent;
    font->fallback = lookup.fallback;
    font->name = gGlyph.faces[size_t(lookup.faceId - 1)].name;
    return 1;
}

int PlatGetGlyph(const PlatGlyphFont& font, uint32_t code, PlatGlyphMode mode, PlatGlyph* glyph) {
    *glyph = PlatGlyph();
    if (font.faceId < 1 || size_t(font.faceId) > gGlyph.faces.size() || !ValidCell(font.cellW) ||
        !ValidCell(font.cellH) || code > uint32_t(kMaxCode) ||
        (mode != PLAT_GLYPH_GRAY && mode != PLAT_GLYPH_MONO)) {
        return 0;
    }
    uint64_t key = GlyphKey(font, code, mode);
    auto it = gGlyph.glyphs.find(key);
    if (it != gGlyph.glyphs.end()) {
        gGlyph.lru.splice(gGlyph.lru.begin(), gGlyph.lru, it->second);
        *glyph = it->second->glyph;
        ++gGlyph.hits;
        return 1;
    }
    ++gGlyph.misses;
    if (!RenderGlyph(font, code, mode, glyph)) {
        return 0;
    }
    size_t cost = glyph->bits.size() + kGlyphEntryOverhead;
    if (cost <= gGlyph.glyphLimit) {
        EvictGlyphsBeyond(gGlyph.glyphLimit - cost);
        gGlyph.lru.push_front(GlyphEntry{key, *glyph, cost});
        gGlyph.glyphs.emplace(key, gGlyph.lru.begin());
        gGlyph.glyphBytes += cost;
    }
    return 1;
}

PlatGlyphCacheStats PlatGetGlyphCacheStats() {
    PlatGlyphCacheStats stats;
    stats.hits = gGlyph.hits;
    stats.misses = gGlyph.misses;
    stats.bytes = gGlyph.glyphBytes;
    stats.glyphs = gGlyph.glyphs.size();
    for (const FaceRecord& f : gGlyph.faces) {
        stats.openFaces += f.face ? 1 : 0;
    }
    stats.openSizes = int(gGlyph.sizes.size());
    return stats;
}

size_t PlatSetGlyphCacheLimit(size_t bytes) {
    size_t old = gGlyph.glyphLimit;
    gGlyph.glyphLimit = bytes;
    EvictGlyphsBeyond(bytes);
    return old;
}

void PlatClearGlyphCaches() {
    gGlyph.lru.clear();
    gGlyph.glyphs.clear();
    gGlyph.glyphBytes = 0;
    gGlyph.hits = 0;
    gGlyph.misses = 0;
    gGlyph.names.clear();
    gGlyph.CloseAll();
    for (FaceRecord& f : gGlyph.faces) {
        f.failed = 0;
    }
}
