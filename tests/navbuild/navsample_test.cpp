// Saving the builder's navigation and path-table files and reading them back with the runtime's own loaders.
#include "navbuild/navsample.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "nav/navigation.h"
#include "nav/navpathtable.h"
#include "navbuild/navbuildlog.h"
#include "navbuild/naveditor.h"
#include "navbuild/navinputgeom.h"
#include "tests/nav/nav_cube_fixture.h"
#include "tests/nav/nav_fixture.h"
#include "tests/nav/nav_suite.h"

namespace fs = std::filesystem;

namespace {

// Runs the editor back end's saves into a temporary folder and reads the results back, comparing
// meshes field by field and files byte by byte. FillMesh gives a helper a small known mesh, the
// tests save it as one whole file, as an index with a folder of cell files, or as path tables, and
// a second mesh or helper loads the result. The source mesh stays alive as the reference, and
// ExpectSameCube and TilesWithData do the repeated comparisons. The runtime is initialised once
// for the suite, while the folder and the message log are new for each test.
class NavSample : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SNavInit(4096), 1); }
    static void TearDownTestSuite() { SNavUnInit(); }
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array,
        // and dir can be copied from it only after the call.
        char tmpl[] = "/tmp/navsample_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        SNBSetLog(&log);
    }
    void TearDown() override {
        // The log is a member of the fixture while the registered pointer outlives it, so the
        // pointer is cleared before the fixture is destroyed.
        SNBSetLog(nullptr);
        fs::remove_all(dir);
    }
    std::string P(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
    SNBLog log;
};

std::vector<u8> Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}

// Owns one mesh for a scope and gives it up through Release, also when an ASSERT leaves the test
// early. Do not copy it: both copies would release the same pointer.
struct MeshRef {
    SNMNavMesh* m = new SNMNavMesh;
    ~MeshRef() { m->Release(); }
    SNMNavMesh* operator->() const { return m; }
};

// 8 x 8 cells of 256 in 2 x 2 tiles at the origin; the map box reaches 8192 across so that cube cells far out
// have a place; cubes of 16 bricks of 32.
navfix::SGrid Grid() {
    navfix::SGrid g;
    g.cell = 256;
    // Four cells of 256 make a tile 1024 wide, so the 8 rows and columns below give 2 tiles a
    // side.
    g.cellsPerTile = 4;
    g.bvShift = 6;
    g.rows.assign(8, std::string(8, '.'));
    return g;
}

