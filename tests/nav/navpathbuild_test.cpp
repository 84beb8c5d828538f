// Building path tables: the layer taken, the paths inside tiles, the crossings between tiles, and the quick
// paths the runtime then reads from them.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "nav/navlinecheck.h"
#include "nav/navpathtable.h"
#include "tests/nav/nav_cube_fixture.h"
#include "tests/nav/nav_suite.h"

namespace {

class NavPathBuild : public navfix::NavSuite {};

using navfix::MeshPtr;
using V = SLogicVectorBase;

// The grid's tiles in a mesh that also holds cubes; floorBricks lists the (x, z) bricks of a solid row just
// under the surface (height 0 lies 1000 above the map minimum: brick row 31, the top of cube row 1).
SNMNavMesh* BuildWithBricks(const navfix::SGridBuilder& b, const std::vector<std::pair<i32, i32>>& floorBricks) {
    SNMNavMeshParams p = b.Params();
    p.maxCubes = 16;
    p.cubeEdge = 512;
    p.brickSize = 32;
    p.cubeShift = 4;
    p.brickShift = 5;
    SNMNavMesh* m = new SNMNavMesh;
    if (!m->Init(&p)) {
        m->Release();
        return nullptr;
    }
    for (i32 ty = 0; ty < b.TilesY(); ++ty) {
        for (i32 tx = 0; tx < b.TilesX(); ++tx) {
            const std::vector<u8> blob = b.Blob(tx, ty);
            u8* data = new u8[blob.size()];
            std::memcpy(data, blob.data(), blob.size());
            if (!m->AddTile(data, static_cast<i32>(blob.size()), SNM_TILE_FREE_DATA, 0)) {
                delete[] data;
                m->Release();
                return nullptr;
            }
        }
    }
    if (!floorBricks.empty()) {
        std::map<u32, u32> bricks;
        for (auto [x, z] : floorBricks) bricks[static_cast<u32>((x << 8) | (15 << 4) | z)] = 1;
        std::vector<u64> palette;
        const std::vector<navcube::SLayer> layers = navcube::LayersOf(bricks, palette, navcube::DIRECT);
        const std::vector<u8> rec =
            navcube::CubeRecord(0, 1, 0, navcube::EncodeBrickData(layers), static_cast<u16>(layers.size()));
        u32 used = 0;
        if (m->ReadCube(rec.data(), static_cast<u32>(rec.size()), used) != 1) {
            m->Release();
            return nullptr;
        }
        m->SetPalette(palette.data(), static_cast<u32>(palette.size()));
        m->SetBrickDataPresent(1);
    }
    return m;
}

std::vector<std::pair<i32, i32>> AllBricks(i32 n) {
    std::vector<std::pair<i32, i32>> v;
    for (i32 x = 0; x < n; ++x)
        for (i32 z = 0; z < n; ++z) v.emplace_back(x, z);
    return v;
}

V Logic(const SNMNavMesh* m, const i32* p) {
    i32 lo[3], hi[3];
    m->GetMapBox(lo, hi);
    return V(p[0] - lo[0], hi[2] - p[2], p[1] - lo[1]);
}

std::vector<V> Quick(const SNMNavMesh* m, u32 a, u32 b, u32 filter = 1) {
    V out[64];
    const i32 n = m->FindPath(a, b, filter, 64, out);
    return std::vector<V>(out, out + n);
}

// The slot range of polygons i >= j of a tile's table.
std::pair<u16, u16> Slot(const STilePathTable* t, u32 i, u32 j) {
    const u64 e = STilePathTable::PairEntry(i, j);
    return {t->pairIndex[e * 2], t->pairIndex[e * 2 + 1]};
}

TEST_F(NavPathBuild, LayersAreTakenFirstFreeOrMatching) {
    navfix::SGridBuilder b(navfix::Open4());
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    i32 seed[3];
    b.Centre(0, 0, seed);
    EXPECT_EQ(m->BuildPathTable(seed, 1, 0), 0);
    EXPECT_EQ(m->GetPathTable(0, 0), nullptr);
    for (u32 l = 0; l < 10; ++l) ASSERT_EQ(m->BuildPathTable(seed, 1, 2u << l), 1);
    for (i32 l = 0; l < 10; ++l) EXPECT_EQ(m->GetLayerMask(l), 2u << l);
    EXPECT_EQ(m->BuildPathTable(seed, 1, 1), 0);  // an eleventh value
    // The same value again rebuilds its own layer.
    ASSERT_EQ(m->BuildPathTable(seed, 1, 8), 1);
    EXPECT_EQ(m->GetLayerMask(2), 8u);
    EXPECT_EQ(m->GetLayerMask(3), 16u);
}

TEST_F(NavPathBuild, TilesOfAPlane) {
    // 2 x 2 tiles of 2 x 2 cells; bricks under every cell centre except that of cell (0, 0).
    navfix::SGridBuilder b(navfix::Open4());
    std::vector<std::pair<i32, i32>> bricks = AllBricks(8);
    bricks.erase(bricks.begin() + 1 * 8 + 1);  // brick (1, 1): under the centre (32, 32)
    MeshPtr m{BuildWithBricks(b, bricks)};
    ASSERT_NE(m.m, nullptr);
    i32 seed[3];
    b.Centre(1, 1, seed);
    u32 cut = 9;
    ASSERT_EQ(m->BuildPathTable(seed, 1, 1, &cut), 1);
    EXPECT_EQ(cut, 0u);

    const STilePathTable* t0 = m->GetPathTable(0, 0);
    ASSERT_NE(t0, nullptr);
    ASSERT_EQ(t0->pairIndexCount, 10u);
    for (u32 i = 0; i < 4; ++i) {
        for (u32 j = 0; j < i; ++j) EXPECT_LT(Slot(t0, i, j).first, Slot(t0, i, j).second) << i << "," << j;
    }
    // The diagonal: one point where the line check meets a brick, none over the hole in the brick row.
    EXPECT_EQ(Slot(t0, 0, 0).first, Slot(t0, 0, 0).second);
    for (u32 i = 1; i < 4; ++i) EXPECT_EQ(Slot(t0, i, i).second - Slot(t0, i, i).first, 1) << i;
    i32 c3[3];
    b.Centre(1, 1, c3);
    EXPECT_EQ(t0->points[Slot(t0, 3, 3).first], Logic(m.m, c3));

    // In one tile the quick path is the straight path over the builder's search between the two centres.
    const u32 r3 = b.Ref(m.m, 1, 1), r0 = b.Ref(m.m, 0, 0);
    i32 a[3], z[3];
    b.Centre(1, 1, a);
    b.Centre(0, 0, z);
    u32 corridor[64];
    const i32 np = m->FindPathForTable(r3, r0, a, z, 1, corridor, 64);
    ASSERT_GT(np, 0);
    i32 pts[64 * 3];
    const i32 ns = m->FindStraightPath(a, z, corridor, np, pts, nullptr, nullptr, 64);
    std::vector<V> expected;
    for (i32 k = 0; k < ns; ++k) expected.push_back(Logic(m.m, &pts[k * 3]));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Quick(m.m, r3, r0), expected);
    std::vector<V> back = Quick(m.m, r0, r3);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, expected);

    // Tile (0, 0) to tile (1, 0): the border cells that touch give two-polygon paths with two crossings at the
    // shared edge's midpoint; paths that would wander inside either tile are left out.
    const STileNeighbourPath& nb = t0->neighbours[(1 + 2) * 5 + (0 + 2)];
    ASSERT_EQ(nb.pairCount, 2u);
    const u32 slot1 = static_cast<u32>(m->GetTileAt(1, 0) - m->GetTile(0));
    const i32 mids[2][3] = {{128, 0, 32}, {128, 0, 96}};
    const u32 froms[2] = {b.Ref(m.m, 1, 0), b.Ref(m.m, 1, 1)}, tos[2] = {b.Ref(m.m, 2, 0), b.Ref(m.m, 2, 1)};
    for (u32 k = 0; k < 2; ++k) {
        const STToTPair& pr = nb.pairs[k];
        EXPECT_EQ(pr.fromRef, froms[k]);
        EXPECT_EQ(pr.toRef, tos[k]);
        ASSERT_EQ(pr.endCrossing - pr.firstCrossing, 2);
        const STilePath& x0 = nb.crossings[pr.firstCrossing];
        const STilePath& x1 = nb.crossings[pr.firstCrossing + 1];
        EXPECT_EQ(x0.tileIndex, 0u);
        EXPECT_EQ(x0.fromRef, froms[k]);
        EXPECT_EQ(x0.toRef, froms[k]);
        i32 mid[3];
        ASSERT_EQ(m->getEdgeMidPoint(froms[k], tos[k], mid), 1);
        EXPECT_EQ(x0.point, Logic(m.m, mid));
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(mid[c], mids[k][c], 1);
        EXPECT_EQ(x1.tileIndex, slot1);
        EXPECT_EQ(x1.fromRef, tos[k]);
        EXPECT_EQ(x1.toRef, tos[k]);
        EXPECT_EQ(x1.point, x0.point);
    }
    EXPECT_EQ(t0->neighbours[12].pairCount, 0u);

    // Across tiles the quick path joins the pieces: from cell (1, 1) to cell (2, 1) through their edge.
    const std::vector<V> across = Quick(m.m, b.Ref(m.m, 1, 1), b.Ref(m.m, 2, 1));
    ASSERT_FALSE(across.empty());
    i32 c21[3];
    b.Centre(2, 1, c21);
    EXPECT_EQ(across.front(), Logic(m.m, c3));
    EXPECT_EQ(across.back(), Logic(m.m, c21));
}

