#include "game/savegame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/consts.h"
#include "game/autosave.h"
#include "game/redraw.h"
#include "game/region.h"
#include "game/saveload.h"
#include "game/savegame_layout.h"
#include "game/screens.h"
#include "game/sysfile.h"
#include "game/timers.h"
#include "base/bytes.h"
#include "base/lzss.h"
#include "gfx/loaders.h"
#include "gfx/qip.h"
#include "gfx/slots.h"
#include "gfx/thumb.h"
#include "platform/plat_clock.h"
#include "platform/plat_file.h"
#include "scene/anm.h"
#include "scene/effects.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/overlay.h"
#include "scene/trans.h"
#include "scene/weather.h"
#include "script/ops_sound.h"
#include "script/script.h"
#include "script/se_entries.h"
#include "base/vars.h"
#include "base/cfg.h"
#include "base/errtext.h"
#include "sound/sndmgr.h"
#include "text/blog.h"
#include "text/face.h"
#include "text/fulltext.h"
#include "text/msg.h"
#include "text/msgwnd.h"
#include "text/sel.h"

namespace {

constexpr uint32_t kQipMagic = 0x46504951; // "QIPF"
constexpr uint32_t kThumbPlanesSize = 3u * SAVE_THUMB_W * SAVE_THUMB_H;
constexpr uint32_t ANM_RESTART_DELAY_MS = 500;
constexpr int32_t LOAD_TRANS_KIND = 43;
constexpr uint32_t LOAD_TRANS_MS = 500;
constexpr int32_t SPRITE_MASK_SLOT = SLOT_LAYER_COMPOSE;
// "The save data is damaged." in code page 932.
const char kSaveDamaged[] = "\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xAA\x89\xF3"
                            "\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7";

// Tells the player that a save was refused; returns 0 for the caller.
int RefuseDamagedSave() {
    ShowMessageBox(WND_MAIN, MB_OK | MB_ICONHAND, GetErrorText(IDS_SCRIPT_ERROR), "%s",
                   kSaveDamaged);
    return 0;
}

void CaptureImage(SaveImage& s) {
    s.tick = PlatGetTime();
    memcpy(s.scriptName, gScript.name, sizeof s.scriptName);
    s.scriptName[SAVE_NAME_SIZE - 1] = '\0';
    s.pc = gScript.pc;
    s.callStack = gCallStack;
    s.msg = gMsg;
    s.sel = gSel;
    s.bgm = gBgm;
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        s.layers[L] = gLayers[L];
        s.anms[L] = gAnms[L];
    }
    s.small = gSmallScreen;
    memcpy(s.se, gSeEntries, sizeof s.se);
    s.rule = gRuleMask;
    s.weather = gWeather;
    memcpy(s.transAnmPending, gScene.transAnmPending, sizeof s.transAnmPending);
    s.blog = gBlog;
    s.region = gRegion;
    s.overlayPic = gOverlayPic;
    s.face = gFace;
    s.shake = gShake;
    s.zoomAnchor = gScene.zoomAnchor;
    s.flash = gFlash;
    s.spriteZoomCentre = gScene.spriteZoomCentre;
    s.bgZoomCentre = gScene.bgZoomCentre;
    s.bgZoomTarget = gScene.bgZoomTarget;
    s.fullText = gFullText;
    memcpy(s.spriteOverlays, gSpriteOverlays, sizeof s.spriteOverlays);
    if (gEffectSet != nullptr) {
        SaveEffectSet(gEffectSet, &s.effect);
    }
    s.saveLock = static_cast<uint32_t>(gScreens.saveLock);
    memcpy(s.vars, gScriptVars.v, sizeof s.vars);
    memcpy(s.title, gChapterTitle, sizeof s.title);
}

int InRange(int32_t v, int32_t lo, int32_t hi) {
    return v >= lo && v <= hi;
}

