// The cast state of an actor: refusals, the cast message, the damage key that applies the hit, interrupts
// by range and by a continuous cast's time limit, the turn steps of a turn-limited skill and their messages.
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../combat/damage_fixture.h"
#include "tests/nav/nav_fake.h"
#include "tools/sctgen/sct_writer.h"
#include "core/runner_mgr.h"
#include "core/world_core.h"
#include "world/npc/npc_action.h"
#include "world/statistic/world_statistic.h"
#include "tests/world/npc/motion_fixture.h"

namespace {

using namespace orvtest;

// Attack 66 (attack id 0): 12 frames, one damage key at frames 4..7, done at 9; attack 67 loops 40 frames.
const char* kFigure =
    "group normal\n"
    "pair a66 frames 12 done 9 free 10\n"
    "dmg 4 7\n"
    "pair a67 frames 40 done 39 free 39\n";

SkillRow Cast(std::initializer_list<std::pair<const std::string, std::string>> cells) {
    SkillRow r{{"skill_attr_castacion", "0"},         {"skill_attr_damage_avalable", "1"},
               {"skill_attr_npcdamage_percent", "100"}, {"skill_attr_target", "30"},
               {"skill_attr_attack_radius", "300"},   {"skill_attr_cast_radius", "300"},
               {"skill_attr_damage_val_0", "50"},     {"skill_attr_notify_trigger_flag", "-1"}};
    for (const auto& [k, v] : cells) r[k] = v;
    return r;
}

u32 Rd32(const std::vector<u8>& b, size_t at) {
    u32 v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

}  // namespace

class ActorCast : public DamageWorld {
protected:
    // 1 a target skill; 2 only in the air; 3 broken off out of shoot range; 4 a continuous cast of at most
    // 1000 ms; 5 a direction skill turning 90 degrees a second; 6 a skill without action (hits at once); 7 a
    // direction skill its user steers from its fifth frame on, twice at most, at 600 a second (30 a frame) for
    // at most 200; 8 a catching skill without action.
    std::vector<SkillRow> Skills() const override {
        return {Cast({}),
                Cast({{"skill_attr_act_cond", "5"}}),
                Cast({{"skill_attr_interruptmode", "4"}}),
                Cast({{"skill_attr_style", "2"},
                      {"skill_attr_casttype", "1"},
                      {"skill_attr_contitime", "1000"},
                      {"skill_attr_castacion", "1"}}),
                Cast({{"skill_attr_style", "2"},
                      {"skill_attr_castacion", "1"},
                      {"skill_attr_chgdir_angle_limit", "90"}}),
                Cast({{"skill_attr_castacion", "-1"}}),
                Cast({{"skill_attr_style", "2"},
                      {"skill_attr_castacion", "1"},
                      {"skill_contichg_speed_op", "1"},
                      {"skill_contichg_speed_val", "600"},
                      {"skill_contichg_speed_def_begintime", "250"},
                      {"skill_contichg_speed_limit_times", "1"},
                      {"skill_contichg_speed_limit_dist", "200"}}),
                Cast({{"skill_attr_castacion", "-1"}, {"skill_attr_catchef", "1"}})};
    }
    std::vector<NpcRow> Templates() const override {
        auto t = DamageWorld::Templates();
        for (auto& row : t) row["npcta_res"] = "1";
        return t;
    }
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        DamageWorld::RegExtraCfgs(m);
        files.files["./settings/npc/motion/caster.sct"] = sctgen::FromText(FigureText());
        m->RegCfg("MotionCfg", &motions, 1);
    }
    virtual const char* FigureText() const { return kFigure; }
    void SetUp() override {
        DamageWorld::SetUp();
        SNpcAtkToolInit();
        CapturePacksAndFindAvatars();
    }
    SNpc* Caster(i32 x, i32 y, i32 player = -1) {
        SNpc* n = Spawn(player >= 0 ? 1 : 2, x, y, player);
        if (!n) return nullptr;
        n->ChgRes(1);
        for (u32 id = 1; id <= 8; ++id) n->GetSkillList()->AddSkill(id, skill_status_usable);
        return n;
    }
    void Frames(SNpc* n, int count) {
        for (int i = 0; i < count; ++i) n->GetAction()->Active(50);
    }
    // The messages starting with id that player received.
    std::vector<std::vector<u8>> Got(i32 player, u8 id) const {
        std::vector<std::vector<u8>> out;
        for (const SentMsg& m : g_sent)
            if (m.player == player && !m.bytes.empty() && m.bytes[0] == id) out.push_back(m.bytes);
        return out;
    }

