// The builder's last steps on the cubes of a mesh: raw brick layers and octant references from the accurate
// triangles, then the mesh-wide palette and each cube's compact form (the layout nav/navcube_lookup.h reads).
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nav/navcubevoxel.h"
#include "nav/navtilemesh.h"

namespace {

// 3 bytes a reference and a 16-bit byte count.
constexpr u32 kMaxRefs = 0xFFFF / 3;
// 16-bit entries from here on point at 32-bit ones.
constexpr u32 kWideEntry = 65152;

inline bool IsRaw(const SNMNavMeshCube& c) {
    return c.layerCount > 0 && c.brickData && c.brickDataSize == c.layerCount * SNM_CUBE_PLANE_BYTES;
}

// The patterns of the four blocks (a, b, 0..3) of one raw plane: brick (4a + i, 4b + j, 4c + k) is bit
// i x 16 + j x 4 + k of block c. The 16 bricks along z of one (x, y) are one 16-bit piece of the plane, and the
// pieces of y = 4b..4b + 3 for one x lie side by side: one 64-bit load per i serves all four blocks. Returns
// false, out untouched, when all four are empty.
inline bool BlockRow(const u32* plane, u32 a, u32 b, u64* out) {
    u64 w[4];
    for (u32 i = 0; i < 4; ++i) std::memcpy(&w[i], reinterpret_cast<const u8*>(plane) + ((4 * a + i) * 16 + 4 * b) * 2, 8);
    if ((w[0] | w[1] | w[2] | w[3]) == 0) return false;
    for (u32 c = 0; c < 4; ++c) {
        u64 p = 0;
        for (u32 i = 0; i < 4; ++i) {
            // Nibble c of each of the four 16-bit pieces, gathered into 16 bits (piece j at bits 4j).
            u64 t = (w[i] >> (4 * c)) & 0x000F000F000F000Full;
            t = (t | (t >> 12)) & 0x000000FF000000FFull;
            t = (t | (t >> 24)) & 0xFFFFull;
            p |= t << (16 * i);
        }
        out[c] = p;
    }
    return true;
}

// Every block pattern of one raw plane in block order a x 16 + b x 4 + c.
inline void LayerPatterns(const u32* plane, u64* out) {
    for (u32 a = 0; a < 4; ++a) {
        for (u32 b = 0; b < 4; ++b) {
            u64* row = out + a * 16 + b * 4;
            if (!BlockRow(plane, a, b, row)) row[0] = row[1] = row[2] = row[3] = 0;
        }
    }
}

// Lets go of the cube's references when it owns them.
void DropRefs(SNMNavMeshCube& c) {
    if (c.triListOwned) delete[] c.triList;
    c.triList = nullptr;
    c.triListOwned = false;
    c.triListSize = 0;
}

// Gives references that live behind the brick data an array of their own, so the data can be freed.
void DetachRefs(SNMNavMeshCube& c) {
    if (c.triListOwned || !c.triList) return;
    u8* own = c.triListSize ? new (std::nothrow) u8[c.triListSize] : nullptr;
    if (own) std::memcpy(own, c.triList, c.triListSize);
    c.triList = own;
    c.triListOwned = own != nullptr;
    if (!own) {
        c.triListSize = 0;
        std::memset(c.octOffsets, 0, sizeof c.octOffsets);
    }
}

void FreeLayers(SNMNavMeshCube& c) {
    DetachRefs(c);
    delete[] c.brickData;
    c.brickData = nullptr;
    c.brickDataSize = 0;
    c.layerCount = 0;
    c.layerFlagMask = 0;
}

// Turns a compact cube back into raw planes read over the palette it was packed with.
void Unpack(SNMNavMeshCube& c, const u64* palette, u32 entries) {
    std::vector<u32> bits(c.layerCount);
    for (u32 l = 0; l < c.layerCount; ++l) bits[l] = c.brickData[l] & 31;
    std::vector<u32> flags(4096);
    for (u32 x = 0; x < 16; ++x)
        for (u32 y = 0; y < 16; ++y)
            for (u32 z = 0; z < 16; ++z) flags[(x * 16 + y) * 16 + z] = SNMDecodeBrick(c, x, y, z, palette, entries);
    FreeLayers(c);
    for (u32 k : bits) {
        for (u32 i = 0; i < 4096; ++i) {
            if (flags[i] & (1u << k)) c.SetBrickFlagBefore(i >> 8, (i >> 4) & 15, i & 15, 1u << k);
        }
    }
}

void Put16(std::vector<u8>& v, u32 x) {
    v.push_back(static_cast<u8>(x));
    v.push_back(static_cast<u8>(x >> 8));
}

}  // namespace

