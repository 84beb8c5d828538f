// Voxel cubes: compact brick decoding through every code form, the cube record reader and what it refuses,
// cube storage, the builder's raw form, box tests and the accurate ground search.
#include <gtest/gtest.h>

#include <memory>

#include "nav/navtilemesh.h"
#include "tests/nav/nav_cube_fixture.h"

namespace {

using namespace navcube;

struct SMeshDel {
    void operator()(SNMNavMesh* m) const { m->Release(); }
};
using MeshPtr = std::unique_ptr<SNMNavMesh, SMeshDel>;

MeshPtr MakeMesh(i32 maxCubes) {
    MeshPtr m(new SNMNavMesh());
    const SNMNavMeshParams p = Params(maxCubes);
    EXPECT_EQ(1, m->Init(&p));
    return m;
}

i32 Read(SNMNavMesh& m, const std::vector<u8>& rec) {
    u32 used = 0;
    return m.ReadCube(rec.data(), static_cast<u32>(rec.size()), used);
}

TEST(NavCube, BrickFlagsThroughEveryCodeForm) {
    // A palette wider than the 16-bit escape reaches, with entry 0 full so that code 0 must not read it.
    std::vector<u64> palette(66010, 0);
    palette[0] = ~u64{0};
    palette[7] = u64{1} << BitOf(1, 2, 3);
    palette[300] = u64{1} << BitOf(0, 0, 0);
    palette[66000] = (u64{1} << BitOf(3, 3, 3)) | (u64{1} << BitOf(2, 0, 1));
    SLayer solid;
    solid.flagByte = 0;
    solid.entry[BlockOf(1, 2, 3)] = 7;       // direct
    solid.entry[BlockOf(4, 0, 0)] = 300;     // 16-bit escape
    solid.form[BlockOf(4, 0, 0)] = ESC16;
    solid.entry[BlockOf(15, 15, 15)] = 66000;  // 32-bit escape (beyond 0xFE7F)
    SLayer kind;
    kind.flagByte = 37;  // taken modulo 32: bit 5
    kind.entry[BlockOf(1, 2, 3)] = 7;
    kind.entry[BlockOf(8, 8, 8)] = 66000;
    kind.form[BlockOf(8, 8, 8)] = ESC32;
    MeshPtr m = MakeMesh(8);
    ASSERT_EQ(1, m->SetPalette(palette.data(), static_cast<u32>(palette.size())));
    ASSERT_EQ(1, Read(*m, CubeRecord(1, 0, 2, EncodeBrickData({solid, kind}), 2)));
    const SNMNavMeshCube* c = m->GetCubeAt(1, 0, 2);
    ASSERT_NE(nullptr, c);
    struct Case {
        u32 bx, by, bz, flags;
    } cases[] = {
        {1, 2, 3, 1u | 32u}, {1, 2, 2, 0},     {4, 0, 0, 1},  {5, 0, 0, 0},        {15, 15, 15, 1},
        {14, 12, 13, 1},     {11, 11, 11, 32}, {10, 8, 9, 32}, {0, 0, 0, 0} /* code 0, full entry 0 */,
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.flags, c->GetBrickFlag(k.bx, k.by, k.bz, *m)) << k.bx << "," << k.by << "," << k.bz;
        // The same brick through a navmesh position: cube (1, 0, 2) starts 512 and 1024 units off the minimum.
        const i32 x = -1000 + 512 + static_cast<i32>(k.bx) * 32 + 31, y = -500 + static_cast<i32>(k.by) * 32;
        const i32 z = 200 + 1024 + static_cast<i32>(k.bz) * 32 + 5;
        EXPECT_EQ(k.flags, m->GetCollionFlag(x, y, z));
    }
    // Below the minimum the arithmetic shift gives a negative cube, which matches nothing.
    EXPECT_EQ(0u, m->GetCollionFlag(-1000 + 512 + 32, -501, 200 + 1024));
    EXPECT_EQ(nullptr, m->GetCubeAt(1 - 65536, 0, 2));
    EXPECT_EQ(nullptr, m->GetCubeAt(1, 0, 2 + 65536));
}

