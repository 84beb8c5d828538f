// The editor back end's tile builds: the mesh sized and initialised from the parameters, every tile through the
// voxel stages, the tiles swapped into the mesh and the bad ones taken out again.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "nav/navtilemath.h"
#include "navbuild/navbuildarea.h"
#include "navbuild/navbuildcontour.h"
#include "navbuild/navbuilder.h"
#include "navbuild/navbuildfilter.h"
#include "navbuild/navbuildlog.h"
#include "navbuild/navbuildmesh.h"
#include "navbuild/navbuildmeshdetail.h"
#include "navbuild/navbuildregion.h"
#include "navbuild/navbuildtimes.h"
#include "navbuild/naveditor.h"
#include "navbuild/navinputgeom.h"
#include "navbuild/navraycast.h"
#include "platform/thread.h"

namespace {

constexpr u32 kTileBuildColour = 0xFF4DCC00;
constexpr u32 kTileRemoveColour = 0xFFCC1900;
// Sizes the list of chunks on the stack in BuildTileMesh, and is passed along as its limit.
constexpr i32 kMaxChunks = 512;

// Copies the highest set bit into all lower ones, then adds one. The decrement keeps exact powers
// as they are: 8 stays 8, and 9 becomes 16. Zero stays 0, and values above 2^31 wrap to 0.
u32 NextPow2(u32 v) {
    if (v == 0) return 0;
    --v;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

// Rounds down; 0 and 1 both give 0.
u32 Ilog2(u32 v) {
    u32 r = 0;
    while (v >>= 1) ++r;
    return r;
}

i32 Log2Capped(i32 v, i32 cap) {
    // Rounds up through the next power of two: 100 becomes 128 and gives 7. Negative values count
    // as 0.
    return std::min(static_cast<i32>(Ilog2(NextPow2(static_cast<u32>(std::max(v, 0))))), cap);
}

// A wall triangle that is not walked on marks the ground along its foot with its flag as area: a rectangle
// from the third vertex to the vertical edge, half a unit beyond both ends and to both sides.
bool WallVolume(const float* a, const float* b, const float* c, u32 flag, SConvexVolume& vol) {
    // The area is later passed on as 16 bits, so a flag with higher bits is refused, as is one
    // with the lowest bit set.
    if ((flag & 1) || (flag & 0xFFFF0000u)) return false;
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // The negated test catches NaN as well as a triangle without area, before the division.
    if (!(len > 0)) return false;
    for (float& v : n) v /= len;
    // Only walls within about 0.6 degrees of upright pass.
    if (!(std::fabs(n[1]) < 0.01f)) return false;

    const float* v[3] = {a, b, c};
    // Each row names two corners to compare and the one left over.
    const int pairs[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
    int pick = -1;
    for (int k = 0; k < 3; ++k) {
        const float* p = v[pairs[k][0]];
        const float* q = v[pairs[k][1]];
        // Looks for an edge whose ends share x and z exactly. At most one can match, since two
        // would put all corners on one vertical line, and such a triangle was refused above.
        if (p[0] == q[0] && p[2] == q[2]) pick = k;
    }
    if (pick < 0) return false;
    const float* first = v[pairs[pick][0]];
    const float* second = v[pairs[pick][1]];
    const float* up = second[1] > first[1] ? second : first;
    const float* low = up == first ? second : first;
    const float* t = v[pairs[pick][2]];

    float d[2] = {up[0] - t[0], up[2] - t[2]};
    const float dl = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (!(dl > 0)) return false;
    d[0] /= dl;
    d[1] /= dl;
    // Half the sum and half the difference of normal and wall direction reach the corners. With
    // normal (1, 0), direction (0, 1), the edge at (0, 4) and t at (0, 0), the corners are (0.5,
    // 4.5), (0.5, -0.5), (-0.5, -0.5) and (-0.5, 4.5).
    const float P[2] = {(n[0] + d[0]) * 0.5f, (n[2] + d[1]) * 0.5f};
    const float Q[2] = {(n[0] - d[0]) * 0.5f, (n[2] - d[1]) * 0.5f};

    std::memset(&vol, 0, sizeof vol);
    const float pts[4][2] = {{low[0] + P[0], low[2] + P[1]},
                             {t[0] + Q[0], t[2] + Q[1]},
                             {t[0] - P[0], t[2] - P[1]},
                             {low[0] - Q[0], low[2] - Q[1]}};
    for (int k = 0; k < 4; ++k) {
        // Only x and z are stored; the middle coordinate stays 0 from the memset, and the height
        // range goes into hmin and hmax.
        vol.verts[k * 3] = pts[k][0];
        vol.verts[k * 3 + 2] = pts[k][1];
    }
    vol.hmin = std::min(low[1], t[1]);
    vol.hmax = std::max(up[1], t[1]);
    vol.nverts = 4;
    vol.area = static_cast<i32>(flag);
    return true;
}

struct SMeshCtx {
    SNMNavMesh* mesh;
};

// Turns the answer round: the mesh check returns nonzero when all is well, while
// SNavRemoveBadTiles expects nonzero for a bad tile.
i32 CheckMesh(void* ctx, i32& x, i32& z) { return static_cast<SMeshCtx*>(ctx)->mesh->CheckNavMeshDate(x, z) ? 0 : 1; }

i32 RemoveMeshTile(void* ctx, i32 x, i32 z) {
    SNMNavMesh* m = static_cast<SMeshCtx*>(ctx)->mesh;
    return m->RemoveTile(m->GetTileRefAt(x, z), nullptr, nullptr, 1);
}

// One tile of a parallel build: built by a worker, taken on the calling thread in row order.
struct STileResult {
    i32 tx = 0, ty = 0;
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
    // Belongs to the job until the calling thread passes it to ReplaceTile and sets it to null.
    u8* data = nullptr;
    i32 size = 0;
    std::unique_ptr<SNBLog> log;  // what its build logged, handed on to the caller's log
    SNBBuildTimes times = {};
    float buildTime = 0, memUsage = 0;
    i32 triCount = 0;
    bool done = false;
};

// The tiles of a parallel build. Workers take tiles in row order, at most window ahead of the one the calling
// thread waits for, so finished tiles never pile up.
struct STileJob {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<STileResult> tiles;
    // The lock guards next and taken. With a window of 8 and 3 tiles taken, tiles up to 10 can be
    // claimed and 11 has to wait.
    i32 total = 0, window = 1, next = 0, taken = 0;
    bool stop = false;

    // Frees the tiles that were built but never handed on. The workers must have ended by then, as
    // they write into these entries without the lock.
    ~STileJob() {
        for (STileResult& r : tiles) delete[] r.data;
    }
    // The next tile for a worker; -1 when there is none left.
    i32 Claim() {
        std::unique_lock<std::mutex> lock(mu);
        // Stopping and running out of tiles also end the wait, so no worker sleeps on when the
        // window will not move again.
        cv.wait(lock, [&] { return stop || next >= total || next < taken + window; });
        if (stop || next >= total) return -1;
        return next++;
    }
    void Done(i32 i) {
        std::lock_guard<std::mutex> lock(mu);
        tiles[static_cast<size_t>(i)].done = true;
        // Workers and the calling thread wait on the same condition variable, so all are woken and
        // each tests its own condition.
        cv.notify_all();
    }
    // Waits for tile i.
    STileResult& Take(i32 i) {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return tiles[static_cast<size_t>(i)].done; });
        // The reference is used after the lock is gone. That holds because a worker leaves an
        // entry alone after Done and the vector is not resized during the build.
        return tiles[static_cast<size_t>(i)];
    }
    // Tile i is handed on; its log goes and the workers may run one tile further.
    void Release(i32 i) {
        std::lock_guard<std::mutex> lock(mu);
        tiles[static_cast<size_t>(i)].log.reset();
        taken = i + 1;
        cv.notify_all();
    }
    void Stop() {
        std::lock_guard<std::mutex> lock(mu);
        stop = true;
        cv.notify_all();
    }
};

class STileWorker final : public SThread {
public:
    // Closes the thread while this derived part still exists, since ThreadProc uses its members.
    ~STileWorker() { Close(); }
    SNavEditorHelper* helper = nullptr;
    STileJob* job = nullptr;

protected:
    i32 ThreadProc() override {
        for (i32 i = job->Claim(); i >= 0; i = job->Claim()) {
            STileResult& r = job->tiles[static_cast<size_t>(i)];
            r.log.reset(new (std::nothrow) SNBLog());
            // The log is in force only during the build and is taken off before Done, because the
            // calling thread may destroy it afterwards.
            SNBSetLog(r.log.get());
            r.data = helper->BuildTileMesh(r.tx, r.ty, r.bmin, r.bmax, r.size);
            SNBSetLog(nullptr);
            // Copied, since the times lie in the helper and its next tile overwrites them.
            if (const SNBBuildTimes* t = SNBGetBuildTimes()) r.times = *t;
            r.buildTime = helper->GetTileBuildTime();
            r.memUsage = helper->GetTileMemUsage();
            r.triCount = helper->GetTileTriCount();
            // Must stay last: from here on the calling thread may read the entry.
            job->Done(i);
        }
        return 1;
    }
};

}  // namespace

