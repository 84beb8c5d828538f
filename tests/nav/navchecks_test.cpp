// Position and line checks of the navigation on a sample map: a flat floor (top at logic height 32), a wall
// block 8 bricks high over mesh x 2048..2560, z 512..1536, and a low ceiling slab over x 512..1024.
#include <gtest/gtest.h>

#include <filesystem>

#include "nav/navigation_imp.h"
#include "nav/navobstacle.h"
#include "tests/nav/nav_file_writer.h"
#include "tests/support/test_support.h"

namespace {

class NavChecks : public ::testing::Test {
protected:
    orvtest::TempDir dir;
    INavigation* nav = nullptr;
    void SetUp() override {
        ASSERT_EQ(SNavInit(4096), 1);
        navfile::SSampleMap s;
        s.sizeX = 4096;
        s.sizeY = 2048;
        s.walls.push_back({2048, 512, 2560, 1536, 8});
        const navfile::SSampleFiles f = navfile::SampleFiles(s);
        ASSERT_TRUE(orvtest::WriteFile(dir.file("c.SNav"), std::string(f.nav.begin(), f.nav.end())));
        nav = SCreateNavigation(dir.file("c.SNav").c_str(), 1, nullptr);
        ASSERT_NE(nav, nullptr);
    }
    void TearDown() override {
        if (nav) nav->Release();
        SNavUnInit();
    }
};

TEST_F(NavChecks, PositionTypesAndGround) {
    SDCollisionPar par;
    SCollisionOutPar out;
    // Inside the floor brick, inside the wall, above the floor, and with no checks asked.
    EXPECT_EQ(nav->GetLogicPosType({1000, 1000, 40}, par, out, 3, 1), 0);
    EXPECT_EQ(nav->GetLogicPosType({1000, 1000, 0}, par, out, 3, 1), 1);
    EXPECT_EQ(nav->GetLogicPosType({2100, 1000, 100}, par, out, 3, 1), 2);
    EXPECT_EQ(out.hitKind, 1u);
    for (SLogicVectorBase p : {SLogicVectorBase{1000, 1000, 0}, SLogicVectorBase{2100, 1000, 100}})
        EXPECT_EQ(nav->GetLogicPosType(p, par, out, 3, 0), 0);
    // Under the top of the wall there is no head room; on top of it there is.
    EXPECT_EQ(nav->GetLogicPosType({2100, 1000, 8 * 32 + 1}, par, out, 3, 1), 1);
    EXPECT_EQ(nav->GetLogicPosType({2100, 1000, 9 * 32 + 1}, par, out, 3, 1), 0);

    // Standing heights are one brick below the mesh height of the surface: the floor's top (mesh 32) is
    // ground 0 and up, whose own brick is the floor's (type 1) and the one above it free.
    i32 ground = -1;
    ASSERT_EQ(nav->TestPos(1000, 1000, par, out, ground, 200, 3, 1), 1);
    EXPECT_GE(ground, 0);
    EXPECT_LT(ground, 32);
    EXPECT_EQ(nav->GetLogicPosType({1000, 1000, ground}, par, out, 3, 1), 1);
    ground = -1;
    ASSERT_EQ(nav->TestPos(2100, 1000, par, out, ground, 400, 3, 1), 1);  // lands on top of the wall
    EXPECT_GE(ground, 8 * 32);
    EXPECT_LT(ground, 9 * 32);
    // Inside the wall the way down starts blocked: no room to stand.
    EXPECT_EQ(nav->TestPos(2100, 1000, par, out, ground, 100, 3, 1), 0);
    EXPECT_EQ(nav->TestPos(1000, 1000, par, out, ground, 200, 3, 0), 0);

    // The first height whose brick above is free: the wall's top brick (mesh 256..287) is the own brick.
    EXPECT_EQ(nav->FindValidPos({2100, 1000, 100}, par, 3, 1), SLogicVectorBase(2100, 1000, 100 + 5 * 32));
    EXPECT_EQ(nav->FindValidPos({2100, 1000, 5000}, par, 3, 1), SLogicVectorBase(0, 0, 0));
}

TEST_F(NavChecks, LinesAndNormals) {
    SDCollisionPar par;
    SCollisionOutPar out;
    EXPECT_EQ(nav->LineCheck({100, 100, 100}, {1500, 1900, 100}, par, out, 3, 1), 0);
    EXPECT_EQ(out.hitPos, SLogicVectorBase(1500, 1900, 100));
    // Into the wall along x: the face across x, the hit in logic units.
    ASSERT_EQ(nav->LineCheck({1500, 1000, 100}, {3000, 1000, 100}, par, out, 3, 1), 1);
    EXPECT_EQ(out.hitFace, 2u);
    EXPECT_GE(out.hitPos.x, 2016);
    EXPECT_LE(out.hitPos.x, 2080);
    EXPECT_EQ(out.hitPos.y, 1000);
    // Down onto the floor: the face across height.
    ASSERT_EQ(nav->LineCheck({1000, 1000, 300}, {1000, 1000, 0}, par, out, 3, 1), 1);
    EXPECT_EQ(out.hitFace, 8u);
    EXPECT_EQ(nav->GetMapNormal(par, {200, 0, 0}, {1990, 1000, 100}), SLogicVectorBase(65536, 0, 0));
    EXPECT_EQ(nav->GetMapNormal(par, {0, 0, -200}, {1000, 1000, 100}), SLogicVectorBase(0, 0, 65536));
    EXPECT_EQ(nav->GetMapNormal(par, {0, 7, 0}, {1000, 1000, 100}), SLogicVectorBase(0, 7, 0));
}

TEST_F(NavChecks, DynamicObstaclesAndBoxes) {
    const u32 table = nav->CreateObstacleTable({4096, 2048, 2048});
    SNavCollisionShape sphere;  // an upright capsule, 100 high, radius 64
    sphere.type = SSHAPE_CAPSULE;
    sphere.a = 100;
    sphere.b = 64;
    sphere.pos = SLogicVectorBase(1000, 1000, 32);
    nav->AddObstacleShape(table, &sphere);
    SDCollisionPar par;
    SNavCollisionShape self;  // a point
    par.selfShape = &self;
    par.tableId = static_cast<i32>(table);
    SCollisionOutPar out;
    EXPECT_EQ(nav->GetLogicPosType({1000, 1000, 40}, par, out, 0xFFFFFFFF, 2), 2);
    EXPECT_EQ(out.hitKind, 2u);
    EXPECT_EQ(out.hitObject, &sphere);
    EXPECT_EQ(nav->GetLogicPosType({1500, 1000, 40}, par, out, 0xFFFFFFFF, 2), 0);
    SLogicVectorBase c;
    i32 r = 0;
    ASSERT_EQ(nav->GetDCollisionBox(sphere, c, r), 1);
    EXPECT_EQ(r, 50 + 64);
    EXPECT_EQ(c, SLogicVectorBase(1000, 1000, 82));
    SNavCollisionShape point;
    EXPECT_EQ(nav->GetDCollisionBox(point, c, r), 0);
    nav->RemoveObstacleShape(&sphere);
    EXPECT_EQ(nav->GetLogicPosType({1000, 1000, 40}, par, out, 0xFFFFFFFF, 2), 0);
}

TEST_F(NavChecks, GroundMoves) {
    SDCollisionPar par;
    SCollisionOutPar out;
    // Length 0: nothing moves.
    EXPECT_EQ(nav->GetGroundNextPos({1000, 1000, 1}, {1000, 1000, 1}, par, 0, out, 3, 1), 0);
    EXPECT_EQ(out.hitPos, SLogicVectorBase(1000, 1000, 1));
    // Free floor: the target, at the walked brick's centre height.
    ASSERT_EQ(nav->GetGroundNextPos({1000, 1000, 1}, {1500, 1200, 1}, par, 0, out, 3, 1), 1);
    EXPECT_EQ(out.hitPos, SLogicVectorBase(1500, 1200, 16));
    // Limited: clipped to the distance.
    ASSERT_EQ(nav->GetGroundNextPos({1000, 1000, 1}, {2000, 1000, 1}, par, 300, out, 3, 1), 1);
    EXPECT_NEAR(out.hitPos.x, 1300, 2);
    EXPECT_EQ(out.hitPos.y, 1000);
    // Into the wall (mesh x 2048): stops 10 units past the last free brick's centre, toward the wall.
    EXPECT_EQ(nav->GetGroundNextPos({1900, 1000, 1}, {2300, 1000, 1}, par, 0, out, 3, 1), 0);
    EXPECT_EQ(out.hitPos.x, 2016 + 16 + 10);
    EXPECT_EQ(out.hitKind, 1u);
    // Blocked at the first brick: the start. With side steps the farther of the two 30-degree tries wins.
    EXPECT_EQ(nav->DetectGetGroundNextPos({2040, 1520, 1}, {2240, 1520, 1}, par, 0, out, 3, 1, 0, 0), 0);
    EXPECT_EQ(out.hitPos, SLogicVectorBase(2040, 1520, 1));
    // Side steps: the two 30-degree targets (cos 173/200, sin 1/2); the farther result wins, -30 on ties.
    for (SLogicVectorBase start : {SLogicVectorBase{2040, 1520, 1}}) {
        SDCollisionPar p1, p2, p3;
        SCollisionOutPar a, b, c;
        const SLogicVectorBase plus(start.x + 200 * 173 / 200, start.y + 100, 1), minus(start.x + 173, start.y - 100, 1);
        nav->GetGroundNextPos(start, plus, p1, 0, a, 3, 1);
        nav->GetGroundNextPos(start, minus, p2, 0, b, 3, 1);
        nav->DetectGetGroundNextPos(start, {start.x + 200, start.y, 1}, p3, 0, c, 3, 1, 1, 0);
        auto far = [&](const SCollisionOutPar& o) {
            return (o.hitPos.x - start.x) * (o.hitPos.x - start.x) + (o.hitPos.y - start.y) * (o.hitPos.y - start.y);
        };
        EXPECT_EQ(c.hitPos, far(a) > far(b) ? a.hitPos : b.hitPos);
    }
    float ox = 0, oy = 0, oz = 0;
    ASSERT_EQ(nav->GroundNextPosUnCheck(1000.25f, 1000.5f, 1, 1200.75f, 1000.5f, par, ox, oy, oz, 0, 3, 1), 1);
    EXPECT_FLOAT_EQ(ox, 1200.75f);
    EXPECT_FLOAT_EQ(oy, 1000.5f);
    EXPECT_EQ(nav->GetWalkCollisionType({1900, 1000, 1}, {2300, 1000, 1}, par, 0, out, 3, 1), 2u);
    EXPECT_EQ(nav->GetWalkCollisionType({1000, 1000, 1}, {1300, 1000, 1}, par, 0, out, 3, 1), 0u);
}

TEST_F(NavChecks, LeavingAnObstacle) {
    const u32 table = nav->CreateObstacleTable({4096, 2048, 2048});
    SNavCollisionShape pillar;  // capsule 100 high, radius 64
    pillar.type = SSHAPE_CAPSULE;
    pillar.a = 100;
    pillar.b = 64;
    pillar.pos = SLogicVectorBase(1000, 1000, 1);
    nav->AddObstacleShape(table, &pillar);
    SNavCollisionShape self;
    SDCollisionPar par;
    par.selfShape = &self;
    par.tableId = static_cast<i32>(table);
    SCollisionOutPar out;
    // From inside: away from the centre works, toward it does not.
    EXPECT_EQ(nav->GetGroundNextPos({1020, 1000, 1}, {1300, 1000, 1}, par, 0, out, 0xFFFFFFFF, 3), 1);
    EXPECT_EQ(par.addedCount, 1u);
    SDCollisionPar par2;
    par2.selfShape = &self;
    par2.tableId = static_cast<i32>(table);
    EXPECT_EQ(nav->GetGroundNextPos({1020, 1000, 1}, {700, 1000, 1}, par2, 0, out, 0xFFFFFFFF, 3), 0);
    EXPECT_EQ(par2.addedCount, 0u);
    nav->RemoveObstacleShape(&pillar);
}

}  // namespace
