// Script instruction table of the kit.
#include "kit/script_ops.h"

#include <sstream>

namespace kit {

namespace {

struct OpRow {
    uint8_t opcode;
    const char* name;
    const char* layout; // "name:type ..." with types u8 s8 u16 s16 u32 s32 str target skip
    bool trailing;
};

// Flow, variables, timers and system.
const OpRow kOpRows[] = {
    {0x01, "OP_IF", "condition:u8 left:s16 right:s16 skip:skip", true},
    {0x03, "OP_VAR", "operation:u8 variable:s16 valueIsVar:u8 value:s16", true},
    {0x04, "OP_END_GAME", "", false},
    {0x05, "OP_TIMER_WAIT", "", true},
    {0x06, "OP_JUMP", "target:target", false},
    {0x07, "OP_GOTO_SCRIPT", "script:str", false},
    {0x08, "OP_TEXT_SIZE", "mode:s8", true},
    {0x09, "OP_CALL_SCRIPT", "script:str", false},
    {0x0a, "OP_RETURN", "", false},
    {0x0b, "OP_TIMER_START", "tenths:u8", true},
    {0x0c, "OP_TIMER_TEST", "variable:s16", true},
    {0x81, "OP_CURSOR_KIND", "kind:s8", true},
    {0x82, "OP_WAIT", "ms:s16", true},
    {0x83, "OP_LOAD_SCREEN", "", true},
    {0x84, "OP_SAVE_SCREEN", "", true},
    {0x85, "OP_SAVE_LOCK", "lock:s8", true},
    {0x86, "OP_SKIP_FLAG", "ignored:u8", true},
    {0x87, "OP_SKIP_TO_VAR", "variable:s16", true},
    {0x88, "OP_NOP3", "ignored:u8", true},
    {0x89, "OP_CLEAR_BLOG", "", true},
    {0x8a, "OP_AUTO_ON", "ignored:u8", true},
    {0x8b, "OP_CFG_SCREEN", "", true},
    {0x8c, "OP_SCRIPT_NO", "number:u16", true},
    {0x8d, "OP_NEXT_FRAME", "", true},
    {0x8e, "OP_AUTO_SAVE", "", true},
    {0xe0, "OP_CHAPTER_TITLE", "title:str", false},
    {0xe1, "OP_NOP2", "", true},
    {0xe2, "OP_QUICK_LOAD", "", true},
    {0xe3, "OP_QUICK_SAVE", "", true},
    {0xe4, "OP_FULL_TEXT", "mode:s8", true},
    {0xe5, "OP_FULL_TEXT_CLEAR", "", true},
    {0xff, "OP_END_OF_FILE", "", false},
    // Layers, animation, zoom and transitions.
    {0x43, "OP_LOAD_ANM", "layer:s8 x:s16 y:s16 flags:u8 name:str", false},
    {0x44, "OP_TRACK_END", "layer:s8 track:s8 wait:u8", true},
    {0x45, "OP_TRACK_START", "layer:s8 track:s8 wait:u8", true},
    {0x46, "OP_BG", "x:u16 y:u16 partMask:u32 flags:u8 name:str", false},
    {0x47, "OP_BG_SHOW", "shown:u8", true},
    {0x48, "OP_SPRITE", "sprite:s8 x:s16 y:s16 partMask:u32 flags:u8 name:str", false},
    {0x49, "OP_SPRITE_SHOW", "sprite:s8 shown:u8", true},
    {0x4a, "OP_TRANS", "kind:s8 ms:u16", true},
    {0x4b, "OP_MOVE", "layer:s8 dx:s16 dy:s16 ms:u32 fade:s16", true},
    {0x4c, "OP_START_MOVES", "", true},
    {0x4f, "OP_TRACK_STOP", "layer:s8 track:s8 wait:u8", true},
    {0x58, "OP_PART_POS", "layer:s8 part:s8 wait:u8 x:s16 y:s16", true},
    {0x63, "OP_SPRITE_ADD", "sprite:s8 additive:u8", true},
    {0x64, "OP_SPRITE_ZOOM", "sprite:s8 percent:s16", true},
    {0x65, "OP_SPRITE_ZOOM_CENTRE", "x:s16 y:s16", true},
    {0x66, "OP_ZOOM_ANIM", "layer:s8 percent:s16 ms:u32", true},
    {0x67, "OP_START_ZOOMS", "", true},
    {0x68, "OP_BG_ZOOM", "percent:s16 x:s16 y:s16", true},
    {0x69, "OP_ZOOM_ANCHOR", "mode:s8", true},
    {0x70, "OP_START_MOVES_ZOOMS", "", true},
    {0xb1, "OP_BG_ZOOM_TARGET", "x:s16 y:s16", true},
    // Text, choices and sound.
    {0x02, "OP_CHOICE", "count:s8", true},
    {0x21, "OP_BGM", "crossFade:u8 ms:u16 name:str", false},
    {0x22, "OP_BGM_STOP", "fade:u8 ms:u16", true},
    {0x23, "OP_VOICE", "flags:u8 layer:s16 track:s16 group:s16 name:str", false},
    {0x24, "OP_VOICE_STOP", "", true},
    {0x25, "OP_SE", "channel:s8 loop:u8 wait:u8 fadeIn:u8 ms:u16 volume:s8 laughter:u8 name:str",
     false},
    {0x26, "OP_SE_STOP", "channel:s8", true},
    {0x27, "OP_VOICE2", "group:s16 name:str", false},
    {0x28, "OP_SE_VOLUME", "channel:s8 volume:s8", true},
    {0x41, "OP_TEXT", "id:u16 colour:s8 text:str", false},
    {0x42, "OP_NAMED_TEXT", "id:u16 nameColour:s8 textColour:s8 name:str text:str", false},
    {0xb6, "OP_APPEND_TEXT", "id:u16 text:str", false},
    // Pictures, effects, regions and movie.
    {0x4d, "OP_SHAKE", "type:s8 repetitions:s8 param:s16", true},
    {0x4e, "OP_WEATHER", "kind:s8 density:s8 fill:u8", true},
    {0x50, "OP_REGION_TABLE", "name:str", false},
    {0x51, "OP_REGION_READ", "clicked:s16 hovered:s16", true},
    {0x52, "OP_REGION_FREE", "ignored:u8", true},
    {0x53, "OP_OVERLAY_PIC", "flags:u8 x:s16 y:s16 name:str", false},
    {0x54, "OP_RULE_MASK", "name:str", false},
    {0x55, "OP_RULE_MASK_FREE", "", true},
    {0x56, "OP_OVERLAY_PIC_FREE", "", true},
    {0x57, "OP_OVERLAY_PIC_MOVE", "x:s16 y:s16 ms:u32", true},
    {0x59, "OP_LOAD_FIL", "name:str", false},
    {0x60, "OP_FREE_FIL", "", true},
    {0x61, "OP_MOVIE", "mode:s8 name:str", false},
    {0x62, "OP_SHAKE_OFF", "", true},
    {0x71, "OP_LOAD_FACE", "name:str", false},
    {0x72, "OP_FREE_FACE", "", true},
    {0x73, "OP_SMALL_SCREEN", "x:s16 y:s16 partMask:u32 flags:u8 name:str", false},
    {0x74, "OP_SMALL_SCREEN_SHOW", "shown:u8", true},
    {0x75, "OP_SMALL_SCREEN_WINDOW", "x:s16 y:s16 width:s16 height:s16", true},
    {0x76, "OP_SMALL_SCREEN_MOVE", "x:s16 y:s16 ms:u32", true},
    {0x77, "OP_SMALL_SCREEN_SCROLL", "x:s16 y:s16 ms:u32", true},
    {0x78, "OP_FLASH", "step:u8 peak:u8 additive:u8 colour:u32", true},
    {0x79, "OP_FLASH_OFF", "", true},
    {0xb2, "OP_EFFECT_LOAD", "slot:s8 mode:s8 name:str", false},
    {0xb3, "OP_EFFECT_UNLOAD", "slot:s8", true},
    {0xb4, "OP_EFFECT_START", "slot:s8 instance:s8 loop:u8 x:u16 y:u16 ms:u32", true},
    {0xb5, "OP_EFFECT_STOP", "instance:s8", true},
    {0xb7, "OP_SPRITE_OVERLAY", "sprite:s8 x:s16 y:s16 name:str", false},
    {0xb8, "OP_SPRITE_OVERLAY_SHOW", "sprite:s8 shown:u8", true},
};

AsmType ParseTypeName(const std::string& text) {
    static const std::pair<const char*, AsmType> names[] = {
        {"u8", AsmType::U8},   {"s8", AsmType::S8},         {"u16", AsmType::U16},
        {"s16", AsmType::S16}, {"u32", AsmType::U32},       {"s32", AsmType::S32},
        {"str", AsmType::Str}, {"target", AsmType::Target}, {"skip", AsmType::Skip},
    };
    for (const auto& [name, type] : names) {
        if (text == name) {
            return type;
        }
    }
    return AsmType::U8; // not reached: the table above only uses these names
}

std::vector<AsmOpInfo> BuildOpTable() {
    std::vector<AsmOpInfo> table;
    for (const OpRow& row : kOpRows) {
        AsmOpInfo info{row.name, row.opcode, {}, row.trailing, row.opcode == 0x02};
        std::istringstream words(row.layout);
        std::string word;
        while (words >> word) {
            size_t colon = word.find(':');
            info.operands.push_back({word.substr(0, colon), ParseTypeName(word.substr(colon + 1))});
        }
        table.push_back(info);
    }
    return table;
}

std::string ToUpperAscii(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
    }
    return out;
}

} // namespace

