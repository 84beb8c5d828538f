// The navigation mesh of one map template: a grid of square tiles of convex walkable polygons in integer mesh
// coordinates (x, y up, z; nav/navtilemath.h), links between neighbouring polygons inside and across tiles and
// off-mesh connections, the path tables of quick paths, and the mesh's own search pool; beside it the
// process-wide registry of dynamic collision models.
//
// Polygons are named by 32-bit references: polygon index in the low polygon bits, tile slot + 1 in the next
// tile bits, the slot's salt in the top salt bits; 0 is never valid. A tile blob is the builder's memory image
// of one tile; AddTile takes it over in place after checking it whole.
//
// A mesh is built and filled on one thread at start-up; afterwards every world core reads it at once without
// locks. The queries and the searches that take the caller's pool only read it. The operations that use the
// mesh's own pool (noted below) belong to the builder on one thread. Nothing here logs: failures are 0 or null.
//
// Positions handed to queries lie within +-2^23 units (the range a tile may hold), so every product stays exact.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "nav/navcube.h"
#include "nav/navmeshfile.h"
#include "platform/base.h"
#include "platform/logic_math.h"

class SDCollision;
struct SNavCollisionShape;
class SDObstacleTable;
struct SDCollisionPar;
struct SCollisionOutPar;
struct SLineCheckNodeRes;
class SNMNodePool;
class SNMNodeQueue;
struct STilePathTable;

// One debug-draw vertex: navmesh position and a colour word (the traces set only the position).
struct SNavDBVertex {
    float x = 0, y = 0, z = 0;
    u32 colour = 0;
};
static_assert(sizeof(SNavDBVertex) == 16, "a debug vertex is 16 bytes");

// Orders logic vectors by x, then y, then z.
bool operator<(const SLogicVectorBase& a, const SLogicVectorBase& b);

// The parameter block of a mesh, as navigation and path-table files store it (18 x i32).
struct SNMNavMeshParams {
    i32 mapMin[3];
    i32 mapMax[3];
    i32 tileWidth;
    i32 tileHeight;
    i32 tileShift;     // tile shift + bv shift = log2 of the tile edge
    i32 bvShift;       // log2 of the cell that quantises bounding-volume trees
    i32 maxTiles;
    i32 maxPolys;      // per tile
    i32 maxNodes;      // the mesh's own search pool, at most 65535
    i32 maxCubes;
    i32 cubeEdge;
    i32 brickSize;
    i32 cubeShift;
    i32 brickShift;
};
static_assert(sizeof(SNMNavMeshParams) == 72, "stored as 72 bytes");

constexpr u32 SNM_TILE_MAGIC = 0x444E4156;        // "VAND"
constexpr i32 SNM_TILE_VERSION = 4;
constexpr u32 SNM_TILE_STATE_MAGIC = 0x444E4D53;  // "SMND"
constexpr i32 SNM_TILE_STATE_VERSION = 1;
constexpr u32 SNM_NULL_LINK = 0xFFFFFFFF;
constexpr u16 SNM_EXT_LINK = 0x8000;
constexpr i32 SNM_VERTS_PER_POLYGON = 6;
constexpr u8 SNM_POLYTYPE_GROUND = 0;
constexpr u8 SNM_POLYTYPE_OFFMESH_CONNECTION = 1;
constexpr u8 SNM_OFFMESH_CON_BIDIR = 1;
constexpr i32 SNM_TILE_FREE_DATA = 1;   // the slot owns the blob (allocated with new u8[])
constexpr i32 SNM_MAX_PATH_LAYERS = 10;
// The widest coordinate a tile blob may hold.
constexpr i32 SNM_MAX_COORD = 1 << 23;

// The first 100 bytes of a tile blob.
struct SNMTileHeader {
    u32 magic;
    i32 version;
    i32 x;
    i32 y;              // the tile grid's second axis runs along z
    i32 userId;
    i32 polyCount;      // ground polygons, then one per off-mesh connection
    i32 vertCount;
    i32 maxLinkCount;
    i32 detailMeshCount;
    i32 detailVertCount;
    i32 detailTriCount;
    i32 bvNodeCount;
    i32 offMeshConCount;
    i32 offMeshBase;    // index of the first off-mesh polygon
    i32 walkableHeight;
    i32 walkableRadius;
    i32 walkableClimb;
    i32 bmin[3];
    i32 bmax[3];
    i32 cellSize;
    i32 reserved;
};
static_assert(sizeof(SNMTileHeader) == 100, "blob header layout");

struct SNMPoly {
    u32 firstLink;                      // SNM_NULL_LINK for none
    u16 verts[SNM_VERTS_PER_POLYGON];
    // Edge j (vertex j to j + 1): 0 a wall, 1..0x7FFF neighbour code - 1 in the tile, 0x8000 | d a tile border.
    u16 neis[SNM_VERTS_PER_POLYGON];
    u16 flags;
    u8 vertCount;
    u8 areaAndtype;                     // area in the low 6 bits, type in the top 2