    std::string names = AniNames();
    MotionFiles files;
    SNpcMotionSet::Source src{"npc_figure_id\tnpc_figure_res\r\nflag\tflag\r\n1\tcaster\r\n", names.c_str(),
                              "action_group_name\r\nflag\r\nnormal\r\n", MotionFiles::Read, &files};
    MotionSource motions{&src};
};

TEST_F(ActorCast, MonsterCastAtAPlayerIsToldAndItsDamageKeyHits) {
    SNpc* victim = Spawn(1, 1200, 1000, players[0]);
    SNpc* boar = Caster(1000, 1000);
    ASSERT_TRUE(victim && boar);
    const i32 life = victim->GetLife();
    g_sent.clear();
    ASSERT_EQ(boar->CastSkillTo(1, victim), 1u);
    EXPECT_EQ(boar->IsCasting(), 1u);
    EXPECT_EQ(boar->IsActionBusy(), 1u) << "a dialogue, a stall or a ride is refused meanwhile";
    EXPECT_EQ(boar->GetMotionCtrl()->GetCurAct(), 66);
    const auto casts = Got(players[0], SNPC_MSG_CAST_TARGET);
    ASSERT_EQ(casts.size(), 1u);
    EXPECT_EQ(casts[0].size(), 28u);
    EXPECT_EQ(Rd32(casts[0], 1), boar->GetID());
    EXPECT_EQ(static_cast<i32>(Rd32(casts[0], 6)), -1);
    EXPECT_EQ(Rd32(casts[0], 10), victim->GetID());
    // Turned toward the victim along +x.
    EXPECT_EQ(boar->GetDir(), 0u);
    // Nothing is hit before the damage key; once it passed the victim lost life, once only.
    Frames(boar, 3);
    EXPECT_EQ(victim->GetLife(), life);
    Frames(boar, 5);
    const i32 after = victim->GetLife();
    EXPECT_LT(after, life);
    Frames(boar, 3);
    EXPECT_EQ(boar->IsCurSkillDone(), 1u);
    Frames(boar, 3);
    EXPECT_EQ(boar->IsCasting(), 0u);
    EXPECT_EQ(boar->IsActionBusy(), 0u);
    EXPECT_EQ(victim->GetLife(), after);
}

// The damage key's pre-trigger computes the hit and shows it (the attacker's summary) frames before the key's
// hit applies it; the summary names exactly the life the victim then loses, and nothing is sent twice.
TEST_F(ActorCast, AKeyShowsItsHitBeforeItAppliesIt) {
    SNpc* knight = Caster(1000, 1000, players[0]);
    SNpc* boar = Spawn(2, 1200, 1000);
    ASSERT_TRUE(knight && boar);
    const i32 life = boar->GetLife();
    g_sent.clear();
    ASSERT_EQ(knight->CastSkillTo(1, boar), 1u);
    i32 shownAt = -1, lostAt = -1;
    for (i32 f = 1; f <= 12; ++f) {
        Frames(knight, 1);
        if (shownAt < 0 && !Sent(players[0], 0).empty()) shownAt = f;
        if (lostAt < 0 && boar->GetLife() < life) lostAt = f;
    }
    ASSERT_GT(shownAt, 0);
    ASSERT_GT(lostAt, 0);
    EXPECT_LT(shownAt, lostAt);
    const auto summaries = Sent(players[0], 0);
    ASSERT_EQ(summaries.size(), 1u);
    ASSERT_GE(summaries[0].size(), 16u + 10u);
    EXPECT_EQ(Rd<u32>(summaries[0], 16), boar->GetID());
    EXPECT_EQ(Rd<i32>(summaries[0], 22), boar->GetLife() - life);
}

TEST_F(ActorCast, RefusalsLeaveTheStateAlone) {
    SNpc* victim = Spawn(1, 1200, 1000, players[0]);
    SNpc* boar = Caster(1000, 1000);
    ASSERT_TRUE(victim && boar);
    EXPECT_EQ(boar->ChkCanActSkill(4001), 1u) << "no skill row";
    EXPECT_EQ(boar->ChkCanActSkill(2), 20u) << "air-only skill on the ground";
    EXPECT_EQ(boar->GetAction()->ForceCastSkill(2, -1, victim->GetIndex(), 0, 1), 1u);
    EXPECT_EQ(boar->GetAction()->ForceCastSkill(1, -1, -5, 0, 1), 1u) << "negative c3";
    EXPECT_EQ(boar->IsCasting(), 0u);
    // A skill without action hits at once and leaves the actor standing.
    const i32 life = victim->GetLife();
    EXPECT_EQ(boar->GetAction()->ForceCastSkill(6, -1, victim->GetIndex(), 0, 1), 0u);
    EXPECT_EQ(boar->IsCasting(), 0u);
    EXPECT_LT(victim->GetLife(), life);
    // A dead caster is refused.
    boar->KillSelf(nullptr);
    EXPECT_EQ(boar->GetAction()->ForceCastSkill(1, -1, victim->GetIndex(), 0, 1), 1u);
}