// Fills the back end's mesh: the grid's tiles, three accurate triangles, two id names, and solid cubes at the
// given cube positions, each listing the triangles given with it.
void FillMesh(SNavEditorHelper& h, const std::vector<std::pair<std::array<u16, 3>, std::vector<u32>>>& cubes) {
    // A failing ASSERT in this helper returns from the helper only; the calling test runs on with
    // a partly filled mesh.
    navfix::SGridBuilder b(Grid());
    SNMNavMeshParams p = b.Params();
    p.mapMax[0] = p.mapMax[2] = 8192;
    p.maxCubes = 16;
    // These five values must agree: 32 << 4 = 512, so a cube edge is 16 bricks, and 1 << 5 = 32 is
    // the brick size. Along x and z the box holds 8192 / 512 = 16 cubes, which leaves room for the
    // cube at z 12, starting at 6144.
    p.cubeEdge = 512;
    p.brickSize = 32;
    p.cubeShift = 4;
    p.brickShift = 5;
    SNMNavMesh& m = *h.GetNavMesh();
    ASSERT_EQ(m.Init(&p), 1);
    for (i32 ty = 0; ty < b.TilesY(); ++ty) {
        for (i32 tx = 0; tx < b.TilesX(); ++tx) {
            const std::vector<u8> blob = b.Blob(tx, ty);
            // SNM_TILE_FREE_DATA hands the buffer to the mesh, so the tile needs a heap copy of
            // its own; blob is gone at the end of this pass.
            u8* data = new u8[blob.size()];
            std::memcpy(data, blob.data(), blob.size());
            ASSERT_NE(m.AddTile(data, static_cast<i32>(blob.size()), SNM_TILE_FREE_DATA, 0), 0u);
        }
    }
    const float pts[5][3] = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, 0, 100}, {7000, 0, 6500}};
    const u32 tri[3][3] = {{0, 1, 2}, {1, 2, 4}, {0, 3, 4}};
    u32 idx[5];
    // Each point gets its index once, before any triangle is added, so triangles that share a
    // corner pass the same index for it.
    for (u32 v = 0; v < 5; ++v) idx[v] = m.GetVertIndex(pts[v]);
    for (u32 t = 0; t < 3; ++t) {
        u32 a = idx[tri[t][0]], bb = idx[tri[t][1]], c = idx[tri[t][2]];
        // The flags are 0x100000, 0x200000 and 0x300000, all different, so triangles that come
        // back in another order show up in the flag comparisons.
        m.AddTriangles(pts[tri[t][0]], pts[tri[t][1]], pts[tri[t][2]], 0x100000u * (t + 1), a, bb, c);
    }
    m.SetIdName(3, "rock");
    m.SetIdName(1, "tree");
    // One palette serves the cubes of the whole call. It grows as their layers are made, so it
    // goes to the mesh only after the last cube.
    std::vector<u64> palette;
    for (const auto& [at, list] : cubes) {
        std::map<u32, u32> bricks;
        // The key packs three brick coordinates of 4 bits each: k = 5 gives 0x555, the brick (5,
        // 5, 5). The value is a single bit chosen by the cube's x, so cube x 2 stores 4 and cube x
        // 3 stores 1.
        for (u32 k = 0; k < 16; ++k) bricks[(k << 8) | (k << 4) | k] = 1u << (at[0] % 3);
        const std::vector<navcube::SLayer> layers = navcube::LayersOf(bricks, palette, navcube::DIRECT);
        const std::vector<u8> rec = navcube::CubeRecord(at[0], at[1], at[2], navcube::EncodeBrickData(layers),
                                                        static_cast<u16>(layers.size()), list);
        u32 used = 0;
        ASSERT_EQ(m.ReadCube(rec.data(), static_cast<u32>(rec.size()), used), 1);
    }
    if (!palette.empty()) m.SetPalette(palette.data(), static_cast<u32>(palette.size()));
}

i32 TilesWithData(const SNMNavMesh* m) {
    i32 n = 0;
    // A slot without a tile has a null header, and the && then skips the size test. Each slot adds
    // 0 or 1.
    for (i32 i = 0; i < m->GetMaxTiles(); ++i) n += m->GetTile(i)->header && m->GetTile(i)->dataSize > 0;
    return n;
}

// Every brick on the diagonal of the cube at (x, y, z) reads the same in both meshes.
void ExpectSameCube(const SNMNavMesh* a, const SNMNavMesh* b, u16 x, u16 y, u16 z) {
    const SNMNavMeshCube* ca = a->GetCubeAt(x, y, z);
    const SNMNavMeshCube* cb = b->GetCubeAt(x, y, z);
    ASSERT_NE(ca, nullptr);
    ASSERT_NE(cb, nullptr);
    EXPECT_EQ(cb->triListSize, ca->triListSize);
    for (u32 k = 0; k < 16; ++k) {
        EXPECT_EQ(cb->GetBrickFlag(k, k, k, *b), ca->GetBrickFlag(k, k, k, *a)) << k;
        // Equality alone would also hold for two empty cubes, so the loaded flag must be nonzero
        // as well.
        EXPECT_NE(cb->GetBrickFlag(k, k, k, *b), 0u);
    }
    for (u32 r = 0; r < ca->GetTriangleRefCount(); ++r) EXPECT_EQ(cb->GetTriangleRef(r), ca->GetTriangleRef(r));
}

