// What the save/load screen reads of a save file: its chapter title and the
// summary of the moment of saving, taken from a file that passed the one
// check a load makes (so a row shown whole is one the load takes).
#include <cstring>
#include <memory>

#include "game/savegame.h"
#include "game/savegame_layout.h"
#include "game/saveload.h"
#include "text/msg.h"
#include "text/sel.h"

namespace {

void FillSummary(const SaveImage& s, SaveSummary* sum) {
    *sum = {};
    if (s.sel.active) {
        sum->isChoice = 1;
        int32_t count = s.sel.count;
        if (count < 0) {
            count = 0;
        }
        if (count > SUMMARY_CHOICES) {
            count = SUMMARY_CHOICES;
        }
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

// The row of a save as the check found it: empty for no file, empty and
// damaged for one a load refuses, else its title and summary.
void FillRow(int32_t check, const SaveImage& image, SaveRowInfo* info) {
    *info = {};
    if (check == SAVE_FILE_MISSING) {
        return;
    }
    info->exists = 1;
    if (check != SAVE_FILE_SOUND) {
        info->damaged = 1;
        return;
    }
    memcpy(info->title, image.title, SAVE_TITLE_BYTES);
    info->title[CHAPTER_TITLE_SIZE - 1] = '\0';
    FillSummary(image, &info->summary);
}

} // namespace

void ParseSaveRow(const uint8_t* data, size_t size, SaveRowInfo* info) {
    auto image = std::make_unique<SaveImage>();
    int withEffect = 0;
    FillRow(CheckSaveBytes(data, size, image.get(), &withEffect), *image, info);
}

void ReadSaveRow(const char* path, SaveRowInfo* info) {
    auto image = std::make_unique<SaveImage>();
    int withEffect = 0;
    FillRow(ReadCheckedSave(path, image.get(), &withEffect), *image, info);
}