void SNMNavMesh::OwnCubeData() {
    SNMCubeStore& s = m_cubes;
    if (!s.frameOwned) return;
    for (u32 i = 0; i < s.maxCubes; ++i) {
        SNMNavMeshCube& c = s.slots[i];
        const u32 size = static_cast<u32>(c.brickDataSize) + c.triListSize;
        if (!c.brickData && !c.triList) continue;
        u8* own = size ? new (std::nothrow) u8[size] : nullptr;
        const bool refsBehind = c.brickData && c.triList == c.brickData + c.brickDataSize;
        if (own) {
            if (c.brickData) std::memcpy(own, c.brickData, c.brickDataSize);
            if (c.triList) std::memcpy(own + c.brickDataSize, c.triList, c.triListSize);
        }
        if (!own || !refsBehind) {
            // Cannot happen for a loaded cube; such a cube is left without data rather than pointing at frames.
            c.layerCount = 0;
            c.brickDataSize = 0;
            c.triListSize = 0;
            std::memset(c.octOffsets, 0, sizeof c.octOffsets);
            delete[] own;
            own = nullptr;
        }
        c.brickData = own;
        c.triList = own && c.triListSize ? own + c.brickDataSize : nullptr;
        c.triListOwned = false;
    }
    s.frameOwned = 0;
}

i32 SNMNavMesh::BuildBeforeBrickFormAccTri(u32 index) {
    SNMCubeStore& s = m_cubes;
    if (index >= s.maxCubes) return 1;
    OwnCubeData();
    SNMNavMeshCube& cube = s.slots[index];
    const float edge = static_cast<float>(s.cubeEdge);
    const u16 at[3] = {cube.x, cube.y, cube.z};
    float boxMin[3], boxMax[3];
    for (int k = 0; k < 3; ++k) {
        boxMin[k] = static_cast<float>(static_cast<i64>(at[k]) * s.cubeEdge + s.mapMin[k]);
        boxMax[k] = boxMin[k] + edge;
    }
    const float size = static_cast<float>(s.brickSize), inv = 1.0f / size;
    const u32 bricks = 1u << s.cubeShift;

    FreeLayers(cube);
    if (!cube.buildTriList || cube.buildTriList->empty()) return 1;

    std::vector<u32> octants[8];
    for (u32 t : *cube.buildTriList) {
        const float *a, *b, *c;
        if (!GetAccurateTri(t, a, b, c)) continue;
        CaculeObstruct(a, b, c, s.triFlags[t] >> 20, &cube, bricks, inv, size, boxMin, boxMax);
        CaculeObstruct_BuildTri(octants, a, b, c, &cube, bricks, inv, size, boxMin, boxMax, t);
    }
    delete cube.buildTriList;
    cube.buildTriList = nullptr;

    DropRefs(cube);
    std::memset(cube.octOffsets, 0, sizeof cube.octOffsets);
    u32 total = 0;
    for (int k = 0; k < 8; ++k) total += static_cast<u32>(octants[k].size());
    if (total == 0) return 1;
    if (total > kMaxRefs) return 0;
    u8* refs = new (std::nothrow) u8[total * 3];
    if (!refs) return 0;
    u32 n = 0;
    for (int k = 0; k < 8; ++k) {
        cube.octOffsets[k] = static_cast<u16>(n);
        for (u32 t : octants[k]) {
            refs[n * 3] = static_cast<u8>(t >> 16);
            refs[n * 3 + 1] = static_cast<u8>(t);
            refs[n * 3 + 2] = static_cast<u8>(t >> 8);
            ++n;
        }
    }
    cube.octOffsets[8] = static_cast<u16>(n);
    cube.triList = refs;
    cube.triListOwned = true;
    cube.triListSize = static_cast<u16>(n * 3);
    return 1;
}

