// The editor back end's whole-map build: the derived configuration and capacities, the tiles it builds into the
// mesh, the wall areas, the bad-tile repair, progress, and the cube grid operations.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "nav/navigation.h"
#include "nav/navtilemesh.h"
#include "navbuild/navbuildmesh.h"
#include "navbuild/navbuildlog.h"
#include "navbuild/naveditor.h"
#include "navbuild/navinputgeom.h"

namespace {

class NavSampleTile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SNavInit(0), 1); }
    static void TearDownTestSuite() { SNavUnInit(); }
};

// Indexed triangles in editor units.
struct SSceneBuilder {
    std::vector<float> v;
    std::vector<u32> t;
    u32 Vert(float x, float y, float z) {
        v.insert(v.end(), {x, y, z});
        return static_cast<u32>(v.size() / 3 - 1);
    }
    void Quad(u32 a, u32 b, u32 c, u32 d) { t.insert(t.end(), {a, b, c, a, c, d}); }
    void Floor(float x0, float z0, float x1, float z1, float y) {
        Quad(Vert(x0, y, z0), Vert(x0, y, z1), Vert(x1, y, z1), Vert(x1, y, z0));
    }
    // A closed box standing on the floor.
    void Box(float x0, float z0, float x1, float z1, float h) {
        Floor(x0, z0, x1, z1, h);
        Quad(Vert(x0, 0, z0), Vert(x1, 0, z0), Vert(x1, h, z0), Vert(x0, h, z0));
        Quad(Vert(x1, 0, z0), Vert(x1, 0, z1), Vert(x1, h, z1), Vert(x1, h, z0));
        Quad(Vert(x1, 0, z1), Vert(x0, 0, z1), Vert(x0, h, z1), Vert(x1, h, z1));
        Quad(Vert(x0, 0, z1), Vert(x0, 0, z0), Vert(x0, h, z0), Vert(x0, h, z1));
    }
    // Each triangle as three vertices of its own, so that its flag group is its own (flag 1).
    i32 AddTo(SNavEditorHelper& h) const {
        if (!h.GetInputGeom()) return 0;
        for (size_t i = 0; i < t.size(); i += 3) h.AddTriangle(&v[t[i] * 3], &v[t[i + 1] * 3], &v[t[i + 2] * 3]);
        return 1;
    }
};

// A helper holding a scene of floor 0..size with the navigation box set round it (editor units).
void MakeScene(SNavEditorHelper& h, const SSceneBuilder& s, float size) {
    h.Init();
    ASSERT_EQ(s.AddTo(h), 1);
    SNavMeshParameter& p = *h.GetPar();
    p.navBoxMin[0] = p.navBoxMin[2] = 0;
    p.navBoxMax[0] = p.navBoxMax[2] = size;
    p.navBoxMin[1] = -500;
    p.navBoxMax[1] = 500;
}

TEST_F(NavSampleTile, DerivedConfigurationFromDefaults) {
    SNavEditorHelper h;
    const float lo[3] = {0, -1, 0}, hi[3] = {20.48f, 1, 20.48f};
    h.DeriveTileConfig(lo, hi);
    const SNBTileConfig& c = h.GetTileConfig();
    const std::pair<i32, i32> ints[] = {{c.width, 140},          {c.height, 140},        {c.tileSize, 128},
                                        {c.borderSize, 6},       {c.walkableHeight, 12}, {c.walkableClimb, 2},
                                        {c.walkableRadius, 3},   {c.maxEdgeLen, 75},     {c.minRegionArea, 2500},
                                        {c.mergeRegionArea, 400}, {c.maxVertsPerPoly, 6}};
    for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(ints[i].first, ints[i].second) << i;
    EXPECT_FLOAT_EQ(c.detailSampleDist, 0.96f);
    EXPECT_FLOAT_EQ(c.detailSampleMaxError, 0.16f);
    EXPECT_FLOAT_EQ(c.bmin[0], -0.96f);  // widened by the border in x and z only
    EXPECT_FLOAT_EQ(c.bmax[2], 20.48f + 0.96f);
    EXPECT_EQ(c.bmin[1], -1.0f);

    h.GetPar()->detailSampleDist = 0.5f;
    h.DeriveTileConfig(lo, hi);
    EXPECT_EQ(h.GetTileConfig().detailSampleDist, 0.0f);
}

