// The standard CRC-32 (reflected 0xEDB88320, all-ones start, final complement: the zlib / zip checksum),
// incremental and in one call, and over a whole disk file. Pak archives and their files are checked with it.
#pragma once
#include "platform/base.h"

// The running register of one incremental CRC-32. Belongs to its caller; any thread.
struct SCRC32_CONTEX {
    u32 crc;
};

// The standard 256-entry reflected table of 0xEDB88320. Constant, shared by every thread.
extern const u32 (&crc32_table)[256];

// Starts a checksum: the register becomes 0xFFFFFFFF.
void SCRC32_Init(SCRC32_CONTEX* ctx);
// Feeds len bytes of data; a len below 1 (or a null data pointer) feeds nothing.
void SCRC32_Update(SCRC32_CONTEX* ctx, const void* data, i32 len);
// Writes the checksum of everything fed so far into *out. The context may be fed on afterwards.
void SCRC32_Finish(const SCRC32_CONTEX* ctx, u32* out);
// Init, Update and Finish in one call; 0 for an empty range.
u32 SToCrc32(const void* data, i32 len);

// The CRC-32 of a whole disk file. Returns 1 with *out set; 0 with *out = 0 when the file cannot be opened
// or fewer bytes could be read than its length. An empty file gives 1 and 0. Any thread.
i32 SGetFileCrc(const char* path, u32* out);
