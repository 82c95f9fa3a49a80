// What the glyph area's FreeType half (plat_glyph.cpp) asks of its
// fontconfig half (plat_glyph_fc.cpp).
#pragma once

#include <string>

// A face file and the name it goes by: the one the font list shows (code
// page 932), whichever of its family names it was found under.
struct GlyphFaceFile {
    std::string file;
    int index = 0; // face index in the file, as fontconfig gives it
    std::string name;
};

// Finds the outline face of the family named familyUtf8 (compared ignoring
// ASCII case with every family name of a face), preferring its regular,
// upright, normal-width style. 1 when found.
int FindGlyphFaceFile(const std::string& familyUtf8, GlyphFaceFile* out);
// The outline face fontconfig matches best for Japanese text; 1 when found.
int FindJapaneseFaceFile(GlyphFaceFile* out);
