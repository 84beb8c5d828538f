/*
 * Works through point-in-shape, shape-against-shape, size and bounding-box queries on small
 * integer coordinates whose answers can be checked by hand. Queries go through one global math
 * object that is initialised before a suite's first test and released after its last. The model
 * suite derives from the plain one, so it inherits that pair, and for each test it also registers
 * callbacks that serve two in-memory collision models. Angles are integers with 65536 to a full
 * turn, so 16384 is a quarter turn. Results are 1 for inside or overlapping and 0 otherwise.
 */
#include "platform/logic_shape.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The four sizes mean different things for each type: a sphere reads one radius, a box three half
// extents, a cylinder or capsule a height then a radius, a sector its inner radius, outer radius,
// height and angular width. The two tilt angles are not parameters, so a test that needs them sets
// them on the returned shape.
SNavBaseShape Shape(u32 type, SLogicVectorBase pos, i32 a = 0, i32 b = 0, i32 c = 0, i32 d = 0, i32 angle = 0) {
    SNavBaseShape s;
    s.type = type;
    s.pos = pos;
    s.a = a;
    s.b = b;
    s.c = c;
    s.d = d;
    s.angle = angle;
    return s;
}

class ShapeTest : public ::testing::Test {
protected:
    // Init must report 1 before a query that depends on angles can be trusted to mean anything, so
    // a failure here is fatal to the suite rather than to one test.
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
    static void TearDownTestSuite() { g_MathUtility.UnInit(); }
    i32 In(SLogicVectorBase p, const SNavBaseShape& s) { return m.PointIntersetShape(p, s); }
    // Bound by reference, so the fixture sees the tables that the suite-level setup built in the
    // global object.
    const SLogicMath& m = g_MathUtility;
};

TEST_F(ShapeTest, SphereCountsTinyRadiiAsTwenty) {
    const SNavBaseShape small = Shape(SSHAPE_SPHERE, {10, 10, 10}, 5);
    // With radius 5 taken literally, a point 19 away would be outside. It is inside because the
    // radius is raised to 20, and 21 is beyond even that.
    EXPECT_EQ(In({10 + 19, 10, 10}, small), 1);
    EXPECT_EQ(In({10 + 21, 10, 10}, small), 0);
    const SNavBaseShape big = Shape(SSHAPE_SPHERE, {0, 0, 0}, 100);
    // 60^2 + 80^2 = 100^2, so the point lies exactly on the surface, which counts as inside. With
    // 81 the sum is 10161, just over 10000.
    EXPECT_EQ(In({0, 60, 80}, big), 1);
    EXPECT_EQ(In({0, 60, 81}, big), 0);
    // Far beyond 46340 units the squared distance still does not wrap into "inside".
    EXPECT_EQ(In({70000, 0, 0}, big), 0);
}

TEST_F(ShapeTest, OrientedBox) {
    // Sizes are half extents around the position, and the faces belong to the box: x runs from
    // -100 to 100 and 101 is out.
    SNavBaseShape box = Shape(SSHAPE_BOX, {0, 0, 0}, 100, 50, 50);
    EXPECT_EQ(In({-100, 0, 0}, box), 1);
    EXPECT_EQ(In({100, 50, -50}, box), 1);
    EXPECT_EQ(In({101, 0, 0}, box), 0);
    box.d = 1;  // starts at its position and reaches 2a forward
    EXPECT_EQ(In({-100, 0, 0}, box), 0);
    EXPECT_EQ(In({200, 0, 0}, box), 1);
    EXPECT_EQ(In({201, 0, 0}, box), 0);

    // A quarter turn lays the long axis along y, so 90 fits within 100 there, while 90 along x now
    // faces the short half extent of 20.
    const SNavBaseShape turned = Shape(SSHAPE_BOX, {0, 0, 0}, 100, 20, 20, 0, 16384);
    EXPECT_EQ(In({0, 90, 0}, turned), 1);
    EXPECT_EQ(In({90, 0, 0}, turned), 0);

    SNavBaseShape tilted = Shape(SSHAPE_BOX, {0, 0, 0}, 100, 20, 20);
    tilted.angle2 = 16384;  // local x stands upright
    EXPECT_EQ(In({0, 0, 90}, tilted), 1);
    EXPECT_EQ(In({90, 0, 0}, tilted), 0);
    SNavBaseShape rolled = Shape(SSHAPE_BOX, {0, 0, 0}, 20, 100, 20);
    rolled.angle3 = 16384;  // local y stands upright
    EXPECT_EQ(In({0, 0, 90}, rolled), 1);
    EXPECT_EQ(In({0, 90, 0}, rolled), 0);

    // Half extents of 1 are raised to 20 on each axis, so around 5 the box covers -15 to 25.
    const SNavBaseShape tiny = Shape(SSHAPE_BOX, {5, 5, 5}, 1, 1, 1);
    EXPECT_EQ(In({25, -15, 25}, tiny), 1);
    EXPECT_EQ(In({26, 5, 5}, tiny), 0);
}

