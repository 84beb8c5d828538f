// The brick flag lookup at a navmesh position, inline for the line checks' inner loops. Included by
// nav/navtilemesh.h after SNMNavMesh; not on its own.
#pragma once
#include "nav/navtilemesh.h"

// The flags of one brick from checked compact data; bx, by, bz are 0..15. A palette entry beyond the palette
// names no brick.
inline u32 SNMDecodeBrick(const SNMNavMeshCube& c, u32 bx, u32 by, u32 bz, const u64* palette, u32 entries) {
    const u32 bit = (bx & 3) * 16 + (by & 3) * 4 + (bz & 3);
    const u32 block = (bx >> 2) * 16 + (by >> 2) * 4 + (bz >> 2);
    const u8* data = c.brickData;
    const u32 layers = c.layerCount;
    u32 result = 0;
    for (u32 l = 0; l < layers; ++l) {
        const u8* at = data + layers + 2 * l;
        const u8* layer = data + (static_cast<u32>(at[0]) | (static_cast<u32>(at[1]) << 8));
        u32 e = layer[block];
        if (e == 0) continue;
        if (e >= 192) {
            const u8* v = layer + 64 + 2 * (e & 63);
            e = static_cast<u32>(v[0]) | (static_cast<u32>(v[1]) << 8);
            if (e > 0xFE7F) {
                const u8* w = layer + (e - 0xFE40);
                e = static_cast<u32>(w[0]) | (static_cast<u32>(w[1]) << 8) | (static_cast<u32>(w[2]) << 16) |
                    (static_cast<u32>(w[3]) << 24);
            }
        }
        if (e < entries && ((palette[e] >> bit) & 1)) result |= 1u << (data[l] & 31);
    }
    return result;
}

inline u32 SNMNavMesh::GetCollionFlag(i32 x, i32 y, i32 z) const {
    const SNMCubeStore& s = m_cubes;
    const i32 shift = s.brickShift + s.cubeShift;
    const i64 rx = static_cast<i64>(x) - s.mapMin[0];
    const i64 ry = static_cast<i64>(y) - s.mapMin[1];
    const i64 rz = static_cast<i64>(z) - s.mapMin[2];
    // A negative cube coordinate turns huge: one compare keeps every axis within the stored 16 bits.
    const u64 cx = static_cast<u64>(rx >> shift), cy = static_cast<u64>(ry >> shift), cz = static_cast<u64>(rz >> shift);
    if ((cx | cy | cz) > 0xFFFF || !s.hash) return 0;
    const u32 h = (static_cast<u32>(cx) * 0x8DA6B343u + static_cast<u32>(cy) * 0xD8163841u +
                   static_cast<u32>(cz) * 0xCB1AB31Fu) & s.hashMask;
    for (const SNMNavMeshCube* c = s.hash[h]; c; c = c->next) {
        if (c->x == cx && c->y == cy && c->z == cz) {
            const i64 m = (i64{1} << shift) - 1;
            return SNMDecodeBrick(*c, static_cast<u32>((rx & m) >> s.brickShift),
                                  static_cast<u32>((ry & m) >> s.brickShift), static_cast<u32>((rz & m) >> s.brickShift),
                                  s.palette, s.paletteCount);
        }
    }
    return 0;
}
