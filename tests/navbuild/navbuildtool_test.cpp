// The command-line builder over the sample maps: the files it writes load in the runtime, which walks them as
// the builder's own interface does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "nav/navigation.h"
#include "nav/navigation_imp.h"
#include "navbuild/naveditor.h"
#include "tests/support/test_support.h"

namespace {

int Sh(const std::string& cmd) { return std::system(cmd.c_str()); }

class NavBuildTool : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(SNavInit(0), 1);
        s_dir = new orvtest::TempDir();
        ASSERT_EQ(Sh("'" ORV_SOURCE_DIR "/sample/make-maps' '" NAVBUILD "' '" + s_dir->path() + "'"), 0);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        SNavUnInit();
    }
    static std::string Map(const std::string& file) { return s_dir->file("map/" + file); }
    static orvtest::TempDir* s_dir;
};
orvtest::TempDir* NavBuildTool::s_dir = nullptr;

// One end of the first map to the other: the runtime's path goes round the wall over floor bricks, and its
// corners are the interface's corridor and straight path on the same file.
TEST_F(NavBuildTool, SampleMapIsWalkedRoundItsWall) {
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
}

TEST_F(NavBuildTool, InstanceMapLoads) {
    INavigation* n = SCreateNavigation(Map("sample02.SNav").c_str(), 1, Map("sample02.SPath").c_str());
    ASSERT_NE(n, nullptr);
    SLogicVectorBase size;
    ASSERT_EQ(n->GetMapSize(size), 1);
    EXPECT_EQ(size, SLogicVectorBase(8192, 8192, 2048));
    EXPECT_EQ(n->TestOnNavmesh({4096, 4096, 32}, 0xFFFF), 1);
    n->Release();
}

}  // namespace
