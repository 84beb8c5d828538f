#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "damage_fixture.h"
#include "script/world_script_lib.h"
#include "tests/nav/nav_fake.h"

using namespace orvtest;

namespace {

SkillRow Melee(SkillRow extra = {}) {
    SkillRow r{{"skill_attr_style", "0"},
               {"skill_attr_castacion", "-1"},
               {"skill_attr_damage_avalable", "1"},
               {"skill_attr_npcdamage_percent", "100"},
               {"skill_attr_target", "1"}};
    for (auto& [k, v] : extra) r[k] = v;
    return r;
}

SkillRow KnockAway(const char* airRate) {
    return Melee({{"skill_attr_force_ctrl", "1"},
                  {"skill_attr_hurtaway_prob", "100"},
                  {"skill_attr_flydist", "100"},
                  {"skill_attr_flyhight", "40"},
                  {"skill_attr_flyg", "6"},
                  {"skill_attr_flyrate", airRate}});
}

}  // namespace

class SkillDamage : public DamageWorld {
protected:
    // 1 melee, 2 melee with a sure critical strike of 150 percent, 3 melee adding 100 physical damage,
    // 4 and 5 knock-aways with air rates 300 and -5, 6 a heal of 1000, 7 melee that may hurt.
    std::vector<SkillRow> Skills() const override {
        return {Melee(),
                Melee({{"skill_attr_explode_prob", "100"}, {"skill_attr_explode_damage", "150"}}),
                Melee({{"skill_attr_damage_val_0", "100"}}),
                KnockAway("300"),
                KnockAway("-5"),
                Melee({{"skill_attr_npcdamage_percent", "-100"}, {"skill_attr_damage_val_0", "-1000"}}),
                Melee({{"skill_attr_hurtpercent", "100"}})};
    }

    // One hit of skill id from a on v computed and applied; the record.
    SDamageRecord Hit(u32 id, SNpc* a, SNpc* v) {
        SSkill s;
        s.Init(id, skill_status_usable);
        SSkillAttrQueryer row(id);
        SDamageHelper d;
        d.BeginDamageGroup(-1);
        SDamageRecord rec;
        rec.SetVictim(v);
        i32 pause = 0;
        s.CalcDamage(&rec, row, a->GetIndex(), a->GetPos(), static_cast<i32>(a->GetDir()), v->GetIndex(), -1, 0,
                     &pause, nullptr, -1, nullptr, -1, 0, 0, &d);
        s.ApplyTarget(&rec, a->GetIndex(), v->GetIndex(), -1);
        return rec;
    }
};

TEST_F(SkillDamage, DamageFollowsTheFormulasAndTheVictimLosesIt) {
    // Level 10 with npc_dmgcal_param_min 50: every computed physical or magic part is at least 5.
    struct Case {
        const char* what;
        u32 skill;
        i32 phy, mag, def0, def1, vicPhyVal, ignore, dec, elem;
        u32 player;
        i32 want;
    } cases[] = {
        {"physical 300 on defence 100, magic at its floor", 1, 300, 0, 100, 0, 0, 0, 0, 0, 0, 200 + 5},
        {"physical under the defence uses the floor", 1, 100, 0, 300, 0, 0, 0, 0, 0, 0, 5 + 5},
        {"magic 400 on defence 100", 1, 0, 400, 0, 100, 0, 0, 0, 0, 0, 5 + 300},
        {"a victim's value 150 above the attacker's leaves the floor", 1, 300, 0, 100, 0, 150, 0, 0, 0, 0, 5 + 5},
        {"critical strike of 150 percent", 2, 300, 0, 100, 0, 0, 0, 0, 0, 0, 300 + 7},
        {"the skill's own 100 physical", 3, 300, 0, 100, 0, 0, 0, 0, 0, 0, 300 + 5},
        {"ignore-defence 50 against reduction 20", 1, 300, 0, 100, 0, 0, 50, 20, 0, 0, 200 + 5 + 30},
        {"a player's ice 100: physical and element, no magic", 1, 300, 0, 100, 0, 0, 0, 0, 100, 1, 200 + 100},
    };
    i32 x = 100;
    for (const Case& c : cases) {
        SNpc* a = c.player ? Spawn(1, x, 100, players[0]) : Spawn(2, x, 100);
        SNpc* v = Spawn(2, x + 50, 100);
        x += 300;
        ASSERT_TRUE(a && v) << c.what;
        for (u32 end = 0; end < 2; ++end) {
            a->SetRangeAttr(damage_dot_physics, end, compound_base_idx, c.phy);
            a->SetRangeAttr(damage_dot_magic, end, compound_base_idx, c.mag);
        }
        a->SetCompoundAttr(SNCA_IGNORE_DEF, compound_base_idx, c.ignore);
        a->SetElemAttr(0, 0, compound_base_idx, c.elem);
        v->SetCompoundAttr(SNCA_DEFENSE0, compound_base_idx, c.def0);
        v->SetCompoundAttr(SNCA_DEFENSE1, compound_base_idx, c.def1);
        v->SetCompoundAttr(SNCA_PHYVAL, compound_base_idx, c.vicPhyVal);
        v->SetCompoundAttr(SNCA_FINAL_DEC_DMG, compound_base_idx, c.dec);
        const SDamageRecord rec = Hit(c.skill, a, v);
        EXPECT_EQ(i32{rec.life}, c.want) << c.what;
        EXPECT_EQ(rec.hitBits, c.skill == 2 ? 1 : 0) << c.what;
        EXPECT_EQ(v->GetLife(), 100000 - c.want) << c.what;
    }
}