TEST_F(NavPathBuild, UnreachedAndFarPairsStayEmpty) {
    // One tile: a corridor snaking over five rows, 84 cells long.
    navfix::SGrid g;
    g.cell = 8;
    g.cellsPerTile = 16;
    const std::string open(16, '.');
    g.rows = {open, "###############.", open, ".###############", open, "###############.", open,
              ".###############", open};
    for (i32 r = 9; r < 16; ++r) g.rows.push_back(std::string(16, '#'));
    navfix::SGridBuilder b(g);
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);

    // A seed beside the mesh reaches nothing: the layer stands, every table empty.
    const i32 away[3] = {-100, 0, -100};
    ASSERT_EQ(m->BuildPathTable(away, 1, 1), 1);
    ASSERT_NE(m->GetPathTable(0, 0), nullptr);
    EXPECT_EQ(m->GetPathTable(0, 0)->pairIndexCount, 0u);
    EXPECT_EQ(m->GetPathTable(0, 0)->pointCount, 0u);

    i32 seed[3];
    b.Centre(0, 0, seed);
    ASSERT_EQ(m->BuildPathTable(seed, 1, 1), 1);
    const STilePathTable* t = m->GetPathTable(0, 0);
    ASSERT_EQ(t->pairIndexCount, 84u * 85 / 2);
    const u32 first = b.Ref(m.m, 0, 0) & 0xFF, row0End = b.Ref(m.m, 15, 0) & 0xFF, last = b.Ref(m.m, 15, 8) & 0xFF;
    EXPECT_LT(Slot(t, row0End, first).first, Slot(t, row0End, first).second);  // 16 polygons apart
    EXPECT_EQ(Slot(t, last, first), (std::pair<u16, u16>{0, 0}));             // 84 polygons apart
}

