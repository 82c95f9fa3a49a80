#include "text/face.h"

FaceWnd gFace;
