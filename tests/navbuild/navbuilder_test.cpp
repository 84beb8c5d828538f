/*
 * Builds binary navigation tiles and checks them from both ends: the bytes and records the builder
 * writes, and whether the runtime mesh accepts them. STriangleTile supplies hand-made input for a
 * single polygon, SNMCreateNavMeshData turns it into a block held by SBlock, and RuntimeTakes
 * loads a copy into a fresh mesh. The last test feeds two tiles from the full build pipeline to
 * one mesh and asks for a path over their shared edge. Input is in floats or cells, while the
 * block holds integers at 100 units to 1.0.
 */
#include "navbuild/navbuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nav/navigation.h"
#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"
#include "navbuild/navbuildlog.h"
#include "tests/navbuild/navbuild_scene.h"

namespace {

using navbscene::SScene;
using navbscene::STileBuild;

constexpr float kCs = 0.32f, kCh = 0.2f;  // 32 integer units a cell
constexpr int kTileCells = 16;            // 512 units a tile

// The runtime is started once for the suite and shut down after its last test, so a single test
// must not shut it down itself.
class NavBuilder : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SNavInit(0), 1); }
    static void TearDownTestSuite() { SNavUnInit(); }
};

// Owns a block that the builder allocated with new[]. The accessors find their sections from
// counts in the header, so they may be used only after a successful build and while the header is
// in native byte order.
struct SBlock {
    unsigned char* data = nullptr;
    int size = 0;
    ~SBlock() { delete[] data; }
    const SNMTileHeader& Header() const { return *reinterpret_cast<const SNMTileHeader*>(data); }
    // The polygons follow the 100-byte header and the vertices of 12 bytes each: with three
    // vertices they start at byte 136.
    const SNMPoly* Polys() const { return reinterpret_cast<const SNMPoly*>(data + 100 + 12 * Header().vertCount); }
    // The tail sections are reached from the end of the block, which avoids adding up the detail
    // sections in between. This holds only while size is the exact length.
    const SNMOffMeshLink* OffMesh() const {
        return reinterpret_cast<const SNMOffMeshLink*>(data + size - 36 * Header().offMeshConCount);
    }
    const SNMBVNode* Nodes() const {
        return reinterpret_cast<const SNMBVNode*>(data + size - 36 * Header().offMeshConCount -
                                                  16 * Header().bvNodeCount);
    }
};

// 1 when the runtime takes the block as tile (0, 0) of a two-by-two tile mesh of 512-unit tiles.
bool RuntimeTakes(const SBlock& b) {
    // The map is 1024 units a side, two tiles of 512 each way, which is also why maxTiles is 4.
    SNMNavMeshParams mp = {};
    mp.mapMin[1] = -1000;
    mp.mapMax[0] = mp.mapMax[2] = 1024;
    mp.mapMax[1] = 1000;
    mp.tileWidth = mp.tileHeight = 512;
    mp.bvShift = 5;
    mp.tileShift = 4;
    mp.maxTiles = 4;
    mp.maxPolys = 64;
    mp.maxNodes = 1024;
    SNMNavMesh* mesh = new SNMNavMesh();
    // The mesh works on a copy, so the block under test stays as built for later byte comparisons.
    // Flags 0 leave the memory with the vector, which has to outlive the mesh; Release therefore
    // comes before the return.
    std::vector<u8> copy(b.data, b.data + b.size);
    const bool ok = mesh->Init(&mp) == 1 && mesh->AddTile(copy.data(), b.size, 0, 0) != 0;
    mesh->Release();
    return ok;
}

