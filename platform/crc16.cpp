#include "platform/crc16.h"

namespace {

struct SCrc16Table {
    u16 t[256];
};

constexpr SCrc16Table MakeTable() {
    SCrc16Table s{};
    for (u32 i = 0; i < 256; ++i) {
        u32 r = i;
        for (int b = 0; b < 8; ++b) r = (r & 1) ? (r >> 1) ^ 0x8408u : r >> 1;
        s.t[i] = static_cast<u16>(r);
    }
    return s;
}

constexpr SCrc16Table kTable = MakeTable();

}  // namespace

const u16 (&g_CRC16Table)[256] = kTable.t;

u16 SCrc16Compute(const void* data, i32 len, u16 crc) {
    if (len < 1 || !data) return crc;
    const u8* p = static_cast<const u8*>(data);
    u32 r = static_cast<u16>(~crc);
    for (i32 i = 0; i < len; ++i) r = (r >> 8) ^ kTable.t[(p[i] ^ r) & 0xFF];
    return static_cast<u16>(~r);
}

u16 SToCrc16(const void* data, i32 len) { return SCrc16Compute(data, len, 0); }
