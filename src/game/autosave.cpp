/*
 * Decides when and where an auto save is written, and finds the newest save on disk. A save file
 * may open with a thumbnail, which FindSaveStateOffset skips to reach the state section; that
 * section starts with a tick, the script name and its program counter. ReadSaveHead opens a file
 * and reads those bytes for ReadAutoSavePos and ReadSaveTick. FindNewestSave compares file times,
 * then ticks, and RunAutoSave uses it to skip an unchanged position or to write the next rotating
 * file.
 */
#include "game/autosave.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "base/bytes.h"
#include "game/redraw.h"
#include "game/savegame.h"
#include "game/saveload.h"
#include "game/screens.h"
#include "game/game_blocks.h"
#include "gfx/thumb.h"
#include "platform/plat_file.h"
#include "platform/plat_stderr.h"
#include "scene/trans.h"
#include "script/script.h"
#include "text/msg.h"
#include "text/sel.h"

int32_t gAutoSaveRequest;
const int32_t& view::gAutoSaveRequest = ::gAutoSaveRequest;
int32_t gAutoSavePostponed;
const int32_t& view::gAutoSavePostponed = ::gAutoSavePostponed;

namespace {

constexpr uint32_t kQipMagic = 0x46504951; // "QIPF": the file opens with a thumbnail
constexpr size_t kPackedSizeAt = 28;       // the thumbnail's packed size in its header
constexpr size_t kTickAt = 0;              // offsets inside the state section
constexpr size_t kNameAt = 4;
constexpr size_t kPcAt = kNameAt + SAVE_POS_NAME_SIZE;
// The position takes 4 tick bytes + 13 name bytes + 4 program counter bytes = 21 bytes.
constexpr size_t kPosEnd = kPcAt + 4;

// Reads the state section's first bytes (the tick, name and program
// counter) of a save file into pos. 1 when all of them were there.
int ReadSaveHead(int32_t slot, int32_t isAuto, uint8_t (&pos)[kPosEnd]) {
    FILE* fp = PlatOpenFile(GetSaveFilePath(slot, isAuto).c_str(), "rb");
    if (fp == nullptr) {
        return 0;
    }
    int ok = 0;
    uint8_t head[SAVE_THUMB_HEADER_SIZE] = {};
    size_t got = fread(head, 1, sizeof head, fp);
    // The file size bounds the thumbnail's claimed packed size; when seeking or telling fails it
    // stays -1 and ok stays 0.
    int64_t fileSize = -1;
    if (fseek(fp, 0, SEEK_END) == 0) {
        fileSize = ftell(fp);
    }
    if (fileSize >= 0) {
        int64_t start = FindSaveStateOffset(head, got, uint64_t(fileSize));
        ok = start >= 0 && fseek(fp, long(start), SEEK_SET) == 0 &&
             fread(pos, 1, sizeof pos, fp) == sizeof pos;
    }
    fclose(fp);
    return ok;
}

} // namespace

int64_t FindSaveStateOffset(const uint8_t* head, size_t headSize, uint64_t fileSize) {
    // Without the magic, or with fewer than 4 bytes, there is no thumbnail and the state section
    // starts at offset 0.
    if (headSize < 4 || ReadLe32(head) != kQipMagic) {
        return 0;
    }
    if (headSize < SAVE_THUMB_HEADER_SIZE || fileSize < SAVE_THUMB_HEADER_SIZE) {
        return -1;
    }
    uint64_t packed = ReadLe32(head + kPackedSizeAt);
    // The subtraction cannot wrap, since fileSize was checked above. Example with the 32-byte
    // header: packed 100 in a 120-byte file fails because 100 > 88.
    if (packed > fileSize - SAVE_THUMB_HEADER_SIZE) {
        return -1;
    }
    return int64_t(SAVE_THUMB_HEADER_SIZE + packed);
}

int ParseSavePos(const uint8_t* data, size_t size, uint32_t* offset, char* name) {
    *offset = 0;
    name[0] = '\0';
    int64_t start = FindSaveStateOffset(
        data, size < SAVE_THUMB_HEADER_SIZE ? size : SAVE_THUMB_HEADER_SIZE, size);
    // start is 0 or at most size here, so size - start is the number of bytes left for the 21-byte
    // position.
    if (start < 0 || size - uint64_t(start) < kPosEnd) {
        return 0;
    }
    const uint8_t* pos = data + start;
    memcpy(name, pos + kNameAt, SAVE_POS_NAME_SIZE);
    // The terminator is forced in case the stored name fills all 13 bytes.
    name[SAVE_POS_NAME_SIZE - 1] = '\0';
    *offset = ReadLe32(pos + kPcAt);
    return 1;
}

