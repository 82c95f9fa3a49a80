#include "scene/effects.h"

ShakeState gShake;