// One hand-made triangle tile: corners in cells, a one-triangle fan detail mesh of its corners.
struct STriangleTile {
    u16 verts[9];
    // Six vertex indices, then six neighbour slots, for nvp 6. 0xffff marks an unused index or an
    // edge without a neighbour.
    u16 polys[12] = {0, 1, 2, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff};
    u16 flags[1] = {1};
    u16 areas[1] = {SNB_WALKABLE_AREA};
    // First detail vertex, vertex count, first detail triangle, triangle count.
    u16 dmeshes[4] = {0, 4, 0, 2};
    float dverts[12];
    // Four bytes a triangle: three corner indices and a byte of edge flags. Index 3 is the inner
    // vertex.
    u8 dtris[8] = {0, 1, 2, 1, 0, 2, 3, 0};
    // Holds pointers into this same object, so a copied STriangleTile would still refer to the
    // arrays of the original.
    SNMNavMeshCreateParams p;
    // Takes exactly nine values, x, y and z of each corner in cells; more would run past verts.
    STriangleTile(std::initializer_list<u16> v) {
        std::copy(v.begin(), v.end(), verts);
        // Fields not set below stay zero: the tile sits at the origin as tile (0, 0) and has no
        // off-mesh connections.
        std::memset(&p, 0, sizeof p);
        for (int i = 0; i < 3; ++i) {
            dverts[i * 3] = verts[i * 3] * kCs;
            dverts[i * 3 + 1] = verts[i * 3 + 1] * kCh;
            dverts[i * 3 + 2] = verts[i * 3 + 2] * kCs;
        }
        dverts[9] = dverts[0] + 0.1f;  // one inner detail vertex
        dverts[10] = 0.5f;
        dverts[11] = dverts[2] + 0.1f;
        p.verts = verts;
        p.vertCount = 3;
        p.polys = polys;
        p.polyFlags = flags;
        p.polyAreas = areas;
        p.polyCount = 1;
        p.nvp = 6;
        p.detailMeshes = dmeshes;
        p.detailVerts = dverts;
        p.detailVertsCount = 4;
        p.detailTris = dtris;
        p.detailTriCount = 2;
        p.bmax[0] = p.bmax[2] = kTileCells * kCs;
        p.bmax[1] = 4;
        p.cs = kCs;
        p.ch = kCh;
        p.tileSize = kTileCells;
        p.walkableHeight = 2;
        p.walkableRadius = 0.6f;
        p.walkableClimb = 0.9f;
    }
};

TEST_F(NavBuilder, OneTriangleTileHasTheExactLayout) {
    STriangleTile t({2, 0, 2, 2, 0, 8, 8, 0, 2});
    SBlock b;
    ASSERT_TRUE(SNMCreateNavMeshData(&t.p, &b.data, &b.size));
    // Compared as raw bytes because the byte order is part of the format; fields read back on the
    // same machine would agree in either order.
    const unsigned char start[8] = {0x56, 0x41, 0x4E, 0x44, 0x04, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(b.data, start, 8), 0);
    // Header, vertices, one polygon, room for three links, one detail mesh, one detail vertex, two
    // detail triangles and two tree nodes: 264 bytes.
    EXPECT_EQ(b.size, 100 + 3 * 12 + 32 + 3 * 12 + 8 + 12 * 1 + 4 * 2 + 2 * 16);
    const SNMTileHeader& h = b.Header();
    EXPECT_EQ(h.maxLinkCount, 3);
    EXPECT_EQ(h.polyCount, 1);
    // Of the four detail vertices three repeat the polygon's corners and are not stored again.
    EXPECT_EQ(h.detailVertCount, 1);
    // Two nodes are reserved for each polygon. One polygon fills only the first, and the spare
    // must be zeroed, as checked below.
    EXPECT_EQ(h.bvNodeCount, 2);
    EXPECT_EQ(h.offMeshBase, 1);
    EXPECT_EQ(h.walkableHeight, 200);
    EXPECT_EQ(h.walkableRadius, 60);
    EXPECT_EQ(h.walkableClimb, 90);
    EXPECT_EQ(h.cellSize, 32);
    EXPECT_EQ(h.bmax[0], 512);
    EXPECT_EQ(h.reserved, 0);
    const SNMPoly& p = b.Polys()[0];
    EXPECT_EQ(p.vertCount, 3);
    EXPECT_EQ(p.flags, 1);
    // The area 0x3f fills the low six bits; the type bits above it are 0 for a ground polygon.
    EXPECT_EQ(p.areaAndtype, 0x3f);
    for (int j = 0; j < 6; ++j) EXPECT_EQ(p.neis[j], 0);
    const SNMBVNode zero = {};
    EXPECT_EQ(std::memcmp(&b.Nodes()[1], &zero, sizeof zero), 0);
    EXPECT_EQ(b.Nodes()[0].i, 0);
    EXPECT_TRUE(RuntimeTakes(b));

    // The last row is the control, showing that the setup itself is accepted. The row with 65535
    // vertices has arrays for only three, so the refusal must come before the vertices are read.
    struct {
        int nvp, verts;
        bool ok;
    } refusals[] = {{7, 3, false}, {6, 65535, false}, {6, 0, false}, {6, 3, true}};
    for (const auto& r : refusals) {
        STriangleTile u({2, 0, 2, 2, 0, 8, 8, 0, 2});
        u.p.nvp = r.nvp;
        u.p.vertCount = r.verts;
        SBlock c;
        EXPECT_EQ(SNMCreateNavMeshData(&u.p, &c.data, &c.size), r.ok) << r.nvp << " " << r.verts;
    }
    EXPECT_FALSE(SNMCreateNavMeshData(nullptr, &b.data, &b.size));
    // x 100, then + 0.5 truncated toward zero.
    STriangleTile r({2, 0, 2, 2, 0, 8, 8, 0, 2});
    // 123.4 + 0.5 gives 123. On the negative side -123.6 + 0.5 is -123.1 and gives -123, where
    // rounding to nearest would give -124.
    r.p.walkableClimb = 1.234f;
    r.p.bmin[0] = -1.236f;
    SBlock c;
    ASSERT_TRUE(SNMCreateNavMeshData(&r.p, &c.data, &c.size));
    EXPECT_EQ(c.Header().walkableClimb, 123);
    EXPECT_EQ(c.Header().bmin[0], -123);
}

