// The face window: a 172 x 172 portrait to the left of the message window.
#pragma once

#include <cstdint>

constexpr int32_t FACE_NAME_SIZE = 12; // 11 bytes and a NUL
constexpr int32_t FACE_SIZE = 172;
// Where the face window stands from the message window's top left corner.
constexpr int32_t FACE_LEFT_FROM_MSG = -176;
constexpr int32_t FACE_TOP_FROM_MSG = 8;

// Saved whole in game saves (field by field; the pointers as zeros).
struct FaceWnd {
    int32_t loaded;   // a face picture is loaded
    int32_t composed; // the face window is composed
    uint8_t* mask;    // the face mask, 8-byte aligned
    char name[FACE_NAME_SIZE];
};
// Read-only view of gFace (text/text_blocks.h); written only by text/.
namespace view {
extern const FaceWnd& gFace;
} // namespace view

// Composes (when needed) and draws the face window onto the frame image.
void DrawFaceWnd();
// What the next DrawFaceWnd would draw: 0 nothing, 1 the composed face window
// again (as the last draw did), 2 a face window still to be composed from the
// frame under it.
int32_t GetFaceWndDraw();
// Loads face name (name + ".qip" and ".msk" in CHIP.ARC). 1 or 0.
int LoadFace(const char* name);
void FreeFace();
// A loaded game's face record names the face to show: it is loaded again
// (from an empty record). 1, also without a face; 0 when it fails.
int ReloadFace();
