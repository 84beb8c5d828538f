// Anonymous pipes and descriptor helpers. Any thread; the caller owns what it creates.
#pragma once
#include "platform/base.h"

struct SPIPEHANDLE {
    i32 rd = -1;  // read end, -1 when closed
    i32 wr = -1;  // write end, -1 when closed
};

// → 1 with both ends open (the caller closes them with SPipeClose); 0 with both -1 on failure.
i32 SPipeCreate(SPIPEHANDLE& pipe);
// SFileRead on the read end (its results).
i32 SPipeRead(SPIPEHANDLE& pipe, void* buffer, u32 length, u32& count);
// SFileWrite on the write end (its results).
i32 SPipeWrite(SPIPEHANDLE& pipe, const void* buffer, u32 length, u32& count);
// Closes both ends and sets both to -1.
void SPipeClose(SPIPEHANDLE& pipe);

// Makes target a copy of fd: a new descriptor when target is -1, else fd duplicated onto target.
// → 1 when target is a valid descriptor afterwards (the caller closes it).
i32 SDupHandle(i32 fd, i32& target);
// → 0, 1 or 2 for kinds 0 (standard input), 1 (output) and 2 (error); -1 for any other kind.
i32 SGetStdHandle(i32 kind);
// Kept for callers that mark a descriptor as not inherited; does nothing on this platform.
void SHandleNoInhirt(i32 fd);