TEST_F(ActorCast, InterruptsByShootRangeAndContinuousLimit) {
    SNpc* victim = Spawn(1, 1200, 1000, players[0]);
    SNpc* watcher = Spawn(1, 1000, 1100, players[1]);
    SNpc* boar = Caster(1000, 1000);
    ASSERT_TRUE(victim && watcher && boar);
    ASSERT_EQ(boar->CastSkillTo(3, victim), 1u);
    Frames(boar, 1);
    EXPECT_EQ(boar->GetAction()->GetCastFlags() & 0x8, 0u);
    g_sent.clear();
    map->MoveNpc(victim, SLogicVector(3000, 1000, 0));
    Frames(boar, 1);
    EXPECT_EQ(boar->IsCasting(), 0u) << "broken off (the animation has no end part)";
    const auto results = Got(players[1], 0x57);
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back()[6], 10);

    // The continuous cast's 1000 ms are up on its twentieth frame.
    SNpc* other = Caster(1000, 2000);
    ASSERT_TRUE(other);
    ASSERT_EQ(other->GetAction()->ForceCastSkill(4, -2, 0, 0, 1), 0u);
    Frames(other, 19);
    EXPECT_EQ(other->IsCasting(), 1u);
    Frames(other, 1);
    EXPECT_EQ(other->IsCasting(), 0u);
}

// A victim caught during a cast is carried until thrown, and the throw lets it go where it is; a catch that
// failed carries nothing; a continuous cast its user cancels shows the result, ends, and cannot be cancelled
// twice.
TEST_F(ActorCast, ACastCarriesItsCatchUntilThrownAndEndsWhenCancelled) {
    SNpc* watcher = Spawn(1, 1000, 1100, players[0]);
    SNpc* boar = Caster(1000, 1000);
    SNpc* victim = Spawn(2, 1100, 1000);
    ASSERT_TRUE(watcher && boar && victim);
    SNpcAction* a = boar->GetAction();
    ASSERT_EQ(a->ForceCastSkill(4, -2, 0, 0, 1), 0u);
    Frames(boar, 2);
    ASSERT_EQ(boar->IsCasting(), 1u);
    a->OnCastCatch(victim->GetIndex(), 1);
    EXPECT_EQ(a->GetCatched(), -1) << "a failed catch";
    ASSERT_EQ(victim->GetAction()->ForceCatched(boar->GetIndex(), 0, 0), 1u);
    a->OnCastCatch(victim->GetIndex(), 0);
    EXPECT_EQ(a->GetCatched(), victim->GetIndex());
    EXPECT_EQ(victim->GetAction()->IsBeingCatched(), 1u);
    EXPECT_EQ(victim->IsActionBusy(), 1u);
    g_sent.clear();
    a->ForceThrow(0);
    EXPECT_EQ(a->GetCatched(), -1);
    EXPECT_EQ(victim->GetAction()->IsBeingCatched(), 0u);
    const auto released = Got(players[0], SNPC_MSG_CATCH_RELEASE);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(Rd32(released[0], 1), victim->GetID());
    a->ForceThrow(0);
    EXPECT_EQ(Got(players[0], SNPC_MSG_CATCH_RELEASE).size(), 1u) << "nothing left to throw";

    ASSERT_EQ(a->CanCancelSkill(), 1u);
    g_sent.clear();
    a->ChkCancelCurSkill();
    EXPECT_EQ(a->CanCancelSkill(), 0u);
    const auto results = Got(players[0], 0x57);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0][6], 1);
    a->ChkCancelCurSkill();
    EXPECT_EQ(Got(players[0], 0x57).size(), 1u);
    Frames(boar, 2);
    EXPECT_EQ(boar->IsCasting(), 0u) << "the 40-frame cast ended long before its 1000 ms";
}

