// fuzz_seeds SEEDS_DIR DICT_DIR GAME_DIR: writes the game's archives that the
// targets use (GAME_DIR), the seed corpus of every fuzz target
// (SEEDS_DIR/<target>/...) and the generated dictionaries (DICT_DIR). Every
// seed is a small, valid example of its format made by the test kit, except
// the game saves, which the engine's own SaveGame writes from a game run on
// the headless backend over the same archives the targets use.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/errtext.h"
#include "game/saveload.h"
#include "game/savegame.h"
#include "game/screens.h"
#include "game/sysmenu.h"
#include "game/yesno.h"
#include "game/sysfile.h"
#include "base/lzss.h"
#include "gfx/thumb.h"
#include "harness.h"
#include "kit/anm.h"
#include "kit/arc.h"
#include "kit/cp932.h"
#include "kit/draw.h"
#include "kit/fx.h"
#include "kit/movie.h"
#include "kit/ogg.h"
#include "kit/qip.h"
#include "kit/reg.h"
#include "kit/scene_images.h"
#include "kit/script_asm.h"
#include "kit/script_ops.h"
#include "game/redraw.h"
#include "script/script.h"
#include "base/vars.h"
#include "game/game_blocks.h"

namespace {

// Absolute root of the seed corpus. main sets it before any seed is written, because StartGame
// moves the current directory into the work folder and a relative path would then point there.
std::string gSeeds;
// Absolute folder the generated dictionaries go into; only script.dict is written to it.
std::string gDicts;
// Seeds written so far, counted by Put and printed when main ends.
int gCount = 0;

// Writes one seed as gSeeds/target/name, making the target's folder first. A failed write aborts
// the whole run, so a corpus never comes out silently incomplete; gCount goes up only after a
// write succeeded.
void Put(const std::string& target, const std::string& name, const kit::Bytes& data) {
    std::string dir = gSeeds + "/" + target;
    std::filesystem::create_directories(dir);
    if (!kit::WriteFileBytes(dir + "/" + name, data)) {
        fuzz::Die(("cannot write seed " + target + "/" + name).c_str());
    }
    gCount++;
}

// Text seeds are stored byte for byte, with no line-end or encoding change, so CP932 text and CRLF
// lines reach the file as given.
void PutText(const std::string& target, const std::string& name, const std::string& text) {
    Put(target, name, kit::ToBytes(text));
}

// libFuzzer's longest dictionary entry.
constexpr size_t kMaxDictEntry = 64;

// A dictionary entry: the bytes as a quoted string with \xHH escapes.
std::string FormatDictEntry(const kit::Bytes& bytes) {
    // Printable ASCII other than the quote and backslash is kept as is; every other byte becomes
    // an upper-case \xHH escape. For example, {0x41, 0x00, 0x22} gives "A\x00\x22". hex holds the
    // five bytes of one escape and its terminating NUL.
    std::string out = "\"";
    char hex[8];
    for (uint8_t b : bytes) {
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            out.push_back(char(b));
        } else {
            snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out + "\"";
}

// A Mersenne Twister with a fixed seed gives the same bytes on every run, so the corpus is
// reproducible; each byte is the low 8 bits of one 32-bit draw.
kit::Bytes MakeRandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    kit::Bytes out(n);
    for (uint8_t& b : out) {
        b = uint8_t(rng());
    }
    return out;
}

// An empty result from kit::BuildQip is taken as a failed build and aborts, so no empty file ever
// ends up in the qip corpus.
kit::Bytes BuildQipSeed(const std::vector<kit::QipImageSource>& images, uint16_t bpp,
                        kit::LzssPacking packing = kit::LzssPacking::Engine) {
    kit::Bytes out = kit::BuildQip(images, bpp, packing);
    if (out.empty()) {
        fuzz::Die("the kit could not build an image file");
    }
    return out;
}

// An 8-bit indexed picture: the pixel at (i, j) holds (i*7 + j*3) & 0xFF, so (2, 1) gets 17, and
// palette entry i holds i*5 wrapped to a byte. x and y place the part inside the file's picture.
kit::QipImageSource DrawIndexed(uint32_t w, uint32_t h, uint32_t x, uint32_t y) {
    kit::QipImageSource img =
        kit::DrawMask(w, h, [](int32_t i, int32_t j) { return (i * 7 + j * 3) & 0xFF; });
    img.x = x;
    img.y = y;
    img.palette.resize(kit::kQipPaletteSize);
    for (size_t i = 0; i < img.palette.size(); i++) {
        img.palette[i] = uint8_t(i * 5);
    }
    return img;
}

// --- Archives ---------------------------------------------------------------

void MakeArcSeeds() {
    // One set of types and entries shared by the three layouts. It mixes an entry with no data
    // ("zz"), a one-letter type, an eight-character name and several entries per type, so that
    // every layout below carries the same contents.
    std::vector<kit::ArcTypeSource> types = {
        {"qsc", {{"START", kit::ToBytes("start")}, {"title", kit::ToBytes("t")}, {"zz", {}}}},
        {"qip",
         {{"cursor", kit::Bytes(40, 1)}, {"BG01", kit::Bytes(9, 2)}, {"a", kit::Bytes(3, 3)}}},
        {"anm", {{"NEKOANM", kit::Bytes(17, 4)}}},
        {"ogg", {{"theme", kit::ToBytes("OggS")}}},
        {"b", {{"a", kit::ToBytes("ab")}}},
        {"abc", {{"12345678", kit::ToBytes("long name")}}},
        {"def", {{"txtcolor", kit::ToBytes("12 a")}}},
        {"msk", {{"SelWnd1", kit::Bytes(5, 5)}, {"CHARA1", kit::Bytes(6, 6)}}},
    };
    // The same archive in three layouts; only the interleaved one gets a gap of 3 between its
    // pieces.
    const struct {
        const char* name;
        kit::ArcLayout layout;
        uint32_t gap;
    } layouts[] = {
        {"tables-first.arc", kit::ArcLayout::TablesFirst, 0},
        {"data-first.arc", kit::ArcLayout::DataFirst, 0},
        {"interleaved-gap.arc", kit::ArcLayout::Interleaved, 3},
    };
    for (const auto& l : layouts) {
        kit::ArcOptions options;
        options.layout = l.layout;
        options.gap = l.gap;
        kit::Bytes bytes;
        std::string error;
        // This overload reports why a build failed; the message becomes the abort text.
        if (!kit::BuildArc(types, options, &bytes, &error)) {
            fuzz::Die(error.c_str());
        }
        Put("arc", l.name, bytes);
    }
    // Two edge shapes through the one-result overload: a single type, and an archive with no types
    // at all.
    Put("arc", "one-type.arc", kit::BuildArc({types[0]}));
    Put("arc", "empty.arc", kit::BuildArc({}));
    kit::Bytes rio;
    // The game's real script archive is copied in as a seed. It lives in the work folder only
    // after StartGame has copied the game files there, so this function must run after StartGame.
    if (!kit::ReadFileBytes(fuzz::WorkPath("RIO.ARC"), &rio)) {
        fuzz::Die("no RIO.ARC");
    }
    Put("arc", "RIO.ARC", rio);
}

// --- LZSS streams -------------------------------------------------------------

void MakeLzssSeeds() {
    // The sentence repeats itself, which gives the packer long back-references to find.
    std::string text = "Every reader is bounded by the data it was given. "
                       "Every reader is bounded by the data it was given!";
    // Every seventh byte is 0x41 and the rest hold i / 40, so the values run in blocks of 40
    // broken by 'A': i = 41 gives 1, and i = 49 gives 0x41.
    kit::Bytes repeat(600, 0);
    for (size_t i = 0; i < repeat.size(); i++) {
        repeat[i] = uint8_t(i % 7 == 0 ? 0x41 : i / 40);
    }
    const struct {
        const char* name;
        kit::Bytes data;
    } inputs[] = {
        {"text", kit::ToBytes(text)},  {"runs", repeat},
        {"zeros", kit::Bytes(300, 0)}, {"random", MakeRandomBytes(200, 7)},
        {"one", kit::Bytes{0x5A}},     {"empty", {}},
    };
    // Each input is packed twice, once by the engine-style packer and once by the literal packer;
    // the file suffix names which one was used. The empty input and the one-byte input cover the
    // smallest streams.
    for (const auto& in : inputs) {
        Put("lzss", std::string(in.name) + ".engine", kit::PackLzssEngine(in.data));
        Put("lzss", std::string(in.name) + ".literal", kit::PackLzssLiteral(in.data));
    }
}

// --- Images, masks, bit masks -------------------------------------------------

void MakeQipSeeds() {
    // A 24x16 gradient with red i*10, green j*15 and blue 0x40; (2, 3) gives 0x142D40.
    kit::QipImageSource base = kit::DrawPicture(24, 16, 0, 0, 0, [](int32_t i, int32_t j) {
        return uint32_t(i * 10) << 16 | uint32_t(j * 15) << 8 | 0x40;
    });
    // An 8x6 part whose columns alternate between 0x00FF00 and 0xC03020 by the parity of i.
    kit::QipImageSource part = kit::DrawPicture(8, 6, 5, 4, 1, [](int32_t i, int32_t) {
        return i % 2 ? 0x00FF00u : 0xC03020u; // pure green is keyed out
    });
    kit::QipImageSource part2 = kit::DrawSolid(4, 4, 30, 2, 0x123456); // past the base
    // The same base picture in 24 bits, with the default packing and then with literal packing, so
    // both LZSS forms appear inside a picture file.
    Put("qip", "rgb24.qip", BuildQipSeed({base}, 24));
    Put("qip", "rgb24-literal.qip", BuildQipSeed({base}, 24, kit::LzssPacking::Literal));
    Put("qip", "parts24.qip", BuildQipSeed({base, part, part2}, 24));
    // Two 8-bit files: one with a single indexed picture, one with a 16x16 picture and a 5x3 part
    // placed at (2, 2).
    Put("qip", "index8.qip", BuildQipSeed({DrawIndexed(20, 10, 0, 0)}, 8));
    Put("qip", "parts8.qip", BuildQipSeed({DrawIndexed(16, 16, 0, 0), DrawIndexed(5, 3, 2, 2)}, 8));
    Put("qip", "one-pixel.qip", BuildQipSeed({kit::DrawSolid(1, 1, 0, 0, 0xFFFFFF)}, 24));
    kit::QipImageSource mask = kit::DrawMask(24, 16, [](int32_t i, int32_t j) { return i * j; });
    // Masks use the same drawing helper as pictures; the second file adds a 3x2 fully opaque mask
    // and uses literal packing.
    Put("qip", "mask.msk", kit::BuildMsk({mask}));
    Put("qip", "masks.msk",
        kit::BuildMsk({mask, kit::DrawMask(3, 2, [](int32_t, int32_t) { return 255; })},
                      kit::LzssPacking::Literal));

    kit::Bytes pixels(13 * 5);
    for (size_t i = 0; i < pixels.size(); i++) {
        pixels[i] = uint8_t(i % 3 == 0);
    }
    struct Fil {
        const char* name;
        uint32_t w, h;
        kit::LzssPacking packing;
    };
    // Three bit-mask sizes. 13 is not a multiple of 8, and 80x60 is the largest; the packing
    // alternates between the two LZSS forms.
    for (const Fil& f : {Fil{"13x5.fil", 13, 5, kit::LzssPacking::Engine},
                         Fil{"8x8.fil", 8, 8, kit::LzssPacking::Literal},
                         Fil{"80x60.fil", 80, 60, kit::LzssPacking::Engine}}) {
        kit::Bytes px(size_t(f.w) * f.h);
        for (size_t i = 0; i < px.size(); i++) {
            // Pixels alternate in groups of three: indices 0 to 2 hold 0, 3 to 5 hold 1, 6 to 8
            // hold 0, and so on.
            px[i] = uint8_t((i / 3) % 2);
        }
        kit::FilOptions options;
        options.packing = f.packing;
        kit::Bytes out;
        std::string error;
        if (!kit::BuildFil(f.w, f.h, kit::PackFilBits(f.w, f.h, px), options, &out, &error)) {
            fuzz::Die(error.c_str());
        }
        Put("fil", f.name, out);
    }
}

// --- Animations and white-out masks -------------------------------------------

void MakeAnmSeeds() {
    // The scene's own animation, the same one the game archives are built from.
    Put("anm", "NEKOANM.anm", kit::SceneNekoAnm());
    // Short steps, so that the tracks move within the frames a run has.
    std::vector<kit::AnmTrackSource> quick = {
        {1, {{1, 20}, {2, 15}, {0, 10}}},
        {0, {{3, 30}, {0, 30}}},
        {1, {{2, 0}, {1, 0}, {3, 45}}},
    };
    // Growing the list to six leaves tracks 3 and 4 default-constructed, so the file holds empty
    // tracks between filled ones before track 5 is set.
    quick.resize(6);
    quick[5] = {1, {{1, 16}}};
    Put("anm", "neko-quick.anm", kit::BuildAnm("NEKO", quick));
    Put("anm", "chara1.anm", kit::BuildAnm("CHARA1", {{1, {{1, 15}, {2, 15}}}, {0, {{2, 40}}}}));
    Put("anm", "bg01.anm", kit::BuildAnm("BG01", {{1, {{0, 15}}}}));
    // An animation with a name but no tracks at all.
    Put("anm", "empty-tracks.anm", kit::BuildAnm("NEKO", {}));

    // The scene's BG01 white-out mask, then a full 800x600 one drawn as a checkerboard of
    // 100-pixel squares at 200 or 0.
    Put("mos", "BG01.mos", kit::BuildMos(kit::SceneBg1Mos()));
    Put("mos", "screen.mos", kit::BuildMos(kit::DrawMask(800, 600, [](int32_t i, int32_t j) {
            return (i / 100 + j / 100) % 2 ? 200 : 0;
        })));
    // A small 40x30 mask whose value rises by 6 per step of i.
    Put("mos", "small.mos",
        kit::BuildMos(kit::DrawMask(40, 30, [](int32_t i, int32_t) { return i * 6; })));
}

// --- Region tables and effect animations --------------------------------------

// A region table naming map, followed by the bytes of ZZMAP.msk.
kit::Bytes RegionSeed(const std::string& map, const kit::Bytes& mapFile) {
    // Builds a region table with value 7, the map's name, and variable indices 0 to 4 in the first
    // five slots plus 2999 in slot 200. Every seventh grid cell is set to c % 5: cell 7 gets 2,
    // cell 14 gets 4, cell 21 gets 1. The map file's bytes are appended after the table.
    kit::TblSource t;
    t.value = 7;
    t.image = map;
    for (size_t k = 0; k < 5; k++) {
        t.varIndex[k] = uint32_t(k);
    }
    t.varIndex[200] = 2999;
    for (size_t c = 0; c < t.grid.size(); c += 7) {
        t.grid[c] = uint8_t(c % 5);
    }
    kit::Bytes out = kit::BuildTbl(t);
    out.insert(out.end(), mapFile.begin(), mapFile.end());
    return out;
}

// The effect target's input: mode, the frames' file length, frames, masks.
kit::Bytes EffectSeed(uint8_t mode, const kit::Bytes& frames, const kit::Bytes& masks) {
    // The layout is one mode byte, the length of the frames file as a 32-bit value from
    // kit::PutU32, then the frames file and then the masks file. The length is what tells the two
    // files apart.
    kit::Bytes out{mode};
    kit::PutU32(out, uint32_t(frames.size()));
    out.insert(out.end(), frames.begin(), frames.end());
    out.insert(out.end(), masks.begin(), masks.end());
    return out;
}

void MakeFxSeeds() {
    // A 24x10 region map in which the first 12 cells of each 24-cell row hold id 1 and the rest
    // hold id 3.
    kit::Bytes ids(24 * 10);
    for (size_t i = 0; i < ids.size(); i++) {
        ids[i] = uint8_t(i % 24 < 12 ? 1 : 3);
    }
    // "roommap" comes with no map bytes appended, while ZZMAP is followed by its own map built
    // from ids.
    Put("tbl", "fixed-map.tbl", RegionSeed("roommap", {}));
    Put("tbl", "own-map.tbl", RegionSeed("ZZMAP", kit::BuildRegionMap(24, 10, ids)));
    kit::Bytes whole = kit::BuildTbl({});
    // Only the first 600 bytes of a default table, so the input ends partway through the table.
    Put("tbl", "short.tbl", kit::Bytes(whole.begin(), whole.begin() + 600));

    std::vector<kit::QipImageSource> frames;
    std::vector<kit::QipImageSource> masks;
    // Three frames of widths 12, 13 and 14, placed at x = f, in colours 0x204060, 0x304070 and
    // 0x405080, each with a mask of the same size.
    for (uint32_t f = 0; f < 3; f++) {
        frames.push_back(kit::DrawSolid(12 + f, 8, f, 1, 0x204060 + f * 0x101010));
        masks.push_back(kit::DrawMask(12 + f, 8, [f](int32_t i, int32_t j) {
            return uint32_t(i * 20 + j * 7 + int32_t(f)) & 0xFF;
        }));
    }
    kit::Bytes qip = kit::BuildQip(frames, 24);
    kit::Bytes msk = kit::BuildMsk(masks);
    // Modes 0, 2, 1 and 6. The keyed seed has an empty masks file, and the additive seed uses only
    // the first frame and its mask.
    Put("effect", "masked.fx", EffectSeed(0, qip, msk));
    Put("effect", "mask-only-mode.fx", EffectSeed(2, qip, msk));
    Put("effect", "keyed-no-masks.fx", EffectSeed(1, qip, {}));
    Put("effect", "additive.fx",
        EffectSeed(6, kit::BuildQip({frames[0]}, 24), kit::BuildMsk({masks[0]})));
}

// --- Keyword colours ----------------------------------------------------------

void MakeTxtColorSeeds() {
    // The demo's colour file is read as UTF-8 from the source tree and converted to CP932 before
    // it is stored.
    kit::Bytes demo;
    std::string colours;
    std::string error;
    std::string source;
    {
        kit::Bytes raw;
        if (!kit::ReadFileBytes(std::string(TESSIVON_SOURCE_DIR) + "/demo/txtcolor.def", &raw)) {
            fuzz::Die("no demo/txtcolor.def");
        }
        source.assign(raw.begin(), raw.end());
    }
    if (!kit::ConvertUtf8ToCp932(source, &colours, &error)) {
        fuzz::Die(error.c_str());
    }
    PutText("txtcolor", "demo.def", colours);
    // CRLF lines, a negative number, a leading plus with a tab, and 2147483648, which is one more
    // than the largest 32-bit signed int.
    PutText("txtcolor", "crlf.def",
            kit::Cp932("12 川辺\r\n-3 桜\r\n+11\tミナ\r\n2147483648 abc\r\n"));
    std::string many;
    // 300 lines with colours 0 to 16 in turn and words w0 to w299.
    for (int i = 0; i < 300; i++) {
        many += std::to_string(i % 17) + " w" + std::to_string(i) + "\n";
    }
    PutText("txtcolor", "many.def", many);
    // An 80-character word, and a line whose word is itself made of digits.
    PutText("txtcolor", "long-word.def", "5 " + std::string(80, 'x') + "\n6 12\n");
}

// --- Sound entries ------------------------------------------------------------

void MakeOggSeeds() {
    // Four sound entries: mono, stereo built from three parts, a 22050 Hz rate and three channels.
    // The part strings are passed straight to kit::BuildOggFromParts.
    const struct {
        const char* name;
        std::vector<std::string> parts;
        int channels;
        int rate;
    } entries[] = {
        {"mono.ogg", {"tone:440:120"}, 1, 44100},
        {"stereo.ogg", {"tone:330:80:0.5", "silence:40", "tone:660:60"}, 2, 44100},
        {"low-rate.ogg", {"tone:500:150"}, 1, 22050},
        {"three-channels.ogg", {"tone:440:50"}, 3, 44100},
    };
    for (const auto& e : entries) {
        kit::Bytes out;
        std::string error;
        if (!kit::BuildOggFromParts(e.parts, e.channels, e.rate, 0.0f, &out, &error)) {
            fuzz::Die(error.c_str());
        }
        Put("ogg", e.name, out);
    }
}

// --- Movie files ---------------------------------------------------------------

void MakeMovieSeeds() {
    // Every clip is 32x24 with the same two runs. Only clips with tone set get a 440 Hz tone of
    // 200 ms; the others keep MovieClip's defaults for the tone.
    auto clip = [](const char* container, const char* video, const char* sound, bool tone) {
        kit::MovieClip c;
        c.width = 32;
        c.height = 24;
        c.runs = {{255, 0, 0, 3}, {0, 255, 0, 3}};
        c.container = container;
        c.videoCodec = video;
        c.soundCodec = sound;
        if (tone) {
            c.toneHz = 440;
            c.toneMs = 200;
        }
        return c;
    };
    const struct {
        const char* name;
        kit::MovieClip clip;
    } seeds[] = {
        {"mpeg4-pcm.avi", clip("avi", "mpeg4", "pcm_s16le", true)},
        {"mpeg4-no-sound.avi", clip("avi", "mpeg4", "pcm_s16le", false)},
        {"mpeg1-mp2.mpg", clip("mpeg", "mpeg1video", "mp2", true)},
        {"mpeg4.nut", clip("nut", "mpeg4", "pcm_s16le", true)},
        // Mono sound longer than the pictures, which start after it.
        {"mpeg1-mp2-mono-late.mpg",
         [&] {
             // The mono clip's sound and tone both last 600 ms, and its pictures start at 11 ms.
             kit::MovieClip c = clip("mpeg", "mpeg1video", "mp2", true);
             c.soundChannels = 1;
             c.soundMs = 600;
             c.toneMs = 600;
             c.videoStartMs = 11;
             return c;
         }()},
    };
    for (const auto& s : seeds) {
        kit::Bytes out;
        std::string error;
        if (!kit::BuildMovieClip(s.clip, &out, &error)) {
            fuzz::Die(error.c_str());
        }
        Put("movie", s.name, out);
    }
}

// --- Scripts and their dictionary ---------------------------------------------

// Operands of the one-instruction seeds: a string by instruction, numbers by
// operand name (resources the game's archives hold).
std::string GetSeedString(const std::string& op) {
    // Any instruction not in this map gets "BG01" as its string operand.
    static const std::map<std::string, std::string> strings = {
        {"OP_GOTO_SCRIPT", "title"},
        {"OP_CALL_SCRIPT", "COUNT"},
        {"OP_CHAPTER_TITLE", "第一章"},
        {"OP_LOAD_ANM", "NEKOANM"},
        {"OP_BG", "BG01"},
        {"OP_SPRITE", "CHARA1"},
        {"OP_BGM", "theme"},
        {"OP_VOICE", "hello"},
        {"OP_SE", "chime"},
        {"OP_VOICE2", "hello"},
        {"OP_TEXT", "こんにちは、川辺。"},
        {"OP_APPEND_TEXT", "続き"},
        {"OP_RULE_MASK", "RULE01"},
        {"OP_LOAD_FIL", "WEATHER"},
        {"OP_LOAD_FACE", "face01"},
        {"OP_OVERLAY_PIC", "CHARA2"},
        {"OP_SMALL_SCREEN", "BG02"},
        {"OP_SPRITE_OVERLAY", "NEKO"},
        {"OP_EFFECT_LOAD", "NEKO"},
        {"OP_REGION_TABLE", "CHARA2"},
        {"OP_MOVIE", "op"},
    };
    auto it = strings.find(op);
    return it != strings.end() ? it->second : "BG01";
}

int64_t GetSeedNumber(const std::string& operand) {
    // Operands are looked up by name, so the same value goes to every instruction that uses that
    // name; any name not listed gets 1.
    static const std::map<std::string, int64_t> numbers = {
        {"ms", 30},    {"percent", 120}, {"volume", 8},      {"variable", 10}, {"left", 10},
        {"right", 11}, {"condition", 3}, {"operation", 1},   {"value", 5},     {"tenths", 1},
        {"count", 2},  {"layer", 1},     {"sprite", 0},      {"track", 0},     {"x", 20},
        {"y", 10},     {"dx", 40},       {"dy", 0},          {"partMask", 1},  {"kind", 1},
        {"colour", 2}, {"width", 200},   {"height", 150},    {"number", 3},    {"id", 7},
        {"peak", 200}, {"step", 20},     {"repetitions", 2}, {"param", 4},     {"group", 0},
        {"flags", 0},  {"mode", 1},      {"channel", 1},     {"loop", 0},      {"wait", 0},
        {"shown", 1},
    };
    auto it = numbers.find(operand);
    return it != numbers.end() ? it->second : 1;
}

// One instruction with seed operands into a; with longText, every string
// operand is that text instead (longer than the buffers names are kept in).
void AddSeedOp(kit::ScriptAsm& a, const kit::AsmOpInfo& op, const std::string& longText = "") {
    // Builds the operands in the order the instruction lists them. Target operands jump back to
    // the label "top" and Skip operands to "end", so every caller must define both labels or the
    // build fails. A non-empty longText replaces every string operand. OP_NAMED_TEXT gets a
    // speaker name and a line, and every other string comes from GetSeedString.
    std::vector<kit::AsmArg> args;
    for (const kit::AsmOperand& o : op.operands) {
        switch (o.type) {
        case kit::AsmType::Str:
            if (!longText.empty()) {
                args.push_back(kit::RawText(longText));
            } else if (op.name == "OP_NAMED_TEXT") {
                args.push_back(o.name == "name" ? "ミナ" : "どうしよう？");
            } else {
                args.push_back(GetSeedString(op.name));
            }
            break;
        case kit::AsmType::Target:
            args.push_back(kit::LabelRef("top"));
            break;
        case kit::AsmType::Skip:
            args.push_back(kit::LabelRef("end"));
            break;
        default:
            args.push_back(GetSeedNumber(o.name));
            break;
        }
    }
    a.Op(op.name, args);
    // An instruction with items gets two of them: one jumping back to "top", the other naming the
    // script "title".
    if (op.items) {
        a.Item({10, "はい", 0, 1, 6, kit::LabelRef("top")});
        a.Item({11, "いいえ", 0, 1, 7, "title"});
    }
}

void MakeScriptSeeds() {
    // A set, so identical dictionary entries from different instructions are written once and in a
    // stable sorted order.
    std::set<std::string> entries;
    for (const kit::AsmOpInfo& op : kit::ListAsmOps()) {
        kit::ScriptAsm a;
        a.Label("top");
        AddSeedOp(a, op);
        a.Label("end");
        kit::Bytes one;
        if (!a.Build(&one)) {
            fuzz::Die(a.error.c_str());
        }
        // Only encodings that fit libFuzzer's length limit go into the dictionary.
        if (one.size() <= kMaxDictEntry) {
            entries.insert(FormatDictEntry(one));
        }
        // The same instruction with zero operands and empty strings.
        kit::Bytes zero = {op.opcode};
        zero.resize(kit::GetAsmFixedSize(op), 0);
        entries.insert(FormatDictEntry(zero));

        // The seed: the instruction and a few frames.
        kit::ScriptAsm s;
        s.Label("top");
        AddSeedOp(s, op);
        s.Op("OP_NEXT_FRAME", {});
        s.Op("OP_NEXT_FRAME", {});
        s.Label("end");
        s.Op("OP_END_OF_FILE", {});
        kit::Bytes plain;
        if (!s.Build(&plain)) {
            fuzz::Die(s.error.c_str());
        }
        // The seed name is the instruction name without its "OP_" prefix, in lower case:
        // OP_SMALL_SCREEN becomes "small_screen".
        std::string name = op.name.substr(3);
        for (char& c : name) {
            c = char(tolower(c));
        }
        Put("script", name, plain);

        // And with its strings at the length of the largest name buffers
        // (255 bytes and a NUL) and longer than a message (1100 bytes).
        bool hasString = false;
        for (const kit::AsmOperand& o : op.operands) {
            hasString = hasString || o.type == kit::AsmType::Str;
        }
        for (size_t length : {size_t(255), size_t(1100)}) {
            if (!hasString) {
                break;
            }
            kit::ScriptAsm l;
            l.Label("top");
            AddSeedOp(l, op, std::string(length, 'x'));
            l.Op("OP_NEXT_FRAME", {});
            l.Label("end");
            l.Op("OP_END_OF_FILE", {});
            // plain is reused, so each long variant overwrites the previous bytes before it is
            // written as its own seed.
            if (!l.Build(&plain)) {
                fuzz::Die(l.error.c_str());
            }
            Put("script", name + "-long" + std::to_string(length), plain);
        }
    }
    // Resource names with their terminating NUL, the form in which they sit inside instructions.
    for (const char* name :
         {"OggS", "BG01", "BG02", "CHARA1", "CHARA2", "NEKO", "NEKOANM", "RULE01", "WEATHER",
          "face01", "theme", "chime", "hello", "title", "COUNT", "START"}) {
        entries.insert(FormatDictEntry(kit::ToBytes(std::string(name) + '\0')));
    }
    // The mark before the player's input schedule.
    entries.insert(FormatDictEntry(
        kit::Bytes(fuzz::kInputMarker, fuzz::kInputMarker + fuzz::kInputMarkerSize)));
    // Lines starting with "#" are comments in a libFuzzer dictionary; after that comes one entry
    // per line.
    std::string dict =
        "# Instructions with seed operands and resource names, made by fuzz_seeds.\n";
    for (const std::string& e : entries) {
        dict += e + "\n";
    }
    if (!kit::WriteFileText(gDicts + "/script.dict", dict)) {
        fuzz::Die("cannot write script.dict");
    }
    // The demo's scripts and a scene with a choice list.
    for (const char* name : {"START", "title", "COUNT"}) {
        kit::Bytes raw;
        kit::ReadFileBytes(std::string(TESSIVON_SOURCE_DIR) + "/demo/scripts/" + name + ".tsa",
                           &raw);
        Put("script", std::string("demo-") + name,
            fuzz::Assemble(std::string(raw.begin(), raw.end())));
    }
    Put("script", "scene-choice", fuzz::Assemble(fuzz::kChoiceScene));
    // The small screen's scrolls before a picture is loaded, inside it and
    // past its edge; weather of kinds with and without particles.
    Put("script", "small-screen-pans",
        fuzz::Assemble("    OP_SMALL_SCREEN_SCROLL 10, 0, 30\n"
                       "    OP_SMALL_SCREEN 20, 10, 1, 0, \"BG02\"\n"
                       "    OP_SMALL_SCREEN_WINDOW 10, 10, 200, 150\n"
                       "    OP_SMALL_SCREEN_SCROLL 40, 20, 30\n"
                       "    OP_SMALL_SCREEN_SCROLL 900, 0, 30\n"
                       "    OP_SMALL_SCREEN_SHOW 1\n"
                       "    OP_SMALL_SCREEN_SCROLL -1, 0, 30\n"
                       "    OP_SMALL_SCREEN_MOVE 40, 0, 30\n"
                       "    OP_END_OF_FILE\n"));
    Put("script", "weather-kinds",
        fuzz::Assemble("    OP_WEATHER 3, 0, 1\n"
                       "    OP_NEXT_FRAME\n"
                       "    OP_WEATHER 9, 1, 1\n"
                       "    OP_NEXT_FRAME\n"
                       "    OP_WEATHER -7, 0, 0\n"
                       "    OP_NEXT_FRAME\n"
                       "    OP_WEATHER 2, 1, 1\n"
                       "    OP_NEXT_FRAME\n"
                       "    OP_END_OF_FILE\n"));
}

// --- Scripts played with input --------------------------------------------------

// A schedule of the player's input (harness.h), built record by record.
struct Schedule {
    // Records in the 4-byte layout {wait, kind, a, b} that fuzz::SplitInput and the harness read.
    kit::Bytes bytes;
    // Returns the schedule itself, so records can be chained in the order they are played.
    Schedule& Add(uint8_t wait, fuzz::ScheduleKind kind, uint8_t a = 0, uint8_t b = 0) {
        bytes.insert(bytes.end(), {wait, uint8_t(kind), a, b});
        return *this;
    }
    // A key tap by name; fuzz::ScheduleKey aborts on a name missing from kScheduleKeys.
    Schedule& Key(uint8_t wait, const char* key) {
        return Add(wait, fuzz::SCHED_KEY_TAP, fuzz::ScheduleKey(key));
    }
    // Converts a point of the 800x600 screen to record bytes. For x = 400 the byte is 128, since
    // 128 * 800 / 256 = 400.
    Schedule& Click(uint8_t wait, int32_t x, int32_t y,
                    fuzz::ScheduleKind kind = fuzz::SCHED_LEFT_CLICK) {
        return Add(wait, kind, fuzz::ScheduleX(x), fuzz::ScheduleY(y));
    }
};

// The script target's input: a script and a schedule after the marker.
kit::Bytes ScriptWithInput(const kit::Bytes& script, const Schedule& schedule) {
    // Script bytes, then the marker, then the schedule. The input is split at the first marker, so
    // marker bytes inside the script would cut the script short there.
    kit::Bytes out = script;
    out.insert(out.end(), fuzz::kInputMarker, fuzz::kInputMarker + fuzz::kInputMarkerSize);
    out.insert(out.end(), schedule.bytes.begin(), schedule.bytes.end());
    return out;
}

// Two messages that wait for the player over a still scene, then the end.
const char* const kTwoMessages = R"(
    OP_BG 0, 0, 0, 0, "BG02"
    OP_TRANS 0, 0
    OP_TEXT 1, 0, "ひと言。"
    OP_TEXT 2, 0, "ふた言。"
    OP_END_GAME
)";