TEST_F(NavSample, WholeFileLoadsBackWithTheRuntimeLoader) {
    SNavEditorHelper h;
    h.Init();
    FillMesh(h, {{{0, 0, 0}, {0}}, {{2, 1, 3}, {1, 2}}});
    h.GetPar()->agentHeight = 2.5f;
    h.GetPar()->cellSize = 0.25f;  // the loader puts this one back to its default
    h.GetPar()->extra2 = 42;
    const float a[3] = {100, 0, 100}, b[3] = {300, 0, 100};
    // The link gives the saved geometry something to carry; its count is checked after the load.
    h.CreatOffMeshLink(a, b, 2, 3, 0);
    std::vector<u32> ids;
    const std::string path = P("whole.SNav");
    ASSERT_EQ(h.SaveAll(path.c_str(), ids, 0), 1);
    EXPECT_TRUE(ids.empty());

    const std::vector<u8> file = Bytes(path);
    // 84 is the 12 bytes ahead of the mesh parameters plus their 72. The size must be checked
    // first, as the comparisons below read that far.
    ASSERT_GE(file.size(), 84u);
    EXPECT_EQ(std::memcmp(file.data(), "TESM", 4), 0);
    EXPECT_EQ(std::memcmp(file.data() + 12, h.GetNavMesh()->GetParams(), 72), 0);

    // There is no Init here, so the input geometry checked below comes from the load itself.
    SNavEditorHelper back;
    MeshRef m;
    ASSERT_EQ(m->Load(path.c_str(), &back), 1);
    const SNMNavMesh* src = h.GetNavMesh();
    EXPECT_EQ(TilesWithData(m.m), 4);
    EXPECT_EQ(m->GetAccurateTriCount(), src->GetAccurateTriCount());
    EXPECT_EQ(m->GetAccurateVertCount(), src->GetAccurateVertCount());
    EXPECT_EQ(m->GetIdNames(), src->GetIdNames());
    ExpectSameCube(src, m.m, 0, 0, 0);
    ExpectSameCube(src, m.m, 2, 1, 3);
    for (u32 t = 0; t < src->GetAccurateTriCount(); ++t) EXPECT_EQ(m->GetAccurateTriFlag(t), src->GetAccurateTriFlag(t));
    // The record comes back with the seven build fields at their defaults, the others as saved.
    SNavMeshParameter want = *h.GetPar();
    want.Reset();
    EXPECT_EQ(std::memcmp(back.GetPar(), &want, sizeof want), 0);
    // The record comparison would still pass if Reset also cleared this field on the expected
    // side, so the saved value is checked by itself.
    EXPECT_EQ(back.GetPar()->agentHeight, 2.5f);
    ASSERT_NE(back.GetInputGeom(), nullptr);
    EXPECT_EQ(back.GetInputGeom()->m_offMeshConCount, 1);

    // The same through the back end's own load, into a new mesh.
    SNavEditorHelper editor;
    editor.Init();
    ASSERT_EQ(editor.LoadAll(path.c_str()), 1);
    EXPECT_EQ(TilesWithData(editor.GetNavMesh()), 4);
    // A failed load does not keep the four tiles loaded just before: the helper is left with a
    // mesh that exists but is not initialised.
    EXPECT_EQ(editor.LoadAll(P("missing.SNav").c_str()), 0);
    ASSERT_NE(editor.GetNavMesh(), nullptr);
    EXPECT_EQ(editor.GetNavMesh()->IsInit(), 0);
}

TEST_F(NavSample, WholeFileEndsWithTheRecordOrTheBlock) {
    SNavEditorHelper h;
    h.Init();
    FillMesh(h, {});
    std::vector<u32> ids;
    ASSERT_EQ(h.SaveAll(P("g.SNav").c_str(), ids, 0), 1);
    const std::vector<u8> withGeom = Bytes(P("g.SNav"));
    u8* block = nullptr;
    u32 size = 0;
    // Makes the block a second time, to compare it with the end of the file. The caller owns the
    // buffer and frees it with delete[].
    ASSERT_EQ(h.CreatLinkAndVolumeDate(block, size), 1);
    // 104 is the 100-byte parameter record plus the 4-byte length stored ahead of the block; the
    // check keeps the offsets counted from the end inside the buffer.
    ASSERT_GE(withGeom.size(), 104u + size);
    u32 stored = 0;
    std::memcpy(&stored, withGeom.data() + withGeom.size() - size - 4, 4);
    EXPECT_EQ(stored, size);
    EXPECT_EQ(std::memcmp(withGeom.data() + withGeom.size() - size, block, size), 0);
    delete[] block;

    // A block that cannot be made (more connections than it holds) is left out: the record ends the file.
    const float a[3] = {0, 0, 0};
    for (int i = 0; i < 1024; ++i) h.CreatOffMeshLink(a, a, 0, 0, 0);
    ASSERT_EQ(h.SaveAll(P("r.SNav").c_str(), ids, 0), 1);
    const std::vector<u8> bare = Bytes(P("r.SNav"));
    ASSERT_GE(bare.size(), 100u);
    EXPECT_EQ(std::memcmp(bare.data() + bare.size() - 100, h.GetPar(), 100), 0);
    // The length goes away together with the block, so no zero length is left behind the record.
    EXPECT_EQ(bare.size(), withGeom.size() - size - 4);
}

