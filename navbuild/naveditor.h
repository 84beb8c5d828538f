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
class SNavFileOut;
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

class SNavEditorHelper final : public INavMeshFileBuilder {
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
    // How many tiles BuildAllTiles builds at once: 1 (the default) builds them on the calling thread; more
    // start that many worker threads for the build, while the mesh, the log and the progress callback still
    // take each tile on the calling thread in row order, so the mesh and its files come out the same. While
    // intermediate results are kept the build stays on the calling thread. Below 1 counts as 1.
    void SetBuildThreads(i32 threads) { m_buildThreads = threads < 1 ? 1 : threads; }
    // The tile grid over the geometry's bounds, tiles along x and z; 0 and 0 without geometry.
    void GetTileGrid(i32& tw, i32& th) const { TileGrid(tw, th); }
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
    //
    // Every file goes to a temporary beside its target and replaces it only once all of it is on the disk
    // (navbuild/navfileout.h): a save that fails leaves the old file as it was.

    // Writes a navigation file: kind 0 the whole mesh, kind 1 the index of a tile-file set, whose cell ids are
    // appended to cellIds. 0 (logged) for a null path, no mesh, a file that cannot be made or a short write.
    i32 SaveAll(const char* path, std::vector<u32>& cellIds, u32 kind);
    // Writes the index, the polygon file and the non-empty cell files of a tile-file set. 0 (logged) for a path
    // without a folder part or with its last "." before its last "/", no mesh, a cell grid wider than 100 cells
    // on an axis, or a file that cannot be made or written; the old set then stays as it was.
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

    // --- Drawing for the tool (navbuild/navsampledraw.cpp) ---
    //
    // One sink collects what the drawing operations send until BeginDraw empties it; the lists handed out are
    // copies.

    // Empties the sink's points, lines and triangle chunks.
    void BeginDraw();
    // Polygon ref in colour (at opacity 0x40); nothing without a mesh.
    void DrawNavmeshPoly(u32 ref, u32 colour);
    // Draws the scene by flags (0x1 input mesh, 0x8 tile grid, 0x20 volumes, 0x40 link triangles, 0x80 accurate
    // triangles, 0x100 the polygons of path type mask; the connections, find-path points, boxes and, with a mesh,
    // the mesh itself always) and copies the sink's three lists out. Nothing at all without geometry or its mesh.
    void GetDrawVertex(std::vector<SNavDBVertex>& points, std::vector<SNavDBVertex>& lines,
                       std::vector<std::vector<SNavDBVertex>>& chunks, u32 flags, u32 mask, const float* centre,
                       float radius);
    // Draws the bricks of the registered models of that name whose flags meet flag; out gets the sink's first
    // triangle chunk, and stays as it is when the sink holds none.
    void GetDCollisionDrawVerts(const std::string& name, std::vector<SNavDBVertex>& out, u32 flag);
    // The sink; null until the first drawing.
    SDDDebugDraw* GetDebugDraw() const { return m_dd; }
    void SetNavMeshDrawFlags(u8 flags) { m_navMeshDrawFlags = flags; }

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

    i32 m_buildThreads = 1;
    bool m_borrowedGeom = false;  // a worker of a parallel build reads its owner's geometry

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
    // The sink, made on first use; null when memory fails.
    SDDDebugDraw* Sink();
    bool Ready() const { return m_geom && m_navMesh && m_navMesh->IsInit(); }
    void Notify(const char* text, u32 done, u32 total) const {
        if (m_notify) m_notify(text, done, total);
    }
    // The tile grid of the geometry's bounds, in tiles along x and z.
    void TileGrid(i32& tw, i32& th) const;
    void SetTileBox(i32 tx, i32 ty, u32 colour);
    // BuildAllTiles' row loop over m_buildThreads worker threads; false, with nothing built, when the workers
    // cannot be started.
    bool BuildTilesInParallel(i32 tw, i32 th);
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
    // SaveAll's bytes (kind 0 the whole mesh, kind 1 the index of a tile-file set) into an open file.
    void PutAll(SNavFileOut& out, std::vector<u32>& cellIds, u32 kind);
};

// The repair after a tile build: while check reports a bad tile (1 and its grid position), remove takes it out.
// Logs each removal; stops, logged, when a removal fails or a position comes again. Returns the removals.
i32 SNavRemoveBadTiles(i32 (*check)(void* ctx, i32& x, i32& z), i32 (*remove)(void* ctx, i32 x, i32 z), void* ctx);

