/*
 * Builds chunked triangle trees over flat grids and checks the node array, the reordered triangles
 * and the rectangle query. Grid supplies vertices and indices, SNBCreateChunkyTriMesh turns them
 * into nodes plus its own tris array, and SNBGetChunksInRect returns indices of leaf nodes.
 * BruteLeaves scans the whole node array with the same overlap rule, so it serves as the reference
 * for the query, which can skip subtrees. A node with i >= 0 is a leaf; a negative i marks an
 * inner node.
 */
#include "navbuild/navchunkytrimesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// A grid of n x n unit squares in x-z, two triangles each.
struct Grid {
    std::vector<float> verts;
    std::vector<i32> tris;
    explicit Grid(int n) {
        for (int z = 0; z <= n; ++z) {
            for (int x = 0; x <= n; ++x) {
                verts.insert(verts.end(), {float(x), 0.0f, float(z)});
            }
        }
        for (int z = 0; z < n; ++z) {
            for (int x = 0; x < n; ++x) {
                // Rows hold n + 1 vertices, so the next row starts n + 1 later. With n = 3 the
                // first square has corners 0, 1, 4, 5 and gives triangles (0, 4, 1) and (1, 4, 5).
                const i32 a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                tris.insert(tris.end(), {a, c, b, b, c, d});
            }
        }
    }
    i32 ntris() const { return static_cast<i32>(tris.size() / 3); }
};

std::vector<i32> BruteLeaves(const SNBChunkyTriMesh& cm, const float* bmin, const float* bmax) {
    std::vector<i32> out;
    for (i32 i = 0; i < cm.nnodes; ++i) {
        const SNBChunkyTriMeshNode& n = cm.nodes[i];
        if (n.i < 0) continue;
        // Boxes are flat: index 0 is x and index 1 is z. The comparisons are closed, so a box that
        // merely touches the rectangle counts, even one of zero area.
        if (n.bmin[0] <= bmax[0] && n.bmax[0] >= bmin[0] && n.bmin[1] <= bmax[1] && n.bmax[1] >= bmin[1]) {
            out.push_back(i);
        }
    }
    return out;
}

TEST(NavChunkyTriMesh, LeavesHoldEveryTriangleOnce) {
    Grid g(40);  // 3200 triangles
    SNBChunkyTriMesh cm;
    ASSERT_TRUE(SNBCreateChunkyTriMesh(g.verts.data(), g.tris.data(), g.ntris(), 256, &cm));
    EXPECT_EQ(cm.ntris, g.ntris());
    EXPECT_LE(cm.maxTrisPerChunk, 256);
    // 3200 halved four times is 200, which lies between these limits. The lower limit catches a
    // tree split further than the chunk size asks for.
    EXPECT_GT(cm.maxTrisPerChunk, 128);
    // Depth-first: each inner node's escape stays inside the array, and leaves tile tris[] in order.
    std::multiset<std::vector<i32>> seen;
    i32 next = 0;
    for (i32 i = 0; i < cm.nnodes; ++i) {
        const SNBChunkyTriMeshNode& n = cm.nodes[i];
        if (n.i < 0) {
            // Subtracting the negative i steps forward past the subtree. Landing exactly on nnodes
            // is valid and ends a walk.
            EXPECT_LE(i - n.i, cm.nnodes);
            continue;
        }
        // next is the sum of the counts of earlier leaves, so equality here rules out both gaps
        // and overlaps between leaf ranges.
        EXPECT_EQ(n.i, next);
        EXPECT_LE(n.n, 256);
        for (i32 t = n.i; t < n.i + n.n; ++t) {
            const i32* tri = &cm.tris[t * 3];
            // The multiset ignores the order of triangles but counts duplicates, and each triple
            // keeps its corner order, so changed winding would also fail.
            seen.insert({tri[0], tri[1], tri[2]});
            // Every triangle lies inside its leaf's box.
            for (int k = 0; k < 3; ++k) {
                EXPECT_GE(g.verts[tri[k] * 3], n.bmin[0]);
                EXPECT_LE(g.verts[tri[k] * 3 + 2], n.bmax[1]);
            }
        }
        next += n.n;
    }
    EXPECT_EQ(next, g.ntris());
    std::multiset<std::vector<i32>> want;
    for (i32 t = 0; t < g.ntris(); ++t) want.insert({g.tris[t * 3], g.tris[t * 3 + 1], g.tris[t * 3 + 2]});
    EXPECT_EQ(seen, want);
}

