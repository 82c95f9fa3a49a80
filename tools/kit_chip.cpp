// tessivon-kit chip: the resident interface archive (CHIP.ARC) with the
// pictures the kit draws, and any files given added as entries.
#include "kit/kit.h"
#include "kit/ui_images.h"
#include "kit_tool.h"

int RunChip(const std::vector<std::string>& args) {
    if (args.empty())
        return Usage("chip needs an output archive");
    std::vector<kit::ChipEntry> extra;
    for (size_t i = 1; i < args.size(); ++i) {
        kit::ChipEntry e;
        size_t slash = args[i].find_last_of('/');
        e.file = slash == std::string::npos ? args[i] : args[i].substr(slash + 1);
        if (!kit::ReadFileBytes(args[i], &e.data))
            return Fail("cannot read " + args[i]);
        extra.push_back(std::move(e));
    }
    if (!kit::WriteResidentChipArc(args[0], extra))
        return Fail("cannot write " + args[0]);
    return 0;
}
