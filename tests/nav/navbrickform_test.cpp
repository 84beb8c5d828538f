// The builder's cube steps: raw layers and octant references from accurate triangles, then the palette and the
// compact forms, which must answer every brick as the raw layers did.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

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

// Slots holding a cube.
std::vector<u32> Used(const SNMNavMesh& m) {
    std::vector<u32> out;
    for (i32 i = 0; i < m.GetMaxCubes(); ++i) {
        const SNMNavMeshCube* c = m.GetCube(static_cast<u32>(i));
        if (m.GetCubeAt(c->x, c->y, c->z) == c) out.push_back(static_cast<u32>(i));
    }
    return out;
}

std::vector<u32> RawFlags(const SNMNavMeshCube& c) {
    std::vector<u32> f(4096);
    for (u32 i = 0; i < 4096; ++i) f[i] = c.GetBrickFlagBefore(i >> 8, (i >> 4) & 15, i & 15);
    return f;
}

std::vector<u32> Refs(const SNMNavMeshCube& c) {
    std::vector<u32> r;
    for (u32 k = 0; k < c.GetTriangleRefCount(); ++k) r.push_back(c.GetTriangleRef(k));
    return r;
}

// Every brick of every cube through the compact form against the raw flags taken before.
void ExpectSameBricks(const SNMNavMesh& m, const std::map<u32, std::vector<u32>>& raw) {
    for (const auto& [slot, flags] : raw) {
        const SNMNavMeshCube& c = *m.GetCube(slot);
        ASSERT_EQ(1, SNMCheckCubeBrickData(c.brickData, c.brickDataSize, c.layerCount)) << slot;
        for (u32 i = 0; i < 4096; ++i) {
            ASSERT_EQ(c.GetBrickFlag(i >> 8, (i >> 4) & 15, i & 15, m), flags[i]) << slot << " brick " << i;
        }
    }
}

void Tri(SNMNavMesh& m, const float* a, const float* b, const float* c, u32 flag) {
    u32 ia = 0xFFFFFFFF, ib = 0xFFFFFFFF, ic = 0xFFFFFFFF;
    m.AddTriangles(a, b, c, flag, ia, ib, ic);
}

// A raw cube whose every brick carries flag.
void AddSolidCube(SNMNavMesh& m, u16 x, u32 flag, int emptyBlock = -1) {
    SNMNavMeshCube c;
    c.x = x;
    for (u32 i = 0; i < 4096; ++i) {
        const u32 bx = i >> 8, by = (i >> 4) & 15, bz = i & 15;
        if (static_cast<int>(BlockOf(bx, by, bz)) == emptyBlock) continue;
        c.SetBrickFlagBefore(bx, by, bz, flag);
    }
    ASSERT_EQ(1, m.AddCube(c));
}

TEST(NavBrickForm, AccurateTrianglesBecomeBricksAndReferences) {
    // Map box from (-1000, -500, 200), cubes of 512. A wall (brick flag 1) on z = 300 across cubes x 0 and 1, a
    // floor (brick flag 2) at height -400 in cube 0, a two-bit flag (ignored) and one below the brick bits.
    MeshPtr m = MakeMesh(8);
    const float w0[3] = {-990, -450, 300}, w1[3] = {-100, -450, 300}, w2[3] = {-990, -100, 300};
    Tri(*m, w0, w1, w2, (1u << 20) | 9);
    const float f0[3] = {-1000, -400, 200}, f1[3] = {-500, -400, 200}, f2[3] = {-1000, -400, 700};
    Tri(*m, f0, f1, f2, 2u << 20);
    const float g0[3] = {-900, -300, 500}, g1[3] = {-800, -300, 500}, g2[3] = {-900, -300, 600};
    Tri(*m, g0, g1, g2, 3u << 20);
    Tri(*m, g0, g1, g2, 7);
    m->BuildCubeInsectTri();
    const std::vector<u32> slots = Used(*m);
    ASSERT_EQ(slots.size(), 2u);

    std::map<u32, std::vector<u32>> raw;
    std::map<u32, std::vector<u32>> refs;
    for (u32 s : slots) {
        ASSERT_EQ(1, m->BuildBeforeBrickFormAccTri(s));
        const SNMNavMeshCube& c = *m->GetCube(s);
        EXPECT_EQ(c.buildTriList, nullptr);
        raw[s] = RawFlags(c);
        refs[s] = Refs(c);
        EXPECT_EQ(c.octOffsets[8], c.GetTriangleRefCount());
    }
    const SNMNavMeshCube& c0 = *m->GetCubeAt(0, 0, 0);
    const u32 s0 = static_cast<u32>(m->GetCubeIndex(&c0));
    // The wall at relative z 100 lies in brick row 3, from relative height 50 (brick 1).
    EXPECT_EQ(raw[s0][(0 * 16 + 1) * 16 + 3] & 1u, 1u);
    EXPECT_EQ(raw[s0][(0 * 16 + 1) * 16 + 4] & 1u, 0u);
    // The floor at relative height 100: brick layer 3; the two-bit flag sets nothing.
    EXPECT_EQ(raw[s0][(5 * 16 + 3) * 16 + 5], 2u);
    EXPECT_EQ(c0.layerFlagMask, 3u);
    // Octant references: the wall (triangle 0) and the floor (1) both reach octant 0; the floor and the two
    // small triangles (relative z 300 to 400) are the references of octant 1.
    auto octant = [&](int k) {
        return std::vector<u32>(refs[s0].begin() + c0.octOffsets[k], refs[s0].begin() + c0.octOffsets[k + 1]);
    };
    EXPECT_EQ(octant(0), (std::vector<u32>{0, 1}));
    EXPECT_EQ(octant(1), (std::vector<u32>{1, 2, 3}));

    m->BuildBrickFormBefore();
    ASSERT_GE(m->GetPaletteCount(), 2u);
    EXPECT_EQ(m->GetPalette()[0], 0u);
    ExpectSameBricks(*m, raw);
    for (u32 s : slots) {
        const SNMNavMeshCube& c = *m->GetCube(s);
        EXPECT_EQ(Refs(c), refs[s]);
        EXPECT_EQ(c.triList, c.brickData + c.brickDataSize);  // the references follow the form
    }
    // The runtime's point lookup reads the packed wall.
    EXPECT_EQ(m->GetCollionFlag(-1000 + 0 * 32 + 5, -500 + 1 * 32 + 5, 200 + 3 * 32 + 5) & 1u, 1u);
}

