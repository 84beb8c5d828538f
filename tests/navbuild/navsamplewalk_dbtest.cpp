// A client walks the first sample map through the server binary, on the navigation files the command-line
// builder made for the run folder: the wall across the middle stops a straight run, and the corners of the
// runtime's path, run one after the other, take the avatar round the wall to the map's far end.
#include <string>

#include "nav/navigation.h"
#include "tests/tools/sample_client.h"

namespace orvtest {
namespace {

// The wall stands over x 12288..12800, y 1024..7168 of the 24576 x 8192 map.
constexpr i32 kWallWest = 12288, kWallEast = 12800, kWallSouth = 1024, kWallNorth = 7168;

TEST(NavSampleWalk, APlayerGetsRoundTheWallOfTheFirstMap) {
    ASSERT_EQ(SNavInit(0), 1);
    SampleServer s;
    // Without the map's monsters, which would chase the walker off its way.
    ASSERT_EQ(s.Start("navwalk",
                      [](const std::string& run) {
                          const std::string f = run + "/settings/map/spawn/1.txt";
                          const std::string t = ReadFile(f);
                          return WriteFile(f, t.substr(0, t.find('\n', t.find('\n') + 1) + 1));
                      }),
              "");
    SampleClient c(s.port);
    ASSERT_TRUE(c.Enter("navwalker", "Navwalker")) << c.Describe() << s.server.RunningLog();
    ASSERT_TRUE(c.Locate());
    auto at = [&] { return *c.Actor(c.Self()); };
    auto where = [&] { return std::to_string(at().x) + "," + std::to_string(at().y); };
    EXPECT_NEAR(at().x, 2048, 100) << where();
    EXPECT_NEAR(at().y, 2048, 100) << where();

    // Straight at the far end: the wall stops the run on its west side.
    const i32 endX = 24064, endY = 4096;
    c.Send(SBuildRunRequest(endX, endY));
    u32 lastX = 0;
    for (int waited = 0; waited < 30 && (waited < 2 || at().x != lastX); ++waited) {
        lastX = at().x;
        c.Until([] { return false; }, 1000);
        ASSERT_TRUE(c.Locate());
    }
    EXPECT_LT(at().x, static_cast<u32>(kWallWest)) << where();
    EXPECT_GT(at().x, static_cast<u32>(kWallWest - 1000)) << where();

    // The runtime's path on the run folder's own files, from where the avatar stands on the floor.
    const std::string map = s.run + "/map/sample01";
    INavigation* nav = SCreateNavigation((map + ".SNav").c_str(), 1, (map + ".SPath").c_str());
    ASSERT_NE(nav, nullptr);
    SDCollisionPar par;
    SCollisionOutPar out;
    const SLogicVectorBase from = {static_cast<i32>(at().x), static_cast<i32>(at().y), 0};
    i32 ground = -1;
    ASSERT_EQ(nav->TestPos(from.x, from.y, par, out, ground, 100, 0xFFFF, 3), 1) << where();
    SLogicVectorBase corners[64];
    u32 count = 0;
    ASSERT_EQ(nav->FindPath({from.x, from.y, ground}, {endX, endY, ground}, 64, corners, count, nullptr, par,
                            0xFFFF, 0xFFFF, 0, 3),
              1)
        << where() << " z " << ground;
    nav->Release();
    ASSERT_GE(count, 2u);
    bool round = false;
    for (u32 i = 0; i + 1 < count; ++i)
        round |= corners[i].x >= kWallWest - 600 && corners[i].x <= kWallEast + 600 &&
                 (corners[i].y <= kWallSouth || corners[i].y >= kWallNorth);
    EXPECT_TRUE(round) << count << " corners";

    for (u32 i = 0; i < count; ++i)
        ASSERT_TRUE(c.RunTo(corners[i].x, corners[i].y, 60000))
            << "corner " << i << " (" << corners[i].x << "," << corners[i].y << ") stopped at " << where();
    EXPECT_NEAR(at().x, endX, 100) << where();
    EXPECT_NEAR(at().y, endY, 100) << where();
    EXPECT_FALSE(c.State().closed);
    c.Close();
    EXPECT_TRUE(s.Stop()) << s.server.Stderr();
    SNavUnInit();
}

}  // namespace
}  // namespace orvtest
