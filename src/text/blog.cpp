/*
 * Records each shown message and answered choice list in the 256-record ring gBlog, and replays a
 * record's voice. AddBlog always works on the record at head: a BLOG_VOICE call attaches a voice
 * to it, and BLOG_MESSAGE or BLOG_CHOICES fills it from the message or selection state and commits
 * it. Committing advances head, grows count up to 256 and clears the voice of the next record, so
 * a voice must be added before the commit of the message it belongs to. BLOG_REWRITE refills the
 * newest record's text in place. Replay picks the newest record, or the hovered one while the
 * backlog screen is open, and plays its voice on voice channel 0 or 2.
 */
#include "text/blog.h"

#include <cstring>

#include "platform/plat_cp932.h"
#include "base/cfg.h"
#include "sound/sndmgr.h"
#include "text/hooks.h"
#include "text/msg.h"
#include "text/sel.h"
#include "text/text_blocks.h"

BlogRing gBlog;
const BlogRing& view::gBlog = ::gBlog;

namespace {

constexpr int32_t VOICE_CLASS_OTHER = 2; // volume and mute of a nonzero voice group
constexpr int32_t VOICE_CLASS_MAIN = 3;  // volume and mute of voice group 0
// Voice channels of the two groups, passed to PlaySnd with SND_VOICE, which puts voice channel c
// on slot 10 + c.
constexpr int32_t VOICE_CHANNEL_OTHER = 2;
constexpr int32_t VOICE_CHANNEL_MAIN = 0;

// The i + 1 < len test keeps a lone backslash in the last byte from reading past len.
bool IsLineBreak(const char* text, int32_t i, int32_t len) {
    return i + 1 < len && text[i] == '\\' && text[i + 1] == 'n';
}

// Copies src into a field of size bytes, cut at a character boundary so no
// lone lead byte ends it, NUL-terminated and the rest zeroed. Returns the
// bytes kept.
int32_t CopyCut(char* dst, int32_t size, const char* src, int32_t srcSize) {
    int32_t len = static_cast<int32_t>(strnlen(src, static_cast<size_t>(srcSize)));
    int32_t kept = 0;
    // Whole characters are taken while one byte stays free for the NUL. For example, with size 13,
    // twelve single-byte characters are all kept, but eleven followed by a double-byte character
    // keep 11, since 11 + 2 > 12.
    while (kept < len) {
        int32_t n = PlatCharBytes(src + kept, len - kept);
        if (kept + n > size - 1) {
            break;
        }
        kept += n;
    }
    memset(dst, 0, static_cast<size_t>(size));
    memcpy(dst, src, static_cast<size_t>(kept));
    return kept;
}

// The text, colours and lines of a message record from the message state.
void FillBlogText(BlogRecord* r) {
    int32_t kept = CopyCut(r->text, BLOG_TEXT_SIZE, gMsg.text, MSG_TEXT_SIZE);
    // Colour codes cover only the kept bytes, capped at 153. A 180-byte text copies 153 codes, and
    // the rest of the array stays zero.
    int32_t codes = kept < BLOG_COLOURS_SIZE ? kept : BLOG_COLOURS_SIZE;
    memset(r->colours, 0, sizeof r->colours);
    memcpy(r->colours, gMsg.colours, static_cast<size_t>(codes));
    r->lines = CountBlogLines(r->text);
}

void ClearBlogVoice(BlogRecord* r) {
    r->hasVoice = 0;
    r->voiceClass = 0;
    memset(r->voiceFile, 0, sizeof r->voiceFile);
}

void CommitBlog() {
    // Head wraps from 255 to 0. Once count reaches 256 it stays there, and each commit overwrites
    // the oldest record.
    gBlog.head = (gBlog.head + 1) % BLOG_RECORD_COUNT;
    if (gBlog.count < BLOG_RECORD_COUNT) {
        gBlog.count++;
    }
    // The record the next commit writes starts without a voice: once the
    // ring wraps it still holds an old record's, which would otherwise stay
    // with a choice list committed into it.
    ClearBlogVoice(&gBlog.records[gBlog.head]);
}

int32_t IsVoiceMuted(const BlogRecord& r) {
    // Muting class 3 silences every voice. Muting class 2 silences only records of a nonzero
    // group.
    if (GetMute(VOICE_CLASS_MAIN)) {
        return 1;
    }
    return r.voiceClass == 1 && GetMute(VOICE_CLASS_OTHER);
}

} // namespace