TEST(NavBrickForm, ThePaletteKeepsTheEmptyBlockFirst) {
    // Mostly solid cubes: the full block is by far the most common, yet the empty block stays index 0.
    MeshPtr m = MakeMesh(8);
    AddSolidCube(*m, 0, 1);
    AddSolidCube(*m, 1, 1);
    AddSolidCube(*m, 2, 1, 21);
    std::map<u32, std::vector<u32>> raw;
    for (u32 s : Used(*m)) raw[s] = RawFlags(*m->GetCube(s));
    m->BuildBrickFormBefore();
    ASSERT_EQ(m->GetPaletteCount(), 2u);
    EXPECT_EQ(m->GetPalette()[0], 0u);
    EXPECT_EQ(m->GetPalette()[1], ~u64{0});
    ExpectSameBricks(*m, raw);
    // One repeated pattern: the layer is its flag byte, its offset and 64 one-byte codes.
    const SNMNavMeshCube& solid = *m->GetCubeAt(0, 0, 0);
    EXPECT_EQ(solid.brickDataSize, 1 + 2 + 64);
    EXPECT_EQ(solid.brickData[3], 1);
    EXPECT_EQ(m->GetCubeAt(2, 0, 0)->brickData[3 + 21], 0);

    // Without a single empty block anywhere the empty pattern still takes index 0.
    MeshPtr full = MakeMesh(2);
    AddSolidCube(*full, 0, 4);
    full->BuildBrickFormBefore();
    ASSERT_EQ(full->GetPaletteCount(), 2u);
    EXPECT_EQ(full->GetPalette()[0], 0u);
    EXPECT_EQ(full->GetCubeAt(0, 0, 0)->GetBrickFlag(7, 7, 7, *full), 4u);
}

TEST(NavBrickForm, WidePalettesUseBothEscapes) {
    // 64 cubes of 16 layers whose 65,536 blocks each carry a pattern of their own: palette indices run past
    // 192 (16-bit entries) and past 65,151 (32-bit entries).
    MeshPtr m = MakeMesh(64);
    u32 g = 0;
    for (u16 cube = 0; cube < 64; ++cube) {
        SNMNavMeshCube c;
        c.x = cube % 16;
        c.z = cube / 16;
        c.layerCount = 16;
        c.layerFlagMask = 0xFFFF;
        c.brickDataSize = 16 * 512;
        u32* planes = new u32[16 * 128]();
        for (u32 l = 0; l < 16; ++l) {
            for (u32 b = 0; b < 64; ++b, ++g) {
                const u64 pattern = static_cast<u64>(g) * 0x9E3779B97F4A7C15ull | 1;  // distinct, never empty
                const u32 a = b >> 4, bb = (b >> 2) & 3, cc = b & 3;
                for (u32 bit = 0; bit < 64; ++bit) {
                    if (!((pattern >> bit) & 1)) continue;
                    const u32 i = bit >> 4, j = (bit >> 2) & 3, k = bit & 3;
                    const u32 at = ((4 * a + i) * 16 + 4 * bb + j) * 16 + 4 * cc + k;
                    planes[l * 128 + at / 32] |= 1u << (at % 32);
                }
            }
        }
        c.brickData = reinterpret_cast<u8*>(planes);
        ASSERT_EQ(1, m->AddCube(c));
    }
    std::map<u32, std::vector<u32>> raw;
    for (u32 s : Used(*m)) raw[s] = RawFlags(*m->GetCube(s));
    m->BuildBrickFormBefore();
    EXPECT_EQ(m->GetPaletteCount(), 65537u);
    EXPECT_EQ(m->GetPalette()[0], 0u);
    u32 widest = 0;
    for (u32 s : Used(*m)) widest = std::max<u32>(widest, m->GetCube(s)->brickDataSize);
    EXPECT_GT(widest, 16u * (3 + 64 + 2 * 64));  // some layer holds 32-bit entries
    ExpectSameBricks(*m, raw);
}