TEST_F(ShapeTest, UprightCylinderAndCapsule) {
    // The position is the foot, not the centre: z from 0 to 100 is inside, with both ends
    // included.
    const SNavBaseShape cyl = Shape(SSHAPE_CYLINDER, {0, 0, 0}, 100, 30);
    EXPECT_EQ(In({0, 0, 100}, cyl), 1);
    EXPECT_EQ(In({25, 0, 50}, cyl), 1);
    EXPECT_EQ(In({0, 0, -1}, cyl), 0);
    EXPECT_EQ(In({0, 0, 101}, cyl), 0);
    EXPECT_EQ(In({31, 0, 50}, cyl), 0);
    // A radius of 3 still holds a point 19 away, so small cylinders are widened as small spheres
    // are.
    EXPECT_EQ(In({19, 0, 0}, Shape(SSHAPE_CYLINDER, {0, 0, 0}, 10, 3)), 1);

    // The core runs from the foot at z 0 to z 100 and the radius of 30 is added beyond both ends,
    // so the axis is inside at 125 and -25 but not at 131 or -31.
    const SNavBaseShape cap = Shape(SSHAPE_CAPSULE, {0, 0, 0}, 100, 30);
    EXPECT_EQ(In({0, 0, 125}, cap), 1);
    EXPECT_EQ(In({0, 0, -25}, cap), 1);
    EXPECT_EQ(In({0, 0, 131}, cap), 0);
    EXPECT_EQ(In({0, 0, -31}, cap), 0);
    EXPECT_EQ(In({30, 0, 50}, cap), 1);
    EXPECT_EQ(In({31, 0, 50}, cap), 0);
    EXPECT_EQ(In({18, 0, 124}, cap), 1);   // 18^2 + 24^2 = 30^2: on the top sphere
    // 19^2 + 24^2 = 937, over the 900 that the cap's radius allows.
    EXPECT_EQ(In({19, 0, 124}, cap), 0);
}

TEST_F(ShapeTest, RingSector) {
    // A ring from radius 10 to 100, 50 high from its foot, facing +x. The width of 16384 is the
    // whole opening, so a point may lie up to 8192, an eighth of a turn, to either side.
    const SNavBaseShape sec = Shape(SSHAPE_SECTOR, {0, 0, 0}, 10, 100, 50, 16384);
    EXPECT_EQ(In({50, 0, 10}, sec), 1);
    EXPECT_EQ(In({50, 40, 10}, sec), 1);
    EXPECT_EQ(In({50, -40, 10}, sec), 1);
    EXPECT_EQ(In({50, 50, 10}, sec), 1);  // exactly half the width off the facing
    // Straight along +y is 16384 off the facing, twice the allowed half width.
    EXPECT_EQ(In({0, 50, 10}, sec), 0);
    // This point and the next three each break one limit only: too near, too far, too high and too
    // low.
    EXPECT_EQ(In({5, 0, 10}, sec), 0);
    EXPECT_EQ(In({101, 0, 10}, sec), 0);
    EXPECT_EQ(In({50, 0, 51}, sec), 0);
    EXPECT_EQ(In({50, 0, -1}, sec), 0);
    // Facings are taken modulo a turn; a negative one is made positive, and the gap wraps.
    EXPECT_EQ(In({0, -50, 10}, Shape(SSHAPE_SECTOR, {0, 0, 0}, 10, 100, 50, 16384, -16384)), 1);
    // Facing 65000 is 536 short of a full turn. The plain difference from direction 0 would be
    // 65000, but the shorter way round is 536, well under 8192.
    EXPECT_EQ(In({50, 0, 10}, Shape(SSHAPE_SECTOR, {0, 0, 0}, 10, 100, 50, 16384, 65000)), 1);
    // Two full turns drop out and leave a facing of 16384, so +x is a quarter turn away and
    // outside.
    EXPECT_EQ(In({50, 0, 10}, Shape(SSHAPE_SECTOR, {0, 0, 0}, 10, 100, 50, 16384, 65536 * 2 + 16384)), 0);
}

