#include "scene/layers.h"

SceneState gScene;
