// Script assembler: the instruction table against the instruction sizes, the
// encoding of operands and trailing bytes, labels, strings, rotation, directives
// for malformed scripts, and error reports with their line numbers.
#include "kit/cp932.h"
#include "kit/script_asm.h"

#include "base/vars.h"
#include "scene/anm.h"
#include "scene/effect_anim.h"
#include "scene/layers.h"
#include "scene/overlay.h"
#include "scene/trans.h"
#include "scene/weather.h"
#include "script/opcodes.h"
#include "script/se_entries.h"
#include "text/sel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>

namespace {

using kit::Bytes;

// Reads two hex digits at a time and skips spaces between pairs, so "0500 0600" becomes 05 00 06
// 00. A single digit left at the end is dropped.
Bytes Hex(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            i++;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// EXPECT_TRUE does not stop the test, so a failing source still returns whatever output the
// assembler left.
Bytes Assemble(const std::string& source) {
    Bytes plain;
    std::string error;
    EXPECT_TRUE(kit::AssembleScriptText(source, &plain, &error)) << source << ": " << error;
    return plain;
}

// A failed assembly must leave its output empty; the message is returned so its start can be
// compared.
std::string AssembleError(const std::string& source) {
    Bytes plain;
    std::string error;
    EXPECT_FALSE(kit::AssembleScriptText(source, &plain, &error)) << source;
    EXPECT_TRUE(plain.empty());
    return error;
}

// Every assigned opcode with its size when all its strings are empty, and how many
// strings it has (each string adds its length).
struct SizeRow {
    const char* name;
    // The byte each instruction starts with, checked against the first assembled byte.
    uint8_t opcode;
    // Counts the opcode, every operand and each string's NUL: OP_GOTO_SCRIPT is 2, its opcode plus
    // the NUL.
    size_t emptySize;
    // The number of string operands; the size test adds 3 bytes for each "abc".
    size_t strings;
};

// There are 94 rows, one per assigned opcode, grouped by range rather than sorted; the tests look
// each row up by name.
const SizeRow kSizes[] = {
    {"OP_IF", 0x01, 11, 0},
    {"OP_CHOICE", 0x02, 3, 0},
    {"OP_VAR", 0x03, 8, 0},
    {"OP_END_GAME", 0x04, 1, 0},
    {"OP_TIMER_WAIT", 0x05, 2, 0},
    {"OP_JUMP", 0x06, 5, 0},
    {"OP_GOTO_SCRIPT", 0x07, 2, 1},
    {"OP_TEXT_SIZE", 0x08, 3, 0},
    {"OP_CALL_SCRIPT", 0x09, 2, 1},
    {"OP_RETURN", 0x0a, 1, 0},
    {"OP_TIMER_START", 0x0b, 3, 0},
    {"OP_TIMER_TEST", 0x0c, 4, 0},
    {"OP_CURSOR_KIND", 0x81, 3, 0},
    {"OP_WAIT", 0x82, 4, 0},
    {"OP_LOAD_SCREEN", 0x83, 2, 0},
    {"OP_SAVE_SCREEN", 0x84, 2, 0},
    {"OP_SAVE_LOCK", 0x85, 3, 0},
    {"OP_SKIP_FLAG", 0x86, 3, 0},
    {"OP_SKIP_TO_VAR", 0x87, 4, 0},
    {"OP_NOP3", 0x88, 3, 0},
    {"OP_CLEAR_BLOG", 0x89, 2, 0},
    {"OP_AUTO_ON", 0x8a, 3, 0},
    {"OP_CFG_SCREEN", 0x8b, 2, 0},
    {"OP_SCRIPT_NO", 0x8c, 4, 0},
    {"OP_NEXT_FRAME", 0x8d, 2, 0},
    {"OP_AUTO_SAVE", 0x8e, 2, 0},
    {"OP_CHAPTER_TITLE", 0xe0, 2, 1},
    {"OP_NOP2", 0xe1, 2, 0},
    {"OP_QUICK_LOAD", 0xe2, 2, 0},
    {"OP_QUICK_SAVE", 0xe3, 2, 0},
    {"OP_FULL_TEXT", 0xe4, 3, 0},
    {"OP_FULL_TEXT_CLEAR", 0xe5, 2, 0},
    {"OP_END_OF_FILE", 0xff, 1, 0},
    {"OP_LOAD_ANM", 0x43, 8, 1},
    {"OP_TRACK_END", 0x44, 5, 0},
    {"OP_TRACK_START", 0x45, 5, 0},
    {"OP_BG", 0x46, 11, 1},
    {"OP_BG_SHOW", 0x47, 3, 0},
    {"OP_SPRITE", 0x48, 12, 1},
    {"OP_SPRITE_SHOW", 0x49, 4, 0},
    {"OP_TRANS", 0x4a, 5, 0},
    {"OP_MOVE", 0x4b, 13, 0},
    {"OP_START_MOVES", 0x4c, 2, 0},
    {"OP_TRACK_STOP", 0x4f, 5, 0},
    {"OP_PART_POS", 0x58, 9, 0},
    {"OP_SPRITE_ADD", 0x63, 4, 0},
    {"OP_SPRITE_ZOOM", 0x64, 5, 0},
    {"OP_SPRITE_ZOOM_CENTRE", 0x65, 6, 0},
    {"OP_ZOOM_ANIM", 0x66, 9, 0},
    {"OP_START_ZOOMS", 0x67, 2, 0},
    {"OP_BG_ZOOM", 0x68, 8, 0},
    {"OP_ZOOM_ANCHOR", 0x69, 3, 0},
    {"OP_START_MOVES_ZOOMS", 0x70, 2, 0},
    {"OP_BG_ZOOM_TARGET", 0xb1, 6, 0},
    {"OP_BGM", 0x21, 5, 1},
    {"OP_BGM_STOP", 0x22, 5, 0},
    {"OP_VOICE", 0x23, 9, 1},
    {"OP_VOICE_STOP", 0x24, 2, 0},
    {"OP_SE", 0x25, 10, 1},
    {"OP_SE_STOP", 0x26, 3, 0},
    {"OP_VOICE2", 0x27, 4, 1},
    {"OP_SE_VOLUME", 0x28, 4, 0},
    {"OP_TEXT", 0x41, 5, 1},
    {"OP_NAMED_TEXT", 0x42, 7, 2},
    {"OP_APPEND_TEXT", 0xb6, 4, 1},
    {"OP_SHAKE", 0x4d, 6, 0},
    {"OP_WEATHER", 0x4e, 5, 0},
    {"OP_REGION_TABLE", 0x50, 2, 1},
    {"OP_REGION_READ", 0x51, 6, 0},
    {"OP_REGION_FREE", 0x52, 3, 0},
    {"OP_OVERLAY_PIC", 0x53, 7, 1},
    {"OP_RULE_MASK", 0x54, 2, 1},
    {"OP_RULE_MASK_FREE", 0x55, 2, 0},
    {"OP_OVERLAY_PIC_FREE", 0x56, 2, 0},
    {"OP_OVERLAY_PIC_MOVE", 0x57, 10, 0},
    {"OP_LOAD_FIL", 0x59, 2, 1},
    {"OP_FREE_FIL", 0x60, 2, 0},
    {"OP_MOVIE", 0x61, 3, 1},
    {"OP_SHAKE_OFF", 0x62, 2, 0},
    {"OP_LOAD_FACE", 0x71, 2, 1},
    {"OP_FREE_FACE", 0x72, 2, 0},
    {"OP_SMALL_SCREEN", 0x73, 11, 1},
    {"OP_SMALL_SCREEN_SHOW", 0x74, 3, 0},
    {"OP_SMALL_SCREEN_WINDOW", 0x75, 10, 0},
    {"OP_SMALL_SCREEN_MOVE", 0x76, 10, 0},
    {"OP_SMALL_SCREEN_SCROLL", 0x77, 10, 0},
    {"OP_FLASH", 0x78, 9, 0},
    {"OP_FLASH_OFF", 0x79, 2, 0},
    {"OP_EFFECT_LOAD", 0xb2, 4, 1},
    {"OP_EFFECT_UNLOAD", 0xb3, 3, 0},
    {"OP_EFFECT_START", 0xb4, 13, 0},
    {"OP_EFFECT_STOP", 0xb5, 3, 0},
    {"OP_SPRITE_OVERLAY", 0xb7, 7, 1},
    {"OP_SPRITE_OVERLAY_SHOW", 0xb8, 4, 0},
};

TEST(ScriptOps, TableHoldsExactlyTheAssignedOpcodes) {
    // The undefined ranges hold 1 + 20 + 24 + 6 + 6 + 7 + 34 + 39 + 25 = 162 codes, which leaves
    // 256 - 162 = 94 assigned ones.
    auto undefined = [](int code) {
        return code == 0x00 || (code >= 0x0d && code <= 0x20) || (code >= 0x29 && code <= 0x40) ||
               (code >= 0x5a && code <= 0x5f) || (code >= 0x6a && code <= 0x6f) ||
               (code >= 0x7a && code <= 0x80) || (code >= 0x8f && code <= 0xb0) ||
               (code >= 0xb9 && code <= 0xdf) || (code >= 0xe6 && code <= 0xfe);
    };
    std::set<int> codes;
    for (const auto& info : kit::ListAsmOps()) {
        // insert sets second to false when the opcode is already in the set, which flags a
        // duplicate entry.
        EXPECT_TRUE(codes.insert(info.opcode).second) << info.name << " listed twice";
    }
    // The listing must cover 94 distinct codes, the same count as kSizes.
    EXPECT_EQ(codes.size(), 94u);
    for (int code = 0; code < 256; code++) {
        EXPECT_EQ(codes.count(code) == 1, !undefined(code)) << std::hex << code;
    }
    EXPECT_EQ(std::size(kSizes), 94u);
}

TEST(ScriptOps, SizesOpcodesAndTrailingBytesMatchTheInstructionTable) {
    // Apart from string instructions, only these four have no trailing byte, as the check on
    // info->trailing below requires.
    const std::set<std::string> advanceless = {"OP_END_GAME", "OP_JUMP", "OP_RETURN",
                                               "OP_END_OF_FILE"};
    for (const SizeRow& row : kSizes) {
        // Each row must name an instruction the kit knows, with the same opcode.
        const kit::AsmOpInfo* info = kit::FindAsmOp(row.name);
        ASSERT_NE(info, nullptr) << row.name;
        EXPECT_EQ(info->opcode, row.opcode) << row.name;
        // Assemble with zero numbers, "abc" strings and trailing byte 0xAA.
        std::vector<kit::AsmArg> args;
        for (const auto& operand : info->operands) {
            // Every number is zero and every string is "abc", so each string adds exactly three
            // bytes on top of emptySize, which already counts its NUL.
            args.push_back(operand.type == kit::AsmType::Str ? kit::AsmArg("abc") : kit::AsmArg(0));
        }
        kit::ScriptAsm a;
        // 0xAA cannot be mistaken for a zero operand or a NUL, so a trailing byte at the end
        // stands out.
        a.SetTrailing(0xAA);
        a.Op(row.name, args);
        Bytes plain;
        ASSERT_TRUE(a.Build(&plain)) << a.error;
        // For example, OP_NAMED_TEXT is 7 + 3 x 2 = 13 bytes.
        EXPECT_EQ(plain.size(), row.emptySize + 3 * row.strings) << row.name;
        EXPECT_EQ(plain[0], row.opcode) << row.name;
        // Fixed-size instructions end with the trailing byte; string ones with the NUL.
        bool trailing = row.strings == 0 && advanceless.count(row.name) == 0;
        EXPECT_EQ(info->trailing, trailing) << row.name;
        // An instruction of one byte has only its opcode, which the last-byte check would misread.
        if (plain.size() > 1) {
            EXPECT_EQ(plain.back(), trailing ? 0xAA : 0x00) << row.name;
        }
        // The kit's own fixed size must equal the table's size with empty strings.
        EXPECT_EQ(kit::GetAsmFixedSize(*info), row.emptySize) << row.name;
    }
}

// Every instruction says in one line what it does and names each of its
// operands there by the name `tessivon-kit ops` lists it under, so that a
// game maker can write a scene from that list alone.
TEST(ScriptOps, EveryInstructionSaysWhatItAndEachOperandDo) {
    // A word is made of letters, digits and underscores. An operand name counts only where it is
    // not part of a longer word, so "id" inside "width" does not count.
    auto isWordChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    };
    auto namesWord = [&](const std::string& text, const std::string& word) {
        // The search restarts one past each hit, so a standalone use is still found after an
        // embedded one.
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            size_t end = at + word.size();
            if ((at == 0 || !isWordChar(text[at - 1])) &&
                (end == text.size() || !isWordChar(text[end]))) {
                return true;
            }
        }
        return false;
    };
    for (const kit::AsmOpInfo& info : kit::ListAsmOps()) {
        EXPECT_FALSE(info.does.empty()) << info.name;
        // The description must be non-empty and fit on one line, and each operand's name must
        // appear in it as a whole word.
        EXPECT_EQ(info.does.find('\n'), std::string::npos) << info.name;
        for (const kit::AsmOperand& operand : info.operands) {
            EXPECT_TRUE(namesWord(info.does, operand.name))
                << info.name << ": " << operand.name << " not described in \"" << info.does << "\"";
        }
    }
}