    u8 GetArea() const { return areaAndtype & 0x3F; }
    u8 GetType() const { return areaAndtype >> 6; }
    void SetArea(u8 a) { areaAndtype = static_cast<u8>((areaAndtype & 0xC0) | (a & 0x3F)); }
};
static_assert(sizeof(SNMPoly) == 32, "blob polygon layout");

struct SNMPolyLink {
    u32 ref;   // target polygon
    u32 next;  // SNM_NULL_LINK ends the list
    u8 edge;   // edge of the owning polygon, or the end point of an off-mesh polygon
    u8 side;   // 0xFF inside the tile, else the direction of the target tile
    u8 bmin;   // for a border link, the covered part of the edge in 255ths along the border axis
    u8 bmax;
};
static_assert(sizeof(SNMPolyLink) == 12, "blob link layout");

struct SNMDetailMesh {
    u16 vertBase;
    u16 vertCount;
    u16 triBase;
    u16 triCount;
};
static_assert(sizeof(SNMDetailMesh) == 8, "blob detail mesh layout");

struct SNMBVNode {
    u16 bmin[3];
    u16 bmax[3];
    i32 i;  // a leaf's polygon index, or minus the nodes an inner node's subtree spans
};
static_assert(sizeof(SNMBVNode) == 16, "blob bounding-volume node layout");

struct SNMOffMeshLink {
    i32 pos[6];  // start point, end point
    i32 rad;
    u32 poly;    // polygon index in the tile
    u8 flags;    // SNM_OFFMESH_CON_BIDIR
    u8 side;     // 0xFF when the end point lies in this tile, else the direction of its tile
    u8 pad[2];
};
static_assert(sizeof(SNMOffMeshLink) == 36, "blob off-mesh connection layout");

// One tile slot: pointers into the blob it holds.
struct SNMMeshTile {
    u32 salt;
    u32 linksFreeList;
    SNMTileHeader* header;
    SNMPoly* polys;
    i32* verts;
    SNMPolyLink* links;
    SNMDetailMesh* detailMeshes;
    i32* detailVerts;
    u8* detailTris;  // 4 bytes each: three vertex numbers and a flags byte
    SNMBVNode* bvTree;
    SNMOffMeshLink* offMeshCons;
    u8* data;
    i32 dataSize;
    i32 flags;
    SNMMeshTile* next;
    u32 portalSides;  // bit s: some polygon edge leads out through side s (set when the tile is added)
};

class SNMNavMesh : public IOrvane {
public:
    SNMNavMesh();
    SNMNavMesh(const SNMNavMesh&) = delete;
    SNMNavMesh& operator=(const SNMNavMesh&) = delete;

    // A plain count: it changes only at start-up and shut-down, on one thread. Release destroys at 0.
    i32 AddRef() override;
    i32 Release() override;
    i32 GetRef() override;

    // --- The mesh and its tiles ---

    // Sets the mesh up from a parameter block (copied). 0 when maxNodes exceeds 65535, maxTiles or maxPolys is
    // below 1, the salt bits would be fewer than 6, or an allocation fails. Call once.
    i32 Init(const SNMNavMeshParams* params);
    // A mesh of one tile from a blob: the bounds from the tile's, the blob's polygon count and nodes maximum
    // search nodes. 1 when the tile was added (then taken over as AddTile does).
    i32 Init(u8* data, i32 dataSize, i32 flags, i32 maxNodes);
    const SNMNavMeshParams* GetParams() const { return &m_params; }

    // Adds a tile blob, checked whole first (sizes, indices, edge codes, off-mesh ranges, coordinates); with
    // lastRef 0 into the first free slot, else into the slot lastRef names, which gets lastRef's salt back.
    // Returns the tile reference; 0 for a bad blob, a grid position in use, or no free slot, and the blob is
    // then not taken over. The blob must stay put and 4-byte aligned while the tile stands; flags
    // SNM_TILE_FREE_DATA hands it to the mesh.
    u32 AddTile(u8* data, i32 dataSize, i32 flags, u32 lastRef);
    // Removes a tile and the neighbours' links to it. A tile owning its blob frees it when release is not 0
    // and gives null out; otherwise the blob and its size go out to the caller. 0 for a bad reference.
    i32 RemoveTile(u32 ref, u8** data, i32* dataSize, u32 release);

    SNMMeshTile* GetTileAt(i32 x, i32 y) const;
    u32 GetTileRefAt(i32 x, i32 y) const;
    u32 GetTileRef(const SNMMeshTile* tile) const;
    u32 GetTilePolyRefBase(const SNMMeshTile* tile) const { return GetTileRef(tile); }
    const SNMMeshTile* GetTileByRef(u32 ref) const;
    // The tile of a valid reference and the polygon index; null otherwise.
    const SNMMeshTile* GetTileByPolyRef(u32 ref, i32* polyIndex) const;
    SNMMeshTile* GetTile(i32 i) { return &m_tiles[i]; }
    const SNMMeshTile* GetTile(i32 i) const { return &m_tiles[i]; }
    i32 GetMaxTiles() const { return m_maxTiles; }

