// Path queries of the navigation on a sample map 4096 x 2048: a flat floor (polygon cells of 512, tiles of
// 2048, path tables within each tile) and a wall block over mesh x 2048..2560, z 512..1536 whose cells are
// holes in the polygons. Logic y = 2048 - mesh z.
#include <gtest/gtest.h>

#include "nav/navigation_imp.h"
#include "nav/navobstacle.h"
#include "tests/nav/nav_file_writer.h"
#include "tests/support/test_support.h"

namespace {

constexpr u32 kAll = 0xFFFF;

class NavPaths : public ::testing::Test {
protected:
    orvtest::TempDir dir;
    SNavigation* nav = nullptr;
    void SetUp() override {
        ASSERT_EQ(SNavInit(4096), 1);
        navfile::SSampleMap s;
        s.sizeX = 4096;
        s.sizeY = 2048;
        s.walls.push_back({2048, 512, 2560, 1536, 8});
        const navfile::SSampleFiles f = navfile::SampleFiles(s);
        ASSERT_TRUE(orvtest::WriteFile(dir.file("p.SNav"), std::string(f.nav.begin(), f.nav.end())));
        ASSERT_TRUE(orvtest::WriteFile(dir.file("p.SPath"), std::string(f.path.begin(), f.path.end())));
        nav = static_cast<SNavigation*>(SCreateNavigation(dir.file("p.SNav").c_str(), 1, dir.file("p.SPath").c_str()));
        ASSERT_NE(nav, nullptr);
    }
    void TearDown() override {
        if (nav) nav->Release();
        SNavUnInit();
    }
};

// Points beyond the capacity given must stay as they were.
constexpr i32 kGuard = 0x5A5A5A5A;
struct SPoints {
    SLogicVectorBase p[600];
    SPoints() {
        for (auto& v : p) v = SLogicVectorBase(kGuard, kGuard, kGuard);
    }
    bool UntouchedFrom(u32 i) const {
        for (; i < 600; ++i)
            if (p[i] != SLogicVectorBase(kGuard, kGuard, kGuard)) return false;
        return true;
    }
};

TEST_F(NavPaths, OnePolygon) {
    // Start and end in the cell at mesh x, z 0..512: two points, the first moved 30 units toward the second,
    // or to the midpoint when the two lie closer than 32. Heights are the polygon's (32).
    struct SCase {
        SLogicVectorBase from, to, first;
    };
    const SCase cases[] = {
        {{100, 1948, 1}, {400, 1700, 1}, {100 + 300 * 30 / 389, 2048 - (100 + 248 * 30 / 389), 32}},
        {{100, 1948, 1}, {120, 1948, 1}, {110, 1948, 32}},
        // From a brick corner toward lower bricks: the first stretch leaves the start brick.
        {{128, 1920, 1}, {20, 2040, 1}, {128 - 108 * 30 / 161, 2048 - (128 - 120 * 30 / 161), 32}},
    };
    for (const SCase& c : cases) {
        // Without brick checks (0) the polygon path stands as it is.
        for (u32 checkFlags : {0u, 1u, 3u}) {
            SPoints pts;
            u32 count = 0;
            u8 flags[8] = {};
            SDCollisionPar par;
            ASSERT_EQ(nav->FindPath(c.from, c.to, 8, pts.p, count, flags, par, 65535, kAll, 0, checkFlags), 1);
            ASSERT_EQ(count, 2u);
            EXPECT_EQ(pts.p[0], c.first) << checkFlags;
            EXPECT_EQ(pts.p[1], SLogicVectorBase(c.to.x, c.to.y, 32));
            EXPECT_TRUE(pts.UntouchedFrom(2));
        }
    }
    // Without a point array only the count comes back; far from every polygon nothing does.
    u32 count = 0;
    SDCollisionPar par;
    EXPECT_EQ(nav->FindPath({100, 1948, 1}, {400, 1700, 1}, 8, nullptr, count, nullptr, par, 65535, kAll, 0, 3), 1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(nav->FindPath({100, 1948, 1}, {2304, 1024, 1}, 8, nullptr, count, nullptr, par, 65535, kAll, 0, 3), 0);
    EXPECT_EQ(count, 0u);
}

TEST_F(NavPaths, AroundTheWall) {
    SPoints pts;
    u32 count = 0;
    SDCollisionPar par;
    ASSERT_EQ(nav->FindPath({1500, 1024, 1}, {3000, 1024, 1}, 64, pts.p, count, nullptr, par, 65535, kAll, 0, 1), 1);
    ASSERT_GE(count, 3u);
    EXPECT_EQ(pts.p[count - 1], SLogicVectorBase(3000, 1024, 32));
    // Every stretch of the path can be walked.
    for (u32 i = 0; i + 1 < count; ++i) {
        SDCollisionPar p;
        SCollisionOutPar out;
        EXPECT_EQ(nav->GetGroundNextPos(pts.p[i], pts.p[i + 1], p, 0, out, 3, 1), 1) << i;
    }
    EXPECT_TRUE(pts.UntouchedFrom(count));
}

TEST_F(NavPaths, UnreachableEnd) {
    // A second map whose cell at mesh x 3072..3584, z 1024..1536 is ringed by holes (a small block in each
    // neighbouring cell): a path to it ends at the nearest point of the corridor's last polygon, the right
    // edge of the cell left of the ring (mesh x 2560, z 1280).
    navfile::SSampleMap s;
    s.sizeX = 4096;
    s.sizeY = 2048;
    for (i32 cx = 5; cx <= 7; ++cx)
        for (i32 cz = 1; cz <= 3; ++cz)
            if (cx != 6 || cz != 2) s.walls.push_back({cx * 512 + 256, cz * 512 + 256, cx * 512 + 288, cz * 512 + 288, 1});
    const navfile::SSampleFiles f = navfile::SampleFiles(s);
    ASSERT_TRUE(orvtest::WriteFile(dir.file("ring.SNav"), std::string(f.nav.begin(), f.nav.end())));
    INavigation* ring = SCreateNavigation(dir.file("ring.SNav").c_str(), 1, nullptr);
    ASSERT_NE(ring, nullptr);
    SPoints pts;
    u32 count = 0;
    SDCollisionPar par;
    ASSERT_EQ(ring->FindPath({1000, 1948, 1}, {3328, 768, 1}, 64, pts.p, count, nullptr, par, 65535, kAll, 0, 1), 1);
    ASSERT_GE(count, 2u);
    EXPECT_EQ(pts.p[count - 1], SLogicVectorBase(2560, 768, 32));
    ring->Release();
}

TEST_F(NavPaths, AroundAnObstacle) {
    const u32 table = nav->CreateObstacleTable({4096, 2048, 2048});
    SNavCollisionShape ball;  // an upright body of radius 96 on the open row at logic y 0..512
    ball.type = SSHAPE_CAPSULE;
    ball.a = 100;
    ball.b = 96;
    ball.pos = SLogicVectorBase(1100, 256, 1);
    nav->AddObstacleShape(table, &ball);
    SNavCollisionShape self;
    auto fresh = [&] {
        SDCollisionPar par;
        par.selfShape = &self;
        par.tableId = static_cast<i32>(table);
        return par;
    };
    SPoints pts;
    u32 count = 0;
    SDCollisionPar par = fresh();
    ASSERT_EQ(nav->FindPath({900, 256, 1}, {1300, 256, 1}, 64, pts.p, count, nullptr, par, 65535, kAll, 0, 3), 1);
    // Brick points go round the body and the path still ends at the end.
    ASSERT_GT(count, 2u);
    EXPECT_EQ(pts.p[count - 1].x, 1300);
    EXPECT_EQ(pts.p[count - 1].y, 256);
    bool aside = false;
    for (u32 i = 0; i < count; ++i) {
        const i64 dx = pts.p[i].x - 1100, dy = pts.p[i].y - 256;
        EXPECT_GE(dx * dx + dy * dy, 90 * 90) << i;
        aside = aside || (dy * dy > 64 * 64);
    }
    EXPECT_TRUE(aside);
    EXPECT_TRUE(pts.UntouchedFrom(count));
    // The same path cut at the caller's capacity.
    for (u32 cap : {1u, 3u}) {
        SPoints few;
        SDCollisionPar p = fresh();
        ASSERT_EQ(nav->FindPath({900, 256, 1}, {1300, 256, 1}, cap, few.p, count, nullptr, p, 65535, kAll, 0, 3), 1);
        EXPECT_LE(count, cap);
        EXPECT_TRUE(few.UntouchedFrom(cap));
    }
    // A point inside the obstacle cannot be reached: the path leaves it out and stops short of it.
    SPoints into;
    par = fresh();
    ASSERT_EQ(nav->FindPath({900, 256, 1}, {1100, 256, 1}, 64, into.p, count, nullptr, par, 65535, kAll, 0, 3), 1);
    for (u32 i = 0; i < count; ++i) {
        const i64 dx = into.p[i].x - 1100, dy = into.p[i].y - 256;
        EXPECT_GE(dx * dx + dy * dy, 90 * 90) << i;
    }
    nav->RemoveObstacleShape(&ball);
}

TEST_F(NavPaths, BrickPaths) {
    SDCollisionPar par;
    SPoints pts;
    u32 count = 0;
    // Open floor: the exact start, then brick centres smoothed to every seventh.
    ASSERT_EQ(nav->FindCubePath({1000, 1000, 1}, {1300, 1000, 1}, 64, par, pts.p, count, 3, 1), 1);
    ASSERT_GE(count, 2u);
    EXPECT_EQ(pts.p[0], SLogicVectorBase(1000, 1000, 1));
    // The level search stops within a brick of the target's.
    EXPECT_LE(std::abs(pts.p[count - 1].x - 1300), 48);
    EXPECT_LE(std::abs(pts.p[count - 1].y - 1000), 48);
    EXPECT_LT(count, 6u);
    EXPECT_TRUE(pts.UntouchedFrom(count));
    SPoints two;
    ASSERT_EQ(nav->FindCubePath({1000, 1000, 1}, {1300, 1000, 1}, 2, par, two.p, count, 3, 1), 1);
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(two.UntouchedFrom(2));
    // The accurate search reaches the target's column: its x and y at the brick's centre height.
    SPoints acc;
    ASSERT_EQ(nav->FindCubePathAccurate({1000, 1000, 1}, {1300, 1000, 1}, 64, par, acc.p, count, 3, 1), 1);
    EXPECT_EQ(acc.p[count - 1], SLogicVectorBase(1300, 1000, 16));
    // Into the wall: not reached.
    SPoints wall;
    EXPECT_EQ(nav->FindCubePathAccurate({1900, 1024, 1}, {2300, 1024, 1}, 64, par, wall.p, count, 3, 1), 0);
    EXPECT_TRUE(wall.UntouchedFrom(count));
}

TEST_F(NavPaths, QuickPaths) {
    // Within tile 0 along the first row: the table's way between the two cells' centres, then the end.
    SPoints pts;
    u32 count = 0;
    ASSERT_EQ(nav->FindPathQuick({100, 1948, 1}, {1900, 1948, 1}, 8, pts.p, count, kAll, 512), 1);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(pts.p[1], SLogicVectorBase(1792, 1792, 32));
    EXPECT_EQ(pts.p[2], SLogicVectorBase(1900, 1948, 1));
    EXPECT_NE(pts.p[0], SLogicVectorBase(256, 1792, 32));  // the first point is where the mover's step ends
    EXPECT_TRUE(pts.UntouchedFrom(3));
    // Room for exactly the table's points: no end appended, the points as the table has them.
    SPoints two;
    ASSERT_EQ(nav->FindPathQuick({100, 1948, 1}, {1900, 1948, 1}, 2, two.p, count, kAll, 512), 1);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(two.p[0], SLogicVectorBase(256, 1792, 32));
    EXPECT_EQ(two.p[1], SLogicVectorBase(1792, 1792, 32));
    EXPECT_TRUE(two.UntouchedFrom(2));
    // Across tiles the sample tables hold no way.
    EXPECT_EQ(nav->FindPathQuick({100, 1948, 1}, {3000, 1948, 1}, 8, pts.p, count, kAll, 512), 0);
    EXPECT_EQ(count, 0u);
}

TEST_F(NavPaths, Jumps) {
    SDCollisionPar par;
    SLogicVectorBase v(7, 7, 7);
    // No gravity, or gravity upward: no jump.
    EXPECT_EQ(nav->FindJumpPath({1000, 1000, 1}, {1300, 1000, 1}, 0, 200, 100, par, v, 0, 0), 0);
    EXPECT_EQ(nav->FindJumpPath({1000, 1000, 1}, {1300, 1000, 1}, 5, 200, 100, par, v, 0, 0), 0);
    EXPECT_EQ(v, SLogicVectorBase(7, 7, 7));
    // 300 units on the flat with gravity -10: the 45-degree arc (apex 300 up, 7 ticks): 300 / 7 per tick.
    ASSERT_EQ(nav->FindJumpPath({1000, 1000, 1}, {1300, 1000, 1}, -10, 200, 100, par, v, 0, 0), 1);
    EXPECT_EQ(v, SLogicVectorBase(42, 0, 42));
    // Too slow for every arc of the table.
    EXPECT_EQ(nav->FindJumpPath({1000, 1000, 1}, {1300, 1000, 1}, -10, 200, 10, par, v, 0, 0), 0);
    // Extreme values stay defined: the far jumps still head for their targets.
    for (const SLogicVectorBase& from : {SLogicVectorBase(0, 0, 0), SLogicVectorBase(INT32_MIN, INT32_MAX, 0)}) {
        v = SLogicVectorBase(0, 0, 0);
        ASSERT_EQ(nav->FindJumpPath(from, {INT32_MAX, INT32_MIN, 5}, INT32_MIN, INT32_MAX, INT32_MAX, par, v, 0, 0), 1);
        EXPECT_GT(v.x, 0);
        EXPECT_LT(v.y, 0);
    }
}

TEST_F(NavPaths, PolygonLookups) {
    EXPECT_EQ(nav->TestOnNavmesh({100, 1948, 1}, kAll), 1);
    EXPECT_EQ(nav->TestOnNavmesh({2304, 1024, 1}, kAll), 0);  // over the wall's hole
    u32 area = 99;
    SLogicVectorBase near;
    ASSERT_EQ(nav->FindNearestPoint({2100, 1024, 32}, {128, 128, 100}, area, near, kAll), 1);
    EXPECT_EQ(near, SLogicVectorBase(2048, 1024, 32));
    EXPECT_EQ(area, 0u);
    EXPECT_EQ(nav->FindNearestPoint({2304, 1024, 32}, {128, 128, 100}, area, near, kAll), 0);
    SLogicVectorBase point;
    ASSERT_EQ(nav->FindNavmeshPathPoint({100, 1948, 32}, point, 100, kAll), 1);
    EXPECT_EQ(point, SLogicVectorBase(256, 1792, 32));
    EXPECT_EQ(nav->FindNavmeshPathPoint({2304, 1024, 32}, point, 100, kAll), 0);
    EXPECT_EQ(nav->FindNavmeshPathPoint({100, 1948, 32}, point, 100, 0x10000), 0);  // no layer for the filter
    // Points and extents far beyond the map are held to what the mesh's queries take.
    const SLogicVectorBase far(INT32_MAX, INT32_MIN, INT32_MAX);
    EXPECT_EQ(nav->TestOnNavmesh(far, kAll), 0);
    EXPECT_EQ(nav->FindNearestPoint(far, {128, 128, 100}, area, near, kAll), 0);
    ASSERT_EQ(nav->FindNearestPoint({100, 1948, 32}, far, area, near, kAll), 1);
    EXPECT_EQ(near.z, 32);
    u32 count = 9;
    SDCollisionPar par;
    SLogicVectorBase pts[8];
    EXPECT_EQ(nav->FindPath(far, {100, 1948, 1}, 8, pts, count, nullptr, par, 65535, kAll, 0, 3), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(nav->FindPathQuick({100, 1948, 1}, far, 8, pts, count, kAll, 0xFFFFFFFF), 0);
}

}  // namespace