TEST_F(ShapeTest, PointAndUnknownTypesHoldNothing) {
    // Even the shape's own position is not inside a point, which matters for pair tests that ask
    // whether one shape holds the other's position.
    EXPECT_EQ(In({0, 0, 0}, Shape(SSHAPE_POINT, {0, 0, 0})), 0);
    // The sizes are generous here, so the 0 comes from the type and not from an empty volume.
    EXPECT_EQ(In({0, 0, 0}, Shape(7, {0, 0, 0}, 100, 100, 100)), 0);
}

TEST_F(ShapeTest, SizesAndBoxes) {
    struct Case {
        SNavBaseShape s;
        i32 height, radius;
        SLogicVectorBase min, max;
    };
    // Three different coordinates away from the origin, so a swapped axis or a forgotten position
    // shows up in the expected boxes.
    const SLogicVectorBase p(100, 200, 300);
    // The box's radius is its flat diagonal, Sqrt(30^2 + 40^2) = 50, and its height is the half
    // extent 5, not 10. Cylinder and capsule boxes both start a radius below the foot, 300 - 7 =
    // 293, but only the capsule's also ends a radius above the top, 300 + 50 + 7 = 357. A type
    // that is not handled yields zeros at the origin instead of the position.
    const Case cases[] = {
        {Shape(SSHAPE_POINT, p, 5, 5, 5), 0, 0, p, p},
        {Shape(SSHAPE_SPHERE, p, 10), 10, 10, {90, 190, 290}, {110, 210, 310}},
        {Shape(SSHAPE_BOX, p, 30, 40, 5), 5, 50, {70, 160, 295}, {130, 240, 305}},
        {Shape(SSHAPE_CYLINDER, p, 50, 7), 50, 7, {93, 193, 293}, {107, 207, 350}},
        {Shape(SSHAPE_CAPSULE, p, 50, 7), 50, 7, {93, 193, 293}, {107, 207, 357}},
        {Shape(SSHAPE_SECTOR, p, 3, 7, 40, 100), 40, 7, {93, 193, 300}, {107, 207, 340}},
        {Shape(9, p, 1, 2, 3), 0, 0, {0, 0, 0}, {0, 0, 0}},
        {Shape(SSHAPE_DCOLLISION, p, 0), 0, 0, {0, 0, 0}, {0, 0, 0}},  // no model without the navigation
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.s.GetShapeHeight(), c.height) << c.s.type;
        EXPECT_EQ(c.s.GetShapeRadius(), c.radius) << c.s.type;
        SLogicVectorBase mn, mx;
        c.s.GetShapeBox(mn, mx);
        EXPECT_EQ(mn, c.min) << c.s.type;
        EXPECT_EQ(mx, c.max) << c.s.type;
    }
    SLogicVectorBase mn, mx;
    // This overload takes the position as an argument, so the box is centred on the origin
    // although the shape itself sits at p.
    Shape(SSHAPE_SPHERE, p, 10).GetShapeBox({0, 0, 0}, mn, mx);
    EXPECT_EQ(mn, SLogicVectorBase(-10, -10, -10));
    EXPECT_EQ(mx, SLogicVectorBase(10, 10, 10));
}

