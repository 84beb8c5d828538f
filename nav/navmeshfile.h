// The navigation files of one mesh: the main file ("TESM", whole or tile-file mode), its polygon-tile file and
// its cube-tile files, as SNMNavMesh::Load, LoadNavMesh and LoadCube read them (nav/navtilemesh.h); the
// tile-file status the facade keeps per file; the 100-byte builder parameter block the main file carries.
//
// Every reader here checks counts and sizes against the bytes left before it allocates (and a main file asks
// for at most 65536 tile slots and 1048576 cube slots); a count that cannot
// fit fails the load. Cube records are checked whole (brick data, palette entries, octants, triangle
// numbers) and a bad one is skipped like a refused one. Loaders log nothing.
#pragma once
#include <vector>

#include "platform/base.h"

constexpr u32 SNM_FILE_MAGIC = 0x4D534554;  // "TESM"
constexpr i32 SNM_FILE_VERSION = 11;        // written; every version up to it is read
constexpr u32 SNM_FILE_HEADER_SIZE = 84;
constexpr i32 SNM_FILE_MAX_TILE = 1048576;  // largest tile blob, one frame of the mesh's frame allocator
constexpr u32 SNM_TILE_CELL_DEFAULT = 20000;
// Tile slots whose blob came from the mesh's frames: freed with the frames, never one by one.
constexpr i32 SNM_TILE_FRAME_DATA = 0x100;

// The builder's build parameters, stored byte for byte in every main file (25 four-byte fields; lengths in
// build units, the box in editor units). The runtime reads only the agent height at byte 8. A plain record:
// the builder's back end (navbuild/naveditor.h) gives it its defaults.
struct SNavMeshParameter {
    float cellSize = 0, cellHeight = 0, agentHeight = 0, agentRadius = 0, agentMaxClimb = 0, agentMaxSlope = 0;
    float regionMinSize = 0, regionMergeSize = 0, edgeMaxLen = 0, edgeMaxError = 0, vertsPerPoly = 0;
    float detailSampleDist = 0, detailSampleMaxError = 0, tileSize = 0;
    i32 buildTiles = 0;
    float brickSize = 0, cubeBricks = 0;
    i32 extra1 = 0, extra2 = 0;
    float navBoxMin[3] = {0, 0, 0};
    float navBoxMax[3] = {0, 0, 0};

    // Puts back the seven fields the builder keeps at its defaults whatever a file says (cell size and height,
    // agent radius, detail error, tile size, brick size, bricks per cube); the others keep their values.
    void Reset();
};
static_assert(sizeof(SNavMeshParameter) == 100, "stored as 100 bytes");

// What the editor's builder object takes from a main file it reads with it: the parameter block and the
// off-mesh links and volumes. The builder (navbuild) implements it; the server passes none.
class INavMeshFileBuilder {
public:
    virtual SNavMeshParameter& BuildParameter() = 0;
    // 0 when the block is refused.
    virtual i32 LoadLinkAndVolumeDate(const u8* data, u32 length, u32 version) = 0;

protected:
    ~INavMeshFileBuilder() = default;
};

// One cube-tile file of a mesh in tile-file mode: its code (x | y << 10 | z << 20) and its three status words.
struct STileFileFlag {
    u32 code = 0;
    u32 status0 = 0;
    u32 status2 = 0;
    u32 loaded = 0;
};

// The status words of one file: status 0, loaded, status 2.
struct SNMFileStatus {
    u32 status0 = 0;
    u32 loaded = 0;
    u32 status2 = 0;
};

// The tile-file side of a mesh, filled by the main file's reader and kept by the facade's status slots.
struct SNMTileFiles {
    u32 tileFileMode = 0;
    u32 cellSize = SNM_TILE_CELL_DEFAULT;
    SNMFileStatus mainFile;
    SNMFileStatus meshFile;
    std::vector<STileFileFlag> list;
    SNavMeshParameter buildParams;
};

// Parses a six-character suffix of three two-digit numbers into x, y and z (each below 100); 0 otherwise.
i32 SNavDeCodeTileName(const char* suffix, i32& x, i32& y, i32& z);
