// The world-wide shop stock and price fixes that every world core shares.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "world/item/buysell.h"
#include "world/item/global_buysell.h"

namespace {

TEST(GlobalBuysell, StockLimitsAndRanges) {
    SGlobalBuysellMgr m;
    m.ModifyLimit(1, 1, 5);
    m.ModifyLimit(1, 2, -1);  // an empty limit cell
    struct Case {
        i32 shop, row, count;
        u32 can;
    } cases[] = {
        {1, 1, 6, 0}, {1, 1, 5, 1}, {1, 1, 0, 0},      {1, 2, 1, 0},   {1, 3, 100000, 1},
        {0, 1, 1, 0}, {101, 1, 1, 0}, {1, 1001, 1, 0}, {100, 1000, 1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(m.CanBuy(c.shop, c.row, c.count), c.can) << c.shop << "/" << c.row << "/" << c.count;
    EXPECT_EQ(m.HasSaleLimit(1, 1), 1u);
    EXPECT_EQ(m.HasSaleLimit(1, 3), 0u);
    EXPECT_EQ(m.HasSaleLimit(1, 1001), 0u);
    EXPECT_EQ(m.GetFix(1, 1001), 10000);
    EXPECT_EQ(m.GetLevelFix(8), 0);
    EXPECT_EQ(m.GetLevelFix(7), 10000);

    // Taking stock never sells more than is left nor reaches the unlimited mark.
    EXPECT_EQ(m.ChkBuy(1, 1, 6), 0u);
    EXPECT_EQ(m.GetLimit(1, 1), 5);
    EXPECT_EQ(m.ChkBuy(1, 1, 5), 1u);
    EXPECT_EQ(m.GetLimit(1, 1), 0);
    EXPECT_EQ(m.CanBuy(1, 1, 1), 0u);
    EXPECT_EQ(m.ChkBuy(1, 1, 1), 0u);
    EXPECT_EQ(m.ChkBuy(1, 2, 1), 0u);
    EXPECT_EQ(m.GetLimit(1, 2), -1);
    EXPECT_EQ(m.ChkBuy(1, 3, 1000), 1u);
    EXPECT_EQ(m.GetLimit(1, 3), kBuysellNoLimit);
    m.GiveBack(1, 1, 2);
    EXPECT_EQ(m.GetLimit(1, 1), 2);
    m.GiveBack(1, 3, 2);
    EXPECT_EQ(m.GetLimit(1, 3), kBuysellNoLimit);
}

// Two world cores at once on a row with 2 left, one wanting 5 and one 1: only the 1 is sold.
TEST(GlobalBuysell, TwoWorldsRacingForTheLastStock) {
    SGlobalBuysellMgr m;
    for (int round = 0; round < 200; ++round) {
        m.ModifyLimit(7, 9, 2);
        std::atomic<int> go{0};
        u32 got5 = 9, got1 = 9;
        std::thread a([&] {
            go.fetch_add(1);
            while (go.load() < 2) {
            }
            got5 = m.ChkBuy(7, 9, 5);
        });
        std::thread b([&] {
            go.fetch_add(1);
            while (go.load() < 2) {
            }
            got1 = m.ChkBuy(7, 9, 1);
        });
        a.join();
        b.join();
        ASSERT_EQ(got5, 0u) << round;
        ASSERT_EQ(got1, 1u) << round;
        ASSERT_EQ(m.GetLimit(7, 9), 1) << round;
    }
    // Many small buyers never take more than the stock.
    m.ModifyLimit(7, 10, 1000);
    std::atomic<int> sold{0};
    std::thread t[4];
    for (auto& th : t)
        th = std::thread([&] {
            for (int i = 0; i < 400; ++i)
                if (m.ChkBuy(7, 10, 3)) sold.fetch_add(3);
        });
    for (auto& th : t) th.join();
    EXPECT_EQ(sold.load(), 999);
    EXPECT_EQ(m.GetLimit(7, 10), 1);
}

}  // namespace