// Asks for one bad tile at a time and removes it, until the check finds none. A tile reported
// twice or one that cannot be removed ends the loop, so it cannot run forever. The result counts
// the distinct tiles reported, as each is entered before its removal is tried.
i32 SNavRemoveBadTiles(i32 (*check)(void* ctx, i32& x, i32& z), i32 (*remove)(void* ctx, i32 x, i32 z), void* ctx) {
    std::vector<std::pair<i32, i32>> seen;
    i32 x = -1, z = -1;
    while (check(ctx, x, z)) {
        if (std::find(seen.begin(), seen.end(), std::make_pair(x, z)) != seen.end()) {
            SNBLogCurrent(SNB_LOG_NOTE, "tile check: tile x %d, z %d reported bad again after its removal; repair stopped",
                          x, z);
            break;
        }
        seen.emplace_back(x, z);
        if (!remove(ctx, x, z)) {
            SNBLogCurrent(SNB_LOG_NOTE, "tile check: bad tile x %d, z %d could not be removed; repair stopped", x, z);
            break;
        }
        SNBLogCurrent(SNB_LOG_NOTE, "tile check: removed bad tile x %d, z %d", x, z);
    }
    return static_cast<i32>(seen.size());
}

void SNavEditorHelper::DeriveTileConfig(const float* bmin, const float* bmax) {
    SNBTileConfig& c = m_cfg;
    std::memset(&c, 0, sizeof c);
    c.cs = m_par.cellSize;
    c.ch = m_par.cellHeight;
    c.walkableSlopeAngle = m_par.agentMaxSlope;
    // Height and radius round up and climb rounds down, so the agent is not taken for smaller or
    // more able than it is. With ch = 0.2, a height of 1.9 gives 10 cells and a climb of 0.5 gives
    // 2.
    c.walkableHeight = static_cast<i32>(std::ceil(m_par.agentHeight / c.ch));
    c.walkableClimb = static_cast<i32>(std::floor(m_par.agentMaxClimb / c.ch));
    c.walkableRadius = static_cast<i32>(std::ceil(m_par.agentRadius / c.cs));
    c.maxEdgeLen = static_cast<i32>(m_par.edgeMaxLen / c.cs);
    c.maxSimplificationError = m_par.edgeMaxError;
    // Region sizes are given as the side of a square and used as a number of cells: 8 becomes 64.
    c.minRegionArea = static_cast<i32>(m_par.regionMinSize * m_par.regionMinSize);
    c.mergeRegionArea = static_cast<i32>(m_par.regionMergeSize * m_par.regionMergeSize);
    c.maxVertsPerPoly = static_cast<i32>(m_par.vertsPerPoly);
    const float ds = m_par.detailSampleDist;
    // A distance below 0.9 becomes 0; others are scaled by the cell size, so 6 at 0.3 gives 1.8.
    c.detailSampleDist = (ds >= 0.9f || std::isnan(ds)) ? c.cs * ds : 0.0f;
    c.detailSampleMaxError = c.ch * m_par.detailSampleMaxError;
    c.tileSize = static_cast<i32>(m_par.tileSize);
    // The margin lets the stages see the ground around the tile. A radius of 2 cells gives 5 on
    // each side, and a tile of 48 cells becomes a field of 58.
    c.borderSize = c.walkableRadius + 3;
    c.width = c.height = c.tileSize + c.borderSize * 2;
    std::memcpy(c.bmin, bmin, sizeof c.bmin);
    std::memcpy(c.bmax, bmax, sizeof c.bmax);
    // The bounds grow by the same margin as width and height, in x and z only. The caller's
    // unwidened bounds are used again when the tile data is made.
    c.bmin[0] -= c.borderSize * c.cs;
    c.bmin[2] -= c.borderSize * c.cs;
    c.bmax[0] += c.borderSize * c.cs;
    c.bmax[2] += c.borderSize * c.cs;
}