// ---- The editor interface (navbuild/naveditorfacade.cpp) ----
//
// The one face an editing tool drives the builder through. Points are editor coordinates (build coordinates x
// g_fScale); with the scale at 100 they equal integer mesh units up to rounding. Operations needing a mesh
// return 0 or do nothing without one; the "ready" ones also want it initialised (HaveMesh). Init comes first.
// One tool thread; the build log and the collision name pairs are process-wide and unguarded.
class INavMeshEditor : public IOrvane {
public:
    // A fresh empty mesh and input geometry; installs the process-wide build log as the current one. 1.
    virtual int Init() = 0;
    // The build parameters, edited in place; they live with the editor.
    virtual SNavMeshParameter* GetPar() = 0;
    virtual unsigned int GetTileFileSize() = 0;
    virtual void SetTileFileSize(unsigned int size) = 0;
    // Indexed triangles into the input mesh (the 32-bit form scales the points, the 16-bit form keeps them).
    // 0 when refused.
    virtual int AddTriangels(const unsigned int* inds, unsigned int ntris, const float* verts, unsigned int nverts) = 0;
    virtual int AddTriangels(const unsigned short* inds, unsigned int ntris, const float* verts,
                             unsigned int nverts) = 0;
    virtual int AddTriangle(const float* a, const float* b, const float* c) = 0;
    virtual void SetNavBox(const float* bmin, const float* bmax) = 0;
    // Navigation files: a whole ".SNav" file, path tables, a tile-file set. 0 (logged) on failure.
    virtual int LoadNavMesh(const char* path) = 0;
    virtual int SaveNavmesh(const char* path) = 0;
    virtual int LoadNavPathTable(const char* path) = 0;
    virtual int SaveNavPathTable(const char* path) = 0;
    virtual int SaveNavmeshToTileFile(const char* path) = 0;
    // Applies the parameters to the input and works out the mesh capacities.
    virtual void ReSetPar() = 0;
    virtual void CleanInputSceneMesh() = 0;
    virtual void CleanNavAndInput() = 0;
    // The input mesh against the segment; t the fraction along it. 0 without a hit.
    virtual int RayCast(const float* start, const float* end, float& t) = 0;
    // Ready. The segment (truncated, raised by one brick) against the mesh's bricks; non-zero on a hit, whose
    // point goes to hit when given.
    virtual int LineCheck(const float* start, const float* end, float* hit) = 0;
    virtual int IsInObstruct(const SLogicVectorBase& p) = 0;
    // Edits of the input's marks.
    virtual void AddMeshLink(const float* start, const float* end, unsigned char area, unsigned short flags,
                             unsigned int oneWay) = 0;
    virtual void RemoveMeshLink(const float* p, float radius) = 0;
    virtual void AddConvexVolumes(float a, float b, unsigned int area, std::vector<float>& points) = 0;
    virtual void RemoveConvexVolumes(const float* p) = 0;
    virtual void AddLinkTriangels(const float* a, const float* b, const float* c, unsigned int type) = 0;
    virtual void RemoveLinkTriangels(const float* p) = 0;
    virtual void RemoveLinkTriangels(const float* start, const float* end) = 0;
    virtual void AddFindPathPoint(const float* p, unsigned int type) = 0;
    virtual void RemoveFindPathPoint(const float* p) = 0;
    // Builds nothing; 0.
    virtual int BuildTileAt(const float* p) = 0;
    // The whole build (progress through the SetNotify callback). 0 (logged) on failure.
    virtual int BuildNavmesh() = 0;
    virtual int BuildFindPathTable() = 0;
    // Removes nothing; 0.
    virtual int RemoveTileAt(const float* p) = 0;
    virtual int RemoveAllTile() = 0;
    // Moves the current-cube box to the cube at p; builds nothing.
    virtual int BuildCubeAt(const float* p) = 0;
    virtual int RemoveCubeAt(const float* p) = 0;
    // Do nothing; 1.
    virtual int BuildBrickAt(const float* p) = 0;
    virtual int RemoveBrickAt(const float* p) = 0;
    // Mesh. 1 when every tile is sound, else 0 and the grid position of the first bad one.
    virtual int CheckNavMeshDate(int& x, int& z) = 0;
    // Ready. The nearest polygon within 100 units (filter 1), its nearest point to nearest; 0 for none.
    virtual unsigned int FindPoly(const float* p, float* nearest) = 0;
    // Mesh. The polygon's point nearest p; the mesh's result.
    virtual int ClosestPointOnPoly(unsigned int ref, const float* p, float* closest) = 0;
    // Mesh. The polygon corridor; returns its length (at most maxPath).
    virtual int FindPath(unsigned int startRef, unsigned int endRef, const float* start, const float* end,
                         unsigned int filter, unsigned int* path, int maxPath) = 0;
    // Mesh. Straight way points of a corridor: at most min(maxPoints, 512) points written; returns their count.
    virtual int FindStraightPath(const float* start, const float* end, const unsigned int* path, int pathSize,
                                 float* points, unsigned char* pointFlags, unsigned int* pointRefs, int maxPoints) = 0;
    // Mesh. The path-table lookup: polygons a to b through the first layer meeting filter c, at most d points.
    virtual int FindPathTable(unsigned int a, unsigned int b, unsigned int c, unsigned int d,
                              SLogicVectorBase* out) = 0;
    // Mesh. The surface ray cast; on a hit hitA and hitB get the hit point and the wall normal.
    virtual int RayCastNavmesh(unsigned int startRef, const float* start, const float* end, unsigned int filter,
                               float* hitA, float* hitB, unsigned int* path, int maxPath) = 0;
    // The current build log: its count, message i's text (owned by the log, valid until it changes; null out
    // of range or without a log), appending text as it stands, emptying it.
    virtual int GetLogMessageCount() = 0;
    virtual const char* GetLogMessage(unsigned int i) = 0;
    virtual void LogMessage(const char* text) = 0;
    virtual void CleanLogMessage() = 0;
    virtual int GetTilePos(const float* p, int& tx, int& tz) = 0;
    virtual int GetCubePos(const float* p, int& cx, int& cy, int& cz, int& bx, int& by, int& bz) = 0;
    virtual void SetNotify(void (*notify)(const char* text, unsigned int done, unsigned int total)) = 0;
    // Mesh. The bricks the segment passes, as line vertices appended to out.
    virtual void GetLineCheckPix(float* start, float* end, std::vector<SNavDBVertex>& out) = 0;
    virtual void AddAccurateTri(const float* a, const float* b, const float* c, unsigned int flag) = 0;
    virtual void AddIdName(unsigned short id, std::string name) = 0;
    // Drawing: the lists grow with every call until BeginDraw.
    virtual void BeginDraw() = 0;
    virtual void DrawNavmeshPoly(unsigned int ref, unsigned int colour) = 0;
    virtual void GetDrawVertex(std::vector<SNavDBVertex>& points, std::vector<SNavDBVertex>& lines,
                               std::vector<std::vector<SNavDBVertex>>& chunks, unsigned int flags, unsigned int mask,
                               const float* centre, float radius) = 0;
    // Mesh. Editor points to logic coordinates (rounded, halves away from zero) and back; 1.
    virtual int TransGraphicToLogic(SLogicVectorBase& out, const float* p) = 0;
    virtual int TransLogicToGraphic(float* out, const SLogicVectorBase& p) = 0;
    // Mesh. The map box's extents in logic axes; 1.
    virtual int GetMapSize(SLogicVectorBase& size) = 0;
    virtual int HaveMesh() = 0;
    // Dynamic collision models.
    virtual void ClearDCollision() = 0;
    // Files a name pair; nothing for an empty text, and a key already filed keeps its value.
    virtual void AddDCollisionPair(std::string first, std::string second) = 0;
    // Nothing for an empty name or one already held.
    virtual void LoadDCollisionMesh(std::string name, std::vector<float> verts, std::vector<unsigned int> values,
                                    unsigned int fill) = 0;
    virtual void GetDCollisionDrawVerts(std::string name, std::vector<SNavDBVertex>& out, unsigned int flag) = 0;
    virtual void SetDCollisionColor(std::string name, unsigned int flag, const float* centre, float radius,
                                    unsigned int clear) = 0;
    virtual int BuildDCollison() = 0;
    // A new[] block the caller frees; 0 without name pairs.
    virtual int GetDCollisionData(unsigned char*& data, unsigned int& size) = 0;
    // Mesh. 1 when a polygon lies under the logic point.
    virtual int TestOnNavmesh(const SLogicVectorBase& p) = 0;
    virtual void GetTilePathes(std::string& path, std::vector<std::string>& out) = 0;
    // Ours, after the standard slots so a tool built to their order still reaches what it means to.
    // Tiles built at once by BuildNavmesh (SNavEditorHelper::SetBuildThreads); the output is the same.
    virtual void SetBuildThreads(int threads) = 0;
    // The tile grid BuildNavmesh builds, tiles along x and z (SNavEditorHelper::GetTileGrid).
    virtual void GetTileGrid(int& tw, int& th) = 0;
};

// The editor: a new one holding one reference; the last Release destroys it. Null when memory fails.
INavMeshEditor* SCreatNavMeshEditor();