TEST(ScriptOps, NamesAreFoundWithOrWithoutPrefixInAnyCase) {
    // Lookup ignores case and accepts the name with or without OP_. The bare prefix and a doubled
    // prefix name nothing, and an unassigned code has no entry.
    for (const char* name : {"OP_JUMP", "op_jump", "JUMP", "jump", "Op_Jump"}) {
        const kit::AsmOpInfo* info = kit::FindAsmOp(name);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_EQ(info->opcode, 0x06);
    }
    EXPECT_EQ(kit::FindAsmOp("OP_"), nullptr);
    EXPECT_EQ(kit::FindAsmOp("OP_OP_JUMP"), nullptr);
    EXPECT_EQ(kit::FindAsmOpByCode(0xff)->name, "OP_END_OF_FILE");
    EXPECT_EQ(kit::FindAsmOpByCode(0x00), nullptr);
}

TEST(ScriptAsm, EncodesOperandsInOrderLittleEndian) {
    // Numbers are little-endian in their operand's width, negatives in two's complement: 1000 is
    // e8 03, -1 in 16 bits is ff ff, and 4095 is ff 0f. Strings are stored in code page 932 with a
    // NUL. A trailing 00 follows the last operand, except for OP_JUMP, OP_END_GAME, OP_RETURN and
    // OP_END_OF_FILE.
    const std::pair<const char*, const char*> cases[] = {
        {"OP_IF 0x13, 5, 6, 0", "01 13 0500 0600 00000000 00"},
        {"OP_VAR 2, 1000, 0, -1", "03 02 e803 00 ffff 00"},
        {"OP_END_GAME", "04"},
        {"OP_TIMER_WAIT", "05 00"},
        {"OP_JUMP 0x12345678", "06 78563412"},
        {"OP_GOTO_SCRIPT \"title\"", "07 7469746c65 00"},
        {"OP_TEXT_SIZE -1", "08 ff 00"},
        {"OP_CALL_SCRIPT \"A\"", "09 41 00"},
        {"OP_RETURN", "0a"},
        {"OP_TIMER_START 255", "0b ff 00"},
        {"op_wait -2", "82 feff 00"},
        {"SCRIPT_NO 0xBEEF", "8c efbe 00"},
        {"OP_CHAPTER_TITLE \"\"", "e0 00"},
        {"OP_END_OF_FILE", "ff"},
        {"OP_LOAD_ANM 1, -2, 3, 2, \"ab\"", "43 01 feff 0300 02 6162 00"},
        {"OP_BG 0xFFFF, 1, 0x80000001, 1, \"BG\"", "46 ffff 0100 01000080 01 4247 00"},
        {"OP_SPRITE 2, 10, 20, 3, 1, \"S\"", "48 02 0a00 1400 03000000 01 53 00"},
        {"OP_TRANS 12, 500", "4a 0c f401 00"},
        {"OP_MOVE 3, -10, 10, 1000, -1", "4b 03 f6ff 0a00 e8030000 ffff 00"},
        {"OP_PART_POS 1, 2, 1, 100, -100", "58 01 02 01 6400 9cff 00"},
        {"OP_BG_ZOOM 150, 400, 300", "68 9600 9001 2c01 00"},
        {"OP_BGM 1, 2000, \"m01\"", "21 01 d007 6d3031 00"},
        {"OP_VOICE 3, 1, 2, 0, \"v\"", "23 03 0100 0200 0000 76 00"},
        {"OP_SE 4, 1, 1, 0, 300, 10, 1, \"se\"", "25 04 01 01 00 2c01 0a 01 7365 00"},
        {"OP_SE_VOLUME 1, 5", "28 01 05 00"},
        {"OP_TEXT 4095, 2, \"あ\"", "41 ff0f 02 82a0 00"},
        {"OP_NAMED_TEXT 1, 3, 4, \"名\", \"x\"", "42 0100 03 04 96bc 00 78 00"},
        {"OP_APPEND_TEXT 7, \"y\"", "b6 0700 79 00"},
        {"OP_SHAKE 1, -1, 300", "4d 01 ff 2c01 00"},
        {"OP_FLASH 8, 200, 1, 0x00FFEEDD", "78 08 c8 01 ddeeff00 00"},
        {"OP_EFFECT_START 2, 15, 1, 65535, 0, 4000", "b4 02 0f 01 ffff 0000 a00f0000 00"},
        {"OP_SMALL_SCREEN 5, 6, 7, 3, \"p\"", "73 0500 0600 07000000 03 70 00"},
        {"OP_OVERLAY_PIC 3, 1, 2, \"o\"", "53 03 0100 0200 6f 00"},
        {"OP_MOVIE 2, \"op.mpg\"", "61 02 6f702e6d7067 00"},
        {"OP_SPRITE_OVERLAY 0, -5, 5, \"so\"", "b7 00 fbff 0500 736f 00"},
        {"OP_CHOICE 2", "02 02 00"},
        {"OP_BGM_STOP 1, 65535", "22 01 ffff 00"},
    };
    for (const auto& [source, hex] : cases) {
        // Hex turns the expected text into bytes; its spaces only mark operand borders.
        EXPECT_EQ(Assemble(source), Hex(hex)) << source;
    }
}