    const SNMPoly* GetPolyByRef(u32 ref) const;
    const SNMPolyLink* GetPolyLinksByRef(u32 ref) const;
    const i32* GetPolyVertsByRef(u32 ref) const;
    u16 GetPolyFlags(u32 ref) const;
    i32 SetPolyFlags(u32 ref, u16 flags);
    u8 GetPolyArea(u32 ref) const;
    i32 SetPolyArea(u32 ref, u8 area);
    // Areas 0..63; no search here reads the costs.
    void SetAreaCost(i32 area, i32 cost);
    i32 GetAreaCost(i32 area) const;

    // The tile's polygon flags and areas as an image: 12 + 4 x polygon count bytes.
    i32 GetTileStateSize(const SNMMeshTile* tile) const;
    // 0 when the buffer is too small.
    i32 StoreTileState(const SNMMeshTile* tile, u8* data, i32 maxDataSize) const;
    // 0 when the image is too small, of another kind or version, or stored from another tile reference.
    i32 RestoreTileState(SNMMeshTile* tile, const u8* data, i32 maxDataSize);
    // 1 when address lies within the tile's data (both ends included).
    i32 IsPointerLicit(const SNMMeshTile* tile, const void* address) const;
    // 1 and (-1, -1) when every record of every tile lies within its data; else 0 and the first bad tile's grid.
    i32 CheckNavMeshDate(i32& x, i32& y) const;
    i32 GetpolysCount() const;
    void GetMapMin(i32* out) const;
    void GetMapMax(i32* out) const;
    void GetMapBox(i32* outMin, i32* outMax) const;

    // The tile field holds slot + 1, so the last slot of a power-of-two count carries into the salt bits;
    // decoding takes the carry back, and every slot keeps references of its own.
    u32 EncodePolyId(u32 salt, u32 tileIndex, u32 polyIndex) const {
        return ((salt << (m_polyBits + m_tileBits)) + ((tileIndex + 1) << m_polyBits)) | polyIndex;
    }
    void DecodePolyId(u32 ref, u32& salt, u32& tileIndex, u32& polyIndex) const {
        const u32 field = (ref >> m_polyBits) - 1;
        salt = (field >> m_tileBits) & ((1u << m_saltBits) - 1);
        tileIndex = field & ((1u << m_tileBits) - 1);
        polyIndex = ref & ((1u << m_polyBits) - 1);
    }
    u32 GetSaltBits() const { return m_saltBits; }
    u32 GetTileBits() const { return m_tileBits; }
    u32 GetPolyBits() const { return m_polyBits; }
    i32 IsInit() const { return m_initialised; }

    // --- Polygon queries and heights (read only, any thread) ---

    // References of the polygons in the box centre +- extents that pass the flag filter; returns the count.
    i32 QueryPolygons(const i32* centre, const i32* extents, u32 filter, u32* refs, i32 maxRefs) const;
    i32 queryPolygonsInTile(const SNMMeshTile* tile, const i32* qmin, const i32* qmax, u32 filter, u32* refs,
                            i32 maxRefs) const;
    // The first polygon whose outline holds the point within 100 units of height (0 or 1 written).
    i32 QueryPolygons(const i32* point, u32 filter, u32* refs, i32 maxRefs) const;
    i32 queryPolygonsInTile(const SNMMeshTile* tile, const i32* point, u32 filter, u32* refs, i32 maxRefs) const;
    // Every such polygon, up to maxRefs.
    i32 QueryPolygons2(const i32* point, u32 filter, u32* refs, i32 maxRefs) const;
    i32 queryPolygonsInTile2(const SNMMeshTile* tile, const i32* point, u32 filter, u32* refs, i32 maxRefs) const;
    u32 FindLowPoint2(const i32* point, u32 filter, i32* unused) const;
    u32 FindLowPoint3(const i32* point, u32 filter, i32* unused, u32* refs, u32& count) const;
    // Crossing test of the point against the outline in x and z.
    static i32 pointInPoly2(i32 nverts, const i32* verts, const i32* point);
    // Nearest polygon to centre among those in the box (up to 128); nearest gets the closest point. 0 for none.
    u32 FindNearestPoly(const i32* centre, const i32* extents, u32 filter, i32* nearest) const;
    u32 IfindNearestPolyInTile(const SNMMeshTile* tile, const i32* centre, const i32* extents, u32 filter,
                               i32* nearest) const;
    // Closest point on the polygon's detail surface; always 1, closest left unwritten for a polygon without
    // detail triangles.
    i32 closestPointOnPolyInTile(const SNMMeshTile* tile, u32 ip, const i32* pos, i32* closest) const;
    i32 IclosestPointOnPolyInTile(const SNMMeshTile* tile, u32 ip, const i32* pos, i32* closest) const;
    i32 ClosestPointOnPoly(u32 ref, const i32* pos, i32* closest) const;
    // pos itself when inside the outline, else the nearest point of the outline. 0 for a bad reference.
    i32 ClosestPointOnPolyBoundary(u32 ref, const i32* pos, i32* closest) const;
    // Height of the polygon's surface at pos. 0 for a bad reference or when no detail triangle holds pos.
    i32 GetPolyHeight(u32 ref, const i32* pos, i32* height) const;
    // Polygon in the box whose surface is closest in height to the centre (at most 100 units above it).
    u32 FindLowPoint(const i32* centre, const i32* extents, u32 filter, i32* height) const;
    // The highest surface at most 100 units above pos.
    u32 FindLowPoint(const i32* pos, u32 filter, i32* height) const;
    // 1 when a detail triangle of a polygon in the box overlaps the box.
    i32 BoxInsect(const i32* centre, const i32* extents) const;
    // Mean of the polygon's vertices; 0 when it has none or the slot or index is bad (the salt is not compared).
    i32 GetPolyCenterPoint(u32 ref, i32* out) const;
    i32 GetPolyCenterPoint(const SNMMeshTile* tile, u32 ip, i32* out) const;
    // The portal between two linked polygons (left end first); 0 when they are not linked.
    i32 getPortalPoints(u32 from, u32 to, i32* left, i32* right, u8& fromType, u8& toType) const;
    i32 getPortalPoints(u32 from, const SNMPoly* fromPoly, const SNMMeshTile* fromTile, u32 to, const SNMPoly* toPoly,
                        const SNMMeshTile* toTile, i32* left, i32* right) const;
    i32 getEdgeMidPoint(u32 from, u32 to, i32* mid) const;
    // The midpoint and, when length is given, the portal's length.
    i32 getEdgeMidPoint(u32 from, const SNMPoly* fromPoly, const SNMMeshTile* fromTile, u32 to, const SNMPoly* toPoly,
                        const SNMMeshTile* toTile, i32* mid, u32* length) const;
    // The end points of an off-mesh connection in the direction of travel when entered from prevRef.
    i32 GetOffMeshConnectionPolyEndPoints(u32 prevRef, u32 ref, i32* start, i32* end) const;

