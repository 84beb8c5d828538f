// The command-line builder over the sample maps: the files it writes load in the runtime, which walks them as
// the builder's own interface does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "nav/navigation.h"
#include "nav/navigation_imp.h"
#include "navbuild/naveditor.h"
#include "tests/support/test_support.h"

namespace {

int Sh(const std::string& cmd) { return std::system(cmd.c_str()); }

class NavBuildTool : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SNavInit(0), 1); }
    static void TearDownTestSuite() { SNavUnInit(); }
};

// The sample maps as make run builds them, into a folder of the test's.
class SampleMaps {
public:
    SampleMaps() { ok = Sh("'" ORV_SOURCE_DIR "/sample/make-maps' '" NAVBUILD "' '" + dir.path() + "'") == 0; }
    std::string Map(const std::string& file) const { return dir.file("map/" + file); }
    orvtest::TempDir dir;
    bool ok = false;
};

// One end of the first map to the other: the runtime's path goes round the wall over floor bricks, and its
// corners are the interface's corridor and straight path on the same file. The instance map is a plain floor.
TEST_F(NavBuildTool, SampleMapsAreWalkedRoundTheWall) {
    const SampleMaps maps;
    ASSERT_TRUE(maps.ok);
    auto Map = [&](const std::string& f) { return maps.Map(f); };
    INavigation* n = SCreateNavigation(Map("sample01.SNav").c_str(), 1, Map("sample01.SPath").c_str());
    ASSERT_NE(n, nullptr);
    SLogicVectorBase size;
    ASSERT_EQ(n->GetMapSize(size), 1);
    EXPECT_EQ(size, SLogicVectorBase(24576, 8192, 2048));
    SNMNavMesh* m = static_cast<SNavigation*>(n)->GetNavMesh();
    EXPECT_EQ(m->GetAgentHeightBricks(), 6);
    EXPECT_NE(m->GetCollionFlag(2048, 16, 6144), 0u);    // floor under the entry point (logic 2048, 2048)
    EXPECT_EQ(m->GetCollionFlag(2048, 48, 6144), 0u);    // free above it
    EXPECT_NE(m->GetCollionFlag(12290, 200, 4000), 0u);  // the wall's west face
    EXPECT_EQ(m->GetCollionFlag(12200, 200, 4000), 0u);
    EXPECT_EQ(m->GetCollionFlag(12290, 300, 4000), 0u);  // above the wall

    const SLogicVectorBase from(512, 4096, 32), to(24064, 4096, 32);
    SLogicVectorBase pts[64];
    u32 count = 0;
    SDCollisionPar par;
    ASSERT_EQ(n->FindPath(from, to, 64, pts, count, nullptr, par, 0, 0xFFFF, 0, 0), 1);
    ASSERT_GE(count, 3u);
    bool round = false;
    for (u32 i = 1; i + 1 < count; ++i) round |= pts[i].y <= 8192 - 7168 || pts[i].y >= 8192 - 1024;
    EXPECT_TRUE(round);
    EXPECT_NEAR(pts[count - 1].x, to.x, 1);
    EXPECT_NEAR(pts[count - 1].y, to.y, 1);
    // Walked brick by brick over the floor, the same way arrives.
    SLogicVectorBase walked[256];
    u32 walkedCount = 0;
    ASSERT_EQ(n->FindPath(from, to, 256, walked, walkedCount, nullptr, par, 0, 0xFFFF, 0, 1), 1);
    ASSERT_GE(walkedCount, 2u);
    EXPECT_NEAR(walked[walkedCount - 1].x, to.x, 1);
    EXPECT_NEAR(walked[walkedCount - 1].y, to.y, 1);

    INavMeshEditor* ed = SCreatNavMeshEditor();
    ASSERT_NE(ed, nullptr);
    ed->Init();
    ASSERT_EQ(ed->LoadNavMesh(Map("sample01.SNav").c_str()), 1);
    float a[3], b[3], na[3], nb[3];
    ASSERT_EQ(ed->TransLogicToGraphic(a, from), 1);
    ASSERT_EQ(ed->TransLogicToGraphic(b, to), 1);
    const u32 ra = ed->FindPoly(a, na), rb = ed->FindPoly(b, nb);
    ASSERT_NE(ra, 0u);
    ASSERT_NE(rb, 0u);
    u32 corridor[256];
    const int nc = ed->FindPath(ra, rb, na, nb, 0xFFFF, corridor, 256);
    ASSERT_GT(nc, 0);
    EXPECT_EQ(corridor[nc - 1], rb);
    float straight[64 * 3];
    const int ns = ed->FindStraightPath(na, nb, corridor, nc, straight, nullptr, nullptr, 64);
    ASSERT_EQ(static_cast<u32>(ns), count);
    // The runtime moves its first point off the mover's feet; every later point is the interface's.
    for (int i = 1; i < ns; ++i) {
        SLogicVectorBase p;
        ASSERT_EQ(ed->TransGraphicToLogic(p, &straight[i * 3]), 1);
        EXPECT_EQ(p, pts[i]) << i;
    }
    ed->Release();
    n->Release();

    INavigation* inst = SCreateNavigation(Map("sample02.SNav").c_str(), 1, Map("sample02.SPath").c_str());
    ASSERT_NE(inst, nullptr);
    ASSERT_EQ(inst->GetMapSize(size), 1);
    EXPECT_EQ(size, SLogicVectorBase(8192, 8192, 2048));
    EXPECT_EQ(inst->TestOnNavmesh({4096, 4096, 32}, 0xFFFF), 1);
    inst->Release();
}

