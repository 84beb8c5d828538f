// The voxel side of a navigation mesh: a sparse grid of cubes of 16 x 16 x 16 bricks over the map box, each
// brick a 32-bit set of obstruction flags, and the accurate ground triangles that the cubes list per octant.
//
// Brick flags are kept compactly: a cube is 4 x 4 x 4 blocks of 4 x 4 x 4 bricks; per flag layer a cube holds
// one code byte per block that names a 64-bit occupancy pattern in the mesh-wide palette (directly, or through
// the layer's 16-bit and 32-bit escape tables). The builder's raw form (one 4096-bit plane per layer) exists
// only while a map is built.
//
// The cube storage lives inside SNMNavMesh (nav/navtilemesh.h), which carries the operations on it. A mesh is
// filled on one thread; afterwards every world core reads it at once without locks.
//
// Brick data of a cube that stands in a mesh has been checked whole (SNMCheckCubeBrickData): the lookups below
// read it without further bounds checks, except the palette index, which is compared with the palette count
// (the palette may be filled after the cubes).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/base.h"
#include "platform/minimem_alloc.h"

class SNMNavMesh;

// Bytes of a cube's fixed record in a navigation file: everything up to and including the layer flag mask.
constexpr u32 SNM_CUBE_RECORD_SIZE = 40;
// Bricks along a cube edge; the compact brick form fixes it.
constexpr i32 SNM_CUBE_BRICKS = 16;
// Bytes of one raw bit plane (4096 bricks).
constexpr u32 SNM_CUBE_PLANE_BYTES = 512;

struct SNMNavMeshCube {
    u16 x = 0;
    u16 y = 0;
    u16 z = 0;
    u16 brickDataSize = 0;  // bytes of the brick data
    u16 triListSize = 0;    // bytes of the triangle list (3 per reference)
    u16 layerCount = 0;
    u16 octOffsets[10] = {};  // triangles of octant k: references off[k] .. off[k + 1] - 1
    u32 slotIndex = 0;
    u32 layerFlagMask = 0;  // build form: the flags that have a raw plane
    u8* brickData = nullptr;
    u8* triList = nullptr;
    SNMNavMeshCube* next = nullptr;            // hash chain, or free list
    std::vector<u32>* buildTriList = nullptr;  // builder only; the mesh frees it with the slot
    bool triListOwned = false;                 // builder: triList is an array of its own, not inside brickData

    // Flags of brick (bx, by, bz), each 0..15, from the compact form and the mesh's palette.
    u32 GetBrickFlag(u32 bx, u32 by, u32 bz, const SNMNavMesh& mesh) const;
    // Flags of the brick from the raw form; 0 without data or layers.
    u32 GetBrickFlagBefore(u32 bx, u32 by, u32 bz) const;
    // Occupancy pattern of block (bx4, by4, bz4), each 0..3, for one flag from the raw form; 0 unless flag
    // has exactly one bit.
    u64 GetBrickCube(u32 bx4, u32 by4, u32 bz4, u32 flag) const;
    // Builder: sets one flag bit on a brick of the raw form, adding a plane (kept in ascending flag order) when
    // the flag is new. Nothing for a flag that is not one bit, an index beyond the cube, or no memory.
    void SetBrickFlagBefore(u32 bx, u32 by, u32 bz, u32 flag);
    // Box of the cube in navmesh units (both ends inside).
    void GetBox(i32* min, i32* max, const SNMNavMesh& mesh) const;
    void GetBoxCenter(i32* out, const SNMNavMesh& mesh) const;
    static i32 GetCubeSize() { return 16; }
    static i32 GetBrickSize() { return 32; }

    // Accurate-triangle number of reference k of the list (24 bits); the caller keeps k below the count.
    u32 GetTriangleRef(u32 k) const {
        const u8* p = triList + k * 3;
        return (static_cast<u32>(p[0]) << 16) | p[1] | (static_cast<u32>(p[2]) << 8);
    }
    u32 GetTriangleRefCount() const { return triListSize / 3u; }
};

// 1 when size bytes of compact brick data with layerCount layers can be read whole: the layer table fits,
// every layer's 64 codes fit, and every escape a code names lies inside the data.
i32 SNMCheckCubeBrickData(const u8* data, u32 size, u32 layerCount);

// The cube storage and the accurate triangles of one mesh. Owned by SNMNavMesh; not used on its own.
struct SNMCubeStore {
    SNMCubeStore() = default;
    ~SNMCubeStore();
    SNMCubeStore(const SNMCubeStore&) = delete;
    SNMCubeStore& operator=(const SNMCubeStore&) = delete;

    SNMNavMeshCube* slots = nullptr;
    u32 maxCubes = 0;
    SNMNavMeshCube** hash = nullptr;
    u32 hashMask = 0;
    SNMNavMeshCube* freeList = nullptr;
    u32 cubeCount = 0;

    i32 mapMin[3] = {0, 0, 0};
    i32 cubeEdge = 512;
    i32 brickSize = 32;
    i32 cubeShift = 4;
    i32 brickShift = 5;

    u64* palette = nullptr;
    u32 paletteCount = 0;
    float* verts = nullptr;  // 3 per vertex
    u32 vertCount = 0;
    u32 vertCap = 0;
    u32* tris = nullptr;  // 3 vertex numbers per triangle
    u32* triFlags = nullptr;
    u32 triCount = 0;
    u32 triCap = 0;
    std::map<u16, std::string> idNames;

    i32 brickDataPresent = 0;
    i32 frameOwned = 0;  // cube blocks came from frames: freed all at once, never one by one
    SMiniFrameAlloc frames;
};