TEST(NavBrickForm, ReferenceLimitsAndFlaglessTriangles) {
    // Triangles on the plane between the cube's x halves touch the four octants of high x: 5,462 of them would
    // need 21,848 references, more than a cube can count.
    MeshPtr m = MakeMesh(4);
    const float a[3] = {-1000 + 256, -500, 200}, b[3] = {-1000 + 256, -500, 200 + 1022};
    const float c[3] = {-1000 + 256, -500 + 1022, 200};
    u32 ia = 0xFFFFFFFF, ib = 0xFFFFFFFF, ic = 0xFFFFFFFF;
    for (int i = 0; i < 5462; ++i) m->AddTriangles(a, b, c, 5, ia, ib, ic);
    m->BuildCubeInsectTri();
    const u32 slot = static_cast<u32>(m->GetCubeIndexAt(0, 0, 0));
    EXPECT_EQ(0, m->BuildBeforeBrickFormAccTri(slot));
    EXPECT_EQ(m->GetCube(slot)->GetTriangleRefCount(), 0u);
    EXPECT_EQ(m->GetCube(slot)->octOffsets[8], 0);

    // One fewer fits. Brick flag 0: references but no layers, and the form step leaves the cube's data empty.
    MeshPtr n = MakeMesh(4);
    ia = ib = ic = 0xFFFFFFFF;
    for (int i = 0; i < 5461; ++i) n->AddTriangles(a, b, c, 5, ia, ib, ic);
    n->BuildCubeInsectTri();
    const u32 s = static_cast<u32>(n->GetCubeIndexAt(0, 0, 0));
    EXPECT_EQ(1, n->BuildBeforeBrickFormAccTri(s));
    const SNMNavMeshCube& cube = *n->GetCube(s);
    EXPECT_EQ(cube.GetTriangleRefCount(), 21844u);
    EXPECT_EQ(cube.layerCount, 0);
    for (int k = 0; k <= 8; ++k) EXPECT_EQ(cube.octOffsets[k], k <= 4 ? 0 : (k - 4) * 5461);
    n->BuildBrickFormBefore();
    EXPECT_EQ(cube.brickData, nullptr);
    EXPECT_EQ(cube.GetTriangleRefCount(), 21844u);
    EXPECT_EQ(cube.GetTriangleRef(21843), 5460u);
    EXPECT_EQ(n->GetPaletteCount(), 0u);
    // A slot beyond the cubes is passed over.
    EXPECT_EQ(1, n->BuildBeforeBrickFormAccTri(99));
}

TEST(NavBrickForm, LoadedCubesArePackedAgainOverTheNewPalette) {
    std::vector<u64> palette;
    const std::map<u32, u32> bricks = {{(1u << 8) | (2u << 4) | 3u, 5}, {(15u << 8) | (15u << 4) | 15u, 4}};
    const std::vector<SLayer> layers = LayersOf(bricks, palette, ESC16);
    MeshPtr m = MakeMesh(4);
    ASSERT_EQ(1, m->SetPalette(palette.data(), static_cast<u32>(palette.size())));
    u32 used = 0;
    const std::vector<u8> rec = CubeRecord(1, 0, 0, EncodeBrickData(layers), static_cast<u16>(layers.size()), {5, 6});
    ASSERT_EQ(1, m->ReadCube(rec.data(), static_cast<u32>(rec.size()), used));
    const SNMNavMeshCube& c = *m->GetCubeAt(1, 0, 0);
    std::vector<u32> before(4096);
    for (u32 i = 0; i < 4096; ++i) before[i] = c.GetBrickFlag(i >> 8, (i >> 4) & 15, i & 15, *m);

    m->BuildBrickFormBefore();
    EXPECT_EQ(m->GetPalette()[0], 0u);  // the loaded palette had a full block there
    std::map<u32, std::vector<u32>> want;
    want[static_cast<u32>(m->GetCubeIndex(&c))] = before;
    ExpectSameBricks(*m, want);
    EXPECT_EQ(Refs(c), (std::vector<u32>{5, 6}));
    EXPECT_EQ(c.brickDataSize, 2 * 3 + 64 * 2);  // two layers of direct codes now

    // Without a build list the cube loses its layers and keeps its references.
    EXPECT_EQ(1, m->BuildBeforeBrickFormAccTri(static_cast<u32>(m->GetCubeIndex(&c))));
    EXPECT_EQ(c.layerCount, 0);
    EXPECT_EQ(Refs(c), (std::vector<u32>{5, 6}));
}

}  // namespace