void SNavEditorHelper::TileGrid(i32& tw, i32& th) const {
    tw = th = 0;
    if (!m_geom) return;
    int gw = 0, gh = 0;
    SNBCalcGridSize(m_geom->m_meshBMin, m_geom->m_meshBMax, m_par.cellSize, &gw, &gh);
    // At least 1, to avoid dividing by zero. The divisions below round up: 100 cells in tiles of
    // 48 give 3 tiles.
    const i32 ts = std::max(1, static_cast<i32>(m_par.tileSize));
    tw = (gw + ts - 1) / ts;
    th = (gh + ts - 1) / ts;
}

void SNavEditorHelper::SetTile() {
    if (!m_geom) {
        m_maxTiles = m_maxPolys = m_maxCubes = 0;
        return;
    }
    m_geom->SetBox(m_par.navBoxMin, m_par.navBoxMax);
    // The chunks have to exist before CaculCubeNeed below, which returns 0 without them.
    if (!m_geom->BuildChunkyTriMesh()) return;
    i32 tw = 0, th = 0;
    TileGrid(tw, th);
    // Tiles and polygons share 22 bits. A grid of 10 by 7 rounds from 70 to 128 tiles, which takes
    // 7 bits and leaves 15, or 32768 polygons per tile. From 18 bits on the split stays at 18 and
    // 4.
    const u32 tileBits = Ilog2(NextPow2(static_cast<u32>(tw) * static_cast<u32>(th)));
    if (tileBits < 18) {
        m_maxTiles = 1 << tileBits;
        m_maxPolys = 1 << (22 - tileBits);
    } else {
        m_maxTiles = 262144;
        m_maxPolys = 16;
    }
    // Rounded up to a power of two and kept at 1 or more, even when no cube is needed.
    m_maxCubes = static_cast<i32>(std::max(1u, NextPow2(CaculCubeNeed())));
}