TEST(NavCube, PaletteEntriesBeyondThePaletteReadEmpty) {
    // Cubes may arrive before their palette (tile files): a code past the palette names no brick.
    SLayer l;
    l.entry[0] = 5;
    MeshPtr m = MakeMesh(2);
    ASSERT_EQ(1, Read(*m, CubeRecord(0, 0, 0, EncodeBrickData({l}), 1)));
    EXPECT_EQ(0u, m->GetCubeAt(0, 0, 0)->GetBrickFlag(0, 0, 0, *m));
    const u64 full[6] = {0, 0, 0, 0, 0, ~u64{0}};
    ASSERT_EQ(1, m->SetPalette(full, 6));
    EXPECT_EQ(1u, m->GetCubeAt(0, 0, 0)->GetBrickFlag(0, 0, 0, *m));
}

TEST(NavCube, ReaderRefusesMalformedRecords) {
    SLayer l;
    l.entry[3] = 1;
    l.entry[4] = 2;
    l.form[4] = ESC32;
    const std::vector<u8> good = CubeRecord(0, 0, 0, EncodeBrickData({l}), 1, {0, 1}, {0, 1, 2, 2, 2, 2, 2, 2, 2});
    struct Damage {
        const char* what;
        size_t at;     // byte to change, or a length to cut to (cut)
        int value;
        bool cut;
    } damages[] = {
        {"cut inside the fixed part", 39, 0, true},
        {"cut inside the blocks", good.size() - 1, 0, true},
        {"layer count beyond the data", 10, 0x40, false},
        {"layer offset beyond the data", 40 + 1, 0xF0, false},
        {"escape slot beyond the layer", 40 + 3 + 5, 192 + 40, false},
        {"32-bit escape beyond the layer", 40 + 3 + 64 + 1, 0xFF, false},
        {"octant offsets beyond the list", 12 + 2 * 8, 3, false},
        {"octant offsets falling", 12 + 2 * 2, 0, false},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<u8> rec = good;
        if (d.cut) {
            rec.resize(d.at);
        } else {
            rec[d.at] = static_cast<u8>(d.value);
        }
        MeshPtr m = MakeMesh(2);
        EXPECT_EQ(-1, Read(*m, rec));
        EXPECT_EQ(nullptr, m->GetCubeAt(0, 0, 0));
    }
    MeshPtr m = MakeMesh(1);
    u32 used = 0;
    ASSERT_EQ(1, m->ReadCube(good.data(), static_cast<u32>(good.size()), used));
    EXPECT_EQ(good.size(), used);
    // A second cube at the same place, or with no free slot, is skipped but still consumed.
    EXPECT_EQ(0, m->ReadCube(good.data(), static_cast<u32>(good.size()), used));
    EXPECT_EQ(good.size(), used);
    const std::vector<u8> other = CubeRecord(3, 0, 0, EncodeBrickData({l}), 1);
    EXPECT_EQ(0, Read(*m, other));
}

TEST(NavCube, StorageTakesOverDataAndFreesSlots) {
    MeshPtr m = MakeMesh(2);
    SNMNavMeshCube a;
    a.x = 4;
    a.brickData = new u8[4]();
    u8* data = a.brickData;
    ASSERT_EQ(1, m->AddCube(a));
    EXPECT_EQ(nullptr, a.brickData);
    EXPECT_EQ(0u, a.slotIndex);
    SNMNavMeshCube b;
    b.x = 4;
    b.brickData = new u8[4]();
    b.slotIndex = 77;
    EXPECT_EQ(0, m->AddCube(b));
    EXPECT_NE(nullptr, b.brickData);
    EXPECT_EQ(77u, b.slotIndex);
    EXPECT_EQ(data, m->GetCubeAt(4, 0, 0)->brickData);
    EXPECT_EQ(0, m->GetCubeIndexAt(4, 0, 0));
    EXPECT_EQ(1, m->RemoveCube(4, 0, 0));
    EXPECT_EQ(0, m->RemoveCube(4, 0, 0));
    EXPECT_EQ(-1, m->GetCubeIndexAt(4, 0, 0));
    ASSERT_EQ(1, m->AddCube(b));  // the freed slot is taken again
    EXPECT_EQ(0u, b.slotIndex);
    EXPECT_EQ(nullptr, m->GetCube(2));
    EXPECT_EQ(2, m->GetMaxCubes());
}

