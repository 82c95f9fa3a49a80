// Little-endian numbers in byte buffers: the byte order of every file the game
// reads and writes.
#pragma once

#include <cstdint>

// The 16-bit number at p, least significant byte first.
inline uint16_t ReadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// The 32-bit number at p, least significant byte first.
inline uint32_t ReadLe32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Stores value at p as 4 bytes, least significant first.
inline void PutLe32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        p[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}
