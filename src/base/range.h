// A closed range test, for indexes and counts checked against their bounds.
#pragma once

#include <cstdint>

// 1 when first <= v <= last, else 0.
inline int32_t InRange(int32_t v, int32_t first, int32_t last) {
    return v >= first && v <= last;
}