void SNMNavMesh::CountBrickPatterns(std::unordered_map<u64, u32>& counts, u64& blocks) const {
    // The empty block, by far the most common, is only counted in blocks; it never enters the map.
    const SNMCubeStore& s = m_cubes;
    for (u32 i = 0; i < s.maxCubes; ++i) {
        const SNMNavMeshCube& c = s.slots[i];
        if (!IsRaw(c)) continue;
        const u32* planes = reinterpret_cast<const u32*>(c.brickData);
        for (u32 l = 0; l < c.layerCount; ++l) {
            blocks += 64;
            u64 row[4];
            for (u32 a = 0; a < 4; ++a) {
                for (u32 b = 0; b < 4; ++b) {
                    if (!BlockRow(planes + l * 128, a, b, row)) continue;
                    for (u64 p : row) {
                        if (p) ++counts[p];
                    }
                }
            }
        }
    }
}

void SNMNavMesh::BuildBrickFormBefore() {
    SNMCubeStore& s = m_cubes;
    OwnCubeData();
    for (u32 i = 0; i < s.maxCubes; ++i) {
        SNMNavMeshCube& c = s.slots[i];
        if (c.layerCount > 0 && c.brickData && !IsRaw(c)) Unpack(c, s.palette, s.paletteCount);
    }

    std::unordered_map<u64, u32> counts;
    u64 blocks = 0;
    CountBrickPatterns(counts, blocks);
    if (blocks == 0) {
        SetPalette(nullptr, 0);
        return;
    }
    // The empty block is index 0 whatever the counts, which is what the lookups take index 0 for.
    std::vector<std::pair<u64, u32>> order(counts.begin(), counts.end());
    std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) {
        return x.second != y.second ? x.second > y.second : x.first < y.first;
    });
    std::vector<u64> palette;
    palette.reserve(order.size() + 1);
    palette.push_back(0);
    std::unordered_map<u64, u32> index;
    index.reserve(order.size());
    for (const auto& e : order) {
        index[e.first] = static_cast<u32>(palette.size());
        palette.push_back(e.first);
    }
    if (!SetPalette(palette.data(), static_cast<u32>(palette.size()))) return;

    std::vector<u8> form;
    std::vector<u32> wide;
    std::vector<u16> narrow;
    for (u32 i = 0; i < s.maxCubes; ++i) {
        SNMNavMeshCube& c = s.slots[i];
        if (!IsRaw(c)) continue;
        const u32 layers = c.layerCount;
        const u32* planes = reinterpret_cast<const u32*>(c.brickData);
        form.assign(layers * 3, 0);
        u32 bit = 0;
        for (u32 l = 0; l < layers; ++l, ++bit) {
            while (!(c.layerFlagMask & (1u << bit))) ++bit;
            form[l] = static_cast<u8>(bit);
            form[layers + 2 * l] = static_cast<u8>(form.size());
            form[layers + 2 * l + 1] = static_cast<u8>(form.size() >> 8);
            u8 codes[64];
            u64 patterns[64];
            LayerPatterns(planes + l * 128, patterns);
            narrow.clear();
            wide.clear();
            for (u32 b = 0; b < 64; ++b) {
                const u64 pattern = patterns[b];
                const u32 p = pattern ? index[pattern] : 0;
                if (p < 192) {
                    codes[b] = static_cast<u8>(p);
                    continue;
                }
                codes[b] = static_cast<u8>(0xC0 + narrow.size());
                if (p < kWideEntry) {
                    narrow.push_back(static_cast<u16>(p));
                } else {
                    narrow.push_back(static_cast<u16>(kWideEntry + 4 * wide.size()));
                    wide.push_back(p);
                }
            }
            form.insert(form.end(), codes, codes + 64);
            for (u16 e : narrow) Put16(form, e >= kWideEntry ? e + 2 * narrow.size() : e);
            for (u32 w : wide) {
                Put16(form, w & 0xFFFF);
                Put16(form, w >> 16);
            }
        }
        u8* data = new (std::nothrow) u8[form.size() + c.triListSize];
        if (!data) continue;
        std::memcpy(data, form.data(), form.size());
        if (c.triListSize) std::memcpy(data + form.size(), c.triList, c.triListSize);
        delete[] c.brickData;
        if (c.triListOwned) delete[] c.triList;
        c.brickData = data;
        c.brickDataSize = static_cast<u16>(form.size());
        c.triList = c.triListSize ? data + form.size() : nullptr;
        c.triListOwned = false;
    }
}