// The thumbnail section: header and LZSS stream of the planes. 0 when the
// stream could not be made.
int AppendThumbnail(std::vector<uint8_t>& out, const uint8_t* planes) {
    char* stream = nullptr;
    size_t streamSize = 0;
    FILE* fp = open_memstream(&stream, &streamSize);
    if (fp == nullptr) {
        return 0;
    }
    int32_t packed = CompressLzss(planes, fp, static_cast<int32_t>(kThumbPlanesSize));
    int closed = fclose(fp);
    if (closed != 0 || packed <= 0 || static_cast<size_t>(packed) != streamSize) {
        free(stream);
        return 0;
    }
    uint8_t header[SAVE_THUMB_HEADER_SIZE] = {};
    PutLe32(header, kQipMagic);
    header[4] = 1;  // one image
    header[6] = 24; // bits per pixel
    PutLe32(header + 8, SAVE_THUMB_W);
    PutLe32(header + 12, SAVE_THUMB_H);
    PutLe32(header + 28, static_cast<uint32_t>(packed));
    out.insert(out.end(), header, header + sizeof header);
    out.insert(out.end(), stream, stream + streamSize);
    free(stream);
    return 1;
}

// Frees what the current scene holds before a load replaces it.
void ReleaseScene() {
    if (gMovie.mode != 0) {
        FreeSlot(SLOT_MOVIE);
        CloseMovie();
        gMovie.mode = 0;
    }
    free(gSmallScreen.maskRaw);
    gSmallScreen.maskRaw = nullptr;
    gSmallScreen.mask = nullptr;
    for (SpriteOverlay& o : gSpriteOverlays) {
        free(o.maskRaw);
        o.maskRaw = nullptr;
        o.mask = nullptr;
    }
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        FreeLayerMask(L);
        FreeLayerZoomMask(L);
        if (gLayers[L].anmInUse) {
            FreeAnm(L);
        }
    }
    FreeRuleMask();
    if (gOverlayPic.shown) {
        FreeSlot(SLOT_CUTIN);
    }
    FreeOverlayPicMask();
    FreeFil();
    FreeRegionTbl();
    FreeFace();
}

void ApplyImage(const SaveImage& s, int withEffect) {
    gCallStack = s.callStack;
    gMsg = s.msg;
    gSel = s.sel;
    gBgm = s.bgm;
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        gLayers[L] = s.layers[L];
        gAnms[L] = s.anms[L];
    }
    gSmallScreen = s.small;
    memcpy(gSeEntries, s.se, sizeof s.se);
    gRuleMask = s.rule;
    gWeather = s.weather;
    memcpy(gScene.transAnmPending, s.transAnmPending, sizeof s.transAnmPending);
    gBlog = s.blog;
    gRegion = s.region;
    gOverlayPic = s.overlayPic;
    gFace = s.face;
    gShake = s.shake;
    gScene.zoomAnchor = s.zoomAnchor;
    gFlash = s.flash;
    gScene.spriteZoomCentre = s.spriteZoomCentre;
    gScene.bgZoomCentre = s.bgZoomCentre;
    gScene.bgZoomTarget = s.bgZoomTarget;
    gFullText = s.fullText;
    memcpy(gSpriteOverlays, s.spriteOverlays, sizeof s.spriteOverlays);
    if (withEffect && gEffectSet != nullptr) {
        LoadEffectSet(gEffectSet, &s.effect, PlatGetTime());
    }
    gScreens.saveLock = static_cast<int32_t>(s.saveLock);
    memcpy(gScriptVars.v, s.vars, sizeof s.vars);
    memset(gChapterTitle, 0, sizeof gChapterTitle);
    memcpy(gChapterTitle, s.title, sizeof s.title);
}

// The mask name + ".msk" of the picture in slot; one of another size than
// the picture is not loaded (0), so that it is never read past its end.
int LoadNamedMask(int32_t slot, const char* name, uint8_t** raw, uint8_t** mask,
                  QipEntry* entry) {
    char file[OVERLAY_NAME_SIZE + 8];
    snprintf(file, sizeof file, "%.*s.msk", OVERLAY_NAME_SIZE - 1, name);
    return LoadSlotMask(slot, 1, file, CHIP_ARCHIVE, raw, mask, entry);
}