void MakeInputSeeds() {
    // Both scripts are assembled once and shared through the pointers in Seed.
    const kit::Bytes messages = fuzz::Assemble(kTwoMessages);
    const kit::Bytes choice = fuzz::Assemble(fuzz::kChoiceScene);
    // The first row of the save screen.
    constexpr int32_t kSaveRowX = 430, kSaveRowY = 78;
    // reached reads the game's globals after the run. Each run begins with a reset, so the check
    // sees only that seed's effects.
    struct Seed {
        const char* name;
        const kit::Bytes* script;
        Schedule schedule;
        // What the seed must reach, checked once it has run.
        bool (*reached)();
        const char* what;
    };
    // The waits count 15 ms frames after the previous record: Click(60, ...) acts 900 ms after the
    // start, and the following Click(40, ...) 600 ms later.
    std::vector<Seed> seeds = {
        // The choice answered by a click on its first row (the river), the
        // line after it by a click: the game ends.
        {"input-choice-click", &choice,
         Schedule().Click(60, 400, 100).Click(40, 432, 180).Click(40, 432, 180).Click(40, 400, 100),
         [] { return IsQuitConfirmed() != 0; }, "the end of the river branch"},
        // The same with the keys: down to the second row and back, Enter.
        {"input-choice-keys", &choice,
         Schedule()
             .Key(60, "return")
             .Key(40, "down")
             .Key(10, "up")
             .Key(10, "return")
             .Key(40, "return"),
         [] { return IsQuitConfirmed() != 0; }, "the end of the river branch by keys"},
        // A right click hides the waiting message's window and another shows
        // it again (the settings' right-button mode 0); Tab opens the popup menu.
        {"input-popup", &messages,
         Schedule()
             .Click(30, 400, 100, fuzz::SCHED_RIGHT_CLICK)
             .Click(10, 400, 100, fuzz::SCHED_RIGHT_CLICK)
             .Key(10, "tab"),
         [] { return IsSysmenuOpen() != 0; }, "the popup menu"},
        // Its first item with the keys: the save screen, a save into the
        // first row by a click, then the same row again: the overwrite question.
        {"input-save-screen", &messages,
         Schedule()
             .Key(30, "tab")
             .Key(30, "down")
             .Key(10, "return")
             .Click(40, kSaveRowX, kSaveRowY)
             .Click(30, kSaveRowX, kSaveRowY),
         [] { return gSaveLoad.loaded != 0 && IsYesnoShown() != 0 && gScreens.askOverwrite != 0; },
         "the save screen's overwrite question"},
        // A close request: the quit question, answered no with the keys, and
        // the message answered.
        {"input-close-no", &messages,
         Schedule()
             .Add(30, fuzz::SCHED_CLOSE)
             .Key(30, "right")
             .Key(5, "right")
             .Key(5, "return")
             .Key(30, "return"),
         [] { return IsQuitConfirmed() == 0 && IsYesnoShown() == 0 && gYesno.answer == 1; },
         "the quit question answered no"},
        // Lost focus, minimised and back, the wheel, the pad's button for
        // the popup menu, Alt+Enter twice.
        {"input-window-pad", &messages,
         Schedule()
             .Add(20, fuzz::SCHED_WINDOW, 1)
             .Add(5, fuzz::SCHED_WINDOW, 0)
             .Add(5, fuzz::SCHED_WINDOW, 2)
             .Add(5, fuzz::SCHED_WINDOW, 3)
             .Add(5, fuzz::SCHED_WHEEL, 0xFF)
             .Add(5, fuzz::SCHED_PAD_TAP, 6)
             .Add(20, fuzz::SCHED_ALT_ENTER)
             .Add(10, fuzz::SCHED_ALT_ENTER),
         [] { return IsSysmenuOpen() != 0; }, "the popup menu by the pad"},
    };
    // A seed is kept only if its script loaded (frames is -1 otherwise) and the game reached the
    // named state, so any change to the scenes, layout or key handling that breaks a seed stops
    // generation with that seed's name.
    for (const Seed& seed : seeds) {
        kit::Bytes input = ScriptWithInput(*seed.script, seed.schedule);
        int frames = fuzz::RunScriptInput(input.data(), input.size());
        if (frames < 0 || !seed.reached()) {
            fuzz::Die(
                (std::string("the seed ") + seed.name + " does not reach " + seed.what).c_str());
        }
        Put("script", seed.name, input);
    }
    // A demo script with a schedule of every kind of record.
    kit::Bytes raw;
    // Every kind once, 8 frames apart, with arguments kind*37 and kind*53 wrapped to a byte. Kind
    // 7 (the wheel) gets a = 3 (259 - 256) and b = 115 (371 - 256); the last record lands at frame
    // 128.
    kit::ReadFileBytes(std::string(TESSIVON_SOURCE_DIR) + "/demo/scripts/START.tsa", &raw);
    Schedule every;
    for (uint8_t kind = 0; kind < fuzz::kScheduleKinds; kind++) {
        every.Add(8, fuzz::ScheduleKind(kind), uint8_t(kind * 37), uint8_t(kind * 53));
    }
    Put("script", "input-demo-START-every",
        ScriptWithInput(fuzz::Assemble(std::string(raw.begin(), raw.end())), every));
}