TEST_F(NavSampleTile, CapacitiesFromTheTileGrid) {
    SNavEditorHelper h;
    h.SetTile();  // no geometry
    EXPECT_EQ(h.GetMaxTiles(), 0);
    EXPECT_EQ(h.GetMaxCubes(), 0);

    SSceneBuilder s;
    s.Floor(0, 0, 4000, 4000, 0);
    MakeScene(h, s, 4000);  // 250 cells, 2 x 2 tiles
    h.SetTile();
    EXPECT_EQ(h.GetMaxTiles(), 4);
    EXPECT_EQ(h.GetMaxPolys(), 1 << 20);
    EXPECT_EQ(h.GetMaxCubes(), 64);  // the floor meets 8 x 8 cubes of 5.12 in one layer
    const float side = 548 * 2048.0f;  // 548 x 548 = 300304 tiles
    h.GetPar()->navBoxMax[0] = h.GetPar()->navBoxMax[2] = side;
    h.SetTile();
    EXPECT_EQ(h.GetMaxTiles(), 262144);
    EXPECT_EQ(h.GetMaxPolys(), 16);
}

TEST_F(NavSampleTile, MeshParametersForTheDefaultBox) {
    SNavEditorHelper h;
    h.Init();
    SSceneBuilder s;
    s.Floor(0, 0, 3000, 3000, 0);
    ASSERT_EQ(s.AddTo(h), 1);
    ASSERT_EQ(h.BuildNavmesh(), 1);
    const SNMNavMeshParams& p = *h.GetNavMesh()->GetParams();
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(p.mapMin[k], -9999) << k;
        EXPECT_EQ(p.mapMax[k], 10000) << k;
    }
    const std::pair<i32, i32> want[] = {{p.tileWidth, 2048}, {p.tileHeight, 2048}, {p.tileShift, 7},
                                        {p.bvShift, 4},      {p.maxNodes, 16384},  {p.cubeEdge, 512},
                                        {p.brickSize, 32},   {p.cubeShift, 4},     {p.brickShift, 5},
                                        {p.maxTiles, 128},   {p.maxPolys, 1 << 15}};
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(want[i].first, want[i].second) << i;
    EXPECT_GT(h.GetNavMesh()->GetpolysCount(), 0);
}

