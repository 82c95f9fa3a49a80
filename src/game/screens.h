// The flags the full-screen pages share, and the settings screen.
//
// Not built yet: only the open flags that the script's wait gate reads exist.
#pragma once

#include <cstdint>

struct ScreenFlags {
    int32_t saveOpen; // the save screen is up
    int32_t loadOpen; // the load screen is up
};
extern ScreenFlags gScreens;

struct CfgScreen {
    int32_t open; // the settings screen is up
};
extern CfgScreen gCfg;