TEST_F(ShapeTest, SetShapeBox) {
    // Chosen for whole roots: 3, 4, 12 has length 13 and its flat part 3, 4 has length 5.
    const SLogicVectorBase v(3, 4, 12);
    SNavBaseShape s = Shape(SSHAPE_SPHERE, {0, 0, 0});
    s.SetShapeBox(v, 9);
    EXPECT_EQ(s.a, 13);
    s = Shape(SSHAPE_BOX, {0, 0, 0});
    s.SetShapeBox(v, 9);
    EXPECT_EQ(std::make_tuple(s.a, s.b, s.c), std::make_tuple(3, 4, 12));
    s = Shape(SSHAPE_CAPSULE, {0, 0, 0});
    s.SetShapeBox(v, 9);
    // A capsule gets twice the vertical half extent as height, 2 * 12 = 24, and the flat length 5
    // as radius.
    EXPECT_EQ(std::make_tuple(s.a, s.b), std::make_tuple(24, 5));
    // The inner radius is reset from 8 to 0, while the angular width 77 is left alone.
    s = Shape(SSHAPE_SECTOR, {0, 0, 0}, 8, 0, 0, 77);
    s.SetShapeBox(v, 9);
    EXPECT_EQ(std::make_tuple(s.a, s.b, s.c, s.d), std::make_tuple(0, 5, 24, 77));
    s = Shape(SSHAPE_DCOLLISION, {0, 0, 0});
    s.SetShapeBox(v, 9);
    // Only a model shape uses the second argument: it becomes the model index, and the vector is
    // ignored.
    EXPECT_EQ(s.a, 9);
    // A point keeps whatever sizes it had.
    s = Shape(SSHAPE_POINT, {0, 0, 0}, 1, 2, 3);
    s.SetShapeBox(v, 9);
    EXPECT_EQ(std::make_tuple(s.a, s.b, s.c), std::make_tuple(1, 2, 3));
}

TEST_F(ShapeTest, PairsFallBackToThePointTest) {
    // The first shape supplies the volume and the second only its position, so the order of the
    // arguments matters.
    const SNavBaseShape sphere = Shape(SSHAPE_SPHERE, {0, 0, 0}, 50);
    EXPECT_EQ(m.ShapeIntersetShape(sphere, Shape(SSHAPE_POINT, {0, 40, 0})), 1);
    EXPECT_EQ(m.ShapeIntersetShape(sphere, Shape(SSHAPE_POINT, {0, 60, 0})), 0);
    // Only B's position counts, not its volume.
    EXPECT_EQ(m.ShapeIntersetShape(sphere, Shape(SSHAPE_SPHERE, {0, 60, 0}, 500)), 0);
    // Swapped round, the point is asked to hold the sphere's centre. It holds nothing, so the
    // answer is 0 although the two coincide.
    EXPECT_EQ(m.ShapeIntersetShape(Shape(SSHAPE_POINT, {0, 0, 0}), sphere), 0);
}

