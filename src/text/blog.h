// Backlog recording and voice replay.
//
// Every message the script shows and every choice list the player answers is
// recorded in a ring of the last 256 records, with the voice that was played
// with the message. The ring feeds the backlog screen, the message under the
// choice panel, the full-text page redraw and voice replay; it is written
// whole into game saves. Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t BLOG_RECORD_COUNT = 256;
constexpr int32_t BLOG_VOICE_FILE_SIZE = 13; // 12 bytes and a NUL
constexpr int32_t BLOG_COLOURS_SIZE = 153;   // codes of the first 153 text bytes
constexpr int32_t BLOG_NAME_SIZE = 49;
constexpr int32_t BLOG_TEXT_SIZE = 205;
constexpr int32_t BLOG_CHOICE_COUNT = 4;
constexpr int32_t BLOG_CHOICE_SIZE = 51; // 4 x 51 bytes share the text field
constexpr int32_t BLOG_LINE_BYTES = 48;  // display lines of the backlog

// Kinds of AddBlog.
enum BlogKind : int32_t {
    BLOG_VOICE = 0,   // attach a voice to the record being built
    BLOG_MESSAGE = 1, // commit the message state's message
    BLOG_CHOICES = 2, // commit the shown choice list, value = the chosen item
    BLOG_REWRITE = 3, // replace the newest record's text with the message state's
};

struct BlogRecord {
    int32_t lines;      // message: display lines of 48 bytes; choice list: its count
    int32_t hasName;    // message with a speaker name
    int32_t hasVoice;   // a voice belongs to the record
    int32_t isChoice;   // 1 choice list, 0 message
    int32_t voiceClass; // 1: a voice of a nonzero group (channel 2); 0: group 0 (channel 0)
    int32_t choiceCount;
    int32_t chosen; // index of the chosen item among all items of the list
    int32_t enabled[BLOG_CHOICE_COUNT];
    int32_t sizeMode;
    int32_t nameColour;
    int32_t textColour;
    char voiceFile[BLOG_VOICE_FILE_SIZE];
    uint8_t colours[BLOG_COLOURS_SIZE];
    char name[BLOG_NAME_SIZE];
    // A message's text; a choice list keeps its item texts here, 51 bytes each
    // (BlogChoiceText).
    char text[BLOG_TEXT_SIZE];
};

struct BlogRing {
    int32_t screenOpen; // the backlog screen is open
    int32_t count;      // records held, 0..256
    int32_t head;       // the record the next commit writes; the newest is head - 1
    BlogRecord records[BLOG_RECORD_COUNT];
};
// Read-only view of gBlog (text/text_blocks.h); written only by text/.
namespace view {
extern const BlogRing& gBlog;
} // namespace view

// Zeroes the whole ring, its count, head and screen flag included.
void ClearBlog();
// The backlog screen counts as closed (a loaded game starts without it).
void CloseBlogScreen();
// The backlog screen counts as open (its view was built and drawn).
void OpenBlogScreen();
// 1 while the backlog screen is open.
int32_t IsBlogScreenOpen();
// Writes the ring (see BlogKind). value is the voice group (BLOG_VOICE) or the
// chosen item (BLOG_CHOICES); voiceFile the voice entry name (BLOG_VOICE).
void AddBlog(int32_t kind, int32_t value, const char* voiceFile);
// Marks the record being built (the one at head) as having no voice: a voice
// belongs to a message only when the voice instruction came directly before it.
void DropBlogVoice();
// Index of the newest record (head - 1, wrapping to 255); -1 when the ring is empty.
int32_t GetNewestBlog();
// Item i (0..3) of a choice record: 51 bytes of its text field.
char* BlogChoiceText(BlogRecord* record, int32_t i);
const char* BlogChoiceText(const BlogRecord* record, int32_t i);
// Display lines of text at 48 bytes a line: split at each backslash-n (which
// takes no room), each part cut into lines without splitting a double-byte
// character. An empty text has none.
int32_t CountBlogLines(const char* text);
// 1 when the newest record's voice may be replayed now (no choice list
// shown, no timed text, and the voice's mute settings off).
int32_t CanReplayVoice();
// 1 when record index (0..255) is a message with a voice that the mute
// settings let replay (the rule of every replay); 0 otherwise, also for an
// index outside the ring.
int32_t CanReplayBlogLine(int32_t index);
// Replays the voice of the newest record (or, with the backlog screen open,
// of the hovered line's record) after stopping the voices. 0 when the sound
// did not start; 1 otherwise, also when there is no record to replay.
int32_t ReplayVoice();
// Plays the voice of record index (0..255) on its channel with its volume.
// 0 when it did not start or the record has no voice.
int32_t PlayBlogVoice(int32_t index);