// Detail triangles are counted in 16 bits in the tile: 65535 fit, one more is refused with a line.
TEST_F(NavBuilder, MoreDetailTrianglesThanATileCountsAreRefused) {
    std::vector<u8> tris(4 * 65536, 0);
    for (const int count : {65535, 65536}) {
        SNBLog log;
        SNBSetLog(&log);
        STriangleTile t({2, 0, 2, 2, 0, 8, 8, 0, 2});
        // The polygon's own triangle count is at its 16-bit limit in both passes, so only the
        // total in detailTriCount differs.
        t.dmeshes[3] = 0xffff;
        t.p.detailTris = tris.data();
        t.p.detailTriCount = count;
        SBlock b;
        EXPECT_EQ(SNMCreateNavMeshData(&t.p, &b.data, &b.size), count == 65535) << count;
        if (count == 65535) {
            EXPECT_EQ(b.Header().detailTriCount, 65535);
            EXPECT_EQ(log.m_messageCount, 0);
        } else {
            // A refusal leaves the output pointer as SBlock set it, so its destructor deletes
            // null.
            EXPECT_EQ(b.data, nullptr);
            ASSERT_EQ(log.m_messageCount, 1);
            EXPECT_EQ(log.m_messages[0][0], SNB_LOG_ERROR);
            EXPECT_NE(std::string(log.m_messages[0] + 1).find("65536"), std::string::npos) << log.m_messages[0] + 1;
        }
        SNBSetLog(nullptr);
    }
}

TEST_F(NavBuilder, TileBorderEdgesArePortals) {
    // Edge (16, 0, 16)-(16, 0, 2) lies on x = tile size.
    STriangleTile t({2, 0, 2, 16, 0, 16, 16, 0, 2});
    SBlock b;
    ASSERT_TRUE(SNMCreateNavMeshData(&t.p, &b.data, &b.size));
    // One link for each edge, and two more for the portal edge.
    EXPECT_EQ(b.Header().maxLinkCount, 3 + 2);
    const SNMPoly& p = b.Polys()[0];
    // The high bit marks a portal and the low bits give the side, 0 for x+. Edge 1 runs from
    // corner 1 to corner 2.
    EXPECT_EQ(p.neis[1], 0x8000);
    EXPECT_EQ(p.neis[0], 0);
    EXPECT_EQ(p.neis[2], 0);
    EXPECT_TRUE(RuntimeTakes(b));
    // Sides count in steps of two: z+ is 2, x- is 4, z- is 6. In the third row edge 1 runs from
    // (8, 8) to (8, 0) and only touches z = 0 with one end, so it is no portal; both ends must lie
    // on the border.
    struct {
        u16 v[9];
        int edge;
        u16 code;
    } sides[] = {{{2, 0, 16, 8, 0, 16, 8, 0, 2}, 0, 0x8002}, {{0, 0, 2, 0, 0, 8, 8, 0, 2}, 0, 0x8004},
                 {{2, 0, 2, 8, 0, 8, 8, 0, 0}, 1, 0}, {{2, 0, 0, 2, 0, 8, 8, 0, 0}, 2, 0x8006}};
    for (const auto& s : sides) {
        STriangleTile u({s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5], s.v[6], s.v[7], s.v[8]});
        SBlock c;
        ASSERT_TRUE(SNMCreateNavMeshData(&u.p, &c.data, &c.size));
        EXPECT_EQ(c.Polys()[0].neis[s.edge], s.code);
        EXPECT_TRUE(RuntimeTakes(c));
    }
}

