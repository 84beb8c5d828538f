// The player object's own bookkeeping (counters, action disable counts, identity) and the player
// configuration's declaration, without a core.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/test_support.h"
#include "world/combat/skill_mgr.h"
#include "world/player/player.h"
#include "world/player/player_cfg.h"
#include "world/player/playerset.h"

namespace {

// The creator hands out a raw pointer that goes back through its own Release, so the unique_ptr
// below needs this deleter in place of plain delete.
struct CfgRelease {
    void operator()(SPlayerCfg* c) const { c->Release(); }
};

// Builds a configuration from text in memory. The load is checked with EXPECT because ASSERT
// cannot be used in a function that returns a value, so after a failed load the caller still runs
// on and its own checks fail too.
std::unique_ptr<SPlayerCfg, CfgRelease> LoadCfg(const std::string& text) {
    std::unique_ptr<SPlayerCfg, CfgRelease> cfg(static_cast<SPlayerCfg*>(SPlayerCfgCreator::m_Creator.Create()));
    EXPECT_EQ(cfg->ReloadMem(text.c_str(), nullptr), 1u);
    return cfg;
}

TEST(PlayerCfg, SectionsKeysAndTheirIndexes) {
    const auto& secs = SPlayerCfgCreator::m_Creator.GetSections();
    // Must stop the test on failure, since the loop below indexes sections 0 to 6 without a
    // further check.
    ASSERT_EQ(secs.size(), 7u);
    const char* names[] = {"PlayerCommonVar", "PlayerPray",          "PlayerRandTask",   "PlayerTreasureBowl",
                           "SPlayerGBoss",    "SPlayerBillboardFigure", "SPlayerBattleAttr"};
    const size_t counts[] = {280, 4, 7, 8, 17, 20, 4};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(secs[i].name, names[i]);
        EXPECT_EQ(secs[i].keys.size(), counts[i]) << names[i];
    }
    EXPECT_EQ(PCV_COUNT, 280);
    EXPECT_EQ(PBF_COUNT, 20);
    // A table of (section, index, key) that readers rely on.
    struct {
        i32 sec, idx;
        const char* key;
    } cases[] = {
        {0, PCV_PLAYERSAVE_MAX_INTERVAL, "playersave_max_interval"},
        {0, 12, "player_com_cd_series_0"},
        {0, 61, "player_instance_choice_time"},
        {0, 62, "player_team_fatigue_percent_1"},
        {0, 67, "player_instance_choice_time"},
        {0, PCV_PLAYER_ONLINE_BUFFID, "player_online_buffid"},
        {0, 262, "playersave_max_interval_normal"},
        {0, 263, "playersave_max_interval_low"},
        {0, 278, "player_open_max_level"},
        {0, 279, "player_common_smeltgoldcfg"},
        {5, 4, "bb_figure_prof_1_0"},
        {5, 19, "bb_figure_prof_4_3"},
        {6, PBA_PLAYER_BATTLE_LV, "player_battle_lv"},
    };
    // The order of declaration is the index, so a key inserted in the middle shifts every later
    // one. The two billboard rows fit 4 + 4 x (prof - 1) + n: prof 4 with n 3 gives 19, the last
    // of the 20.
    for (const auto& c : cases) EXPECT_EQ(secs[c.sec].keys[c.idx].name, c.key) << c.sec << "/" << c.idx;
    EXPECT_EQ(PCV_PLAYER_ONLINE_BUFFID, 201);
}

TEST(PlayerCfg, ValuesByIndexMissingKeysAndTheTwiceDeclaredKey) {
    auto cfg = LoadCfg("[PlayerCommonVar]\r\nplayersave_max_interval=300\r\nplayer_instance_choice_time=45\r\n"
                       "[SPlayerBillboardFigure]\r\nbb_figure_prof_4_3=9\r\n");
    EXPECT_EQ(cfg->Get(SPCS_COMMONVAR, PCV_PLAYERSAVE_MAX_INTERVAL), 300);
    // The text names this key once, yet both of its declared slots, 61 and 67, receive the 45, so
    // a reader may use either index.
    EXPECT_EQ(cfg->Get(SPCS_COMMONVAR, 61), 45);
    EXPECT_EQ(cfg->Get(SPCS_COMMONVAR, 67), 45);
    EXPECT_EQ(cfg->Get(SPCS_BILLBOARDFIGURE, 19), 9);
    // Not in the file, or outside the declaration.
    EXPECT_EQ(cfg->Get(SPCS_COMMONVAR, PCV_PLAYER_OPEN_MAX_LEVEL), -1);
    // PCV_COUNT is 280, one past the last index 279. An index or section out of range answers -1
    // just as an absent key does, so callers cannot tell these cases apart.
    EXPECT_EQ(cfg->Get(SPCS_COMMONVAR, PCV_COUNT), -1);
    EXPECT_EQ(cfg->Get(SPCS_COUNT, 0), -1);
}