// A catching skill's hit catches the victim it struck for its caster; a victim already caught is not caught again.
TEST_F(ActorCast, ACatchingHitCatchesItsVictimForTheCaster) {
    SNpc* boar = Caster(1000, 1000);
    SNpc* victim = Spawn(2, 1100, 1000);
    SNpc* other = Caster(1300, 1000);
    ASSERT_TRUE(boar && victim && other);
    const i32 life = victim->GetLife();
    ASSERT_EQ(boar->CastSkillTo(8, victim), 1u);
    Frames(boar, 2);
    ASSERT_LT(victim->GetLife(), life) << "the hit landed";
    EXPECT_EQ(victim->IsCatched(), 1u);
    EXPECT_EQ(victim->GetCatcher(), boar);
    ASSERT_EQ(other->CastSkillTo(8, victim), 1u);
    Frames(other, 2);
    EXPECT_EQ(victim->GetCatcher(), boar) << "a caught victim stays with its catcher";
}

TEST_F(ActorCast, TurnLimitedCastTurns819AFrameAndEveryThirdTurnReachesAll) {
    SNpc* me = Caster(1000, 1000, players[0]);
    SNpc* watcher = Spawn(1, 1100, 1000, players[1]);
    ASSERT_TRUE(me && watcher);
    ASSERT_EQ(me->GetAction()->ForceCastSkill(5, -2, 0, 0, 1), 0u);
    ASSERT_EQ(me->IsCasting(), 1u);
    g_sent.clear();
    // Commanded half a turn away: each frame moves the aim by 90 x 65535 / 7200 = 819.
    me->UpdateCastDir(30000, 0, -1, 0);
    Frames(me, 1);
    EXPECT_EQ(me->GetAction()->GetRecord().p[2], 819u);
    Frames(me, 1);
    EXPECT_EQ(me->GetAction()->GetRecord().p[2], 1638u);
    // Turn messages: turns go out at most every 5 frames while the cast is not done; the 2nd and the 5th
    // reach the watcher, all reach the caster's own client.
    Frames(me, 28);
    const auto own = Got(players[0], SNPC_MSG_CAST_TURN);
    const auto seen = Got(players[1], SNPC_MSG_CAST_TURN);
    ASSERT_GE(own.size(), 5u);
    EXPECT_EQ(own[0].size(), 9u);
    EXPECT_EQ(seen.size(), own.size() >= 8 ? 3u : 2u);
    if (seen.size() >= 2) {
        EXPECT_EQ(seen[0], own[1]);
        EXPECT_EQ(seen[1], own[4]);
    }
}

TEST_F(ActorCast, AUserSteersItsCastWithinTheSkillsWindowAndLimitAndEveryoneAroundSeesIt) {
    SNpc* me = Caster(1000, 1000, players[0]);
    SNpc* watcher = Spawn(1, 1100, 1000, players[1]);
    ASSERT_TRUE(me && watcher);
    EXPECT_EQ(me->ChkChgSkillEnvByDir(0), 0u) << "not casting";
    ASSERT_EQ(me->GetAction()->ForceCastSkill(7, -2, 0, 0, 1), 0u);
    EXPECT_EQ(me->ChkChgSkillEnvByDir(0), 0u) << "before the skill's begin time";
    Frames(me, 5);
    g_sent.clear();
    ASSERT_EQ(me->ChkChgSkillEnvByDir(0), 1u);
    EXPECT_TRUE(Got(players[1], SNPC_MSG_CAST_ENV).empty()) << "told at the next cast frame";
    Frames(me, 1);
    for (i32 p : {players[0], players[1]}) {
        const auto env = Got(p, SNPC_MSG_CAST_ENV);
        ASSERT_EQ(env.size(), 1u) << p;
        ASSERT_EQ(env[0].size(), 27u);
        EXPECT_EQ(Rd32(env[0], 1), me->GetID());
        EXPECT_EQ(static_cast<i32>(Rd32(env[0], 5)), me->GetX());
        EXPECT_EQ(static_cast<i32>(Rd32(env[0], 17)), 30) << "the skill's speed along the caster's direction";
        EXPECT_EQ(static_cast<i32>(Rd32(env[0], 21)), 0);
        EXPECT_EQ(env[0][25] | env[0][26] << 8, 200) << "the skill's steering distance";
    }
    SLogicVectorBase v{}, a{};
    me->GetMotionCtrl()->GetEnv(1, v, a, 0);
    EXPECT_EQ(v.x, 30);
    // A limit of 1 allows two changes.
    EXPECT_EQ(me->ChkChgSkillEnvByDir(90), 1u);
    EXPECT_EQ(me->ChkChgSkillEnvByDir(90), 0u);
}