// Reloads the pictures, animations and masks of the layers (steps 7 to 9).
int ReloadLayers() {
    static int32_t partX[LAYER_COUNT][ANM_PART_COUNT];
    static int32_t partY[LAYER_COUNT][ANM_PART_COUNT];
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        for (int32_t v = 0; v < ANM_PART_COUNT; ++v) {
            partX[L][v] = static_cast<int32_t>(gAnms[L].parts[v].x);
            partY[L][v] = static_cast<int32_t>(gAnms[L].parts[v].y);
        }
    }
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        LayerRecord& rec = gLayers[L];
        rec.zoomMaskRaw = nullptr;
        rec.zoomMask = nullptr;
        rec.maskRaw = nullptr;
        rec.mask = nullptr;
        if (rec.zoomOn) {
            rec.zoomDirty = 1;
        }
        const char* maskName = nullptr;
        if (rec.anmInUse) {
            if (!LoadAnmParts(L)) {
                return 0;
            }
            maskName = gAnms[L].base;
        } else if (rec.name[0] != '\0') {
            char file[LAYER_NAME_SIZE + 8];
            snprintf(file, sizeof file, "%s.qip", rec.name);
            if (!LoadQipComposite(LayerBaseSlot(L), rec.partMask, CHIP_ARCHIVE, file)) {
                return 0;
            }
            maskName = rec.name;
        }
        if (L > 0 && maskName != nullptr) {
            // A sprite is drawn through its mask over its whole picture:
            // the saved window must be the picture the mask was read for.
            QipEntry entry{};
            if (!LoadNamedMask(LayerBaseSlot(L), maskName, &rec.maskRaw, &rec.mask, &entry) ||
                rec.src.left != 0 || rec.src.top != 0 ||
                rec.src.right != static_cast<int32_t>(entry.width) ||
                rec.src.bottom != static_cast<int32_t>(entry.height) ||
                !CreateSlot(SPRITE_MASK_SLOT + L, static_cast<int32_t>(entry.width),
                            static_cast<int32_t>(entry.height))) {
                FreeLayerMask(L);
                return 0;
            }
        }
    }
    uint32_t restart = PlatGetTime() + ANM_RESTART_DELAY_MS;
    for (int32_t L = 0; L < LAYER_COUNT; ++L) {
        for (AnmTrackState& t : gAnms[L].state) {
            if (t.running) {
                t.cur = 0;
                t.startMs = restart;
            }
        }
        for (int32_t v = 0; v < ANM_PART_COUNT; ++v) {
            gAnms[L].parts[v].x = static_cast<uint32_t>(partX[L][v]);
            gAnms[L].parts[v].y = static_cast<uint32_t>(partY[L][v]);
        }
    }
    return 1;
}

// Steps 10 to 14 and 19: the other pictures named by the blocks.
int ReloadPictures() {
    if (gRuleMask.loaded) {
        char name[RULE_NAME_SIZE];
        memcpy(name, gRuleMask.name, sizeof name);
        gRuleMask = {};
        if (!LoadRuleMask(name)) {
            return 0;
        }
    }
    if (gSmallScreen.name[0] != '\0') {
        char file[OVERLAY_NAME_SIZE + 8];
        snprintf(file, sizeof file, "%s.qip", gSmallScreen.name);
        if (!LoadQipComposite(SLOT_FRAME_OVERLAY, gSmallScreen.partMask, CHIP_ARCHIVE, file)) {
            return 0;
        }
        QipEntry entry{};
        if (LoadNamedMask(SLOT_FRAME_OVERLAY, gSmallScreen.name, &gSmallScreen.maskRaw,
                          &gSmallScreen.mask, &entry)) {
            gSmallScreen.maskWidth = static_cast<int32_t>(entry.width);
            gSmallScreen.maskHeight = static_cast<int32_t>(entry.height);
        }
    }
    if (gOverlayPic.shown) {
        char name[OVERLAY_NAME_SIZE];
        memcpy(name, gOverlayPic.name, sizeof name);
        if (!LoadOverlayPic(name, gOverlayPic.x, gOverlayPic.y)) {
            return 0;
        }
    }
    if (gFace.loaded) {
        char name[FACE_NAME_SIZE];
        memcpy(name, gFace.name, sizeof name);
        gFace = {};
        if (!LoadFace(name)) {
            return 0;
        }
    }
    if (gWeather.filName[0] != '\0') {
        char name[WEATHER_NAME_SIZE];
        memcpy(name, gWeather.filName, sizeof name);
        if (!LoadFil(CHIP_ARCHIVE, name)) {
            return 0;
        }
    }
    return 1;
}

