#include "game/savegame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/consts.h"
#include "base/filefault.h"
#include "game/autosave.h"
#include "game/redraw.h"
#include "game/region.h"
#include "game/saveload.h"
#include "game/savegame_layout.h"
#include "game/screens.h"
#include "game/sysfile.h"
#include "game/timers.h"
#include "game/game_blocks.h"
#include "base/bytes.h"
#include "base/lzss.h"
#include "gfx/loaders.h"
#include "gfx/qip.h"
#include "gfx/slots.h"
#include "gfx/thumb.h"
#include "platform/plat_clock.h"
#include "platform/plat_file.h"
#include "platform/plat_stderr.h"
#include "scene/anm.h"
#include "scene/effects.h"
#include "scene/layers.h"
#include "scene/movie.h"
#include "scene/overlay.h"
#include "scene/scene_state.h"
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
constexpr int32_t LOAD_TRANS_KIND = 43;
constexpr uint32_t LOAD_TRANS_MS = 500;
// "The save data is damaged." in code page 932.
const char kSaveDamaged[] = "\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xAA\x89\xF3"
                            "\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
// "Could not save." in code page 932.
const char kSaveFailed[] = "\x83\x5A\x81\x5B\x83\x75\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x82"
                           "\xC5\x82\xB5\x82\xBD\x81\x42";

// Tells the player that a save was refused; returns 0 for the caller.
int RefuseDamagedSave() {
    ShowSaveDamaged();
    return 0;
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
    ReleaseScenePictures(SCENE_TEARDOWN_LOAD);
    FreeRegionTbl();
    FreeFace();
}

// Reloads the other pictures the loaded blocks name (rule mask, small screen,
// overlay, face, filter); 0 at the first that fails.
int ReloadPictures() {
    return ReloadRuleMask() && ReloadSmallScreen() && ReloadOverlayPic() && ReloadFace() &&
           ReloadFil();
}

void RestartSound() {
    if (view::gBgm.playing && !GetMute(0)) {
        PlayBgm(view::gSndMgr, view::gBgm.name, GetVolume(0), 0, 0);
    } else {
        StopBgm(view::gSndMgr);
    }
    if (gRegion.active) {
        gRegion.active = 0;
        char file[REGION_FILE_SIZE];
        memcpy(file, gRegion.file, sizeof file);
        // The game plays on without its regions; the file that failed is told.
        ClearFileFault();
        if (!LoadRegionTbl(file, CHIP_ARCHIVE)) {
            ReportFileFault("cannot load the region table", file);
        }
    }
    StopAllSe();
    ClearLipSync();
    StopAllVoices();
    for (int32_t i = 0; i < SE_ENTRY_COUNT; ++i) {
        const SeEntry& e = view::gSeEntries[i];
        if (!e.inUse || !(e.loop || e.wait) || (e.laughter && GetDisableLaugh()) || GetMute(1)) {
            continue;
        }
        PlaySnd(view::gSndMgr, i, e.name, SND_SE, GetSeEntryVolume(e.volume), e.loop, 0, 0);
    }
}

} // namespace

void ShowSaveDamaged() {
    ReportFileFault("cannot load the save", nullptr);
    ShowMessageBox(WND_MAIN, MB_OK | MB_ICONHAND, GetErrorText(IDS_SCRIPT_ERROR), "%s",
                   kSaveDamaged);
}

void ShowSaveFailed() {
    // Captioned with the game's title.
    ShowMessageBox(WND_MAIN, MB_OK | MB_ICONHAND, GAME_TITLE, "%s", kSaveFailed);
}

int SaveGame(int32_t slot, int32_t isAuto, std::string* why) {
    SaveSysData();
    std::vector<uint8_t> out;
    out.reserve(SAVE_STATE_SIZE + kThumbPlanesSize);
    if (gScreens.thumbValid && gScreens.thumb != nullptr && !AppendThumbnail(out, gScreens.thumb)) {
        if (why != nullptr) {
            *why = "the thumbnail could not be packed";
        }
        return 0;
    }
    auto image = std::make_unique<SaveImage>();
    CaptureSaveImage(*image);
    // Without a thumbnail the tick opens the file: it must not read as one.
    if (out.empty() && image->tick == kQipMagic) {
        image->tick += 1;
    }
    WriteSaveImage(out, *image, view::gEffectSet != nullptr);
    PlatMakeDir(GetSaveDir().c_str());
    if (!PlatWriteFileAtomic(GetSaveFilePath(slot, isAuto).c_str(), out.data(), out.size(), why)) {
        return 0;
    }
    if (slot == QUICK_SAVE_SLOT && !isAuto) {
        gSaveLoad.quickSaveExists = 1;
        if (view::gSel.active || view::gMsg.active) {
            gSaveLoad.quickSaveLit = 1;
        }
    }
    if (!GetMute(1) && !isAuto) {
        PlaySnd(view::gSndMgr, SND_SCRIPT_SE_CHANNELS, "qsave.ogg", SND_SE, GetVolume(1), 0, 0, 0);
    }
    return 1;
}