TEST(PlayerCfg, SampleFileSetsEveryKey) {
    std::string text = orvtest::ReadFile(std::string(ORV_SOURCE_DIR) + "/sample/settings/player/playercfg.ini");
    ASSERT_FALSE(text.empty());
    auto cfg = LoadCfg(text);
    const auto& secs = SPlayerCfgCreator::m_Creator.GetSections();
    // Walks the whole declaration, so a key added there without a line in the sample file fails
    // here. As -1 stands for a missing key, the sample cannot use -1 as a real value.
    for (i32 sec = 0; sec < static_cast<i32>(secs.size()); ++sec) {
        for (i32 key = 0; key < static_cast<i32>(secs[sec].keys.size()); ++key)
            EXPECT_NE(cfg->Get(sec, key), -1) << secs[sec].keys[key].name;
    }
    EXPECT_EQ(cfg->Get(SPCS_COMMONVAR, PCV_PLAYERSAVE_MAX_INTERVAL), 300);
    EXPECT_EQ(cfg->Get(SPCS_COMMONVAR, PCV_PLAYERSAVE_MAX_INTERVAL_LOW), 1200);
}

class PlayerObj : public ::testing::Test {
protected:
    // Each test starts from a player fresh out of Init that is never attached, so no counter or
    // disable count carries over from another test.
    void SetUp() override {
        p = std::make_unique<SPlayer>();
        p->Init(42, "a-name-longer-than-sixteen", 3, SLUUID("uuid-1"), nullptr, nullptr);
    }
    std::unique_ptr<SPlayer> p;
};

TEST_F(PlayerObj, InitState) {
    // The 26-character name given to Init is cut to its first 16 characters.
    EXPECT_STREQ(p->GetName(), "a-name-longer-th");
    EXPECT_EQ(p->GetState(), SPS_LOADING);
    EXPECT_EQ(p->CanExcRemved(), 1u);
    EXPECT_EQ(p->IsAttached(), 0u);
    EXPECT_EQ(p->GetAttr(10), 0xFFFFFFFFu);
    // The client's system check starts disabled.
    EXPECT_EQ(p->IsActionEnabled(SPAT_SYSCHECK), 0u);
    EXPECT_EQ(p->IsActionEnabled(SPAT_MOVE), 1u);
    EXPECT_EQ(p->GetEnterPos().x, -1);
    // An account is cut as well, at 31 characters: 40 go in and 31 are kept.
    p->SetAccount(std::string(40, 'a').c_str());
    EXPECT_EQ(std::string(p->GetAccount()), std::string(31, 'a'));
    p->Unit();
    EXPECT_EQ(p->IsValid(), 0u);
    EXPECT_EQ(p->GetPoolIndex(), -1);
}

