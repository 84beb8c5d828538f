// The input geometry's ray cast and box questions, the hand-over of accurate and link triangles to a
// navigation mesh, and the drawing of the editing marks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "nav/navtilemesh.h"
#include "navbuild/navdebugdraw.h"
#include "navbuild/navinputgeom.h"
#include "tests/navbuild/navbuild_scene.h"

namespace {

using navbscene::SScene;

// A geometry over the scene's triangles (build coordinates, taken as given), with the box set or not.
std::unique_ptr<SInputGeom> Geom(const SScene& sc, bool box) {
    auto g = std::make_unique<SInputGeom>();
    std::vector<u32> idx(sc.tris.begin(), sc.tris.end());
    EXPECT_EQ(1, g->LoadMesh(sc.verts.data(), sc.VertCount(), idx.data(), sc.TriCount()));
    if (box) {
        const float lo[3] = {-1000, -1000, -1000}, hi[3] = {1000, 1000, 1000};
        g->SetBox(lo, hi);
    }
    return g;
}

// A square footprint 0..s x 0..s in editor coordinates.
void Square(SInputGeom& g, float s, float bottom, float top, u32 area) {
    const float pts[12] = {0, 0, 0, 0, 0, s, s, 0, s, s, 0, 0};
    g.AddConvexVolume(pts, 4, bottom, top, area);
}

struct SMeshDel {
    void operator()(SNMNavMesh* m) const { m->Release(); }
};

struct SRecorder : SDDDebugDraw {
    std::vector<unsigned int> masks;
    std::vector<std::pair<SDDDebugDrawPrimitives, float>> runs;
    void DepthMask(unsigned int s) override { masks.push_back(s); }
    void Begin(SDDDebugDrawPrimitives kind, float size) override {
        runs.emplace_back(kind, size);
        SDDDebugDraw::Begin(kind, size);
    }
};

size_t TriCount(const SDDDebugDraw& dd) {
    size_t n = 0;
    for (const auto& c : dd.m_triChunks) n += c.size();
    return n;
}

TEST(NavInputQuery, RaycastTakesTheNearestFrontFace) {
    SScene sc;
    sc.Floor(0, 0, 4, 4, 0);
    sc.Floor(0, 0, 4, 4, 1);
    auto g = Geom(sc, false);
    float t = 0;
    const float down0[3] = {100, 500, 100}, down1[3] = {100, -500, 100};
    EXPECT_EQ(1, g->RaycastMesh(down0, down1, t));
    EXPECT_NEAR(t, 0.4f, 1e-5);  // the upper floor, (5 - 1) / 10 along
    // From below both floors face away.
    EXPECT_EQ(0, g->RaycastMesh(down1, down0, t));
    EXPECT_FLOAT_EQ(t, 1.0f);
    // Beside the floors nothing is hit.
    const float side0[3] = {900, 500, 100}, side1[3] = {900, -500, 100};
    EXPECT_EQ(0, g->RaycastMesh(side0, side1, t));

    SScene none;
    auto empty = std::make_unique<SInputGeom>();
    EXPECT_EQ(0, empty->RaycastMesh(down0, down1, t));
    EXPECT_FLOAT_EQ(t, 1.0f);
}

TEST(NavInputQuery, BoxQuestions) {
    SScene sc;
    sc.Floor(0, 0, 4, 4, 0);
    // Without the box both volume questions answer 1 whatever the volumes.
    auto nobox = Geom(sc, false);
    Square(*nobox, 400, 0, 200, 0);
    const float lo[3] = {1, 0.5f, 1}, hi[3] = {2, 1.5f, 2};
    EXPECT_EQ(1, nobox->VolInsectBox(lo, hi));
    EXPECT_EQ(1, nobox->HaveTri(lo, hi));

    // A removal volume first, then an area volume over the same square: the first decides.
    auto g = Geom(sc, true);
    Square(*g, 400, 0, 200, 0);
    Square(*g, 400, 0, 200, 5);
    EXPECT_EQ(0, g->HaveTri(lo, hi));
    EXPECT_EQ(1, g->VolInsectBox(lo, hi));
    auto h = Geom(sc, true);
    Square(*h, 400, 0, 200, 5);
    Square(*h, 400, 0, 200, 0);
    EXPECT_EQ(1, h->HaveTri(lo, hi));
    // A box sticking out of the footprint is not held; one above the volume does not meet it.
    const float outLo[3] = {3, 0.5f, 3}, outHi[3] = {5, 1.5f, 5};
    EXPECT_EQ(0, h->HaveTri(outLo, outHi));
    EXPECT_EQ(1, h->VolInsectBox(outLo, outHi));
    const float upLo[3] = {1, 2.5f, 1}, upHi[3] = {2, 3, 2};
    EXPECT_EQ(0, h->VolInsectBox(upLo, upHi));
    const float farLo[3] = {6, 0.5f, 6}, farHi[3] = {7, 1.5f, 7};
    EXPECT_EQ(0, h->VolInsectBox(farLo, farHi));
    // Only removal volumes: no area volume to meet.
    EXPECT_EQ(0, Geom(sc, true)->VolInsectBox(lo, hi));

    const float c[3] = {2, 0, 2}, half[3] = {0.5f, 0.5f, 0.5f}, c2[3] = {2, 3, 2};
    EXPECT_EQ(1, g->BoxInsectMesh(c, half, 0));
    EXPECT_EQ(0, g->BoxInsectMesh(c2, half, 0));
}

TEST(NavInputQuery, TransferWeldsAndDropsRemovedTriangles) {
    SInputGeom g;
    // Mesh units: two triangles sharing a corner within 0.02 (one vertex), one inside the removal volume.
    const float a[3] = {100, 50, 100}, b[3] = {150, 50, 100}, c[3] = {100, 50, 150};
    const float a2[3] = {100.015f, 50.01f, 99.99f}, d[3] = {50, 50, 100};
    g.AddAccurateTri(a, b, c, 7);
    g.AddAccurateTri(d, a2, c, 2);
    const float o1[3] = {700, 50, 700}, o2[3] = {750, 50, 700}, o3[3] = {700, 90, 700};
    g.AddAccurateTri(o1, o2, o3, 1);
    // The removal volume: build square 5..9 (mesh units 500..900), heights 0..1 (mesh 0..100).
    const float pts[12] = {500, 0, 500, 500, 0, 900, 900, 0, 900, 900, 0, 500};
    g.AddConvexVolume(pts, 4, 0, 100, 0);
    // A link triangle: editor coordinates in, mesh units out, welding onto the accurate corner b.
    const float l1[3] = {150, 50, 100}, l2[3] = {150, 80, 100}, l3[3] = {150, 50, 140};
    g.AddLinkTriangle(l1, l2, l3, 3);
    g.AddIdName(4, "door");
    g.AddIdName(9, "gate");

    std::unique_ptr<SNMNavMesh, SMeshDel> mesh(new SNMNavMesh());
    mesh->SetIdName(1, "stale");
    g.TransAccTriToNav(mesh.get());
    ASSERT_EQ(mesh->GetAccurateTriCount(), 3u);
    EXPECT_EQ(mesh->GetAccurateVertCount(), 4u + 2u);  // a b c d, then the link's two new points
    EXPECT_EQ(mesh->GetAccurateTriFlag(0), 7u | 0x100000u);
    EXPECT_EQ(mesh->GetAccurateTriFlag(1), 2u | 0x100000u);
    EXPECT_EQ(mesh->GetAccurateTriFlag(2), (3u << 20) | 2u);
    const float *p, *q, *r, *s, *t, *u;
    ASSERT_TRUE(mesh->GetAccurateTri(0, p, q, r));
    ASSERT_TRUE(mesh->GetAccurateTri(1, s, t, u));
    EXPECT_EQ(t, p);  // a2 took a's vertex
    EXPECT_EQ(u, r);
    ASSERT_TRUE(mesh->GetAccurateTri(2, s, t, u));
    EXPECT_EQ(s, q);
    EXPECT_FLOAT_EQ(t[1], 80);
    EXPECT_EQ(mesh->GetIdNames(), g.m_idNames);

    // The volume test itself: a triangle touching the volume's bottom is kept (heights are strict).
    EXPECT_EQ(0, g.IsTriExsit(o1, o2, o3));
    const float z1[3] = {700, 0, 700}, z2[3] = {750, 50, 700}, z3[3] = {700, 50, 750};
    EXPECT_EQ(1, g.IsTriExsit(z1, z2, z3));
    g.TransAccTriToNav(nullptr);
}

TEST(NavInputQuery, MarksDraw) {
    SInputGeom g;
    const float pts[9] = {0, 0, 0, 0, 0, 100, 100, 0, 0};
    g.AddConvexVolume(pts, 3, 10, 50, 3);
    const float s[3] = {0, 0, 0}, e[3] = {200, 0, 0};
    g.AddOffMeshConnection(s, e, 0.5f, 1, 0, 0);
    g.AddOffMeshConnection(s, e, 0.5f, 0, 0, 0);
    const float l1[3] = {0, 0, 0}, l2[3] = {100, 0, 0}, l3[3] = {0, 0, 100};
    g.AddLinkTriangle(l1, l2, l3, 4);
    g.AddFindPathPoint(s, 2);

    SRecorder vol;
    g.DrawConvexVolumes(&vol, 0);
    EXPECT_EQ(vol.masks, (std::vector<unsigned int>{0, 1}));
    ASSERT_EQ(vol.runs.size(), 3u);
    ASSERT_EQ(TriCount(vol), 9u * 3);
    const unsigned int col = SDDDebugDrawGetDrawColor(3);
    EXPECT_EQ(vol.m_triChunks[0][0].colour, col);
    EXPECT_FLOAT_EQ(vol.m_triChunks[0][0].y, 50);  // the cap at the top
    EXPECT_EQ(vol.m_triChunks[0][3].colour, SDDDarkenCol(col));
    EXPECT_FLOAT_EQ(vol.m_triChunks[0][3].y, 10);
    EXPECT_EQ(vol.m_lines.size(), 6u * 3);
    EXPECT_EQ(vol.m_lines[2].colour, SDDIntToCol(3, 220));
    ASSERT_EQ(vol.m_points.size(), 3u * 3);
    EXPECT_FLOAT_EQ(vol.m_points[0].y, 10);  // the point's own height (0) raised by 0.1
    EXPECT_EQ(vol.m_points[0].colour, SDDDarkenCol(SDDIntToCol(3, 255)));

    SRecorder con;
    g.DrawOffMeshConnections(&con, 0);
    EXPECT_EQ(con.masks, (std::vector<unsigned int>{0, 1}));
    // Ticks 4, circles 80 + 80, arc 16 and its end arrow 4; the two-way one also has a start arrow.
    EXPECT_EQ(con.m_lines.size(), (4u + 160 + 16 + 8) + (4u + 160 + 16 + 4));
    EXPECT_FLOAT_EQ(con.m_lines[1].y, 20);
    EXPECT_EQ(con.m_lines[4 + 160].colour, 0xC0C00080u);

    SRecorder link;
    g.DrawLinkTriangle(&link);
    ASSERT_EQ(TriCount(link), 3u);
    EXPECT_EQ(link.m_triChunks[0][0].colour, SDDDebugDrawGetDrawColor(4));
    ASSERT_EQ(link.m_lines.size(), 6u);
    EXPECT_EQ(link.m_lines[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(link.m_lines[5].colour, SDDDebugDrawGetDrawColor(4));

    SRecorder ball;
    g.DrawFindPathPoint(&ball);
    ASSERT_EQ(ball.m_lines.size(), 1600u);
    EXPECT_NEAR(ball.m_lines[0].y, 140, 1e-3);  // top ring: 0.4 up plus the radius
    EXPECT_EQ(ball.m_lines[0].colour, SDDDebugDrawGetDrawColor(2));
}

}  // namespace
