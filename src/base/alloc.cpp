#include "base/alloc.h"

#include <cstdlib>

uint8_t* AlignPtr8(uint8_t* raw) {
    uintptr_t p = reinterpret_cast<uintptr_t>(raw);
    return reinterpret_cast<uint8_t*>((p + 7) & ~static_cast<uintptr_t>(7));
}

int AllocAligned8(size_t size, uint8_t** aligned, uint8_t** raw) {
    uint8_t* block = size <= SIZE_MAX - 7 ? static_cast<uint8_t*>(malloc(size + 7)) : nullptr;
    *raw = block;
    if (block == nullptr) {
        return 0;
    }
    *aligned = AlignPtr8(block);
    return 1;
}