TEST(ScriptAsm, ResolvesJumpTargetsAndConditionalSkips) {
    // Labels may be used before the line that defines them. OP_JUMP stores a label's absolute
    // offset. OP_IF's last operand is the distance from the byte after the OP_IF, negative going
    // backwards in 32-bit two's complement, and 0 when the label follows directly.
    Bytes plain = Assemble("start:\n"
                           "    OP_NOP2              ; 0\n"
                           "loop:                    ; 2\n"
                           "    OP_IF 3, 1, 2, skip  ; 2..12, next byte 13\n"
                           "    OP_JUMP loop         ; 13\n"
                           "skip:                    ; 18\n"
                           "    OP_IF 4, 0, 0, loop  ; 18..28, next byte 29\n"
                           "    OP_IF 4, 0, 0, here  ; 29..39, next byte 40\n"
                           "here: OP_JUMP end        ; 40\n"
                           "end:\n"
                           "    OP_END_OF_FILE       ; 45\n");
    EXPECT_EQ(plain, Hex("e1 00"
                         "01 03 0100 0200 05000000 00" // skip 18 - 13 = 5
                         "06 02000000"                 // absolute 2
                         "01 04 0000 0000 e5ffffff 00" // skip 2 - 29 = -27
                         "01 04 0000 0000 00000000 00" // skip 0
                         "06 2d000000"                 // absolute 45
                         "ff"));
}