int32_t CheckSaveBytes(const uint8_t* data, size_t size, SaveImage* image, int* withEffect) {
    *withEffect = 0;
    if (size > SAVE_FILE_MAX) {
        return SAVE_FILE_DAMAGED;
    }
    size_t start = 0;
    if (size >= 4 && ReadLe32(data) == kQipMagic) {
        if (size < SAVE_THUMB_HEADER_SIZE) {
            return SAVE_FILE_DAMAGED;
        }
        uint32_t packed = ReadLe32(data + 28);
        if (data[4] != 1 || data[5] != 0 || data[6] != 24 || data[7] != 0 ||
            ReadLe32(data + 8) != SAVE_THUMB_W || ReadLe32(data + 12) != SAVE_THUMB_H ||
            packed > size - SAVE_THUMB_HEADER_SIZE) {
            return SAVE_FILE_DAMAGED;
        }
        start = SAVE_THUMB_HEADER_SIZE + packed;
    }
    size_t stateSize = size - start;
    int effect;
    if (stateSize == SAVE_STATE_SIZE) {
        effect = 1;
    } else if (stateSize == SAVE_STATE_SIZE - SAVE_EFFECT_SIZE) {
        effect = 0;
    } else {
        return SAVE_FILE_DAMAGED;
    }
    if (!ReadSaveImage(data + start, stateSize, *image, effect)) {
        return SAVE_FILE_DAMAGED;
    }
    // The program counter must lie inside the script it names, or at its
    // very end (a script whose last instruction waits is saved there). Only
    // the script's size is looked up, not its bytes.
    uint32_t scriptSize = 0;
    if (!FindScriptSize(SCRIPT_ARCHIVE, image->scriptName, &scriptSize) || image->pc > scriptSize) {
        return SAVE_FILE_DAMAGED;
    }
    *withEffect = effect;
    return SAVE_FILE_SOUND;
}

int32_t ReadCheckedSave(const char* path, SaveImage* image, int* withEffect) {
    *withEffect = 0;
    std::vector<uint8_t> data;
    // One byte more than the largest save shows a file that is too long.
    if (!PlatReadFile(path, SAVE_FILE_MAX + 1, &data)) {
        return SAVE_FILE_MISSING;
    }
    ClearFileFault();
    int32_t check = CheckSaveBytes(data.data(), data.size(), image, withEffect);
    // A save refused without a file the readers noted (the script it names
    // missing) is itself the damaged file.
    if (check == SAVE_FILE_DAMAGED && view::gFileFault.kind == FILE_FAULT_NONE) {
        NoteFileFault(FILE_FAULT_DAMAGED, path, nullptr, "it fails the checks of a save");
    }
    return check;
}

int LoadGame(int32_t slot, int32_t isAuto) {
    auto image = std::make_unique<SaveImage>();
    int withEffect = 0;
    int32_t check =
        ReadCheckedSave(GetSaveFilePath(slot, isAuto).c_str(), image.get(), &withEffect);
    if (check == SAVE_FILE_MISSING) {
        return 0;
    }
    if (check != SAVE_FILE_SOUND) {
        return RefuseDamagedSave();
    }
    return RestoreSave(*image, withEffect, isAuto);
}

int RestoreSave(const SaveImage& image, int withEffect, int32_t isAuto) {
    ClearFileFault();
    ReleaseScene();
    ApplySaveImage(image, withEffect);
    // From here on the running game is gone: a resource that fails to reload
    // still leaves a composed scene of what did load, never the stale picture
    // of the game that was running before. The file that failed is told in
    // one line.
    auto failComposed = [] {
        ReportFileFault("cannot restore the save", nullptr);
        ComposeScene(0);
        StartTrans(LOAD_TRANS_KIND, LOAD_TRANS_MS);
        return 0;
    };
    if (!ResumeScript(SCRIPT_ARCHIVE, image.scriptName, image.pc)) {
        return failComposed();
    }
    CloseBlogScreen();
    ClearMsgTextLayer();
    RedrawMsgText(0);
    if (!ReloadLayers() || !ReloadPictures()) {
        return failComposed();
    }
    RestartSound();
    if (!ReloadSpriteOverlays()) {
        return failComposed();
    }
    CancelLayerMoves();
    gAuto = {};
    gAutoSaveRequest = isAuto ? 1 : 0;
    ResumeMsgAfterLoad();
    gSaveLoad.quickSaveLit = 0;
    ComposeScene(0);
    StartTrans(LOAD_TRANS_KIND, LOAD_TRANS_MS);
    return 1;
}

int WriteQuickSave(std::string* why) {
    if (gScreens.saveLock != 0) {
        return 1;
    }
    // The thumbnail shows the game screen as the player sees it.
    CaptureSceneThumbnail();
    int saved = SaveGame(QUICK_SAVE_SLOT, 0, why);
    gScreens.thumbValid = 0;
    FreeThumbnail(&gScreens.thumb);
    gSaveLoad.quickSaveFailed = saved ? 0 : 1;
    return saved;
}

void QuickSave() {
    std::string why;
    if (!WriteQuickSave(&why)) {
        PlatPrintErr("tessivon: the quick save was not written: %s\n", why.c_str());
    }
}

void QuickLoad() {
    LoadGame(QUICK_SAVE_SLOT, 0);
}

void QuickLoadByScript() {
    if (gSaveLoad.quickSaveFailed) {
        // The file on disk is an older quick save than the one the script
        // made: loading it would throw the player back in time.
        PlatPrintErr("tessivon: the quick load was skipped: the last quick save was not written "
                     "(%s)\n",
                     PlatResolvePath(GetSaveFilePath(QUICK_SAVE_SLOT, 0).c_str()).c_str());
        return;
    }
    QuickLoad();
}