void ClearBlog() {
    gBlog = {};
}

void CloseBlogScreen() {
    gBlog.screenOpen = 0;
}

void OpenBlogScreen() {
    gBlog.screenOpen = 1;
}

int32_t IsBlogScreenOpen() {
    return gBlog.screenOpen;
}

void DropBlogVoice() {
    // Any head is wrapped into 0..255 before indexing; for example, -1 gives ((-1 % 256) + 256) %
    // 256 = 255.
    int32_t head = ((gBlog.head % BLOG_RECORD_COUNT) + BLOG_RECORD_COUNT) % BLOG_RECORD_COUNT;
    gBlog.records[head].hasVoice = 0;
}

int32_t GetNewestBlog() {
    if (gBlog.count <= 0) {
        return -1;
    }
    // head is kept in 0..255; a value from elsewhere is wrapped into the ring.
    int32_t head = ((gBlog.head % BLOG_RECORD_COUNT) + BLOG_RECORD_COUNT) % BLOG_RECORD_COUNT;
    // With head 0 the newest record is 255.
    return (head + BLOG_RECORD_COUNT - 1) % BLOG_RECORD_COUNT;
}

char* BlogChoiceText(BlogRecord* record, int32_t i) {
    // Item i starts at byte 51 * i, so the four items take 204 of the 205 text bytes.
    return record->text + BLOG_CHOICE_SIZE * i;
}

const char* BlogChoiceText(const BlogRecord* record, int32_t i) {
    return record->text + BLOG_CHOICE_SIZE * i;
}

void AddBlog(int32_t kind, int32_t value, const char* voiceFile) {
    // The wrapped head is stored back so that CommitBlog advances from an index inside the ring.
    int32_t head = ((gBlog.head % BLOG_RECORD_COUNT) + BLOG_RECORD_COUNT) % BLOG_RECORD_COUNT;
    gBlog.head = head;
    BlogRecord* r = &gBlog.records[head];
    switch (kind) {
    case BLOG_VOICE:
        r->hasVoice = 1;
        r->voiceClass = value != 0 ? 1 : 0;
        // A null name still marks the record as voiced, with an empty name. The srcSize of 832
        // bounds how far strnlen reads the caller's string, and names over 12 bytes are cut at a
        // character boundary.
        CopyCut(r->voiceFile, BLOG_VOICE_FILE_SIZE, voiceFile != nullptr ? voiceFile : "",
                BLOG_VOICE_FILE_SIZE * 64);
        break;
    case BLOG_MESSAGE:
        r->isChoice = 0;
        r->hasName = gMsg.hasName ? 1 : 0;
        // Without a speaker the name field keeps its old bytes; hasName 0 tells readers to ignore
        // it.
        if (r->hasName) {
            r->nameColour = gMsg.nameColour;
            CopyCut(r->name, BLOG_NAME_SIZE, gMsg.name, MSG_TEXT_SIZE);
        }
        r->sizeMode = gMsg.sizeMode;
        r->textColour = gMsg.textColour;
        FillBlogText(r);
        CommitBlog();
        break;
    case BLOG_CHOICES: {
        int32_t count = gSel.count;
        // The count is clamped to 0..SEL_ITEM_COUNT, and lines holds that count for a choice
        // record.
        count = count < 0 ? 0 : count > SEL_ITEM_COUNT ? SEL_ITEM_COUNT : count;
        r->isChoice = 1;
        r->chosen = value;
        r->choiceCount = count;
        r->lines = count;
        // The text is zeroed first so the slots of unused items read as empty.
        memset(r->text, 0, sizeof r->text);
        for (int32_t i = 0; i < BLOG_CHOICE_COUNT; i++) {
            r->enabled[i] = i < count ? gSel.items[i].enabled : 0;
            if (i < count) {
                CopyCut(BlogChoiceText(r, i), BLOG_CHOICE_SIZE, gSel.items[i].text, SEL_TEXT_SIZE);
            }
        }
        CommitBlog();
        break;
    }
    case BLOG_REWRITE: {
        // No commit happens here: only the text, colours and lines of the newest record change,
        // and nothing happens on an empty ring.
        int32_t newest = GetNewestBlog();
        if (newest >= 0) {
            FillBlogText(&gBlog.records[newest]);
        }
        break;
    }
    default:
        break;
    }
}

