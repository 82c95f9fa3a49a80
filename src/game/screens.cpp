#include "game/screens.h"

ScreenFlags gScreens;
CfgScreen gCfg;
