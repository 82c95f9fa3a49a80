// tessivon-kit chip: the resident interface archive (CHIP.ARC) with the
// pictures the kit draws (the scene's and the screens' too), and any files
// given added as entries.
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
    for (size_t i = 1; i < args.size(); ++i) {
        // --art DESCRIPTION: the designed interface sheets it describes,
        // over the kit's pattern sheets of the same names.
        if (args[i] == "--art") {
            if (i + 1 >= args.size()) {
                return Usage("--art needs a description file");
            }
            kit::Bytes bytes;
            std::string error;
            kit::DemoArtSpec spec;
            if (!kit::ReadFileBytes(args[i + 1], &bytes)) {
                return Fail("cannot read " + args[i + 1]);
            }
            // Added after the sheets above: a later entry of a name replaces
            // an earlier one when the archive is built.
            if (!kit::ParseDemoArtSpec(std::string(bytes.begin(), bytes.end()), &spec, &error) ||
                !kit::BuildDemoArtEntries(spec, &extra, &error)) {
                return Fail(args[i + 1] + ": " + error);
            }
            ++i;
            continue;
        }
        kit::ChipEntry e;
        size_t slash = args[i].find_last_of('/');
        e.file = slash == std::string::npos ? args[i] : args[i].substr(slash + 1);
        if (!kit::ReadFileBytes(args[i], &e.data)) {
            return Fail("cannot read " + args[i]);
        }
        extra.push_back(std::move(e));
    }
    kit::Bytes arc = kit::BuildResidentChipArc(extra);
    if (arc.empty()) {
        return Fail("chip: the archive could not be built");
    }
    return WriteOutput(args[0], arc);
}