    // --- Polygon path search ---

    // A* from start to end; writes at most maxPath references of the corridor from the start and returns their
    // number. The pool and queue are the caller's (one search at a time on them); limited stops after 40
    // expansions with the corridor to the polygon that came closest. The obstacle table is not used. Any
    // thread.
    i32 FindPath(u32 startRef, u32 endRef, const i32* startPos, const i32* endPos, u32 filter, u32* path,
                 i32 maxPath, SNMNodePool* pool, SNMNodeQueue* queue, u32 limited, SDObstacleTable* table) const;
    // The same on the mesh's own pool, not limited (builder thread).
    i32 FindPath(u32 startRef, u32 endRef, const i32* startPos, const i32* endPos, u32 filter, u32* path,
                 i32 maxPath);
    // The builder's variant: no portal term and never more than 2 tiles from the start tile (own pool).
    i32 FindPathForTable(u32 startRef, u32 endRef, const i32* startPos, const i32* endPos, u32 filter, u32* path,
                         i32 maxPath);
    // Distance from centre to the nearest wall within maxRadius (own pool); hit and normal of that wall. The
    // radius itself, hit untouched, when there is none.
    i32 FindDistanceToWall(u32 centreRef, const i32* centre, i32 maxRadius, u32 filter, i32* hitPos,
                           i32* hitNormal);
    // Polygons reached within radius of centre (own pool): references, parents and costs, up to maxResult.
    i32 FindPolysAround(u32 centreRef, const i32* centre, i32 radius, u32 filter, u32* resultRef,
                        u32* resultParent, i32* resultCost, i32 maxResult);
    // 1 when the own pool holds a closed node for ref.
    i32 IsInClosedList(u32 ref) const;
    SNMNodePool* GetNodePool() const { return m_nodePool; }

    // --- Straight paths, corridor moves, ray casts (read only, any thread) ---

    // Way points of a corridor by the funnel, with the portal narrowing of wide portals; flags 1 start, 2 end,
    // 4 entering an off-mesh connection; refs the polygon entered at each point. Returns the count.
    i32 FindStraightPath(const i32* startPos, const i32* endPos, const u32* path, i32 pathSize, i32* straightPath,
                         u8* straightPathFlags, u32* straightPathRefs, i32 maxStraightPath) const;
    // Slides start towards target along the corridor; returns the index of the corridor polygon holding result.
    i32 MoveAlongPathCorridor(const i32* startPos, const i32* target, i32* result, const u32* path,
                              i32 pathSize) const;
    // 2D walk over the surface from startPos towards endPos: 0 when it reaches the end, 1 when stopped (hit on
    // the edge it could not cross, normal that edge's unnormalised normal, facing back into the polygon left;
    // zero when no edge was reached). visited gets the polygons crossed.
    i32 Raycast(u32 startRef, const i32* startPos, const i32* endPos, u32 filter, i32* hitPos, i32* hitNormal,
                u32* visited, i32 maxVisited) const;

    // --- Navigation files (nav/navmeshfile.h; loader thread, once, right after construction) ---

