// A player leaving the game gives the world's statistics its avatar's attributes: per profession and level the
// maximum, sum and count of each of the 60 compound attributes and the two attack ranges' upper ends, only
// while shared slot 6674 holds 1.
#include "core/center_shrdata.h"
#include "tests/world/player/world_fixture.h"
#include "world/npc/npc.h"
#include "world/statistic/world_statistic.h"

namespace {

using namespace wptest;

class LeaveStats : public WorldPlayers {
protected:
    void BeforeCfgLoad() override {
        g_ExtraWorldModule = [](u32 slot) { return SMakeWorldStatisticWorldModule(slot); };
    }
    void TearDown() override {
        SChgCenterComShrData(SCSD_ATTR_STAT_ON, m_switch);
        WorldPlayers::TearDown();
        g_ExtraWorldModule = nullptr;
    }
    // Gives the avatar known current values: attribute a is 100 + a, the attack ranges end at 900 and 700.
    void SetKnown(SPlayer* p) {
        OnWorld([&] {
            SNpc* n = p->GetNpc();
            for (u32 a = 0; a < SNCA_COUNT; ++a) n->SetCompoundAttr(a, compound_current_idx, static_cast<i32>(100 + a));
            n->SetRangeAttr(0, range_high_idx, compound_current_idx, 900);
            n->SetRangeAttr(1, range_high_idx, compound_current_idx, 700);
        });
    }
    // The 186 counters (maximum, sum, count of each of 62 attributes) of the player's profession and level.
    std::vector<i64> Region(i32 prof, i32 level) {
        std::vector<i64> v;
        OnWorld([&] {
            SWorldStatisticMgr* st = SGetWorldStatistic();
            ASSERT_NE(st, nullptr);
            const u32 base = 777642 + 18600 * static_cast<u32>(prof) + 186 * static_cast<u32>(level);
            for (u32 i = 0; i < 186; ++i) v.push_back(st->GetCounter(base + i));
        });
        return v;
    }
    i32 m_switch = SGetCenterComShrData(SCSD_ATTR_STAT_ON);
};

TEST_F(LeaveStats, ALeavingPlayersAttributesAreCountedWhileTheSwitchHoldsOne) {
    SPlayer* p = Enter(521, "Counted", 0);
    ASSERT_NE(p, nullptr);
    i32 prof = -1, level = -1;
    OnWorld([&] {
        prof = p->GetNpc()->GetProf();
        level = p->GetNpc()->GetLevel();
    });
    ASSERT_GE(prof, 0);
    ASSERT_LE(prof, 4);
    const std::vector<i64> before = Region(prof, level);
    SetKnown(p);
    // Switched off (2 is not on): the leave counts nothing.
    SChgCenterComShrData(SCSD_ATTR_STAT_ON, 2);
    Leave(p, 521);
    EXPECT_EQ(Region(prof, level), before);

    p = Enter(522, "CountedToo", 1);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        ASSERT_EQ(p->GetNpc()->GetProf(), prof);
        ASSERT_EQ(p->GetNpc()->GetLevel(), level);
    });
    SetKnown(p);
    SChgCenterComShrData(SCSD_ATTR_STAT_ON, 1);
    Leave(p, 522);
    const std::vector<i64> after = Region(prof, level);
    for (u32 a = 0; a < 62; ++a) {
        const i64 v = a < 60 ? 100 + a : a == 60 ? 900 : 700;
        EXPECT_EQ(after[3 * a], std::max<i64>(before[3 * a], v)) << "maximum of " << a;
        EXPECT_EQ(after[3 * a + 1] - before[3 * a + 1], v) << "sum of " << a;
        EXPECT_EQ(after[3 * a + 2] - before[3 * a + 2], 1) << "count of " << a;
    }
}

}  // namespace
