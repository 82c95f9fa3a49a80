// tessivon-kit chip: the resident interface archive (CHIP.ARC) with the
// pictures the kit draws (the scene's and the screens' too), its interface
// sheets labelled in words (or its test patterns), and any files given added
// as entries.
#include "kit/demo_art.h"
#include "kit/fx_images.h"
#include "kit/kit.h"
#include "kit/pics_images.h"
#include "kit/saveload_images.h"
#include "kit/scene_images.h"
#include "kit/screen_images.h"
#include "kit/ui_images.h"
#include "kit_tool.h"

int RunFxArc(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return Usage("fxarc needs an output archive");
    }
    kit::Bytes arc = kit::BuildFxEffectArc();
    if (arc.empty()) {
        return Fail("fxarc: the archive could not be built");
    }
    return WriteOutput(args[0], arc);
}

int RunChip(const std::vector<std::string>& args) {
    if (args.empty()) {
        return Usage("chip needs an output archive");
    }
    std::string artPath;
    bool patterns = false;
    std::vector<std::string> files;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--art") {
            if (i + 1 >= args.size()) {
                return Usage("--art needs a description file");
            }
            artPath = args[++i];
        } else if (args[i] == "--patterns") {
            patterns = true;
        } else {
            files.push_back(args[i]);
        }
    }
    if (patterns && !artPath.empty()) {
        return Usage("chip takes --art or --patterns, not both");
    }
    // The files given are read before anything is drawn, so that one that
    // cannot be read is refused at once.
    kit::Bytes art;
    if (!artPath.empty()) {
        if (int code = ReadInput(artPath, &art)) {
            return code;
        }
    }
    std::vector<kit::ChipEntry> own;
    for (const std::string& path : files) {
        kit::ChipEntry e;
        size_t slash = path.find_last_of('/');
        e.file = slash == std::string::npos ? path : path.substr(slash + 1);
        if (int code = ReadInput(path, &e.data)) {
            return code;
        }
        own.push_back(std::move(e));
    }
    // The scene pictures of the demo: backgrounds, sprites, an animation and
    // the rule image.
    std::vector<kit::ChipEntry> extra = kit::SceneChipEntries();
    // The save and load screens' sheets.
    std::vector<kit::ChipEntry> saveload = kit::SaveLoadChipEntries();
    extra.insert(extra.end(), saveload.begin(), saveload.end());
    // The effects chapter's room with two doors, its region map and table.
    for (kit::ChipEntry& e : kit::FxChipEntries()) {
        extra.push_back(std::move(e));
    }
    // The backlog and settings screens' sheets, masks and hit masks.
    for (kit::ChipEntry& e : kit::ScreenChipEntries()) {
        extra.push_back(std::move(e));
    }
    // The screen pictures of the PICS chapter: an overlay, small screens and
    // a sprite overlay.
    for (kit::ChipEntry& e : kit::PicsChipEntries()) {
        extra.push_back(std::move(e));
    }
    // The interface sheets in words: the kit's own description, with the
    // game's (--art) read over it; --patterns keeps the test patterns drawn
    // above. Added after them: a later entry of a name replaces an earlier
    // one when the archive is built.
    if (!patterns) {
        std::string text(art.begin(), art.end());
        std::string error;
        kit::DemoArtSpec spec;
        if (!kit::ParseArtOverKit(text, &spec, &error) ||
            !kit::BuildDemoArtEntries(spec, &extra, &error)) {
            return Fail((artPath.empty() ? "the kit's interface description" : artPath) + ": " +
                        error);
        }
    }
    // The game's own files last, in place of any entry of their names.
    for (kit::ChipEntry& e : own) {
        extra.push_back(std::move(e));
    }
    kit::Bytes arc = kit::BuildResidentChipArc(extra);
    if (arc.empty()) {
        return Fail("chip: the archive could not be built");
    }
    return WriteOutput(args[0], arc);
}
