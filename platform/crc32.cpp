#include "platform/crc32.h"

#include <bit>
#include <cstring>

#include "platform/file.h"

namespace {

// Slicing-by-16: table k holds the register effect of a byte followed by k zero bytes, so sixteen bytes are
// folded per step with independent look-ups. Row 0 is the classic table.
struct SCrc32Tables {
    u32 t[16][256];
};

constexpr SCrc32Tables MakeTables() {
    SCrc32Tables s{};
    for (u32 i = 0; i < 256; ++i) {
        u32 r = i;
        for (int b = 0; b < 8; ++b) r = (r & 1) ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        s.t[0][i] = r;
    }
    for (u32 i = 0; i < 256; ++i)
        for (int k = 1; k < 16; ++k) s.t[k][i] = (s.t[k - 1][i] >> 8) ^ s.t[0][s.t[k - 1][i] & 0xFF];
    return s;
}

constexpr SCrc32Tables kTables = MakeTables();

u32 Fold(u32 r, const u8* p, size_t n) {
    const auto& t = kTables.t;
    while (n >= 16) {
        u32 w[4];
        std::memcpy(w, p, 16);  // little-endian host: the first byte is the low byte
        w[0] ^= r;
        r = 0;
        for (int i = 0; i < 4; ++i) {
            const int k = 15 - 4 * i;
            r ^= t[k][w[i] & 0xFF] ^ t[k - 1][(w[i] >> 8) & 0xFF] ^ t[k - 2][(w[i] >> 16) & 0xFF] ^
                 t[k - 3][w[i] >> 24];
        }
        p += 16;
        n -= 16;
    }
    while (n--) r = (r >> 8) ^ t[0][(*p++ ^ r) & 0xFF];
    return r;
}

}  // namespace

static_assert(std::endian::native == std::endian::little, "the sliced CRC reads words little-endian");

const u32 (&crc32_table)[256] = kTables.t[0];

void SCRC32_Init(SCRC32_CONTEX* ctx) { ctx->crc = 0xFFFFFFFFu; }

void SCRC32_Update(SCRC32_CONTEX* ctx, const void* data, i32 len) {
    if (len < 1 || !data) return;
    ctx->crc = Fold(ctx->crc, static_cast<const u8*>(data), static_cast<size_t>(len));
}

void SCRC32_Finish(const SCRC32_CONTEX* ctx, u32* out) { *out = ~ctx->crc; }

u32 SToCrc32(const void* data, i32 len) {
    SCRC32_CONTEX ctx;
    SCRC32_Init(&ctx);
    SCRC32_Update(&ctx, data, len);
    u32 out;
    SCRC32_Finish(&ctx, &out);
    return out;
}

i32 SGetFileCrc(const char* path, u32* out) {
    if (!out) return 0;
    *out = 0;
    const i32 fd = SFileOpen(path, SFILE_READ);
    if (fd == -1) return 0;
    const i64 length = SFileGetFileLength(fd);
    if (length == 0) {
        SFileClose(fd);
        return 1;
    }
    SCRC32_CONTEX ctx;
    SCRC32_Init(&ctx);
    char chunk[1023];
    i64 total = 0;
    u32 got = 0;
    while (SFileRead(fd, chunk, sizeof(chunk), got) && got > 0) {
        SCRC32_Update(&ctx, chunk, static_cast<i32>(got));
        total += got;
    }
    SFileClose(fd);
    if (length < 0 || total != length) return 0;
    SCRC32_Finish(&ctx, out);
    return 1;
}