TEST(NavCube, CubeGeometryMustBeSixteenBricks) {
    SNMNavMeshParams p = Params(4);
    p.cubeShift = 5;
    p.cubeEdge = 1024;
    SNMNavMesh* m = new SNMNavMesh();
    EXPECT_EQ(0, m->Init(&p));
    m->Release();
    // Without cubes the geometry is not used.
    p.maxCubes = 0;
    m = new SNMNavMesh();
    EXPECT_EQ(1, m->Init(&p));
    EXPECT_EQ(nullptr, m->GetCubeAt(0, 0, 0));
    EXPECT_EQ(0u, m->GetCollionFlag(0, 0, 0));
    m->Release();
}

TEST(NavCube, RawFormKeepsFlagOrderAndPacksBlocks) {
    SNMNavMeshCube c;
    c.SetBrickFlagBefore(1, 2, 3, 4);
    c.SetBrickFlagBefore(1, 2, 3, 1);
    c.SetBrickFlagBefore(15, 15, 15, 1);
    c.SetBrickFlagBefore(15, 15, 15, 1);
    c.SetBrickFlagBefore(16, 0, 0, 1);  // index 4096: ignored
    c.SetBrickFlagBefore(0, 0, 0, 3);   // two bits: ignored
    EXPECT_EQ(2, c.layerCount);
    EXPECT_EQ(5u, c.layerFlagMask);
    EXPECT_EQ(5u, c.GetBrickFlagBefore(1, 2, 3));
    EXPECT_EQ(1u, c.GetBrickFlagBefore(15, 15, 15));
    EXPECT_EQ(0u, c.GetBrickFlagBefore(0, 0, 0));
    // Layer 0 is flag 1: bit 4095 of its plane.
    EXPECT_NE(0u, reinterpret_cast<const u32*>(c.brickData)[127] & 0x80000000u);
    EXPECT_EQ(u64{1} << BitOf(1, 2, 3), c.GetBrickCube(0, 0, 0, 4));
    EXPECT_EQ(0u, c.GetBrickCube(0, 0, 0, 6));
    EXPECT_EQ(0u, c.GetBrickCube(0, 0, 0, 0));
    delete[] c.brickData;
}

TEST(NavCube, BoxTestsSampleBricks) {
    std::vector<u64> palette;
    const std::vector<SLayer> layers = LayersOf({{(2u << 8) | (3u << 4) | 4u, 1}}, palette, DIRECT);
    MeshPtr m = MakeMesh(2);
    ASSERT_EQ(1, m->SetPalette(palette.data(), static_cast<u32>(palette.size())));
    ASSERT_EQ(1, Read(*m, CubeRecord(0, 0, 0, EncodeBrickData(layers), 1)));
    const i32 hit[3] = {-1000 + 2 * 32, -500 + 3 * 32, 200 + 4 * 32};
    const i32 lo[3] = {-1000, -500, 200}, hi[3] = {-1000 + 511, -500 + 511, 200 + 511};
    const i32 miss[3] = {-1000 + 3 * 32, -500 + 511, 200 + 511};
    EXPECT_EQ(1u, m->IsObstruct(hit));
    EXPECT_EQ(1u, m->IsObstruct(lo, hi));
    EXPECT_EQ(0u, m->IsObstruct(miss, hi));
    EXPECT_EQ(0u, m->IsObstruct(hi, lo));  // min above max tests nothing
    i32 bmin[3], bmax[3], centre[3];
    m->GetCubeAt(0, 0, 0)->GetBox(bmin, bmax, *m);
    m->GetCubeAt(0, 0, 0)->GetBoxCenter(centre, *m);
    EXPECT_EQ(-1000, bmin[0]);
    EXPECT_EQ(200 + 511, bmax[2]);
    EXPECT_EQ(-500 + 256, centre[1]);
}

// One cube at the minimum; a solid brick two rows under the point's brick; flat accurate triangles covering the
// point at chosen heights.
struct SGround {
    MeshPtr mesh = MakeMesh(2);
    i32 p[3] = {-1000 + 100, -500 + 3 * 32 + 10, 200 + 100};
    float fp[3] = {-900.0f, -394.0f, 300.0f};

