// The editor back end: the builder's working state for one editing tool. It owns the input geometry and the
// navigation mesh being built, holds the build parameters that every navigation file carries, the
// intermediate data of the last tile build, the boxes drawing shows, the progress callback and the dynamic
// collision meshes, and answers the tool's input edits and queries.
//
// Points handed in are editor coordinates; the input geometry keeps build coordinates (divided by the global
// scale) and the mesh integer mesh units. Operations that need the geometry or the mesh do nothing (or return
// 0) while it is missing. Builder thread only; nothing is locked.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "nav/navmeshfile.h"
#include "nav/navtilemesh.h"
#include "navbuild/navbuildtimes.h"
#include "platform/base.h"
#include "platform/logic_math.h"

class SInputGeom;
class SDCollision;
class SDDDebugDraw;
struct SNBHeightfield;
struct SNBCompactHeightfield;
struct SNBContourSet;
struct SNBPolyMesh;
struct SNBPolyMeshDetail;

// Progress of the long builds: the step's text, work done and work in all.
typedef void (*SNavBuildNotify)(const char* text, unsigned int done, unsigned int total);

// What a tile build derives from the parameters (cells and cell heights unless said otherwise; lengths in
// build units).
struct SNBTileConfig {
    i32 width;
    i32 height;
    i32 tileSize;
    i32 borderSize;
    float cs;
    float ch;
    float bmin[3];
    float bmax[3];
    float walkableSlopeAngle;
    i32 walkableHeight;
    i32 walkableClimb;
    i32 walkableRadius;
    i32 maxEdgeLen;
    float maxSimplificationError;
    i32 minRegionArea;
    i32 mergeRegionArea;
    i32 maxVertsPerPoly;
    float detailSampleDist;
    float detailSampleMaxError;
};

// A box drawing shows: its colour, then its corners in build units.
struct SNavEditorBox {
    u32 colour;
    float bmin[3];
    float bmax[3];
};

// One source mesh of a dynamic collision model: separate triangles in integer mesh units, a flag value per
// triangle, the brick shift, and whether the whole box is solid.
struct SNavDCollisonMesh {
    std::string name;
    std::vector<i32> verts;   // nine per triangle
    std::vector<u32> values;  // one per triangle
    u32 shift = 5;
    u32 fill = 0;

    // Takes the name, the points (editor units, to integer mesh units), the values (a short list padded with
    // 0) and fill. 0, nothing taken, for a name of more than 255 characters.
    i32 InitData(const std::string& name, const std::vector<float>& verts, const std::vector<u32>& values, u32 fill);
    // Fills a fresh model: a box of whole bricks round the points and the origin, the triangles' bricks solid
    // with their values and the closed inside filled, or with fill the whole box solid. 0 for a null model.
    i32 BuildDCollision(SDCollision* model) const;
};

class SNavEditorHelper : public INavMeshFileBuilder {
public:
    // Default parameters, both boxes cleared, no callback; no geometry and no mesh until Init.
    SNavEditorHelper();
    // Cleanup, then frees the mesh, the geometry, the collision meshes and the draw sink.
    ~SNavEditorHelper();
    SNavEditorHelper(const SNavEditorHelper&) = delete;
    SNavEditorHelper& operator=(const SNavEditorHelper&) = delete;

    // A fresh empty mesh (not initialised) and empty geometry, replacing any held; parameters, intermediate data
    // and collision meshes stay.
    void Init();
    // Frees the mesh and the geometry (both null afterwards), then Cleanup.
    void UnInit();
    // Frees the intermediate data of the last tile build.
    void Cleanup();
    // Cleanup, then the geometry's MeshChanged.
    void MeshChanged();
    // A new empty mesh; the geometry loses its connections, volumes, link and accurate triangles and find-path
    // points but keeps its mesh, box and id names.
    void CleanNavAndInput();
    // Applies the parameters to the geometry and works out the mesh capacities.
    void SetParameter() { SetTile(); }
    void SetTile();
    void SetNotify(SNavBuildNotify notify) { m_notify = notify; }
    // Every parameter to its default.
    void ResetCommonSettings();

    // --- Input mesh ---