// A floor with a box in its middle: every tile is taken by the runtime and the path goes round the box.
TEST_F(NavSampleTile, PlaneWithABoxBuildsTilesTheRuntimeWalks) {
    SNavEditorHelper h;
    SSceneBuilder s;
    s.Floor(0, 0, 4000, 4000, 0);
    s.Box(1600, 1200, 2400, 2800, 300);
    MakeScene(h, s, 4000);
    std::vector<std::string> texts;
    static std::vector<std::pair<std::string, std::pair<u32, u32>>>* seen = nullptr;
    std::vector<std::pair<std::string, std::pair<u32, u32>>> calls;
    seen = &calls;
    h.SetNotify([](const char* text, unsigned done, unsigned total) { seen->push_back({text, {done, total}}); });
    ASSERT_EQ(h.BuildNavmesh(), 1);
    SNMNavMesh* m = h.GetNavMesh();
    i32 bx = 0, bz = 0;
    EXPECT_EQ(m->CheckNavMeshDate(bx, bz), 1);
    i32 tiles = 0;
    for (i32 i = 0; i < m->GetMaxTiles(); ++i) tiles += m->GetTile(i)->header != nullptr;
    EXPECT_EQ(tiles, 4);

    const i32 ext[3] = {100, 300, 100};
    const i32 a[3] = {400, 0, 2000}, z[3] = {3600, 0, 2000};
    i32 na[3], nz[3];
    const u32 ra = m->FindNearestPoly(a, ext, 0, na), rz = m->FindNearestPoly(z, ext, 0, nz);
    ASSERT_NE(ra, 0u);
    ASSERT_NE(rz, 0u);
    u32 path[256];
    const i32 n = m->FindPath(ra, rz, na, nz, 0, path, 256);
    ASSERT_GE(n, 2);
    EXPECT_EQ(path[n - 1], rz);
    i32 pts[3 * 64];
    u8 flags[64];
    u32 refs[64];
    const i32 np = m->FindStraightPath(na, nz, path, n, pts, flags, refs, 64);
    ASSERT_GE(np, 3);
    bool round = false;  // some corner lies beside the box, off the straight line
    for (i32 i = 1; i + 1 < np; ++i) round |= pts[i * 3 + 2] < 1200 || pts[i * 3 + 2] > 2800;
    EXPECT_TRUE(round);

    // Progress: the texts in the build's order, never more done than in all.
    ASSERT_FALSE(calls.empty());
    for (const auto& c : calls) EXPECT_LE(c.second.first, c.second.second) << c.first;
    std::vector<std::string> order;
    for (const auto& c : calls)
        if (order.empty() || order.back() != c.first) order.push_back(c.first);
    const std::vector<std::string> want = {"Building", "Building Accurate triangles", "Building brick forms"};
    EXPECT_EQ(order, want);
    EXPECT_EQ(calls.back().second, std::make_pair(100u, 100u));

    // One tile removed and built again through its point; then all removed.
    const float p[3] = {100, 0, 100};
    i32 tx = -1, tz = -1;
    ASSERT_EQ(h.GetTilePos(p, tx, tz), 1);
    EXPECT_EQ(tx, 0);
    EXPECT_EQ(tz, 0);
    EXPECT_EQ(h.RemoveTile(p), 1);
    EXPECT_EQ(m->GetTileAt(0, 0), nullptr);
    EXPECT_EQ(h.GetTileBox().colour, 0xFFCC1900u);
    EXPECT_EQ(h.RemoveTile(p), 0);
    EXPECT_EQ(h.BuildTile(p), 1);
    EXPECT_NE(m->GetTileAt(0, 0), nullptr);
    EXPECT_EQ(h.GetTileBox().colour, 0xFF4DCC00u);
    EXPECT_EQ(h.RemoveAllTiles(), 1);
    EXPECT_EQ(m->GetpolysCount(), 0);
}

// Tiles built on four worker threads give the very bytes of the one-thread build, the same log, and the same
// progress calls, all on the calling thread.
TEST_F(NavSampleTile, ParallelTileBuildsWriteTheSameFile) {
    char tmpl[] = "/tmp/navsampletile_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    struct SRun {
        std::vector<char> file;
        std::vector<std::string> log;
        std::vector<std::pair<std::string, std::pair<u32, u32>>> calls;
        bool offThread = false;
    };
    static SRun* run = nullptr;
    static std::thread::id caller;
    caller = std::this_thread::get_id();
    SRun runs[2];
    const i32 threads[2] = {1, 4};
    for (int k = 0; k < 2; ++k) {
        run = &runs[k];
        SNavEditorHelper h;
        SSceneBuilder s;
        s.Floor(0, 0, 6000, 6000, 0);
        for (int b = 0; b < 9; ++b) {
            const float x = 500 + (b % 3) * 1900, z = 700 + (b / 3) * 1800;  // several across tile borders
            s.Box(x, z, x + 300 + 60 * b, z + 500, 100 + 40 * b);
        }
        s.Floor(2600, 2600, 3400, 3400, 250);  // a floating deck
        MakeScene(h, s, 6000);
        SNBLog log;
        SNBSetLog(&log);
        h.SetBuildThreads(threads[k]);
        h.SetNotify([](const char* text, unsigned done, unsigned total) {
            run->calls.push_back({text, {done, total}});
            run->offThread |= std::this_thread::get_id() != caller;
        });
        ASSERT_EQ(h.BuildNavmesh(), 1);
        i32 tw = 0, th = 0;
        h.GetTileGrid(tw, th);
        EXPECT_EQ(tw * th, 9);
        std::vector<u32> ids;
        const std::string path = dir + "/m" + std::to_string(k) + ".SNav";
        ASSERT_EQ(h.SaveAll(path.c_str(), ids, 0), 1);
        std::ifstream f(path, std::ios::binary);
        runs[k].file.assign(std::istreambuf_iterator<char>(f), {});
        for (i32 i = 0; i < log.m_messageCount; ++i) runs[k].log.push_back(log.m_messages[i]);
        SNBSetLog(nullptr);
    }
    std::filesystem::remove_all(dir);
    ASSERT_GT(runs[0].file.size(), 10000u);
    EXPECT_TRUE(runs[0].file == runs[1].file) << "the four-thread file differs";
    EXPECT_EQ(runs[0].log, runs[1].log);
    EXPECT_EQ(runs[0].calls, runs[1].calls);
    EXPECT_FALSE(runs[1].offThread);
}