TEST_F(SkillDamage, HealsAndKillsThroughTheRecord) {
    SNpc* a = Spawn(2, 100, 100);
    SNpc* v = Spawn(2, 150, 100);
    ASSERT_TRUE(a && v);
    v->SetLife(5000);
    const SDamageRecord heal = Hit(6, a, v);
    EXPECT_LT(i32{heal.life}, 0);
    EXPECT_EQ(v->GetLife(), 5000 - heal.life);
    for (u32 end = 0; end < 2; ++end) a->SetRangeAttr(damage_dot_physics, end, compound_base_idx, 300);
    v->SetLife(150);
    Hit(1, a, v);
    EXPECT_EQ(v->GetLife(), 0);
    EXPECT_TRUE(v->IsDead());
    // The killer index lives only while the death is processed.
    EXPECT_EQ(v->GetKillerIndex(), -1);
    const SDamageRecord after = Hit(1, a, v);
    EXPECT_EQ(i32{after.life}, 0) << "a dead victim is not hit without attack-mask bit 32";
}

// A victim on its physical ministun line is stunned only by the hit that breaks the line; one that keeps some
// line flinches without losing control.
TEST_F(SkillDamage, OnlyTheHitThatBreaksThePhysicalLineStuns) {
    const struct {
        i32 line;
        u8 hurt, kind;
    } cases[] = {{100, 1, 1}, {100000, 5, 0}};
    i32 x = 100;
    for (auto c : cases) {
        SNpc* a = Spawn(2, x, 100);
        SNpc* v = Spawn(2, x + 50, 100);
        x += 300;
        ASSERT_TRUE(a && v);
        for (u32 end = 0; end < 2; ++end) a->SetRangeAttr(damage_dot_physics, end, compound_base_idx, 300);
        v->EnableMinsitunL(0, 0);
        v->EnableMinsitunL(1, 1);
        v->SetCompoundAttr(SNCA_ATTR8 + 1, compound_base_idx, 200000);
        v->SetPhyMinistunLine(c.line);
        const SDamageRecord rec = Hit(7, a, v);
        ASSERT_GT(i32{rec.life}, 0);
        EXPECT_EQ(rec.hurtType, c.hurt) << c.line;
        EXPECT_EQ(rec.ministunType, c.kind) << c.line;
        // Lowered by the physical part (300 on no defence), not by the whole life damage.
        EXPECT_EQ(v->GetMinistunLine(1), c.line > 300 ? c.line - 300 : 0) << c.line;
    }
}