    // A batch of triangles whose indices count from the batch's first vertex (the 32-bit form scales the
    // points to build units, the 16-bit form keeps them). 0 when there is no geometry or the batch is refused
    // (null arrays, negative counts, an index past its vertices).
    i32 AddVertex(const float* verts, i32 nverts, const u16* inds, i32 ntris);
    i32 AddVertex(const float* verts, i32 nverts, const u32* inds, i32 ntris);
    // 1; nothing added without geometry.
    i32 AddTriangle(const float* a, const float* b, const float* c);
    // A new geometry from a text mesh file, or from arrays (chunks of 256 triangles); the mesh is dropped and
    // stays null. 0 (logged) when the mesh cannot be read or indexed.
    i32 LoadMesh(const char* path);
    i32 LoadMesh(const float* verts, i32 nverts, const u32* tris, i32 ntris);
    void SetNavBox(const float* bmin, const float* bmax);
    // The geometry's bounds (build units); null without geometry.
    const float* GetBoundsMin() const;
    const float* GetBoundsMax() const;

    // --- Editing, forwarded to the geometry ---

    // A connection of radius 1; one way when oneWay is not 0.
    void CreatOffMeshLink(const float* start, const float* end, u8 area, u16 flags, u32 oneWay);
    // Removes the connection owning the end point nearest p, when that point lies strictly within radius.
    void RemoveOffMeshLink(const float* p, float radius);
    void AddConvexVolumes(float a, float b, u32 area, std::vector<float>& points);
    void RemoveConvexVolumes(const float* p);
    void AddLinkTriangle(const float* a, const float* b, const float* c, u32 type);
    void RemoveLinkTriangle(const float* p);
    void RemoveLinkTriangle(const float* start, const float* end);
    void AddFindPathPoint(const float* p, u32 type);
    void RemoveFindPathPoint(const float* p);
    // Stored in integer mesh units (rounded as the mesh rounds), held as floats.
    void AddAccurateTri(const float* a, const float* b, const float* c, u32 flag);
    void AddIdName(u16 id, std::string name);

    // --- Queries ---

    // The input mesh against the segment; t the fraction along it. 0 without geometry or a hit.
    i32 RayCast(const float* start, const float* end, float& t);
    // The mesh's tile validation; 0 without a mesh.
    i32 CheckNavMeshDate(i32& x, i32& z);
    // 1 when a flagged input triangle touches the box (build units); 0 otherwise, logged when there is no input
    // mesh.
    i32 HaveTris(const float* bmin, const float* bmax);

    // --- Building the mesh's tiles (navbuild/navsampletile.cpp) ---

    // The whole build: sizes and initialises a new mesh, builds every tile when buildTiles is set, then hands
    // the accurate triangles to the mesh and builds its cubes' brick forms. 0 (logged) without an input mesh,
    // or when the mesh cannot be made or initialised (the old mesh is gone by then).
    i32 BuildNavmesh();
    // Builds every tile of the grid row by row, replacing each tile that built, keeping the old one where a
    // build failed, then removes the tiles the mesh's validation reports. 0 without a ready mesh or geometry.
    i32 BuildAllTiles();
    // Builds and replaces the one tile under p (editor units). 0 without a ready mesh, when the tile builds no
    // data or the mesh refuses it.
    i32 BuildTile(const float* p);
    // One tile's data blob over bmin..bmax (build units): a new[] block the caller owns, its size in dataSize;
    // null (logged where a stage failed) when nothing was built.
    u8* BuildTileMesh(i32 tx, i32 ty, const float* bmin, const float* bmax, i32& dataSize);
    // Removes every tile of the grid. 0 without a ready mesh or geometry.
    i32 RemoveAllTiles();
    // Removes the tile under p; 1 when there was one.
    i32 RemoveTile(const float* p);
    // The tile grid position of p (editor units). 0 without a ready mesh or geometry.
    i32 GetTilePos(const float* p, i32& tx, i32& tz);
    // Works the tile build configuration out of the parameters for the tile box bmin..bmax (build units).
    void DeriveTileConfig(const float* bmin, const float* bmax);
    // The block BuildNavmesh initialises the mesh with, from the parameters, the geometry's bounds and the
    // capacities SetTile worked out.
    SNMNavMeshParams MakeMeshParams() const;
    // While set, the intermediate data of the last tile build stays until the next Cleanup (for drawing).
    void SetKeepInterResults(i32 keep) { m_keepInterResults = keep; }
    const SNBCompactHeightfield* GetCompactHeightfield() const { return m_chf; }
    const SNBPolyMesh* GetPolyMesh() const { return m_pmesh; }
    const SNavEditorBox& GetTileBox() const { return m_tileBox; }
    const SNavEditorBox& GetCubeBox() const { return m_cubeBox; }
    float GetTileBuildTime() const { return m_tileBuildTime; }
    float GetTileMemUsage() const { return m_tileMemUsage; }
    i32 GetTileTriCount() const { return m_tileTriCount; }

