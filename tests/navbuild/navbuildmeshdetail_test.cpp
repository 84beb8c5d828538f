#include "navbuild/navbuildmeshdetail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "navbuild/navbuildfilter.h"
#include "navbuild/navbuildlog.h"
#include "navbuild/navbuildmesh.h"
#include "navbuild/navraycast.h"
#include "tests/navbuild/navbuild_scene.h"

namespace {

using navbscene::SScene;
using navbscene::STileBuild;

const float kMin[3] = {0, 0, 0};
const float kMax[3] = {6, 4, 6};
constexpr float kCs = 0.3f, kCh = 0.1f;

struct SLogged {
    std::unique_ptr<SNBLog> log = std::make_unique<SNBLog>();
    SLogged() { SNBSetLog(log.get()); }
    ~SLogged() { SNBSetLog(nullptr); }
    int Count(int cat) const {
        int n = 0;
        for (int i = 0; i < log->m_messageCount; ++i) n += log->m_messages[i][0] == cat;
        return n;
    }
};

// The height of the detail surface over (x, z), from the triangle of dmesh under it; NaN when none.
float SurfaceAt(const SNBPolyMeshDetail& d, float x, float z) {
    const float p[3] = {x, 0, z};
    for (int m = 0; m < d.nmeshes; ++m) {
        const u16* sm = &d.meshes[m * 4];
        for (int t = 0; t < sm[3]; ++t) {
            const u8* tri = &d.tris[(sm[2] + t) * 4];
            const float* a = &d.verts[(sm[0] + tri[0]) * 3];
            const float* b = &d.verts[(sm[0] + tri[1]) * 3];
            const float* c = &d.verts[(sm[0] + tri[2]) * 3];
            const float dist = distPtTri(p, a, b, c);
            if (dist < 1e30f) return dist;  // p.y is 0: the distance is the height
        }
    }
    return NAN;
}

TEST(NavBuildMeshDetail, WithoutSamplingEveryPolygonIsAFanOfItsRaisedCorners) {
    SLogged logged;
    SScene sc;
    sc.Floor(0, 0, 6, 6, 1.0f);
    STileBuild t(sc, kMin, kMax, 20, kCs, kCh, 3, 0, 0.1f);
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(t.dmesh.nmeshes, t.pmesh.npolys);
    EXPECT_EQ(logged.Count(SNB_LOG_WARNING), t.pmesh.npolys);
    int tris = 0;
    for (int i = 0; i < t.pmesh.npolys; ++i) {
        const u16* sm = &t.dmesh.meshes[i * 4];
        const u16* p = &t.pmesh.polys[i * t.pmesh.nvp * 2];
        const int n = countPolyVerts(p, t.pmesh.nvp);
        EXPECT_EQ(sm[1], n);
        EXPECT_EQ(sm[3], n - 2);
        EXPECT_EQ(sm[2], tris);
        tris += sm[3];
        for (int k = 0; k < n; ++k) {
            const float* v = &t.dmesh.verts[(sm[0] + k) * 3];
            const u16* pv = &t.pmesh.verts[p[k] * 3];
            EXPECT_FLOAT_EQ(v[0], pv[0] * kCs);
            EXPECT_FLOAT_EQ(v[1], pv[1] * kCh + kCh);
            EXPECT_FLOAT_EQ(v[2], pv[2] * kCs);
        }
        // A fan's outer edges lie on the outline (flag 1), its inner diagonals not.
        for (int k = 0; k < sm[3]; ++k) {
            const u8* tri = &t.dmesh.tris[(sm[2] + k) * 4];
            EXPECT_EQ(tri[0], 0);
            const int flags = tri[3];
            EXPECT_EQ((flags >> 2) & 3, 1) << "edge (k+1, k+2) is a polygon edge";
            EXPECT_EQ(flags & 3, k == 0 ? 1 : 0);
            EXPECT_EQ((flags >> 4) & 3, k == sm[3] - 1 ? 1 : 0);
        }
    }
    EXPECT_EQ(tris, t.dmesh.ntris);
}

TEST(NavBuildMeshDetail, TheDetailFollowsARampWithinTheSampleError) {
    // A ramp rising 0.4 per unit along x, fully walkable (climb 2 cells of 0.1 over a 0.3 cell: 0.12 a cell).
    SScene sc;
    const int a = sc.Vert(0, 0, 0), b = sc.Vert(0, 0, 6), c = sc.Vert(6, 2.4f, 6), d = sc.Vert(6, 2.4f, 0);
    sc.Tri(a, b, c, 1);
    sc.Tri(a, c, d, 1);
    const float err = 0.15f;
    STileBuild t(sc, kMin, kMax, 20, kCs, kCh, 3, 6 * kCs, err);
    ASSERT_TRUE(t.ok);
    ASSERT_GT(t.pmesh.npolys, 0);
    int checked = 0;
    for (float x = 1.0f; x < 5.0f; x += 0.37f) {
        for (float z = 1.0f; z < 5.0f; z += 0.41f) {
            const float y = SurfaceAt(t.dmesh, x, z);
            if (std::isnan(y)) continue;
            ++checked;
            // Floors sit on whole cell heights (up to one above the surface) and the detail one cell higher.
            EXPECT_NEAR(y, 0.4f * x + 1.5f * kCh, err + kCh) << x << "," << z;
        }
    }
    EXPECT_GT(checked, 30);

    // Against the heightfield it sampled, the detail holds the sample error alone: at every inner sample point
    // of a polygon (a grid of the sample distance, more than half of it inside the outline) the surface lies
    // within err of the height there, one cell above the span.
    const float sd = kCs;
    STileBuild fine(sc, kMin, kMax, 20, kCs, kCh, 3, sd, err);
    ASSERT_TRUE(fine.ok);
    int samples = 0;
    for (int i = 0; i < fine.pmesh.npolys; ++i) {
        const u16* p = &fine.pmesh.polys[i * fine.pmesh.nvp * 2];
        const int n = countPolyVerts(p, fine.pmesh.nvp);
        for (int gz = 0; gz * sd < kMax[2]; ++gz) {
            for (int gx = 0; gx * sd < kMax[0]; ++gx) {
                const float x = gx * sd, z = gz * sd;
                int left = 0, right = 0;  // edges the point lies well to the one or the other side of
                for (int k = 0, j = n - 1; k < n; j = k++) {
                    const u16* a = &fine.pmesh.verts[p[j] * 3];
                    const u16* b = &fine.pmesh.verts[p[k] * 3];
                    const float ax = a[0] * kCs, az = a[2] * kCs, ex = b[0] * kCs - ax, ez = b[2] * kCs - az;
                    const float len = std::sqrt(ex * ex + ez * ez);
                    const float d = len > 0 ? (ex * (z - az) - ez * (x - ax)) / len : 0;
                    left += d > sd / 2 + 0.05f;
                    right += d < -(sd / 2 + 0.05f);
                }
                if (left != n && right != n) continue;
                const int cx = static_cast<int>(std::floor(x / kCs + 0.01f)), cz = static_cast<int>(std::floor(z / kCs + 0.01f));
                const SNBCompactCell& cell = fine.c.Cell(cx, cz);
                if (cell.count != 1) continue;  // its height comes from a neighbour
                const float want = fine.c.chf.spans[cell.index].y * kCh + kCh;
                const float got = SurfaceAt(fine.dmesh, x, z);
                ASSERT_FALSE(std::isnan(got)) << x << "," << z;
                EXPECT_LE(std::fabs(got - want), err + 1e-3f) << x << "," << z;
                ++samples;
            }
        }
    }
    EXPECT_GT(samples, 20);
    // Every detail triangle edge on a polygon's outline carries flag 1.
    int outline = 0;
    for (int i = 0; i < t.dmesh.ntris; ++i) {
        for (int e = 0; e < 3; ++e) outline += ((t.dmesh.tris[i * 4 + 3] >> (2 * e)) & 3) == 1;
    }
    EXPECT_GT(outline, 0);
}

TEST(NavBuildMeshDetail, HeightLookupFallsBackToTheNearestHeightNeighbour) {
    u16 data[9] = {10, 0xffff, 30, 0xffff, 0xffff, 0xffff, 0xffff, 50, 0xffff};
    const SNBHeightPatch hp{data, 4, 7, 3, 3};
    const float cs = 0.5f, ics = 2.0f, ch = 0.1f;
    EXPECT_EQ(getHeight(2.0f, 0, 3.5f, cs, ics, ch, hp), 10);   // cell (4, 7) itself
    EXPECT_EQ(getHeight(2.5f, 2.9f, 4.0f, cs, ics, ch, hp), 30);  // (5, 8): 30 x 0.1 is nearest to 2.9
    EXPECT_EQ(getHeight(2.5f, 4.9f, 4.0f, cs, ics, ch, hp), 50);
    EXPECT_EQ(getHeight(2.5f, 1.0f, 4.0f, cs, ics, ch, hp), 10);
    u16 empty[4] = {0xffff, 0xffff, 0xffff, 0xffff};
    const SNBHeightPatch none{empty, 0, 0, 2, 2};
    EXPECT_EQ(getHeight(0, 0, 0, cs, ics, ch, none), 0xffff);
}

TEST(NavBuildMeshDetail, DelaunayOfASquareAndACentrePoint) {
    const float pts[15] = {0, 0, 0, 0, 0, 2, 2, 0, 2, 2, 0, 0, 1, 0, 1};
    const int hull[4] = {0, 1, 2, 3};
    SNBIntArray tris, edges;
    delaunayHull(4, pts, 4, hull, tris, edges);
    EXPECT_EQ(tris.Size() / 4, 2);
    delaunayHull(5, pts, 4, hull, tris, edges);
    ASSERT_EQ(tris.Size() / 4, 4);
    for (int i = 0; i < 4; ++i) {
        const int* t = &tris[i * 4];
        EXPECT_TRUE(t[0] == 4 || t[1] == 4 || t[2] == 4);
    }
    float c[3], r;
    EXPECT_TRUE(circumCircle(&pts[0], &pts[3], &pts[6], c, r));
    EXPECT_FLOAT_EQ(c[0], 1);
    EXPECT_FLOAT_EQ(c[2], 1);
    EXPECT_FLOAT_EQ(r, std::sqrt(2.0f));
    const float line[9] = {0, 0, 0, 1, 0, 1, 2, 0, 2};
    EXPECT_FALSE(circumCircle(&line[0], &line[3], &line[6], c, r));
    EXPECT_EQ(r, 0);
}

TEST(NavBuildMeshDetail, JoiningShiftsTheBases) {
    SScene sc;
    sc.Floor(0, 0, 6, 6, 0);
    STileBuild a(sc, kMin, kMax, 20, kCs, kCh, 3, 0, 0.1f), b(sc, kMin, kMax, 20, kCs, kCh, 3, 0, 0.1f);
    ASSERT_TRUE(a.ok && b.ok);
    SNBPolyMeshDetail* both[3] = {&a.dmesh, nullptr, &b.dmesh};
    SNBPolyMeshDetail j;
    std::memset(&j, 0, sizeof j);
    ASSERT_TRUE(SNBMergePolyMeshDetails(both, 3, j));
    EXPECT_EQ(j.nmeshes, a.dmesh.nmeshes * 2);
    EXPECT_EQ(j.nverts, a.dmesh.nverts * 2);
    EXPECT_EQ(j.ntris, a.dmesh.ntris * 2);
    EXPECT_EQ(j.meshes[a.dmesh.nmeshes * 4], a.dmesh.nverts);
    EXPECT_EQ(j.meshes[a.dmesh.nmeshes * 4 + 2], a.dmesh.ntris);
    SNBFreePolyMeshDetail(j);

    // Past 65535 vertices the 16-bit submesh table cannot number them: refused with a message.
    SLogged logged;
    SNBPolyMeshDetail big[2];
    std::memset(big, 0, sizeof big);
    big[0].nverts = big[1].nverts = 40000;
    SNBPolyMeshDetail* huge[2] = {&big[0], &big[1]};
    SNBPolyMeshDetail none;
    std::memset(&none, 0, sizeof none);
    EXPECT_FALSE(SNBMergePolyMeshDetails(huge, 2, none));
    EXPECT_EQ(none.verts, nullptr);
    EXPECT_EQ(logged.Count(SNB_LOG_ERROR), 1);
}

// A hexagon with edges long enough for 64 samples each over ground that jumps two units from cell to cell:
// every edge sample is kept until the polygon holds 255 vertices, and then the edges stop taking samples (the
// inner samples stop at 256), so the detail stays within its fixed 256-vertex tables.
TEST(NavBuildMeshDetail, EdgeSamplesStopAtTheVertexLimit) {
    SLogged logged;
    const int w = 80;
    const float lo[3] = {0, 0, 0}, hi[3] = {w * kCs, 10, w * kCs};
    navbscene::SHeightfield h(w, w, lo, hi, kCs, kCh);
    for (int z = 0; z < w; ++z) {
        for (int x = 0; x < w; ++x) {
            const u16 y = static_cast<u16>(((x + z) % 2) * 20);
            SNBAddSpan(h.hf, x, z, y, static_cast<u16>(y + 1), 1, 0);
        }
    }
    navbscene::SCompact c;
    ASSERT_TRUE(SNBBuildCompactHeightfield(2, 30, 1, h.hf, c.chf));
    u16 verts[18] = {10, 0, 40, 25, 0, 70, 55, 0, 70, 70, 0, 40, 55, 0, 10, 25, 0, 10};
    u16 polys[12] = {0, 1, 2, 3, 4, 5, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff};
    SNBPolyMesh pm;
    std::memset(&pm, 0, sizeof pm);
    pm.verts = verts;
    pm.polys = polys;
    pm.nverts = 6;
    pm.npolys = 1;
    pm.nvp = 6;
    pm.cs = kCs;
    pm.ch = kCh;
    SNBPolyMeshDetail d;
    std::memset(&d, 0, sizeof d);
    ASSERT_TRUE(SNBBuildPolyMeshDetail(pm, c.chf, kCs / 2, 0.01f, d));
    ASSERT_EQ(d.nmeshes, 1);
    const u16* sm = d.meshes;
    EXPECT_GE(sm[1], 255);
    EXPECT_LE(sm[1], 256);
    EXPECT_EQ(sm[1], d.nverts);
    ASSERT_GT(sm[3], 0);
    for (int t = 0; t < sm[3]; ++t) {
        for (int k = 0; k < 3; ++k) EXPECT_LT(d.tris[(sm[2] + t) * 4 + k], sm[1]);
    }
    // The corners come first, as they were.
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(d.verts[k * 3], verts[k * 3] * kCs);
        EXPECT_FLOAT_EQ(d.verts[k * 3 + 2], verts[k * 3 + 2] * kCs);
    }
    SNBFreePolyMeshDetail(d);
}

}  // namespace
