// Commands of tessivon-kit, one group per file, and the helpers they share.
#pragma once

#include "kit/kit.h"
#include "kit/png.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

// Prints the problem and the usage text; returns kExitUsage.
int Usage(const std::string& problem);
// Prints the message; returns kExitFailure.
int Fail(const std::string& message);
bool ParseInt(const std::string& text, long long* value);
// Reads an input file whole (kit::ReadFileBytes: only a regular file, refused
// at once when it is a named pipe, a device or a folder). 0, or kExitFailure
// after the line "cannot read <file>: <reason>".
int ReadInput(const std::string& path, kit::Bytes* data);
// Writes a file the tool makes as the engine replaces a player's file
// (kit::ReplaceFileBytes: the old file stays whole on failure; only a regular
// file is replaced, and not one the user may not write). 0, or kExitFailure
// after the line "the file was not written: <file>: <reason>" (or "<file> is
// read-only", "cannot make a temporary file in <folder>: <reason>").
int WriteOutput(const std::string& path, const kit::Bytes& data);
// A picture as a PNG file through WriteOutput.
int WritePngOutput(const std::string& path, const kit::PngImage& png);
// Splits PICTURE or PICTURE@X,Y into the file and its position (0,0 without
// one). False when the position is not two whole numbers from 0 to limit.
bool SplitPicturePosition(const std::string& arg, long long limit, std::string* path, uint32_t* x,
                          uint32_t* y);

// Image files from PNG pictures (kit_images.cpp).
int RunQip(const std::vector<std::string>& args);
int RunMsk(const std::vector<std::string>& args);
int RunFil(const std::vector<std::string>& args);
// Effect animation archives and region tables (kit_fx.cpp); InfoTbl shows a
// table (its fields, and whether the engine's loader takes it with its map).
int RunEffect(const std::vector<std::string>& args);
int RunTbl(const std::vector<std::string>& args);
int InfoTbl(const char* archive, const std::string& file);
// Inspection through the engine's readers (kit_inspect.cpp).
int RunList(const std::vector<std::string>& args);
int RunExtract(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunPng(const std::vector<std::string>& args);
// Ogg Vorbis entries from tones and silence (kit_sound.cpp).
int RunOgg(const std::vector<std::string>& args);
// Movie clips from colour runs and a tone (kit_sound.cpp).
int RunMovie(const std::vector<std::string>& args);
// The resident interface archive drawn by the kit (kit_chip.cpp).
int RunChip(const std::vector<std::string>& args);
// The effect archive the kit draws: the demo's "sparkle" (kit_chip.cpp).
int RunFxArc(const std::vector<std::string>& args);
// One step of one transition kind drawn by the engine (kit_trans.cpp).
int RunTrans(const std::vector<std::string>& args);
