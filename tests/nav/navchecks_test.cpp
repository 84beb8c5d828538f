// Position and line checks of the navigation on a sample map: a flat floor (top at logic height 32), a wall
// block 8 bricks high over mesh x 2048..2560, z 512..1536, and a low ceiling slab over x 512..1024.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "nav/navdcollision.h"
#include "nav/navigation_imp.h"
#include "nav/navobstacle.h"
#include "nav/navtilemesh.h"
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
    // Straight on the wall's face just inside its corner: only the side that rounds the corner is free, and it
    // wins whichever of the two it is.
    struct Corner {
        SLogicVectorBase start, reached;
    };
    for (const Corner& k : {Corner{{2040, 1534, 1}, {2213, 1634, 16}}, Corner{{2040, 514, 1}, {2213, 414, 16}}}) {
        SCOPED_TRACE(k.start.y);
        SDCollisionPar p0, p1;
        SCollisionOutPar straight, stepped;
        nav->DetectGetGroundNextPos(k.start, {k.start.x + 200, k.start.y, 1}, p0, 0, straight, 3, 1, 0, 0);
        EXPECT_EQ(straight.hitPos, k.start);
        EXPECT_EQ(nav->DetectGetGroundNextPos(k.start, {k.start.x + 200, k.start.y, 1}, p1, 0, stepped, 3, 1, 1, 0), 1);
        EXPECT_EQ(stepped.hitPos, k.reached);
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

TEST_F(NavChecks, Flights) {
    SDCollisionPar par;
    SCollisionOutPar out;
    SLogicVectorBase normal(9, 9, 9);
    out.normal = &normal;
    // Straight down onto the floor (the target below the map is clamped to its bottom): a landing.
    EXPECT_EQ(nav->FlyTo({1000, 1000, 300}, {1000, 1000, -50}, par, out, 14, 3, 3), 0);
    EXPECT_EQ(out.hitFace, 8u);
    EXPECT_EQ(normal, SLogicVectorBase(0, 0, 65536));
    EXPECT_EQ(out.hitPos, SLogicVectorBase(1000, 1000, 0));
    // Free air.
    out.normal = nullptr;
    EXPECT_EQ(nav->FlyTo({1000, 1000, 100}, {1500, 1200, 150}, par, out, 14, 3, 3), 1);
    EXPECT_EQ(out.hitPos, SLogicVectorBase(1500, 1200, 150));
    // Into the wall across x: stopped at the hit, or sliding along logic y up to the target's y.
    out.normal = &normal;
    EXPECT_EQ(nav->FlyTo({1900, 1000, 100}, {2300, 1300, 100}, par, out, 1, 3, 3), 0);
    EXPECT_EQ(out.hitFace, 2u);
    EXPECT_EQ(normal, SLogicVectorBase(65536, 0, 0));
    const SLogicVectorBase stop = out.hitPos;
    EXPECT_GE(stop.x, 2000);
    EXPECT_LT(stop.x, 2048);
    EXPECT_LT(stop.y, 1300);
    EXPECT_EQ(nav->FlyTo({1900, 1000, 100}, {2300, 1300, 100}, par, out, 14, 3, 3), 0);
    EXPECT_EQ(out.hitFace, 2u);
    EXPECT_EQ(out.hitPos, SLogicVectorBase(stop.x, 1300, 100));

    float ox = 0, oy = 0, oz = 0;
    nav->FlyToUnCheck(1000.5f, 1000.25f, 100.75f, 1400.5f, 1100.25f, 120.5f, par, ox, oy, oz, 14, 3, 3);
    EXPECT_FLOAT_EQ(ox, 1400.5f);
    EXPECT_FLOAT_EQ(oy, 1100.25f);
    EXPECT_FLOAT_EQ(oz, 120.5f);
    nav->FlyToUnCheck(1000.5f, 1000.25f, 300.75f, 1000.5f, 1000.25f, -40.f, par, ox, oy, oz, 14, 3, 3);
    EXPECT_FLOAT_EQ(ox, 1000.f);
    EXPECT_FLOAT_EQ(oz, 0.f);
}

TEST_F(NavChecks, FlightsOverAnUprightBody) {
    const u32 table = nav->CreateObstacleTable({4096, 2048, 2048});
    SNavCollisionShape body;  // core 100 high, radius 64, its top at 32 + 100 + 64
    body.type = SSHAPE_CAPSULE;
    body.a = 100;
    body.b = 64;
    body.pos = SLogicVectorBase(1000, 1000, 32);
    nav->AddObstacleShape(table, &body);
    SNavCollisionShape self;
    struct SCase {
        SLogicVectorBase from, to, reached;
        i32 result;
        u32 added;
    };
    // A flight ending on the body's top is pushed off it sideways by 2 x radius - distance; a flight from
    // inside the body passes it when it leads away from the body's position, and not when it leads toward it.
    const SCase cases[] = {
        {{1020, 1000, 300}, {1010, 1000, 200}, {1128, 1000, 200}, 1, 0},
        {{1020, 1000, 300}, {1300, 1000, 300}, {1300, 1000, 300}, 1, 0},
        {{1020, 1000, 100}, {1300, 1000, 100}, {1300, 1000, 100}, 1, 1},
        {{1040, 1000, 100}, {700, 1000, 100}, {0, 0, 0}, 0, 0},
    };
    for (const SCase& c : cases) {
        SDCollisionPar par;
        par.selfShape = &self;
        par.tableId = static_cast<i32>(table);
        SCollisionOutPar out;
        EXPECT_EQ(nav->FlyTo(c.from, c.to, par, out, 14, 0xFFFFFFFF, 3), c.result) << c.to.x;
        if (c.result) EXPECT_EQ(out.hitPos, c.reached);
        else EXPECT_EQ(out.hitKind, 2u);
        EXPECT_EQ(par.addedCount, c.added);
    }
    nav->RemoveObstacleShape(&body);
}

TEST_F(NavChecks, ShapesAgainstListedShapes) {
    // A one-brick model (its brick centred 16 above its position) and a solid 7 x 7 x 7 model.
    auto model = [](u32 n, u32 flag) {
        SDCollision* m = new SDCollision();
        m->shift = 5;
        m->brickSize = 32;
        m->count[0] = m->count[1] = m->count[2] = n;
        m->brickCount = (n * n * n + 31) / 32 * 32;
        const i32 half = static_cast<i32>(n) * 16;
        m->boundMin[0] = m->boundMin[2] = -half;
        m->boundMin[1] = 0;
        m->boundMax[0] = m->boundMax[2] = half - 1;
        m->boundMax[1] = 2 * half - 1;
        for (u32 x = 0; x < n; ++x)
            for (u32 y = 0; y < n; ++y)
                for (u32 z = 0; z < n; ++z) m->SetFlag(static_cast<i32>(x), static_cast<i32>(y), static_cast<i32>(z), flag, 0, 1);
        m->BuildFastFindData();
        return SNMNavMesh::AddDCollision(m);
    };
    const i32 small = model(1, 4), solid = model(7, 8);
    ASSERT_GE(small, 0);
    ASSERT_GE(solid, 0);
    auto listed = [](i32 index, SLogicVectorBase at) {
        SNavCollisionShape s;
        s.type = SSHAPE_DCOLLISION;
        s.a = index;
        s.pos = at;
        return s;
    };
    auto sphere = [](SLogicVectorBase at, i32 r) {
        SNavBaseShape s;
        s.type = SSHAPE_SPHERE;
        s.pos = at;
        s.a = r;
        return s;
    };
    auto check = [&](const SNavBaseShape& shape, const SNavCollisionShape& other, u32 mode, u32& result) {
        SDCollisionPar par;
        par.shapes[0] = &other;
        par.listCount = 1;
        u32 results[1] = {77};
        SCollisionShapeOutPar out{results};
        const i32 r = nav->ShapeCheckShape(shape, par, out, mode, 0, 0);
        result = results[0];
        return r;
    };
    struct SCase {
        SNavBaseShape shape;
        SNavCollisionShape other;
        u32 mode;
        u32 result;
    };
    SNavBaseShape box;
    box.type = SSHAPE_BOX;
    box.a = box.b = box.c = 50;
    box.pos = SLogicVectorBase(3000, 1150, 100);
    SNavBaseShape farBox = box;
    farBox.pos.y = 1300;
    const SCase cases[] = {
        // The model brick at (1000, 1000, 56) inside a sphere; the sphere's centre under the floor walls it
        // off from below (any mode but 0 and 2), not from above (mode 2).
        {sphere({1000, 1000, 56}, 50), listed(small, {1000, 1000, 40}), 0, 4},
        {sphere({1000, 1000, -20}, 100), listed(small, {1000, 1000, 40}), 0, 4},
        {sphere({1000, 1000, -20}, 100), listed(small, {1000, 1000, 40}), 1, 0},
        {sphere({1000, 1000, -20}, 100), listed(small, {1000, 1000, 40}), 2, 4},
        {sphere({1000, 1300, 56}, 50), listed(small, {1000, 1000, 40}), 0, 0},
        // Behind the wall (mesh x 2048): seen from the sphere's centre the brick is walled off.
        {sphere({1990, 1000, 100}, 200), listed(small, {2180, 1000, 84}), 0, 0},
        // The solid model: a box grown by the model's mean half extent (111) meets its axis, a farther one
        // does not; other shapes go by the bounding boxes (the model's box is its diagonal around it).
        {box, listed(solid, {3000, 1000, 40}), 0, 8},
        {farBox, listed(solid, {3000, 1000, 40}), 0, 0},
        {sphere({3000, 1400, 100}, 50), listed(solid, {3000, 1000, 40}), 0, 8},
        {sphere({3000, 1500, 100}, 50), listed(solid, {3000, 1000, 40}), 0, 0},
        // Plain listed shapes by the shape test (here: the listed sphere's centre inside the asked one).
        {sphere({500, 500, 100}, 50), listed(-1, {0, 0, 0}), 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCase c = cases[i];
        if (c.other.a < 0) {
            c.other.type = SSHAPE_SPHERE;
            c.other.a = 60;
            c.other.pos = SLogicVectorBase(530, 530, 100);
            c.result = 1;
        }
        u32 result = 99;
        EXPECT_EQ(check(c.shape, c.other, c.mode, result), c.result ? 1 : 0) << "case " << i;
        EXPECT_EQ(result, c.result) << "case " << i;
    }
    // No result array, or no listed shape: nothing is tested.
    SDCollisionPar par;
    SCollisionShapeOutPar none;
    EXPECT_EQ(nav->ShapeCheckShape(sphere({1000, 1000, 56}, 50), par, none, 0, 0, 0), 0);
    u32 r = 5;
    SCollisionShapeOutPar one{&r};
    EXPECT_EQ(nav->ShapeCheckShape(sphere({1000, 1000, 56}, 50), par, one, 0, 0, 0), 0);
    EXPECT_EQ(r, 5u);
    // A list count beyond the 128 entries: one result per entry, none written past them.
    SNavCollisionShape near;
    near.type = SSHAPE_SPHERE;
    near.a = 10;
    near.pos = SLogicVectorBase(1000, 1000, 60);
    for (const SNavCollisionShape*& e : par.shapes) e = &near;
    par.listCount = 200;
    std::vector<u32> many(SNAV_MAX_PAR_SHAPES, 0);
    SCollisionShapeOutPar all{many.data()};
    EXPECT_EQ(nav->ShapeCheckShape(sphere({1000, 1000, 56}, 50), par, all, 0, 0, 0), 1);
    EXPECT_EQ(std::count(many.begin(), many.end(), 1u), static_cast<long>(SNAV_MAX_PAR_SHAPES));
}

}  // namespace
