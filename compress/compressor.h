// The engine's interface for compressing one caller buffer into another.
#pragma once
#include "platform/base.h"

class ICompressor : public IOrvane {
public:
    // Compresses src[0..srcLen) into dst; dstLen is the room on entry (where the implementation checks it) and
    // the bytes produced on return. 1 on success, 0 on failure.
    virtual i32 Compress(u8* dst, u32& dstLen, const u8* src, u32 srcLen, int level) = 0;
    // Restores src[0..srcLen) into dst; dstLen is the room on entry and the bytes produced on return. 1 on
    // success; malformed input or too little room is 0, never a write past dstLen.
    virtual i32 DeCompress(u8* dst, u32& dstLen, const u8* src, u32 srcLen) = 0;
};