// --- Settings stores ----------------------------------------------------------

kit::RegSection MakeFullSection() {
    // Fills every listed setting by its kind. An Int setting gets strlen(name) % 3, so an
    // eight-letter name gets 2. InstallType is skipped because SetInstallValues has already set
    // it. Of the text settings only FontName is given a value.
    kit::RegSection section;
    kit::SetInstallValues(section, 2, "/opt/game", "/media/cdrom");
    for (const kit::SettingInfo& s : kit::ListSettings()) {
        switch (s.kind) {
        case kit::SettingKind::Int:
            if (strcmp(s.name, "InstallType") != 0) {
                kit::SetSettingNumbers(section, s.name, {int32_t(strlen(s.name) % 3)});
            }
            break;
        case kit::SettingKind::Point:
            kit::SetSettingNumbers(section, s.name, {92, 418});
            break;
        case kit::SettingKind::Array4:
            kit::SetSettingNumbers(section, s.name, {1000, 900, 800, 0});
            break;
        case kit::SettingKind::Text:
            if (strcmp(s.name, "FontName") == 0) {
                kit::SetSettingText(section, s.name, kit::Cp932("ＭＳ ゴシック"));
            }
            break;
        }
    }
    return section;
}

// Covers install values alone, the full section, CRLF output with wrapped hex, a file with several
// sections, and a file written by hand.
void MakeStoreSeeds() {
    kit::RegSection install;
    kit::SetInstallValues(install, 2, "/opt/game", "/opt/game");
    PutText("store", "install.reg", kit::WriteRegText(install));
    kit::RegSection full = MakeFullSection();
    PutText("store", "full.reg", kit::WriteRegText(full));
    kit::RegWriteOptions crlf;
    crlf.crlf = true;
    crlf.wrapHex = true;
    // A copy of the full section with extra values added; the 70-byte binary is long enough to
    // wrap over several lines.
    kit::RegSection unknown = full;
    kit::SetRegBinary(unknown, "SaveThumb", kit::Bytes(70, 0xAB)); // long: wrapped on several lines
    kit::SetRegDword(unknown, "Counter", 0x2A);
    kit::SetRegString(unknown, "Note", "a \"quoted\" \\ text");
    PutText("store", "crlf-wrapped.reg", kit::WriteRegText(unknown, crlf));
    kit::RegSection other;
    other.name = "HKEY_CURRENT_USER\\software\\Other\\game";
    kit::SetRegString(other, "InstallDir", "/elsewhere");
    // The unrelated section appears both before and after the game's own section.
    PutText("store", "sections.reg", kit::WriteRegText({other, install, other}, {}));
    // Written by hand: a byte order mark, comments, blank lines, a typed hex
    // value, a deletion, a continued value in the middle of the section and a
    // last line without its line end.
    PutText("store", "by-hand.reg",
            "\xEF\xBB\xBFREGEDIT4\n"
            "; settings\n"
            "\n"
            "[HKEY_CURRENT_USER\\software\\Vorn\\tessivon]\n"
            "\"InstallType\"=dword:00000002\n"
            "\"InstallDir\"=\"/opt/game\"\n"
            "\"Volume\"=hex:e8,03,00,00,e8,03,00,00,\\\n"
            "  20,03,00,00,00,00,00,00\n"
            "\"Path\"=hex(2):41,00\n"
            "\"Old\"=-\n"
            "\n"
            "\"MsgSpeed\"=hex:01,00,00,00");
}

