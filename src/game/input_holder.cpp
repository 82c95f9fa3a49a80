#include "game/input_holder.h"

#include "game/cfgscreen.h"
#include "game/saveload.h"
#include "game/screens.h"
#include "game/sysmenu.h"
#include "game/yesno.h"
#include "game/game_blocks.h"
#include "text/blog.h"

InputHolder GetOpenPage(SaveLoadTest test) {
    int32_t saveLoadOpen =
        test == SAVELOAD_BY_SHEET ? IsSaveLoadLoaded() : gScreens.saveOpen || gScreens.loadOpen;
    if (saveLoadOpen) {
        return INPUT_HOLDER_SAVELOAD;
    }
    if (gCfg.open) {
        return INPUT_HOLDER_CFG;
    }
    if (IsBlogScreenOpen()) {
        return INPUT_HOLDER_BLOG;
    }
    return INPUT_HOLDER_GAME;
}

InputHolder GetInputHolder(SaveLoadTest test) {
    if (gYesno.open) {
        return INPUT_HOLDER_YESNO;
    }
    InputHolder page = GetOpenPage(test);
    if (page != INPUT_HOLDER_GAME) {
        return page;
    }
    return IsSysmenuOpen() ? INPUT_HOLDER_SYSMENU : INPUT_HOLDER_GAME;
}