TEST(ScriptAsm, EncodesChoiceItemsByAction) {
    // An item is laid out as: id in 16 bits, the text with its NUL, the enabledIsVar byte, enabled
    // in 16 bits, the action byte, then the action's own operands. Action 3 takes u8, u16, u8,
    // u16, action 6 a 32-bit target and action 7 a string. Items with action 3 or 6 end in a
    // trailing 00.
    Bytes plain = Assemble("OP_CHOICE 3\n"
                           ".item 1, \"a\", 0, 1, 3, 2, 10, 1, 11\n"
                           ".item 2, \"b\", 1, 5, 6, target\n"
                           ".item 3, \"c\", 0, 0, 7, \"S2\"\n"
                           "target:\n"
                           "OP_END_OF_FILE\n");
    EXPECT_EQ(plain, Hex("02 03 00"
                         "0100 61 00 00 0100 03 02 0a00 01 0b00 00"
                         "0200 62 00 01 0500 06 2a000000 00"
                         "0300 63 00 00 0000 07 5332 00"
                         "ff"));
    // Actions outside 3, 6 and 7 carry no operands of their own.
    EXPECT_EQ(Assemble(".item 4, \"d\", 0, 1, 9"), Hex("0400 64 00 00 0100 09"));
}

TEST(ScriptAsm, StoresStringsInCodePage932) {
    // Cp932 converts UTF-8 to code page 932 bytes, and a halfwidth katakana stays a single byte,
    // as the third case shows.
    EXPECT_EQ(kit::Cp932("あ漢字"), "\x82\xa0\x8a\xbf\x8e\x9a");
    // The Windows mappings of code page 932 (not plain Shift_JIS): wave dash, circled 1.
    EXPECT_EQ(kit::Cp932("～①"), "\x81\x60\x87\x40");
    EXPECT_EQ(kit::Cp932("ｱA"), "\xb1"
                                "A");
    EXPECT_EQ(Assemble("OP_TEXT 0, 0, \"a\\\"b\\\\c\""), Hex("41 0000 00 6122625c63 00"));
    // \xHH keeps a raw byte, also in the middle of converted text.
    EXPECT_EQ(Assemble("OP_TEXT 0, 0, \"あ\\x81\\xFFい\""), Hex("41 0000 00 82a0 81ff 82a2 00"));
    // Builder: UTF-8 is converted, RawText is kept as given.
    kit::ScriptAsm a;
    a.Op("OP_TEXT", {0, 0, "あ"});
    a.Op("OP_TEXT", {0, 0, kit::RawText("\x82")});
    Bytes plain;
    ASSERT_TRUE(a.Build(&plain)) << a.error;
    EXPECT_EQ(plain, Hex("41 0000 00 82a0 00 41 0000 00 82 00"));
}

