// What the save/load screen reads of a save file: its chapter title and the
// summary of the moment of saving, taken from a state section that passed the
// same checks a load makes.
#include <cstring>
#include <memory>
#include <vector>

#include "game/autosave.h"
#include "game/savegame.h"
#include "game/savegame_layout.h"
#include "game/saveload.h"
#include "platform/plat_file.h"
#include "text/msg.h"
#include "text/sel.h"

namespace {

// The largest legal save: a thumbnail stream may grow past its input by one
// flag byte in eight.
constexpr size_t kThumbPlanesSize = 3u * SAVE_THUMB_W * SAVE_THUMB_H;
constexpr size_t kMaxSaveSize =
    SAVE_THUMB_HEADER_SIZE + kThumbPlanesSize + kThumbPlanesSize / 8 + 16 + SAVE_STATE_SIZE;

void FillSummary(const SaveImage& s, SaveSummary* sum) {
    *sum = {};
    if (s.sel.active) {
        sum->isChoice = 1;
        int32_t count = s.sel.count;
        if (count < 0)
            count = 0;
        if (count > SUMMARY_CHOICES)
            count = SUMMARY_CHOICES;
        sum->count = count;
        for (int32_t k = 0; k < count; ++k) {
            sum->enabled[k] = s.sel.items[k].enabled ? 1 : 0;
            StoreMsgText(sum->choices[k], SUMMARY_CHOICE_SIZE, s.sel.items[k].text);
        }
        sum->valid = 1;
    } else if (s.msg.waiting) {
        sum->hasName = s.msg.hasName ? 1 : 0;
        if (sum->hasName) {
            StoreMsgText(sum->name, SUMMARY_NAME_SIZE, s.msg.name);
        }
        StoreMsgText(sum->text, SUMMARY_TEXT_SIZE, s.msg.text);
        sum->valid = 1;
    }
}

} // namespace

void ParseSaveRow(const uint8_t* data, size_t size, SaveRowInfo* info) {
    *info = {};
    info->exists = 1;
    info->damaged = 1;
    if (size > kMaxSaveSize) {
        return;
    }
    int64_t start = FindSaveStateOffset(
        data, size < SAVE_THUMB_HEADER_SIZE ? size : SAVE_THUMB_HEADER_SIZE, size);
    if (start < 0) {
        return;
    }
    size_t stateSize = size - size_t(start);
    int withEffect;
    if (stateSize == SAVE_STATE_SIZE) {
        withEffect = 1;
    } else if (stateSize == SAVE_STATE_SIZE - SAVE_EFFECT_SIZE) {
        withEffect = 0;
    } else {
        return;
    }
    auto image = std::make_unique<SaveImage>();
    if (!ReadSaveImage(data + start, stateSize, *image, withEffect)) {
        return;
    }
    info->damaged = 0;
    memcpy(info->title, image->title, SAVE_TITLE_BYTES);
    info->title[CHAPTER_TITLE_SIZE - 1] = '\0';
    FillSummary(*image, &info->summary);
}

void ReadSaveRow(const char* path, SaveRowInfo* info) {
    *info = {};
    std::vector<uint8_t> data;
    if (!PlatReadFile(path, kMaxSaveSize + 1, &data)) {
        return;
    }
    ParseSaveRow(data.data(), data.size(), info);
}