TEST_F(ShapeTest, SectorAgainstCapsule) {
    // The same sector as in the point tests, so the two rules for the edge of the opening can be
    // compared directly.
    const SNavBaseShape sec = Shape(SSHAPE_SECTOR, {0, 0, 0}, 10, 100, 50, 16384);
    EXPECT_EQ(m.ShapeIntersetShape(sec, Shape(SSHAPE_CAPSULE, {50, 0, 0}, 10, 5)), 1);
    // The angle gap must stay strictly below half the width here.
    EXPECT_EQ(m.ShapeIntersetShape(sec, Shape(SSHAPE_CAPSULE, {50, 50, 0}, 10, 5)), 0);
    // At 50, 50 the gap is exactly 8192. The point test accepts that, the capsule test above does
    // not.
    EXPECT_EQ(m.PointIntersetShape({50, 50, 0}, sec), 1);
    // The capsule's core must overlap the sector's height; its radius plays no part.
    EXPECT_EQ(m.ShapeIntersetShape(sec, Shape(SSHAPE_CAPSULE, {50, 0, -50}, 60, 5)), 1);
    // The core spans -50 to -10 and stops short of the sector's foot at 0. A radius of 500 does
    // not bridge the gap.
    EXPECT_EQ(m.ShapeIntersetShape(sec, Shape(SSHAPE_CAPSULE, {50, 0, -50}, 40, 500)), 0);
    // The sector's top at 50 is included, so a core that starts there still touches it.
    EXPECT_EQ(m.ShapeIntersetShape(sec, Shape(SSHAPE_CAPSULE, {50, 0, 50}, 10, 5)), 1);
    EXPECT_EQ(m.ShapeIntersetShape(sec, Shape(SSHAPE_CAPSULE, {50, 0, 51}, 10, 5)), 0);
    // Distance is measured to the capsule's axis: 5 is inside the hole of radius 10, and the
    // capsule's own 50 does not carry it into the ring.
    EXPECT_EQ(m.ShapeIntersetShape(sec, Shape(SSHAPE_CAPSULE, {5, 0, 0}, 10, 50)), 0);
}

TEST_F(ShapeTest, BoxAgainstCapsuleSamplesTheCore) {
    const SNavBaseShape box = Shape(SSHAPE_BOX, {0, 0, 0}, 100, 20, 20);
    // Widened by the capsule's radius: y 50 lies within 20 + 40.
    EXPECT_EQ(m.ShapeIntersetShape(box, Shape(SSHAPE_CAPSULE, {0, 50, -200}, 300, 40)), 1);
    // 70 exceeds the widened limit of 20 + 40 = 60.
    EXPECT_EQ(m.ShapeIntersetShape(box, Shape(SSHAPE_CAPSULE, {0, 70, -200}, 300, 40)), 0);
    // This core ends at z -100, below the widened box, whose lower face is at -60.
    EXPECT_EQ(m.ShapeIntersetShape(box, Shape(SSHAPE_CAPSULE, {0, 50, -200}, 100, 40)), 0);
    // The core is sampled no higher than 1000 above the foot.
    EXPECT_EQ(m.ShapeIntersetShape(box, Shape(SSHAPE_CAPSULE, {0, 0, -1100}, 5000, 40)), 0);
    // The highest sample is at -1000 + 1000 = 0, inside the box. From -1100 it would be -100,
    // still below -60, even though the core itself is 5000 long.
    EXPECT_EQ(m.ShapeIntersetShape(box, Shape(SSHAPE_CAPSULE, {0, 0, -1000}, 5000, 40)), 1);
    // A negative height gives no overlap, even with the foot at the box's centre.
    EXPECT_EQ(m.ShapeIntersetShape(box, Shape(SSHAPE_CAPSULE, {0, 0, 0}, -5, 40)), 0);
}

// A collision model served through the hooks, as the navigation runtime serves its own.
struct FakeModel {
    u32 size = 32;
    u32 dims[3] = {1, 1, 1};
    i32 min[3] = {0, 0, 0};
    std::vector<u8> cells;  // 4 bytes each
    // What the flag callback reports for an occupied cell. A test changes it to show that a value
    // other than 1 does not count as solid.
    u32 flag = 1;
};
// A model shape's first size is an index into this array. The entries point into the running
// fixture and own nothing.
FakeModel* g_models[2] = {nullptr, nullptr};

// Fills the view with pointers into the model itself, so the model must outlive the query and its
// cell list must not grow meanwhile. An index past the array or an empty entry returns 0, which is
// how the tests get a missing model.
i32 FakeFind(u32 index, SShapeDCollisionView& out) {
    if (index >= 2 || !g_models[index]) return 0;
    const FakeModel& f = *g_models[index];
    out.model = &f;
    out.cellSize = f.size;
    for (int k = 0; k < 3; ++k) {
        out.dims[k] = f.dims[k];
        out.boundMin[k] = f.min[k];
        // Upper bounds are inclusive: 4 cells of 32 from 0 end at 127. The unsigned product is
        // cast to signed before it meets a lower bound that may be negative, as in -112 + 224 - 1
        // = 111.
        out.boundMax[k] = f.min[k] + static_cast<i32>(f.dims[k] * f.size) - 1;
    }
    out.cells = f.cells.data();
    out.cellCount = static_cast<u32>(f.cells.size() / 4);
    return 1;
}