// \n in a string is the game's line break, the two characters backslash and
// n, which \\n also writes; a byte 0x0A only comes from \x0A.
TEST(ScriptAsm, NewlineEscapeWritesTheGamesLineBreak) {
    const std::pair<const char*, const char*> cases[] = {
        {"OP_TEXT 0, 0, \"a\\nb\"", "41 0000 00 615c6e62 00"},
        {"OP_TEXT 0, 0, \"a\\\\nb\"", "41 0000 00 615c6e62 00"},
        {"OP_TEXT 0, 0, \"川\\n町\"", "41 0000 00 90ec 5c6e 92ac 00"},
        {"OP_TEXT 0, 0, \"\\n\\n\"", "41 0000 00 5c6e5c6e 00"},
        {"OP_TEXT 0, 0, \"a\\x0Ab\\x09\"", "41 0000 00 610a6209 00"},
        {".item 1, \"x\\ny\", 0, 1, 9", "0100 785c6e79 00 00 0100 09"},
    };
    for (const auto& [source, hex] : cases) {
        EXPECT_EQ(Assemble(source), Hex(hex)) << source;
    }
}

TEST(ScriptAsm, RotatesEveryByteLeftByTwoOnDisk) {
    // Each byte rotates left by two, with its top two bits coming round to the bottom: 0x40
    // becomes 0x01, 0x80 becomes 0x02, 0xc0 becomes 0x03 and 0x41 becomes 0x05.
    EXPECT_EQ(kit::RotateScript(Hex("01 40 80 ff c0 00 41")), Hex("04 01 02 ff 03 00 05"));
    Bytes all;
    for (int b = 0; b < 256; b++) {
        all.push_back(static_cast<uint8_t>(b));
    }
    // The full table of 256 values lets each rotation be checked one by one, and UnrotateScript
    // must undo it exactly.
    Bytes disk = kit::RotateScript(all);
    for (int b = 0; b < 256; b++) {
        EXPECT_EQ(disk[b], static_cast<uint8_t>((b << 2 | b >> 6) & 0xff));
    }
    EXPECT_EQ(kit::UnrotateScript(disk), all);

    kit::ScriptAsm a;
    a.Op("OP_TEXT", {1, 0, "x"});
    Bytes onDisk;
    ASSERT_TRUE(a.BuildDisk(&onDisk));
    // BuildDisk gives the rotated form of the bytes Build gives.
    EXPECT_EQ(onDisk, kit::RotateScript(Hex("41 0100 00 78 00")));
}

TEST(ScriptAsm, BuilderMatchesSourceText) {
    kit::ScriptAsm a;
    a.Op("OP_JUMP", {kit::LabelRef("there")});
    // The builder takes the same short and lowercase names, and a LabelRef may name a label
    // defined later.
    a.Op("if", {0x03, 1, 2, kit::LabelRef("there")});
    a.Label("there");
    a.Op("OP_NAMED_TEXT", {12, 1, 2, "名前", "本文"});
    a.Op("OP_CHOICE", {1});
    // Item takes the same operands as the .item directive, in the same order.
    a.Item({5, "はい", 0, 1, 6, kit::LabelRef("there")});
    Bytes built;
    ASSERT_TRUE(a.Build(&built)) << a.error;
    // The builder and the source text must give the same bytes for the same program.
    EXPECT_EQ(built, Assemble("OP_JUMP there\n"
                              "OP_IF 3, 1, 2, there\n"
                              "there:\n"
                              "OP_NAMED_TEXT 12, 1, 2, \"名前\", \"本文\"\n"
                              "OP_CHOICE 1\n"
                              ".item 5, \"はい\", 0, 1, 6, there\n"));
}