TEST_F(ActorCast, APlayersAimPointSteersItsCastTowardItWithinTheNearerLimit) {
    SNpc* me = Caster(1000, 1000, players[0]);
    SNpc* other = Caster(3000, 3000, players[1]);
    ASSERT_TRUE(me && other);
    EXPECT_EQ(me->ChkChgSkillEnvToPoint(1000, 1500), 0u) << "not casting";
    ASSERT_EQ(other->GetAction()->ForceCastSkill(5, -2, 0, 0, 1), 0u);
    Frames(other, 5);
    EXPECT_EQ(other->ChkChgSkillEnvToPoint(3000, 3500), 0u) << "a skill without steering speed";
    ASSERT_EQ(me->GetAction()->ForceCastSkill(7, -2, 0, 0, 1), 0u);
    Frames(me, 5);
    // 31 on both axes is jitter; 32 on one axis steers.
    EXPECT_EQ(me->ChkChgSkillEnvToPoint(1031, 969), 0u);
    g_sent.clear();
    ASSERT_EQ(me->ChkChgSkillEnvToPoint(1000, 1032), 1u);
    Frames(me, 1);
    auto env = Got(players[0], SNPC_MSG_CAST_ENV);
    ASSERT_EQ(env.size(), 1u);
    ASSERT_EQ(env[0].size(), 27u);
    // Toward +y at the skill's 30 a frame, no farther than the point.
    EXPECT_EQ(static_cast<i32>(Rd32(env[0], 17)), 0);
    EXPECT_EQ(static_cast<i32>(Rd32(env[0], 21)), 30);
    EXPECT_EQ(env[0][25] | env[0][26] << 8, 32);
    // A point beyond the skill's steering distance is held to it.
    g_sent.clear();
    ASSERT_EQ(me->ChkChgSkillEnvToPoint(500, 1000), 1u);
    Frames(me, 1);
    env = Got(players[0], SNPC_MSG_CAST_ENV);
    ASSERT_EQ(env.size(), 1u);
    EXPECT_EQ(static_cast<i32>(Rd32(env[0], 17)), -30);
    EXPECT_EQ(env[0][25] | env[0][26] << 8, 200);
    // A point at the very corner of the coordinates steers like any far point.
    SNpc* third = Caster(5000, 5000, players[2]);
    ASSERT_TRUE(third);
    ASSERT_EQ(third->GetAction()->ForceCastSkill(7, -2, 0, 0, 1), 0u);
    Frames(third, 5);
    EXPECT_EQ(third->ChkChgSkillEnvToPoint(INT_MIN, INT_MIN), 1u);
}

std::vector<std::string> g_uses, g_spied;

// Only a player's cast counts as a skill use (kind 1 on a map that is no PVP map, with the avatar's level) and
// makes a watch record of player string 8 with the skill id; a refused one neither.
TEST_F(ActorCast, APlayersCastIsCountedAndRecorded) {
    struct Watch : SWorldStatisticMgr {
        void SkillUseChg(unsigned skill, int kind, int level) override {
            g_uses.push_back(std::to_string(skill) + " " + std::to_string(kind) + " " + std::to_string(level));
        }
    };
    SSetWorldModuleFactory([](u32 slot, u32) -> IWorldLogicModule* { return slot == SWM_STATISTIC ? new Watch : nullptr; });
    SWorldCore world(1, nullptr);
    SSetWorldModuleFactory(nullptr);
    SCurRunnerCoreScope scope(&world, 1);
    SNpcPlayerOps ops = SGetNpcPlayerOps();
    ops.spyActionNum = [](SPlayer* p, u32 kind, i32 str, i32 value) {
        g_spied.push_back(std::to_string(SPlayerIndexOf(p)) + " " + std::to_string(kind) + " " + std::to_string(str) +
                          " " + std::to_string(value));
    };
    SSetNpcPlayerOps(ops);
    g_uses.clear();
    g_spied.clear();
    SNpc* me = Caster(1000, 1000, players[0]);
    SNpc* boar = Caster(1200, 1000);
    ASSERT_TRUE(me && boar);
    ASSERT_EQ(boar->CastSkillTo(1, me), 1u);
    ASSERT_EQ(me->GetAction()->ForceCastSkill(2, -1, boar->GetIndex(), 0, 1), 1u);
    EXPECT_TRUE(g_uses.empty());
    EXPECT_TRUE(g_spied.empty());
    ASSERT_EQ(me->GetAction()->ForceCastSkill(6, -1, boar->GetIndex(), 0, 1), 0u);
    ASSERT_EQ(me->CastSkillTo(1, boar), 1u);
    EXPECT_EQ(g_uses, (std::vector<std::string>{"6 1 10", "1 1 10"}));
    const std::string who = std::to_string(players[0]);
    EXPECT_EQ(g_spied, (std::vector<std::string>{who + " 2 8 6", who + " 2 8 1"}));
}