    // --- Cube and brick obstruction (navbuild/navsamplecube.cpp) ---
    //
    // The grid: cubes of cubeBricks bricks of brickSize a side from the geometry's bounds minimum; a point's cube
    // and brick indices truncate toward zero. Every operation returns 0 without a ready mesh and geometry, and
    // with cubeBricks below 1.

    // The cubes the scene needs: those of the flagged input triangles and those touching an area volume. 0,
    // logged, without an input mesh.
    u32 CaculCubeNeed();
    // Registers a fresh cube at the cube holding p (editor units), replacing the one there; the add's result.
    // 0 when cubeBricks cubed is not a multiple of 32 or the mesh has no free slot.
    i32 BuildObstruct(const float* p);
    // Registers every needed cube.
    i32 BuildAllObstruct();
    // Removes the cube holding p; 0 when none stood there.
    i32 RemoveObstruct(const float* p);
    i32 RemoveAllObstruct();
    // Moves the current-cube box to the cube holding p; builds nothing.
    i32 SetCurrentCube(const float* p);
    // The cube holding p and the brick inside it.
    i32 GetCubePos(const float* p, i32& cx, i32& cy, i32& cz, i32& bx, i32& by, i32& bz);
    // 1 when the brick at the logic point p (clamped into the mesh's map box) or the one above is obstructed;
    // 0 without a mesh.
    i32 IsInObstruct(const SLogicVectorBase& p);

    // --- Navigation files (navbuild/navsample.cpp) ---

    // Writes a navigation file: kind 0 the whole mesh, kind 1 the index of a tile-file set, whose cell ids are
    // appended to cellIds. 0 (logged) for a null path, no mesh, a file that cannot be made or a short write.
    i32 SaveAll(const char* path, std::vector<u32>& cellIds, u32 kind);
    // Writes the index, the polygon file and the non-empty cell files of a tile-file set. 0 (logged) for a path
    // without a folder part or with its last "." before its last "/", no mesh, a cell grid wider than 100 cells
    // on an axis, or a file that cannot be made or written; earlier files then stay.
    i32 SaveToTileFile(const char* path);
    // Appends the names of every file SaveToTileFile writes for path.
    void GetTilePathes(std::string& path, std::vector<std::string>& out);
    // A new mesh loaded from a whole navigation file (an empty one stays when the load fails).
    i32 LoadAll(const char* path);
    // One file of a tile-file set into the mesh: the polygon file, a cell file, or a whole file, by its name.
    i32 LoadTileTileNav(const char* path);
    // The main file's reader hands over the parameters here and the link and volume block below; the block
    // goes into the geometry (made when missing). 0 when refused.
    SNavMeshParameter& BuildParameter() override { return m_par; }
    i32 LoadLinkAndVolumeDate(const u8* data, u32 length, u32 version) override;
    // The geometry's link and volume block (a new[] block the caller frees); 0 without geometry or when the
    // block cannot be made.
    i32 CreatLinkAndVolumeDate(u8*& data, u32& size);
    // The mesh's tile file size (cell edge of a tile-file set, integer units); 0 and nothing without a mesh.
    u32 GetTileFileSize() const;
    void SetTileFileSize(u32 size);
    // Rebuilds the mesh's path layers from the find-path points, one layer per point type (type 0 and an
    // eleventh type build nothing). 0 without geometry, input mesh or navigation mesh.
    i32 BuildFindPathTable();
    // Writes the path-table file of the layers whose type is 2 or more, counted from the first. 0 (logged)
    // without a mesh or geometry, for a counted layer without tables, a file that cannot be made or a short
    // write.
    i32 SaveFindPathTable(const char* path);
    // The mesh's path-table reader; 0 without a mesh.
    i32 LoadNavPathTable(const char* path);

    // --- Dynamic collision meshes (navbuild/navdcollisionmesh.cpp) ---