TEST_F(NavSample, CellCodes) {
    // Each coordinate takes two digits, padded with a zero: 3, 0, 12 become 03, 00, 12. That makes
    // 99 the largest value that has a name.
    EXPECT_EQ(ECodeTileName(3, 0, 12), "030012");
    EXPECT_EQ(ECodeTileName(99, 99, 99), "999999");
    EXPECT_EQ(ECodeTileName(100, 0, 0), "Error");
    EXPECT_EQ(ECodeTileName(0, 0, 100), "Error");
    // Starting from 9 shows that the decoder really writes the 0 for j.
    u32 i = 9, j = 9, k = 9;
    EXPECT_EQ(DeCodeTileName("030012", i, j, k), 1);
    EXPECT_EQ(i, 3u);
    EXPECT_EQ(j, 0u);
    EXPECT_EQ(k, 12u);
    // One digit short, one too many, nothing at all, and a letter among the digits.
    for (const char* bad : {"03001", "0300120", "", "03a012"}) EXPECT_EQ(DeCodeTileName(bad, i, j, k), 0) << bad;
}

TEST_F(NavSample, TileFileSetLoadsBackFileByFile) {
    SNavEditorHelper h;
    h.Init();
    // Cube (3, 0, 12) has its centre in cell (3, 0, 12) of cells one cube wide; cube (0, 0, 0) in the first.
    FillMesh(h, {{{3, 0, 12}, {1, 2}}, {{0, 0, 0}, {0}}});
    h.SetTileFileSize(512);
    EXPECT_EQ(h.GetTileFileSize(), 512u);
    // Neither d nor d/m exists yet, so the save has to create both. The folder takes the index
    // file's name without its extension.
    const std::string index = P("d/m.SNav");
    ASSERT_EQ(h.SaveToTileFile(index.c_str()), 1);
    const std::vector<std::string> files = {index, P("d/m/mnavmsh.SNav"), P("d/m/m000000.SNav"),
                                            P("d/m/m030012.SNav")};
    for (const std::string& f : files) EXPECT_TRUE(fs::exists(f)) << f;
    // The navigation file and two cell files; cells without a cube get no file.
    EXPECT_EQ(std::distance(fs::directory_iterator(P("d/m")), fs::directory_iterator()), 3);
    std::string indexPath = index;
    std::vector<std::string> names;
    h.GetTilePathes(indexPath, names);
    // The index comes first, then the navigation file, then the cells. The far cube was added
    // before cube (0, 0, 0), yet its file is listed after it.
    EXPECT_EQ(names, files);

    // Only the first cell's file carries the palette.
    const u32 palette = h.GetNavMesh()->GetPaletteCount();
    ASSERT_GT(palette, 0u);
    // Finds the palette count by stepping over what precedes it: 84 bytes, 4 more, then two
    // arrays, each with its count in front, of 20-byte and 16-byte entries. With counts of 5 and 3
    // the offset goes 88, 192, 244. A read past the end gives 0, and size_t keeps a large count
    // from wrapping in 32 bits.
    auto paletteField = [](const std::vector<u8>& f) {
        auto rd = [&f](size_t at) {
            u32 v = 0;
            if (at + 4 <= f.size()) std::memcpy(&v, f.data() + at, 4);
            return v;
        };
        size_t at = 84 + 4;
        at += 4 + 20 * size_t{rd(at)};
        at += 4 + 16 * size_t{rd(at)};
        return rd(at);
    };
    EXPECT_EQ(paletteField(Bytes(files[2])), palette);
    EXPECT_EQ(paletteField(Bytes(files[3])), 0u);

    const SNMNavMesh* src = h.GetNavMesh();
    MeshRef m;
    // Loading the index fills only the list of cell files here; tiles and cubes follow from the
    // separate calls below. The palette arrives with files[2], since files[3] carries none.
    ASSERT_EQ(m->Load(index.c_str(), nullptr), 1);
    EXPECT_EQ(m->TileFiles().tileFileMode, 1u);
    ASSERT_EQ(m->TileFiles().list.size(), 2u);
    EXPECT_EQ(m->TileFiles().list[0].code, 0u);
    EXPECT_EQ(m->TileFiles().list[1].code, SNavCellId(3, 0, 12));
    ASSERT_EQ(m->LoadNavMesh(files[1].c_str(), nullptr, 0), 1);
    EXPECT_EQ(TilesWithData(m.m), 4);
    ASSERT_EQ(m->LoadCube(files[2].c_str(), nullptr, 0), 1);
    ASSERT_EQ(m->LoadCube(files[3].c_str(), nullptr, 0), 1);
    ExpectSameCube(src, m.m, 3, 0, 12);
    ExpectSameCube(src, m.m, 0, 0, 0);
    // Triangle 0 belongs to the first cell's cube and 1 and 2 to the far one, so this needs both
    // cell files and shows that triangles keep their numbers across the split.
    for (u32 t = 0; t < 3; ++t) {
        const float *a, *b, *c, *x, *y, *z;
        ASSERT_EQ(m->GetAccurateTri(t, a, b, c), 1);
        ASSERT_EQ(src->GetAccurateTri(t, x, y, z), 1);
        EXPECT_EQ(std::memcmp(a, x, 12), 0);
        EXPECT_EQ(std::memcmp(c, z, 12), 0);
        EXPECT_EQ(m->GetAccurateTriFlag(t), src->GetAccurateTriFlag(t));
    }

    // The back end loads each file by its name.
    SNavEditorHelper e;
    e.Init();
    ASSERT_EQ(e.LoadAll(index.c_str()), 1);
    EXPECT_EQ(e.LoadTileTileNav(files[1].c_str()), 1);
    EXPECT_EQ(e.LoadTileTileNav(files[2].c_str()), 1);
    EXPECT_NE(e.GetNavMesh()->GetCubeAt(0, 0, 0), nullptr);
    EXPECT_EQ(TilesWithData(e.GetNavMesh()), 4);
}