TEST(ScriptAsm, DirectivesForMalformedScripts) {
    // .byte stores each value as one byte, so -1 and 255 both write ff. In the cut cases, OP_IF
    // keeps 4 of its 11 bytes, and OP_NOP3 cut to 1 puts l at offset 1, so the jump reads
    // 01000000. .truncate cuts the whole output, and a length past its end changes nothing. .trail
    // sets the trailing byte for the instructions after it.
    const std::pair<const char*, const char*> cases[] = {
        {".byte 0x00, 0x12, -1, 255", "00 12 ff ff"},
        {".bytes 0x0d", "0d"},
        // .cut keeps only the start of the instruction before it; later labels move.
        {"OP_IF 3, 1, 2, 0\n.cut 4\nOP_END_OF_FILE", "01 03 0100 ff"},
        {"OP_NOP3 0\n.cut 1\nl:\nOP_JUMP l", "88 06 01000000"},
        {"OP_TEXT 1, 0, \"abc\"\n.cut 0", ""},
        // A cut instruction's label operand is patched before cutting.
        {"l: OP_JUMP l\n.cut 3", "06 0000"},
        {"OP_TEXT 1, 0, \"abc\"\n.truncate 3", "41 0100"},
        {".truncate 100\nOP_NOP2", "e1 00"},
        {".trail 0xAA\nOP_NOP2\n.trail 0\nOP_NOP2", "e1 aa e1 00"},
    };
    for (const auto& [source, hex] : cases) {
        EXPECT_EQ(Assemble(source), Hex(hex)) << source;
    }
}

TEST(ScriptAsm, ReportsErrorsWithTheirLine) {
    // Blank and comment lines count toward the line number. mode refuses 256 and -129, one past
    // each end of a byte read unsigned or signed, and OP_JUMP refuses one past 32 bits.
    const std::pair<const char*, const char*> cases[] = {
        {"OP_NOP2\nOP_BOGUS 1", "line 2: unknown instruction"},
        {"\n\nOP_TEXT 1, 2", "line 3: OP_TEXT takes 3 operands"},
        {"OP_TEXT_SIZE 256", "line 1: operand 'mode' value 256"},
        {"OP_TEXT_SIZE -129", "line 1: operand 'mode' value -129"},
        {"OP_JUMP 0x100000000", "line 1: operand 'target' value"},
        {"; c\nOP_JUMP nowhere", "line 2: undefined label 'nowhere'"},
        {"a:\nOP_NOP2\na:", "line 3: label 'a' defined twice"},
        {"OP_TEXT 1, 0, 5", "line 1: operand 'text' must be a string"},
        {"OP_WAIT \"x\"", "line 1: operand 'ms' must be a number"},
        {"OP_WAIT there\nthere:", "line 1: operand 'ms' (s16) cannot take a label"},
        {"\nOP_TEXT 1, 0, \"\xF0\x9F\x98\x80\"", "line 2: string: text cannot be stored"},
        {"OP_TEXT 1, 0, \"open", "line 1: string without closing quote"},
        {"OP_TEXT 1, 0, \"\\q\"", "line 1: unknown escape"},
        // The game draws a tab or another control byte as a box: refused, with
        // what to write instead (\xHH still writes any byte).
        {"OP_NOP2\nOP_TEXT 1, 0, \"a\\tb\"",
         "line 2: a tab in a string is drawn as a box in the game: write spaces, or \\x09 for "
         "the byte itself"},
        {"OP_TEXT 1, 0, \"a\tb\"", "line 1: a tab in a string is drawn as a box"},
        {"OP_TEXT 1, 0, \"a\x01\"", "line 1: control character 0x01 in a string is drawn as a "
                                    "box in the game: write \\n for a line break, or \\x01 for "
                                    "the byte itself"},
        {"OP_TEXT 1, 0, \"a\x7f\"", "line 1: control character 0x7F"},
        {"OP_TEXT 1, 0, \"a\rb\"", "line 1: control character 0x0D"},
        {"OP_TEXT 1, 0, \"open\r", "line 1: string without closing quote"},
        {".cut 1", "line 1: nothing to cut"},
        {".bogus", "line 1: unknown directive .bogus"},
        {"OP_NOP2 1 2", "line 1: ',' expected"},
        {"OP_NOP2 1,", "line 1: operand expected"},
        {"OP_NOP2 12ab", "line 1: malformed number"},
        {".byte 256", "line 1: .byte takes numbers"},
        {".item 1, \"a\", 0, 1, 6", "line 1: choice action 6 takes 1 operands"},
        {".item 1, \"a\"", "line 1: a choice item takes"},
        {".trail 300", "line 1: .trail takes one byte value"},
        {"5", "line 1: instruction name expected"},
    };
    for (const auto& [source, expected] : cases) {
        // Only the start of each message is compared, so any detail after it may vary.
        std::string error = AssembleError(source);
        EXPECT_EQ(error.rfind(expected, 0), 0u) << source << " -> " << error;
    }
}

