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

int32_t IsMiddleClickForBlog(InputHolder holder) {
    if (holder == INPUT_HOLDER_BLOG) {
        return 1;
    }
    // Under the menu or on the game screen no page is open, so the backlog
    // can only lie under the dialog or a page above it.
    int32_t over = holder == INPUT_HOLDER_YESNO || holder == INPUT_HOLDER_SAVELOAD ||
                   holder == INPUT_HOLDER_CFG;
    return over && IsBlogScreenOpen() ? 1 : 0;
}

int32_t CanAskQuit(InputHolder holder) {
    // The holder names a page over the menu; the menu's own flag is asked so
    // that an open menu drops the request wherever it lies.
    return holder != INPUT_HOLDER_YESNO && !IsSysmenuOpen() ? 1 : 0;
}