// A path query on the built mesh from a to b (integer units, y the floor's): its straight-path points, and
// whether the polygon path ends in b's polygon. Empty when a has no polygon.
struct SWalk {
    bool reached = false;
    bool startFound = false;
    bool endFound = false;
    std::vector<std::array<i32, 3>> points;
};

SWalk Walk(SNMNavMesh& m, const std::array<i32, 3>& a, const std::array<i32, 3>& b) {
    SWalk w;
    const i32 ext[3] = {60, 150, 60};
    i32 na[3], nb[3];
    const u32 ra = m.FindNearestPoly(a.data(), ext, 0, na), rb = m.FindNearestPoly(b.data(), ext, 0, nb);
    w.startFound = ra != 0;
    w.endFound = rb != 0;
    if (!ra) return w;
    u32 path[512];
    const i32 n = rb ? m.FindPath(ra, rb, na, nb, 0, path, 512) : 0;
    if (n < 1) return w;
    w.reached = path[n - 1] == rb;
    i32 pts[3 * 128];
    u8 flags[128];
    u32 refs[128];
    const i32 np = m.FindStraightPath(na, nb, path, n, pts, flags, refs, 128);
    for (i32 i = 0; i < np; ++i) w.points.push_back({pts[i * 3], pts[i * 3 + 1], pts[i * 3 + 2]});
    return w;
}

// A room of walls 40 thick and 300 high under a roof over 1200..2800 on both axes, standing on a floor of
// 0..4000; with a door, its south wall (z 2760..2800) leaves x 1800..2200 open.
SSceneBuilder Room(bool door) {
    SSceneBuilder s;
    s.Floor(0, 0, 4000, 4000, 0);
    s.Box(1200, 1200, 1240, 2800, 300);
    s.Box(2760, 1200, 2800, 2800, 300);
    s.Box(1240, 1200, 2760, 1240, 300);
    if (door) {
        s.Box(1240, 2760, 1800, 2800, 300);
        s.Box(2200, 2760, 2760, 2800, 300);
    } else {
        s.Box(1240, 2760, 2760, 2800, 300);
    }
    s.Floor(1200, 1200, 2800, 2800, 300);
    return s;
}

// The room's floor has polygons of its own; from outside a path never gets in, and with a door it goes in
// through the door and nowhere else. The room spans all four tiles.
TEST_F(NavSampleTile, AClosedRoomIsNotEnteredAndAnOpenOneOnlyThroughItsDoor) {
    const std::array<i32, 3> outside = {400, 0, 2000}, inside = {2000, 0, 1600};
    auto insideRoom = [](const std::array<i32, 3>& p) {
        return p[0] > 1240 && p[0] < 2760 && p[2] > 1240 && p[2] < 2760 && p[1] < 200;
    };
    for (const bool door : {false, true}) {
        SNavEditorHelper h;
        MakeScene(h, Room(door), 4000);
        ASSERT_EQ(h.BuildNavmesh(), 1);
        const SWalk w = Walk(*h.GetNavMesh(), outside, inside);
        ASSERT_TRUE(w.startFound);
        ASSERT_TRUE(w.endFound) << "the room's floor has a polygon";
        ASSERT_FALSE(w.points.empty());
        if (!door) {
            EXPECT_FALSE(w.reached);
            for (const auto& p : w.points) EXPECT_FALSE(insideRoom(p)) << p[0] << "," << p[1] << "," << p[2];
            continue;
        }
        EXPECT_TRUE(w.reached);
        EXPECT_TRUE(insideRoom(w.points.back()));
        // Every leg that crosses the room's outline does so in the door.
        int doorCrossings = 0;
        for (size_t i = 0; i + 1 < w.points.size(); ++i) {
            const auto& p = w.points[i];
            const auto& q = w.points[i + 1];
            if (insideRoom(p) == insideRoom(q)) continue;
            ASSERT_NE(p[2], q[2]);
            const double t = (2780.0 - p[2]) / (q[2] - p[2]);
            ASSERT_GE(t, 0.0) << "the leg enters through the south wall's line";
            ASSERT_LE(t, 1.0);
            const double x = p[0] + t * (q[0] - p[0]);
            EXPECT_GT(x, 1800);
            EXPECT_LT(x, 2200);
            ++doorCrossings;
        }
        EXPECT_EQ(doorCrossings, 1);
    }
}

