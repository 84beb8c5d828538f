// One finished tile (polygon mesh, detail mesh, off-mesh connections) packed into the tile data block that the
// navigation mesh adds (SNMNavMesh::AddTile), and the block's byte-order conversion. Positions go from build
// coordinates to integer mesh units (x 100, rounded). Builder thread only.
#pragma once
#include "nav/navtilemesh.h"
#include "platform/base.h"

// What the tile builder hands the writer; the caller clears it and fills it. Pointers stay the caller's.
struct SNMNavMeshCreateParams {
    const u16* verts;          // polygon mesh vertices, 3 per vertex, cell units
    int vertCount;
    const u16* polys;          // 2 x nvp per polygon
    const u16* polyFlags;
    const u16* polyAreas;
    int polyCount;
    int nvp;                   // at most 6
    const u16* detailMeshes;   // 4 per polygon
    const float* detailVerts;  // 3 per vertex, build coordinates
    int detailVertsCount;
    const u8* detailTris;      // 4 per triangle
    int detailTriCount;
    const float* offMeshConVerts;  // 6 per connection: start, end
    const float* offMeshConRad;
    const u16* offMeshConFlags;
    const u8* offMeshConAreas;
    const u8* offMeshConDir;   // non-zero: usable both ways
    int offMeshConCount;
    u32 userId;
    int tileX;
    int tileY;
    float bmin[3];
    float bmax[3];
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
    float cs;
    float ch;
    int tileSize;              // cells along the tile edge, 0 when not tiled
};

// Builds the tile block (array new; the caller owns it). False, nothing allocated, for a record the block
// cannot be made from (no record, nvp above 6, no or more than 65534 vertices, missing arrays), and, logged,
// when the detail counts pass 16 bits.
bool SNMCreateNavMeshData(SNMNavMeshCreateParams* params, unsigned char** outData, int* outDataSize);

// Reverses the byte order of the header's 24 fields, from either order; false for a foreign magic or version.
bool SNMNavMeshHeaderSwapEndian(unsigned char* data, int dataSize);
// Reverses the byte order of the sections behind a header already in the machine's order; false otherwise.
bool SNMNavMeshDataSwapEndian(unsigned char* data, int dataSize);

// The side of the tile's x-z rectangle a point lies beyond: 0 x+, 1 x+z+, 2 z+, 3 x-z+, 4 x-, 5 x-z-, 6 z-,
// 7 x+z-; 0xFF inside.
unsigned char classifyOffMeshPoint(const float* pt, const float* bmin, const float* bmax);