    // Reads a main file through the package layer into this freshly made mesh. builder, when given, receives
    // the parameter block and the link-and-volume block. 0 on failure; what was added stays (the caller
    // destroys the mesh).
    i32 Load(const char* path, INavMeshFileBuilder* builder);
    // The same through the caller's staging buffer: with buffer at least as long as the file, one whole read
    // and parsing from there; otherwise field by field from the file.
    i32 Load(const char* path, u8* buffer, u32 bufferLength, INavMeshFileBuilder* builder);
    // The polygon-tile and a cube-tile file of a mesh in tile-file mode. 0 without reading when the mesh was
    // never initialised from a main file or the path is null.
    i32 LoadNavMesh(const char* path, u8* buffer, u32 bufferLength);
    i32 LoadCube(const char* path, u8* buffer, u32 bufferLength);
    SNMTileFiles& TileFiles() { return m_files; }
    const SNMTileFiles& TileFiles() const { return m_files; }
    // Triangle group names of the file, by 16-bit id.
    const std::map<u16, std::string>& GetIdNames() const { return m_cubes.idNames; }
    // Agent height in bricks, from the file's parameter block (the column limit of the brick checks).
    i32 GetAgentHeightBricks() const { return m_columnLimit; }

    // --- Path tables and quick paths (nav/navpathtable.h) ---

    // Reads a path-table file through the package manager into the layers; 0 on any fault in the file.
    i32 LoadFindPath(const char* path);
    // The same from bytes in memory.
    i32 LoadFindPath(const u8* data, u32 size);
    // A quick path from the tables: way points in logic coordinates, at most maxPoints; returns their number.
    i32 FindPath(u32 startRef, u32 endRef, u32 filter, u32 maxPoints, SLogicVectorBase* out) const;
    // The polygon in the box whose table point lies nearest the centre; point gets it. 0 for none.
    u32 FindNearPathPoint(const i32* centre, const i32* extents, u32 filter, SLogicVectorBase* point) const;
    // 1 when the reference's polygon is a ground polygon with an edge on its tile's border (builder).
    i32 IsSidePoly(u32 ref) const;
    // Builder: the tables of one path layer from seed points (three integers each): the paths inside every
    // reached tile and, for the tiles up to two apart, the border polygon pairs with their tile crossings, all
    // searched with flags. Takes the first layer whose flag word is 0 or flags, freeing its old tables. 0 when
    // flags is 0, no layer is free or matching, or memory fails. A tile whose point list or a neighbour entry
    // whose crossing list would pass 65535 entries takes no further path; cutTiles, when given, gets the
    // number of tiles cut short. Uses the mesh's own pool.
    i32 BuildPathTable(const i32* seeds, u32 nseeds, u32 flags, u32* cutTiles = nullptr);
    // Builder: frees every path layer and sets its flag word to 0.
    void ClearPathLayers() { FreePathLayers(); }
    // The table of a tile slot in a layer; null when the layer has none.
    const STilePathTable* GetPathTable(i32 layer, i32 slot) const;
    u32 GetLayerMask(i32 layer) const { return layer >= 0 && layer < SNM_MAX_PATH_LAYERS ? m_layerMasks[layer] : 0; }

    // --- Voxel cubes, bricks and accurate triangles (nav/navcube.h; read only, any thread, unless noted) ---

    // The cube at cube coordinates (x, y, z); null when none stands there (negative or wider coordinates never
    // match) or the mesh has no cubes.
    const SNMNavMeshCube* GetCubeAt(i32 x, i32 y, i32 z) const;
    i32 GetCubeIndexAt(i32 x, i32 y, i32 z) const;
    i32 GetCubeIndex(const SNMNavMeshCube* cube) const;
    // Slot i, null when i is not below the maximum cubes.
    const SNMNavMeshCube* GetCube(u32 i) const;
    SNMNavMeshCube* GetCube(u32 i);
    i32 GetMaxCubes() const;
    i32 GetCubeCount() const;
    // Enters a cube (loader or builder thread): takes over src's two data pointers (nulled in src) and writes
    // the slot index into src. 0, src untouched, when a cube stands at its coordinates or no slot is free. The
    // caller vouches that the brick data is compact and checked (ReadCube does both).
    i32 AddCube(SNMNavMeshCube& src);
    // Builder: removes the cube at (x, y, z), releasing data that is not frame-owned. 0 when none stands there.
    i32 RemoveCube(i32 x, i32 y, i32 z);
    // Reads one cube record of a navigation file from bytes (loader thread): the fixed part, then the brick
    // data and the triangle list, copied into the mesh's frames, then AddCube. used gets the record's length
    // whether or not the cube was entered. -1 when the record is cut short or malformed (bad brick data,
    // octant offsets beyond the list); 0 when AddCube refused it; 1 when entered.
    i32 ReadCube(const u8* data, u32 size, u32& used);
    // Bricks per cube edge and the brick size.
    void GetCubeAndBrickSize(i32& bricksPerCube, i32& brickSize) const;
    // Brick flags at a navmesh position; 0 where no cube stands.
    u32 IsObstruct(const i32* position) const;
    u32 IsObstruct(i32 x, i32 y, i32 z) const;
    // 1 when a brick sampled in the box (steps of one brick, both ends inside) carries a flag.
    u32 IsObstruct(const i32* min, const i32* max) const;
    inline u32 GetCollionFlag(i32 x, i32 y, i32 z) const;

