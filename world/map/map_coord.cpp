/*
 * Packs a map position into 5 bytes (short) or 6 bytes (long) and unpacks it again, low bits
 * first. The long form is the short one with one more byte of z behind it, so the Ex functions
 * call the plain ones and handle only that byte.
 */
#include "world/map/map.h"

// x and y keep 17 bits, z 6 (short) or 14 (long); coordinates are never negative, higher bits are cut.
void SMap::PakCoord(i32 x, i32 y, i32 z, u8* out) {
    const u32 ux = static_cast<u32>(x) & 0x1FFFFu, uy = static_cast<u32>(y) & 0x1FFFFu;
    const u32 uz = static_cast<u32>(z);
    out[0] = static_cast<u8>(ux);
    out[1] = static_cast<u8>(ux >> 8);
    out[2] = static_cast<u8>(((ux >> 16) & 1u) | ((uy & 0x7Fu) << 1));
    out[3] = static_cast<u8>(uy >> 7);
    out[4] = static_cast<u8>(((uy >> 15) & 3u) | ((uz & 0x3Fu) << 2));
}

void SMap::PakCoordEx(i32 x, i32 y, i32 z, u8* out) {
    PakCoord(x, y, z, out);
    out[5] = static_cast<u8>((static_cast<u32>(z) >> 6) & 0xFFu);
}

void SMap::UnPackCoord(const u8* in, i32& x, i32& y, i32& z) {
    x = static_cast<i32>(in[0] | (in[1] << 8) | ((in[2] & 1u) << 16));
    y = static_cast<i32>((in[2] >> 1) | (in[3] << 7) | ((in[4] & 3u) << 15));
    z = static_cast<i32>(in[4] >> 2);
}

void SMap::UnPackCoordEx(const u8* in, i32& x, i32& y, i32& z) {
    UnPackCoord(in, x, y, z);
    // UnPackCoord has left the low 6 bits in z; z = 200 travels as 8 in byte 4 and 3 in byte 5,
    // and 3 * 64 + 8 gives 200.
    z |= static_cast<i32>(in[5]) << 6;
}