// --- The system file ----------------------------------------------------------

void MakeSysFileSeeds() {
    // A system file of the expected size. In its first 4000 bytes, each even byte holds i/2 % 251,
    // and the odd byte after it holds 0x80 when i % 7 == 0: data[14] is 7 and data[15] is 0x80.
    // Beyond that, every 97th byte is 0x81.
    kit::Bytes data(SYS_FILE_SIZE, 0);
    for (uint32_t i = 0; i < 4000; i += 2) {
        data[i] = uint8_t(i / 2 % 251);
        data[i + 1] = uint8_t(i % 7 == 0 ? 0x80 : 0);
    }
    for (uint32_t i = 4000; i < SYS_FILE_SIZE; i += 97) {
        data[i] = 0x81;
    }
    Put("sysfile", "save00", data);
    // An all-zero file and one cut to 4000 bytes cover the empty and short cases.
    Put("sysfile", "save00-zero", kit::Bytes(SYS_FILE_SIZE, 0));
    Put("sysfile", "save00-short", kit::Bytes(data.begin(), data.begin() + 4000));
}

// --- Game saves, written by the engine ------------------------------------------

kit::Bytes ReadSave(int32_t slot) {
    // Slot numbers are formatted with two digits, so slot 10 is read from savedata/save10.
    char name[32];
    snprintf(name, sizeof name, "savedata/save%02d", slot);
    kit::Bytes bytes;
    if (!kit::ReadFileBytes(fuzz::WorkPath(name), &bytes)) {
        fuzz::Die("the save was not written");
    }
    return bytes;
}