    // Appends a source mesh (InitData); nothing for a name InitData refuses.
    void AddDCollisonMesh(const std::string& name, const std::vector<float>& verts, std::vector<u32>& values,
                          u32 fill);
    i32 HaveDCollision(std::string name) const;
    // Builds every held mesh into a new model of the runtime's registry; 1.
    i32 BuildDCollision();
    // Unloads every registered model, empties the name pairs and drops the held meshes.
    void ClearDCollision();
    // Sets (or with clear clears) value on the bricks of the registered models of that name whose centres lie
    // strictly within radius of centre (integer units).
    void SetDCollisionColor(std::string name, u32 value, const float* centre, float radius, u32 clear);
    // Files a name pair for the collision data; an empty text or a key already filed changes nothing.
    static void AddDCollisionPair(const std::string& first, const std::string& second);
    // The collision data of every registered model with the name pairs ("VAND", version 4), a new[] block the
    // caller frees. 0, data null and size 0, without a name pair or memory.
    static i32 GetDCollisionData(u8*& data, u32& size);

    SNavMeshParameter* GetPar() { return &m_par; }
    SInputGeom* GetInputGeom() { return m_geom; }
    SNMNavMesh* GetNavMesh() { return m_navMesh; }
    const SNBTileConfig& GetTileConfig() const { return m_cfg; }
    i32 GetMaxTiles() const { return m_maxTiles; }
    i32 GetMaxPolys() const { return m_maxPolys; }
    i32 GetMaxCubes() const { return m_maxCubes; }
    std::vector<SNavDCollisonMesh>& GetDCollisionMeshes() { return m_dcolMeshes; }

private:
    SInputGeom* m_geom = nullptr;
    SNMNavMesh* m_navMesh = nullptr;
    u8 m_navMeshDrawFlags = 3;
    SNavMeshParameter m_par;
    i32 m_keepInterResults = 0;
    SNBBuildTimes m_buildTimes = {};

    u8* m_triareas = nullptr;
    SNBHeightfield* m_solid = nullptr;
    SNBCompactHeightfield* m_chf = nullptr;
    SNBContourSet* m_cset = nullptr;
    SNBPolyMesh* m_pmesh = nullptr;
    SNBPolyMeshDetail* m_dmesh = nullptr;

    SNBTileConfig m_cfg = {};
    i32 m_maxTiles = 0;
    i32 m_maxPolys = 0;
    i32 m_maxCubes = 0;

    SNavEditorBox m_cubeBox = {};
    SNavEditorBox m_tileBox = {};
    float m_tileBuildTime = 0;
    float m_tileMemUsage = 0;
    i32 m_tileTriCount = 0;

    SDDDebugDraw* m_dd = nullptr;
    SNavBuildNotify m_notify = nullptr;
    std::vector<SNavDCollisonMesh> m_dcolMeshes;

    void ClearBoxes();
    bool Ready() const { return m_geom && m_navMesh && m_navMesh->IsInit(); }
    void Notify(const char* text, u32 done, u32 total) const {
        if (m_notify) m_notify(text, done, total);
    }
    // The tile grid of the geometry's bounds, in tiles along x and z.
    void TileGrid(i32& tw, i32& th) const;
    void SetTileBox(i32 tx, i32 ty, u32 colour);
    // Swaps the data in as tile (tx, ty); 0, the data freed, when the mesh refuses it.
    i32 ReplaceTile(i32 tx, i32 ty, u8* data, i32 size);
    i32 TilePosOf(const float* p, i32& tx, i32& ty) const;
    // The cube grid's edge lengths and bricks per edge; 0 when cubeBricks is below 1 or a length is not
    // positive.
    bool CubeGrid(float& cubeEdge, i32& bricks) const;
    void CubeGridExtent(i32& cx, i32& cy, i32& cz) const;
    bool CubeOf(const float* p, i32& cx, i32& cy, i32& cz) const;
    void SetCubeBox(i32 cx, i32 cy, i32 cz);
    // The keys of the cubes the flagged triangles (measured from origin) and the area volumes touch.
    void CollectCubeKeys(const float* origin, std::set<unsigned long long>& keys) const;
    // BuildNavmesh's last steps: the accurate triangles into the mesh's cubes, then their brick forms.
    void BuildCubeForms();
    void BuildBrickForms();
};

// The repair after a tile build: while check reports a bad tile (1 and its grid position), remove takes it out.
// Logs each removal; stops, logged, when a removal fails or a position comes again. Returns the removals.
i32 SNavRemoveBadTiles(i32 (*check)(void* ctx, i32& x, i32& z), i32 (*remove)(void* ctx, i32 x, i32 z), void* ctx);
