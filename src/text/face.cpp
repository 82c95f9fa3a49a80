/*
 * Loads, composes and draws the 172 x 172 portrait beside the message window. LoadFace reads
 * name.qip into SLOT_FACE and name.msk as a mask of the same size, and keeps both sizes. Until the
 * window is composed, and on every draw while the window is kept and a transition runs,
 * DrawFaceWnd grabs the frame under the window into SLOT_FACE_WND and blends the face over it
 * through the mask. Each draw then copies SLOT_FACE_WND onto the frame. GetFaceWndDraw predicts
 * which path the next draw takes, using the same visibility test.
 */
#include "text/face.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/consts.h"
#include "gfx/blend.h"
#include "gfx/loaders.h"
#include "gfx/slots.h"
#include "scene/trans.h"
#include "base/vars.h"
#include "base/cfg.h"
#include "text/blog.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"
#include "text/text_blocks.h"

FaceWnd gFace;
const FaceWnd& view::gFace = ::gFace;

namespace {

// The face image's size as loaded; its mask is used only when it matches.
QipEntry gFaceEntry;
// Compared with gFaceEntry before the mask is used.
QipEntry gFaceMaskEntry;

// 1 when the backlog's newest record is a message (not a choice list).
int32_t IsNewestBlogMessage() {
    int32_t newest = GetNewestBlog();
    return newest >= 0 && newest < BLOG_RECORD_COUNT && !gBlog.records[newest].isChoice;
}

int32_t IsFaceShown() {
    // The face needs an active message or choice list, or a window kept by the script variable
    // that is still visible. It also needs an unhidden message, a loaded face and a window that is
    // not fading.
    int32_t keep = GetScriptVar(VAR_KEEP_MSG_WND) != 0;
    if (!(gMsg.active || gSel.active || (keep && gMsgWnd.visible))) {
        return 0;
    }
    if (gMsg.hidden || !gFace.loaded || gMsgWnd.fading) {
        return 0;
    }
    if (gSel.active) {
        // Under a choice list only while the newest record is a message.
        if (!IsNewestBlogMessage()) {
            return 0;
        }
    }
    return 1;
}

} // namespace

int32_t GetFaceWndDraw() {
    if (!IsFaceShown()) {
        return 0;
    }
    // Returns 2 under the same condition that makes DrawFaceWnd compose again.
    return gFace.composed && !(GetScriptVar(VAR_KEEP_MSG_WND) != 0 && view::gTrans.active) ? 1 : 2;
}

void DrawFaceWnd() {
    if (!IsFaceShown()) {
        return;
    }
    CfgPoint pos;
    GetMsgPos(&pos);
    int32_t left = pos.x + FACE_LEFT_FROM_MSG, top = pos.y + FACE_TOP_FROM_MSG;
    // While the window is kept through a transition, the frame under it changes, so the face is
    // composed again on each draw.
    if (!gFace.composed || (GetScriptVar(VAR_KEEP_MSG_WND) != 0 && view::gTrans.active)) {
        BltEntry grab[2] = {};
        grab[0] = {SLOT_FACE_WND,
                   SLOT_FRAME,
                   {left, top, left + FACE_SIZE, top + FACE_SIZE},
                   {0, 0, FACE_SIZE, FACE_SIZE},
                   0};
        grab[1].dst = BLT_LIST_END;
        BltList(grab);
        // Without a mask of the face's size, the window holds only the grabbed frame.
        if (gFace.mask && gFaceMaskEntry.width == gFaceEntry.width &&
            gFaceMaskEntry.height == gFaceEntry.height) {
            MaskPlane plane{gFace.mask, int32_t(gFaceMaskEntry.width),
                            int32_t(gFaceMaskEntry.height)};
            BlendSurface({FACE_SIZE, FACE_SIZE}, {0, 0}, {0, 0}, SLOT_FACE_WND, SLOT_FACE_WND,
                         SLOT_FACE, {0, 0}, 0, &plane, BLEND_MASK);
        }
        gFace.composed = 1;
    }
    BltEntry put[2] = {};
    put[0] = {SLOT_FRAME,
              SLOT_FACE_WND,
              {0, 0, FACE_SIZE, FACE_SIZE},
              {left, top, left + FACE_SIZE, top + FACE_SIZE},
              0};
    put[1].dst = BLT_LIST_END;
    BltList(put);
}

int LoadFace(const char* name) {
    if (!name) {
        return 0;
    }
    size_t len = strnlen(name, FACE_NAME_SIZE);
    // A length of 12 means no NUL within 12 bytes, so the name is too long.
    if (len >= FACE_NAME_SIZE) {
        return 0; // a face name has at most 11 bytes
    }
    // The same name already loaded keeps its surfaces and its composed window.
    if (gFace.loaded && strcmp(name, gFace.name) == 0) {
        return 1;
    }
    FreeFace();
    std::string base(name, len);
    uint32_t bpp = 0;
    if (!LoadQipToSurfaceEx(SLOT_FACE, 1, &gFaceEntry, &bpp, CHIP_ARCHIVE,
                            (base + ".qip").c_str())) {
        return 0;
    }
    // The mask is read at the face's size: one of another size fails.
    if (!LoadPictureMask(1, (base + ".msk").c_str(), CHIP_ARCHIVE, gFaceEntry.width,
                         gFaceEntry.height, &gFace.mask, &gFaceMaskEntry)) {
        FreeFace();
        return 0;
    }
    gFace.loaded = 1;
    // len + 1 copies the terminating NUL.
    memcpy(gFace.name, name, len + 1);
    return 1;
}

void FreeFace() {
    // A successful LoadFace always leaves a mask, so the mask pointer decides whether there is
    // anything to free.
    if (!gFace.mask) {
        return;
    }
    free(gFace.mask);
    // This clears loaded, composed and the name, so the next draw composes afresh.
    gFace = {};
    gFaceMaskEntry = {};
}

int ReloadFace() {
    if (!gFace.loaded) {
        return 1;
    }
    char name[FACE_NAME_SIZE];
    // gFace is zeroed rather than freed, so the mask pointer is dropped without being released.
    // loaded 0 makes LoadFace load again instead of taking its same-name shortcut.
    memcpy(name, gFace.name, sizeof name);
    gFace = {};
    return LoadFace(name);
}