// Every option on a small scene: the tile files, the collision data and the drawing dump; bad command lines
// and inputs are refused with a message.
TEST_F(NavBuildTool, OptionsAndRefusals) {
    orvtest::TempDir dir;
    const std::string crate =
        "v 0 0 0\nv 0 0 320\nv 320 0 320\nv 320 0 0\nv 0 320 0\nv 0 320 320\nv 320 320 320\nv 320 320 0\n"
        "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 4 8 5 1\n";
    ASSERT_TRUE(orvtest::WriteFile(dir.file("crate.obj"), crate));
    ASSERT_TRUE(orvtest::WriteFile(dir.file("floor.obj"), "v 0 0 0\nv 0 0 2048\nv 2048 0 2048\nv 2048 0 0\nf 1 2 3 4\n"));
    ASSERT_TRUE(orvtest::WriteFile(dir.file("m.geom"), "f floor.obj\nc 1.0 0.0 1.0  5.0 0.0 5.0  1.0 1 1 1\n"
                                                       "v 4 1 -1.0 1.0\n3 0 3\n3 0 4\n4 0 4\n4 0 3\n"));
    std::filesystem::create_directories(dir.file("out/tiles"));
    const std::string tool = std::string("'") + NAVBUILD + "'";
    const std::string base = tool + " -quiet -set boxMin=0,-100,0 -set boxMax=2048,1000,2048 ";
    const std::string log = dir.file("log");
    ASSERT_EQ(Sh("cd '" + dir.path() + "' && " + base + "-acc crate.obj 1 -point 1000 0 1000 2 -tiles out/tiles/m.SNav " +
                 "-dcol crate crate.obj -draw m.geom out >'" + log + "' 2>&1"),
              0)
        << orvtest::ReadFile(log);
    EXPECT_EQ(orvtest::ReadFile(dir.file("out/m.dnav")).substr(0, 4), "VAND");
    EXPECT_FALSE(orvtest::ReadFile(dir.file("out/m.SPath")).empty());
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/tiles/m.SNav")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("out/tiles/m/mnavmsh.SNav")));
    const std::string dump = orvtest::ReadFile(log);
    for (const char* kind : {"points ", "lines ", "tris "}) EXPECT_NE(dump.find(kind), std::string::npos) << kind;
    EXPECT_NE(dump.find("tiles built: 1 in "), std::string::npos) << "the summary line";
    EXPECT_EQ(dump.find("progress:"), std::string::npos) << "-quiet";
    INavigation* n = SCreateNavigation(dir.file("out/m.SNav").c_str(), 1, dir.file("out/m.SPath").c_str());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->TestOnNavmesh({1000, 1000, 100}, 0xFFFF), 1);
    n->Release();

    struct SCase {
        std::string args;
        const char* says;
    };
    const SCase cases[] = {
        {"", "usage"},
        {"-bogus m.geom out", "unknown option"},
        {"-set cellSize m.geom out", "NAME=VALUE"},
        {"-set nothing=1 m.geom out", "unknown parameter"},
        {"-set cellSize=abc m.geom out", "wants a number"},
        {"-set boxMin=1,2 m.geom out", "X,Y,Z"},
        {"-acc crate.obj -1 m.geom out", "flag"},
        {"-j 0 m.geom out", "thread count"},
        {"missing.geom out", "cannot read"},
        {"-acc missing.obj 1 m.geom out", "cannot read the mesh"},
        {"m.geom crate.obj", "cannot write"},  // a file where the folder should be
    };
    for (const SCase& c : cases) {
        const int rc = Sh("cd '" + dir.path() + "' && " + tool + " -quiet " + c.args + " >'" + log + "' 2>&1");
        EXPECT_NE(rc, 0) << c.args;
        EXPECT_NE(orvtest::ReadFile(log).find(c.says), std::string::npos) << c.args << ": " << orvtest::ReadFile(log);
    }
}

}  // namespace
