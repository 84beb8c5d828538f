// The navigation facade: creation and sharing of meshes by base name, names, frames and the tile-file status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "nav/map_geometry.h"
#include "nav/nav_geometry_set.h"
#include "nav/navigation_imp.h"
#include "nav/navnode.h"
#include "tests/nav/nav_file_writer.h"
#include "tests/support/test_support.h"

namespace {

// The iterator range keeps zero bytes, which a C string constructor would stop at, so binary files
// reach WriteFile whole.
std::string Str(const std::vector<u8>& b) { return std::string(b.begin(), b.end()); }

// Builds a 4096 by 2048 map with one wall over x 2048 to 2560 and y 512 to 1536, 4 bricks high.
// Both the main file bytes (nav) and the path file bytes (path) come back, and tests damage copies
// of them.
navfile::SSampleFiles Sample() {
    navfile::SSampleMap s;
    s.sizeX = 4096;
    s.sizeY = 2048;
    s.walls.push_back({2048, 512, 2560, 1536, 4});
    return navfile::SampleFiles(s);
}

// Each test runs between SNavInit and SNavUnInit. Meshes are entered by base name in a registry
// outside the navigation objects, so a test has to release every navigation it creates before
// SGetNavMeshCount can fall back to 0.
class NavCreate : public ::testing::Test {
protected:
    orvtest::TempDir dir;
    void SetUp() override { ASSERT_EQ(SNavInit(1000), 1); }
    void TearDown() override { SNavUnInit(); }
    // Parent directories are made first because names such as "a/town.SNav" carry one. The
    // returned full path is what SCreateNavigation opens.
    std::string Write(const std::string& name, const std::vector<u8>& b) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        EXPECT_TRUE(orvtest::WriteFile(dir.file(name), Str(b)));
        return dir.file(name);
    }
};

TEST_F(NavCreate, MeshesAreSharedByBaseName) {
    const navfile::SSampleFiles f = Sample();
    const std::string nav = Write("a/town.SNav", f.nav), path = Write("a/town.SPath", f.path);
    INavigation* one = SCreateNavigation(nav.c_str(), 1, path.c_str());
    ASSERT_NE(one, nullptr);
    SNMNavMesh* mesh = static_cast<SNavigation*>(one)->GetNavMesh();
    // The mesh counts the navigations that use it, one here and two after the second creation.
    // That count is separate from the reference each navigation object has of its own.
    EXPECT_EQ(mesh->GetRef(), 1);
    EXPECT_EQ(static_cast<SNavigation*>(one)->GetName(), "town");
    // Another directory, a file that does not even exist: the mesh of the base name is shared unread.
    INavigation* two = SCreateNavigation(dir.file("b/town.SNav").c_str(), 1, dir.file("b/town.SPath").c_str());
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(static_cast<SNavigation*>(two)->GetNavMesh(), mesh);
    EXPECT_EQ(mesh->GetRef(), 2);
    EXPECT_EQ(SGetNavMeshCount(), 1u);
    SNavigation* s = static_cast<SNavigation*>(two);
    // The search and brick pools belong to the navigation, not to the shared mesh. Both have four
    // nodes per hash slot: 16384 / 4096 and 256 / 64. Each queue is as large as its pool.
    EXPECT_EQ(s->GetSearchPool()->GetMaxNodes(), 16384);
    EXPECT_EQ(s->GetSearchPool()->GetHashSize(), 4096);
    EXPECT_EQ(s->GetSearchQueue()->GetCapacity(), 16384);
    EXPECT_EQ(s->GetBrickPool()->GetMaxNodes(), 256);
    EXPECT_EQ(s->GetBrickPool()->GetHashSize(), 64);
    EXPECT_EQ(s->GetBrickQueue()->GetCapacity(), 256);
    EXPECT_EQ(s->GetProbeShape().category, 0xFFFFFFFFu);
    EXPECT_EQ(s->GetProbeShape().tableId, -1);
    // Release returns the navigation's own count, which drops to 0, while the mesh goes from 2 to
    // 1. The mesh pointer may still be read afterwards only because the second navigation holds
    // it.
    EXPECT_EQ(one->Release(), 0);
    EXPECT_EQ(SGetNavMeshCount(), 1u);
    EXPECT_EQ(mesh->GetRef(), 1);
    EXPECT_EQ(two->Release(), 0);
    EXPECT_EQ(SGetNavMeshCount(), 0u);

    // Not loaded: an empty mesh for tile loading, entered under its name all the same.
    INavigation* empty = SCreateNavigation(dir.file("c/void.SNav").c_str(), 0, nullptr);
    ASSERT_NE(empty, nullptr);
    SLogicVectorBase size;
    EXPECT_EQ(empty->GetMapSize(size), 0);
    EXPECT_EQ(empty->IsValid(), 0);
    EXPECT_EQ(SGetNavMeshCount(), 1u);
    empty->Release();
    EXPECT_EQ(SGetNavMeshCount(), 0u);
}

