// Triangles into cubes, bricks and octants: the height rules of each walk, the box edges, and the mesh's
// triangle-to-cube assignment entering the cubes it needs.
#include "nav/navcubevoxel.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "nav/navtilemesh.h"
#include "tests/nav/nav_cube_fixture.h"

namespace {

struct SMeshDel {
    void operator()(SNMNavMesh* m) const { m->Release(); }
};
using MeshPtr = std::unique_ptr<SNMNavMesh, SMeshDel>;

MeshPtr MakeMesh(i32 maxCubes) {
    MeshPtr m(new SNMNavMesh());
    const SNMNavMeshParams p = navcube::Params(maxCubes);
    EXPECT_EQ(1, m->Init(&p));
    return m;
}

unsigned long long Key(u64 x, u64 y, u64 z) { return (x << 40) + (y << 20) + z; }

std::set<unsigned long long> Cubes(const float* a, const float* b, const float* c) {
    const float lo[3] = {0, 0, 0}, hi[3] = {4, 4, 4};
    std::set<unsigned long long> s;
    SCauleTotalCubes(a, b, c, lo, hi, 1.0f, s);
    return s;
}

// Bricks of a raw cube that carry flag.
int CountBricks(const SNMNavMeshCube& c, u32 flag) {
    int n = 0;
    for (u32 x = 0; x < 16; ++x)
        for (u32 y = 0; y < 16; ++y)
            for (u32 z = 0; z < 16; ++z) n += (c.GetBrickFlagBefore(x, y, z) & flag) != 0;
    return n;
}

TEST(NavCubeVoxel, TotalCubesHeightRule) {
    struct SCase {
        const char* what;
        float y0, y1;
        std::set<unsigned long long> want;
    };
    const SCase cases[] = {
        {"0.2 to 0.7 edges: cell 0", 0.2f, 0.7f, {Key(0, 0, 0)}},
        {"0.2 to 1.5: cells 0 and 1", 0.2f, 1.5f, {Key(0, 0, 0), Key(0, 1, 0)}},
        {"flat at 1.0: cell 1", 1.0f, 1.0f, {Key(0, 1, 0)}},
        {"above the box: nothing", 5.0f, 5.5f, {}},
    };
    for (const SCase& k : cases) {
        const float a[3] = {0.1f, k.y0, 0.1f}, b[3] = {0.6f, k.y1, 0.1f}, c[3] = {0.1f, k.y1, 0.6f};
        EXPECT_EQ(Cubes(a, b, c), k.want) << k.what;
    }
    // Reaching past the x edge: only the cells inside; wholly outside: none.
    const float a[3] = {3.5f, 0.5f, 0.5f}, b[3] = {7.0f, 0.5f, 0.5f}, c[3] = {3.5f, 0.5f, 0.9f};
    EXPECT_EQ(Cubes(a, b, c), (std::set<unsigned long long>{Key(3, 0, 0)}));
    const float d[3] = {-3.0f, 0.5f, 0.5f}, e[3] = {-1.0f, 0.5f, 0.5f}, f[3] = {-3.0f, 0.5f, 0.9f};
    EXPECT_TRUE(Cubes(d, e, f).empty());
    // The height is clamped with the z-axis count: a box 1 deep in z holds height cells 0 and 1 only.
    const float lo[3] = {0, 0, 0}, hi[3] = {4, 8, 1};
    std::set<unsigned long long> s;
    const float g[3] = {0.1f, 6.2f, 0.1f}, h[3] = {0.6f, 6.7f, 0.1f}, i[3] = {0.1f, 6.7f, 0.6f};
    SCauleTotalCubes(g, h, i, lo, hi, 1.0f, s);
    EXPECT_EQ(s, (std::set<unsigned long long>{Key(0, 1, 0)}));
}

TEST(NavCubeVoxel, BricksOfOneCube) {
    const float lo[3] = {0, 0, 0}, hi[3] = {512, 512, 512};
    // A floor over the whole cube lying exactly on the plane between layers 1 and 2 occupies layer 2 only.
    SNMNavMeshCube cube;
    const float a[3] = {0, 64, 0}, b[3] = {1024, 64, 0}, c[3] = {0, 64, 1024};
    CaculeObstruct(a, b, c, 4, &cube, 16, 1.0f / 32, 32, lo, hi);
    EXPECT_EQ(CountBricks(cube, 4), 16 * 16);
    for (u32 x = 0; x < 16; ++x)
        for (u32 z = 0; z < 16; ++z) EXPECT_EQ(cube.GetBrickFlagBefore(x, 2, z), 4u) << x << " " << z;
    // Two bits set nothing; a triangle outside the box sets nothing.
    CaculeObstruct(a, b, c, 3, &cube, 16, 1.0f / 32, 32, lo, hi);
    const float d[3] = {600, 10, 10}, e[3] = {700, 10, 10}, f[3] = {600, 10, 100};
    CaculeObstruct(d, e, f, 1, &cube, 16, 1.0f / 32, 32, lo, hi);
    EXPECT_EQ(cube.layerCount, 1);
    EXPECT_EQ(cube.layerFlagMask, 4u);
    // A wall at x = 100 from z 0 to 200, heights 0 to 96: column x 3, rows z 0..6, layers 0..3.
    const float w0[3] = {100, 0, 0}, w1[3] = {100, 96, 0}, w2[3] = {100, 0, 200};
    CaculeObstruct(w0, w1, w2, 1, &cube, 16, 1.0f / 32, 32, lo, hi);
    EXPECT_EQ(cube.GetBrickFlagBefore(3, 0, 0), 1u);
    EXPECT_EQ(cube.GetBrickFlagBefore(3, 0, 6), 1u);
    EXPECT_EQ(cube.GetBrickFlagBefore(3, 3, 0), 1u);
    EXPECT_EQ(cube.GetBrickFlagBefore(3, 0, 7), 0u);
    EXPECT_EQ(cube.GetBrickFlagBefore(2, 0, 0), 0u);
    EXPECT_EQ(cube.GetBrickFlagBefore(3, 4, 0), 0u);
    delete[] cube.brickData;

    // Bricks of a free-standing box: only those inside, and in box-relative indices.
    std::vector<SLogicVectorBase> bricks;
    const float blo[3] = {10, 10, 10}, bhi[3] = {20, 20, 20};
    const float p[3] = {15, 12, 15}, q[3] = {40, 12, 15}, r[3] = {15, 12, 15.5f};
    SCauleInsetctBrick(p, q, r, blo, bhi, 2, bricks);
    ASSERT_FALSE(bricks.empty());
    for (const auto& v : bricks) {
        EXPECT_GE(v.x, 2);
        EXPECT_LE(v.x, 4);
        EXPECT_EQ(v.y, 1);
        EXPECT_EQ(v.z, 2);
    }
    bricks.clear();
    const float far[3] = {50, 12, 15}, far2[3] = {60, 12, 15}, far3[3] = {50, 12, 16};
    SCauleInsetctBrick(far, far2, far3, blo, bhi, 2, bricks);
    EXPECT_TRUE(bricks.empty());
}

TEST(NavCubeVoxel, OctantsATriangleTouches) {
    const float lo[3] = {0, 0, 0}, hi[3] = {512, 512, 512};
    std::vector<unsigned int> oct[8];
    // On the plane between the two x halves, over every height and depth: a boundary belongs to the upper cell,
    // so the four octants of high x.
    const float a[3] = {256, 0, 0}, b[3] = {256, 0, 1024}, c[3] = {256, 1024, 0};
    CaculeObstruct_BuildTri(oct, a, b, c, nullptr, 16, 1.0f / 32, 32, lo, hi, 7);
    // A floor in the upper half: the four upper octants (y = 1).
    const float d[3] = {0, 300, 0}, e[3] = {1024, 300, 0}, f[3] = {0, 300, 1024};
    CaculeObstruct_BuildTri(oct, d, e, f, nullptr, 16, 1.0f / 32, 32, lo, hi, 8);
    // In the corner of high x, low y, high z: octant 1 x 4 + 0 x 2 + 1 = 5.
    const float g[3] = {300, 10, 300}, h[3] = {400, 10, 300}, i[3] = {300, 100, 400};
    CaculeObstruct_BuildTri(oct, g, h, i, nullptr, 16, 1.0f / 32, 32, lo, hi, 9);
    for (int k = 0; k < 8; ++k) {
        std::vector<unsigned int> want;
        if (k & 4) want.push_back(7);
        if (k & 2) want.push_back(8);
        if (k == 5) want.push_back(9);
        EXPECT_EQ(oct[k], want) << k;
    }
}

TEST(NavCubeVoxel, MeshAssignsTrianglesAndEntersCubes) {
    // Map box from (-1000, -500, 200), cube edge 512. A wall on the plane z = 300 from x -990 to -100 (cubes
    // x 0 and 1), heights -450 to 100 (cubes y 0 and 1).
    MeshPtr m = MakeMesh(3);
    const float a[3] = {-990, -450, 300}, b[3] = {-100, -450, 300}, c[3] = {-990, 100, 300}, d[3] = {-100, 100, 300};
    u32 ia = 0xFFFFFFFF, ib = 0xFFFFFFFF, ic = 0xFFFFFFFF, id = 0xFFFFFFFF;
    m->AddTriangles(a, b, c, 1u << 20, ia, ib, ic);
    m->AddTriangles(b, d, c, 1u << 20, ib, id, ic);
    m->BuildCubeInsectTri();
    // Four cubes wanted, three slots: the fourth in walk order is left out, the rest hold their triangles.
    std::set<unsigned long long> entered;
    for (i32 i = 0; i < m->GetMaxCubes(); ++i) {
        const SNMNavMeshCube* cube = m->GetCube(static_cast<u32>(i));
        if (m->GetCubeAt(cube->x, cube->y, cube->z) != cube) continue;  // a free slot
        entered.insert(Key(cube->x, cube->y, cube->z));
        ASSERT_NE(cube->buildTriList, nullptr);
    }
    EXPECT_EQ(entered, (std::set<unsigned long long>{Key(0, 0, 0), Key(1, 0, 0), Key(0, 1, 0)}));
    const SNMNavMeshCube* c00 = m->GetCubeAt(0, 0, 0);
    const SNMNavMeshCube* c10 = m->GetCubeAt(1, 0, 0);
    const SNMNavMeshCube* c01 = m->GetCubeAt(0, 1, 0);
    // The first triangle's corner (-100, -450) is in cube x 1; the second (b, d, c) spans all four cubes.
    EXPECT_EQ(*c00->buildTriList, (std::vector<u32>{0, 1}));
    EXPECT_EQ(*c10->buildTriList, (std::vector<u32>{0, 1}));
    EXPECT_EQ(*c01->buildTriList, (std::vector<u32>{0, 1}));

    // With room for every cube, each triangle reaches the cubes it passes through, across faces too.
    MeshPtr n = MakeMesh(8);
    n->AddTriangles(a, b, c, 1u << 20, ia = 0xFFFFFFFF, ib = 0xFFFFFFFF, ic = 0xFFFFFFFF);
    n->AddTriangles(b, d, c, 1u << 20, ib, id = 0xFFFFFFFF, ic);
    n->BuildCubeInsectTri();
    ASSERT_NE(n->GetCubeAt(1, 1, 0), nullptr);
    EXPECT_EQ(*n->GetCubeAt(1, 1, 0)->buildTriList, (std::vector<u32>{1}));  // the first stays below the diagonal
    // Running it again starts the lists afresh.
    n->BuildCubeInsectTri();
    EXPECT_EQ(n->GetCubeAt(0, 0, 0)->buildTriList->size(), 2u);
}

}  // namespace
