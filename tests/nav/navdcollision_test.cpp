#include "nav/navdcollision.h"

#include <gtest/gtest.h>

namespace {

// A model of n0 x n1 x n2 bricks of 2^shift units from min.
void Grid(SDCollision& m, u32 shift, u32 n0, u32 n1, u32 n2, i32 min0 = 0, i32 min1 = 0, i32 min2 = 0) {
    m.shift = shift;
    m.brickSize = 1 << shift;
    m.count[0] = n0;
    m.count[1] = n1;
    m.count[2] = n2;
    m.brickCount = (n0 * n1 * n2 + 31) / 32 * 32;
    const i32 mins[3] = {min0, min1, min2};
    for (int k = 0; k < 3; ++k) {
        m.boundMin[k] = mins[k];
        m.boundMax[k] = mins[k] + static_cast<i32>(m.count[k] << shift) - 1;
    }
}

TEST(DCollision, LayersAndFlags) {
    SDCollision m;
    Grid(m, 5, 3, 3, 3, -48, 0, -48);
    EXPECT_EQ(m.brickCount, 32u);
    EXPECT_EQ(m.GetFlag(0, 0, 0), 0u);  // no layers yet
    EXPECT_EQ(m.GetBrickDataCount(), 0u);

    m.SetFlag(0, 40, 0, 1, 0, 0);
    EXPECT_EQ(m.layerCount, 1u);
    EXPECT_EQ(m.GetBrickDataCount(), 4u);
    m.SetFlag(1, 1, 1, 2, 0, 1);  // same brick by index
    EXPECT_EQ(m.layerCount, 2u);
    EXPECT_EQ(m.GetFlag(-16, 32, -16), 3u);
    EXPECT_EQ(m.GetFlag(-17, 32, -16), 0u);

    m.SetFlag(2, 2, 2, 4, 0, 1);
    EXPECT_EQ(m.layerCount, 3u);
    EXPECT_EQ(m.GetBrickDataCount(), 12u);
    EXPECT_EQ(m.GetFlag(47, 95, 47), 4u);  // the maximum bound is inside
    EXPECT_EQ(m.GetFlag(48, 95, 47), 0u);
    EXPECT_EQ(m.GetFlag(47, 96, 47), 0u);

    // A flag sharing some bits with existing layers has no layer of its own: nothing changes.
    m.SetFlag(-48, 0, -48, 3, 0, 0);
    EXPECT_EQ(m.layerCount, 3u);
    EXPECT_EQ(m.GetFlag(-48, 0, -48), 0u);

    m.SetFlag(-48, 0, -48, 2, 1, 0);  // clearing a bit never set
    EXPECT_EQ(m.GetFlag(-16, 32, -16), 3u);
    m.SetFlag(-16, 32, -16, 1, 1, 0);
    EXPECT_EQ(m.GetFlag(-16, 32, -16), 2u);
    m.SetFlag(500, 0, 0, 8, 0, 0);  // outside the bounds: ignored, no layer
    EXPECT_EQ(m.layerCount, 3u);
    m.SetFlag(9, 9, 9, 4, 0, 1);  // combined index beyond the brick count
    EXPECT_EQ(m.GetFlag(47, 95, 47), 4u);
}

TEST(DCollision, BricksOffTheGridAreEmpty) {
    // Bounds wider than the grid along the middle axis: a point there must not read the brick whose
    // combined index it would alias, (1, 0, 0).
    SDCollision m;
    Grid(m, 5, 3, 3, 3);
    m.boundMax[1] += 64;
    m.SetFlag(1, 0, 0, 1, 0, 1);
    EXPECT_EQ(m.GetFlag(32, 0, 0), 1u);
    EXPECT_EQ(m.GetFlag(0, 96, 0), 0u);
    m.SetFlag(0, 96, 0, 1, 1, 0);  // nor clear it
    EXPECT_EQ(m.GetFlag(32, 0, 0), 1u);
    m.SetFlag(0, 3, 0, 2, 0, 1);  // an index off the grid is ignored too, without a layer
    EXPECT_EQ(m.layerCount, 1u);
    EXPECT_EQ(m.GetFlag(32, 0, 0), 1u);
}

TEST(DCollision, FastFindLists) {
    SDCollision m;
    Grid(m, 4, 2, 8, 2);
    m.SetFlag(1, 5, 0, 1, 0, 1);
    m.SetFlag(1, 2, 0, 2, 0, 1);
    m.SetFlag(0, 7, 1, 1, 0, 1);
    m.BuildFastFindData();
    ASSERT_EQ(m.cells.size(), 3u);
    // Axis 0 outermost, axis 2 innermost.
    EXPECT_EQ(std::make_tuple(m.cells[0].i0, m.cells[0].i1, m.cells[0].i2), std::make_tuple(0, 7, 1));
    EXPECT_EQ(std::make_tuple(m.cells[1].i0, m.cells[1].i1, m.cells[1].i2), std::make_tuple(1, 2, 0));
    EXPECT_EQ(std::make_tuple(m.cells[2].i0, m.cells[2].i1, m.cells[2].i2), std::make_tuple(1, 5, 0));
    // The column (1, 0) is listed once, by its lowest brick.
    ASSERT_EQ(m.columns.size(), 2u);
    EXPECT_EQ(m.columns[1].i1, 2);
    EXPECT_EQ(m.layerCells[0].size(), 2u);
    EXPECT_EQ(m.layerCells[1].size(), 1u);
    m.SetFlag(1, 5, 0, 1, 1, 1);
    m.BuildFastFindData();
    EXPECT_EQ(m.cells.size(), 2u);
}

}  // namespace