// Region filtering at the default 2500 and 400: two plateaus joined by a bridge two units wide stay one
// walkable piece (the bridge's small regions merge, they are not dropped), a 5 x 5 island is dropped as too
// small, a 12 x 12 one is kept.
TEST_F(NavSampleTile, ANarrowBridgeJoinsTwoPlateausAndASmallIslandIsDropped) {
    SNavEditorHelper h;
    SSceneBuilder s;
    s.Floor(0, 0, 1500, 1500, 0);
    s.Floor(2500, 0, 4000, 1500, 0);
    s.Floor(1500, 650, 2500, 850, 0);
    s.Floor(200, 3000, 700, 3500, 0);
    s.Floor(2500, 2600, 3700, 3800, 0);
    MakeScene(h, s, 4000);
    ASSERT_EQ(h.BuildNavmesh(), 1);
    EXPECT_EQ(h.GetTileConfig().minRegionArea, 2500);
    EXPECT_EQ(h.GetTileConfig().mergeRegionArea, 400);
    SNMNavMesh& m = *h.GetNavMesh();
    const SWalk w = Walk(m, {600, 0, 750}, {3400, 0, 750});
    EXPECT_TRUE(w.reached);
    bool onBridge = false;  // a leg runs along it
    for (size_t i = 0; i + 1 < w.points.size(); ++i) {
        onBridge |= w.points[i][0] <= 1600 && w.points[i + 1][0] >= 2400 && w.points[i][2] > 650 &&
                    w.points[i][2] < 850;
    }
    EXPECT_TRUE(onBridge);
    EXPECT_FALSE(Walk(m, {450, 0, 3250}, {450, 0, 3250}).startFound) << "the small island";
    EXPECT_TRUE(Walk(m, {3100, 0, 3200}, {3100, 0, 3200}).startFound) << "the larger island";
}

// Two floors one above the other (0 and 400, the upper over 1000..3000) through the rasteriser: both get
// polygons over the same ground, at their own heights, and without stairs the upper one is not reached.
TEST_F(NavSampleTile, TwoStoreysBuildPolygonsAtBothHeights) {
    SNavEditorHelper h;
    SSceneBuilder s;
    s.Floor(0, 0, 4000, 4000, 0);
    s.Floor(1000, 1000, 3000, 3000, 400);
    MakeScene(h, s, 4000);
    ASSERT_EQ(h.BuildNavmesh(), 1);
    SNMNavMesh& m = *h.GetNavMesh();
    const i32 ext[3] = {50, 80, 50};
    for (const std::array<i32, 3>& at : {std::array<i32, 3>{1500, 0, 1500}, std::array<i32, 3>{2500, 0, 2500}}) {
        i32 low[3], high[3];
        const i32 up[3] = {at[0], 400, at[2]};
        const u32 a = m.FindNearestPoly(at.data(), ext, 0, low), b = m.FindNearestPoly(up, ext, 0, high);
        ASSERT_NE(a, 0u);
        ASSERT_NE(b, 0u);
        EXPECT_NE(a, b);
        EXPECT_NEAR(low[1], 0, 40);
        EXPECT_NEAR(high[1], 400, 40);
    }
    const SWalk w = Walk(m, {500, 0, 500}, {2000, 400, 2000});
    EXPECT_TRUE(w.endFound);
    EXPECT_FALSE(w.reached);
}