int32_t CountBlogLines(const char* text) {
    int32_t len = static_cast<int32_t>(strnlen(text, MSG_TEXT_SIZE));
    int32_t lines = 0;
    int32_t pos = 0;
    // Example: 100 single-byte characters give 48, 48 and 4, which is 3 lines. A double-byte
    // character at column 47 starts a new line, because 47 + 2 > 48. "ab\nc" gives 2 lines, a
    // trailing "\n" adds none, and a leading one still counts one line for its empty part.
    while (pos < len) {
        // One part: up to the next line break or the end.
        int32_t col = 0;
        int32_t partLines = 1;
        while (pos < len && !IsLineBreak(text, pos, len)) {
            int32_t n = PlatCharBytes(text + pos, len - pos);
            if (col + n > BLOG_LINE_BYTES) {
                partLines++;
                col = 0;
            }
            col += n;
            pos += n;
        }
        lines += partLines;
        if (pos < len) {
            pos += 2; // the line break takes no room
        }
    }
    return lines;
}

int32_t CanReplayVoice() {
    // No replay while a choice list is shown or timed text runs. The newest record must also hold
    // a voice whose mute settings are off.
    if (gSel.active || gMsg.timed) {
        return 0;
    }
    int32_t newest = GetNewestBlog();
    if (newest < 0) {
        return 0;
    }
    const BlogRecord& r = gBlog.records[newest];
    return r.hasVoice && !IsVoiceMuted(r) ? 1 : 0;
}

int32_t CanReplayBlogLine(int32_t index) {
    if (index < 0 || index >= BLOG_RECORD_COUNT) {
        return 0;
    }
    const BlogRecord& r = gBlog.records[index];
    return r.hasVoice && !r.isChoice && !IsVoiceMuted(r) ? 1 : 0;
}

int32_t PlayBlogVoice(int32_t index) {
    if (index < 0 || index >= BLOG_RECORD_COUNT) {
        return 0;
    }
    const BlogRecord& r = gBlog.records[index];
    if (!r.hasVoice) {
        return 0;
    }
    char name[BLOG_VOICE_FILE_SIZE];
    // The name is copied with a forced NUL, so a record whose field lacks one still gives a
    // bounded string. Mute is not checked here, and the voice plays once without a fade.
    memcpy(name, r.voiceFile, sizeof name);
    name[BLOG_VOICE_FILE_SIZE - 1] = '\0';
    bool other = r.voiceClass == 1;
    return PlaySnd(view::gSndMgr, other ? VOICE_CHANNEL_OTHER : VOICE_CHANNEL_MAIN, name, SND_VOICE,
                   GetVolume(other ? VOICE_CLASS_OTHER : VOICE_CLASS_MAIN), 0, 0, 0)
               ? 1
               : 0;
}

int32_t ReplayVoice() {
    // The hook runs and the voices stop before the record is chosen. With no valid index the
    // voices are therefore already stopped and 1 is returned.
    gTextHooks.voiceReplayed();
    StopAllVoices();
    int32_t index = !gBlog.screenOpen ? GetNewestBlog() : gTextHooks.hoveredBlogRecord();
    if (index < 0 || index >= BLOG_RECORD_COUNT) {
        return 1;
    }
    return PlayBlogVoice(index);
}
