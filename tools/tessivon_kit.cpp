// tessivon-kit: builds game files from the command line with the test kit.
//   tessivon-kit asm IN.tsa OUT.qsc [--plain] [--list]
//   tessivon-kit arc OUT.ARC [--layout L] [--gap N] FILE...
//   tessivon-kit reg OUT.reg [--update] [--no-defaults] [--install-type N]
//                            [--install-dir DIR] [--install-src DIR] [--set Name=VALUE]...
//   tessivon-kit ops
//   tessivon-kit qip|msk|fil OUT [options] PNG...   (image files from pictures)
//   tessivon-kit effect|tbl OUT ...                  (effect animations, region tables)
//   tessivon-kit list|extract|info|png ...           (inspection of game data)
//   tessivon-kit ogg OUT.ogg [options] PART...       (sound entries from tones)
//   tessivon-kit movie OUT PART...                   (movie clips from colours and a tone)
//   tessivon-kit chip OUT.ARC [--art DESC|--patterns] [FILE...] (the interface archive)
//   tessivon-kit fxarc OUT.ARC                       (the effect archive)
//   tessivon-kit trans KIND STEP OLD.png NEW.png OUT.png [--depth N] [--rule RULE.png]
#include "kit/kit.h"
#include "kit_tool.h"
#include "platform/plat_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Runs the tessivon-kit command-line tool: main hands argv to RunCommand, which picks a runner by
// the command word argv[1] and passes it the remaining arguments; asm, arc, reg and ops are
// handled here and the other commands by their own Run functions. Every runner returns an exit
// status, 0 on success, and stops at the first problem by returning what Usage, Fail, ReadInput or
// WriteOutput gave back. Usage and Fail print one line beginning "tessivon-kit:" on standard
// error, and Usage adds the usage text. main ignores SIGXFSZ and catches every exception, so
// failures end as a printed line and a non-zero status.
const char* const kUsage =
    "usage:\n"
    "  tessivon-kit asm IN.tsa OUT.qsc [--plain] [--list]\n"
    "      assemble a script; --plain writes the decoded bytes (no rotation); --list\n"
    "      prints each line's offset in the script, as the game's line about a damaged\n"
    "      script gives it; a line the game would call damaged is refused\n"
    "  tessivon-kit arc OUT.ARC [--layout tables-first|data-first|interleaved] [--gap N] "
    "FILE...\n"
    "      pack files into an archive; entry name and type come from each file name\n"
    "      (NAME.ext: name up to 8 bytes, ext up to 3)\n"
    "  tessivon-kit reg OUT.reg [--update] [--no-defaults] [--install-type N]\n"
    "                           [--install-dir DIR] [--install-src DIR] [--set Name=VALUE]...\n"
    "      write a settings file; VALUE is a number, \"x,y\", \"a,b,c,d\" or text as the\n"
    "      setting needs, or hex:xx,.. / dword:xxxxxxxx / \"text\" for any name;\n"
    "      a new file also gets an installer's values where --set gives none:\n"
    "      Volume=1000,1000,1000,1000 MsgPos=92,410 MsgSpeed=1 EnableJoyPad=1\n"
    "      AutoMsg=8 FontName=IPAGothic (--no-defaults: the given values alone);\n"
    "      --update keeps the values and sections of an existing OUT.reg and adds\n"
    "      only the given values; the folder of OUT.reg is made when it is missing\n"
    "  tessivon-kit ops\n"
    "      list the instructions the assembler knows: operands and what each does\n"
    "  tessivon-kit qip OUT.qip [--bpp 8|24] [--literal] [--keyed] PNG[@X,Y]...\n"
    "      write an image file, one image per picture (8 bits: at most 256 colours)\n"
    "  tessivon-kit msk OUT.msk [--literal] PNG...\n"
    "      write a mask file: the pictures' alpha, or grey level when they have none\n"
    "  tessivon-kit fil OUT.fil [--literal] PNG\n"
    "      write a bit mask: set where the alpha (or grey level) is 128 or more\n"
    "  tessivon-kit effect OUT.ARC [--no-mask] NAME=PNG[@X,Y][+PNG[@X,Y]...]...\n"
    "      write an effect animation archive: per animation NAME.qip (one frame per\n"
    "      picture, at its offset) and NAME.msk (the pictures' alpha or grey level)\n"
    "  tessivon-kit tbl OUT.tbl MAP [--value N] [--var ID=INDEX]... [--cell ROW,COL=ID]...\n"
    "      write a clickable-region table for the region map MAP.msk (make it with msk);\n"
    "      region ID is enabled while variable INDEX is not 0: without --var ID names v0,\n"
    "      0 in a new game, so the region stays off; --cell puts ID in the arrow keys'\n"
    "      grid (18 rows of 16): without it the keys pick no region\n"
    "  tessivon-kit list ARC\n"
    "      list an archive's entries: full name, size, offset\n"
    "  tessivon-kit extract ARC NAME OUT\n"
    "      write the bytes of the entry NAME (NAME.ext, any case)\n"
    "  tessivon-kit info [--arc ARC] FILE\n"
    "      show an image file's directory (or a bit mask's header, or a region\n"
    "      table with whether the engine loads it and its map from CHIP.ARC)\n"
    "  tessivon-kit png [--arc ARC] FILE OUT.png [--image N] [--mask]\n"
    "      decode image N (default 1) with the engine's reader; --mask writes the\n"
    "      raw 8-bit values as grey; a .fil file gives its bits as black and white\n"
    "  tessivon-kit ogg OUT.ogg [--rate N] [--channels N] [--quality Q] PART...\n"
    "      encode an Ogg Vorbis entry; PART is tone:FREQ:MS[:AMP] or silence:MS\n"
    "  tessivon-kit movie OUT PART...\n"
    "      encode a movie clip; PART is WxH (default 160x120), fps:N (default 25),\n"
    "      colour:RRGGBB:FRAMES (runs in order), tone:HZ:START_MS:MS[:AMP], silent\n"
    "      (a silent sound track), sound-ms:MS (the pictures' length),\n"
    "      video-start:MS (0), channels:N (2), codec:NAME (mpeg4), sound:NAME\n"
    "      (pcm_s16le), container:NAME (avi)\n"
    "  tessivon-kit chip OUT.ARC [--art DESCRIPTION | --patterns] [FILE...]\n"
    "      write the interface archive the kit draws (every picture game set-up\n"
    "      loads, the screens' sheets, the demo's scene), its interface sheets\n"
    "      labelled in words from the kit's own description; --art reads a\n"
    "      description of words and colours over it, --patterns keeps the test\n"
    "      patterns; each FILE is added as an entry, in place of one of its name\n"
    "  tessivon-kit fxarc OUT.ARC\n"
    "      write the effect archive the kit draws (the animation \"sparkle\")\n"
    "  tessivon-kit trans KIND STEP OLD.png NEW.png OUT.png [--depth 16|24|32] [--rule RULE.png]\n"
    "      draw step STEP of transition KIND from two 800 x 600 pictures through the\n"
    "      engine's kernel (the old picture is also the frame before it; the rule\n"
    "      kinds read RULE.png's grey level as the rule image)\n";

} // namespace

