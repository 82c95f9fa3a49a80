#include "game/screens.h"

ScreenFlags gScreens;
CfgScreen gCfg;
char gChapterTitle[CHAPTER_TITLE_SIZE];

// Placeholders until the screens are built.
void OpenSaveLoad(int32_t /*resetHover*/, int32_t /*mode*/) {}

void OpenCfgScreen(int32_t /*page*/) {}