// Vertical triangles that are not walked on mark the ground along their foot with their flag.
TEST_F(NavSampleTile, WallTrianglesMarkTheirAreaAlongTheFoot) {
    struct SCase {
        u32 flag;
        float lean;  // x offset of the top vertex: 0 stands upright
        bool marks;
    };
    const SCase cases[] = {{2, 0, true}, {3, 0, false}, {2 | 0x10000, 0, false}, {2, 5, false}};
    for (const SCase& cs : cases) {
        SNavEditorHelper h;
        SSceneBuilder s;
        s.Floor(0, 0, 2000, 2000, 0);
        MakeScene(h, s, 2000);
        // Vertical edge at (1000, z 1000) from y 0 to 200; third vertex at (1000, 0, 1500): a wall along z.
        const float A[3] = {1000, 0, 1000}, B[3] = {1000 + cs.lean, 200, 1000}, C[3] = {1000, 0, 1500};
        h.AddTriangle(A, B, C);
        SNBMeshLoaderObj* mesh = h.GetInputGeom()->m_mesh;
        mesh->m_flags[(mesh->m_vertCount - 3) / 3] = cs.flag;
        h.SetKeepInterResults(1);
        h.SetTile();
        const float lo[3] = {0, -5, 0}, hi[3] = {20.48f, 5, 20.48f};
        i32 size = 0;
        u8* data = h.BuildTileMesh(0, 0, lo, hi, size);
        ASSERT_NE(data, nullptr) << cs.flag;
        delete[] data;
        const SNBCompactHeightfield& chf = *h.GetCompactHeightfield();
        // Cells whose centre lies in the rectangle x 9.5..10.5, z 9.5..15.5 (build units) get area 2.
        auto areaAt = [&](float x, float z) {
            const int cx = static_cast<int>((x - chf.bmin[0]) / chf.cs), cz = static_cast<int>((z - chf.bmin[2]) / chf.cs);
            const SNBCompactCell& c = chf.cells[cx + cz * chf.width];
            return c.count ? chf.areas[c.index] : static_cast<u16>(0xEEEE);
        };
        const u16 inside = areaAt(10.2f, 12.0f), beyond = areaAt(10.0f, 15.3f), outside = areaAt(10.8f, 12.0f),
                  far = areaAt(10.0f, 16.0f);
        if (cs.marks) {
            EXPECT_EQ(inside, 2);
            EXPECT_EQ(beyond, 2);
        } else {
            EXPECT_EQ(inside, SNB_WALKABLE_AREA) << cs.flag << " " << cs.lean;
        }
        EXPECT_EQ(outside, SNB_WALKABLE_AREA);
        EXPECT_EQ(far, SNB_WALKABLE_AREA);
    }
}

TEST_F(NavSampleTile, TileFailuresGiveNoData) {
    SNavEditorHelper h;
    SNBLog log;
    SNBSetLog(&log);
    i32 size = 7;
    const float lo[3] = {0, -5, 0}, hi[3] = {20.48f, 5, 20.48f};
    EXPECT_EQ(h.BuildTileMesh(0, 0, lo, hi, size), nullptr);  // no geometry
    EXPECT_EQ(size, 0);
    EXPECT_EQ(log.m_messageCount, 1);
    EXPECT_EQ(h.BuildNavmesh(), 0);
    EXPECT_EQ(log.m_messageCount, 2);

    SSceneBuilder s;
    s.Floor(0, 0, 2000, 2000, 0);
    MakeScene(h, s, 2000);
    h.SetTile();
    const float far0[3] = {100, -5, 100}, far1[3] = {120, 5, 120};
    const i32 before = log.m_messageCount;
    EXPECT_EQ(h.BuildTileMesh(5, 5, far0, far1, size), nullptr);  // meets no chunk: quiet
    EXPECT_EQ(log.m_messageCount, before);

    // Seven corners a polygon: every stage runs, no tile comes out.
    h.GetPar()->vertsPerPoly = 7;
    h.SetKeepInterResults(1);
    EXPECT_EQ(h.BuildTileMesh(0, 0, lo, hi, size), nullptr);
    ASSERT_NE(h.GetPolyMesh(), nullptr);
    EXPECT_GT(h.GetPolyMesh()->npolys, 0);
    EXPECT_EQ(log.m_messageCount, before);
    SNBSetLog(nullptr);
}