TEST_F(NavCreate, FailedLoadsYieldNull) {
    // Every damaged file below gets a base name of its own. With a name that was already
    // registered, the existing mesh would be shared and the bad bytes never read.
    navfile::SSampleFiles f = Sample();
    const std::string path = Write("p.SPath", f.path);
    std::vector<u8> bad = f.nav;
    bad[0] = 'X';
    EXPECT_EQ(SCreateNavigation(Write("m1.SNav", bad).c_str(), 1, nullptr), nullptr);
    bad = f.nav;
    // The byte at offset 4 decides acceptance here: 12 is refused, while the same file with 11
    // loads further down.
    bad[4] = 12;
    EXPECT_EQ(SCreateNavigation(Write("m2.SNav", bad).c_str(), 1, nullptr), nullptr);
    // A path file that is named but missing fails the whole creation, although passing null for it
    // is allowed.
    EXPECT_EQ(SCreateNavigation(Write("m3.SNav", f.nav).c_str(), 1, dir.file("none.SPath").c_str()), nullptr);
    // Without a dot no base name can be split off, so there is nothing to enter the mesh under.
    EXPECT_EQ(SCreateNavigation("nodot", 1, nullptr), nullptr);
    // A failed creation must also take its mesh out of the registry, or a later request for that
    // name would share a broken one.
    EXPECT_EQ(SGetNavMeshCount(), 0u);
    bad = f.nav;
    bad[4] = 11;
    INavigation* ok = SCreateNavigation(Write("m4.SNav", bad).c_str(), 1, path.c_str());
    ASSERT_NE(ok, nullptr);
    ok->Release();

    // The geometry set names each file that failed in the start-up log.
    static std::string log;
    // The hook lambdas capture nothing, so the log and the names have to be static. A static keeps
    // its text when the test is repeated in one process, hence the clear.
    log.clear();
    static const char* names[2] = {"broken", "good"};
    SNavWorldHooks hooks;
    hooks.templateRows = [](i32& rows) {
        rows = 2;
        return 1;
    };
    // Rows count from 0 but geometry ids from 1: row 0, "broken", is GetGeometry(1) and row 1,
    // "good", is GetGeometry(2).
    hooks.templateRow = [](i32 row, SNavMapTemplateRow& out) {
        out.resName = names[row];
        return 1;
    };
    hooks.startupLog = [](const char* text) { log += text; };
    // Only the first 40 bytes are written, so the file exists and opens but cannot load.
    Write("map/broken.SNav", std::vector<u8>(f.nav.begin(), f.nav.begin() + 40));
    Write("map/good.SNav", f.nav);
    Write("map/good.SPath", f.path);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // The set opens its files as "./map/<name>.SNav", relative to the working directory, so the
    // test has to move into the temporary one and back again.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    SSetNavWorldHooks(&hooks);
    {
        // The inner scope destroys the set, and with it the good mesh, before the hooks are taken
        // away and the mesh count is checked.
        SNavGeometrySet set;
        // One row that fails does not fail Init; it leaves a null geometry and a line in the log.
        EXPECT_EQ(set.Init(), 1u);
        EXPECT_EQ(set.GetGeometry(1), nullptr);
        ASSERT_NE(set.GetGeometry(2), nullptr);
        EXPECT_EQ(set.GetGeometry(2)->IsValid(), 1);
    }
    SSetNavWorldHooks(nullptr);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_EQ(log, "./map/broken.SNav Load failed\n");
    EXPECT_EQ(SGetNavMeshCount(), 0u);
}