u32 FakeFlag(const void* model, i32 x, i32 y, i32 z) {
    const FakeModel& f = *static_cast<const FakeModel*>(model);
    const i32 p[3] = {x, y, z};
    i32 idx[3];
    for (int k = 0; k < 3; ++k) {
        // Must come before the division, which rounds toward zero: an offset of -5 would otherwise
        // land in cell 0.
        if (p[k] < f.min[k]) return 0;
        idx[k] = (p[k] - f.min[k]) / static_cast<i32>(f.size);
        if (idx[k] >= static_cast<i32>(f.dims[k])) return 0;
    }
    // Each record holds three grid indexes and a fourth byte that is not compared. Points in the
    // grid but in no listed cell fall through to 0.
    for (size_t i = 0; i + 3 < f.cells.size(); i += 4) {
        if (f.cells[i] == idx[0] && f.cells[i + 1] == idx[1] && f.cells[i + 2] == idx[2]) return f.flag;
    }
    return 0;
}

class ShapeModelTest : public ShapeTest {
protected:
    void SetUp() override {
        hooks.math = &g_MathUtility;
        hooks.findDCollision = FakeFind;
        hooks.getFlag = FakeFlag;
        // Registers the address of a fixture member, so it has to be withdrawn before the fixture
        // is destroyed.
        SSetShapeNavHooks(&hooks);
        // Sparse: a 4 x 1 x 1 grid with only its third cell occupied.
        sparse.dims[0] = 4;
        sparse.cells = {2, 0, 0, 0};
        // Dense: 7 x 7 x 7 = 343 cells, all occupied, so more than 300.
        for (u32& d : dense.dims) d = 7;
        // 7 cells of 32 make 224, so starting at -112 centres the grid on the model's position.
        dense.min[0] = dense.min[1] = dense.min[2] = -112;
        for (u8 i = 0; i < 7; ++i)
            for (u8 j = 0; j < 7; ++j)
                for (u8 k = 0; k < 7; ++k) dense.cells.insert(dense.cells.end(), {i, j, k, 0});
        g_models[0] = &sparse;
        g_models[1] = &dense;
    }
    void TearDown() override {
        // The hooks go first, then the models they reach through the array.
        SSetShapeNavHooks(nullptr);
        g_models[0] = g_models[1] = nullptr;
    }
    SShapeNavHooks hooks;
    FakeModel sparse, dense;
};

TEST_F(ShapeModelTest, PointInsideModelNeedsFlagOne) {
    // Model axes (first, up, -y) with a quarter turn: cell (2, 0, 0) centres at (80, 16, 16), which is
    // logic (16, 80, 16) from the model's position.
    const SNavBaseShape model = Shape(SSHAPE_DCOLLISION, {1000, 1000, 0}, 0);
    EXPECT_EQ(In({1016, 1080, 16}, model), 1);
    // The occupied cell lies along +y from the position. An equal distance along +x meets no cell.
    EXPECT_EQ(In({1080, 984, 16}, model), 0);
    EXPECT_EQ(In({1016, 1016, 16}, model), 0);  // cell (0, 0, 0) is empty
    sparse.flag = 3;
    EXPECT_EQ(In({1016, 1080, 16}, model), 0);
    sparse.flag = 1;
    // Turned by a quarter, the cell comes round to -x.
    EXPECT_EQ(In({1000 - 80, 1016, 16}, Shape(SSHAPE_DCOLLISION, {1000, 1000, 0}, 0, 0, 0, 0, 16384)), 1);
    // No model has index 5, so the lookup returns 0 and nothing is inside.
    EXPECT_EQ(In({1016, 1080, 16}, Shape(SSHAPE_DCOLLISION, {1000, 1000, 0}, 5)), 0);
}