// Each point resets the game, loads a script from RIO.ARC, runs the given frames and saves with
// the engine's SaveGame into slots 10 and up. The same bytes become both a save seed and a
// savesummary seed, named like "START-4-thumb.sav". This has to run after StartGame, because it
// needs a running game.
void MakeSaveSeeds() {
    // The demo's START at points of its scene (music, sprites moving, the
    // animation, zooms, transitions, the rule image, timed text), and the
    // choice scene, a page of full-text mode, and the demo's PICS chapter;
    // some with the scene thumbnail a save screen would take.
    const struct {
        const char* script;
        int frames;
        bool thumbnail;
    } points[] = {
        {"START", 1, false},
        {"START", 4, true},
        {"START", 40, false},
        {"START", 120, true},
        {"START", 260, false},
        {"START", 420, false},
        {"CHOICE", 30, true},
        {"title", 2, false},
        {"FULLPAGE", 30, false},
        {"FULLPAGE", 50, true},
        // The screen pictures: the small screen mid-scroll with the overlay
        // and a badge, then the flash and the HUD.
        {"PICS", 150, false},
        {"PICS", 330, true},
    };
    int32_t slot = 10;
    for (const auto& p : points) {
        fuzz::ResetGameState();
        // LoadScript returns zero when the named script cannot be loaded from the archive.
        if (!LoadScript("RIO.ARC", p.script)) {
            fuzz::Die("a game script does not load");
        }
        fuzz::RunFrames(p.frames);
        // The flag is cleared before the optional capture, so a thumbnail left from an earlier
        // point or an earlier run never counts as valid for this save.
        gScreens.thumbValid = 0;
        if (p.thumbnail) {
            CaptureSceneThumbnail();
        }
        if (!SaveGame(slot, 0)) {
            fuzz::Die("SaveGame failed");
        }
        // The captured thumbnail is cleared and freed after each save, so the next point starts
        // without one.
        gScreens.thumbValid = 0;
        FreeThumbnail(&gScreens.thumb);
        char name[64];
        snprintf(name, sizeof name, "%s-%d%s.sav", p.script, p.frames, p.thumbnail ? "-thumb" : "");
        Put("save", name, ReadSave(slot));
        Put("savesummary", name, ReadSave(slot));
        slot++;
    }
}

} // namespace