TEST(NavNames, SplitAndRound) {
    char p[256], b[256], s[256];
    // The last six characters of the base name become the suffix and the rest the prefix:
    // "town01203" has nine, giving "tow" and "n01203". A name of exactly six characters, as below,
    // leaves both empty.
    ASSERT_EQ(SExtratNavName("./map/town01203.SNav", p, b, s), 1);
    EXPECT_STREQ(b, "town01203");
    EXPECT_STREQ(p, "tow");
    EXPECT_STREQ(s, "n01203");
    ASSERT_EQ(SExtratNavName("six666.SNav", p, b, s), 1);
    EXPECT_STREQ(b, "six666");
    EXPECT_STREQ(p, "");
    EXPECT_STREQ(s, "");
    // In "dir/x.y/file" the only dot is in a directory name, so it does not count as the start of
    // an extension.
    for (const char* bad : {"dir/x.y/file", "nodot", ""}) EXPECT_EQ(SExtratNavName(bad, p, b, s), 0) << bad;
    EXPECT_EQ(SExtratNavName(nullptr, p, b, s), 0);
    // 256 letters plus the terminator need 257 bytes, one more than the output buffers hold.
    const std::string longName = "./" + std::string(256, 'a') + ".SNav";
    EXPECT_EQ(SExtratNavName(longName.c_str(), p, b, s), 0);

    // Halves round away from zero on both sides, and a value beyond the i32 range is clamped to
    // its end.
    EXPECT_EQ(SNavFToI(-2.5f), -3);
    EXPECT_EQ(SNavFToI(2.5f), 3);
    EXPECT_EQ(SNavFToI(-2.4f), -2);
    EXPECT_EQ(SNavFToI(1e20f), INT32_MAX);
    EXPECT_EQ(SNavIToF(7), 7.0f);
}

// Graphic coordinates are x, height, depth; logic ones are x, depth, height, with the origin at
// the map's minimum x and height and its maximum depth. Logic y therefore grows as graphic z
// falls. A minimum x of 0 and one of -1000 show how rounding differs below zero.
TEST_F(NavCreate, FramesCrossExactly) {
    navfile::SSampleMap s;
    s.sizeX = 4096;
    s.sizeY = 2048;
    const navfix::SGridBuilder g(navfile::SampleGrid(s));
    for (i32 minX : {0, -1000}) {
        SCOPED_TRACE(minX);
        navfile::SMainFile f;
        f.params = navfile::SampleParams(s, g);
        f.params.mapMin[0] = minX;
        f.params.mapMin[1] = 100;
        f.params.mapMin[2] = 200;
        f.params.mapMax[2] = 2248;
        f.params.maxCubes = 0;
        const std::string name = "f" + std::to_string(-minX) + ".SNav";
        INavigation* n = SCreateNavigation(Write(name, f.Bytes()).c_str(), 1, nullptr);
        ASSERT_NE(n, nullptr);
        SLogicVectorBase size, mn, mx;
        ASSERT_EQ(n->GetMapSize(size), 1);
        // The graphic height and depth trade places: depth is 2248 - 200 = 2048 and height 2048 -
        // 100 = 1948. GetMapBox below stays in graphic order.
        EXPECT_EQ(size, SLogicVectorBase(4096 - minX, 2048, 2048 - 100));
        ASSERT_EQ(n->GetMapBox(mn, mx), 1);
        EXPECT_EQ(mn, SLogicVectorBase(minX, 100, 200));
        i32 cube = 0, brick = 0;
        n->GetCubeAndBrickSize(cube, brick);
        // Folds both sizes into one check: 16 * 100 + 32.
        EXPECT_EQ(cube * 100 + brick, 1632);
        SLogicVectorBase l;
        const float corner[3] = {static_cast<float>(minX), 100.0f, 2248.0f};
        ASSERT_EQ(n->TransGraphicToLogic(l, corner), 1);
        // Half up, truncated toward zero: below zero the corner itself lands one unit in.
        EXPECT_EQ(l, SLogicVectorBase(minX == 0 ? 0 : 1, 0, 0));
        // Rounding happens before the minimum is subtracted. For minimum 0, 10.4 + 0.5 truncates
        // to 10; for -1000, -989.6 + 0.5 = -989.1 truncates to -989, which is 11 from the minimum.
        const float g1[3] = {minX + 10.4f, 103.5f, 2248 - 7.6f};
        n->TransGraphicToLogic(l, g1);
        EXPECT_EQ(l, minX == 0 ? SLogicVectorBase(10, 8, 4) : SLogicVectorBase(11, 8, 4));
        if (minX == -1000) {
            const float g2[3] = {-989.6f, 100.0f, 2248.0f};
            n->TransGraphicToLogic(l, g2);
            EXPECT_EQ(l.x, 11);  // -989.1 truncates toward zero
        }
        float out[3];
        // The way back is exact: height 100 + 4 = 104 and depth 2248 - 8 = 2240.
        n->TransLogicToGraphic(out, SLogicVectorBase(10, 8, 4));
        EXPECT_EQ(out[0], minX + 10.0f);
        EXPECT_EQ(out[1], 104.0f);
        EXPECT_EQ(out[2], 2240.0f);
        // The float overloads do not round, so the half in 10.5 survives the round trip.
        const float lf[3] = {10.5f, 8.0f, 4.0f};
        float back[3];
        n->TransLogicToGraphic(out, lf);
        n->TransGraphicToLogic(back, out);
        EXPECT_EQ(back[0], 10.5f);
        EXPECT_EQ(back[1], 8.0f);
        EXPECT_EQ(back[2], 4.0f);
        n->Release();
    }
}