    void Build(const std::vector<float>& heights, bool solid = true) {
        std::vector<u64> palette;
        std::map<u32, u32> bricks;
        if (solid) bricks[(3u << 8) | (2u << 4) | 3u] = 1;
        bricks[(3u << 8) | (5u << 4) | 3u] = 2;  // another kind above: not ground
        const std::vector<SLayer> layers = LayersOf(bricks, palette, DIRECT);
        ASSERT_EQ(1, mesh->SetPalette(palette.data(), static_cast<u32>(palette.size())));
        std::vector<u32> tris;
        for (float h : heights) {
            const float a[3] = {-1000, h, 0}, b[3] = {-1000, h, 1000}, c[3] = {0, h, 0};
            u32 ia = 0xFFFFFFFF, ib = 0xFFFFFFFF, ic = 0xFFFFFFFF;
            mesh->AddTriangles(a, b, c, 0, ia, ib, ic);
            tris.push_back(mesh->GetAccurateTriCount() - 1);
        }
        tris.push_back(5000);  // a number past the triangles is passed over
        ASSERT_EQ(1, Read(*mesh, CubeRecord(0, 0, 0, EncodeBrickData(layers), static_cast<u16>(layers.size()), tris)));
        mesh->SetBrickDataPresent(1);
    }
};

TEST(NavCubeGround, FindsHighestTriangleAndSolidBrick) {
    SGround g;
    g.Build({-420.0f, -380.0f, -470.0f});
    float out[3] = {0, 0, 0};
    ASSERT_EQ(1, g.mesh->GetBrickAccurateHight(g.p, g.fp, out, 100.0f));
    EXPECT_FLOAT_EQ(-380.0f, out[1]);
    EXPECT_FLOAT_EQ(-500.0f + 2 * 32 + 32, out[2]);  // top of the solid brick
}

TEST(NavCubeGround, BoundsAreExclusiveAndBothPartsNeeded) {
    struct Case {
        const char* what;
        std::vector<float> heights;
        bool solid;
        i32 present;
        i32 result;
    } cases[] = {
        {"at the upper bound", {-394.0f + 32}, true, 1, 0},
        {"at the lower bound", {-394.0f - 100}, true, 1, 0},
        {"just inside both", {-394.0f + 31, -494.0f + 1}, true, 1, 1},
        {"no solid brick", {-400.0f}, false, 1, 0},
        {"brick data not present", {-400.0f}, true, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SGround g;
        g.Build(k.heights, k.solid);
        g.mesh->SetBrickDataPresent(k.present);
        float out[3] = {0, 0, 0};
        EXPECT_EQ(k.result, g.mesh->GetBrickAccurateHight(g.p, g.fp, out, 100.0f));
    }
}

TEST(NavCube, TrianglesGrowAndReachTheirCubes) {
    MeshPtr m = MakeMesh(4);
    for (u16 x = 0; x < 3; ++x) {
        SNMNavMeshCube c;
        c.x = x;
        ASSERT_EQ(1, m->AddCube(c));
    }
    const float a[3] = {-990, -400, 210}, b[3] = {-400, -400, 210}, c[3] = {-990, -400, 250};
    u32 ia = 0xFFFFFFFF, ib = 0xFFFFFFFF, ic = 0xFFFFFFFF;
    for (int i = 0; i < 20; ++i) m->AddTriangles(a, b, c, 0x10002, ia, ib, ic);
    EXPECT_EQ(20u, m->GetAccurateTriCount());
    EXPECT_EQ(3u, m->GetAccurateVertCount());  // later triangles reuse the written-back indices
    EXPECT_EQ(0x10002u, m->GetAccurateTriFlag(19));
    m->BuildCubeInsectTri();
    // x from -990 to -400 spans cubes 0 and 1 (cube 1 starts at -488), not cube 2.
    EXPECT_EQ(20u, m->GetCube(0)->buildTriList->size());
    EXPECT_EQ(20u, m->GetCube(1)->buildTriList->size());
    EXPECT_EQ(0u, m->GetCube(2)->buildTriList->size());
    m->ClearAccurateTri();
    EXPECT_EQ(0u, m->GetAccurateTriCount());
    EXPECT_EQ(0u, m->GetPaletteCount());
}

}  // namespace