// A stunned victim closer to its attacker than both bodies and 64 units is pushed out to that reach along the
// hurt direction; one at the reach or beyond stays where it stands.
TEST_F(SkillDamage, AStunnedVictimWithinTheBodiesIsPushedOutToTheirReach) {
    i32 x = 100;
    for (i32 off : {-100, -1, 0, 1, 2, 3, 40}) {
        SNpc* a = Spawn(2, x, 100);
        ASSERT_NE(a, nullptr);
        a->SetDir(0);
        // Both bodies are of one figure.
        const i32 reach = 2 * a->GetR() + 64;
        const i32 d = std::max(1, reach + off);
        SNpc* v = Spawn(2, x + d, 100);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->GetR(), a->GetR());
        const i32 probe = x;
        x += 400;
        for (u32 end = 0; end < 2; ++end) a->SetRangeAttr(damage_dot_physics, end, compound_base_idx, 300);
        v->EnableMinsitunL(0, 0);
        v->EnableMinsitunL(1, 1);
        v->SetCompoundAttr(SNCA_ATTR8 + 1, compound_base_idx, 200000);
        v->SetPhyMinistunLine(100);
        const SDamageRecord rec = Hit(7, a, v);
        ASSERT_EQ(rec.hurtType, 1) << off;
        i32 p[9];
        std::memcpy(p, rec.p, sizeof p);
        EXPECT_EQ(p[2], d < reach ? probe + reach : probe + d) << "offset " << off << " reach " << reach;
        EXPECT_EQ(p[3], 100) << off;
    }
}

TEST_F(SkillDamage, KnockAwayAirRateIsSentClampedToAByte) {
    const struct {
        u32 skill;
        u8 air;
    } cases[] = {{4, 255}, {5, 1}};
    for (auto c : cases) {
        SNpc* a = Spawn(2, 100, 100);
        SNpc* v = Spawn(2, 150, 100);
        ASSERT_TRUE(a && v);
        const SDamageRecord rec = Hit(c.skill, a, v);
        ASSERT_EQ(rec.hurtType, 2);
        EXPECT_EQ(i32{rec.p[8]}, 9) << "no ministun time: the land-keep frames";
        u8 m[40];
        ASSERT_EQ(SDamageHelper::PackHurt(m, 0, 0, 0, c.skill, a->GetID(), v->GetID(), rec), 39u);
        EXPECT_EQ(m[37], c.air);
    }
}

// A knocked-away victim's flight ignores the attacker's body, so that it does not stick to the one who hit it;
// whatever follows the hurt ends the exception.
TEST_F(SkillDamage, AKnockedAwayVictimFliesPastTheAttackersBody) {
    SNpc* a = Spawn(2, 100, 100);
    SNpc* v = Spawn(2, 150, 100);
    ASSERT_TRUE(a && v);
    ASSERT_EQ(Hit(4, a, v).hurtType, 2);
    ASSERT_EQ(v->GetDoing(), static_cast<u32>(npcdo_hurt));
    EXPECT_EQ(v->GetBarrier()->colExcepter, a->GetBarrier());
    v->ForceStand();
    EXPECT_EQ(v->GetBarrier()->colExcepter, nullptr);
}

// Knocked away by a hit: the flight direction comes from the action machine (free chase: from the origin
// toward the victim, unless the attacker stands within 200 of it), the victim's path is traced through the map
// geometry and a wall stops it where the trace ends.
class SkillKnockAway : public SkillDamage {
protected:
    void SetUp() override {
        SkillDamage::SetUp();
        nav.flyResult = 1;
        ASSERT_TRUE(field.Attach(&nav));
        map->SetGeometry(&field.geo);
    }
    void TearDown() override {
        map->SetGeometry(nullptr);
        SkillDamage::TearDown();
        field.Release();
    }
    navfake::SRecordingNav nav;
    navfake::FieldGeometry field;
};