// Makes the game archives, starts the game over them, and then makes each family of seeds. Usage
// errors exit with 2.
int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: fuzz_seeds SEEDS_DIR DICT_DIR GAME_DIR\n");
        return 2;
    }
    // The paths are made absolute before StartGame changes the current directory into the work
    // folder.
    gSeeds = std::filesystem::absolute(argv[1]).string();
    gDicts = std::filesystem::absolute(argv[2]).string();
    std::string game = std::filesystem::absolute(argv[3]).string();
    std::filesystem::create_directories(gSeeds);
    std::filesystem::create_directories(gDicts);
    std::filesystem::create_directories(game);
    // The archives are written into GAME_DIR first, and StartGame then copies them into its work
    // folder. The targets copy the same files from there, so every resource a save names exists
    // for the targets too.
    fuzz::WriteGameFiles(game);
    fuzz::StartGame(); // copies them into its work folder
    MakeArcSeeds();
    MakeLzssSeeds();
    MakeQipSeeds();
    MakeAnmSeeds();
    MakeTxtColorSeeds();
    MakeOggSeeds();
    MakeMovieSeeds();
    MakeScriptSeeds();
    MakeInputSeeds();
    MakeStoreSeeds();
    MakeSysFileSeeds();
    MakeSaveSeeds();
    MakeFxSeeds();
    printf("fuzz_seeds: %d seeds in %s\n", gCount, gSeeds.c_str());
    return 0;
}