SNMNavMeshParams SNavEditorHelper::MakeMeshParams() const {
    SNMNavMeshParams p = {};
    if (m_geom) {
        VcopyFtoI(p.mapMin, m_geom->m_meshBMin);
        VcopyFtoI(p.mapMax, m_geom->m_meshBMax);
    }
    p.tileWidth = p.tileHeight = FtoI(m_par.tileSize * m_par.cellSize);
    // Sizes are stored as shifts, rounded up and capped: a tile of 48 cells gets shift 6, which
    // stands for 64.
    p.tileShift = Log2Capped(static_cast<i32>(m_par.tileSize), 10);
    p.bvShift = Log2Capped(FtoI(m_par.cellSize), 10);
    p.maxTiles = m_maxTiles;
    p.maxPolys = m_maxPolys;
    p.maxNodes = 16384;
    p.maxCubes = m_maxCubes;
    p.cubeShift = Log2Capped(static_cast<i32>(m_par.cubeBricks), 10);
    p.brickShift = Log2Capped(FtoI(m_par.brickSize), 16);
    // Taken from the shift, so the brick is a power of two even if the setting is not: 50 units
    // become 64.
    p.brickSize = p.brickShift >= 16 ? 65536 : 1 << p.brickShift;
    // Bricks per side and brick size multiply by adding their shifts: 4 + 6 gives 1024. Shifting
    // by more than 31 would be undefined, hence the limit.
    p.cubeEdge = static_cast<i32>(1u << std::min(p.cubeShift + p.brickShift, 31));
    return p;
}

i32 SNavEditorHelper::BuildNavmesh() {
    if (!m_geom || !m_geom->m_mesh) {
        SNBLogCurrent(SNB_LOG_ERROR, "mesh build: there are no input vertices and triangles");
        return 0;
    }
    // Comes first, because MakeMeshParams reads the limits for tiles, polygons and cubes that it
    // sets.
    SetTile();
    if (m_navMesh) m_navMesh->Release();
    m_navMesh = new (std::nothrow) SNMNavMesh();
    if (!m_navMesh) {
        SNBLogCurrent(SNB_LOG_ERROR, "mesh build: no memory for the navigation mesh");
        return 0;
    }
    const SNMNavMeshParams params = MakeMeshParams();
    if (!m_navMesh->Init(&params)) {
        SNBLogCurrent(SNB_LOG_ERROR, "mesh build: the navigation mesh refused its parameters");
        return 0;
    }
    // Tiles are optional here, while the cube and brick stages run either way.
    if (m_par.buildTiles) BuildAllTiles();
    Notify("Building Accurate triangles", 1, 100);
    BuildCubeForms();
    Notify("Building brick forms", 90, 100);
    BuildBrickForms();
    Notify("Building brick forms", 100, 100);
    return 1;
}

// The box serves for drawing and also as the build bounds that callers pass to BuildTileMesh. It
// covers the full height of the mesh.
void SNavEditorHelper::SetTileBox(i32 tx, i32 ty, u32 colour) {
    const float tcs = m_par.tileSize * m_par.cellSize;
    const float* lo = m_geom->m_meshBMin;
    const float* hi = m_geom->m_meshBMax;
    m_tileBox.colour = colour;
    m_tileBox.bmin[0] = lo[0] + tx * tcs;
    m_tileBox.bmin[1] = lo[1];
    m_tileBox.bmin[2] = lo[2] + ty * tcs;
    m_tileBox.bmax[0] = lo[0] + (tx + 1) * tcs;
    m_tileBox.bmax[1] = hi[1];
    m_tileBox.bmax[2] = lo[2] + (ty + 1) * tcs;
}

// Takes over data in every case: the mesh frees it after a successful add, and this method frees
// it after a refused one. The old tile is gone either way, as its place must be free first.
i32 SNavEditorHelper::ReplaceTile(i32 tx, i32 ty, u8* data, i32 size) {
    m_navMesh->RemoveTile(m_navMesh->GetTileRefAt(tx, ty), nullptr, nullptr, 1);
    if (m_navMesh->AddTile(data, size, SNM_TILE_FREE_DATA, 0)) return 1;
    delete[] data;
    return 0;
}