int ReloadSpriteOverlays() {
    for (int32_t i = 0; i < SPRITE_OVERLAY_COUNT; ++i) {
        SpriteOverlay& o = gSpriteOverlays[i];
        if (o.name[0] == '\0') {
            continue;
        }
        char file[OVERLAY_NAME_SIZE + 8];
        snprintf(file, sizeof file, "%s.qip", o.name);
        // The overlay is drawn through its mask at its saved size.
        QipEntry entry{};
        if (!LoadQipToSurface(SLOT_CHAR_OVERLAY + i, 1, CHIP_ARCHIVE, file) ||
            !LoadNamedMask(SLOT_CHAR_OVERLAY + i, o.name, &o.maskRaw, &o.mask, &entry)) {
            return 0;
        }
        if (o.w != static_cast<int32_t>(entry.width) || o.h != static_cast<int32_t>(entry.height)) {
            free(o.maskRaw);
            o.maskRaw = nullptr;
            o.mask = nullptr;
            return 0;
        }
    }
    return 1;
}

void RestartSound() {
    if (gBgm.playing && !GetMute(0)) {
        PlayBgm(gSndMgr, gBgm.name, GetVolume(0), 0, 0);
    } else {
        StopBgm(gSndMgr);
    }
    if (gRegion.active) {
        gRegion.active = 0;
        char file[REGION_FILE_SIZE];
        memcpy(file, gRegion.file, sizeof file);
        LoadRegionTbl(file, CHIP_ARCHIVE);
    }
    StopAllSe();
    gScript.lipSyncOn = 0;
    gScript.voiceStarted = 0;
    StopAllVoices();
    for (int32_t i = 0; i < SE_ENTRY_COUNT; ++i) {
        const SeEntry& e = gSeEntries[i];
        if (!e.inUse || !(e.loop || e.wait) || (e.laughter && GetDisableLaugh()) || GetMute(1)) {
            continue;
        }
        PlaySnd(gSndMgr, i, e.name, SND_SE, GetSeEntryVolume(e.volume), e.loop, 0, 0);
    }
}

} // namespace

int SaveGame(int32_t slot, int32_t isAuto) {
    SaveSysData();
    std::vector<uint8_t> out;
    out.reserve(SAVE_STATE_SIZE + kThumbPlanesSize);
    if (gScreens.thumbValid && gScreens.thumb != nullptr && !AppendThumbnail(out, gScreens.thumb)) {
        return 0;
    }
    int lipSync = gScript.lipSyncOn && gScript.voiceStarted &&
                  InRange(gScript.lipSyncLayer, 0, LAYER_COUNT - 1) &&
                  InRange(gScript.lipSyncTrack, 0, ANM_TRACK_COUNT - 1);
    if (lipSync) {
        gAnms[gScript.lipSyncLayer].state[gScript.lipSyncTrack].running = 0;
    }
    auto image = std::make_unique<SaveImage>();
    CaptureImage(*image);
    if (lipSync) {
        gAnms[gScript.lipSyncLayer].state[gScript.lipSyncTrack].running = 1;
    }
    // Without a thumbnail the tick opens the file: it must not read as one.
    if (out.empty() && image->tick == kQipMagic) {
        image->tick += 1;
    }
    WriteSaveImage(out, *image, gEffectSet != nullptr);
    PlatMakeDir(GetSaveDir().c_str());
    if (!PlatWriteFileAtomic(GetSaveFilePath(slot, isAuto).c_str(), out.data(), out.size())) {
        return 0;
    }
    if (slot == QUICK_SAVE_SLOT && !isAuto) {
        gSaveLoad.quickSaveExists = 1;
        if (gSel.active || gMsg.active) {
            gSaveLoad.quickSaveLit = 1;
        }
    }
    if (!GetMute(1) && !isAuto) {
        PlaySnd(gSndMgr, SND_SCRIPT_SE_CHANNELS, "qsave.ogg", SND_SE, GetVolume(1), 0, 0, 0);
    }
    return 1;
}

