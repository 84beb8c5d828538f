// Path tables: the way points computed offline between every pair of polygons of a tile, and for every pair of
// tiles at most two apart the polygon pairs through which paths pass from one into the other, with the tiles
// crossed on the way. A quick path (SNMNavMesh::FindPath with a point buffer, nav/navtilemesh.h) is put together
// from a few look-ups into them, without a search.
//
// Way points are logic coordinates: x = mesh x - map minimum x, y = map maximum z - mesh z, z = mesh y - map
// minimum y. The tables are read from a path-table file ("TESM", nav/navtilemesh.h LoadFindPath) at start-up and
// only read afterwards, by any thread.
#pragma once
#include "platform/base.h"
#include "platform/logic_math.h"

constexpr u32 STILE_PATH_MAGIC = 0x4D534554;  // "TESM"
constexpr i32 STILE_PATH_VERSION = 11;
constexpr i32 STILE_PATH_NEIGHBOURS = 25;     // tile offsets -2..2 by -2..2

// A polygon pair through which paths leave the owning tile into the target tile, and the crossings they take.
struct STToTPair {
    u32 fromRef;        // polygon in the owning tile (only its polygon index is used)
    u32 toRef;          // polygon in the target tile (likewise)
    u16 firstCrossing;  // a range of the neighbour entry's crossings
    u16 endCrossing;
};
static_assert(sizeof(STToTPair) == 12, "stored as 12 bytes");

// One tile crossed on the way: its slot, the polygons the path runs between there, where it leaves the tile.
struct STilePath {
    u32 tileIndex;
    u32 fromRef;
    u32 toRef;
    SLogicVectorBase point;
};
static_assert(sizeof(STilePath) == 24, "stored as 24 bytes");

// Paths from a tile to the tile at one offset.
struct STileNeighbourPath {
    u32 pairCount = 0;
    u32 crossingCount = 0;
    STToTPair* pairs = nullptr;
    STilePath* crossings = nullptr;
};

// The table of one tile in one layer. Owns its arrays.
struct STilePathTable {
    u8 reservedBytes[8] = {};
    u32 reserved = 0;          // kept from the file and written back unchanged
    u16* pairIndex = nullptr;  // 2 x u16 per polygon pair: first way point and end of its range
    u32 pairIndexCount = 0;
    SLogicVectorBase* points = nullptr;
    u32 pointCount = 0;
    STileNeighbourPath neighbours[STILE_PATH_NEIGHBOURS];

    STilePathTable() = default;
    ~STilePathTable() { Release(); }
    STilePathTable(const STilePathTable&) = delete;
    STilePathTable& operator=(const STilePathTable&) = delete;

    // Frees every array.
    void Release();
    // Entry of polygons a and b in the triangular pair index (a = b included).
    static u64 PairEntry(u64 a, u64 b) { return a > b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a; }
    // Appends the way points from polygon a to polygon b at cursor while count is below maxCount (count and
    // cursor advance per point). 1 when the entry exists; 0 when it lies beyond the index or the table is empty.
    i32 GetTilePolyPath(u32 a, u32 b, u32 maxCount, u32& count, SLogicVectorBase*& cursor) const;
    // 1 when the entry of (a, b) exists and is not empty.
    i32 IsConnected(u32 a, u32 b) const;
    // Bytes the table takes, as the builder reports it.
    u32 GetMemUsed() const;
};