TEST(ScriptAsm, BuilderErrorsNameTheInstruction) {
    kit::ScriptAsm a;
    a.Op("OP_NOP2", {});
    a.Op("OP_TEXT", {1});
    // Instructions are counted from 1 in the builder's order, so OP_TEXT is instruction 2; the bad
    // name after it leaves the message unchanged.
    a.Op("OP_ALSO_BAD", {}); // only the first error is kept
    Bytes plain;
    EXPECT_FALSE(a.Build(&plain));
    EXPECT_EQ(a.error.rfind("instruction 2: OP_TEXT takes 3 operands", 0), 0u) << a.error;
}

// The kit's table and the engine's agree on the name of every instruction
// (the name the damaged script's line gives).
TEST(ScriptOps, NamesAreTheGamesOwn) {
    for (const kit::AsmOpInfo& info : kit::ListAsmOps()) {
        // Every other listed name must equal GetOpName's for its code, and 0x00 and 0xff both get
        // the same fallback text.
        if (info.opcode != 0xff) { // the end of the file is no instruction the game runs
            EXPECT_STREQ(GetOpName(info.opcode), info.name.c_str());
        }
    }
    EXPECT_STREQ(GetOpName(0x00), "an undefined instruction");
    EXPECT_STREQ(GetOpName(0xff), "an undefined instruction");
}

// Every limit the assembler's check keeps is the game's own, taken from the
// engine's constants (a change on either side shows here). Each limit names
// an operand of its instruction's layout.
TEST(ScriptCheck, LimitsAreTheGamesOwn) {
    using Bounds = std::pair<int64_t, int64_t>;
    // Bounds are inclusive low and high pairs built from the engine's constants, so a changed
    // constant shows up as a mismatch here.
    const Bounds layer{0, LAYER_COUNT - 1}, track{0, ANM_TRACK_COUNT - 1},
        sprite{0, SPRITE_COUNT - 1}, var{0, SCRIPT_VAR_COUNT - 1}, picture{0, LAYER_NAME_SIZE - 1},
        overlay{0, OVERLAY_NAME_SIZE - 1}, channel{0, SE_ENTRY_COUNT - 1};
    const std::map<std::string, Bounds> byWhat = {
        {"layer", layer},
        {"track", track},
        {"sprite", sprite},
        {"part", {0, ANM_PART_COUNT - 2}},
        {"transition kind", {0, TRANS_KIND_COUNT - 1}},
        {"channel", channel},
        {"choice count", {0, SEL_ITEM_COUNT}},
        {"weather density", {0, WEATHER_DENSITY_MAX}},
        {"variable", var},
    };
    // Names, by instruction; the region table's (9 bytes: 13 with ".tbl") and
    // music's and voices' (255) have no constant of their own in a header.
    const std::map<std::string, int64_t> nameBytes = {
        {"OP_LOAD_ANM", picture.second},
        {"OP_BG", picture.second},
        {"OP_SPRITE", picture.second},
        {"OP_RULE_MASK", picture.second},
        {"OP_OVERLAY_PIC", overlay.second},
        {"OP_SMALL_SCREEN", overlay.second},
        {"OP_SPRITE_OVERLAY", overlay.second},
        {"OP_LOAD_FIL", WEATHER_NAME_SIZE - 1},
        {"OP_EFFECT_LOAD", EFFECT_NAME_MAX},
        {".item", SEL_SCRIPT_NAME_SIZE - 1},
        {"OP_SE", SE_NAME_SIZE - 1},
        {"OP_REGION_TABLE", 9},
        {"OP_BGM", 255},
        {"OP_VOICE", 255},
        {"OP_VOICE2", 255},
    };
    // Limits on .item have no instruction of their own, so OP_CHOICE's layout stands in for the
    // lookup, and the check below lets .item through.
    const kit::AsmOpInfo* choice = kit::FindAsmOp("OP_CHOICE");
    for (const kit::OperandLimit& limit : kit::ListOperandLimits()) {
        SCOPED_TRACE(std::string(limit.op) + " " + limit.operand);
        const kit::AsmOpInfo* info = kit::FindAsmOp(limit.op);
        bool inLayout = false;
        // The limited operand must appear by name in its instruction's layout.
        for (const kit::AsmOperand& operand : (info != nullptr ? info : choice)->operands) {
            inLayout |= operand.name == limit.operand;
        }
        // An item's operands are its own (id, text, enabledIsVar, enabled, action, ...).
        EXPECT_TRUE(inLayout || std::string(limit.op) == ".item");
        // Name limits are byte lengths compared with nameBytes, and SndName must mark exactly the
        // four sound instructions.
        if (limit.kind == kit::LimitKind::Name || limit.kind == kit::LimitKind::SndName) {
            ASSERT_EQ(nameBytes.count(limit.op), 1u);
            EXPECT_EQ(limit.hi, nameBytes.at(limit.op));
            const std::set<std::string> sounds = {"OP_SE", "OP_BGM", "OP_VOICE", "OP_VOICE2"};
            EXPECT_EQ(limit.kind == kit::LimitKind::SndName, sounds.count(limit.op) == 1);
            continue;
        }
        // A Var limit is compared with the variable bounds, whatever its own what says.
        std::string what = limit.kind == kit::LimitKind::Var ? "variable" : limit.what;
        ASSERT_EQ(byWhat.count(what), 1u) << what;
        // Both ends of the limit must equal the engine's bounds exactly.
        EXPECT_EQ(Bounds(limit.lo, limit.hi), byWhat.at(what));
    }
}

