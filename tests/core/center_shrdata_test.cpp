/*
 * Checks the center's table of shared integer slots through its free functions: start values,
 * bounds, signed and unsigned access, the global task range, concurrent adds and the trade tax
 * computed from two slots. The tests share one global table, so the fixture runs Init before each
 * of them. Slots are written through one function and read back through another to show that both
 * reach the same storage.
 */
#include "core/center_shrdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/server_interface_imp.h"

namespace {

class CenterShrDataTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(g_CShrData.Init(), 1); }
};

TEST_F(CenterShrDataTest, StartValues) {
    // The slots that start at 1; those not handled by a branch below must start at 0.
    const i32 on[] = {3, 4, 5, 6, 7, 9, 5126, 6666, 6668, 6669, 6670, 6671, 6673};
    for (i32 slot = 0; slot < SCenterShrData::kSlots; ++slot) {
        i32 v = SGetCenterComShrData(slot);
        // These slots have no single expected value, so just the range 0 to 11 is checked.
        if (slot >= SCSD_INST_REWARD_FIRST && slot <= SCSD_INST_REWARD_LAST) {
            EXPECT_GE(v, 0) << slot;
            EXPECT_LE(v, 11) << slot;
        } else if (slot == SCSD_OPEN_TIME) {
            EXPECT_EQ(v, static_cast<i32>(SUnixTimeStamp())) << slot;
        } else if (slot == SCSD_CHANNEL_MAP_PLAYERS) {
            EXPECT_EQ(v, 50);
        } else {
            bool isOn = std::find(std::begin(on), std::end(on), slot) != std::end(on);
            EXPECT_EQ(v, isOn ? 1 : 0) << slot;
        }
    }
    EXPECT_EQ(SGetCenterComShrData(SCSD_AUC_ON), 0);  // auctions stay closed until a script opens them
}

TEST_F(CenterShrDataTest, BoundsAreChecked) {
    // 6675 is the last slot. Outside the table reads give 0, writes do nothing and adds return 0.
    SChgCenterComShrData(6675, 77);
    EXPECT_EQ(SGetCenterComShrData(6675), 77);
    EXPECT_EQ(SGetCenterComShrData(6676), 0);
    EXPECT_EQ(SGetCenterComShrData(-1), 0);
    SChgCenterComShrData(-1, 5);
    SChgCenterComShrData(6676, 5);
    EXPECT_EQ(SAddCenterComShrData(6676, 5), 0);
    EXPECT_EQ(SAddCenterComShrData(-7, 5), 0);
    EXPECT_EQ(SGetCenterComShrData(0), 0);
    // The same 32 bits are read both ways: all ones is -1 signed and 0xFFFFFFFF unsigned.
    SChgCenterUComShrData(20, 0xFFFFFFFFu);
    EXPECT_EQ(SGetCenterComShrData(20), -1);
    EXPECT_EQ(SGetCenterUComShrData(20), 0xFFFFFFFFu);
    EXPECT_EQ(SAddCenterComShrData(20, 2), -1);  // the previous value, wrapping
    EXPECT_EQ(SGetCenterComShrData(20), 1);
    SChgCenterDebugEnable(1);
    EXPECT_EQ(SGetCenterDebugEnable(), 1);
    EXPECT_EQ(SGetCenterComShrData(SCSD_DEBUG), 1);
}

// Task indexes run from 1 to 500 and lie at slot index + 10, so 500 is slot 510 and 1 is slot 11.
// Slot 511, right behind them, is the changed flag; refused indexes must not raise it.
TEST_F(CenterShrDataTest, GlobalTaskValuesRaiseTheChangedSlot) {
    EXPECT_EQ(SGetGlobalTaskShrData(0), 0);
    EXPECT_EQ(SGetGlobalTaskShrData(501), 0);
    SChgGlobalTaskShrData(0, 9);
    SChgGlobalTaskShrData(501, 9);
    EXPECT_EQ(SGetCenterComShrData(SCSD_GTASK_CHANGED), 0);
    SChgGlobalTaskShrData(500, 7);
    EXPECT_EQ(SGetCenterComShrData(510), 7);
    EXPECT_EQ(SGetCenterComShrData(511), 1);
    EXPECT_EQ(SGetGlobalTaskShrData(500), 7);
    // The flag is cleared by hand so that the final check shows Mod raising it again. Mod adds to
    // the value: 0 + 3 - 5 = -2.
    SChgCenterComShrData(511, 0);
    SModGlobalTaskShrData(1, 3);
    SModGlobalTaskShrData(1, -5);
    EXPECT_EQ(SGetCenterComShrData(11), -2);
    EXPECT_EQ(SGetCenterComShrData(511), 1);
}

// Both threads hit one slot a million times, so an add made of a separate read and write would
// very likely lose some.
TEST_F(CenterShrDataTest, ConcurrentAddsAreNotLost) {
    i32 before = SGetCenterComShrData(SCSD_TRAFFIC_SENT);
    auto add = [] {
        for (i32 i = 0; i < 1000000; ++i) SAddCenterComShrData(SCSD_TRAFFIC_SENT, 1);
    };
    std::thread a(add), b(add);
    a.join();
    b.join();
    EXPECT_EQ(SGetCenterComShrData(SCSD_TRAFFIC_SENT), before + 2000000);
}

TEST_F(CenterShrDataTest, TradeTax) {
    struct Case {
        i32 fixed, rate, amount, tax;
    };
    // The rate counts ten-thousandths: 1000 * 500 / 10000 + 10 = 60. Amounts of zero or less owe
    // nothing, not even the fixed part. In the last row amount times rate is far beyond 32 bits,
    // and the result must stop at 2147483647 instead of wrapping.
    const Case cases[] = {
        {10, 500, 1000, 60},
        {10, 500, 0, 0},
        {10, 500, -100, 0},
        {0, 1, 9999, 0},                     // integer division
        {0, 10000, 2147483647, 2147483647},  // the whole amount
        {5, 10000, 2147483647, 2147483647},  // saturated
        {2147483647, 20000, 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        SChgCenterComShrData(SCSD_TRADE_TAX_FIXED, c.fixed);
        SChgCenterComShrData(SCSD_TRADE_TAX_RATE, c.rate);
        EXPECT_EQ(SCalcTradeTax(c.amount), c.tax) << c.fixed << " " << c.rate << " " << c.amount;
    }
}

}  // namespace