// A check that keeps reporting one tile ends after one removal; a failing removal ends it at once.
TEST_F(NavSampleTile, BadTileRepairNeverLoops) {
    struct SFake {
        i32 checks = 0, removes = 0, removeResult = 1;
    };
    auto check = [](void* c, i32& x, i32& z) {
        ++static_cast<SFake*>(c)->checks;
        x = 3;
        z = 4;
        return 1;
    };
    auto remove = [](void* c, i32 x, i32 z) {
        SFake* f = static_cast<SFake*>(c);
        EXPECT_EQ(x, 3);
        EXPECT_EQ(z, 4);
        ++f->removes;
        return f->removeResult;
    };
    for (i32 result : {1, 0}) {
        SNBLog log;
        SNBSetLog(&log);
        SFake f;
        f.removeResult = result;
        EXPECT_EQ(SNavRemoveBadTiles(check, remove, &f), 1);
        EXPECT_EQ(f.removes, 1);
        EXPECT_EQ(f.checks, result ? 2 : 1);
        ASSERT_EQ(log.m_messageCount, result ? 2 : 1);
        for (i32 i = 0; i < log.m_messageCount; ++i) {
            EXPECT_EQ(log.m_messages[i][0], SNB_LOG_NOTE);
            EXPECT_NE(std::strstr(log.m_messages[i] + 1, "x 3, z 4"), nullptr);
        }
        SNBSetLog(nullptr);
    }
}

TEST_F(NavSampleTile, CubeGridOperations) {
    SNavEditorHelper h;
    const float p[3] = {100, 100, 100};
    i32 cx, cy, cz, bx, by, bz;
    EXPECT_EQ(h.BuildObstruct(p), 0);  // nothing ready
    EXPECT_EQ(h.IsInObstruct(SLogicVectorBase(0, 0, 0)), 0);

    SSceneBuilder s;
    s.Floor(0, 0, 2000, 2000, 0);
    MakeScene(h, s, 2000);
    ASSERT_EQ(h.BuildNavmesh(), 1);
    SNMNavMesh* m = h.GetNavMesh();

    // Half a brick below the origin on x: cube 0, brick 0.
    const float below[3] = {-16, 600, 40};
    ASSERT_EQ(h.GetCubePos(below, cx, cy, cz, bx, by, bz), 1);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(bx, 0);
    const float q[3] = {512 * 2 + 70, -500 + 512 + 40, 5};  // y counts from the box's -500
    ASSERT_EQ(h.GetCubePos(q, cx, cy, cz, bx, by, bz), 1);
    EXPECT_EQ(cx, 2);
    EXPECT_EQ(bx, 2);
    EXPECT_EQ(cy, 1);
    EXPECT_EQ(by, 1);

    EXPECT_EQ(h.SetCurrentCube(q), 1);
    EXPECT_EQ(m->GetCubeAt(2, 1, 0), nullptr);
    EXPECT_FLOAT_EQ(h.GetCubeBox().bmin[0], 10.24f);
    EXPECT_EQ(h.RemoveObstruct(q), 0);  // empty cell
    EXPECT_EQ(h.GetCubeBox().colour, 0xFF4DCC00u);
    EXPECT_EQ(h.BuildObstruct(q), 1);
    EXPECT_NE(m->GetCubeAt(2, 1, 0), nullptr);
    EXPECT_EQ(h.BuildObstruct(q), 1);  // replaced in place
    EXPECT_EQ(h.RemoveObstruct(q), 1);
    EXPECT_EQ(m->GetCubeAt(2, 1, 0), nullptr);
    EXPECT_EQ(h.IsInObstruct(SLogicVectorBase(1000, 1000, 0)), 0);  // nothing marked anywhere
    EXPECT_EQ(h.IsInObstruct(SLogicVectorBase(-99999, 99999, 99999)), 0);

    // 6 bricks a cube edge: 216 bricks, not whole 32-brick words.
    h.GetPar()->cubeBricks = 6;
    EXPECT_EQ(h.BuildObstruct(q), 0);
    EXPECT_EQ(m->GetCubeAt(2, 1, 0), nullptr);
    h.GetPar()->cubeBricks = 0;
    EXPECT_EQ(h.BuildObstruct(q), 0);
    EXPECT_EQ(h.RemoveObstruct(q), 0);
    EXPECT_EQ(h.SetCurrentCube(q), 0);
    EXPECT_EQ(h.GetCubePos(q, cx, cy, cz, bx, by, bz), 0);
    EXPECT_EQ(h.RemoveAllObstruct(), 0);
    EXPECT_EQ(h.BuildAllObstruct(), 0);
    EXPECT_EQ(h.CaculCubeNeed(), 0u);
}

