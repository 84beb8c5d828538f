// The global boss's shared figures without cores: the life pool under hits from many threads at once, the
// ranking with its trends and publication, and the level bands of the life pool.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "center/task/centerglobal_boss.h"

namespace {

std::atomic<u32> g_now{5000};
u32 Now() { return g_now.load(); }

class GBoss : public ::testing::Test {
protected:
    void SetUp() override {
        SGBoss::SetClock(Now);
        boss = SGetGBoss();
        boss->Prestart();
    }
    void TearDown() override {
        boss->End();
        SGBoss::SetClock(nullptr);
    }
    SGBoss* boss = nullptr;
};

TEST_F(GBoss, TheLastHitsOfManyThreadsAtOnceMakeExactlyOneKillerAndLifeEndsAtZero) {
    // 8 threads hit a pool of 8000 by 3 until it is gone: one kill, life 0, never below.
    for (i32 i = 0; i < 8; ++i) boss->AddParticipant("x", 0, 1, 0);
    boss->SetLifeForTest(8000);
    std::atomic<i32> kills{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> ts;
    for (i32 t = 0; t < 8; ++t)
        ts.emplace_back([&, t] {
            while (!go.load()) {
            }
            for (i32 k = 0; k < 2000; ++k) kills += static_cast<i32>(boss->ModLifeOf(t, -3));
        });
    go = true;
    for (auto& t : ts) t.join();
    EXPECT_EQ(kills.load(), 1);
    EXPECT_EQ(boss->GetCurLife(), 0);
    EXPECT_GE(boss->GetKiller(), 0);
    i64 dealt = 0;
    for (i32 t = 0; t < 8; ++t) dealt += boss->GetRuntimeDmg(t);
    // Every hit that found the boss alive counted; at least the whole pool was dealt.
    EXPECT_GE(dealt, 8000);
    EXPECT_EQ(boss->ModLifeOf(1, -3), 0u);
}

TEST_F(GBoss, AHealLowersTheHealersDamageAndNeverKills) {
    boss->AddParticipant("a", 0, 1, 0);
    boss->SetLifeForTest(100);
    EXPECT_EQ(boss->ModLifeOf(0, -30), 0u);
    EXPECT_EQ(boss->ModLifeOf(0, 10), 0u);
    EXPECT_EQ(boss->GetRuntimeDmg(0), 20);
    EXPECT_EQ(boss->GetCurLife(), 80);
    EXPECT_EQ(boss->ModLifeOf(3000, -1), 0u);
    EXPECT_EQ(boss->ModLifeOf(-1, -1), 0u);
    EXPECT_EQ(boss->GetRuntimeRank(3000), -1);
    EXPECT_EQ(boss->GetRuntimeDmg(-1), 0);
}

TEST_F(GBoss, RerankGivesTrendsAndPublishesANewVersion) {
    for (i32 i = 0; i < 6; ++i) boss->AddParticipant("p", 0, 1, 0);
    boss->SetLifeForTest(1000000);
    for (i32 i = 0; i < 6; ++i) boss->ModLifeOf(i, -(60 - 10 * i));  // places follow the indexes
    boss->Rerank();
    EXPECT_EQ(boss->GetRankVersion(), 1);
    EXPECT_EQ(boss->GetRuntimeRank(4), 4);
    // The 5th passes the 4th and the 3rd; the 1st stays.
    boss->ModLifeOf(4, -25);
    boss->Rerank();
    EXPECT_EQ(boss->GetRankVersion(), 2);
    EXPECT_EQ(boss->GetRuntimeRank(4), 2);
    EXPECT_EQ(boss->GetTrend(4), -1);
    EXPECT_EQ(boss->GetTrend(0), 0);
    EXPECT_EQ(boss->GetTrend(2), 1);
    const SGBossRankData* pub = boss->GetPublished();
    EXPECT_EQ(pub[2].index, 4u);
    EXPECT_EQ(pub[2].damage, 45);
    // A world's copy follows the version once, and again only after the next publication.
    static SGBossRankBillboard copy;
    i32 version = 0;
    boss->RrefreshBillboard(&copy, version);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(copy.data[0].index, 0u);
    boss->SwapRank(1);  // nothing pending: no new version
    EXPECT_EQ(boss->GetRankVersion(), 2);
}

TEST_F(GBoss, EqualDamagesFillBothPlaces) {
    for (i32 i = 0; i < 3; ++i) boss->AddParticipant("p", 0, 1, 0);
    boss->SetLifeForTest(1000);
    boss->ModLifeOf(0, -5);
    boss->ModLifeOf(1, -5);
    boss->Rerank();
    const SGBossRankData* pub = boss->GetPublished();
    EXPECT_EQ(pub[0].index + pub[1].index, 1u);
    EXPECT_EQ(pub[2].index, 2u);
}

TEST_F(GBoss, LevelBands) {
    const std::pair<i32, i32> cases[] = {{0, 0}, {19, 0}, {20, 1}, {24, 1}, {25, 2}, {34, 3}, {35, 4}, {39, 4},
                                         {40, 5}, {200, 5}};
    for (auto [level, band] : cases) EXPECT_EQ(SGBoss::LifeBand(level), band) << level;
}

TEST_F(GBoss, SignUpsStopAtThreeThousand) {
    for (i32 i = 0; i < kGBossMaxParticipants; ++i) ASSERT_EQ(boss->AddParticipant("p", 0, 1, 0), 1u);
    EXPECT_EQ(boss->AddParticipant("late", 0, 1, 0), 0u);
    EXPECT_EQ(boss->GetCount(), kGBossMaxParticipants);
    SGBossPushStartParam(boss, nullptr);
    EXPECT_EQ(boss->GetCount(), kGBossMaxParticipants);
}

}  // namespace
