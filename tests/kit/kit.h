// The test kit: writers of the game's file formats, written from the formats
// themselves and never from the engine's readers. Tests, the demo game and the
// tessivon-kit tool build their files with it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

using Bytes = std::vector<uint8_t>;

// Little-endian appenders used by every writer of the kit.
void PutU8(Bytes& out, uint32_t value);
void PutU16(Bytes& out, uint32_t value);
void PutU32(Bytes& out, uint32_t value);
void PutText(Bytes& out, const std::string& text); // the bytes as they stand, no NUL

// Reads the little-endian value at pos (the caller keeps pos + width inside out).
uint32_t GetU32(const Bytes& data, size_t pos);
uint16_t GetU16(const Bytes& data, size_t pos);

// Whole-file helpers: 1 on success, 0 on failure.
int WriteFileBytes(const std::string& path, const Bytes& data);
int WriteFileText(const std::string& path, const std::string& text);
int ReadFileBytes(const std::string& path, Bytes* out);

Bytes ToBytes(const std::string& text);

} // namespace kit

#include "kit/arc.h"
#include "kit/cp932.h"
#include "kit/qip.h"
#include "kit/reg.h"
#include "kit/script_asm.h"