TEST_F(SkillKnockAway, AHitFromTheEastFlingsTheVictimWestAndAWallStopsIt) {
    const struct {
        const char* what;
        i32 ax, ay, vx, vy;
        bool wall;
        i32 wantDir;
    } cases[] = {
        // The attacker 50 east, aiming west: near, so the aim direction is kept.
        {"near, open ground", 1050, 1000, 1000, 1000, false, 32768},
        {"near, a wall 30 west of the victim", 3050, 1000, 3000, 1000, true, 32768},
        // 300 east and 300 south of the victim, aiming west: far, the victim flies along the bearing (north-west).
        {"far, along the bearing", 5300, 700, 5000, 1000, false, 24576},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SNpc* a = Spawn(2, c.ax, c.ay);
        SNpc* v = Spawn(2, c.vx, c.vy);
        ASSERT_TRUE(a && v);
        a->SetDir(32768);
        nav.calls.clear();
        nav.flyOut = SCollisionOutPar();
        nav.flyOut.hitPos = c.wall ? SLogicVectorBase(c.vx - 30, c.vy, 0) : SLogicVectorBase(c.vx, c.vy, 0);
        const SDamageRecord rec = Hit(4, a, v);
        ASSERT_EQ(rec.hurtType, 2);
        EXPECT_NEAR(i32{rec.dir}, c.wantDir, 8);
        // The skill's 100 in the table's twentieths (5) plus a jitter of 0 to 7, launched along the direction.
        EXPECT_GE(i32{rec.p[5]}, 5);
        EXPECT_LE(i32{rec.p[5]}, 12);
        i32 sx = 0, sy = 0, sz = 0;
        SSkill::CalcHurtawayParam(rec.dir, rec.p[5], rec.p[6], sx, sy, sz);
        const i32 along = c.wantDir == 32768 ? rec.p[5] : rec.p[5] * 46341 >> 16;
        EXPECT_NEAR(sx, -along, 1) << "flung west";
        EXPECT_NEAR(sy, c.wantDir == 32768 ? 0 : along, 1);
        const navfake::SCall* fly = nav.Find("FlyTo");
        ASSERT_NE(fly, nullptr) << "the path is traced";
        EXPECT_EQ(fly->args[0], c.vx);
        EXPECT_EQ(fly->args[6], 14) << "sliding mode 14";
        EXPECT_EQ(i32{rec.p[0]}, c.wall ? c.vx - 30 : c.vx);
        EXPECT_EQ(i32{rec.p[1]}, c.vy);
    }
}

// A debuff part of a hit rolls its trigger: the skill's base chance of 100 adds the debuff's status on the
// victim when the hit is carried out; a chance of 0 adds nothing.
class SkillDebuffs : public SkillDamage {
protected:
    // 8 and 9: melee with the first debuff part at base chances 100 and 0, its status 1.
    std::vector<SkillRow> Skills() const override {
        auto s = SkillDamage::Skills();
        for (const char* chance : {"100", "0"})
            s.push_back(Melee({{"skill_attr_damage_val_12", "1"},
                               {"skill_attr_debuffbaseprob_0", chance},
                               {"skill_attr_debuffbuffid_0", "1"}}));
        return s;
    }
    std::string Statuses() const override {
        return "status_persist\tstatus_group\tstatus_precond\tstatus_level\r\n0\t0\t0\t0\r\n10000\t1\t0\t1\r\n";
    }
};

// An element part rolls its trigger too: with the attacker's trigger attribute the attacker's element status
// lands on the victim (chance npc_elemcalc_param_c, 100 here), without it nothing does.
class SkillElements : public SkillDebuffs {
protected:
    std::vector<NpcRow> Templates() const override {
        auto t = SkillDebuffs::Templates();
        t[0]["npcta_elembuffid_0"] = "1";
        return t;
    }
    std::string Settings() const override {
        return SkillDebuffs::Settings() + "npc_elemcalc_param_a=0\r\nnpc_elemcalc_param_b=0\r\nnpc_elemcalc_param_c=100\r\n";
    }
    // 10: melee with an element trigger part.
    std::vector<SkillRow> Skills() const override {
        auto s = SkillDebuffs::Skills();
        s.push_back(Melee({{"skill_attr_damage_val_7", "1"}}));
        return s;
    }
};

TEST_F(SkillElements, TheElementRollDecidesTheStatus) {
    const struct {
        i32 trigger;
        u32 has;
    } cases[] = {{100, 1}, {0, 0}};
    i32 x = 100;
    for (auto c : cases) {
        SNpc* a = Spawn(1, x, 100, players[0]);
        SNpc* v = Spawn(2, x + 50, 100);
        x += 300;
        ASSERT_TRUE(a && v);
        a->SetElemAttr(0, 0, compound_base_idx, 100);
        a->SetElemAttr(0, 3, compound_base_idx, c.trigger);
        const SDamageRecord rec = Hit(10, a, v);
        EXPECT_EQ(rec.triggerBits & 1u, c.has) << c.trigger;
        EXPECT_EQ(v->GetStatusList()->IsHaveStatusByTemplateID(1), c.has) << c.trigger;
    }
}

