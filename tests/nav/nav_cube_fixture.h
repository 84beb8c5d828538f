// Voxel cubes written as a navigation file stores them: compact brick data with a chosen code form per block
// (direct palette code, 16-bit escape, 32-bit escape), cube records with triangle lists, and a mesh set up to
// hold them. Only for tests, fuzz seeds and benchmarks.
#pragma once
#include <cstring>
#include <map>
#include <vector>

#include "nav/navtilemesh.h"

namespace navcube {

enum SForm : u8 { DIRECT = 0, ESC16 = 1, ESC32 = 2 };

// One flag layer: per block the palette entry (0 for an empty block) and the form that names it.
struct SLayer {
    u8 flagByte = 0;
    u32 entry[64] = {};
    u8 form[64] = {};
};

inline void Put16(std::vector<u8>& v, u32 x) {
    v.push_back(static_cast<u8>(x));
    v.push_back(static_cast<u8>(x >> 8));
}
inline void Put32(std::vector<u8>& v, u32 x) {
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

inline std::vector<u8> EncodeLayer(const SLayer& l) {
    std::vector<u8> codes(64, 0);
    std::vector<u32> slots, wide;
    for (u32 b = 0; b < 64; ++b) {
        const u32 e = l.entry[b];
        if (e == 0) continue;
        if (l.form[b] == DIRECT && e < 192) {
            codes[b] = static_cast<u8>(e);
            continue;
        }
        codes[b] = static_cast<u8>(192 + slots.size());
        if (l.form[b] == ESC32 || e > 0xFE7F) {
            slots.push_back(0x80000000u | static_cast<u32>(wide.size()));
            wide.push_back(e);
        } else {
            slots.push_back(e);
        }
    }
    std::vector<u8> out = codes;
    const u32 wideAt = 64 + 2 * static_cast<u32>(slots.size());
    for (u32 s : slots) Put16(out, s & 0x80000000u ? 0xFE40 + wideAt + 4 * (s & 0xFFFF) : s);
    for (u32 w : wide) Put32(out, w);
    return out;
}

inline std::vector<u8> EncodeBrickData(const std::vector<SLayer>& layers) {
    std::vector<std::vector<u8>> parts;
    for (const SLayer& l : layers) parts.push_back(EncodeLayer(l));
    std::vector<u8> out;
    for (const SLayer& l : layers) out.push_back(l.flagByte);
    u32 at = static_cast<u32>(layers.size() * 3);
    for (const auto& p : parts) {
        Put16(out, at);
        at += static_cast<u32>(p.size());
    }
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline u32 BlockOf(u32 bx, u32 by, u32 bz) { return (bx >> 2) * 16 + (by >> 2) * 4 + (bz >> 2); }
inline u32 BitOf(u32 bx, u32 by, u32 bz) { return (bx & 3) * 16 + (by & 3) * 4 + (bz & 3); }

// Layers of a cube from per-brick flags (key bx * 256 + by * 16 + bz), their patterns added to the palette
// (entry 0 is never used for a pattern). form picks how every block is named.
inline std::vector<SLayer> LayersOf(const std::map<u32, u32>& bricks, std::vector<u64>& palette, SForm form) {
    if (palette.empty()) palette.push_back(~u64{0});
    std::vector<SLayer> layers;
    for (u32 bit = 0; bit < 32; ++bit) {
        u64 pattern[64] = {};
        bool any = false;
        for (const auto& [key, flags] : bricks) {
            if (!(flags & (1u << bit))) continue;
            const u32 bx = key >> 8, by = (key >> 4) & 15, bz = key & 15;
            pattern[BlockOf(bx, by, bz)] |= u64{1} << BitOf(bx, by, bz);
            any = true;
        }
        if (!any) continue;
        SLayer l;
        l.flagByte = static_cast<u8>(bit);
        for (u32 b = 0; b < 64; ++b) {
            if (!pattern[b]) continue;
            u32 e = 0;
            for (u32 i = 1; i < palette.size(); ++i) {
                if (palette[i] == pattern[b]) e = i;
            }
            if (!e) {
                e = static_cast<u32>(palette.size());
                palette.push_back(pattern[b]);
            }
            l.entry[b] = e;
            l.form[b] = form;
        }
        layers.push_back(l);
    }
    return layers;
}

// A cube record: the 40-byte fixed part, the brick data, the triangle list (3 bytes per triangle number).
inline std::vector<u8> CubeRecord(u16 x, u16 y, u16 z, const std::vector<u8>& brickData, u16 layerCount,
                                  const std::vector<u32>& tris = {}, const std::vector<u16>& octants = {}) {
    std::vector<u8> out;
    Put16(out, x);
    Put16(out, y);
    Put16(out, z);
    Put16(out, static_cast<u32>(brickData.size()));
    Put16(out, static_cast<u32>(tris.size() * 3));
    Put16(out, layerCount);
    // Without octants given every triangle sits in octant 0.
    for (int k = 0; k < 10; ++k) {
        u32 v = k < static_cast<int>(octants.size()) ? octants[k] : (k >= 1 && k <= 8 ? static_cast<u32>(tris.size()) : 0);
        Put16(out, v);
    }
    Put32(out, 0);
    Put32(out, 0);
    out.insert(out.end(), brickData.begin(), brickData.end());
    for (u32 t : tris) {
        out.push_back(static_cast<u8>(t >> 16));
        out.push_back(static_cast<u8>(t));
        out.push_back(static_cast<u8>(t >> 8));
    }
    return out;
}

// Mesh parameters with cubes at the default geometry (16 bricks of 32 units per cube edge).
inline SNMNavMeshParams Params(i32 maxCubes, i32 minX = -1000, i32 minY = -500, i32 minZ = 200) {
    SNMNavMeshParams p = {};
    p.mapMin[0] = minX;
    p.mapMin[1] = minY;
    p.mapMin[2] = minZ;
    p.mapMax[0] = minX + 8192;
    p.mapMax[1] = minY + 4096;
    p.mapMax[2] = minZ + 8192;
    p.tileWidth = 1024;
    p.tileHeight = 1024;
    p.tileShift = 4;
    p.bvShift = 6;
    p.maxTiles = 64;
    p.maxPolys = 64;
    p.maxNodes = 256;
    p.maxCubes = maxCubes;
    p.cubeEdge = 512;
    p.brickSize = 32;
    p.cubeShift = 4;
    p.brickShift = 5;
    return p;
}

}  // namespace navcube
