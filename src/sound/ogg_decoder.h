// The Ogg Vorbis decoder of the sound streams: one entry of a sound archive
// (or a loose file) decoded to interleaved 16-bit PCM.
//
// The decoder is opaque: only its own .cpp sees libogg and libvorbis. It reads
// the entry through the caller's file in blocks of OGG_READ_SIZE bytes, never
// past the entry's end, and hands out PCM a piece at a time into the caller's
// buffer. A decoder is used by one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>

struct OggDecoder;

// The bytes of the entry read at once.
constexpr uint32_t OGG_READ_SIZE = 4096;

// The formats a stream plays: one or two channels at 1,000 to 192,000 Hz.
constexpr int32_t OGG_MIN_CHANNELS = 1;
constexpr int32_t OGG_MAX_CHANNELS = 2;
constexpr int32_t OGG_MIN_RATE = 1000;
constexpr int32_t OGG_MAX_RATE = 192000;

// What DecodeOggPcm returns when it gives no PCM (a positive return is the
// number of frames written).
enum OggDecodeResult : int32_t {
    OGG_DECODE_PAGE_DONE = 0,   // a page is used up: a point where a pass may stop
    OGG_DECODE_BAD = -1,        // a gap or damaged bytes before a page, or a bad packet
    OGG_DECODE_BLOCK_READ = -2, // no whole page was buffered: one more block was read
    OGG_DECODE_END = -3,        // the last page is used up, or the entry has no more bytes
};

// Opens a decoder on the entry of size bytes that starts at fp's position (fp
// stays the caller's: it is read and, on a rewind, sought, but never closed;
// it must outlive the decoder). Reads one block, which must hold the first
// page, then the three header packets (skipping damaged bytes between pages
// of the other two headers, reading more blocks as needed). NULL when a header
// is missing or damaged, the format is outside the limits above, the decoder
// does not start, or memory ran out; nothing stays allocated then.
OggDecoder* OpenOggDecoder(FILE* fp, uint32_t size);
// Reads the headers again from the entry's start (fp sought back to where it
// was at the open) for another pass over the entry. 1 when they read and give
// the same channels and rate as at the open. 0 otherwise: the decoder then
// holds nothing to decode (DecodeOggPcm gives OGG_DECODE_END) and only
// CloseOggDecoder is left to do.
int RewindOggDecoder(OggDecoder* d);
// The entry's channels (1 or 2) and sample rate in Hz.
int32_t GetOggChannels(const OggDecoder* d);
int32_t GetOggRate(const OggDecoder* d);
// Decodes the next piece of PCM: at most maxFrames frames (maxFrames > 0) of
// 16-bit samples interleaved by channel into out (room for maxFrames x
// channels samples). Each float sample is scaled by 32767, truncated toward
// zero and clamped to -32768..32767 (NaN gives -32768). Returns the frames
// written (> 0), or one of OggDecodeResult. Takes the next page when the
// current one is used up, reading one block of the entry when no whole page
// is buffered. After OGG_DECODE_BAD the packets left of the current page come
// after the next page is taken in.
int32_t DecodeOggPcm(OggDecoder* d, int16_t* out, int32_t maxFrames);
// What damage DecodeOggPcm has met since the open, in a few words ("a page
// is missing", "a packet does not decode", ...): the first
// damage met, NULL while none was. A damaged page or a bad packet is told
// when DecodeOggPcm gives OGG_DECODE_BAD for it; a packet that does not
// decode is passed over with no sign in the PCM (its frames are simply
// missing); an entry whose bytes end inside a page ends with OGG_DECODE_END
// as a whole one does. A rewind keeps what was met.
const char* GetOggDamage(const OggDecoder* d);
// The system's error number of the first read of the entry that failed
// (EIO from the disk, say), 0 while none did. A failed read ends the entry
// there, as the end of its bytes does, and is no damage of its contents:
// the bytes left over from it are not "it ends inside a page". A rewind
// keeps it.
int GetOggReadError(const OggDecoder* d);
// Frees the decoder (NULL does nothing). The file stays open.
void CloseOggDecoder(OggDecoder* d);
