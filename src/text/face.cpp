#include "text/face.h"

FaceWnd gFace;

// Placeholders until the face window is built.
void DrawFaceWnd() {}
int LoadFace(const char* /*name*/) {
    return 0;
}
void FreeFace() {}