TEST_F(NavCreate, TileFileStatus) {
    const navfile::SSampleFiles f = Sample();
    INavigation* whole = SCreateNavigation(Write("w.SNav", f.nav).c_str(), 1, nullptr);
    ASSERT_NE(whole, nullptr);
    STileFileName names[4];
    // On entry count is the capacity of names; on return it is the number of files needed, which
    // may be larger. The call returns 1 only when nothing is needed.
    u32 count = 4;
    EXPECT_EQ(whole->FindNeedLoadFile({0, 0, 0}, {4000, 2000, 500}, 3, names, count), 1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(whole->IsPointSpaceLoaded({100, 100, 0}, 500), 1);
    whole->Release();

    // Tile-file mode: cells of 1024, three cube-tile files listed, nothing loaded yet but the main file.
    navfile::SSampleMap s;
    s.sizeX = 4096;
    s.sizeY = 2048;
    const navfix::SGridBuilder g(navfile::SampleGrid(s));
    navfile::SMainFile m;
    m.params = navfile::SampleParams(s, g);
    m.mode = 1;
    m.cellSize = 1024;
    // The low bits give the x cell and the bits from 20 up the depth cell, so the last code is x
    // 2, depth 1 and its file is t020001.SNav.
    m.tileCodes = {0, 1, 2 | (1u << 20)};
    const std::string main = Write("t.SNav", m.Bytes());
    INavigation* n = SCreateNavigation(main.c_str(), 0, nullptr);
    ASSERT_NE(n, nullptr);
    count = 1;
    // Until the main file is loaded the tile list is unknown, so the main file is the only one
    // asked for.
    EXPECT_EQ(n->FindNeedLoadFile({0, 0, 0}, {4000, 2000, 500}, 3, names, count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(names[0].name, "t.SNav");

    std::string bytes = orvtest::ReadFile(main);
    ASSERT_EQ(n->LoadNavFile(main.c_str(), reinterpret_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size())), 1);
    // LoadNavFile does not mark the file itself as far as this test relies on it; the status is
    // set by name. Word 1 is the loaded word, so the folded check below gives 0 + 1 * 10 + 0 * 100
    // = 10.
    n->SetFileStatus("t.SNav", 1, 1);
    u32 s0 = 9, loaded = 9, s2 = 9;
    ASSERT_EQ(n->GetFileStatus("t.SNav", s0, loaded, s2), 1);
    EXPECT_EQ(s0 + loaded * 10 + s2 * 100, 10u);
    // The mesh tile file and the three cube-tile files are needed; capacity 1 writes one name.
    count = 1;
    EXPECT_EQ(n->FindNeedLoadFile({0, 0, 0}, {4000, 2000, 1500}, 3, names, count), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_STREQ(names[0].name, "tnavmsh.SNav");
    count = 1;
    // The fourth argument is a bit mask: 2 asks for cube-tile files alone, and 3 adds the mesh
    // tile file, hence 3 names here against 4 above.
    EXPECT_EQ(n->FindNeedLoadFile({0, 0, 0}, {4000, 2000, 1500}, 2, names, count), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_STREQ(names[0].name, "t000000.SNav");
    count = 4;
    n->FindNeedLoadFile({0, 0, 0}, {4000, 2000, 1500}, 2, names, count);
    EXPECT_STREQ(names[2].name, "t020001.SNav");
    // A box far from cells 1 and 2 still needs the first listed file.
    count = 4;
    // Logic y 1900 to 2000 is depth 148 to 48, inside the first 1024 cell, and x ends at 100, well
    // before cell 1 starts at 1024.
    n->FindNeedLoadFile({0, 1900, 0}, {100, 2000, 10}, 2, names, count);
    EXPECT_EQ(count, 1u);

    n->SetFileStatus("tnavmsh.SNav", 1, 1);
    n->SetFileStatus("t000000.SNav", 1, 1);
    n->SetFileStatus("t010000.SNav", 0, 1);  // in its loader's hands: neither needed nor loaded
    n->SetFileStatus("t020001.SNav", 3, 1);  // no such word
    n->SetFileStatus("t990000.SNav", 1, 1);  // no such file
    count = 4;
    // Only t020001 is left, because its status call used a word that does not exist and changed
    // nothing.
    EXPECT_EQ(n->FindNeedLoadFile({0, 0, 0}, {4000, 2000, 1500}, 2, names, count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(names[0].name, "t020001.SNav");
    EXPECT_EQ(n->GetFileStatus("t990000.SNav", s0, loaded, s2), 0);
    // A name is refused when its base differs from the main file's, and in the next check when its
    // cell digits are not decimal.
    EXPECT_EQ(n->GetFileStatus("x000000.SNav", s0, loaded, s2), 0);
    EXPECT_EQ(n->GetFileStatus("t0a0000.SNav", s0, loaded, s2), 0);
    EXPECT_EQ(n->IsPointSpaceLoaded({100, 1900, 10}, 10), 1);
    // x 2100 is in cell 2 and y 500 is depth 1548, in cell 1: the cell of t020001, which is still
    // not loaded.
    EXPECT_EQ(n->IsPointSpaceLoaded({2100, 500, 500}, 10), 0);
    EXPECT_EQ(n->LoadNavFile("t990000.SNav", reinterpret_cast<u8*>(bytes.data()), 10), 0);
    n->Release();
}

}  // namespace

namespace {

// A map of the first sample map's layout: a floor with one wall across its middle and a way round each end.
TEST_F(NavCreate, SampleMapHasFloorWallAndPaths) {
    navfile::SSampleMap s;
    s.sizeX = 24576;
    s.sizeY = 8192;
    s.walls.push_back({12288, 1024, 12800, 7168, 8});
    const navfile::SSampleFiles f = navfile::SampleFiles(s);
    INavigation* n = SCreateNavigation(Write("map/sample01.SNav", f.nav).c_str(), 1,
                                       Write("map/sample01.SPath", f.path).c_str());
    ASSERT_NE(n, nullptr);
    SLogicVectorBase size;
    ASSERT_EQ(n->GetMapSize(size), 1);
    EXPECT_EQ(size, SLogicVectorBase(24576, 8192, 2048));
    SNMNavMesh* m = static_cast<SNavigation*>(n)->GetNavMesh();
    EXPECT_EQ(m->GetAgentHeightBricks(), 6);
    EXPECT_EQ(m->GetCollionFlag(2048, 0, 6144), 1u);   // floor under the entry point (logic 2048, 2048)
    EXPECT_EQ(m->GetCollionFlag(2048, 32, 6144), 0u);  // free above it
    // Eight bricks of 32 make the wall 256 high, so height 200 is inside it and 300 above it.
    EXPECT_EQ(m->GetCollionFlag(12300, 200, 4000), 1u);
    EXPECT_EQ(m->GetCollionFlag(12300, 300, 4000), 0u);  // the wall is 8 bricks high
    // A walk from one side of the wall to the other goes round an end of it.
    const i32 a[3] = {8192 + 256, 32, 4096 + 256}, b[3] = {16384 + 256, 32, 4096 + 256}, ext[3] = {64, 64, 64};
    i32 na[3], nb[3];
    const u32 ra = m->FindNearestPoly(a, ext, 0xFFFF, na), rb = m->FindNearestPoly(b, ext, 0xFFFF, nb);
    ASSERT_NE(ra, 0u);
    ASSERT_NE(rb, 0u);
    SNavigation* nav = static_cast<SNavigation*>(n);
    u32 corridor[512];
    const i32 count = m->FindPath(ra, rb, na, nb, 0xFFFF, corridor, 512, nav->GetSearchPool(), nav->GetSearchQueue(), 0,
                                  nullptr);
    ASSERT_GT(count, 0);
    // Ending on the target polygon shows that the path is complete and not one that stopped short.
    EXPECT_EQ(corridor[count - 1], rb);
    i32 pts[16 * 3];
    u8 flags[16];
    u32 refs[16];
    const i32 points = m->FindStraightPath(na, nb, corridor, count, pts, flags, refs, 16);
    // Start and end alone would be two points; a third means at least one corner.
    EXPECT_GE(points, 3);  // bent round the wall
    // In-tile quick paths come from the path tables.
    SLogicVectorBase way[8];
    const u32 r0 = m->GetTileRefAt(0, 0);
    EXPECT_EQ(m->FindPath(r0, r0 | 5, 0xFFFF, 8, way), 2);
    n->Release();
}

}  // namespace
