// Drawing of the finished navigation data: off-mesh connections by their linked ends, tile border edges by
// their links, bounding-volume boxes, and collision model cells.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "nav/navdcollision.h"
#include "nav/navigation.h"
#include "navbuild/navdebugdraw.h"
#include "navbuild/naveditor.h"
#include "tests/nav/nav_fixture.h"

namespace {

class NavMeshDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SNavInit(4096), 1); }
    static void TearDownTestSuite() { SNavUnInit(); }
    void SetUp() override { SNMNavMesh::ClearDCollision(); }
    void TearDown() override { SNMNavMesh::ClearDCollision(); }
};

u32 Count(const std::vector<SNavDBVertex>& v, u32 colour) {
    u32 n = 0;
    for (const SNavDBVertex& x : v) n += x.colour == colour;
    return n;
}

const float kEverywhere[3] = {0, 0, 0};
constexpr float kFar = 1e9f;

// A connection whose start lies on a polygon and whose end on none: a line and a raised circle at the start
// only, both ticks and the arc, with a start arrow only when it runs both ways.
TEST_F(NavMeshDraw, OffMeshConnectionByItsLinkedEnds) {
    for (bool bidir : {false, true}) {
        navfix::SGrid g;
        g.rows = {"..", ".."};
        g.offMesh.push_back({{32, 0, 32}, {100, 0, 1000}, 50, bidir});
        SNMNavMesh* mesh = navfix::SGridBuilder(g).Build();
        ASSERT_NE(mesh, nullptr);
        const SNMMeshTile* tile = mesh->GetTileAt(0, 0);
        ASSERT_NE(tile, nullptr);
        const SNMPoly& con = tile->polys[tile->header->offMeshBase];
        const u32 conCol = SDDDarkenCol(SDDIntToCol(con.GetArea(), 0xDC));

        SDDDebugDraw dd;
        SDDDebugDrawNavMesh(&dd, mesh, 2, 2, 0, kEverywhere, kFar);
        EXPECT_EQ(Count(dd.m_lines, 0xC4003040u), 80u + 4u) << bidir;  // the start's circle, both ticks
        EXPECT_EQ(Count(dd.m_lines, conCol), 2u + 16u + 4u + (bidir ? 4u : 0u)) << bidir;
        size_t raised = 0;  // the start circle sits 10 above the start
        for (const SNavDBVertex& v : dd.m_lines) raised += v.colour == 0xC4003040u && std::abs(v.y - 10.0f) < 0.01f;
        EXPECT_EQ(raised, 80u);

        // Without flags bit 1 no connection is drawn; one polygon of it is its arc alone.
        SDDDebugDraw plain;
        SDDDebugDrawNavMesh(&plain, mesh, 0, 2, 0, kEverywhere, kFar);
        EXPECT_EQ(Count(plain.m_lines, 0xC4003040u), 0u);
        SDDDebugDraw one;
        SDDDebugDrawNavMeshPoly(&one, mesh, mesh->GetTilePolyRefBase(tile) | tile->header->offMeshBase, 0xFF00FF00);
        EXPECT_EQ(Count(one.m_lines, 0x4000FF00u), 16u + 4u + (bidir ? 4u : 0u));
        EXPECT_TRUE(one.m_triChunks.empty());
        mesh->Release();
    }
}

// Bounding-volume leaves as wire boxes only under draw flag 16.
TEST_F(NavMeshDraw, BoundingVolumeLeaves) {
    navfix::SGrid g;
    g.rows = {"....", "...."};
    SNMNavMesh* mesh = navfix::SGridBuilder(g).Build();
    ASSERT_NE(mesh, nullptr);
    SDDDebugDraw off, on;
    SDDDebugDrawNavMeshBVTree(&off, mesh, 15);
    SDDDebugDrawNavMeshBVTree(&on, mesh, 16);
    EXPECT_TRUE(off.m_lines.empty());
    EXPECT_EQ(Count(on.m_lines, 0x80FFFFFFu), 8u * 24u);  // one leaf per cell polygon
    EXPECT_EQ(on.m_lines.size(), 8u * 24u);
    mesh->Release();
}

