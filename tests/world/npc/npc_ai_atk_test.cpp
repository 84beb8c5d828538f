// Follow-attack: its start, the skill choice by cycle, chance and own life, follow-up chains, the range
// keeping, the chase limit with the lost-target budget, the reach limit; the AI's cast at an actor.
#include "ai_fight_fixture.h"

namespace orvtest {
namespace {

class NpcAiAtk : public AiFight {
protected:
    // Follow-attack with the given skills (life 100 unless given), 500 ms between attacks, so that the first
    // attack comes with the first Round.
    void Start(SNpc* boar, SNpc* target, u32 mode, std::vector<std::pair<u32, i32>> skills, i32 lostMs = 0,
               u32 limitMs = 0, u32 intervalMs = 500) {
        skills.resize(5, {0, 100});
        boar->GetAICtrl()->ActionFollowAtk(target, 100, mode, intervalMs, skills[0].first, skills[0].second,
                                           skills[1].first, skills[1].second, skills[2].first, skills[2].second,
                                           skills[3].first, skills[3].second, skills[4].first, skills[4].second,
                                           lostMs, limitMs);
    }
    // One second of frames, after moving the clock past the 2000 ms that keep a chosen entry.
    void Round(std::initializer_list<SNpc*> actors, SNpc* watch) {
        g_aiNow += 2000;
        Tick(actors, 20, watch);
    }
    // Rounds until watch has cast n times (runs skip AI steps, so the count of rounds varies), at most 20.
    void RoundsUntil(std::initializer_list<SNpc*> actors, SNpc* watch, size_t n) {
        for (int i = 0; i < 20 && casts.size() < n; ++i) Round(actors, watch);
    }
};

TEST_F(NpcAiAtk, StartNeedsASkillTheActorOwns) {
    SNpc* boar = Boar(1000, 1000);
    SNpc* hero = Avatar(1200, 1000, 0);
    ASSERT_TRUE(boar && hero);
    ASSERT_EQ(boar->IsAttackTarget(hero->GetIndex(), 10), 1u);
    SNpcAI* ai = boar->GetAICtrl();
    // No id in 1..4000: nothing happens, the follow goes on.
    ai->ActionFollow(hero);
    Start(boar, hero, 1, {{0, 100}, {4001, 100}});
    EXPECT_EQ(ai->GetCurAction(), 2u);
    // Five skills it does not own: the follow stops and nothing starts.
    Start(boar, hero, 1, {{8, 100}, {9, 100}, {10, 100}, {11, 100}, {12, 100}});
    EXPECT_EQ(ai->GetCurAction(), 0u);
    // Owned skills become the entries in order; unowned ones are left out.
    Start(boar, hero, 1, {{9, 100}, {3, 50}, {1, 100}});
    EXPECT_EQ(ai->GetCurAction(), 3u);
    ASSERT_EQ(ai->GetAtkEntryCount(), 2);
    EXPECT_EQ(ai->GetAtkEntryField(0, 0), 3);
    EXPECT_EQ(ai->GetAtkEntryField(0, 1), 50);
    EXPECT_EQ(ai->GetAtkEntryField(1, 0), 1);
    EXPECT_EQ(ai->GetAtkSkillIdxByID(1), 1);
    EXPECT_EQ(ai->GetAtkSkillIdxByID(2), -1);
}

TEST_F(NpcAiAtk, CycleCastsEveryUsableEntryInTurn) {
    SNpc* boar = Boar(1000, 1000);
    SNpc* hero = Avatar(1200, 1000, 0);
    ASSERT_TRUE(boar && hero);
    Start(boar, hero, 1, {{1, 100}, {2, 100}, {3, 100}});
    RoundsUntil({boar, hero}, boar, 5);
    EXPECT_EQ(casts, (std::vector<u32>{1, 2, 3, 1, 2}));
    EXPECT_GE(Got(0, SNPC_MSG_CAST_TARGET).size(), 5u);
}

TEST_F(NpcAiAtk, LifeLimitsOfEntries) {
    SNpc* boar = Boar(1000, 1000);
    SNpc* hero = Avatar(1200, 1000, 0);
    ASSERT_TRUE(boar && hero);
    SNpcAI* ai = boar->GetAICtrl();
    Start(boar, hero, 1, {{1, 100}, {2, 0}, {3, 50}});
    // 100 is usable at any life, 0 never while the actor lives, 50 only at half life or less.
    struct Case {
        i32 life;
        u32 usable[3];
    };
    for (const Case& c : {Case{100, {1, 0, 0}}, Case{50, {1, 0, 1}}, Case{1, {1, 0, 1}}}) {
        boar->SetLifePercent(c.life);
        for (i32 i = 0; i < 3; ++i) EXPECT_EQ(ai->CanUseSkillByIdx(i), c.usable[i]) << c.life << " " << i;
    }
    // When only the current entry is usable the cycle finds nothing.
    boar->SetLifePercent(100);
    RoundsUntil({boar, hero}, boar, 1);
    ASSERT_EQ(casts, (std::vector<u32>{1}));
    EXPECT_EQ(ai->GetAtkCurEntry(), 0);
    EXPECT_EQ(ai->GetAtkSkillByTime(), -1);
}

TEST_F(NpcAiAtk, OwnLifeEntryFiresOncePerStepEvenWithoutASelectionMode) {
    SNpc* boar = Boar(1000, 1000);
    SNpc* hero = Avatar(1200, 1000, 0);
    ASSERT_TRUE(boar && hero);
    SNpcAI* ai = boar->GetAICtrl();
    // Mode 4 is no mode: once the interval is over the actor holds in the attack state without a cast until
    // the attack limit ends the attack.
    Start(boar, hero, 4, {{1, 100}, {2, 100}}, 0, 1500);
    bool held = false, ended = false;
    for (int i = 0; i < 8; ++i) {
        Round({boar, hero}, boar);
        if (ai->GetAtkSubState() == 1) held = true;
        else if (held) ended = true;
        EXPECT_EQ(ai->GetAtkCurEntry(), -1);
    }
    EXPECT_TRUE(held && ended);
    EXPECT_TRUE(casts.empty());
    // An own-life entry set later fires: threshold 80, step 20 at 55 % casts once and leaves 40.
    ai->SetSklSelSelfLifeP(2, 80, 20, 0);
    boar->SetLifePercent(55);
    RoundsUntil({boar, hero}, boar, 1);
    EXPECT_EQ(casts, (std::vector<u32>{2}));
    EXPECT_EQ(ai->GetAtkEntryField(1, 8), 40);
    for (int i = 0; i < 3; ++i) Round({boar, hero}, boar);
    EXPECT_EQ(casts, (std::vector<u32>{2}));
    // Losing the next step of life fires it again.
    boar->SetLifePercent(35);
    RoundsUntil({boar, hero}, boar, 2);
    EXPECT_EQ(casts, (std::vector<u32>{2, 2}));
    EXPECT_EQ(ai->GetAtkEntryField(1, 8), 20);
}

TEST_F(NpcAiAtk, FollowUpChainCastsTheNextSkillsImmediately) {
    SNpc* boar = Boar(1000, 1000);
    SNpc* hero = Avatar(1200, 1000, 0);
    ASSERT_TRUE(boar && hero);
    SNpcAI* ai = boar->GetAICtrl();
    // By chance, only entry 0 is ever chosen; the chain brings in the other two.
    Start(boar, hero, 2, {{1, 100}, {2, 100}, {3, 100}});
    ai->SetSklSelProb(1, 100);
    ai->SetSklSelProb(2, 0);
    ai->SetSklSelProb(3, 0);
    ai->SetAtkSkillTrigSet(1, 2, 3, 0, 0);
    EXPECT_EQ(ai->GetAtkEntryField(0, 12), 1);
    EXPECT_EQ(ai->GetAtkEntryField(1, 12), 2);
    EXPECT_EQ(ai->GetAtkEntryField(2, 11), 0);
    // Entry 0 is the only one chosen; the other two come as its immediate follow-ups, each start of the
    // first bringing the chain again.
    RoundsUntil({boar, hero}, boar, 6);
    EXPECT_EQ(casts, (std::vector<u32>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(ai->GetAtkEntryField(0, 13), 2) << "the count at the last follow-up";
}

// Two entries that follow each other at once make a cycle: one step casts the chosen entry and as many
// immediate follow-ups as there are entries, then stops instead of recursing without end.
TEST_F(NpcAiAtk, ACycleOfImmediateFollowUpsStopsAfterAsManyAsThereAreEntries) {
    SNpc* boar = Boar(1000, 1000);
    SNpc* hero = Avatar(1200, 1000, 0);
    ASSERT_TRUE(boar && hero);
    SNpcAI* ai = boar->GetAICtrl();
    Start(boar, hero, 2, {{1, 100}, {2, 100}});
    ai->SetSklSelProb(1, 100);
    ai->SetSklSelProb(2, 0);
    ai->SetAtkSkillTrig(1, 1, 100, 2, 1);
    ai->SetAtkSkillTrig(2, 1, 100, 1, 1);
    RoundsUntil({boar, hero}, boar, 1);
    // 1, 2, 1, 2, 1, 2 in one step, noted in entry order.
    EXPECT_EQ(casts, (std::vector<u32>{1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(casts.size(), 1u + SNpcAI::kAtkEntries);
}

TEST_F(NpcAiAtk, OutOfRangeTargetIsApproachedWithTheEntryKept) {
    SNpc* boar = Boar(1000, 1000);
    SNpc* hero = Avatar(2500, 1000, 0);
    ASSERT_TRUE(boar && hero);
    SNpcAI* ai = boar->GetAICtrl();
    // No interval: the first attack comes with the start.
    Start(boar, hero, 1, {{1, 100}}, 0, 0, 0);
    EXPECT_EQ(boar->GetDoing(), static_cast<u32>(npcdo_run));
    EXPECT_EQ(ai->GetAtkFlags() & 0x300000, 0x300000u);
    EXPECT_EQ(ai->GetAtkCurEntry(), 0);
    // It closes in and casts once in reach.
    RoundsUntil({boar, hero}, boar, 1);
    EXPECT_EQ(casts, (std::vector<u32>{1}));
    EXPECT_LE(ai->GetDistToNpc(hero), 340);
}

// Actors spawn on a map 32768 units long.
class NpcAiAtkFar : public NpcAiAtk {
protected:
    void SetUp() override {
        NpcAiAtk::SetUp();
        map = SMapPool::GetMap(SMapPool::CreateMap(1, 0, 32768, 8192, 0));
        ASSERT_NE(map, nullptr);
    }
};

TEST_F(NpcAiAtkFar, BeyondTheChaseLimitTheRunStopsAndTheLostBudgetIsSpent) {
    SNpc* boar = Boar(1000, 1000);
    SNpc* hero = Avatar(26000, 1000, 0);
    ASSERT_TRUE(boar && hero);
    SNpcAI* ai = boar->GetAICtrl();
    // Three seconds of lost target at one AI step a second; the start's own step uses the first.
    Start(boar, hero, 1, {{1, 100}}, 3000);
    EXPECT_EQ(ai->GetCurAction(), 3u);
    EXPECT_NE(boar->GetDoing(), static_cast<u32>(npcdo_run));
    EXPECT_EQ(ai->GetAtkLostSteps(), 2);
    // Back in range the budget is not given back.
    map->MoveNpc(hero, SLogicVector(1200, 1000, 0));
    Tick({boar, hero}, 20, boar);
    EXPECT_EQ(ai->GetAtkLostSteps(), 2);
    map->MoveNpc(hero, SLogicVector(26000, 1000, 0));
    Tick({boar, hero}, 40, boar);
    EXPECT_EQ(ai->GetCurAction(), 3u);
    EXPECT_EQ(ai->GetAtkLostSteps(), 0);
    Tick({boar, hero}, 20, boar);
    EXPECT_EQ(ai->GetCurAction(), 0u);
}

// Told to stand, a running boar stops where it is and the players around see the stop.
TEST_F(NpcAiAtk, AStandingOrderStopsTheRunWhereItIsAndItsViewersSeeIt) {
    SNpc* boar = Boar(1000, 1000);
    SNpc* hero = Avatar(1500, 1500, 0);
    ASSERT_TRUE(boar && hero);
    SNpcAI* ai = boar->GetAICtrl();
    ASSERT_EQ(ai->ActionRunTo(3000, 1000, 0, npc_run_run), 1u);
    Tick({boar}, 5);
    ASSERT_EQ(boar->GetDoing(), static_cast<u32>(npcdo_run));
    const i32 x = boar->GetX();
    ASSERT_GT(x, 1000);
    g_sent.clear();
    ai->ForceStand();
    EXPECT_EQ(boar->GetDoing(), static_cast<u32>(npcdo_stand));
    Tick({boar}, 5);
    EXPECT_EQ(boar->GetX(), x);
    const auto stops = Got(0, 0x31);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(Rd<u32>(stops[0], 1), boar->GetID());
    // A standing actor has no run to stop: nothing more goes out.
    EXPECT_EQ(boar->StopRun(1), 0u);
    EXPECT_EQ(Got(0, 0x31).size(), 1u);
}

TEST_F(NpcAiAtk, ATargetBeyondTheReachLimitEndsTheActionAtOnce) {
    SNpc* boar = Boar(1000, 1000);
    SNpc* hero = Avatar(1200, 1000, 0);
    ASSERT_TRUE(boar && hero);
    SNpcAI* ai = boar->GetAICtrl();
    Start(boar, hero, 1, {{1, 100}}, 10000);
    ai->SetActionReachDistLmt(1000);
    RoundsUntil({boar, hero}, boar, 1);
    map->MoveNpc(hero, SLogicVector(2500, 1000, 0));
    // Within the skip steps of a run, long before the ten lost-target steps.
    for (int i = 0; i < 4 && ai->GetCurAction() == 3; ++i) Tick({boar, hero}, 20, boar);
    EXPECT_EQ(ai->GetCurAction(), 0u);
}

TEST_F(NpcAiAtk, CastAtAnActorRefusesWhatCannotBeCastAndAimsBySkillKind) {
    SNpc* boar = Boar(1000, 1000);
    SNpc* hero = Avatar(1200, 1000, 0);
    SNpc* bare = Spawn(2, 1000, 1500);
    ASSERT_TRUE(boar && hero && bare);
    SNpcAI* ai = boar->GetAICtrl();
    EXPECT_EQ(ai->CastSkillTo(1, nullptr, 3, 0, 100), 0u);
    EXPECT_EQ(ai->CastSkillTo(0, hero, 3, 0, 100), 0u);
    EXPECT_EQ(ai->CastSkillTo(4001, hero, 3, 0, 100), 0u);
    EXPECT_EQ(bare->GetAICtrl()->CastSkillTo(1, hero, 3, 0, 100), 0u) << "a skill it does not own";
    EXPECT_EQ(bare->IsCasting(), 0u);
    // A target skill goes out at the target: the cast message names it.
    g_sent.clear();
    ASSERT_EQ(ai->CastSkillTo(1, hero, 3, 0, 100), 1u);
    const auto sent = Got(0, SNPC_MSG_CAST_TARGET);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Rd<u32>(sent[0], 10), hero->GetID());
    Tick({boar}, 14);
    // Position skills land on the target with precise aim, within the ring around it without.
    i32 a = 0, b = 0, c = 0;
    ASSERT_EQ(ai->CastSkillTo(6, hero, 1, 0, 100), 1u);
    ASSERT_EQ(boar->GetCurCastParam(a, b, c), 1u);
    EXPECT_EQ(a, 1200);
    EXPECT_EQ(b, 1000);
    Tick({boar}, 14);
    ASSERT_EQ(ai->CastSkillTo(6, hero, 0, 0, 0), 1u);
    ASSERT_EQ(boar->GetCurCastParam(a, b, c), 1u);
    const i64 dx = a - 1200, dy = b - 1000;
    EXPECT_LE(dx * dx + dy * dy, 161 * 161) << "at most 4 radii (40) away";
    Tick({boar}, 14);
    // Direction skills aim at the target with flag 0x2 (the target lies along +x, heading 0).
    ASSERT_EQ(ai->CastSkillTo(7, hero, 3, 0, 100), 1u);
    ASSERT_EQ(boar->GetCurCastParam(a, b, c), 1u);
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 0);
}

// Damage keys told onward: skill 1 names every key, skill 2 only key 1; the boar carries status 1, which
// listens to damage-key events.
class CastKeys : public AiFight {
protected:
    std::vector<SkillRow> Skills() const override {
        auto rows = AiFight::Skills();
        rows[1]["skill_attr_notify_trigger_flag"] = "2";
        return rows;
    }
    std::string Statuses() const override {
        return "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_event_mask\tstatus_sync\r\n"
               "0\t0\t0\t0\t0\t0\r\n60000\t1\t1\t0\t" + std::to_string(1u << SSE_SKILLDMGTRIGGER) + "\t0\r\n";
    }
};

TEST_F(CastKeys, ANamedDamageKeyIsToldToTheAIAndTheStatuses) {
    SNpc* boar = Boar(1000, 1000);
    SNpc* hero = Avatar(1200, 1000, 0);
    ASSERT_TRUE(boar && hero);
    ASSERT_NE(boar->AddStatusTo(boar, 1, 0, 0, -2, 0, 0), 0u);
    ASSERT_EQ(env->DoString("KeyLog = ''\n"
                            "StatusEnv = {OnSkillDmgTrigger = function(_, tid, s, skill, key)\n"
                            "  KeyLog = KeyLog .. tid .. ':' .. skill .. ':' .. key .. ' ' end}\n"),
              1u);
    auto keyLog = [&] {
        std::string out;
        lua_State* L = env->GetState();
        lua_getfield(L, LUA_GLOBALSINDEX, "KeyLog");
        out = lua_tostring(L, -1);
        lua_pop(L, 1);
        env->DoString("KeyLog = ''");
        return out;
    };
    Log();
    const i32 life = hero->GetLife();
    ASSERT_EQ(boar->CastSkillTo(1, hero), 1u);
    Tick({boar}, 14);
    EXPECT_EQ(Logged("OnSkillDmgTrig"), (std::vector<std::string>{"OnSkillDmgTrig 4 " + Id(boar) + " 1 0"}));
    EXPECT_EQ(keyLog(), "1:1:0 ");
    EXPECT_LT(hero->GetLife(), life);
    // The same key of skill 2, which names only key 1.
    ASSERT_EQ(boar->CastSkillTo(2, hero), 1u);
    EXPECT_EQ(boar->GetAction()->GetCurCastingSkill(), 2u);
    Tick({boar}, 14);
    EXPECT_TRUE(Logged("OnSkillDmgTrig").empty());
    EXPECT_EQ(keyLog(), "");
}

}  // namespace
}  // namespace orvtest

namespace orvtest {
namespace {

// The sample's monster AI script (AI type 1) drives a boar whose AI parameter 0 names its skill.
class SampleMonsterAi : public AiFight {
protected:
    std::vector<NpcRow> Templates() const override {
        auto t = AiFight::Templates();
        t[1]["npcta_aitype"] = "1";
        t[1]["npcta_ai_param_0"] = "1";
        return t;
    }
    void SetUp() override {
        AiFight::SetUp();
        // Source text, not a file through the package manager: the test has none.
        for (const char* f : {ORV_SOURCE_DIR "/sample/scripts/npc/preload.lua", ORV_SOURCE_DIR "/sample/scripts/npc/ai/1.lua"}) {
            const std::string text = ReadFile(f);
            ASSERT_FALSE(text.empty()) << f;
            ASSERT_EQ(env->DoString(text.c_str()), 1u) << f;
        }
    }
};

TEST_F(SampleMonsterAi, AttacksAPlayerInSightAndWalksHomeWhenTheTargetIsGone) {
    SNpc* boar = Boar(1000, 1000);
    SNpc* hero = Avatar(1600, 1000, 0);
    ASSERT_TRUE(boar && hero);
    boar->SetSpawnPos(SLogicVector(1000, 1000, 0));
    SNpcAI* ai = boar->GetAICtrl();
    ai->OnRevive();
    g_sent.clear();
    for (int i = 0; i < 5 && Got(0, SNPC_MSG_CAST_TARGET).empty(); ++i) Tick({boar, hero}, 20);
    EXPECT_EQ(ai->GetCurAction(), 3u);
    ASSERT_FALSE(Got(0, SNPC_MSG_CAST_TARGET).empty());
    EXPECT_EQ(Rd<u32>(Got(0, SNPC_MSG_CAST_TARGET)[0], 1), boar->GetID());
    EXPECT_TRUE(boar->IsFarFromSpawn(200));
    // The player leaves beyond the chase range: the boar gives up and runs back to its spawn.
    map->MoveNpc(hero, SLogicVector(5000, 1000, 0));
    for (int i = 0; i < 8 && boar->IsFarFromSpawn(100); ++i) Tick({boar, hero}, 20);
    EXPECT_FALSE(boar->IsFarFromSpawn(100));
    EXPECT_NE(ai->GetCurAction(), 3u);
}

}  // namespace
}  // namespace orvtest