// What the check lets through: every operand at the edges of its limit, the
// conditions that make a limit apply (a value is a variable number only
// where its flag says so), and each way to end a script.
TEST(ScriptCheck, KeepsWhatTheGameKeeps) {
    // Each source ends in one of the five endings that the refusal in the next test lists, and
    // OP_TRANS 45 sits on the top of the 0..45 kind bound.
    const char* cases[] = {
        "OP_LOAD_ANM 3, -5, 2999, 2, \"ABCDEFGHIJK\"\nOP_END_GAME",
        "OP_LOAD_ANM 0, 3000, -1, 0, \"a\"\nOP_RETURN",
        "OP_TRACK_START 3, 99, 0\nOP_PART_POS 0, 98, 0, 0, 0\nOP_END_OF_FILE",
        "OP_SPRITE 2, -1, -1, 0, 0, \"S\"\nOP_SPRITE 0, 1, 2999, 0, 1, \"S\"\nOP_END_GAME",
        "OP_TRANS 45, 0\nOP_TRANS 0, 0\nOP_WEATHER 5, 1, 0\nOP_WEATHER 0, 0, 0\nOP_END_GAME",
        "OP_SE 4, 0, 0, 0, 0, 10, 0, \"ABCDEFGHIJK\"\nOP_SE 0, 0, 0, 0, 0, 10, 0, "
        "\"ABCDEFGHIJK.ogg\"\nOP_END_GAME", // 11 + ".ogg"; a dotted name as it stands
        // Layer -1: no lip sync, whatever the track; a variable layer is looked up in play.
        "OP_VOICE 0, -1, 500, 0, \"v\"\nOP_VOICE 1, 2999, 500, 0, \"v\"\nOP_END_GAME",
        "OP_VAR 0, -1, 0, -1\nOP_VAR 9, 5000, 1, 5000\nOP_VAR 1, 2999, 0, -7\nOP_END_GAME",
        "OP_IF 3, 2999, 5000, over\nOP_IF 0x13, 0, 2999, over\nover: OP_GOTO_SCRIPT \"B\"",
        "l: OP_CHOICE 2\n.item 1, \"a\", 1, 2999, 3, 0, -1, 0, -1\n"
        ".item 2, \"b\", 0, 5000, 6, l\nOP_TEXT 3, 0, \"c\"\nOP_APPEND_TEXT 4, \"d\"\nOP_JUMP l",
        "OP_CHOICE 0\nOP_JUMP 0",
        // What the writer makes damaged on purpose is left alone.
        "OP_TEXT 1, 0, \"a\"\n.byte 0x00",
        "OP_TRANS 99, 0\n.cut 2\nOP_END_GAME",
        "OP_NOP2\nOP_TEXT 1, 0, \"a\"\n.truncate 4",
    };
    for (const char* source : cases) {
        kit::ScriptAsm a;
        kit::Bytes plain;
        // ParseScriptText fills the builder from the text, and Build must succeed before Check
        // runs on its bytes.
        ASSERT_TRUE(kit::ParseScriptText(source, a) && a.Build(&plain)) << source << a.error;
        std::vector<std::string> refusals;
        EXPECT_EQ(a.Check(plain, &refusals), 1) << source;
        // Each refusal is reported with its text, so a failure shows what was refused.
        for (const std::string& refusal : refusals) {
            ADD_FAILURE() << source << ": " << refusal;
        }
    }
}

// A script made by the builder, without lines, has its refusals named by
// instruction, in the order of the script.
TEST(ScriptCheck, BuilderScriptsNameTheInstruction) {
    kit::ScriptAsm a;
    a.Op("OP_TEXT", {1, 0, "a"});
    a.Op("OP_TRANS", {46, 0});
    a.Op("OP_TEXT", {1, 0, "b"});
    kit::Bytes plain;
    ASSERT_TRUE(a.Build(&plain)) << a.error;
    std::vector<std::string> refusals;
    // Check returns 0 and lists refusals in script order: kind 46 past 0..45, message id 1 used
    // twice, and a script that ends with OP_TEXT.
    EXPECT_EQ(a.Check(plain, &refusals), 0);
    const std::string damaged = ": the game would call the script damaged";
    // The out-of-range kind and the missing end carry the damaged-script note; the reused id does
    // not.
    EXPECT_EQ(refusals,
              (std::vector<std::string>{
                  "instruction 2: operand 'kind' is 46, outside 0..45" + damaged,
                  "instruction 3: message id 1 is used before, by instruction 1: each message "
                  "and choice keeps its read mark by an id of its own",
                  "instruction 3: OP_TEXT ends the script, and the game would go on past its end" +
                      damaged +
                      " (end it with OP_END_GAME, OP_JUMP, OP_RETURN, OP_GOTO_SCRIPT or "
                      "OP_END_OF_FILE)"}));
}

} // namespace