    // The mesh-wide palette of block patterns (loader thread): copies count entries; 0 when memory fails.
    i32 SetPalette(const u64* entries, u32 count);
    const u64* GetPalette() const { return m_cubes.palette; }
    u32 GetPaletteCount() const { return m_cubes.paletteCount; }
    // Set by the navigation once its file is loaded; the accurate height search needs it.
    void SetBrickDataPresent(i32 on) { m_cubes.brickDataPresent = on; }
    i32 IsBrickDataPresent() const { return m_cubes.brickDataPresent; }

    // Accurate triangles (loader or builder thread). Appends a vertex; its index, 0xFFFFFFFF when the array
    // cannot grow.
    u32 GetVertIndex(const float* v);
    // Appends a triangle; an index of 0xFFFFFFFF is replaced by a new vertex and written back. Nothing when
    // memory fails.
    void AddTriangles(const float* a, const float* b, const float* c, u32 flag, u32& ia, u32& ib, u32& ic);
    // Builder: gives every cube slot an empty build list, then lists each accurate triangle in every cube it
    // passes through (nav/navcubevoxel.h), entering the cubes that are missing while slots are free.
    void BuildCubeInsectTri();
    // Builder: rebuilds the raw brick layers of cube slot `cube` from the triangles of its build list (brick flag:
    // triangle flag >> 20) and its octant triangle references, then frees the list. A cube without a list or
    // with an empty one loses its layers and keeps its references. 0 when the cube would need more than 21845
    // references (its layers are built, it gets none; the caller logs it); 1 otherwise, also for a slot out of
    // range.
    i32 BuildBeforeBrickFormAccTri(u32 cube);
    // Builder: counts the block patterns of every cube's raw layers into the mesh-wide palette (the empty block
    // at index 0, then by count, descending, and value) and replaces each cube's layers by its compact form with
    // its references behind it. Compact cubes are unpacked over the old palette first and packed again.
    void BuildBrickFormBefore();
    // The palette step of BuildBrickFormBefore: adds one to counts[pattern] for every non-empty block of every
    // raw layer, and the number of blocks looked at (empty ones included) to blocks.
    void CountBrickPatterns(std::unordered_map<u64, u32>& counts, u64& blocks) const;
    void ClearAccurateTri();
    u32 GetAccurateTriCount() const { return m_cubes.triCount; }
    u32 GetAccurateVertCount() const { return m_cubes.vertCount; }
    // Vertices of accurate triangle t; 0 when t or one of its vertices is out of range.
    i32 GetAccurateTri(u32 t, const float*& a, const float*& b, const float*& c) const;
    u32 GetAccurateTriFlag(u32 t) const { return t < m_cubes.triCount ? m_cubes.triFlags[t] : 0; }
    // The raw arrays the navigation files store: 3 floats per vertex, 3 vertex numbers per triangle, a value per
    // triangle (null when empty).
    const float* GetAccurateVerts() const { return m_cubes.verts; }
    const u32* GetAccurateTris() const { return m_cubes.tris; }
    const u32* GetAccurateTriFlags() const { return m_cubes.triFlags; }
    // The ground under a point: p its navmesh position, fp the same as floats. Searches six brick rows from
    // one above p down for the first solid brick (out[2] = its top) and the highest accurate triangle height
    // strictly between fp.y - maxDrop and fp.y + brick size (out[1]). 1 when both were found.
    i32 GetBrickAccurateHight(const i32* p, const float* fp, float* out, float maxDrop) const;

    // --- Brick traces (nav/navbricktrace.cpp; read only, any thread) ---

    // The bricks the segment passes through, face-connected, from the start's: the first capacity go to
    // bricks (three indices each, count set to 0 first) when both are given, the rest are appended to lines
    // as two vertices each (the brick's corners).
    void GetLineCheckPix(const i32* start, const i32* end, std::vector<SNavDBVertex>& lines, i32* bricks, i32* count,
                         i32 capacity) const;
    // The unit normal of the nearest accurate triangle that a probe of two bricks from position along the
    // unit direction meets, in the first of its first ten bricks whose octant holds a hit. 1 and normal
    // written; 0 (normal untouched) without a loaded main file or a hit.
    i32 GetTrangelNormal(const i32* position, const float* direction, float* normal) const;
    // Draws the bricks that the segment's horizontal projection crosses in the start's brick row.
    void GetLineCheck2DPix(const i32* start, const i32* end, std::vector<SNavDBVertex>& lines) const;

    // --- Dynamic collision models: the process-wide registry (nav/navdcollision_registry.cpp) ---
    //
    // Every world core reads the registry at once (GetDCollision) while the loader, on the main thread or the
    // configuration updater's, adds and unloads models under the registry's own lock. Slots never move: a
    // reader never sees a half-grown list. A model is destroyed by UnLoadDCollision only: the loader's caller
    // unloads a version's models when that version of the NPC motion configuration is freed, which happens
    // after every world core has switched to the next version (core/logiccfg.h), and a new version loads its
    // models afresh beside the old ones, so no query holds a model while it is destroyed.

