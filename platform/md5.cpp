/*
 * Computes MD5 incrementally and can render the digest as hex text. The context carries the
 * chaining state, a 64-bit byte count and a partly filled block, so SMD5_Init must come first and
 * SMD5_Finish last, with any number of SMD5_Update calls between. Update passes complete blocks to
 * md5_process and keeps the remainder; Finish feeds its padding and length through Update too.
 */
#include "platform/md5.h"

#include <cstring>

namespace {

constexpr u32 kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr u8 kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                           5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                           4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                           6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n must stay within 1 to 31, since a shift by 32 is undefined; kShift holds 4 to 23.
inline u32 Rotl(u32 x, u32 n) { return (x << n) | (x >> (32 - n)); }

inline u32 Le32(const u8* p) {
    return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
}

inline void PutLe32(u8* p, u32 v) {
    p[0] = u8(v);
    p[1] = u8(v >> 8);
    p[2] = u8(v >> 16);
    p[3] = u8(v >> 24);
}

}  // namespace

void md5_process(SMD5_CONTEX* ctx, const u8 block[64]) {
    u32 x[16];
    for (int i = 0; i < 16; ++i) x[i] = Le32(block + 4 * i);
    u32 a = ctx->state[0], b = ctx->state[1], c = ctx->state[2], d = ctx->state[3];
    for (u32 i = 0; i < 64; ++i) {
        u32 f, g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each later round visits all 16 words in another order; here i = 16, 17, 18 picks
            // words 1, 6, 11.
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        // d is saved first because the rotation of the four variables overwrites it before a takes
        // its value.
        u32 t = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + kSine[i] + x[g], kShift[i]);
        a = t;
    }
    ctx->state[0] += a;
    ctx->state[1] += b;
    ctx->state[2] += c;
    ctx->state[3] += d;
}

void SMD5_Init(SMD5_CONTEX* ctx) {
    ctx->count[0] = ctx->count[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    std::memset(ctx->buffer, 0, sizeof(ctx->buffer));
}

void SMD5_Update(SMD5_CONTEX* ctx, const void* data, i32 len) {
    if (len < 1 || !data) return;
    const u8* p = static_cast<const u8*>(data);
    u32 n = static_cast<u32>(len);
    u32 fill = ctx->count[0] & 63;
    ctx->count[0] += n;
    // The low word wrapped, so carry: 0xFFFFFFF0 plus 0x20 leaves 0x10, which is less than n.
    if (ctx->count[0] < n) ++ctx->count[1];
    if (fill) {
        u32 take = 64 - fill;
        if (n < take) {
            std::memcpy(ctx->buffer + fill, p, n);
            return;
        }
        std::memcpy(ctx->buffer + fill, p, take);
        md5_process(ctx, ctx->buffer);
        p += take;
        n -= take;
    }
    // Whole blocks are hashed straight from the input without copying; the buffer holds nothing
    // pending at this point, so the tail starts at its beginning.
    for (; n >= 64; p += 64, n -= 64) md5_process(ctx, p);
    if (n) std::memcpy(ctx->buffer, p, n);
}

void SMD5_Finish(SMD5_CONTEX* ctx, u8 digest[16]) {
    // The bit count of the message, taken before the padding changes the byte count.
    u8 bits[8];
    PutLe32(bits, ctx->count[0] << 3);
    // The three bits shifted out of the low word move into the high one.
    PutLe32(bits + 4, (ctx->count[1] << 3) | (ctx->count[0] >> 29));
    static const u8 kPad[64] = {0x80};
    u32 fill = ctx->count[0] & 63;
    // Padding ends at byte 56 of a block, leaving 8 for the length: fill 55 needs 1 byte, fill 56
    // needs 64, the whole of kPad.
    u32 padLen = fill < 56 ? 56 - fill : 120 - fill;
    SMD5_Update(ctx, kPad, static_cast<i32>(padLen));
    // These 8 bytes complete the last block, so Update has processed it before the state is read.
    SMD5_Update(ctx, bits, 8);
    for (int i = 0; i < 4; ++i) PutLe32(digest + 4 * i, ctx->state[i]);
}

void SToMD5String(const void* data, i32 len, char* buffer, u32 size) {
    if (!buffer || size <= 32) return;
    SMD5_CONTEX ctx;
    SMD5_Init(&ctx);
    SMD5_Update(&ctx, data, len);
    u8 digest[16];
    SMD5_Finish(&ctx, digest);
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        buffer[2 * i] = kHex[digest[i] >> 4];
        buffer[2 * i + 1] = kHex[digest[i] & 15];
    }
    buffer[32] = '\0';
}