// A border edge with a link to the next tile is light; once that tile is gone it has none and is dark. The
// closed list of the mesh's last search shows only under flags bit 0.
TEST_F(NavMeshDraw, BorderEdgesAndTheClosedList) {
    SNavEditorHelper h;
    h.Init();
    const float v[12] = {0, 0, 0, 0, 0, 4000, 4000, 0, 4000, 4000, 0, 0};
    const u32 t[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(h.AddVertex(v, 4, t, 2), 1);
    SNavMeshParameter& p = *h.GetPar();
    p.navBoxMin[0] = p.navBoxMin[2] = 0;
    p.navBoxMax[0] = p.navBoxMax[2] = 4000;
    p.navBoxMin[1] = -500;
    p.navBoxMax[1] = 500;
    ASSERT_EQ(h.BuildNavmesh(), 1);
    auto inner = [&](u32 colour) {
        SDDDebugDraw dd;
        for (i32 i = 0; i < h.GetNavMesh()->GetMaxTiles(); ++i) {
            const SNMMeshTile* tile = h.GetNavMesh()->GetTile(i);
            if (tile->header) drawPolyBoundaries(&dd, tile, 0x2000FF00, 1.5f, 1);
        }
        return Count(dd.m_lines, colour);
    };
    EXPECT_GT(inner(0x40FFFFFFu), 0u);
    EXPECT_EQ(inner(0x80000000u), 0u);

    SNMNavMesh* m = h.GetNavMesh();
    const i32 a[3] = {200, 0, 200}, b[3] = {3800, 0, 3800}, ext[3] = {100, 100, 100};
    i32 na[3], nb[3];
    const u32 ra = m->FindNearestPoly(a, ext, 0, na), rb = m->FindNearestPoly(b, ext, 0, nb);
    u32 path[256];
    ASSERT_GT(m->FindPath(ra, rb, na, nb, 0, path, 256), 0);
    SDDDebugDraw lit, plain;
    SDDDebugDrawNavMesh(&lit, m, 1, 2, 0, kEverywhere, kFar);
    SDDDebugDrawNavMesh(&plain, m, 0, 2, 0, kEverywhere, kFar);
    ASSERT_FALSE(lit.m_triChunks.empty());
    ASSERT_FALSE(plain.m_triChunks.empty());
    EXPECT_GT(Count(lit.m_triChunks[0], 0x40FFC400u), 0u);
    EXPECT_EQ(Count(plain.m_triChunks[0], 0x40FFC400u), 0u);
    EXPECT_EQ(lit.m_triChunks[0].size(), plain.m_triChunks[0].size());
    const float far[3] = {3900, 0, 3900};
    ASSERT_EQ(h.RemoveTile(far), 1);
    EXPECT_GT(inner(0x80000000u), 0u);

    // Outer edges come in the given colour.
    SDDDebugDraw outer;
    drawPolyBoundaries(&outer, h.GetNavMesh()->GetTileAt(0, 0), 0xDC0000FF, 2.5f, 0);
    EXPECT_GT(outer.m_lines.size(), 0u);
    EXPECT_EQ(Count(outer.m_lines, 0xDC0000FFu), outer.m_lines.size());
}

TEST_F(NavMeshDraw, DistanceToALine) {
    const float p[3] = {0, 5, 0}, q[3] = {10, -5, 0}, pt[3] = {3, 100, 4}, same[3] = {2, 0, 0};
    EXPECT_FLOAT_EQ(distancePtLine2d(pt, p, q), 16.0f);  // only x and z count
    EXPECT_FLOAT_EQ(distancePtLine2d(pt, p, p), 25.0f);  // a point line: the distance to it
    EXPECT_FLOAT_EQ(distancePtLine2d(same, p, q), 0.0f);
}

// A model one cell wide on every axis tests that one cell, at its centre; another name draws nothing.
TEST_F(NavMeshDraw, CollisionModelCells) {
    auto* m = new SDCollision();
    std::snprintf(m->name, sizeof m->name, "%s", "post");
    m->shift = 5;
    m->brickSize = 32;
    m->count[0] = m->count[1] = m->count[2] = 1;
    m->brickCount = 32;
    m->boundMax[0] = m->boundMax[1] = m->boundMax[2] = 31;
    m->bits = new u32[1]();
    m->SetFlag(16, 16, 16, 4, 0, 0);
    ASSERT_EQ(m->GetFlag(16, 16, 16), 4u);
    ASSERT_GE(SNMNavMesh::AddDCollision(m), 0);
    SDDDebugDraw dd;
    SDDDebugDrawNavDCollision(&dd, "post", 0xFFFFFFFF);
    SDDDebugDrawNavDCollision(&dd, "other", 0xFFFFFFFF);
    SDDDebugDrawNavDCollision(&dd, "post", 1);  // no shared flag
    ASSERT_EQ(dd.m_triChunks.size(), 1u);
    EXPECT_EQ(dd.m_triChunks[0].size(), 36u);

    // The editor's source meshes of a name: their triangles as they stand, in integer units.
    SNavEditorHelper h;
    std::vector<u32> none;
    h.AddDCollisonMesh("post", {0, 0, 0, 640, 0, 0, 0, 320, 0}, none, 0);
    h.AddDCollisonMesh("lamp", {0, 0, 0, 64, 0, 0, 0, 32, 0}, none, 0);
    SDDDebugDraw src;
    SDDDebugDrawNavCollisionMesh(&src, &h, "post");
    SDDDebugDrawNavCollisionMesh(&src, &h, "");
    ASSERT_EQ(src.m_triChunks.size(), 1u);
    ASSERT_EQ(src.m_triChunks[0].size(), 3u);
    EXPECT_EQ(src.m_triChunks[0][1].x, 640.0f);
    EXPECT_EQ(src.m_triChunks[0][2].y, 320.0f);
    EXPECT_EQ(Count(src.m_triChunks[0], 0x40FFFFFFu), 3u);
}

}  // namespace