// Returns kExitUsage so that a caller can write return Usage(...); an empty problem, as RunCommand
// gives when no command is named, prints only the usage text with no line before it.
int Usage(const std::string& problem) {
    if (!problem.empty()) {
        std::fprintf(stderr, "tessivon-kit: %s\n", problem.c_str());
    }
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Always returns kExitFailure; asm prints several refusals through it, ignores those returns and
// returns kExitFailure once at the end.
int Fail(const std::string& message) {
    std::fprintf(stderr, "tessivon-kit: %s\n", message.c_str());
    return kExitFailure;
}

// Returns 0 when the file was read and a non-zero Fail status otherwise, which lets callers write
// if (int code = ReadInput(...)) return code; *data is only meaningful after a 0.
int ReadInput(const std::string& path, kit::Bytes* data) {
    std::string why;
    if (!kit::ReadFileBytes(path, data, &why)) {
        return Fail("cannot read " + path + ": " + why);
    }
    return 0;
}

// Goes through ReplaceFileBytes; the message gives the reason it reports, and the callers'
// arguments hold the path.
int WriteOutput(const std::string& path, const kit::Bytes& data) {
    std::string why;
    if (!kit::ReplaceFileBytes(path, data, &why)) {
        return Fail("the file was not written: " + why);
    }
    return 0;
}

// The picture is encoded in memory first, so an encode failure writes nothing at OUT.
int WritePngOutput(const std::string& path, const kit::PngImage& png) {
    kit::Bytes file;
    std::string error;
    if (!kit::EncodePng(png, &file, &error)) {
        return Fail(path + ": " + error);
    }
    return WriteOutput(path, file);
}

// Base 0 lets strtoll take the prefix, so "0x10" is 16, "010" is 8 and "10" is 10; the whole text
// must be used, so "12a" is refused, and an empty text is refused before strtoll runs. *value is
// written even when false is returned.
bool ParseInt(const std::string& text, long long* value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    *value = std::strtoll(text.c_str(), &end, 0);
    return *end == '\0';
}

bool SplitPicturePosition(const std::string& arg, long long limit, std::string* path, uint32_t* x,
                          uint32_t* y) {
    size_t at = arg.rfind('@');
    *path = arg.substr(0, at);
    *x = 0;
    *y = 0;
    // substr(0, npos) above has already set the whole argument as the path, so nothing is left to
    // parse.
    if (at == std::string::npos) {
        return true;
    }
    // Everything after the '@' must be two numbers split at the first comma; "@5" or "@5,x" is
    // refused.
    std::string pos = arg.substr(at + 1);
    size_t comma = pos.find(',');
    long long px;
    long long py;
    // Each coordinate must lie in 0..limit; on refusal *path is already set and *x, *y are still
    // 0.
    if (comma == std::string::npos || !ParseInt(pos.substr(0, comma), &px) ||
        !ParseInt(pos.substr(comma + 1), &py) || px < 0 || py < 0 || px > limit || py > limit) {
        return false;
    }
    *x = static_cast<uint32_t>(px);
    *y = static_cast<uint32_t>(py);
    return true;
}

namespace {

// "1000,1000,1000,1000" gives four values; any empty part, as in "1,,2" or a trailing comma, fails
// ParseInt and refuses the list.
bool ParseIntList(const std::string& text, std::vector<int32_t>* values) {
    values->clear();
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        long long value;
        // With no comma left the length is npos, so the part runs to the end of the text.
        std::string part = text.substr(start, comma == std::string::npos ? comma : comma - start);
        // Values up to UINT32_MAX are let in so that a 32-bit pattern can be given: "0xffffffff"
        // is stored as -1 by the cast below.
        if (!ParseInt(part, &value) || value < INT32_MIN || value > UINT32_MAX) {
            return false;
        }
        values->push_back(static_cast<int32_t>(value));
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

// Prints every instruction's (and item's and raw bytes') offset in the
// script beside its file, line and source text: "0x001c  START.tsa:12  OP_CHOICE 2".
void PrintListing(const std::string& file, const std::string& source, const kit::ScriptAsm& a) {
    // Splits the source at '\n' into lines numbered from 1 as piece.line counts them; the <= keeps
    // a last empty line, so "a\n" gives {"a", ""} and an empty source gives one empty line.
    std::vector<std::string> lines;
    for (size_t start = 0; start <= source.size();) {
        size_t end = std::min(source.find('\n', start), source.size());
        lines.push_back(source.substr(start, end - start));
        start = end + 1;
    }
    for (const kit::ScriptAsm::Piece& piece : a.pieces) {
        // Label pieces have no bytes of their own and are skipped, as is any piece whose line
        // number falls outside the source, so the indexing below stays in range.
        if (!piece.label.empty() || piece.line < 1 || size_t(piece.line) > lines.size()) {
            continue;
        }
        std::string text = lines[piece.line - 1];
        // Trims spaces and tabs from both ends and a '\r' from the end: "  OP_TEXT 1\r" prints as
        // "OP_TEXT 1"; a blank line prints as nothing.
        size_t first = text.find_first_not_of(" \t");
        size_t last = text.find_last_not_of(" \t\r");
        text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
        // %04zx pads the offset to at least four hex digits, as in 0x001c.
        std::printf("0x%04zx  %s:%d  %s\n", piece.at, file.c_str(), piece.line, text.c_str());
    }
    std::fflush(stdout); // before any refusal on standard error
}

// Steps run in this order: read the source, parse and build the bytes, print the listing, run the
// damage checks, then write. The listing comes before the checks, so the offsets of refused lines
// are still shown; OUT is written only when no check refuses.
int RunAsm(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    bool plain = false;
    bool list = false;
    for (const std::string& arg : args) {
        if (arg == "--plain") {
            plain = true;
        } else if (arg == "--list") {
            list = true;
        } else if (arg.rfind("--", 0) == 0) {
            return Usage("asm: unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    // Exactly one input and one output: a third file name is a usage error, not an extra input.
    if (files.size() != 2) {
        return Usage("asm needs an input and an output file");
    }
    kit::Bytes source;
    if (int code = ReadInput(files[0], &source)) {
        return code;
    }
    std::string text(source.begin(), source.end());
    kit::ScriptAsm a;
    kit::Bytes bytes;
    // Parsing and building both leave their message in a.error, so one Fail covers a failure of
    // either.
    if (!kit::ParseScriptText(text, a) || !a.Build(&bytes)) {
        return Fail(files[0] + ": " + a.error);
    }
    if (list) {
        PrintListing(files[0], text, a);
    }
    // What the game would call damaged is refused, every line of it.
    std::vector<std::string> refusals;
    // Each refusal gets its own line on standard error, and all are printed before the single
    // failure status.
    if (!a.Check(bytes, &refusals)) {
        for (const std::string& refusal : refusals) {
            Fail(files[0] + ": " + refusal);
        }
        return kExitFailure;
    }
    // Rotation is the default form of the written script; --plain writes the built bytes as they
    // are.
    return WriteOutput(files[1], plain ? bytes : kit::RotateScript(bytes));
}

// The first non-option argument is OUT, the rest are inputs; entries are grouped into types by
// extension before BuildArc lays out the archive as the options say.
int RunArc(const std::vector<std::string>& args) {
    kit::ArcOptions options;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& arg = args[i];
        // When --layout or --gap is the last argument it has no value, fails this test and is
        // reported below as an unknown option.
        if (arg == "--layout" && i + 1 < args.size()) {
            const std::string& layout = args[++i];
            if (layout == "tables-first") {
                options.layout = kit::ArcLayout::TablesFirst;
            } else if (layout == "data-first") {
                options.layout = kit::ArcLayout::DataFirst;
            } else if (layout == "interleaved") {
                options.layout = kit::ArcLayout::Interleaved;
            } else {
                return Usage("arc: unknown layout " + layout);
            }
        } else if (arg == "--gap" && i + 1 < args.size()) {
            long long gap;
            // The gap must be 0..1048576 (1 << 20) bytes.
            if (!ParseInt(args[++i], &gap) || gap < 0 || gap > 1 << 20) {
                return Usage("arc: bad gap " + args[i]);
            }
            options.gap = static_cast<uint32_t>(gap);
        } else if (arg.rfind("--", 0) == 0) {
            return Usage("arc: unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() < 2) {
        return Usage("arc needs an output file and at least one input file");
    }
    std::vector<kit::ArcTypeSource> types;
    std::map<std::string, std::string> seen; // upper-case full name -> file
    // The entry name and type come from the base name after the last '/'.
    for (size_t i = 1; i < files.size(); i++) {
        const std::string& path = files[i];
        size_t slash = path.find_last_of('/');
        std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        // The first dot splits the name: "a.b.c" has ext "b.c", which the dot test refuses;
        // "README" has an empty ext; ".ogg" has an empty name and is refused.
        size_t dot = base.find('.');
        std::string name = base.substr(0, dot);
        std::string ext = dot == std::string::npos ? "" : base.substr(dot + 1);
        if (name.empty() || name.size() > 8 || ext.size() > 3 ||
            ext.find('.') != std::string::npos) {
            return Fail(path + ": an entry needs a name of 1 to 8 bytes and an extension of at "
                               "most 3 (NAME.ext)");
        }
        // The duplicate key is the whole base name in ASCII upper case, so "a.ogg" and "A.OGG"
        // collide even though they are different files.
        std::string key;
        for (char c : base) {
            key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
        // emplace keeps the first file for a key, so seen[key] names the earlier argument.
        if (!seen.emplace(key, path).second) {
            return Fail(path + ": same entry name as " + seen[key]);
        }
        kit::ArcEntrySource entry;
        entry.name = name;
        if (int code = ReadInput(path, &entry.data)) {
            return code;
        }
        // Types are matched by exact, case-sensitive extension: "ogg" and "OGG" become two types.
        // Types stay in the order their extension first appears, and entries in argument order.
        kit::ArcTypeSource* type = nullptr;
        for (kit::ArcTypeSource& existing : types) {
            if (existing.ext == ext) {
                type = &existing;
            }
        }
        if (type == nullptr) {
            types.push_back(kit::ArcTypeSource{ext, {}, {}, {}});
            // The pointer is taken after the push_back and used before types grows again, so it
            // stays valid.
            type = &types.back();
        }
        type->entries.push_back(std::move(entry));
    }
    kit::Bytes archive;
    std::string error;
    if (!kit::BuildArc(types, options, &archive, &error)) {
        return Fail(error);
    }
    return WriteOutput(files[0], archive);
}

// One --set Name=VALUE: raw registry forms for any name, else by the setting's kind.
bool SetFromArgument(kit::RegSection& section, const std::string& assignment,
                     std::string* problem) {
    // The name runs up to the first '=', so the value may contain '=' itself; "=5" and a missing
    // '=' are refused.
    size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
        *problem = "--set needs Name=VALUE";
        return false;
    }
    std::string name = assignment.substr(0, equals);
    std::string value = assignment.substr(equals + 1);
    // A value starting hex:, dword: or a quote is a raw registry value, so any name is accepted,
    // known setting or not.
    if (value.rfind("hex:", 0) == 0 || value.rfind("dword:", 0) == 0 ||
        (!value.empty() && value[0] == '"')) {
        std::vector<kit::RegSection> parsed;
        // The value is parsed exactly as a line of a settings file would be, inside a one-section
        // REGEDIT4 text, and must come out as exactly one value.
        std::string text = "REGEDIT4\n[x]\n\"" + name + "\"=" + value + "\n";
        if (!kit::ParseRegText(text, &parsed, problem) || parsed[0].values.size() != 1) {
            *problem = "--set " + name + ": value not understood";
            return false;
        }
        kit::SetRegValue(section, parsed[0].values[0]);
        return true;
    }
    // Any other value needs a setting name the kit knows, and its kind decides how the value is
    // read.
    const kit::SettingInfo* info = kit::FindSetting(name);
    if (info == nullptr) {
        *problem = "--set: unknown setting " + name + " (give hex:, dword: or \"text\")";
        return false;
    }
    if (info->kind == kit::SettingKind::Text) {
        // A text setting takes the value as it stands, an empty one included.
        kit::SetSettingText(section, name, value);
        return true;
    }
    std::vector<int32_t> numbers;
    // SetSettingNumbers can still refuse a list of the wrong length; info->size counts bytes, four
    // per number, so a size of 16 asks for 4 numbers.
    if (!ParseIntList(value, &numbers) || !kit::SetSettingNumbers(section, name, numbers)) {
        *problem = "--set " + name + ": needs " + std::to_string(info->size / 4) +
                   " comma-separated number(s)";
        return false;
    }
    return true;
}

// With --update, the sections of an existing file, the settings section among
// them (added when missing); *existing tells whether there was one. A file
// the kit cannot read (for a reason other than its absence) is an error.
bool ReadRegForUpdate(const std::string& path, std::vector<kit::RegSection>* sections,
                      bool* existing, std::string* problem) {
    sections->clear();
    *existing = false;
    kit::Bytes bytes;
    std::string why;
    // A file that is read must also parse: one the kit cannot parse stops the update rather than
    // being replaced.
    if (kit::ReadFileBytes(path, &bytes, &why)) {
        *existing = true;
        std::string error;
        if (!kit::ParseRegText(std::string(bytes.begin(), bytes.end()), sections, &error)) {
            *problem = path + ": " + error;
            return false;
        }
    } else if (errno != ENOENT) {
        // A link loop, a folder the user cannot search, a store they may
        // not read: the store is there (or may be), so nothing is written.
        *problem = "cannot read " + path + ": " + why;
        return false;
    }
    // The appended section gives UpdateReg a settings section to change when the file had none.
    if (kit::FindRegSection(*sections) == nullptr) {
        sections->push_back(kit::RegSection{});
    }
    return true;
}

// RunReg's read, change and write of the store out, under its lock.
int UpdateReg(const std::string& out, bool update, bool defaults, kit::RegSection& section) {
    // Without --update nothing is read, so existing stays false and the store is written afresh.
    std::vector<kit::RegSection> sections;
    bool existing = false;
    if (update) {
        std::string problem;
        if (!ReadRegForUpdate(out, &sections, &existing, &problem)) {
            return Fail(problem);
        }
    }
    // A new store (none at OUT yet, or one written afresh) gets what an
    // installer writes besides the given values; --update of an existing
    // store changes only the given values, so the player's own stay.
    if (defaults && !existing) {
        // Installer defaults go only into a store being written afresh; an existing one read by
        // --update keeps its own values.
        kit::SetInstallerDefaults(section);
    }
    if (!update) {
        // Written afresh, the store is this one section alone, whatever other sections a file at
        // OUT had.
        sections = {section};
    } else {
        // The first settings section is the one the engine reads.
        auto kept = std::find_if(sections.begin(), sections.end(), [](const kit::RegSection& s) {
            return kit::EqualsIgnoringAsciiCase(s.name, kit::kRegSection);
        });
        // Only the given values are merged into the kept section; its other values and every other
        // section are written back as read.
        for (const kit::RegValue& value : section.values) {
            kit::SetRegValue(*kept, value);
        }
    }
    // The whole text replaces OUT through WriteOutput.
    return WriteOutput(out, kit::ToBytes(kit::WriteRegText(sections, {})));
}

// The first pass finds --update and --no-defaults wherever they stand, so their place among the
// arguments does not matter; the second pass builds the section from the other options in argument
// order and takes the single output path.
int RunReg(const std::vector<std::string>& args) {
    std::string out;
    bool update = false;
    bool defaults = true;
    for (const std::string& arg : args) {
        update = update || arg == "--update";
        defaults = defaults && arg != "--no-defaults";
    }
    kit::RegSection section;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& arg = args[i];
        // An option that needs a value but is the last argument fails this test and is reported as
        // incomplete below.
        bool hasValue = i + 1 < args.size();
        std::string problem;
        if (arg == "--update" || arg == "--no-defaults") {
            continue;
        } else if (arg == "--install-type" && hasValue) {
            long long type;
            // The install type must fit in a signed 32-bit number.
            if (!ParseInt(args[++i], &type) || type < INT32_MIN || type > INT32_MAX) {
                return Usage("reg: bad install type " + args[i]);
            }
            kit::SetSettingNumbers(section, "InstallType", {static_cast<int32_t>(type)});
        } else if (arg == "--install-dir" && hasValue) {
            kit::SetSettingText(section, "InstallDir", args[++i]);
        } else if (arg == "--install-src" && hasValue) {
            kit::SetSettingText(section, "InstallSrc", args[++i]);
        } else if (arg == "--set" && hasValue) {
            if (!SetFromArgument(section, args[++i], &problem)) {
                return Usage(problem);
            }
        } else if (arg.rfind("--", 0) == 0) {
            return Usage("reg: unknown or incomplete option " + arg);
        } else if (out.empty()) {
            out = arg;
        } else {
            return Usage("reg takes one output file");
        }
    }
    if (out.empty()) {
        return Usage("reg needs an output file");
    }
    // Only a regular file is a store: anything else there is refused before
    // --update would read it (a named pipe would keep the read waiting).
    std::string what = kit::DescribeNonRegularFile(out);
    if (!what.empty()) {
        return Fail("the file was not written: " + out + " is " + what);
    }
    // As an installer does, the store's folder is made when it is missing
    // (~/.config/Vorn on a first install). One that is there, or may be (in
    // a folder the user cannot search), is left to the read and the write,
    // which say what fails.
    std::filesystem::path folder = std::filesystem::path(out).parent_path();
    struct stat st;
    std::error_code made;
    // The folder is made only when stat says it is absent; create_directories returning false with
    // no error, as when it appeared meanwhile, is not a failure, since made is set only on an
    // error.
    if (!folder.empty() && stat(folder.c_str(), &st) != 0 && errno == ENOENT &&
        !std::filesystem::create_directories(folder, made) && made) {
        return Fail("the file was not written: cannot make the folder " + folder.string() + ": " +
                    made.message());
    }
    // The store is read, changed and written under the lock the engine's
    // write of its store takes too, so that two changes at once each find
    // the other's values. Where the folder cannot be locked the store is
    // written all the same, and a write that lands says so.
    std::string noLock;
    // A negative result means the folder was not locked, and noLock then says why; the update runs
    // either way.
    int lock = PlatLockWriteFolder(out.c_str(), -1, &noLock);
    int status = UpdateReg(out, update, defaults, section);
    // The warning is given only when the write succeeded, since a failed write has already printed
    // its own line.
    if (lock < 0 && status == 0) {
        std::fprintf(stderr, "tessivon-kit: the folder %s; %s was written without the lock\n",
                     noLock.c_str(), out.c_str());
    }
    // Closing the descriptor after the write releases the lock.
    if (lock >= 0) {
        close(lock);
    }
    return status;
}

// What every line of the list takes for granted.
const char* const kOpsIntro =
    "Script instructions, one a line of a .tsa file: NAME operand, operand, ... (docs/kit.md).\n"
    "Each is listed with its opcode, its operands in order and, below, what it does. A string\n"
    "is \"text\" (UTF-8; stored in code page 932; \\n breaks a message's line, \\\" and \\\\\n"
    "write a quote and a backslash; a tab or another control character is refused, as the game\n"
    "would draw a box); a target or skip is a label (name: before a line). vN is script\n"
    "variable N: v0..v999 belong to a play (saved with it), v1000..v2999 to every play (kept\n"
    "in savedata/save00). Pictures are CHIP.ARC entries named without .qip; sounds bgm.arc,\n"
    "se.arc and voice.arc entries (.ogg added when the name has no dot).\n"
    "The engine reads these variables itself: v982..v992 the score display over the scene\n"
    "(score.qip: v982 1..8 shows it in that mode, v983 not 0 lights its switch, v984 and v985\n"
    "two gauges 0..4 (more is set back to 4), v986..v988 three counters (1..2, 1..3, 1..2),\n"
    "v989..v991 three lamps (not 0: lit), v992 1 or 2 a banner); v993 above 0 times every\n"
    "message (OP_TEXT); v994 the TV frame's bars while the TVFrame setting is on (0 with the\n"
    "bottom bar, else without); v995 not 0: no auto save, and messages and choices count as\n"
    "unread for read-skip and the choices' colours; v996 not 0 keeps the message window on\n"
    "screen (below); v997 (OP_LOAD_SCREEN, OP_SAVE_SCREEN); v999 not 0 draws the scene in\n"
    "negative. It writes v998 (OP_SKIP_FLAG) and the variables an instruction names.\n"
    "The scene (background, sprites, small screen, sprite overlays) is drawn anew by OP_TRANS\n"
    "and while moves, zooms, animation tracks or the small screen's move or scroll run: until\n"
    "then OP_BG, OP_BG_SHOW, OP_BG_ZOOM, OP_SPRITE, OP_SPRITE_SHOW, OP_SPRITE_ADD,\n"
    "OP_SPRITE_ZOOM, the small screen's and the sprite overlays' lines and v999 change nothing\n"
    "on screen.\n"
    "Where \"the script waits\", the next line runs once that has ended; ms are milliseconds.\n"
    "Transitions, moves and zooms, and shakes and sound effects the script waits for, hide the\n"
    "message window unless v996 is not 0 (movies and the small screen's move and scroll always\n"
    "hide it).\n"
    "A picture, mask, animation, region table, effect or script that cannot be loaded ends\n"
    "the game with a box naming it; a sound, a movie, an overlay picture or a .fil is named in\n"
    "a box and the script goes on.\n";

// What follows OP_CHOICE.
const char* const kOpsChoiceItems =
    "\n"
    "After OP_CHOICE count come count lines .item id, \"text\", enabledIsVar, enabled, action, "
    "...\n"
    "  id marks the choice read, as a message id does (a read choice is drawn in colour 10,\n"
    "  none while v995 is not 0); enabled 1 offers it (enabledIsVar 1: "
    "offered\n"
    "  while v[enabled] is not 0); action 6 then a label: continue there; 7 then \"script\": go "
    "to\n"
    "  that script; 3 then operation, variable, valueIsVar, value: as OP_VAR (value read when\n"
    "  the choice is shown; 0 leaves skipping on), and the script goes on after the items; any\n"
    "  other action takes nothing more and does nothing.\n";

// The width of the lines of the list's opening text.
constexpr size_t kOpsIntroWidth = 91;

// Prints the opening text, the damage checks wrapped to the same width, then two lines per
// instruction: opcode, name padded to 24 columns and its operands as "name type, ...", and below
// it what it does; the .item lines are explained at the end.
int RunOps() {
    std::fputs(kOpsIntro, stdout);
    std::fputs(kit::DescribeDamageChecks(kOpsIntroWidth).c_str(), stdout);
    std::fputs("\n", stdout);
    for (const kit::AsmOpInfo& info : kit::ListAsmOps()) {
        std::string layout;
        for (const kit::AsmOperand& operand : info.operands) {
            layout += (layout.empty() ? "" : ", ") + operand.name + " " +
                      kit::GetAsmTypeName(operand.type);
        }
        // Only instructions flagged as taking items get this note, explained by kOpsChoiceItems.
        if (info.items) {
            layout += ", then .item lines";
        }
        if (layout.empty()) {
            layout = "(no operands)";
        }
        std::printf("0x%02x %-24s %s\n     %s\n", info.opcode, info.name.c_str(), layout.c_str(),
                    info.does.c_str());
    }
    std::fputs(kOpsChoiceItems, stdout);
    return 0;
}

// Runs the command argv[1] with its arguments; its exit status.
int RunCommand(int argc, char** argv) {
    // With no command the usage text alone is printed, with the usage status.
    if (argc < 2) {
        return Usage("");
    }
    std::string command = argv[1];
    // The command word is left out, so each runner's args start with its own first argument.
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "asm") {
        return RunAsm(args);
    }
    if (command == "arc") {
        return RunArc(args);
    }
    if (command == "reg") {
        return RunReg(args);
    }
    if (command == "ops") {
        // ops takes nothing, and the first extra argument is named in the error.
        return args.empty() ? RunOps() : Usage("ops takes no arguments: " + args[0]);
    }
    if (command == "qip") {
        return RunQip(args);
    }
    if (command == "msk") {
        return RunMsk(args);
    }
    if (command == "fil") {
        return RunFil(args);
    }
    if (command == "effect") {
        return RunEffect(args);
    }
    if (command == "tbl") {
        return RunTbl(args);
    }
    if (command == "list") {
        return RunList(args);
    }
    if (command == "extract") {
        return RunExtract(args);
    }
    if (command == "info") {
        return RunInfo(args);
    }
    if (command == "png") {
        return RunPng(args);
    }
    if (command == "movie") {
        return RunMovie(args);
    }
    if (command == "ogg") {
        return RunOgg(args);
    }
    if (command == "chip") {
        return RunChip(args);
    }
    if (command == "fxarc") {
        return RunFxArc(args);
    }
    if (command == "trans") {
        return RunTrans(args);
    }
    // Asked-for help goes to standard output with status 0, unlike a usage error, which goes to
    // standard error.
    if (command == "-h" || command == "--help" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Command words match exactly and are case-sensitive, so "ASM" is unknown.
    return Usage("unknown command " + command);
}

} // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit fails (and is said) instead of
    // ending the tool half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    // The commands report their failures in one line; should anything throw
    // all the same, that is one line too, never an abort.
    try {
        return RunCommand(argc, argv);
    } catch (const std::exception& e) {
        // The exception's own text follows the fixed opening, on one line.
        return Fail(std::string("stopped by an unexpected failure: ") + e.what());
    } catch (...) {
        return Fail("stopped by an unexpected failure");
    }
}