i32 SNavEditorHelper::BuildAllTiles() {
    if (!Ready()) return 0;
    i32 tw = 0, th = 0;
    TileGrid(tw, th);
    // Kept stages live in the members of one helper, so keeping them rules out the parallel build.
    // If the workers cannot start, the loop below builds all tiles on this thread.
    if (m_buildThreads > 1 && !m_keepInterResults && tw > 0 && th > 0 && BuildTilesInParallel(tw, th)) {
        th = 0;  // built
    }
    for (i32 ty = 0; ty < th; ++ty) {
        for (i32 tx = 0; tx < tw; ++tx) {
            SetTileBox(tx, ty, m_tileBox.colour);
            i32 size = 0;
            u8* data = BuildTileMesh(tx, ty, m_tileBox.bmin, m_tileBox.bmax, size);
            // No data is not treated as an error, since a tile without contours yields none.
            if (data) ReplaceTile(tx, ty, data, size);
        }
        Notify("Building", static_cast<u32>(ty), static_cast<u32>(th));
    }
    Notify("Building", 1, 1);
    SMeshCtx ctx{m_navMesh};
    // Runs after the last tile is in, because the check looks at the mesh as a whole.
    SNavRemoveBadTiles(CheckMesh, RemoveMeshTile, &ctx);
    return 1;
}

bool SNavEditorHelper::BuildTilesInParallel(i32 tw, i32 th) {
    const i32 total = tw * th;
    const i32 threads = std::min(m_buildThreads, total);
    STileJob job;
    job.total = total;
    // Four tiles per thread: with 4 threads, at most 16 tiles are claimed ahead of the calling
    // thread.
    job.window = threads * 4;
    job.tiles.resize(static_cast<size_t>(total));
    for (i32 i = 0; i < total; ++i) {
        STileResult& r = job.tiles[static_cast<size_t>(i)];
        // Numbers the tiles row by row: in a grid 10 wide, tile 23 is x 3, y 2.
        r.tx = i % tw;
        r.ty = i / tw;
        SetTileBox(r.tx, r.ty, m_tileBox.colour);
        // The bounds are copied before the workers start, because m_tileBox is a single box that
        // this thread goes on changing.
        std::memcpy(r.bmin, m_tileBox.bmin, sizeof r.bmin);
        std::memcpy(r.bmax, m_tileBox.bmax, sizeof r.bmax);
    }
    // The order of declaration matters: workers are destroyed first, which joins their threads,
    // then the helpers and the job they use.
    std::vector<std::unique_ptr<SNavEditorHelper>> helpers;
    std::vector<std::unique_ptr<STileWorker>> workers;
    for (i32 k = 0; k < threads; ++k) {
        // Each worker needs a helper of its own, as BuildTileMesh keeps its stages in members.
        auto h = std::unique_ptr<SNavEditorHelper>(new (std::nothrow) SNavEditorHelper());
        auto w = std::unique_ptr<STileWorker>(new (std::nothrow) STileWorker());
        if (!h || !w) break;
        h->m_geom = m_geom;
        // Records that the geometry belongs to this helper; the workers' helpers share the
        // pointer.
        h->m_borrowedGeom = true;
        h->m_par = m_par;
        w->helper = h.get();
        w->job = &job;
        helpers.push_back(std::move(h));
        workers.push_back(std::move(w));
    }
    i32 started = 0;
    if (static_cast<i32>(workers.size()) == threads) {
        while (started < threads && workers[static_cast<size_t>(started)]->Start()) ++started;
    }
    if (started < threads) {
        // Wakes workers waiting for the window, so the joins can end. Tiles already built are
        // dropped with the job and built again by the caller.
        job.Stop();
        workers.clear();  // joins the ones that started
        SNBLogCurrent(SNB_LOG_WARNING, "tile build: %d worker threads could not be started; building on one", threads);
        return false;
    }
    Cleanup();
    for (i32 i = 0; i < total; ++i) {
        // Tiles enter the mesh in row order, whichever worker finishes first, just as in the loop
        // on one thread.
        STileResult& r = job.Take(i);
        SetTileBox(r.tx, r.ty, m_tileBox.colour);
        if (r.log) {
            // The first character of a stored message is its category, and the text begins after
            // it.
            for (i32 m = 0; m < r.log->m_messageCount; ++m)
                SNBLogCurrent(static_cast<SNBLogCategory>(r.log->m_messages[m][0]), "%s", r.log->m_messages[m] + 1);
        }
        m_buildTimes = r.times;
        m_tileBuildTime = r.buildTime;
        m_tileMemUsage = r.memUsage;
        m_tileTriCount = r.triCount;
        if (r.data) ReplaceTile(r.tx, r.ty, r.data, r.size);
        // ReplaceTile has taken the buffer, so the pointer is cleared to keep the job's destructor
        // from freeing it again.
        r.data = nullptr;
        job.Release(i);
        if (r.tx == tw - 1) Notify("Building", static_cast<u32>(r.ty), static_cast<u32>(th));
    }
    // Points the global times at this helper's copy, as BuildTileMesh does when it runs here.
    SNBSetBuildTimes(&m_buildTimes);
    return true;
}

