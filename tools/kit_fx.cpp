// tessivon-kit effect and tbl: the effect animations' archive from PNG
// pictures, and clickable-region tables; info shows a table through the
// engine's own loader.
#include <cstdio>
#include <cstring>

#include "base/arc.h"
#include "base/consts.h"
#include "game/region.h"
#include "game/game_blocks.h"
#include "kit/arc.h"
#include "kit/fx.h"
#include "kit/png.h"
#include "kit_tool.h"

namespace {

// Splits at every sep and keeps empty pieces, so "a+b" gives {"a","b"}, "a+" gives {"a",""} and ""
// gives one empty string; the result never has fewer than one element.
std::vector<std::string> SplitList(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t end = text.find(sep, start);
        // On the last piece end is npos, and npos as a substr length takes the rest of the text.
        out.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            return out;
        }
        start = end + 1;
    }
}

} // namespace

// Options and plain arguments may be mixed: the first plain argument is the output archive and
// each later one is an animation, parsed and read in the order given.
int RunEffect(const std::vector<std::string>& args) {
    std::string out;
    bool masks = true;
    std::vector<kit::EffectAnimSource> anims;
    for (const std::string& arg : args) {
        // The flag only affects animations that follow it on the command line, because each
        // animation's masks are built while it is parsed.
        if (arg == "--no-mask") {
            masks = false;
            continue;
        }
        if (arg.rfind("--", 0) == 0) {
            return Usage("effect: unknown option " + arg);
        }
        if (out.empty()) {
            out = arg;
            continue;
        }
        size_t eq = arg.find('=');
        // eq is the name's length, so "spark=a.png" has eq 5 and passes, while "=a.png" (eq 0) and
        // a nine-byte name are refused.
        if (eq == std::string::npos || eq == 0 || eq > 8) {
            return Usage(
                "effect: an animation is NAME=PNG[@X,Y][+PNG[@X,Y]...] with a name of 1 to 8 "
                "bytes: " +
                arg);
        }
        kit::EffectAnimSource anim{arg.substr(0, eq), {}, {}};
        // Each '+' piece is one frame, in order; the frame and its mask come from the same
        // picture, so with masks on, masks[i] always matches frames[i].
        for (const std::string& picture : SplitList(arg.substr(eq + 1), '+')) {
            std::string path;
            uint32_t x;
            uint32_t y;
            // Positions here are bounded by INT32_MAX, not by the UINT32_MAX the qip command
            // allows.
            if (!SplitPicturePosition(picture, INT32_MAX, &path, &x, &y)) {
                return Usage("effect: bad position in " + picture + " (PNG@X,Y)");
            }
            kit::PngImage png;
            std::string error;
            if (!kit::ReadPng(path, &png, &error)) {
                return Fail(error);
            }
            kit::QipImageSource frame = kit::MakeQip24FromPng(png);
            frame.x = x;
            frame.y = y;
            anim.frames.push_back(frame);
            if (masks) {
                anim.masks.push_back(kit::MakeMskFromPng(png));
            }
        }
        // Checked only after every picture of the animation has been read, so a 31-frame animation
        // is refused after all its pictures are decoded.
        if (anim.frames.empty() || anim.frames.size() > 30) {
            return Usage("effect: an animation has 1 to 30 frames: " + arg);
        }
        anims.push_back(std::move(anim));
    }
    if (out.empty() || anims.empty()) {
        return Usage("effect needs an output archive and at least one animation");
    }
    // An empty result is how the builder reports that it could not build the archive.
    kit::Bytes arc = kit::BuildEffectArc(anims);
    if (arc.empty()) {
        return Fail("effect: the archive could not be built");
    }
    return WriteOutput(out, arc);
}