    // Registers a model, which the registry then owns; the index of a model already registered; -1 for null
    // or when the registry is full.
    static i32 AddDCollision(SDCollision* model);
    // Index of the first registered model whose name equals name; -1 for none. Loader thread.
    static i32 FindDCollision(const char* name);
    // 1 when a registered model came from that file. Loader thread.
    static i32 IsLoaded(const char* file);
    // The model of a slot; null for an emptied slot or an index not below the slot count. Any thread.
    static SDCollision* GetDCollision(u32 index);
    // Slots, emptied ones included.
    static u32 GetDCollisionCount();
    // Slots that hold a model.
    static u32 GetDCollisionRealCount();
    // Destroys the model of a slot and empties it (the index is never reused); 0 when the index is not
    // below the slot count, 1 otherwise (also for an empty slot).
    static i32 UnLoadDCollision(u32 index);
    // Adds a load's reference to the model of a slot; 0 for an empty slot. Loader thread.
    static i32 AcquireDCollision(u32 index);
    // Takes one reference; at the last (or for a model nobody acquired) destroys it as UnLoadDCollision does.
    static void ReleaseDCollision(u32 index);
    // Destroys every model, empties the list and the name map. Shut-down, once no core runs.
    static void ClearDCollision();
    // The loader's name map: the model name filed under a lookup key (the first filing of a key stays).
    static void AddDCollisionName(const char* key, const char* modelName);
    // 0 when the key is not filed.
    static i32 FindDCollisionName(const char* key, std::string& modelName);
    // A copy of the whole name map, in key order.
    static std::map<std::string, std::string> GetDCollisionNames();
    // 1 when the box around the segment a-b (logic units, widened by 32) may touch the shape's model, whatever
    // its turn about the vertical axis; 0 when it cannot or the shape names no model.
    static i32 CheckDObjInesect(const SLogicVectorBase& a, const SLogicVectorBase& b, const SNavCollisionShape* shape);

    // --- Brick line checks, dynamic brick flags, brick walks and searches (nav/navlinecheck.h) ---
    //
    // Positions are absolute navmesh positions; mask is the set of brick flag bits that count as solid, mode
    // bit 1 tests static bricks and bit 2 the dynamic obstacles of table (which may be null). The mesh is only
    // read; the dynamic tests write the scan marks of the table's shapes, so one table serves one thread at a
    // time. out is written only on a hit, unless noted.

    // 1 and the hit (kind, navmesh position, face 2/4/8 or 0, object or brick flags) at the first blocked
    // brick of the segment; 0 when every brick is free.
    u32 LineCheck(const i32* start, const i32* end, SDCollisionPar& par, SCollisionOutPar& out, u32 filterMask,
                  u32 checkMode, SDObstacleTable* table) const;
    // Walks 256-unit octant cells. mode 0: 1 when a cell lists an accurate triangle whose upper flag half
    // shares a bit with flags. mode not 0: 1 at the first cell in an existing cube, its centre to out.
    u32 LineCheckFast(const i32* start, const i32* end, u32 flags, u32 mode, i32* out) const;
    // One result per triangle group met (name, smallest hit parameter, id); count holds the capacity on entry
    // and the results on return. 1 when any was filled.
    u32 LineCheckNode(const i32* start, const i32* end, SLineCheckNodeRes* results, u32& count, u32 flags) const;
    // Flag bits of the obstacle that the caller's shape, set at the centre of brick (bx, by, bz), collides
    // with; 0 when none. hitObject gets that obstacle or null.
    u32 GetDynamicBrickFlag(u32 bx, u32 by, u32 bz, SDCollisionPar& par, const SNavCollisionShape*& hitObject,
                            SDObstacleTable* table) const;