i32 SNavEditorHelper::TilePosOf(const float* p, i32& tx, i32& ty) const {
    const float tcs = m_par.tileSize * m_par.cellSize;
    // The negated test refuses a NaN tile size as well as zero or less.
    if (!(tcs > 0)) return 0;
    float q[3];
    TansToRealWorl(q, p);
    tx = static_cast<i32>((q[0] - m_geom->m_meshBMin[0]) / tcs);
    ty = static_cast<i32>((q[2] - m_geom->m_meshBMin[2]) / tcs);
    return 1;
}

// Builds the single tile under a point. Unlike BuildAllTiles, a bad tile found afterwards is only
// logged and stays in the mesh. With no data, the old tile stays too.
i32 SNavEditorHelper::BuildTile(const float* p) {
    if (!Ready()) return 0;
    i32 tx = 0, ty = 0;
    if (!TilePosOf(p, tx, ty)) return 0;
    SetTileBox(tx, ty, kTileBuildColour);
    i32 size = 0;
    u8* data = BuildTileMesh(tx, ty, m_tileBox.bmin, m_tileBox.bmax, size);
    if (!data || !ReplaceTile(tx, ty, data, size)) return 0;
    i32 x = -1, z = -1;
    if (!m_navMesh->CheckNavMeshDate(x, z))
        SNBLogCurrent(SNB_LOG_NOTE, "tile check: tile x %d, z %d is bad; rebuild or remove it", x, z);
    return 1;
}

i32 SNavEditorHelper::RemoveAllTiles() {
    if (!Ready()) return 0;
    i32 tw = 0, th = 0;
    TileGrid(tw, th);
    for (i32 ty = 0; ty < th; ++ty)
        for (i32 tx = 0; tx < tw; ++tx) m_navMesh->RemoveTile(m_navMesh->GetTileRefAt(tx, ty), nullptr, nullptr, 1);
    return 1;
}

i32 SNavEditorHelper::RemoveTile(const float* p) {
    if (!Ready()) return 0;
    i32 tx = 0, ty = 0;
    if (!TilePosOf(p, tx, ty)) return 0;
    SetTileBox(tx, ty, kTileRemoveColour);
    return m_navMesh->RemoveTile(m_navMesh->GetTileRefAt(tx, ty), nullptr, nullptr, 1) ? 1 : 0;
}

i32 SNavEditorHelper::GetTilePos(const float* p, i32& tx, i32& tz) {
    if (!Ready()) return 0;
    return TilePosOf(p, tx, tz);
}