TEST_F(SkillDebuffs, TheDebuffRollDecidesTheStatus) {
    const struct {
        u32 skill, has;
    } cases[] = {{8, 1}, {9, 0}};
    i32 x = 100;
    for (auto c : cases) {
        SNpc* a = Spawn(2, x, 100);
        SNpc* v = Spawn(2, x + 50, 100);
        x += 300;
        ASSERT_TRUE(a && v);
        const SDamageRecord rec = Hit(c.skill, a, v);
        EXPECT_EQ((rec.triggerBits >> 5) & 1u, c.has) << c.skill;
        EXPECT_EQ(v->GetStatusList()->IsHaveStatusByTemplateID(1), c.has) << c.skill;
    }
}

// On a map of the PvP rule every part of a hit is scaled by npc_dmgcal_param_b (50 here).
class SkillPvpBalance : public SkillDamage {
protected:
    SkillRow MapRow() const override { return {{"map_pvprule_use", "1"}}; }
};

TEST_F(SkillPvpBalance, EveryPartOfAHitIsScaled) {
    SNpc* a = Spawn(2, 100, 100);
    SNpc* v = Spawn(2, 150, 100);
    ASSERT_TRUE(a && v);
    ASSERT_EQ(map->NeedPvpBalance(), 1u);
    for (u32 end = 0; end < 2; ++end) a->SetRangeAttr(damage_dot_physics, end, compound_base_idx, 300);
    v->SetCompoundAttr(SNCA_DEFENSE0, compound_base_idx, 100);
    // Without the rule: physical 200 and the magic floor 5 (the first case of the formula table).
    EXPECT_EQ(i32{Hit(1, a, v).life}, 100 + 2);
}

// A victim's status that fills the reflection array sends that damage back: the record carries it and the
// attacker loses it; without the status nothing comes back.
class SkillReflection : public SkillDamage {
protected:
    // 1: a status that sees the hits its bearer takes (event bit 7, OnDotIn).
    std::string Statuses() const override {
        return "status_persist\tstatus_group\tstatus_precond\tstatus_level\tstatus_event_mask\r\n0\t0\t0\t0\t0\r\n"
               "10000\t1\t0\t1\t128\r\n";
    }
    void SetUp() override {
        SkillDamage::SetUp();
        if (HasFatalFailure()) return;
        L = luaL_newstate();
        luaL_openlibs(L);
        ASSERT_EQ(tolua_orv_world_all_open(L), 1);
        // Half the physical part goes back to the attacker.
        ASSERT_EQ(luaL_dostring(L, "StatusEnv = {OnDotIn = function(env, tid, s, attacker, hit, back)\n"
                                   "  back:Set(0, math.floor(hit:Get(0) / 2)) end}"),
                  0);
        SSetStatusScriptState(L);
    }
    void TearDown() override {
        SSetStatusScriptState(nullptr);
        SkillDamage::TearDown();
        if (L) lua_close(L);
    }
    lua_State* L = nullptr;
};

TEST_F(SkillReflection, TheVictimsStatusSendsHalfThePhysicalPartBack) {
    i32 x = 100;
    for (u32 reflects : {1u, 0u}) {
        SNpc* a = Spawn(2, x, 100);
        SNpc* v = Spawn(2, x + 50, 100);
        x += 300;
        ASSERT_TRUE(a && v);
        for (u32 end = 0; end < 2; ++end) a->SetRangeAttr(damage_dot_physics, end, compound_base_idx, 300);
        v->SetCompoundAttr(SNCA_DEFENSE0, compound_base_idx, 100);
        if (reflects) {
            ASSERT_NE(v->GetStatusList()->AddStatus(v->GetIndex(), 1), 0u);
        }
        // Physical 200 and the magic floor 5 (the first case of the formula table); 100 of it comes back.
        const SDamageRecord rec = Hit(1, a, v);
        EXPECT_EQ(i32{rec.reflectLife}, reflects ? 100 : 0) << reflects;
        EXPECT_EQ(a->GetLife(), 100000 - (reflects ? 100 : 0)) << reflects;
        EXPECT_EQ(v->GetLife(), 100000 - 205) << reflects;
    }
}