TEST_F(NavSample, TileFileSetRefusals) {
    SNavEditorHelper h;
    h.Init();
    FillMesh(h, {{{1, 0, 1}, {}}});
    const fs::path cwd = fs::current_path();
    // The working directory belongs to the whole process. Use only EXPECT until it is set back at
    // the end: an ASSERT would return with the process still inside the folder that TearDown
    // removes.
    fs::current_path(dir);
    // Two refused names: one without a folder, and one whose only dot is in the folder part.
    // Neither may leave anything on disk.
    EXPECT_EQ(h.SaveToTileFile("map.SNav"), 0);
    EXPECT_EQ(h.SaveToTileFile("dir.old/map"), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 0);
    std::string bad = "dir.old/map";
    std::vector<std::string> names;
    h.GetTilePathes(bad, names);
    EXPECT_TRUE(names.empty());

    // Cells of 64 units make a grid of 128 cells across: more than a two-digit code names.
    h.SetTileFileSize(64);
    // Messages add up over the test, so only the difference counts: this refusal logs exactly one.
    const i32 before = log.m_messageCount;
    EXPECT_EQ(h.SaveToTileFile("d/m.SNav"), 0);
    // The grid is refused before any folder is made.
    EXPECT_FALSE(fs::exists("d"));
    EXPECT_EQ(log.m_messageCount, before + 1);

    // A tile file size of 0: the index alone.
    h.SetTileFileSize(0);
    EXPECT_EQ(h.SaveToTileFile("d/m.SNav"), 1);
    EXPECT_TRUE(fs::exists("d/m.SNav"));
    EXPECT_FALSE(fs::exists("d/m"));
    fs::current_path(cwd);
}