// Takes one tile from triangles through heightfields, regions, contours and polygons to the
// runtime's tile data. The caller owns the returned array. Null can mean a failure, which is
// logged, or simply nothing to build. The bounds are those of the bare tile, without its margin.
u8* SNavEditorHelper::BuildTileMesh(i32 tx, i32 ty, const float* bmin, const float* bmax, i32& dataSize) {
    dataSize = 0;
    if (!m_geom || !m_geom->m_mesh || !m_geom->m_chunkyMesh) {
        SNBLogCurrent(SNB_LOG_ERROR, "tile build: there is no input mesh");
        return nullptr;
    }
    // The stages are held in members that are assigned anew below, so those of the previous tile
    // must go first.
    Cleanup();
    std::memset(&m_buildTimes, 0, sizeof m_buildTimes);
    SNBSetBuildTimes(&m_buildTimes);
    const long long start = SNBGetPerformanceTimer();
    DeriveTileConfig(bmin, bmax);
    const SNBTileConfig& c = m_cfg;
    const SNBMeshLoaderObj* mesh = m_geom->m_mesh;
    const SNBChunkyTriMesh* cm = m_geom->m_chunkyMesh;

    m_solid = new (std::nothrow) SNBHeightfield();
    if (!m_solid || !SNBCreateHeightfield(*m_solid, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch)) {
        SNBLogCurrent(SNB_LOG_ERROR, "tile build: the solid heightfield could not be made");
        return nullptr;
    }
    // Sized for the largest chunk and used again for each one, with at least one element.
    m_triareas = new (std::nothrow) u8[std::max(cm->maxTrisPerChunk, 1)];
    if (!m_triareas) {
        SNBLogCurrent(SNB_LOG_ERROR, "tile build: no memory for %d triangle areas", cm->maxTrisPerChunk);
        return nullptr;
    }
    // The rectangle includes the margin, so triangles just outside the tile take part as well.
    const float rmin[2] = {c.bmin[0], c.bmin[2]}, rmax[2] = {c.bmax[0], c.bmax[2]};
    i32 ids[kMaxChunks];
    const i32 nids = SNBGetChunksInRect(cm, rmin, rmax, ids, kMaxChunks);
    if (nids == 0) return nullptr;
    m_tileTriCount = 0;
    for (i32 i = 0; i < nids; ++i) {
        const SNBChunkyTriMeshNode& node = cm->nodes[ids[i]];
        const i32* tris = &cm->tris[node.i * 3];
        m_tileTriCount += node.n;
        // The previous chunk's marks must go before this chunk's triangles are marked.
        std::memset(m_triareas, 0, static_cast<size_t>(node.n));
        SNBMarkWalkableTriangles(c.walkableSlopeAngle, mesh->m_verts, mesh->m_vertCount, tris, node.n, m_triareas);
        SNBRasterizeTriangles(mesh->m_verts, mesh->m_vertCount, tris, m_triareas, node.n, *m_solid, mesh->m_flags,
                              c.walkableClimb);
    }
    if (!m_keepInterResults) {
        delete[] m_triareas;
        m_triareas = nullptr;
    }
    // The filters compare spans with those above and beside them, so they have to wait until the
    // last chunk is in.
    SNBFilterLowHangingWalkableObstacles(c.walkableClimb, *m_solid);
    SNBFilterLedgeSpans(c.walkableHeight, c.walkableClimb, *m_solid);
    SNBFilterWalkableLowHeightSpans(c.walkableHeight, *m_solid);
    for (i32 v = 0; v < m_geom->m_volumeCount; ++v) {
        const SConvexVolume& vol = m_geom->m_volumes[v];
        // Volumes are cut from the solid field, before the compact one is built from it.
        SNBDeleteConvexPolyArea(vol.verts, vol.nverts, vol.hmin, vol.hmax, *m_solid);
    }

    m_chf = new (std::nothrow) SNBCompactHeightfield();
    if (!m_chf || !SNBBuildCompactHeightfield(c.walkableHeight, c.walkableClimb, 1, *m_solid, *m_chf)) {
        SNBLogCurrent(SNB_LOG_ERROR, "tile build: the compact heightfield could not be built");
        return nullptr;
    }
    // The later stages read only the compact field, so the solid one is freed early unless results
    // are kept.
    if (!m_keepInterResults) {
        SNBFreeHeightfield(*m_solid);
        delete m_solid;
        m_solid = nullptr;
    }
    if (!SNBErodeArea(SNB_WALKABLE_AREA, c.walkableRadius, *m_chf)) {
        SNBLogCurrent(SNB_LOG_ERROR, "tile build: the walkable area could not be eroded");
        return nullptr;
    }
    // Walls are marked after the erosion, so their strips lie on ground already narrowed by the
    // agent's radius, and before the regions are formed.
    for (i32 i = 0; i < nids; ++i) {
        const SNBChunkyTriMeshNode& node = cm->nodes[ids[i]];
        const i32* tris = &cm->tris[node.i * 3];
        for (i32 t = 0; t < node.n; ++t) {
            const i32* tri = &tris[t * 3];
            SConvexVolume vol;
            if (!WallVolume(&mesh->m_verts[tri[0] * 3], &mesh->m_verts[tri[1] * 3], &mesh->m_verts[tri[2] * 3],
                            mesh->m_flags[tri[0] / 3], vol))
                continue;
            SNBMarkConvexPolyArea(vol.verts, 4, vol.hmin, vol.hmax, static_cast<u16>(vol.area), *m_chf);
        }
    }
    if (!SNBBuildDistanceField(*m_chf)) {
        SNBLogCurrent(SNB_LOG_ERROR, "tile build: the distance field could not be built");
        return nullptr;
    }
    if (!SNBBuildRegions(*m_chf, c.borderSize, c.minRegionArea, c.mergeRegionArea)) {
        SNBLogCurrent(SNB_LOG_ERROR, "tile build: the regions could not be built");
        return nullptr;
    }
    m_cset = new (std::nothrow) SNBContourSet();
    if (!m_cset || !SNBBuildContours(*m_chf, c.maxSimplificationError, c.maxEdgeLen, *m_cset)) {
        SNBLogCurrent(SNB_LOG_ERROR, "tile build: the contours could not be made");
        return nullptr;
    }
    // No contours means no ground to walk on, which is a valid empty tile and is not logged.
    if (m_cset->nconts == 0) return nullptr;
    m_pmesh = new (std::nothrow) SNBPolyMesh();
    if (!m_pmesh || !SNBBuildPolyMesh(*m_cset, c.maxVertsPerPoly, *m_pmesh)) {
        SNBLogCurrent(SNB_LOG_ERROR, "tile build: the contours could not be cut into polygons");
        return nullptr;
    }
    m_dmesh = new (std::nothrow) SNBPolyMeshDetail();
    if (!m_dmesh ||
        !SNBBuildPolyMeshDetail(*m_pmesh, *m_chf, c.detailSampleDist, c.detailSampleMaxError, *m_dmesh)) {
        SNBLogCurrent(SNB_LOG_ERROR, "tile build: the detail mesh could not be built");
        return nullptr;
    }
    // The detail mesh was the last stage to read the compact field, and the polygon mesh the last
    // to read the contours.
    if (!m_keepInterResults) {
        SNBFreeCompactHeightfield(*m_chf);
        delete m_chf;
        m_chf = nullptr;
        SNBFreeContourSet(*m_cset);
        delete m_cset;
        m_cset = nullptr;
    }
    // The runtime's polygons hold at most six corners; a wider setting builds the stages for drawing only.
    if (c.maxVertsPerPoly > SNM_VERTS_PER_POLYGON) return nullptr;
    for (i32 i = 0; i < m_pmesh->nverts; ++i) {
        u16* v = &m_pmesh->verts[i * 3];
        // Vertices count from the widened corner, while the tile data uses the bare bounds: with a
        // border of 5, cell 5 becomes 0. The height in v[1] has no margin.
        v[0] = static_cast<u16>(v[0] - c.borderSize);
        v[2] = static_cast<u16>(v[2] - c.borderSize);
    }
    if (m_pmesh->nverts > 65534) {
        SNBLogCurrent(SNB_LOG_ERROR, "tile build: %d vertices in one tile, more than %d", m_pmesh->nverts, 65535);
        return nullptr;
    }
    for (i32 i = 0; i < m_pmesh->npolys; ++i) {
        // Plain walkable ground becomes area 0, other areas keep their value, and the flags repeat
        // the area.
        if (m_pmesh->areas[i] == SNB_WALKABLE_AREA) m_pmesh->areas[i] = 0;
        m_pmesh->flags[i] = m_pmesh->areas[i];
    }
    SNMNavMeshCreateParams p;
    std::memset(&p, 0, sizeof p);
    p.verts = m_pmesh->verts;
    p.vertCount = m_pmesh->nverts;
    p.polys = m_pmesh->polys;
    p.polyFlags = m_pmesh->flags;
    p.polyAreas = m_pmesh->areas;
    p.polyCount = m_pmesh->npolys;
    p.nvp = m_pmesh->nvp;
    p.detailMeshes = m_dmesh->meshes;
    p.detailVerts = m_dmesh->verts;
    p.detailVertsCount = m_dmesh->nverts;
    p.detailTris = m_dmesh->tris;
    p.detailTriCount = m_dmesh->ntris;
    // Every tile is given the full list of connections, not a selection for its bounds.
    p.offMeshConVerts = m_geom->m_offMeshConVerts;
    p.offMeshConRad = m_geom->m_offMeshConRads;
    p.offMeshConFlags = m_geom->m_offMeshConFlags;
    p.offMeshConAreas = m_geom->m_offMeshConAreas;
    p.offMeshConDir = m_geom->m_offMeshConDirs;
    p.offMeshConCount = m_geom->m_offMeshConCount;
    p.tileX = tx;
    p.tileY = ty;
    std::memcpy(p.bmin, bmin, sizeof p.bmin);
    std::memcpy(p.bmax, bmax, sizeof p.bmax);
    // These are the agent's sizes as set, not the cell counts held in c.
    p.walkableHeight = m_par.agentHeight;
    p.walkableRadius = m_par.agentRadius;
    p.walkableClimb = m_par.agentMaxClimb;
    p.cs = c.cs;
    p.ch = c.ch;
    p.tileSize = c.tileSize;
    unsigned char* data = nullptr;
    int size = 0;
    if (!SNMCreateNavMeshData(&p, &data, &size)) {
        SNBLogCurrent(SNB_LOG_ERROR, "tile build: the tile data could not be made");
        return nullptr;
    }
    // Bytes become kilobytes, so 2048 gives 2.0, and the time below turns from microseconds into
    // milliseconds.
    m_tileMemUsage = size / 1024.0f;
    m_tileBuildTime = SNBGetDeltaTimeUsec(start, SNBGetPerformanceTimer()) / 1000.0f;
    dataSize = size;
    return data;
}
