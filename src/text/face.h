// The face window beside the message window.
//
// Not built yet: only the flags the script engine sets exist.
#pragma once

#include <cstdint>

struct FaceWnd {
    int32_t loaded;   // a face picture is loaded
    int32_t composed; // the face window is composed
};
extern FaceWnd gFace;