// A save that falls short over an existing file or tile-file set leaves every old file as it was and no
// temporary behind; the same save without the limit then replaces them.
TEST_F(NavSample, ShortWriteFailsTheSave) {
    SNavEditorHelper h;
    h.Init();
    FillMesh(h, {{{0, 0, 0}, {0}}});
    std::vector<u32> ids;
    ASSERT_EQ(h.SaveAll(P("full.SNav").c_str(), ids, 0), 1);
    ASSERT_EQ(h.SaveToTileFile(P("set/m.SNav").c_str()), 1);
    // The file must be larger than the limit set below, or the limited save would succeed and
    // prove nothing.
    ASSERT_GT(Bytes(P("full.SNav")).size(), 1000u);
    std::string setPath = P("set/m.SNav");
    std::vector<std::string> setFiles;
    h.GetTilePathes(setPath, setFiles);
    ASSERT_EQ(setFiles.size(), 3u);
    std::map<std::string, std::vector<u8>> before;
    for (const std::string& f : setFiles) before[f] = Bytes(f);
    before[P("full.SNav")] = Bytes(P("full.SNav"));
    ASSERT_LT(before[setFiles[0]].size(), 1000u);  // the index alone would fit under the limit

    // Changed parameters change the whole file and the index.
    h.GetPar()->agentHeight += 1;
    // Files that cannot grow past 1000 bytes.
    struct sigaction ignore = {}, old = {};
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, and the save can report it.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old), 0);
    rlimit was = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit small = was;
    // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary process may
    // raise the soft one again afterwards.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The results are kept and checked only after the limit and the signal action are restored,
    // since both hold for the whole process and an ASSERT in between would return with them still
    // in force.
    const i32 whole = h.SaveAll(P("full.SNav").c_str(), ids, 0);
    const i32 set = h.SaveToTileFile(P("set/m.SNav").c_str());
    setrlimit(RLIMIT_FSIZE, &was);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(whole, 0);
    EXPECT_EQ(set, 0);
    EXPECT_GE(log.m_messageCount, 2);
    for (const auto& [f, bytes] : before) EXPECT_EQ(Bytes(f), bytes) << f;
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) files.push_back(e.path().string());
    // The iterator also yields folders: four old files plus set and set/m make 6, so a leftover
    // temporary would raise the count.
    EXPECT_EQ(files.size(), before.size() + 2) << "only the old files and the set's two folders";

    ASSERT_EQ(h.SaveAll(P("full.SNav").c_str(), ids, 0), 1);
    ASSERT_EQ(h.SaveToTileFile(P("set/m.SNav").c_str()), 1);
    EXPECT_NE(Bytes(P("full.SNav")), before[P("full.SNav")]);
    EXPECT_NE(Bytes(setFiles[0]), before[setFiles[0]]);
    // The navigation file does not depend on the changed agent height, so it is rewritten with the
    // same bytes.
    EXPECT_EQ(Bytes(setFiles[1]), before[setFiles[1]]);
}

