// tessivon-kit qip, msk and fil: image files, masks and bit masks from PNG
// pictures, packed with the engine's LZSS encoder or as literal-only streams.
#include <cstdlib>

#include "kit/kit.h"
#include "kit/png.h"
#include "kit_tool.h"

namespace {

// Defaults give a 24-bit, unkeyed image packed with the engine's LZSS encoder.
struct ImageArgs {
    std::string out;
    std::vector<std::string> pictures;
    int bpp = 24;
    bool keyed = false;
    kit::LzssPacking packing = kit::LzssPacking::Engine;
};

// Parses OUT, the options the command allows and the pictures. Empty problem
// on success.
std::string ParseImageArgs(const std::vector<std::string>& args, bool allowDepth,
                           ImageArgs* parsed) {
    // The first plain argument is the output and the rest are pictures; --keyed and --bpp are
    // accepted only when allowDepth is set (qip), and for msk and fil they end as unknown options.
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& arg = args[i];
        if (arg == "--literal") {
            parsed->packing = kit::LzssPacking::Literal;
        } else if (allowDepth && arg == "--keyed") {
            parsed->keyed = true;
        } else if (allowDepth && arg == "--bpp" && i + 1 < args.size()) {
            long long bpp;
            if (!ParseInt(args[++i], &bpp) || (bpp != 8 && bpp != 24)) {
                return "--bpp takes 8 or 24";
            }
            parsed->bpp = static_cast<int>(bpp);
        } else if (arg.rfind("--", 0) == 0) {
            return "unknown or incomplete option " + arg;
        } else if (parsed->out.empty()) {
            parsed->out = arg;
        } else {
            parsed->pictures.push_back(arg);
        }
    }
    if (parsed->out.empty() || parsed->pictures.empty()) {
        return "needs an output file and at least one picture";
    }
    return "";
}

// bpp is passed separately from the parsed value because msk always writes 8-bit files whatever
// ImageArgs holds.
int WriteImageFile(const ImageArgs& parsed, const std::vector<kit::QipImageSource>& images,
                   int bpp) {
    kit::QipOptions options;
    options.bpp = static_cast<uint16_t>(bpp);
    options.packing = parsed.packing;
    kit::Bytes file;
    std::string error;
    if (!kit::BuildQip(images, options, &file, &error)) {
        return Fail(error);
    }
    return WriteOutput(parsed.out, file);
}

} // namespace

int RunQip(const std::vector<std::string>& args) {
    ImageArgs parsed;
    std::string problem = ParseImageArgs(args, true, &parsed);
    if (!problem.empty()) {
        return Usage("qip: " + problem);
    }
    // The image count must fit the format's 16-bit count and is checked before any picture is
    // read.
    if (parsed.pictures.size() > UINT16_MAX) {
        return Fail("qip: at most 65535 images");
    }
    std::vector<kit::QipImageSource> images;
    for (const std::string& arg : parsed.pictures) {
        std::string path;
        uint32_t x;
        uint32_t y;
        if (!SplitPicturePosition(arg, UINT32_MAX, &path, &x, &y)) {
            return Usage("qip: bad position in " + arg + " (PNG@X,Y)");
        }
        kit::PngImage png;
        std::string error;
        if (!kit::ReadPng(path, &png, &error)) {
            return Fail(error);
        }
        kit::QipImageSource image;
        // Only the 8-bit conversion can fail; its error is reported with the picture's path.
        if (parsed.bpp == 8) {
            if (!kit::MakeQip8FromPng(png, &image, &error)) {
                return Fail(path + ": " + error);
            }
        } else {
            image = kit::MakeQip24FromPng(png);
        }
        image.x = x;
        image.y = y;
        // --keyed marks every image in the file.
        image.keyed = parsed.keyed ? 1 : 0;
        images.push_back(std::move(image));
    }
    return WriteImageFile(parsed, images, parsed.bpp);
}

int RunMsk(const std::vector<std::string>& args) {
    ImageArgs parsed;
    std::string problem = ParseImageArgs(args, false, &parsed);
    if (!problem.empty()) {
        return Usage("msk: " + problem);
    }
    std::vector<kit::QipImageSource> masks;
    // Mask pictures take no @X,Y position: the argument goes to ReadPng unchanged.
    for (const std::string& path : parsed.pictures) {
        kit::PngImage png;
        std::string error;
        if (!kit::ReadPng(path, &png, &error)) {
            return Fail(error);
        }
        masks.push_back(kit::MakeMskFromPng(png));
    }
    return WriteImageFile(parsed, masks, 8);
}

int RunFil(const std::vector<std::string>& args) {
    ImageArgs parsed;
    std::string problem = ParseImageArgs(args, false, &parsed);
    // Argument problems are reported before the picture count, and only one picture is accepted.
    if (problem.empty() && parsed.pictures.size() != 1) {
        problem = "takes one picture";
    }
    if (!problem.empty()) {
        return Usage("fil: " + problem);
    }
    kit::PngImage png;
    std::string error;
    if (!kit::ReadPng(parsed.pictures[0], &png, &error)) {
        return Fail(error);
    }
    kit::FilOptions options;
    options.packing = parsed.packing;
    kit::Bytes file;
    if (!kit::BuildFil(png.width, png.height, kit::MakeFilRowsFromPng(png), options, &file,
                       &error)) {
        return Fail(error);
    }
    return WriteOutput(parsed.out, file);
}
