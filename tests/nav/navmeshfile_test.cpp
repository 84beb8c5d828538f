#include "nav/navmeshfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>

#include "nav/navigation.h"
#include "nav/navtilemesh.h"
#include "tests/nav/nav_file_writer.h"
#include "tests/support/test_support.h"

namespace {

// Array allocations of one chosen size fail while a test asks for it (the nothrow form answers null).
std::atomic<size_t> g_failArraySize{0};

}  // namespace

void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    if (n != 0 && n == g_failArraySize.load()) return nullptr;
    return ::operator new[](n);
}

namespace {

struct SMeshDel {
    void operator()(SNMNavMesh* m) const { m->Release(); }
};
using MeshPtr = std::unique_ptr<SNMNavMesh, SMeshDel>;

std::string Str(const std::vector<u8>& b) { return std::string(b.begin(), b.end()); }

// A 4 x 2 grid of cells in 2 x 1 tiles, three cubes and two accurate triangles.
struct SFixture {
    navfix::SGridBuilder grid{[] {
        navfix::SGrid g;
        g.rows = {"....", "...."};
        return g;
    }()};
    navfile::SMainFile file;

    SFixture() {
        file.params = grid.Params();
        file.params.maxCubes = 16;
        file.params.mapMin[1] = 0;  // cube y 0 starts at height 0
        file.params.mapMax[1] = 2048;
        file.params.cubeEdge = 512;
        file.params.brickSize = 32;
        file.params.cubeShift = 4;
        file.params.brickShift = 5;
        file.tiles = navfile::GridTiles(grid, file.params);
        for (u16 x = 0; x < 3; ++x) file.cubes.push_back(Cube(x, {0}));
        file.verts = {0, 0, 0, 100, 0, 0, 0, 0, 100, 100, 0, 100};
        file.tris = {0, 1, 2, 1, 3, 2};
        file.triFlags = {7, 9};
        file.idNames = {{65537, "first"}, {1, "second"}, {2, "two"}};
        file.build.agentHeight = 2.0f;
        file.build.cellSize = 9.0f;
        file.build.agentMaxClimb = 5.0f;
    }
    // A cube with one brick of flag 1 (palette entry 1) listing triangles tris.
    std::vector<u8> Cube(u16 x, std::vector<u32> tris, u32 entry = 1) {
        navcube::SLayer l;
        l.flagByte = 0;
        l.entry[0] = entry;
        if (file.palette.empty()) file.palette = {~u64{0}, 1};
        return navcube::CubeRecord(x, 0, 0, navcube::EncodeBrickData({l}), 1, tris);
    }
    // The main file of a mesh whose tiles and cubes come from tile files: 4 accurate vertices, 2 triangles,
    // 2 palette entries.
    navfile::SMainFile StreamedMain() const {
        navfile::SMainFile main = file;
        main.mode = 1;
        main.tiles.clear();
        main.cubes.clear();
        main.vertCount = 4;
        main.triCount = 2;
        main.paletteCount = 2;
        main.tileCodes = {0};
        return main;
    }
};

class NavMeshFile : public ::testing::Test {
protected:
    orvtest::TempDir dir;
    std::string Write(const std::string& name, const std::vector<u8>& bytes) {
        const std::string p = dir.file(name);
        EXPECT_TRUE(orvtest::WriteFile(p, Str(bytes)));
        return p;
    }
    // Loads bytes as a main file into a new mesh; result in ok.
    MeshPtr Load(const std::vector<u8>& bytes, i32& ok, INavMeshFileBuilder* builder = nullptr) {
        MeshPtr m(new SNMNavMesh);
        ok = m->Load(Write("m.SNav", bytes).c_str(), builder);
        return m;
    }
};

struct SBuilder : INavMeshFileBuilder {
    SNavMeshParameter params;
    std::vector<u8> block;
    u32 version = 0;
    SNavMeshParameter& BuildParameter() override { return params; }
    i32 LoadLinkAndVolumeDate(const u8* d, u32 n, u32 v) override {
        block.assign(d, d + n);
        version = v;
        return 1;
    }
};

TEST_F(NavMeshFile, WholeFileLoadsEveryPart) {
    SFixture f;
    f.file.cellSize = 4096;
    for (i32 version : {11, 10, 9, 8, 7}) {
        SCOPED_TRACE(version);
        f.file.version = version;
        i32 ok = 0;
        MeshPtr m = Load(f.file.Bytes(), ok);
        ASSERT_EQ(ok, 1);
        EXPECT_EQ(m->GetTileRefAt(0, 0), f.file.tiles[0].ref);
        EXPECT_NE(m->GetTileRefAt(1, 0), 0u);
        for (i32 x = 0; x < 3; ++x) EXPECT_EQ(m->GetCollionFlag(x * 512, 0, 0), 1u) << x;
        EXPECT_EQ(m->GetCollionFlag(32, 0, 0), 0u);
        EXPECT_EQ(m->GetAccurateTriCount(), 2u);
        EXPECT_EQ(m->GetAccurateTriFlag(1), 9u);
        const float *a, *b, *c;
        ASSERT_EQ(m->GetAccurateTri(1, a, b, c), 1);
        EXPECT_EQ(a[0], 100.0f);
        // Ids 65537 and 1 are one id; the first name stays.
        ASSERT_EQ(m->GetIdNames().size(), 2u);
        EXPECT_EQ(m->GetIdNames().at(1), "first");
        EXPECT_EQ(m->GetAgentHeightBricks(), 6);  // 100 x 2.0 / 32
        EXPECT_EQ(m->TileFiles().tileFileMode, 0u);
        EXPECT_EQ(m->TileFiles().cellSize, version >= 10 ? 4096u : SNM_TILE_CELL_DEFAULT);
    }
}

TEST_F(NavMeshFile, RefusedHeadersAndRecords) {
    SFixture f;
    i32 ok = 1;
    f.file.magic = 0x4D534555;
    Load(f.file.Bytes(), ok);
    EXPECT_EQ(ok, 0);
    f.file.magic = SNM_FILE_MAGIC;
    f.file.version = 12;
    Load(f.file.Bytes(), ok);
    EXPECT_EQ(ok, 0);
    f.file.version = 11;
    const std::vector<u8> full = f.file.Bytes();
    Load(std::vector<u8>(full.begin(), full.begin() + 83), ok);
    EXPECT_EQ(ok, 0);
    f.file.params.maxNodes = 65536;
    Load(f.file.Bytes(), ok);
    EXPECT_EQ(ok, 0);
    f.file.params.maxNodes = 4096;

    // A zero reference, a zero or negative size fail; a refused blob does not.
    const auto tiles = f.file.tiles;
    for (auto [ref, size, want] : {std::tuple<u32, i32, i32>{0, -1, 0}, {5, 0, 0}, {5, -8, 0}}) {
        f.file.tiles = tiles;
        f.file.tiles[1].ref = ref ? ref : 0;
        f.file.tiles[1].size = size;
        if (size <= 0) f.file.tiles[1].blob.clear();
        Load(f.file.Bytes(), ok);
        EXPECT_EQ(ok, want) << ref << " " << size;
    }
    f.file.tiles = tiles;
    f.file.tiles[1].blob.assign(1048577, 0);
    Load(f.file.Bytes(), ok);
    EXPECT_EQ(ok, 0);
    f.file.tiles[1].blob.assign(1048576, 0);
    MeshPtr m = Load(f.file.Bytes(), ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(m->GetTileRefAt(1, 0), 0u);  // the zero blob itself was refused
    EXPECT_EQ(m->GetCollionFlag(0, 0, 0), 1u);

    // A header tile count of 0 or below reads no record (the bytes then misread as the rest and fail).
    f.file.tiles = {};
    f.file.tileCount = -3;
    m = Load(f.file.Bytes(), ok);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(m->GetTileRefAt(0, 0), 0u);
}

TEST_F(NavMeshFile, CountsThatCannotFitFail) {
    SFixture f;
    i32 ok = 1;
    // A file cut after its counts: the remaining counts read 0 and the load succeeds.
    std::vector<u8> whole = f.file.Bytes();
    f.file.cubes.clear();
    f.file.verts.clear();
    f.file.tris.clear();
    f.file.palette.clear();
    f.file.idNames.clear();
    std::vector<u8> cut = f.file.Bytes();
    cut.resize(cut.size() - 100 - 4 * 5);  // the parameter block and the last counts are gone
    MeshPtr m = Load(cut, ok);
    EXPECT_EQ(ok, 1);
    // Counts whose records cannot fit in what is left fail before anything is allocated.
    for (size_t field : {0, 1, 2}) {
        SFixture g;
        g.file.verts.clear();
        g.file.tris.clear();
        g.file.triFlags.clear();
        g.file.palette.clear();
        g.file.cubes.clear();
        std::vector<u8> b = g.file.Bytes();
        // V, T, P stand right after the cube count that follows the tiles.
        size_t at = 84 + 4;
        for (const auto& t : g.file.tiles) at += 8 + t.blob.size();
        at += 4 + 4 * field;
        const u32 huge = 0x40000000;
        std::memcpy(b.data() + at, &huge, 4);
        Load(b, ok);
        EXPECT_EQ(ok, 0) << field;
    }
    (void)whole;
}

TEST_F(NavMeshFile, BadCubesAreSkipped) {
    SFixture f;
    f.file.cubes = {f.Cube(0, {0}), f.Cube(1, {2}), f.Cube(2, {0}, 5), f.Cube(3, {1})};
    f.file.cubes[3][12] = 2;  // octant 0 starts past octant 1
    for (i32 version : {11, 8}) {
        f.file.version = version;
        i32 ok = 0;
        MeshPtr m = Load(f.file.Bytes(), ok);
        ASSERT_EQ(ok, 1);
        EXPECT_EQ(m->GetCollionFlag(0, 0, 0), 1u);
        EXPECT_EQ(m->GetCollionFlag(512, 0, 0), 0u);   // triangle 2 of 2
        EXPECT_EQ(m->GetCollionFlag(1024, 0, 0), 0u);  // palette entry 5 of 2
        EXPECT_EQ(m->GetCollionFlag(1536, 0, 0), 0u);  // octants out of order
    }
}

TEST_F(NavMeshFile, TileFileModeAndBuilder) {
    SFixture f;
    f.file.mode = 1;
    f.file.tiles.clear();
    f.file.cubes.clear();
    f.file.vertCount = 4;
    f.file.triCount = 2;
    f.file.paletteCount = 3;
    f.file.cellSize = 4096;
    f.file.tileCodes = {0, 1, 1 << 10};
    f.file.linkBlock = {1, 2, 3};
    i32 ok = 0;
    MeshPtr m = Load(f.file.Bytes(), ok);
    ASSERT_EQ(ok, 1);
    const SNMTileFiles& t = m->TileFiles();
    EXPECT_EQ(t.tileFileMode, 1u);
    EXPECT_EQ(t.cellSize, 4096u);
    ASSERT_EQ(t.list.size(), 3u);
    EXPECT_EQ(t.list[2].code, 1u << 10);
    EXPECT_EQ(t.list[2].loaded + t.list[2].status0 + t.list[2].status2, 0u);
    EXPECT_EQ(m->GetAccurateVertCount(), 4u);
    EXPECT_EQ(m->GetPaletteCount(), 3u);
    EXPECT_EQ(m->GetPalette()[2], 0u);

    SBuilder b;
    m = Load(f.file.Bytes(), ok, &b);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(b.params.agentHeight, 2.0f);
    EXPECT_EQ(b.params.agentMaxClimb, 5.0f);
    EXPECT_EQ(b.params.cellSize, 0.16f);  // restored to the builder's default
    EXPECT_EQ(b.params.tileSize, 128.0f);
    EXPECT_EQ(b.block, (std::vector<u8>{1, 2, 3}));
    EXPECT_EQ(b.version, 11u);
    EXPECT_EQ(m->TileFiles().buildParams.cellSize, 9.0f);  // the mesh keeps the file's block

    // Without a builder a trailing block is never read, however long it claims to be.
    std::vector<u8> bytes = f.file.Bytes();
    const u32 huge = 0x7FFFFFFF;
    std::memcpy(bytes.data() + bytes.size() - 7, &huge, 4);
    Load(bytes, ok);
    EXPECT_EQ(ok, 1);
    Load(bytes, ok, &b);
    EXPECT_EQ(ok, 0);
}

TEST_F(NavMeshFile, StagingBufferReadsTheSame) {
    SFixture f;
    const std::vector<u8> bytes = f.file.Bytes();
    const std::string p = Write("s.SNav", bytes);
    std::vector<u8> buffer(bytes.size());
    for (u32 len : {static_cast<u32>(bytes.size()), static_cast<u32>(bytes.size() - 1), 0u}) {
        MeshPtr m(new SNMNavMesh);
        ASSERT_EQ(m->Load(p.c_str(), len ? buffer.data() : nullptr, len, nullptr), 1) << len;
        EXPECT_EQ(m->GetTileRefAt(0, 0), f.file.tiles[0].ref);
        EXPECT_EQ(m->GetCollionFlag(1024, 0, 0), 1u);
        EXPECT_EQ(m->GetIdNames().at(1), "first");
    }
    MeshPtr m(new SNMNavMesh);
    EXPECT_EQ(m->Load(nullptr, buffer.data(), 10, nullptr), 0);
    const std::string empty = Write("e.SNav", {});
    EXPECT_EQ(m->Load(empty.c_str(), buffer.data(), 10, nullptr), 0);
}

TEST_F(NavMeshFile, TileFilesAddToALoadedMesh) {
    SFixture f;
    const navfile::SMainFile main = f.StreamedMain();
    const std::string mesh = Write("t.SNav", main.Bytes());

    MeshPtr fresh(new SNMNavMesh);
    EXPECT_EQ(fresh->LoadCube(mesh.c_str(), nullptr, 0), 0);
    EXPECT_EQ(fresh->LoadNavMesh(mesh.c_str(), nullptr, 0), 0);

    MeshPtr m(new SNMNavMesh);
    ASSERT_EQ(m->Load(mesh.c_str(), nullptr), 1);
    EXPECT_EQ(m->LoadCube(nullptr, nullptr, 0), 0);

    // A third record with reference 0 ends the list.
    std::vector<navfile::STile> tiles = f.file.tiles;
    tiles.push_back({0, {}, 0});
    tiles.push_back(f.file.tiles[0]);
    EXPECT_EQ(m->LoadNavMesh(Write("tnavmsh.SNav", navfile::MeshTileFile(f.file.params, tiles)).c_str(), nullptr, 0), 1);
    EXPECT_NE(m->GetTileRefAt(0, 0), 0u);
    EXPECT_NE(m->GetTileRefAt(1, 0), 0u);

    for (i32 version : {8, 9}) {
        SCOPED_TRACE(version);
        MeshPtr c(new SNMNavMesh);
        ASSERT_EQ(c->Load(mesh.c_str(), nullptr), 1);
        EXPECT_EQ(c->GetCollionFlag(0, 0, 0), 0u);
        navfile::SCubeTileFile cf;
        cf.version = version;
        cf.cubes = {f.Cube(0, {1}), f.Cube(1, {0})};
        cf.tris = {{1, {1, 3, 2}, 5}, {2, {0, 1, 2}, 6}, {0, {0, 1, 9}, 6}};  // 2 is beyond T, vertex 9 beyond V
        cf.verts = {{3, {100, 0, 100}}, {4, {1, 1, 1}}};
        cf.palette = {};
        const std::string one = Write("t000000.SNav", cf.Bytes(f.file.params));
        ASSERT_EQ(c->LoadCube(one.c_str(), nullptr, 0), 1);
        EXPECT_EQ(c->GetAccurateTriFlag(1), 5u);
        EXPECT_EQ(c->GetAccurateTriFlag(0), 0u);
        const float *a, *b, *d;
        ASSERT_EQ(c->GetAccurateTri(1, a, b, d), 1);
        EXPECT_EQ(b[0], 100.0f);
        // Palette count 0 leaves the zero palette: the cube stands but carries no flag yet.
        EXPECT_NE(c->GetCubeAt(0, 0, 0), nullptr);
        EXPECT_EQ(c->GetCollionFlag(0, 0, 0), 0u);
        cf.palette = {~u64{0}, 1, 2};
        cf.cubes.push_back(f.Cube(2, {1}, 2));
        const std::string two = Write("t000000.SNav", cf.Bytes(f.file.params));
        ASSERT_EQ(c->LoadCube(two.c_str(), nullptr, 0), 1);
        EXPECT_EQ(c->GetPaletteCount(), 3u);
        EXPECT_EQ(c->GetCollionFlag(0, 0, 0), 1u);
        EXPECT_EQ(c->GetCollionFlag(1024, 0, 32), 1u);  // pattern 2 is the brick at z 1
        EXPECT_EQ(c->GetCubeCount() >= 3, true);
        // Loading again adds no second cube at the same place.
        ASSERT_EQ(c->LoadCube(two.c_str(), nullptr, 0), 1);
        i32 standing = 0;
        for (i32 i = 0; i < c->GetMaxCubes(); ++i) standing += c->GetCube(static_cast<u32>(i))->brickData != nullptr;
        EXPECT_EQ(standing, 3);
    }
}

// A cube file whose palette cannot be allocated is refused and leaves the palette in use as it was.
TEST_F(NavMeshFile, ACubeFileWhosePaletteFindsNoMemoryKeepsTheOldPalette) {
    SFixture f;
    const navfile::SMainFile main = f.StreamedMain();
    MeshPtr c(new SNMNavMesh);
    ASSERT_EQ(c->Load(Write("p.SNav", main.Bytes()).c_str(), nullptr), 1);
    navfile::SCubeTileFile cf;
    cf.version = 9;
    cf.cubes = {f.Cube(0, {1})};
    cf.palette = {~u64{0}, 1, 2};
    ASSERT_EQ(c->LoadCube(Write("p000000.SNav", cf.Bytes(f.file.params)).c_str(), nullptr, 0), 1);
    ASSERT_EQ(c->GetPaletteCount(), 3u);
    ASSERT_EQ(c->GetCollionFlag(0, 0, 0), 1u);
    cf.palette.assign(77, 0);  // pattern 1 is empty here
    const std::string big = Write("p000000.SNav", cf.Bytes(f.file.params));
    g_failArraySize = 77 * sizeof(u64);
    EXPECT_EQ(c->LoadCube(big.c_str(), nullptr, 0), 0);
    g_failArraySize = 0;
    EXPECT_EQ(c->GetPaletteCount(), 3u);
    EXPECT_EQ(c->GetCollionFlag(0, 0, 0), 1u);
    // With memory the same file goes in.
    ASSERT_EQ(c->LoadCube(big.c_str(), nullptr, 0), 1);
    EXPECT_EQ(c->GetPaletteCount(), 77u);
    EXPECT_EQ(c->GetCollionFlag(0, 0, 0), 0u);
}

TEST(NavTileName, Decode) {
    i32 x = -1, y = -1, z = -1;
    EXPECT_EQ(SNavDeCodeTileName("010299", x, y, z), 1);
    EXPECT_EQ(x * 10000 + y * 100 + z, 10299);
    for (const char* bad : {"n01203", "01029", "0102999", "0a0203", ""}) EXPECT_EQ(SNavDeCodeTileName(bad, x, y, z), 0);
}

}  // namespace
