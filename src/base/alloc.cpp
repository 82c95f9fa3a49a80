#include "base/alloc.h"

#include <cstdlib>

namespace {

constexpr size_t kAlign = 8;

} // namespace

uint8_t* AllocAligned8(size_t size) {
    if (size > SIZE_MAX - (kAlign - 1)) {
        return nullptr;
    }
    // aligned_alloc takes a whole number of alignments; its block is freed
    // with free().
    size_t rounded = size == 0 ? kAlign : (size + kAlign - 1) & ~(kAlign - 1);
    return static_cast<uint8_t*>(std::aligned_alloc(kAlign, rounded));
}
