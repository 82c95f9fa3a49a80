#include "scene/overlay.h"

SmallScreenState gSmallScreen;