TEST_F(PlayerObj, CountersSaturateAndStopAtZero) {
    EXPECT_EQ(p->IncCounter(SPC_LOADING, 1), 1u);
    // The counter already holds 1, so a plain 32-bit addition would wrap to 0; it is held at the
    // maximum instead.
    EXPECT_EQ(p->IncCounter(SPC_LOADING, 0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(p->IncCounter(SPC_MAILOP, 3), 3u);
    // Taking 5 from 3 stops at 0 rather than wrapping to a huge count that would keep the player
    // waiting.
    EXPECT_EQ(p->DecCounter(SPC_MAILOP, 5), 0u);
    // Index 3 is no counter: the increase is refused and reads back as 0.
    EXPECT_EQ(p->IncCounter(3, 1), 0u);
    EXPECT_EQ(p->GetCounter(3), 0u);
    // The mail counter is back at 0, so it is the loading counter, still at its maximum, that
    // blocks the transfer until it is cleaned.
    EXPECT_EQ(p->CanExcTrans(), 0u);
    p->CleanCounter(SPC_LOADING);
    EXPECT_EQ(p->CanExcTrans(), 1u);
}

TEST_F(PlayerObj, ActionDisableCounts) {
    p->EnableAction(SPAT_MOVE, 0);
    p->EnableAction(SPAT_MOVE, 0);
    // Disables are counted, not switched: two disables less one enable leave 1, so the action
    // stays off.
    p->EnableAction(SPAT_MOVE, 1);
    EXPECT_EQ(p->IsActionEnabled(SPAT_MOVE), 0u);
    p->EnableAction(SPAT_MOVE, 1);
    // The count is already 0 here, and the extra enable leaves it there. No credit is stored
    // against a later disable.
    p->EnableAction(SPAT_MOVE, 1);
    EXPECT_EQ(p->IsActionEnabled(SPAT_MOVE), 1u);
    EXPECT_EQ(p->GetActionCount(SPAT_MOVE), 0u);
    // The count stops at 255. One that wrapped at 256 would show 300 - 256 = 44 instead.
    for (int i = 0; i < 300; ++i) p->EnableAction(SPAT_SHOW, 0);
    EXPECT_EQ(p->GetActionCount(SPAT_SHOW), 255u);
    p->EnableAction(9, 0);
    // An unknown action reads as disabled although its count is 0, so the count alone does not
    // tell whether an action is allowed.
    EXPECT_EQ(p->IsActionEnabled(9), 0u);
    EXPECT_EQ(p->GetActionCount(9), 0u);
}

TEST_F(PlayerObj, LeavingWithoutAWorldAndTheGates) {
    // A leaving player waits for its mail operations; one that never attached has nothing to save.
    p->IncCounter(SPC_MAILOP, 1);
    p->ToLogout();
    EXPECT_EQ(p->GetState(), SPS_LEAVING);
    EXPECT_EQ(p->CanExcLogout(), 0u);
    p->DecCounter(SPC_MAILOP, 1);
    EXPECT_EQ(p->CanExcLogout(), 1u);
    EXPECT_EQ(p->Offline(), 1u);
    EXPECT_EQ(p->IsFinalSaveQueued(), 0u);
    EXPECT_EQ(p->CanExcRemved(), 1u);
    EXPECT_EQ(p->Online(), 0u);
}

TEST(PlayerFns, SaveQuotaPerSecond) {
    struct {
        i32 n, cfg, maxPlayers, quota;
    } cases[] = {
        {0, 300, 2000, 1},       // P = 300
        {296, 300, 2000, 2},     // 296 / 296 + 1
        {1000, 300, 100000, 1},  // 300 x 100000 / 2000 = 15000, held at 3600
        {1000, 4000, 100000, 1}, // cfg above the cap: P = 4000
        {50, 5, 2000, 51},       // P - 4 = 1
        {50, 3, 2000, 51},       // P - 4 below 1: the divisor is 1
        {50, -1, 2000, 51},      // a missing key
    };
    // The quota is n / (P - 4) + 1 in whole numbers, so it is at least 1 even with n at 0. Quota x
    // (P - 4) always exceeds n, so that many saves each second get through n players within P - 4
    // seconds.
    for (const auto& c : cases) EXPECT_EQ(SPlayerSaveQuota(c.n, c.cfg, c.maxPlayers), c.quota) << c.n << " " << c.cfg;
}

TEST(PlayerFns, ProfessionSex) {
    // Not simply the low bit of the profession: 1 and 3 give 1, but 5 gives 0.
    const i32 sex[] = {0, 1, 0, 1, 0, 0};
    for (i32 prof = 0; prof < 6; ++prof) EXPECT_EQ(SProf2Sex(prof), sex[prof]) << prof;
}

// The player library installs the skill messages' hooks once, whole: the flag word that holds a player's
// actions and the cast that a client's request starts are both there, whatever order the library's files
// were initialised in.
TEST(PlayerSkillHooks, TheClientCastAndTheFlagWordAreBothInstalled) {
    // Nothing in this test installs the hooks; they have to be in place from the program's static
    // initialisation.
    const SSkillPlayerOps& ops = SGetSkillPlayerOps();
    EXPECT_NE(ops.flags, nullptr);
    EXPECT_NE(ops.avatar, nullptr);
    EXPECT_NE(ops.forceCast, nullptr);
    EXPECT_NE(ops.cancelCurSkill, nullptr);
}

}  // namespace
