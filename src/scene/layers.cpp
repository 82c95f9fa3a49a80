#include "scene/layers.h"

SceneState gScene;

void RedrawAfterRestore() {}
