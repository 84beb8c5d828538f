#include "nav/navigation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nav/navdcollision.h"
#include "nav/navtilemath.h"
#include "nav/navtilemesh.h"
#include "platform/logic_shape.h"

namespace {

SNavBaseShape Shape(u32 type, SLogicVectorBase pos, i32 a = 0, i32 b = 0, i32 c = 0) {
    SNavBaseShape s;
    s.type = type;
    s.pos = pos;
    s.a = a;
    s.b = b;
    s.c = c;
    return s;
}

// n bricks of 32 units per axis centred on the model's origin, every brick carrying flag (but the first
// when sparse).
SDCollision* Cube(u32 n, u32 flag, bool sparse = false) {
    SDCollision* m = new SDCollision;
    m->shift = 5;
    m->brickSize = 32;
    for (int k = 0; k < 3; ++k) {
        m->count[k] = n;
        m->boundMin[k] = -static_cast<i32>(n * 16);
        m->boundMax[k] = static_cast<i32>(n * 16) - 1;
    }
    m->brickCount = (n * n * n + 31) / 32 * 32;
    for (u32 i = 0; i < n; ++i)
        for (u32 j = 0; j < n; ++j)
            for (u32 k = 0; k < n; ++k)
                if (!sparse || i + j + k > 0) m->SetFlag(i, j, k, flag, 0, 1);
    m->BuildFastFindData();
    return m;
}

class Navigation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(SNavInit(1000), 1); }
    void TearDown() override {
        SNMNavMesh::ClearDCollision();
        SNavUnInit();
    }
};

TEST_F(Navigation, StartBuildsItsOwnTables) {
    EXPECT_EQ(G_NavIntMath.Sqrt(10000000000LL), 100002);
    EXPECT_EQ(G_NavIntMath.AngleCos(0), 65536);
    EXPECT_EQ(SGetShapeNavHooks()->math, &G_NavIntMath);
    EXPECT_FLOAT_EQ(SNavSqrt(2.25f), 1.5f);
    EXPECT_TRUE(std::isnan(SNavSqrt(-1.0f)));
}

TEST_F(Navigation, ShapesReachRegisteredModels) {
    const i32 solid = SNMNavMesh::AddDCollision(Cube(2, 1, true));  // 7 of 8 bricks: tested brick by brick
    const i32 water = SNMNavMesh::AddDCollision(Cube(2, 4, true));  // a flag other than 1 is not "inside"
    const i32 big = SNMNavMesh::AddDCollision(Cube(7, 1));          // 343 bricks fill the grid
    const SNavBaseShape m1 = Shape(SSHAPE_DCOLLISION, {500, 500, 100}, solid);
    EXPECT_EQ(m1.GetShapeHeight(), 63);
    EXPECT_EQ(G_NavIntMath.PointIntersetShape({520, 470, 130}, m1), 1);
    EXPECT_EQ(G_NavIntMath.PointIntersetShape({540, 500, 100}, m1), 0);
    EXPECT_EQ(G_NavIntMath.PointIntersetShape({520, 470, 130}, Shape(SSHAPE_DCOLLISION, {500, 500, 100}, water)), 0);

    // Brick centres sit 16 units off the origin on every axis; the empty brick is the lowest corner.
    EXPECT_EQ(G_NavIntMath.ShapeIntersetShape(Shape(SSHAPE_SPHERE, {516, 516, 116}, 20), m1), 1);
    EXPECT_EQ(G_NavIntMath.ShapeIntersetShape(Shape(SSHAPE_SPHERE, {484, 484, 84}, 20), m1), 0);
    EXPECT_EQ(G_NavIntMath.ShapeIntersetShape(Shape(SSHAPE_SPHERE, {560, 500, 100}, 20), m1), 0);
    // A model that fills its grid is as good as its box, whatever else meets it.
    const SNavBaseShape full = Shape(SSHAPE_DCOLLISION, {500, 500, 100}, SNMNavMesh::AddDCollision(Cube(2, 1)));
    EXPECT_EQ(G_NavIntMath.ShapeIntersetShape(Shape(SSHAPE_SPHERE, {484, 484, 84}, 20), full), 1);

    const SNavBaseShape m3 = Shape(SSHAPE_DCOLLISION, {0, 0, 0}, big);
    EXPECT_EQ(G_NavIntMath.ShapeIntersetShape(Shape(SSHAPE_BOX, {0, 130, 50}, 20, 20, 20), m3), 1);
    EXPECT_EQ(G_NavIntMath.ShapeIntersetShape(Shape(SSHAPE_BOX, {0, 140, 50}, 20, 20, 20), m3), 0);
    EXPECT_EQ(G_NavIntMath.ShapeIntersetShape(Shape(SSHAPE_POINT, {300, 0, 0}), m3), 1);

    SNMNavMesh::UnLoadDCollision(static_cast<u32>(solid));
    EXPECT_EQ(G_NavIntMath.ShapeIntersetShape(Shape(SSHAPE_SPHERE, {516, 516, 116}, 20), m1), 0);
    EXPECT_EQ(m1.GetShapeHeight(), 0);
}

TEST(NavigationLifetime, ShutDownHidesModels) {
    ASSERT_EQ(SNavInit(0), 1);
    const i32 idx = SNMNavMesh::AddDCollision(Cube(2, 1));
    const SNavBaseShape m = Shape(SSHAPE_DCOLLISION, {0, 0, 0}, idx);
    EXPECT_EQ(m.GetShapeHeight(), 63);
    SNavUnInit();
    EXPECT_EQ(SGetShapeNavHooks(), nullptr);
    EXPECT_EQ(m.GetShapeHeight(), 0);
    SNMNavMesh::ClearDCollision();
}

}  // namespace