// A hit that pauses its attacker: the damage key reaches 1000 round the caster, hurts (switch 1) without
// knocking (mode 0) and always pauses 50 ms; the two victims' templates add 100 and 200 ms, so they report pauses of 3 and 5 frames.
class PauseCast : public ActorCast {
protected:
    const char* FigureText() const override {
        return "group normal\n"
               "pair a66 frames 12 done 9 free 10\n"
               "dmg 4 7\n"
               "set 50 i32 1\n"
               "set 87 u8 100\n"
               "set 521 u8 32\n"
               "set 526 i32 3\n"
               "set 530 i32 1000\n"
               "set 550 u16 50\n";
    }
    std::vector<SkillRow> Skills() const override {
        return {Cast({{"skill_attr_style", "2"}, {"skill_attr_mostattack", "-1"}})};
    }
    std::vector<NpcRow> Templates() const override {
        auto t = ActorCast::Templates();
        NpcRow slow = t[1], slower = t[1];
        slow["npcta_delta_heated_pause"] = "100";
        slower["npcta_delta_heated_pause"] = "200";
        t.push_back(slow);
        t.push_back(slower);
        return t;
    }
};

TEST_F(PauseCast, TheLongestPauseOfAnAreaHitIsPushedOnceAfterAllTargets) {
    SNpc* caster = Caster(1000, 1000);
    SNpc* a = Spawn(4, 1100, 1000);
    SNpc* b = Spawn(5, 1000, 1100);
    ASSERT_TRUE(caster && a && b);
    SSkill skill;
    skill.Init(1, skill_status_usable);
    SDamageHelper d;
    ASSERT_EQ(d.BeginDamageGroup(0), 1u);
    skill.Calc(&d, caster->GetIndex(), -2, 0, 0, 0, -1, 0, 0);
    ASSERT_EQ(d.GetCurRecordNum(), 3) << "two victims and one pause record";
    i32 pauses = 0;
    for (i32 i = 0; i < 2; ++i) pauses += d.GetCurRecord(i)->hurtType == 4;
    EXPECT_EQ(pauses, 0) << "the victims' own records carry no pause";
    const SDamageRecord& last = *d.GetCurRecord(2);
    EXPECT_EQ(last.hurtType, 4);
    i32 p[9];
    std::memcpy(p, last.p, sizeof p);
    EXPECT_EQ(p[0], 5);
    EXPECT_EQ(u32{last.victimId}, b->GetID());
}

// The shortest cast interval is the action's frames at 50 ms each, over the caster's speeds; a skill without
// action has none to wait for.
TEST_F(ActorCast, TheShortestCastIntervalComesFromTheActionsFrames) {
    SNpc* boar = Caster(1000, 1000);
    ASSERT_NE(boar, nullptr);
    const struct {
        u32 skill;
        i32 ms;
    } cases[] = {{1, 12 * 50}, {4, 40 * 50}, {6, INT_MAX}};
    for (const auto& c : cases) {
        SSkill s;
        s.Init(c.skill, skill_status_usable);
        EXPECT_EQ(s.CalcMincastInterval(boar->GetIndex()), c.ms) << c.skill;
    }
    boar->ChgRes(0);
    SSkill s;
    s.Init(1, skill_status_usable);
    EXPECT_EQ(s.CalcMincastInterval(boar->GetIndex()), 0) << "no motion for the action";
}