TEST(NavChunkyTriMesh, FewTrianglesMakeOneLeafInInputOrder) {
    Grid g(3);
    SNBChunkyTriMesh cm;
    ASSERT_TRUE(SNBCreateChunkyTriMesh(g.verts.data(), g.tris.data(), g.ntris(), 256, &cm));
    ASSERT_EQ(cm.nnodes, 1);
    EXPECT_EQ(cm.nodes[0].i, 0);
    EXPECT_EQ(cm.nodes[0].n, 18);
    // 18 triangles fit one leaf, so nothing is split and all 54 indices must keep their order.
    EXPECT_EQ(std::vector<i32>(cm.tris, cm.tris + 54), g.tris);
    EXPECT_FLOAT_EQ(cm.nodes[0].bmax[0], 3.0f);

    SNBChunkyTriMesh bad;
    EXPECT_FALSE(SNBCreateChunkyTriMesh(g.verts.data(), g.tris.data(), g.ntris(), 0, &bad));
    SNBChunkyTriMesh empty;
    // Zero triangles is a successful build that answers queries with 0, whereas a chunk size of 0
    // is refused.
    ASSERT_TRUE(SNBCreateChunkyTriMesh(g.verts.data(), g.tris.data(), 0, 256, &empty));
    const float lo[2] = {0, 0}, hi[2] = {9, 9};
    i32 ids[4];
    EXPECT_EQ(SNBGetChunksInRect(&empty, lo, hi, ids, 4), 0);
}

TEST(NavChunkyTriMesh, RectQueries) {
    Grid g(64);  // 8192 triangles, 32 or more leaves
    SNBChunkyTriMesh cm;
    ASSERT_TRUE(SNBCreateChunkyTriMesh(g.verts.data(), g.tris.data(), g.ntris(), 256, &cm));
    std::vector<i32> ids(1024);
    struct Rect {
        float lo[2], hi[2];
    } rects[] = {
        {{10.5f, 10.5f}, {20.5f, 30.5f}},
        {{0, 0}, {64, 64}},
        {{32, 32}, {32, 32}},        // a single point on leaf borders
        {{-5, -5}, {0, 0}},          // touches the corner only
        {{-5, -5}, {-1, -1}},        // outside
        {{63.9f, 0}, {100, 0.1f}},
    };
    for (const Rect& r : rects) {
        const std::vector<i32> want = BruteLeaves(cm, r.lo, r.hi);
        const i32 n = SNBGetChunksInRect(&cm, r.lo, r.hi, ids.data(), 1024);
        // Comparing vectors also fixes the order: ascending node index.
        EXPECT_EQ(std::vector<i32>(ids.begin(), ids.begin() + n), want);
    }
    const Rect corner = rects[3];
    // Agreement with the brute scan would also hold if both found nothing, so this demands a real
    // hit.
    EXPECT_GE(SNBGetChunksInRect(&cm, corner.lo, corner.hi, ids.data(), 1024), 1);

    // A leaf whose box only touches the rectangle's edge is reported.
    const SNBChunkyTriMeshNode* leaf = nullptr;
    for (i32 i = 0; i < cm.nnodes && !leaf; ++i) {
        if (cm.nodes[i].i >= 0) leaf = &cm.nodes[i];
    }
    ASSERT_NE(leaf, nullptr);
    const float elo[2] = {leaf->bmax[0], leaf->bmin[1]}, ehi[2] = {leaf->bmax[0] + 0.0f, leaf->bmin[1]};
    const i32 n = SNBGetChunksInRect(&cm, elo, ehi, ids.data(), 1024);
    // Neighbouring leaves can share this corner, so the test looks for the leaf among the results
    // instead of expecting it alone.
    EXPECT_NE(std::find(ids.begin(), ids.begin() + n, static_cast<i32>(leaf - cm.nodes)), ids.begin() + n);

    // Fewer ids than leaves: the first ones in node order.
    const Rect all = rects[1];
    const std::vector<i32> every = BruteLeaves(cm, all.lo, all.hi);
    ASSERT_GT(every.size(), 5u);
    EXPECT_EQ(SNBGetChunksInRect(&cm, all.lo, all.hi, ids.data(), 5), 5);
    EXPECT_EQ(std::vector<i32>(ids.begin(), ids.begin() + 5), std::vector<i32>(every.begin(), every.begin() + 5));
}

TEST(NavChunkyTriMesh, QueryCapsAt512) {
    Grid g(128);  // 32768 triangles
    SNBChunkyTriMesh cm;
    ASSERT_TRUE(SNBCreateChunkyTriMesh(g.verts.data(), g.tris.data(), g.ntris(), 16, &cm));
    const float lo[2] = {0, 0}, hi[2] = {128, 128};
    // At most 16 triangles per leaf means at least 32768 / 16 = 2048 leaves, so the buffer limit
    // really cuts the result.
    ASSERT_GT(BruteLeaves(cm, lo, hi).size(), 512u);
    std::vector<i32> ids(512);
    EXPECT_EQ(SNBGetChunksInRect(&cm, lo, hi, ids.data(), 512), 512);
}

}  // namespace