TEST_F(NavPathBuild, FullPointListStopsTheTile) {
    // One tile of 16 x 16 open cells over a brick floor: 32640 straight paths of two points or more and 256
    // single points under the centres pass the 16-bit point indices.
    navfix::SGrid g;
    g.cell = 8;
    g.cellsPerTile = 16;
    g.rows.assign(16, std::string(16, '.'));
    navfix::SGridBuilder b(g);
    MeshPtr m{BuildWithBricks(b, AllBricks(4))};
    ASSERT_NE(m.m, nullptr);
    i32 seed[3];
    b.Centre(0, 0, seed);
    u32 cut = 0;
    ASSERT_EQ(m->BuildPathTable(seed, 1, 1, &cut), 1);
    const STilePathTable* t = m->GetPathTable(0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cut, 1u);
    EXPECT_EQ(t->pointCount, 65535u);
    EXPECT_LT(Slot(t, 1, 0).first, Slot(t, 1, 0).second);
    EXPECT_EQ(Slot(t, 255, 255), (std::pair<u16, u16>{0, 0}));  // the one past the cut
    for (u32 e = 0; e < t->pairIndexCount; ++e) EXPECT_LE(t->pairIndex[e * 2 + 1], t->pointCount);
}

TEST_F(NavPathBuild, SidePolygonsAreTheBorderOnes) {
    navfix::SGridBuilder b(navfix::Open4());
    MeshPtr m{b.Build()};
    ASSERT_NE(m.m, nullptr);
    EXPECT_EQ(m->IsSidePoly(b.Ref(m.m, 0, 0)), 0);  // its edges meet the map's edge and its own tile
    EXPECT_EQ(m->IsSidePoly(b.Ref(m.m, 1, 0)), 1);
    EXPECT_EQ(m->IsSidePoly(b.Ref(m.m, 1, 1)), 1);
    EXPECT_EQ(m->IsSidePoly(0), 0);
}

}  // namespace