// Casts made while running or jumping: a run goes on under a skill that may be cast running and comes back as
// the run when the cast ends; a cast in the air during a jump keeps the jump and is told as such (0x34).
class CastMerge : public ActorCast {
protected:
    // 1 cast while running (its animation mixes); 2 a plain cast; 3 one a run breaks off; 4 cast in the air;
    // 5 cast in the air but never merged into the jump.
    std::vector<SkillRow> Skills() const override {
        return {Cast({{"skill_attr_canmovecast", "1"}}), Cast({}), Cast({{"skill_attr_interruptmode", "1"}}),
                Cast({{"skill_attr_canmovecast", "2"}}),
                Cast({{"skill_attr_canmovecast", "2"}, {"skill_special_flag", "8"}})};
    }
    SkillRow Figure() const override {
        SkillRow r = ActorCast::Figure();
        r["npc_figure_run_distance"] = "20";
        return r;
    }
    const char* FigureText() const override {
        return "group normal\n"
               "pair a30 frames 30\n"
               "pair a66 frames 12 done 9 free 10 mix 1\n";
    }
    SNpcAction* Act(SNpc* n) { return n->GetAction(); }
};

TEST_F(CastMerge, ARunGoesOnUnderACastThatAllowsItAndIsTheRunAgainAfterIt) {
    SNpc* victim = Spawn(1, 1300, 1000, players[0]);
    SNpc* boar = Caster(1000, 1000);
    ASSERT_TRUE(victim && boar);
    ASSERT_EQ(Act(boar)->ForceRun(1600, 1000, 0, 0), 1u);
    Frames(boar, 2);
    ASSERT_EQ(boar->GetDoing(), npcdo_run);
    ASSERT_EQ(Act(boar)->ForceCastSkill(1, -1, victim->GetIndex(), 0, 1), 0u);
    EXPECT_EQ(boar->IsCasting(), 1u);
    EXPECT_EQ(Act(boar)->GetCastMerge(), 1u);
    EXPECT_EQ(Act(boar)->IsRunning(), 1u);
    EXPECT_EQ(Got(players[0], SNPC_MSG_CAST_TARGET).size(), 1u);
    // Moving every frame while casting (the stride is 1 under a cast).
    i32 x = boar->GetX();
    for (int f = 0; f < 3; ++f) {
        Frames(boar, 1);
        EXPECT_GT(boar->GetX(), x) << f;
        x = boar->GetX();
    }
    // A new run command re-aims the merged run and is not taken as a run of its own.
    EXPECT_EQ(Act(boar)->ForceRun(1600, 1200, 0, 0), 0u);
    EXPECT_EQ(boar->IsCasting(), 1u);
    EXPECT_EQ(Act(boar)->GetRunCmdDest(), SLogicVector(1600, 1200, 0));
    Frames(boar, 1);
    EXPECT_GT(boar->GetY(), 1000);
    for (int f = 0; f < 20 && boar->IsCasting(); ++f) Frames(boar, 1);
    ASSERT_EQ(boar->IsCasting(), 0u);
    EXPECT_EQ(boar->GetDoing(), npcdo_run) << "the cast ended under the run";
    EXPECT_EQ(Act(boar)->GetRunCmdDest(), SLogicVector(1600, 1200, 0));
    for (int f = 0; f < 60 && boar->GetDoing() == npcdo_run; ++f) Frames(boar, 1);
    EXPECT_EQ(boar->GetDoing(), npcdo_stand);
    EXPECT_NEAR(boar->GetX(), 1600, 4);
    EXPECT_NEAR(boar->GetY(), 1200, 4);
}

TEST_F(CastMerge, OtherCastsStopTheRunRefuseRunsOrAreBrokenOffByOne) {
    SNpc* victim = Spawn(1, 1250, 1150, players[0]);
    ASSERT_TRUE(victim);
    const struct {
        u32 skill;
        u32 runTaken;  // a run command during the cast
    } cases[] = {{2, 0}, {3, 1}};
    i32 y = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skill);
        SNpc* boar = Caster(1000, y += 100);
        ASSERT_TRUE(boar);
        ASSERT_EQ(Act(boar)->ForceRun(1600, y, 0, 0), 1u);
        Frames(boar, 2);
        ASSERT_EQ(Act(boar)->ForceCastSkill(c.skill, -1, victim->GetIndex(), 0, 1), 0u);
        EXPECT_EQ(Act(boar)->GetCastMerge(), 0u);
        EXPECT_EQ(Act(boar)->IsRunning(), 0u);
        const i32 x = boar->GetX();
        Frames(boar, 3);
        EXPECT_EQ(boar->GetX(), x) << "the cast stopped the run";
        EXPECT_EQ(Act(boar)->ForceRun(1600, y, 0, 0), c.runTaken);
        EXPECT_EQ(boar->GetDoing(), c.runTaken ? npcdo_run : npcdo_skill);
        for (int f = 0; f < 20 && boar->IsCasting(); ++f) Frames(boar, 1);
        EXPECT_EQ(boar->GetDoing(), c.runTaken ? npcdo_run : npcdo_stand);
    }
}