TEST_F(NavSample, PathTablesSaveAndLoadBack) {
    navfix::SGridBuilder b(navfix::Open4());
    SNavEditorHelper h;
    EXPECT_EQ(h.BuildFindPathTable(), 0);  // no geometry, no mesh
    h.Init();
    SNMNavMesh& m = *h.GetNavMesh();
    const SNMNavMeshParams p = b.Params();
    ASSERT_EQ(m.Init(&p), 1);
    for (i32 ty = 0; ty < 2; ++ty) {
        for (i32 tx = 0; tx < 2; ++tx) {
            const std::vector<u8> blob = b.Blob(tx, ty);
            u8* data = new u8[blob.size()];
            std::memcpy(data, blob.data(), blob.size());
            ASSERT_NE(m.AddTile(data, static_cast<i32>(blob.size()), SNM_TILE_FREE_DATA, 0), 0u);
        }
    }
    const float v[] = {0, 0, 0, 0, 0, 256, 256, 0, 256};
    const u32 t[] = {0, 1, 2};
    // One triangle is enough to give the helper the geometry that building path tables requires
    // besides the mesh.
    ASSERT_EQ(h.AddVertex(v, 3, t, 1), 1);
    // Editor points are integer units here (the scale is 100).
    const float c00[3] = {32, 0, 32}, c33[3] = {224, 0, 224};
    h.AddFindPathPoint(c33, 5);
    h.AddFindPathPoint(c00, 2);
    h.AddFindPathPoint(c00, 0);
    ASSERT_EQ(h.BuildFindPathTable(), 1);
    // The points came in with types 5, 2 and 0, yet layer 0 has mask 2 and layer 1 mask 5. Type 0
    // takes no layer, so layer 2 stays 0.
    EXPECT_EQ(m.GetLayerMask(0), 2u);
    EXPECT_EQ(m.GetLayerMask(1), 5u);
    EXPECT_EQ(m.GetLayerMask(2), 0u);
    const std::string path = P("m.SPath");
    ASSERT_EQ(h.SaveFindPathTable(path.c_str()), 1);

    // A separate mesh with the same tiles but no path tables, so what it holds after the load
    // comes from the file.
    navfix::MeshPtr back{b.Build()};
    ASSERT_NE(back.m, nullptr);
    ASSERT_EQ(back->LoadFindPath(path.c_str()), 1);
    for (i32 l = 0; l < 2; ++l) {
        EXPECT_EQ(back->GetLayerMask(l), m.GetLayerMask(l));
        for (i32 s = 0; s < 4; ++s) {
            const STilePathTable* a = m.GetPathTable(l, s);
            const STilePathTable* z = back->GetPathTable(l, s);
            ASSERT_NE(z, nullptr);
            // The counts are asserted before the arrays are compared, because the source's counts
            // set how many bytes are read from both sides.
            ASSERT_EQ(z->pairIndexCount, a->pairIndexCount);
            ASSERT_EQ(z->pointCount, a->pointCount);
            // With no points the array comparisons are skipped, so memcmp is never given the
            // arrays of an empty table.
            if (a->pointCount) {
                EXPECT_EQ(std::memcmp(z->pairIndex, a->pairIndex, 4 * a->pairIndexCount), 0);
                EXPECT_EQ(std::memcmp(z->points, a->points, 12 * a->pointCount), 0);
            }
            for (i32 n = 0; n < STILE_PATH_NEIGHBOURS; ++n) {
                ASSERT_EQ(z->neighbours[n].pairCount, a->neighbours[n].pairCount);
                ASSERT_EQ(z->neighbours[n].crossingCount, a->neighbours[n].crossingCount);
                if (a->neighbours[n].crossingCount) {
                    EXPECT_EQ(std::memcmp(z->neighbours[n].crossings, a->neighbours[n].crossings,
                                          24 * a->neighbours[n].crossingCount), 0);
                }
            }
        }
    }
    // Were the tables empty, the comparisons above would be skipped and prove nothing; this shows
    // there was data to compare.
    EXPECT_GT(m.GetPathTable(0, 0)->pointCount, 0u);
    EXPECT_EQ(h.LoadNavPathTable(path.c_str()), 1);

    // Type 1 first: a layer the file does not count, and so no records.
    h.RemoveFindPathPoint(c33);
    h.AddFindPathPoint(c33, 1);
    // The tables must be built again after the points change; the masks and the save follow the
    // last build.
    ASSERT_EQ(h.BuildFindPathTable(), 1);
    EXPECT_EQ(m.GetLayerMask(0), 1u);
    ASSERT_EQ(h.SaveFindPathTable(path.c_str()), 1);
    // 128 bytes in all. The path is the one saved to before, so none of the longer earlier content
    // may remain.
    EXPECT_EQ(Bytes(path).size(), 84u + 4 + 40);
}

}  // namespace
