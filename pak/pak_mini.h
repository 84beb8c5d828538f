// Mini pak files: the content of one single file outside the pak archives, followed by a 32-byte trailer
// ("XQVM", a version stamp, the content size, 1, the content's CRC-32) that proves it is whole. A mini file
// shadows every pak entry of the path it stands for. Files of 4 GiB or more are not mini files.
//
// A mini handle is an untyped pointer owned by its opener until SPakMiniClose. Every operation accepts a null
// handle and does nothing (results 0, zeros for the version). A handle belongs to one thread at a time.
#pragma once
#include "platform/base.h"

// A version stamp: major, minor, revision, build.
struct SVERSION {
    u32 major;
    u32 minor;
    u32 revision;
    u32 build;
};

constexpr u32 SPAK_MINI_TRAILER_SIZE = 32;

// Opens a mini file read-only, positioned at the start of its content; null when the file does not open or is
// not a mini file (shorter than 32 bytes, another magic, a size field that disagrees with its length).
void* SPakMiniOpen(const char* path);
// Creates (truncating) a mini file for writing; its trailer copy starts with the magic, zeros and the 1.
// Null on failure.
void* SPakMiniCreate(const char* path);
// Reads up to count bytes from the position, never past the content; 1 when bytes were read.
u32 SPakMiniRead(void* mini, void* buffer, u32 count, u32* read);
// Writes at the position and marks the handle changed; 1 when bytes were written.
u32 SPakMiniWrite(void* mini, const void* buffer, u32 count, u32* written);
// Writes the trailer copy at the position and clears the changed flag; 1 when all 32 bytes were written.
u32 SPakMiniFlush(void* mini);
// The current position (0 for a null handle).
u32 SPakMiniGetFilePointer(void* mini);
// Moves the position by distance from origin 0 start, 1 current, 2 end of the content; the new position, or
// 0xFFFFFFFF when it would be negative (0 for a null handle).
u32 SPakMiniSetFilePointer(void* mini, i32 distance, u32 origin);
// The content size (the file's length minus 32).
u32 SPakMiniGetFileSize(void* mini);
// The trailer's version stamp; 1, or 0 with zeros for a null handle.
u32 SPakMiniReadVersion(void* mini, SVERSION* version);
// The CRC-32 the trailer records (0: none).
u32 SPakMiniGetCRC(void* mini);
// Sets version, content size and CRC-32 of the trailer copy and marks the handle changed.
u32 SPakMiniInfo(void* mini, const SVERSION& version, u32 size, u32 crc);
// 1 when the CRC-32 of the content (read from the position to the end) equals the stored one; 0 when the
// stored CRC-32 is 0, the content cannot be read whole or the values differ.
u32 SPakMiniChkCRC(void* mini);
// Opens, checks and closes; 0 when the file is not a mini file.
u32 SPakMiniChkCRCPath(const char* path);
// Closes the descriptor and frees the handle; nothing is written.
void SPakMiniClose(void* mini);