TEST_F(NavBuilder, OffMeshConnectionsStartingInsideAreStored) {
    STriangleTile t({2, 0, 2, 2, 0, 8, 8, 0, 2});
    const float size = kTileCells * kCs;
    // Six floats a connection, start then end. The tile is 5.12 wide, so size + 1 lands in the
    // next tile.
    const float cons[18] = {1, 0, 1, 2, 0, 2,            // inside to inside: stored, two links
                            1, 0, 1, size + 1, 0, 1,     // inside to x+: stored, one link, side 0
                            -1, 0, -1, 1, 0, 1};         // from outside: not stored, its landing end one link
    const float rad[3] = {0.5f, 0.5f, 0.5f};
    const u16 flags[3] = {1, 2, 4};
    const u8 areas[3] = {3, 4, 5};
    const u8 dirs[3] = {1, 0, 1};
    t.p.offMeshConVerts = cons;
    t.p.offMeshConRad = rad;
    t.p.offMeshConFlags = flags;
    t.p.offMeshConAreas = areas;
    t.p.offMeshConDir = dirs;
    t.p.offMeshConCount = 3;
    SBlock b;
    ASSERT_TRUE(SNMCreateNavMeshData(&t.p, &b.data, &b.size));
    const SNMTileHeader& h = b.Header();
    EXPECT_EQ(h.offMeshConCount, 2);
    EXPECT_EQ(h.polyCount, 3);
    EXPECT_EQ(h.vertCount, 3 + 4);
    // Ends that lie in this tile get two links each: two from the first connection, the start of
    // the second and the landing end of the third, although the third is not stored.
    EXPECT_EQ(h.maxLinkCount, 3 + 2 * (2 + 1 + 1));
    const SNMOffMeshLink* o = b.OffMesh();
    // Side 0xFF means that the connection ends in its own tile.
    EXPECT_EQ(o[0].side, 0xFF);
    EXPECT_EQ(o[0].flags, 1);
    // Connection polygons come after the ground polygons, here at index 1 and 2.
    EXPECT_EQ(o[0].poly, 1u);
    EXPECT_EQ(o[1].side, 0);
    EXPECT_EQ(o[1].flags, 0);
    // pos holds both ends, so index 3 is the x of the landing point.
    EXPECT_EQ(o[1].pos[3], FtoI(size + 1));
    EXPECT_EQ(o[1].rad, 50);
    const SNMPoly& op = b.Polys()[2];
    EXPECT_EQ(op.vertCount, 2);
    EXPECT_EQ(op.GetType(), SNM_POLYTYPE_OFFMESH_CONNECTION);
    EXPECT_EQ(op.GetArea(), 4);
    // Each connection adds its two end points after the three mesh vertices: 3 + 2 * 1 = 5 for the
    // second.
    EXPECT_EQ(op.verts[0], 5);
    EXPECT_EQ(op.flags, 2);
    EXPECT_TRUE(RuntimeTakes(b));
    // The eight outside zones count round from x+ through z+, with corners at the odd numbers. The
    // last point lies far above the box and still counts as inside, since height is ignored.
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    const float pts[9][3] = {{2, 0, 0.5f}, {2, 0, 2}, {0.5f, 0, 2}, {-1, 0, 2}, {-1, 0, 0.5f},
                             {-1, 0, -1}, {0.5f, 0, -1}, {2, 0, -1}, {0.5f, 9, 0.5f}};
    const unsigned char want[9] = {0, 1, 2, 3, 4, 5, 6, 7, 0xFF};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(classifyOffMeshPoint(pts[i], lo, hi), want[i]) << i;

    // Both swaps twice give the block back byte for byte.
    std::vector<unsigned char> copy(b.data, b.data + b.size);
    // The data swap reads its counts from the header, so the header must be native at that moment:
    // it is swapped last on the way out and first on the way back.
    ASSERT_TRUE(SNMNavMeshDataSwapEndian(b.data, b.size));
    ASSERT_TRUE(SNMNavMeshHeaderSwapEndian(b.data, b.size));
    EXPECT_NE(std::memcmp(copy.data(), b.data, 8), 0);
    EXPECT_FALSE(SNMNavMeshDataSwapEndian(b.data, b.size));  // the header is foreign now
    ASSERT_TRUE(SNMNavMeshHeaderSwapEndian(b.data, b.size));
    ASSERT_TRUE(SNMNavMeshDataSwapEndian(b.data, b.size));
    EXPECT_EQ(std::memcmp(copy.data(), b.data, b.size), 0);
    // Breaking the leading mark makes the header unrecognisable in either byte order. It comes
    // last because it ruins the block.
    b.data[0] = 0;
    EXPECT_FALSE(SNMNavMeshHeaderSwapEndian(b.data, b.size));
}