TEST_F(NavSampleTile, AllObstructRegistersTheNeededCubes) {
    SNavEditorHelper h;
    SSceneBuilder s;
    s.Floor(0, 0, 1100, 1100, 0);  // 11 build units: two whole cubes a side at one height
    MakeScene(h, s, 1100);
    h.GetPar()->navBoxMin[1] = 0;
    h.GetPar()->navBoxMax[1] = 100;
    h.GetPar()->buildTiles = 0;
    ASSERT_EQ(h.BuildNavmesh(), 1);
    EXPECT_EQ(h.CaculCubeNeed(), 4u);
    EXPECT_EQ(h.GetMaxCubes(), 4);
    const SNMNavMesh& m = *h.GetNavMesh();
    auto standing = [&] {
        i32 n = 0;
        for (i32 x = 0; x < 3; ++x)
            for (i32 z = 0; z < 3; ++z) n += m.GetCubeAt(x, 0, z) != nullptr;
        return n;
    };
    EXPECT_EQ(standing(), 0);
    ASSERT_EQ(h.BuildAllObstruct(), 1);
    EXPECT_EQ(standing(), 4);
    EXPECT_NE(m.GetCubeAt(1, 0, 1), nullptr);
    ASSERT_EQ(h.RemoveAllObstruct(), 1);
    EXPECT_EQ(standing(), 0);
}

// Accurate triangles become bricks of the cubes the scene sized the mesh for; the point test reads them.
TEST_F(NavSampleTile, AccurateWallObstructsItsBricks) {
    SNavEditorHelper h;
    SSceneBuilder s;
    s.Floor(0, 0, 1000, 1000, 0);
    MakeScene(h, s, 1000);
    const float a[3] = {500, 0, 200}, b[3] = {500, 10, 800}, c[3] = {500, 0, 800}, d[3] = {500, 10, 200};
    h.AddAccurateTri(a, b, c, 0);
    h.AddAccurateTri(a, d, b, 0);
    ASSERT_EQ(h.BuildNavmesh(), 1);
    const SNMNavMesh& m = *h.GetNavMesh();
    i32 lo[3], hi[3];
    m.GetMapBox(lo, hi);
    // Logic points: x from the box's x minimum, y down from its z maximum, z up from its y minimum.
    auto at = [&](i32 x, i32 y, i32 z) { return SLogicVectorBase(x - lo[0], hi[2] - z, y - lo[1]); };
    EXPECT_EQ(h.IsInObstruct(at(500, 5, 500)), 1);
    EXPECT_EQ(h.IsInObstruct(at(500, -20, 500)), 1);  // the brick above holds the wall
    EXPECT_EQ(h.IsInObstruct(at(300, 5, 500)), 0);
    EXPECT_EQ(h.IsInObstruct(at(500, 5, 100)), 0);
    EXPECT_EQ(h.IsInObstruct(SLogicVectorBase(500 - lo[0], -99999, 5 - lo[1])), 0);  // clamped to z maximum
}

}  // namespace
