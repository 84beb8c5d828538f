// The editor back end: its parameter record, its lifecycle and its input edits and queries.
#include "navbuild/naveditor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "navbuild/navbuildlog.h"
#include "navbuild/navinputgeom.h"

namespace {

// The record is stored byte for byte: every field at its place.
TEST(NavEditor, ParameterRecordLayoutAndDefaults) {
    static_assert(sizeof(SNavMeshParameter) == 100);
    static_assert(offsetof(SNavMeshParameter, agentRadius) == 12);
    static_assert(offsetof(SNavMeshParameter, tileSize) == 52);
    static_assert(offsetof(SNavMeshParameter, buildTiles) == 56);
    static_assert(offsetof(SNavMeshParameter, brickSize) == 60);
    static_assert(offsetof(SNavMeshParameter, extra2) == 72);
    static_assert(offsetof(SNavMeshParameter, navBoxMin) == 76);
    static_assert(offsetof(SNavMeshParameter, navBoxMax) == 88);

    SNavEditorHelper h;
    const SNavMeshParameter& p = *h.GetPar();
    const float floats[] = {p.cellSize,       p.cellHeight,    p.agentHeight,       p.agentRadius,
                            p.agentMaxClimb,  p.agentMaxSlope, p.regionMinSize,     p.regionMergeSize,
                            p.edgeMaxLen,     p.edgeMaxError,  p.vertsPerPoly,      p.detailSampleDist,
                            p.detailSampleMaxError, p.tileSize, p.brickSize,        p.cubeBricks};
    const float want[] = {0.16f, 0.16f, 1.8f, 0.4f, 0.32f, 45.0f, 50.0f, 20.0f,
                          12.0f, 1.3f,  6.0f, 6.0f, 1.0f,  128.0f, 0.32f, 16.0f};
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(floats[i], want[i]) << i;
    EXPECT_EQ(p.buildTiles, 1);
    EXPECT_EQ(p.extra1, 1);
    EXPECT_EQ(p.extra2, 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(p.navBoxMin[k], -10000.0f);
        EXPECT_EQ(p.navBoxMax[k], 10000.0f);
    }
    EXPECT_EQ(h.GetInputGeom(), nullptr);
    EXPECT_EQ(h.GetNavMesh(), nullptr);
}

TEST(NavEditor, ResetPutsBackOnlyItsSevenFields) {
    SNavMeshParameter p;
    float* f = reinterpret_cast<float*>(&p);
    for (int i = 0; i < 25; ++i) f[i] = 7.0f;
    p.buildTiles = p.extra1 = p.extra2 = 7;
    p.Reset();
    SNavMeshParameter want;
    float* w = reinterpret_cast<float*>(&want);
    for (int i = 0; i < 25; ++i) w[i] = 7.0f;
    want.buildTiles = want.extra1 = want.extra2 = 7;
    want.cellSize = want.cellHeight = 0.16f;
    want.agentRadius = 0.4f;
    want.detailSampleMaxError = 1.0f;
    want.tileSize = 128.0f;
    want.brickSize = 0.32f;
    want.cubeBricks = 16.0f;
    EXPECT_EQ(std::memcmp(&p, &want, sizeof p), 0);
}

// A square floor of two triangles in editor units, 0..size on x and z at height 0.
void Floor(SNavEditorHelper& h, float size) {
    const float v[] = {0, 0, 0, 0, 0, size, size, 0, size, size, 0, 0};
    const u32 t[] = {0, 1, 2, 0, 2, 3};
    ASSERT_EQ(h.AddVertex(v, 4, t, 2), 1);
}

TEST(NavEditor, InputEditsReachTheGeometry) {
    SNavEditorHelper h;
    const float a[3] = {1, 2, 3};
    h.CreatOffMeshLink(a, a, 1, 1, 0);  // nothing without geometry
    EXPECT_EQ(h.AddVertex(a, 1, static_cast<const u32*>(nullptr), 0), 0);
    h.Init();
    ASSERT_NE(h.GetInputGeom(), nullptr);
    ASSERT_NE(h.GetNavMesh(), nullptr);
    SInputGeom& g = *h.GetInputGeom();

    // A batch naming a vertex it does not carry is refused whole.
    const float v[] = {0, 0, 0, 100, 0, 0, 0, 0, 100};
    const u32 bad[] = {0, 1, 3};
    EXPECT_EQ(h.AddVertex(v, 3, bad, 1), 0);
    EXPECT_EQ(g.m_mesh->m_triCount, 0);
    const u16 bad16[] = {0, 1, 3};
    EXPECT_EQ(h.AddVertex(v, 3, bad16, 1), 0);
    Floor(h, 1000);
    EXPECT_EQ(g.m_mesh->m_triCount, 2);
    EXPECT_FLOAT_EQ(g.m_mesh->m_verts[5], 10.0f);  // scaled to build units

    // Accurate triangles: build units, then integer mesh units rounded as the mesh rounds.
    const float p[3] = {1.234f, 5.0f, -0.4f}, q[3] = {250.6f, -99.5f, 0};
    h.AddAccurateTri(p, q, p, 9);
    ASSERT_EQ(g.m_accurateTris.size(), 1u);
    EXPECT_EQ(g.m_accurateTris[0].a[0], 1.0f);
    EXPECT_EQ(g.m_accurateTris[0].a[1], 5.0f);
    EXPECT_EQ(g.m_accurateTris[0].a[2], 0.0f);
    EXPECT_EQ(g.m_accurateTris[0].b[0], 251.0f);
    EXPECT_EQ(g.m_accurateTris[0].b[1], -99.0f);  // truncated toward zero after adding 0.5
    EXPECT_EQ(g.m_accurateFlags[0], 9u);

    // Connections: radius 1, both ways unless one way is asked for.
    const float s0[3] = {0, 0, 0}, e0[3] = {300, 0, 400}, s1[3] = {1000, 0, 0};
    h.CreatOffMeshLink(s0, e0, 3, 5, 0);
    h.CreatOffMeshLink(s1, e0, 4, 6, 1);
    ASSERT_EQ(g.m_offMeshConCount, 2);
    EXPECT_EQ(g.m_offMeshConRads[0], 1.0f);
    EXPECT_EQ(g.m_offMeshConDirs[0], 1);
    EXPECT_EQ(g.m_offMeshConDirs[1], 0);
    EXPECT_EQ(g.m_offMeshConAreas[1], 4);
    EXPECT_EQ(g.m_offMeshConFlags[1], 6);

    // Removal: the nearest end must lie strictly inside the radius; on a tie the first connection goes.
    const float probe[3] = {0, 0, 0};
    h.RemoveOffMeshLink(probe, 0);
    EXPECT_EQ(g.m_offMeshConCount, 2);
    h.RemoveOffMeshLink(e0, 0);  // at distance 0 itself
    EXPECT_EQ(g.m_offMeshConCount, 2);
    const float near[3] = {600, 0, 800};  // 500 from the shared end e0 of both
    h.RemoveOffMeshLink(near, 500);
    EXPECT_EQ(g.m_offMeshConCount, 2);
    h.RemoveOffMeshLink(near, 501);
    ASSERT_EQ(g.m_offMeshConCount, 1);
    EXPECT_FLOAT_EQ(g.m_offMeshConVerts[0], 10.0f);  // the second one, start (1000, 0, 0), is left

    h.AddIdName(4, "door");
    h.AddFindPathPoint(s0, 2);
    h.AddLinkTriangle(s0, e0, s1, 3);
    std::vector<float> pts = {0, 0, 0, 100, 0, 0, 100, 0, 100};
    h.AddConvexVolumes(5, -1, 7, pts);
    EXPECT_EQ(g.m_volumeCount, 1);
    EXPECT_EQ(g.m_findPathPoints.size(), 1u);
    EXPECT_EQ(g.m_linkTris.size(), 1u);

    // Cleaning keeps the input mesh and the id names, and the mesh object is a new one.
    h.CleanNavAndInput();
    EXPECT_EQ(h.GetInputGeom(), &g);
    EXPECT_EQ(g.m_mesh->m_triCount, 2);
    EXPECT_EQ(g.m_idNames.at(4), "door");
    EXPECT_EQ(g.m_offMeshConCount, 0);
    EXPECT_EQ(g.m_volumeCount, 0);
    EXPECT_TRUE(g.m_findPathPoints.empty());
    EXPECT_TRUE(g.m_linkTris.empty());
    EXPECT_TRUE(g.m_accurateTris.empty());
    EXPECT_NE(h.GetNavMesh(), nullptr);

    h.UnInit();
    EXPECT_EQ(h.GetInputGeom(), nullptr);
    EXPECT_EQ(h.GetNavMesh(), nullptr);
}

TEST(NavEditor, LoadedArraysAndTriangleQueries) {
    SNBLog log;
    SNBSetLog(&log);
    SNavEditorHelper h;
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    EXPECT_EQ(h.HaveTris(lo, hi), 0);
    EXPECT_EQ(log.m_messageCount, 1);  // no input mesh
    EXPECT_EQ(log.m_messages[0][0], SNB_LOG_ERROR);

    // Build units as given; the navigation mesh stays away until a build.
    const float v[] = {0, 0, 0, 0, 0, 10, 10, 0, 10, 10, 0, 0, 20, 0, 0, 20, 0, 10, 30, 0, 10};
    const u32 t[] = {0, 1, 2, 0, 2, 3, 4, 5, 6};
    ASSERT_EQ(h.LoadMesh(v, 7, t, 3), 1);
    EXPECT_EQ(h.GetNavMesh(), nullptr);
    ASSERT_NE(h.GetInputGeom(), nullptr);
    EXPECT_EQ(h.GetBoundsMax()[0], 30.0f);
    EXPECT_EQ(h.GetBoundsMin()[2], 0.0f);
    const u32 bad[] = {0, 1, 9};
    EXPECT_EQ(h.LoadMesh(v, 7, bad, 1), 0);
    ASSERT_EQ(h.LoadMesh(v, 7, t, 3), 1);

    const float in0[3] = {4, -1, 4}, in1[3] = {5, 1, 5};
    EXPECT_EQ(h.HaveTris(in0, in1), 1);
    const float gap0[3] = {12, -1, 6}, gap1[3] = {14, 1, 9};  // between the floor and the far triangle
    EXPECT_EQ(h.HaveTris(gap0, gap1), 0);
    const float above0[3] = {4, 2, 4}, above1[3] = {5, 3, 5};
    EXPECT_EQ(h.HaveTris(above0, above1), 0);
    // A triangle swallowed by a removal volume carries flag 0 and no longer counts.
    h.GetInputGeom()->m_mesh->m_flags[0] = 0;
    EXPECT_EQ(h.HaveTris(in0, in1), 0);
    SNBSetLog(nullptr);
}

TEST(NavEditor, CapacitiesFromTheTileGrid) {
    SNavEditorHelper h;
    h.SetParameter();
    EXPECT_EQ(h.GetMaxTiles(), 0);
    h.Init();
    Floor(h, 4000);
    // 40 x 40 build units: 250 cells of 0.16, two tiles of 128 cells each way.
    SNavMeshParameter& p = *h.GetPar();
    for (int k = 0; k < 3; ++k) {
        p.navBoxMin[k] = k == 1 ? -100.0f : 0.0f;
        p.navBoxMax[k] = k == 1 ? 100.0f : 4000.0f;
    }
    h.SetParameter();
    EXPECT_EQ(h.GetMaxTiles(), 4);
    EXPECT_EQ(h.GetMaxPolys(), 1 << 20);
    EXPECT_EQ(h.GetBoundsMax()[0], 40.0f);
    EXPECT_NE(h.GetInputGeom()->m_chunkyMesh, nullptr);
}

}  // namespace