int LoadGame(int32_t slot, int32_t isAuto) {
    // The largest legal file: a thumbnail stream can grow past its input by
    // one flag byte in eight; one byte more shows a file that is too long.
    constexpr size_t maxSize =
        SAVE_THUMB_HEADER_SIZE + kThumbPlanesSize + kThumbPlanesSize / 8 + 16 + SAVE_STATE_SIZE;
    std::vector<uint8_t> data;
    if (!PlatReadFile(GetSaveFilePath(slot, isAuto).c_str(), maxSize + 1, &data)) {
        return 0;
    }
    size_t got = data.size();
    if (got > maxSize) {
        return RefuseDamagedSave();
    }
    size_t start = 0;
    if (got >= SAVE_THUMB_HEADER_SIZE && ReadLe32(data.data()) == kQipMagic) {
        const uint8_t* h = data.data();
        uint32_t packed = ReadLe32(h + 28);
        if (h[4] != 1 || h[5] != 0 || h[6] != 24 || h[7] != 0 || ReadLe32(h + 8) != SAVE_THUMB_W ||
            ReadLe32(h + 12) != SAVE_THUMB_H || packed > got - SAVE_THUMB_HEADER_SIZE) {
            return RefuseDamagedSave();
        }
        start = SAVE_THUMB_HEADER_SIZE + packed;
    }
    size_t stateSize = got - start;
    int withEffect;
    if (stateSize == SAVE_STATE_SIZE) {
        withEffect = 1;
    } else if (stateSize == SAVE_STATE_SIZE - SAVE_EFFECT_SIZE) {
        withEffect = 0;
    } else {
        return RefuseDamagedSave();
    }
    auto image = std::make_unique<SaveImage>();
    if (!ReadSaveImage(data.data() + start, stateSize, *image, withEffect)) {
        return RefuseDamagedSave();
    }
    // The program counter must lie inside the script it names, or at its
    // very end (a script whose last instruction waits is saved there),
    // checked before the running script is replaced.
    uint32_t scriptSize = 0;
    if (!FindScriptSize(SCRIPT_ARCHIVE, image->scriptName, &scriptSize) || image->pc > scriptSize) {
        return RefuseDamagedSave();
    }

    ReleaseScene();
    ApplyImage(*image, withEffect);
    // From here on the running game is gone: a resource that fails to reload
    // still leaves a composed scene of what did load, never the stale picture
    // of the game that was running before.
    auto failComposed = [] {
        ComposeScene(0);
        StartTrans(LOAD_TRANS_KIND, LOAD_TRANS_MS);
        return 0;
    };
    if (!LoadScript(SCRIPT_ARCHIVE, image->scriptName) || image->pc > gScript.size) {
        return failComposed();
    }
    gScript.pc = image->pc;
    gBlog.screenOpen = 0;
    FillSlot(SLOT_MSGTEXT, 0);
    if (gMsgWnd.textAlpha != nullptr) {
        memset(gMsgWnd.textAlpha, 0, static_cast<size_t>(MSG_WND_WIDTH) * MSG_WND_HEIGHT);
    }
    RedrawMsgText(0);
    if (!ReloadLayers() || !ReloadPictures()) {
        return failComposed();
    }
    RestartSound();
    if (!ReloadSpriteOverlays()) {
        return failComposed();
    }
    gScene.movesRunning = 0;
    gMsg.skipStopped = 0;
    gMsg.readSkip = 0;
    gMsg.skip = 0;
    for (LayerRecord& rec : gLayers) {
        rec.fade = 0;
        rec.moving = 0;
        rec.dx = 0;
        rec.dy = 0;
        rec.from = {};
        rec.moveMs = 0;
    }
    gScript.lipSyncLayer = 0;
    gScript.lipSyncTrack = 0;
    gAuto = {};
    gAutoSaveRequest = isAuto ? 1 : 0;
    gMsg.hidden = 0;
    gMsg.isRead = 1;
    if (!gMsg.active && !gSel.active) {
        gMsgWnd.visible = 0;
    } else if (gSel.active && gBlog.count > 0) {
        gMsgWnd.visible = 1;
    }
    gSaveLoad.quickSaveLit = 0;
    ComposeScene(0);
    StartTrans(LOAD_TRANS_KIND, LOAD_TRANS_MS);
    if (gMsg.active) {
        gMsgWnd.visible = 1;
        gMsgWnd.fading = 0;
    }
    return 1;
}

void QuickSave() {
    if (gScreens.saveLock != 0)
        return;
    // The thumbnail shows the game screen as the player sees it.
    CaptureSceneThumbnail();
    SaveGame(QUICK_SAVE_SLOT, 0);
    gScreens.thumbValid = 0;
    FreeThumbnail(&gScreens.thumb);
}

void QuickLoad() {
    LoadGame(QUICK_SAVE_SLOT, 0);
}
