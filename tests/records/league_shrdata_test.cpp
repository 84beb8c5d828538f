// The league's shared integers: a shop stock two world threads sell from at once, and indexes out of range.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "records/league_shrdata.h"

namespace {

TEST(LeagueShrData, TwoWorldsSellingTheLastItemAtOnceLeaveTheStockAtZero) {
    SCWLeagueShrData d;
    d.Init();
    for (int round = 0; round < 2000; ++round) {
        d.ChgWorldShrIData(7, 1);
        std::atomic<int> ready{0};
        i32 after[2] = {-5, -5};
        auto sell = [&](int w) {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            after[w] = d.CostWorldShrIData(7, 1);
        };
        std::thread a(sell, 0), b(sell, 1);
        a.join(), b.join();
        ASSERT_EQ(d.GetWorldShrIData(7), 0) << round;
        ASSERT_EQ(after[0], 0) << round;
        ASSERT_EQ(after[1], 0) << round;
    }
}

TEST(LeagueShrData, IndexesPastTheirRangesChangeNothing) {
    SCWLeagueShrData d;
    d.Init();
    d.ChgWorldShrIData(SCWLeagueShrData::kWorldInts, 9);
    EXPECT_EQ(d.ModWorldShrIData(SCWLeagueShrData::kWorldInts, 9), 0);
    EXPECT_EQ(d.CostWorldShrIData(SCWLeagueShrData::kWorldInts, 1), 0);
    d.ChgCWShrIData(SCWLeagueShrData::kCWInts, 9);
    EXPECT_EQ(d.ModCWShrIData(SCWLeagueShrData::kCWInts, 9), 0);
    d.OrCWShrIData(SCWLeagueShrData::kCWInts, 2);
    for (u32 i = 0; i < SCWLeagueShrData::kWorldInts; ++i) EXPECT_EQ(d.GetWorldShrIData(i), 0) << i;
    for (u32 i = 0; i < SCWLeagueShrData::kCWInts; ++i) EXPECT_EQ(d.GetCWShrIData(i), 0) << i;
    EXPECT_EQ(d.GetCenterShrIData(), 0);
    EXPECT_EQ(d.GetWorldShrIData(SCWLeagueShrData::kWorldInts), 0);
}

TEST(LeagueShrData, ShopItemsOneToAHundredAreWorldIntsBelowThemAndTheCenterHasOnlyIntZero) {
    SCWLeagueShrData d;
    d.Init();
    struct {
        i32 item, count;
        i32 slot;  // the world int it lands in; -1 none
    } cases[] = {{1, 5, 0}, {100, 7, 99}, {0, 3, -1}, {101, 4, -1}, {-1, 6, -1}};
    for (const auto& c : cases) {
        d.ChgShopItemCnt(c.item, c.count);
        EXPECT_EQ(d.GetShopItemCnt(c.item), c.slot < 0 ? 0 : c.count) << c.item;
        if (c.slot >= 0) {
            EXPECT_EQ(d.GetWorldShrIData(static_cast<u32>(c.slot)), c.count) << c.item;
        }
    }
    // Nothing strayed past the shop into the counters behind it.
    for (u32 i = SCWLeagueShrData::kShopSlots; i < SCWLeagueShrData::kWorldInts; ++i) EXPECT_EQ(d.GetWorldShrIData(i), 0);
    // A stock the worlds sell from is the one the accessor reads.
    EXPECT_EQ(d.CostWorldShrIData(99, 2), 5);
    EXPECT_EQ(d.GetShopItemCnt(100), 5);
    d.ChgCenterShrIData(0, 9);
    d.ChgCenterShrIData(1, 4);
    EXPECT_EQ(d.GetCenterShrIData(), 9);
    EXPECT_EQ(d.GetCWShrIData(SLCW_CHANGES), 0);  // a plain store announces nothing
}

}  // namespace