// The two plain arguments are the output file and the map name, in that order; options may come
// between them and a later option of the same field overwrites an earlier one.
int RunTbl(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    kit::TblSource table;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& arg = args[i];
        // An option in last place has no value, so it falls through to the "unknown or incomplete
        // option" branch.
        bool hasValue = i + 1 < args.size();
        long long a;
        long long b;
        long long c;
        if (arg == "--value" && hasValue) {
            if (!ParseInt(args[++i], &a) || a < 0 || a > UINT32_MAX) {
                return Usage("tbl: --value takes 0 to 4294967295");
            }
            table.value = static_cast<uint32_t>(a);
        } else if (arg == "--var" && hasValue) {
            std::vector<std::string> kv = SplitList(args[++i], '=');
            if (kv.size() != 2 || !ParseInt(kv[0], &a) || !ParseInt(kv[1], &b) || a < 1 ||
                a > 255 || b < 0 || b > UINT32_MAX) {
                return Usage("tbl: --var takes ID=INDEX (ID 1..255)");
            }
            // IDs start at 1 but the array at 0: "--var 3=7" stores 7 in varIndex[2].
            table.varIndex[size_t(a - 1)] = static_cast<uint32_t>(b);
        } else if (arg == "--cell" && hasValue) {
            std::vector<std::string> kv = SplitList(args[++i], '=');
            // "ROW,COL=ID" splits first at '=' and then the left part at ','; "2,5=9" gives row 2,
            // column 5, id 9.
            std::vector<std::string> rc = kv.size() == 2 ? SplitList(kv[0], ',') : kv;
            if (kv.size() != 2 || rc.size() != 2 || !ParseInt(rc[0], &a) || !ParseInt(rc[1], &b) ||
                !ParseInt(kv[1], &c) || a < 0 || a >= 18 || b < 0 || b >= 16 || c < 0 || c > 255) {
                return Usage("tbl: --cell takes ROW,COL=ID (row 0..17, column 0..15, id 0..255)");
            }
            // Cells are stored row by row: row a, column b is at a * kTblCols + b.
            table.grid[size_t(a) * kit::kTblCols + size_t(b)] = static_cast<uint8_t>(c);
        } else if (arg.rfind("--", 0) == 0) {
            return Usage("tbl: unknown or incomplete option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    // The map name has the same 1 to 8 byte bound as an effect animation's name.
    if (files.size() != 2 || files[1].empty() || files[1].size() > 8) {
        return Usage("tbl needs an output file and a map name of 1 to 8 bytes");
    }
    table.image = files[1];
    return WriteOutput(files[0], kit::BuildTbl(table));
}

int InfoTbl(const char* archive, const std::string& file) {
    uint32_t size = 0;
    // Takes the file loose or from the archive; the returned buffer is copied and then released
    // with free.
    uint8_t* raw = ReadLooseOrArcFile(file.c_str(), archive, &size);
    if (raw == nullptr) {
        return Fail(file + ": not found");
    }
    kit::Bytes bytes(raw, raw + size);
    free(raw);
    kit::TblSource table;
    std::string error;
    if (!kit::ParseTbl(bytes, &table, &error)) {
        return Fail(file + ": " + error);
    }
    std::printf("table value %u, map \"%s\"\n", table.value, table.image.c_str());
    // Only IDs with a nonzero variable index are printed, numbered from 1 as on the command line.
    for (size_t k = 0; k < kit::kTblIds; k++) {
        if (table.varIndex[k] != 0) {
            std::printf("id %zu: variable %u\n", k + 1, table.varIndex[k]);
        }
    }
    // Cells holding id 0 are skipped, so an empty table prints only its value and map.
    for (size_t r = 0; r < kit::kTblRows; r++) {
        for (size_t c = 0; c < kit::kTblCols; c++) {
            if (table.grid[r * kit::kTblCols + c] != 0) {
                std::printf("cell %zu,%zu: id %u\n", r, c, table.grid[r * kit::kTblCols + c]);
            }
        }
    }
    // The engine's loader, with the map from CHIP.ARC beside the archive.
    if (archive != nullptr && archive[0] != '\0' && LoadRegionTbl(file.c_str(), archive)) {
        std::printf("engine: loads, map %ux%u\n", gRegion.maskWidth, gRegion.maskHeight);
    } else {
        std::printf("engine: refused\n");
    }
    // Runs on both paths, and the command returns 0 whether or not the engine took the table,
    // because the engine's line is only a report.
    FreeRegionTbl();
    return 0;
}