const std::vector<AsmOpInfo>& ListAsmOps() {
    static const std::vector<AsmOpInfo> table = BuildOpTable();
    return table;
}

const AsmOpInfo* FindAsmOp(const std::string& name) {
    std::string wanted = ToUpperAscii(name);
    if (wanted.rfind("OP_", 0) != 0) {
        wanted = "OP_" + wanted;
    }
    for (const AsmOpInfo& info : ListAsmOps()) {
        if (info.name == wanted) {
            return &info;
        }
    }
    return nullptr;
}

const AsmOpInfo* FindAsmOpByCode(uint8_t opcode) {
    for (const AsmOpInfo& info : ListAsmOps()) {
        if (info.opcode == opcode) {
            return &info;
        }
    }
    return nullptr;
}

size_t GetAsmTypeWidth(AsmType type) {
    switch (type) {
    case AsmType::U8:
    case AsmType::S8:
        return 1;
    case AsmType::U16:
    case AsmType::S16:
        return 2;
    case AsmType::U32:
    case AsmType::S32:
    case AsmType::Target:
    case AsmType::Skip:
        return 4;
    case AsmType::Str:
        return 0;
    }
    return 0;
}

const char* GetAsmTypeName(AsmType type) {
    switch (type) {
    case AsmType::U8:
        return "u8";
    case AsmType::S8:
        return "s8";
    case AsmType::U16:
        return "u16";
    case AsmType::S16:
        return "s16";
    case AsmType::U32:
        return "u32";
    case AsmType::S32:
        return "s32";
    case AsmType::Str:
        return "string";
    case AsmType::Target:
        return "target u32";
    case AsmType::Skip:
        return "skip s32";
    }
    return "?";
}

size_t GetAsmFixedSize(const AsmOpInfo& info) {
    size_t size = 1;
    for (const AsmOperand& operand : info.operands) {
        size += operand.type == AsmType::Str ? 1 : GetAsmTypeWidth(operand.type);
    }
    return size + (info.trailing ? 1 : 0);
}

} // namespace kit