    // A ground cell of a walk: brick x and brick z.
    struct SNextPos {
        i32 x;
        i32 z;
    };
    // Walks the chain of cells from brick (x, y, z) (y the floor under the walker; cells[0] the start),
    // climbing or dropping one brick per cell. 1 when the whole chain is walkable; 0 with walkType 1 (no
    // floor) or 2 (blocked) and out the stop. steps gets the cells reached; records (brick x, height, z per
    // cell) the first recordCount cells. out is always reset.
    u32 CanVexWalk(const SNextPos* cells, u32 count, i32 x, i32 y, i32 z, u32 recordCount, SDCollisionPar& par,
                   SCollisionOutPar& out, u32& steps, u32& walkType, i32* records, u32 mask, u32 mode,
                   SDObstacleTable* table) const;
    // The straight ground segment (x0, y0, z0) -> (x1, z1) as a 4-connected chain, walked. 0 also when the
    // chain would exceed maxCells or 1023 cells.
    u32 LineCheck2D(i32 x0, i32 y0, i32 z0, i32 x1, i32 z1, u32 maxCells, SDCollisionPar& par,
                    SCollisionOutPar& out, u32& steps, u32& walkType, i32* records, u32 mask, u32 mode,
                    SDObstacleTable* table) const;
    // Best-first searches over the brick grid from from's brick towards to's, on the caller's pool and queue
    // (one search at a time on them). Return the path entries written (brick keys; three plain values when
    // both ends share a brick), 0 for a missing argument or no start node.
    u32 FindLevelFathAccurate(const i32* from, const i32* to, u32* path, u32 maxPath, SNMNodePool* pool,
                              SNMNodeQueue* queue, SDCollisionPar& par, SCollisionOutPar& out, u32 mask, u32 mode,
                              SDObstacleTable* table) const;
    u32 FindLevelFath(const i32* from, const i32* to, u32* path, u32 maxPath, SNMNodePool* pool,
                      SNMNodeQueue* queue, SDCollisionPar& par, SCollisionOutPar& out, u32 mask, u32 mode,
                      SDObstacleTable* table) const;
    u32 FindCubeFath(const i32* from, const i32* to, u32* path, u32 maxPath, SNMNodePool* pool, SNMNodeQueue* queue,
                     SDCollisionPar& par, SCollisionOutPar& out, u32 mask, u32 mode, SDObstacleTable* table) const;
    // Bricks of the tallest column a check tests above a capsule's base: 1 in a new mesh; the navigation
    // file loader sets it from the build parameters.
    i32 GetColumnLimit() const { return m_columnLimit; }
    // Files a triangle group's name (loader or builder thread); the first filing of an id stays.
    void SetIdName(u16 id, const char* name) { m_cubes.idNames.emplace(id, name ? name : ""); }
    // Builder: replaces the whole id-name table by a copy of names.
    void SetIdNames(const std::map<u16, std::string>& names) { m_cubes.idNames = names; }
    void SetColumnLimit(i32 limit) { m_columnLimit = limit; }

protected:
    virtual ~SNMNavMesh();

private:
    friend struct SNMMeshAccess;
    friend struct SNMFileLoader;

    u32 AllocLink(SNMMeshTile* tile);
    void FreeLink(SNMMeshTile* tile, u32 link);
    void ConnectIntLinks(SNMMeshTile* tile);
    void BaseOffMeshLinks(SNMMeshTile* tile);
    // Links tile and its neighbour nei across side, both ways: tile's polygons to nei's, then nei's to tile's.
    void ConnectExtLinks(SNMMeshTile* tile, SNMMeshTile* nei, i32 side);
    void ConnectExtOffMeshLinks(SNMMeshTile* tile, SNMMeshTile* target, i32 side);
    void UnconnectExtLinks(SNMMeshTile* tile, i32 side);
    // ReadCube; with brickChecked the caller has already checked the brick data (SNMCheckCubeBrickData).
    i32 ReadCube(const u8* data, u32 size, u32& used, bool brickChecked);
    SNMMeshTile* GetNeighbourTileAt(i32 x, i32 y, i32 side) const;
    i32 ValidTileBlob(const u8* data, i32 dataSize) const;
    // 0 when the polygon has no detail triangles (closest then unwritten).
    i32 ClosestOnDetail(const SNMMeshTile* tile, u32 ip, const i32* pos, i32* closest) const;
    void CalcTileLoc(const i32* pos, i32& tx, i32& ty) const;
    void FreePathLayers();
    // Sets the cube storage up from the parameters; 0 for a cube geometry the compact brick form cannot hold.
    i32 InitCubes(const SNMNavMeshParams& p);
    // Builder: moves cube data that a file load left in the frames into arrays of the cubes' own, so the brick
    // builders may free and replace it.
    void OwnCubeData();

    i32 m_ref = 1;
    SNMNavMeshParams m_params = {};
    i32 m_orig[3] = {0, 0, 0};
    i32 m_max[3] = {0, 0, 0};
    i32 m_tileWidth = 0;
    i32 m_tileHeight = 0;
    i32 m_maxTiles = 0;
    i32 m_tileLutSize = 0;
    i32 m_tileLutMask = 0;
    SNMMeshTile** m_posLookup = nullptr;
    SNMMeshTile* m_nextFree = nullptr;
    SNMMeshTile* m_tiles = nullptr;
    STilePathTable* m_pathLayers[SNM_MAX_PATH_LAYERS] = {};
    u32 m_layerMasks[SNM_MAX_PATH_LAYERS] = {};
    u32 m_saltBits = 0;
    u32 m_tileBits = 0;
    u32 m_polyBits = 0;
    i32 m_areaCost[64];
    SNMNodePool* m_nodePool = nullptr;
    SNMNodeQueue* m_openList = nullptr;
    i32 m_initialised = 0;
    SNMCubeStore m_cubes;
    i32 m_columnLimit = 1;
    SNMTileFiles m_files;

    u32 BrickSearch(u32 kind, const i32* from, const i32* to, u32* path, u32 maxPath, SNMNodePool* pool,
                    SNMNodeQueue* queue, SDCollisionPar& par, SCollisionOutPar& out, u32 mask, u32 mode,
                    SDObstacleTable* table) const;
};

// The brick lookup sits in the line checks' inner loops: inline.
#include "nav/navcube_lookup.h"
