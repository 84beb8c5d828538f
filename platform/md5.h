// MD5 (RFC 1321): pak file verification and the login password texts.
#pragma once
#include "platform/base.h"

// One incremental digest. Belongs to its caller; any thread.
struct SMD5_CONTEX {
    u32 count[2];   // bytes fed so far (low, high); turned into a bit count only when finishing
    u32 state[4];
    u8 buffer[64];  // the block being filled
};

// Starts a digest.
void SMD5_Init(SMD5_CONTEX* ctx);
// Feeds len bytes; a len below 1 (or a null data pointer) feeds nothing.
void SMD5_Update(SMD5_CONTEX* ctx, const void* data, i32 len);
// Pads, writes the 16-byte digest into digest. The context must be started again before reuse.
void SMD5_Finish(SMD5_CONTEX* ctx, u8 digest[16]);
// The block transform: folds one 64-byte block into the state.
void md5_process(SMD5_CONTEX* ctx, const u8 block[64]);

// The digest of len bytes as 32 upper-case hex digits and a zero, written only when size is more than 32;
// with a smaller buffer nothing is written.
void SToMD5String(const void* data, i32 len, char* buffer, u32 size);