// With a navigation that has the caster in the air.
class AirCast : public CastMerge {
protected:
    void SetUp() override {
        CastMerge::SetUp();
        nav.posType = 0;
        nav.testPosHeight = 0;
        ASSERT_TRUE(field.Attach(&nav));
        map->SetGeometry(&field.geo);
    }
    void TearDown() override {
        map->SetGeometry(nullptr);
        CastMerge::TearDown();
        field.Release();
    }
    navfake::SRecordingNav nav;
    navfake::FieldGeometry field;
};

TEST_F(AirCast, ACastDuringAJumpKeepsTheJumpAndIsToldWithItsFlight) {
    SNpc* victim = Spawn(1, 1300, 1000, players[0]);
    SNpc* boar = Caster(1000, 1000);
    ASSERT_TRUE(victim && boar);
    boar->TurnAtOnce(0);
    Act(boar)->ForceJump(30, 0, 40, 1, 0);
    ASSERT_EQ(boar->GetDoing(), npcdo_jump);
    ASSERT_TRUE(map->MoveNpc(boar, SLogicVector(1000, 1000, 400)));
    ASSERT_EQ(boar->UpdatePosType(), 0);
    g_sent.clear();
    ASSERT_EQ(Act(boar)->ForceCastSkill(4, -1, victim->GetIndex(), 0, 1), 0u);
    EXPECT_EQ(Act(boar)->GetCastMerge(), 2u);
    EXPECT_EQ(Act(boar)->GetCurJumpLv(), 1u);
    EXPECT_EQ(boar->GetMotionCtrl()->GetMoveType(), 2);
    SLogicVectorBase v, a;
    boar->GetMotionCtrl()->GetSkyEnv(v, a);
    EXPECT_EQ(v, SLogicVectorBase(30, 0, 40)) << "the flight goes on";
    EXPECT_TRUE(Got(players[0], SNPC_MSG_CAST_TARGET).empty());
    const auto sky = Got(players[0], SNPC_MSG_CAST_SKY);
    ASSERT_EQ(sky.size(), 1u);
    ASSERT_EQ(sky[0].size(), 35u);
    EXPECT_EQ(Rd32(sky[0], 1), boar->GetID());
    EXPECT_EQ(static_cast<i32>(Rd32(sky[0], 6)), -1);
    EXPECT_EQ(Rd32(sky[0], 10), victim->GetID());
    EXPECT_EQ(Rd32(sky[0], 14), 0u);
    EXPECT_EQ(Rd32(sky[0], 18), 400u);
    i16 vel[3];
    std::memcpy(vel, sky[0].data() + 22, sizeof vel);
    EXPECT_EQ(vel[0], 30);
    EXPECT_EQ(vel[1], 0);
    EXPECT_EQ(vel[2], 40);
    EXPECT_EQ(sky[0][28], 1) << "jump level";
    u8 packed[6];
    SMap::PakCoordEx(1000, 1000, 4, packed);
    EXPECT_EQ(std::memcmp(sky[0].data() + 29, packed, 6), 0);
    // Landing ends the jump under the cast; the cast goes on.
    Act(boar)->OnActBarrier(4, 1, SLogicVector(), 0, SLogicVector());
    Frames(boar, 1);
    EXPECT_EQ(Act(boar)->GetCastMerge(), 0u);
    EXPECT_EQ(Act(boar)->GetCurJumpLv(), 0u);

    // A skill that keeps out of jumps is cast in the air without the jump.
    SNpc* other = Caster(1000, 2000);
    ASSERT_TRUE(other);
    Act(other)->ForceJump(30, 0, 40, 1, 0);
    ASSERT_TRUE(map->MoveNpc(other, SLogicVector(1000, 2000, 400)));
    ASSERT_EQ(other->UpdatePosType(), 0);
    g_sent.clear();
    ASSERT_EQ(Act(other)->ForceCastSkill(5, -1, victim->GetIndex(), 0, 1), 0u);
    EXPECT_EQ(Act(other)->GetCastMerge(), 0u);
    EXPECT_EQ(Act(other)->GetCurJumpLv(), 0u);
    EXPECT_EQ(Got(players[0], SNPC_MSG_CAST_TARGET).size(), 1u);
    EXPECT_TRUE(Got(players[0], SNPC_MSG_CAST_SKY).empty());
}