int ReadAutoSavePos(int32_t n, uint32_t* offset, char* name) {
    *offset = 0;
    name[0] = '\0';
    uint8_t pos[kPosEnd];
    if (!ReadSaveHead(n, 1, pos)) {
        return 0;
    }
    memcpy(name, pos + kNameAt, SAVE_POS_NAME_SIZE);
    name[SAVE_POS_NAME_SIZE - 1] = '\0';
    *offset = ReadLe32(pos + kPcAt);
    return 1;
}

int ReadSaveTick(int32_t slot, int32_t isAuto, uint32_t* tick) {
    *tick = 0;
    uint8_t pos[kPosEnd];
    if (!ReadSaveHead(slot, isAuto, pos)) {
        return 0;
    }
    *tick = ReadLe32(pos + kTickAt);
    return 1;
}

int32_t FindNewestSave(int32_t isAuto) {
    int32_t best = -1;
    int64_t bestTime = 0;
    // Manual saves take one extra step past 43, and that step maps to the quick save slot.
    int32_t last = isAuto ? AUTO_SAVE_COUNT : MANUAL_SAVE_LAST + 1;
    for (int32_t i = 1; i <= last; ++i) {
        int32_t slot = (!isAuto && i > MANUAL_SAVE_LAST) ? QUICK_SAVE_SLOT : i;
        int64_t time = 0;
        if (!PlatGetFileTime(GetSaveFilePath(slot, isAuto).c_str(), &time)) {
            continue;
        }
        // A strictly later file time wins outright; equal times are settled by the stored ticks.
        if (time - bestTime > 0) {
            best = slot;
            bestTime = time;
        } else if (time == bestTime) {
            // Without a best yet (a file of time 0) its tick counts as 0.
            uint32_t bestTick = 0;
            uint32_t tick = 0;
            if (best > 0) {
                ReadSaveTick(best, isAuto, &bestTick);
            }
            ReadSaveTick(slot, isAuto, &tick);
            if (tick > bestTick) {
                best = slot;
            }
        }
    }
    return best;
}

int32_t GetAutoSaveRotation(int32_t n) {
    // Example: n 2 gives 3; n 3 is not below AUTO_SAVE_COUNT, so it wraps to 1.
    return (n >= 1 && n < AUTO_SAVE_COUNT) ? n + 1 : 1;
}

void RunAutoSave() {
    if (!gAutoSaveRequest) {
        return;
    }
    // A message still being revealed leaves the request set, so a later frame tries again.
    if (view::gMsg.active && !view::gMsg.complete) {
        return;
    }
    // A fading choice panel marks the request postponed. The first frame after the fade only
    // clears that mark, so the save happens a frame later still.
    if (view::gSel.active && view::gSelWnd.fading) {
        gAutoSavePostponed = 1;
        return;
    }
    if (gAutoSavePostponed) {
        gAutoSavePostponed = 0;
        return;
    }
    if (view::gTrans.active) {
        return;
    }
    int32_t target = 1;
    int32_t newest = FindNewestSave(1);
    if (newest >= 1) {
        uint32_t offset = 0;
        char name[SAVE_POS_NAME_SIZE];
        char running[SAVE_POS_NAME_SIZE];
        memcpy(running, view::gScript.name, sizeof running);
        running[SAVE_POS_NAME_SIZE - 1] = '\0';
        // A case-insensitive name match plus an equal program counter means the script has not
        // moved since that save, so the request is dropped without writing.
        if (ReadAutoSavePos(newest, &offset, name) && strcasecmp(name, running) == 0 &&
            offset == view::gScript.pc) {
            gAutoSaveRequest = 0;
            return;
        }
        target = GetAutoSaveRotation(newest);
    }
    // A screen opened in this frame holds a thumbnail of this very moment
    // for its own saves: the auto save uses it and leaves it to the screen.
    int32_t captured = 0;
    if (!gScreens.thumbValid) {
        FreeThumbnail(&gScreens.thumb); // a capture replaces the block
        CaptureSceneThumbnailUnseen();  // the frame was presented already
        captured = 1;
    }
    std::string why;
    if (!SaveGame(target, 1, &why)) {
        // Nobody asked for this save: one line, no box; the game goes on.
        PlatPrintErr("tessivon: the auto save was not written: %s\n", why.c_str());
    }
    // Only a thumbnail captured here is discarded; a screen's own thumbnail stays valid for that
    // screen.
    if (captured) {
        gScreens.thumbValid = 0;
        FreeThumbnail(&gScreens.thumb);
    }
    // The request is cleared whether the write succeeded or not, so a failing save is not retried
    // every frame.
    gAutoSaveRequest = 0;
}

void RequestAutoSave() {
    gAutoSaveRequest = 1;
}
