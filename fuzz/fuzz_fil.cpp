// The .fil bit mask readers on any file: the header, the bit rows into a
// buffer of exactly the size the header asks for (a write past it is an error
// of AddressSanitizer), and the weather's loader of its clip mask.
#include <vector>

#include "gfx/qip.h"
#include "harness.h"
#include "scene/weather.h"
#include "scene/scene_blocks.h"

namespace {

constexpr uint64_t kMaxBytes = 1u << 22;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::OpenHeadless();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteWorkFile("FUZZ.fil", data, size);
    FilHeader header{};
    if (ReadFilHeader("FUZZ.fil", nullptr, &header)) {
        uint64_t rowBytes = (uint64_t{header.width} + 7) / 8;
        uint64_t bytes = rowBytes * header.height;
        if (bytes <= kMaxBytes) {
            std::vector<uint8_t> rows(bytes);
            ReadFilBitmap("FUZZ.fil", nullptr, rows.data(), rows.size());
        }
    }
    if (LoadFil("", "FUZZ")) {
        if (gWeather.filBits == nullptr || gWeather.filRowBytes != (gWeather.filWidth + 7) / 8) {
            fuzz::Die("LoadFil succeeded without a consistent mask");
        }
    }
    FreeFil();
    return 0;
}