// A flat floor over two tiles, each built through the whole pipeline without a border, so their polygons
// meet at the shared tile edge; the runtime takes both blocks and finds a path across.
TEST_F(NavBuilder, ATwoTileFloorFromThePipelineIsWalkableAcross) {
    SScene sc;
    sc.Floor(0, 0, 2 * kTileCells * kCs, kTileCells * kCs, 0.0f);
    SNMNavMeshParams mp = {};
    mp.mapMin[1] = -1000;
    mp.mapMax[0] = 1024;
    mp.mapMax[1] = 1000;
    mp.mapMax[2] = 512;
    mp.tileWidth = mp.tileHeight = 512;
    mp.bvShift = 5;
    mp.tileShift = 4;
    mp.maxTiles = 4;
    mp.maxPolys = 64;
    mp.maxNodes = 1024;
    SNMNavMesh* mesh = new SNMNavMesh();
    ASSERT_EQ(mesh->Init(&mp), 1);
    u32 refs[2] = {};
    for (int tx = 0; tx < 2; ++tx) {
        const float bmin[3] = {tx * kTileCells * kCs, 0, 0};
        const float bmax[3] = {(tx + 1) * kTileCells * kCs, 4, kTileCells * kCs};
        STileBuild t(sc, bmin, bmax, kTileCells, kCs, kCh, 0, 6 * kCs, kCh);
        ASSERT_TRUE(t.ok);
        ASSERT_GT(t.pmesh.npolys, 0);
        for (int i = 0; i < t.pmesh.npolys; ++i) t.pmesh.flags[i] = 1;
        SNMNavMeshCreateParams p;
        std::memset(&p, 0, sizeof p);
        // p only borrows the arrays of t, which are freed at the end of each pass while the mesh
        // keeps the tile, so the block has to hold its own copies.
        p.verts = t.pmesh.verts;
        p.vertCount = t.pmesh.nverts;
        p.polys = t.pmesh.polys;
        p.polyFlags = t.pmesh.flags;
        p.polyAreas = t.pmesh.areas;
        p.polyCount = t.pmesh.npolys;
        p.nvp = t.pmesh.nvp;
        p.detailMeshes = t.dmesh.meshes;
        p.detailVerts = t.dmesh.verts;
        p.detailVertsCount = t.dmesh.nverts;
        p.detailTris = t.dmesh.tris;
        p.detailTriCount = t.dmesh.ntris;
        // Tells the mesh which grid place the block takes; the row stays 0 from the memset.
        p.tileX = tx;
        std::memcpy(p.bmin, t.pmesh.bmin, sizeof p.bmin);
        std::memcpy(p.bmax, t.pmesh.bmax, sizeof p.bmax);
        p.walkableHeight = 1;
        p.walkableRadius = 0;
        p.walkableClimb = 0.4f;
        p.cs = kCs;
        p.ch = kCh;
        p.tileSize = kTileCells;
        unsigned char* data = nullptr;
        int size = 0;
        ASSERT_TRUE(SNMCreateNavMeshData(&p, &data, &size));
        ASSERT_EQ(std::memcmp(data, "VAND\x04\0\0\0", 8), 0);
        // With SNM_TILE_FREE_DATA the mesh owns the block once it is added. A result of 0 means
        // that it was refused and is still the test's to delete.
        refs[tx] = mesh->AddTile(data, size, SNM_TILE_FREE_DATA, 0);
        if (!refs[tx]) delete[] data;
        ASSERT_NE(refs[tx], 0u) << "tile " << tx;
    }
    const i32 ext[3] = {64, 200, 64};
    // The shared edge is at x = 512, so the points lie in different tiles.
    const i32 a[3] = {100, 20, 256}, z[3] = {900, 20, 256};
    i32 na[3], nz[3];
    const u32 ra = mesh->FindNearestPoly(a, ext, 0, na);
    const u32 rz = mesh->FindNearestPoly(z, ext, 0, nz);
    ASSERT_NE(ra, 0u);
    ASSERT_NE(rz, 0u);
    u32 path[64];
    // The path runs between the snapped points na and nz, which lie on the polygons found, and not
    // between the raw ones.
    const i32 n = mesh->FindPath(ra, rz, na, nz, 0, path, 64);
    // The ends are in different tiles, so a complete path has at least one polygon in each.
    ASSERT_GE(n, 2);
    EXPECT_EQ(path[0], ra);
    // The count alone would not show that the path arrives at the target polygon.
    EXPECT_EQ(path[n - 1], rz);
    mesh->Release();
}

}  // namespace