TEST_F(ShapeModelTest, ModelSizes) {
    // The sparse grid spans 127 by 31 by 31 between its inclusive bounds. The radius is half the
    // flat diagonal, while the box takes the full space diagonal in each direction so that it
    // covers the model however it is turned.
    const SNavBaseShape s = Shape(SSHAPE_DCOLLISION, {0, 0, 0}, 0);
    EXPECT_EQ(s.GetShapeHeight(), 31);
    EXPECT_EQ(s.GetShapeRadius(), g_MathUtility.Sqrt(127 * 127 + 31 * 31) / 2);
    SLogicVectorBase mn, mx;
    s.GetShapeBox(mn, mx);
    const i32 r = g_MathUtility.Sqrt(127 * 127 + 31 * 31 + 31 * 31);
    EXPECT_EQ(mn, SLogicVectorBase(-r, -r, -r));
    EXPECT_EQ(mx, SLogicVectorBase(r, r, r));
}

TEST_F(ShapeModelTest, SparseModelIsTestedCellByCell) {
    const SNavBaseShape model = Shape(SSHAPE_DCOLLISION, {0, 0, 0}, 0);
    EXPECT_EQ(m.ShapeIntersetShape(Shape(SSHAPE_SPHERE, {16, 80, 16}, 20), model), 1);
    // 64 from the centre of the only occupied cell: inside the grid's bounds, but touching nothing
    // solid.
    EXPECT_EQ(m.ShapeIntersetShape(Shape(SSHAPE_SPHERE, {16, 16, 16}, 20), model), 0);
    EXPECT_EQ(m.ShapeIntersetShape(Shape(SSHAPE_BOX, {16, 80, 16}, 5, 5, 5), model), 1);
    // Each cell is tested against the other shape's volume, and a point has none, so it misses
    // even at the cell's centre.
    EXPECT_EQ(m.ShapeIntersetShape(Shape(SSHAPE_POINT, {16, 80, 16}), model), 0);
    EXPECT_EQ(m.ShapeIntersetShape(Shape(SSHAPE_SPHERE, {16, 80, 16}, 20), Shape(SSHAPE_DCOLLISION, {0, 0, 0}, 7)), 0);
}

TEST_F(ShapeModelTest, DenseModelIsItsBox) {
    // Bounds -112 .. 111 on each axis: the box reaches Sqrt(3 * 223^2) = 386 around the position.
    const SNavBaseShape model = Shape(SSHAPE_DCOLLISION, {0, 0, 0}, 1);
    const i32 r = g_MathUtility.Sqrt(3 * 223 * 223);
    // Unlike with the sparse model, a point can hit here, because the model's box is what does the
    // holding.
    EXPECT_EQ(m.ShapeIntersetShape(Shape(SSHAPE_POINT, {r, 0, 0}), model), 1);
    EXPECT_EQ(m.ShapeIntersetShape(Shape(SSHAPE_POINT, {r + 1, 0, 0}), model), 0);
    // The sphere's centre is 10 beyond the box and its radius is 10, so touching counts.
    EXPECT_EQ(m.ShapeIntersetShape(Shape(SSHAPE_SPHERE, {r + 10, 0, 0}, 10), model), 1);
    // A box samples the model's upright axis inside itself, widened by a sixth of the extents (111).
    EXPECT_EQ(m.ShapeIntersetShape(Shape(SSHAPE_BOX, {0, 130, 100}, 20, 20, 20), model), 1);
    // The widened half extent is 20 + 111 = 131: 130 from the axis was within it, 140 is not.
    EXPECT_EQ(m.ShapeIntersetShape(Shape(SSHAPE_BOX, {0, 140, 100}, 20, 20, 20), model), 0);
    EXPECT_EQ(m.ShapeIntersetShape(Shape(SSHAPE_BOX, {0, 0, -140}, 20, 20, 20), model), 0);
    EXPECT_EQ(m.ShapeIntersetShape(Shape(SSHAPE_BOX, {0, 0, 350}, 20, 20, 20), model), 0);
}

}  // namespace
