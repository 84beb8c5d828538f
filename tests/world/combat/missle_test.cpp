// Missiles: the template table, the module's keys and seeds, the forms and launch messages of skills, flight,
// collision and the attack on missiles, on a flat map without navigation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../../support/motion_support.h"
#include "core/logiccfg.h"
#include "core/runner_mgr.h"
#include "core/server_interface_imp.h"
#include "core/world_core.h"
#include "core/world_module_mgr.h"
#include "damage_fixture.h"
#include "world/combat/missle.h"
#include "world/combat/missleset.h"
#include "world/combat/npcskilllist.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_spawn_cfg.h"
#include "world/map/map_spawner.h"
#include "world/map/zone.h"
#include "nav/map_geometry.h"
#include "nav/nav_geometry_set.h"
#include "tests/nav/nav_fake.h"
#include "tests/world/npc/motion_fixture.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_utility.h"

using namespace orvtest;

namespace {

SkillRow Row(std::initializer_list<std::pair<const std::string, std::string>> cells) {
    SkillRow r{{"skill_attr_castacion", "-1"}, {"skill_attr_damage_avalable", "1"},
               {"skill_attr_npcdamage_percent", "100"}, {"skill_attr_target", "30"}};
    for (const auto& [k, v] : cells) r[k] = v;
    return r;
}

std::vector<std::string> g_log;
std::vector<std::vector<u8>> g_zone;

std::string MissleText(const std::vector<SkillRow>& rows) {
    return TabText(SMissleTemplateSet::m_Creator.GetDecleration(), rows);
}

// Templates: 1 a straight flying shot that hits one actor and vanishes; 2 a standing field others can hit;
// 3 a standing field that hits missiles; 4 a homing shot turning at most 10 degrees every 4 steps; 5 a shot
// that ends at 150 units; 6 one that drops there; 7 a scene effect (below); 8 a field that tells its target; 9 a field that forces control.
std::vector<SkillRow> Templates3() {
    SkillRow shot{{"missle_move_kind", "1"},          {"missle_move_style", "1"},     {"missle_speed", "4000"},
                  {"missle_lifetime", "2000"},        {"missle_colide_range", "60"},  {"missle_colide_vanlish", "1"},
                  {"missle_max_hitcount", "1"},       {"missle_mcolide_flag", "6"},   {"missle_mcolide_z", "-1"},
                  {"missle_skilldamage_enable", "1"}, {"missle_atkp", "100"},         {"missle_com_moveline_scale_x", "100"}};
    SkillRow field{{"missle_move_kind", "0"}, {"missle_move_style", "1"}, {"missle_lifetime", "-1"},
                   {"missle_colide_range", "50"}, {"missle_mcolide_flag", "66"}, {"missle_mcolide_z", "-1"}};
    SkillRow eater = field;
    eater["missle_mcolide_flag"] = "1";
    SkillRow homing{{"missle_move_kind", "4"},       {"missle_move_style", "1"},
                    {"missle_speed", "200"},         {"missle_lifetime", "-1"},
                    {"missle_mcolide_flag", "16"},   {"missle_follow_rechginterval", "200"},
                    {"missle_follow_chgangle_limit", "10"}};
    SkillRow limited{{"missle_move_kind", "1"},     {"missle_move_style", "1"}, {"missle_speed", "2000"},
                     {"missle_lifetime", "5000"},   {"missle_mcolide_flag", "16"}, {"missle_max_flyed_dist", "150"}};
    SkillRow dropping = limited;
    dropping["missle_represent_flag"] = "2";
    dropping["missle_max_flyed_g"] = "4000";
    // 7 a ground-bound scene effect 40 above the ground that turns into template 3 when spawned.
    SkillRow scene{{"missle_move_kind", "0"},         {"missle_move_style", "0"},       {"missle_lifetime", "-1"},
                   {"missle_hight", "40"},            {"missle_follow_rechginterval", "200"},
                   {"missle_exchg_id_0", "3"},        {"missle_exchg_prob_0", "10"},    {"missle_revivetime", "100"}};
    // 8 a standing field that hits any actor and tells its target.
    SkillRow teller = field;
    teller["missle_mcolide_flag"] = "12";
    // 9 a field whose hits force control.
    SkillRow forcing = field;
    forcing["missle_mcolide_flag"] = "32";
    return {shot, field, eater, homing, limited, dropping, scene, teller, forcing};
}

}  // namespace

class Missles : public DamageWorld {
protected:
    // 1 a direction skill whose own hit reaches nobody, launching one shot (form 2); 2 a wall of three
    // fields; 3 a self skill of reach 500 that destroys missiles it may attack; 4 a target skill that hurts.
    std::vector<SkillRow> Skills() const override {
        return {Row({{"skill_attr_style", "2"}, {"skill_attr_missle_id", "1"}, {"skill_attr_missle_form", "2"},
                     {"skill_attr_missle_num", "1"}}),
                Row({{"skill_attr_style", "2"}, {"skill_attr_missle_id", "2"}, {"skill_attr_missle_form", "1"},
                     {"skill_attr_missle_num", "3"}}),
                Row({{"skill_attr_style", "1"}, {"skill_attr_attack_radius", "500"}, {"skill_attr_missle_atk_type", "1"},
                     {"skill_attr_mostattack", "-1"}}),
                Row({{"skill_attr_style", "0"}, {"skill_attr_hurtpercent", "100"}})};
    }
    // Template 4: a boar that dies of a hit in the air.
    std::vector<NpcRow> Templates() const override {
        auto t = DamageWorld::Templates();
        NpcRow fragile = t[1];
        fragile["npcta_special_flag"] = "32768";
        t.push_back(fragile);
        return t;
    }
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        DamageWorld::RegExtraCfgs(m);
        RegNoMotionCfg(m);
        ASSERT_TRUE(WriteFile(dir.file("missletemplate.txt"), MissleText(Templates3())));
        tpls = std::make_unique<SMissleTemplateSetCreator>(dir.file("missletemplate.txt").c_str());
        m->RegCfg("MissleTemplate", tpls.get(), 1);
        // The table's build reads "MotionCfg" through the process's manager while it loads.
        savedMgr = g_CfgMgr, g_CfgMgr = m;
    }
    void SetUp() override {
        DamageWorld::SetUp();
        g_CfgMgr = savedMgr;
        ASSERT_NE(SMissleTemplates(), nullptr);
        ASSERT_EQ(g_Missles.alloc.Create(sizeof(SMissle), 64), 1);
        g_Missles.blocks = 64;
        SSetThreadMissleSet(&set);
        g_log.clear(), g_zone.clear();
        SSetMissleLogSink([](const char* line) { g_log.push_back(line); });
        SMapPlayerOps ops = *SGetMapPlayerOps();
        ops.sendMsg = [](SPlayer*, const u8* m, u32 len) { g_zone.emplace_back(m, m + len); };
        SSetMapPlayerOps(ops);
        SNpcPlayerOps nops = SGetNpcPlayerOps();
        nops.avatarOf = [](SPlayer*) -> SNpc* { return g_avatar; };
        nops.sendNpcPack = [](SPlayer*, i32, const u8* m, u32 len, u32) -> u32 {
            g_zone.emplace_back(m, m + len);
            return 1;
        };
        SSetNpcPlayerOps(nops);
        me = Spawn(1, 1000, 1000, players[0]);
        ASSERT_NE(me, nullptr);
        g_avatar = me;
        me->SetDir(0);
        ASSERT_EQ(map->GetZone(0)->IsPlayerIn(players[0]), 1u);
    }
    void TearDown() override {
        while (!set.GetKeys().empty()) set.Destroy(set.GetKeys().begin()->second);
        SSetThreadMissleSet(nullptr);
        SSetMissleLogSink(nullptr);
        DamageWorld::TearDown();
        g_Missles.alloc.Clear();
        g_Missles.blocks = 0;
    }
    // What the players saw of a first byte: the zone's messages and those sent to one player.
    std::vector<std::vector<u8>> Zone(u8 first) const {
        std::vector<std::vector<u8>> out;
        for (const auto& m : g_zone)
            if (!m.empty() && m[0] == first) out.push_back(m);
        for (const auto& m : g_sent)
            if (!m.bytes.empty() && m.bytes[0] == first) out.push_back(m.bytes);
        return out;
    }
    SSkill Skill(u32 id) {
        SSkill s;
        s.Init(id, skill_status_usable);
        return s;
    }

    static inline SNpc* g_avatar = nullptr;
    std::unique_ptr<SMissleTemplateSetCreator> tpls;
    ILogicCfgMgr* savedMgr = nullptr;
    SMissleSet set;
    SNpc* me = nullptr;
};

TEST_F(Missles, TemplateColumnsLoadInTicksWithTheirTurnLists) {
    struct Case {
        const char* col;
        const char* value;
        i32 loaded;
    } cases[] = {{"missle_lifetime", "-1", -1},       {"missle_lifetime", "0", 0},   {"missle_lifetime", "1000", 20},
                 {"missle_speed", "600", 30},         {"missle_speed", "-1", 0},     {"missle_accelerate", "800", 2},
                 {"missle_accelerateex", "16000", 2}, {"missle_damageinterval", "-50", -50},
                 {"missle_follow_rechginterval", "200", 4}, {"missle_colliderange_scale_speed", "100", 5}};
    const auto& decl = SMissleTemplateSet::m_Creator.GetDecleration();
    for (const Case& c : cases) {
        SMissleTemplateSet t(dir.file("unused"), &decl);
        ASSERT_EQ(t.LoadText(MissleText({{{c.col, c.value}}}).c_str()), 1u);
        i32 col = -1;
        for (size_t i = 0; i < decl.cols.size(); ++i)
            if (decl.cols[i].name == c.col) col = static_cast<i32>(i);
        EXPECT_EQ(SMissleAttrQueryer(&t, 1).Int(col), c.loaded) << c.col << " " << c.value;
    }
    SMissleTemplateSet t(dir.file("unused"), &decl);
    ASSERT_EQ(t.LoadText(MissleText({{{"missle_colide_chgangle", "100,-200"}, {"missle_com_moveline", "nowhere"}},
                                     {}})
                             .c_str()),
              1u);
    EXPECT_EQ(t.GetAngleChg(1, 0), 100);
    EXPECT_EQ(t.GetAngleChg(1, 1), -200);
    EXPECT_EQ(t.GetAngleChg(1, 2), 100);
    EXPECT_EQ(t.GetAngleChg(2, 0), 0) << "no turn list";
    EXPECT_EQ(t.GetMoveLineIdx(1), -1);
    EXPECT_EQ(t.GetMoveLineIdx(3), -1) << "no row";
    EXPECT_FALSE(SMissleAttrQueryer(&t, 3).IsValid());

    // A hot update keeps an unmarked column from the version it replaces, already in ticks.
    std::string text = MissleText({{{"missle_speed", "600"}}});
    SMissleTemplateSet next(dir.file("unused"), &decl);
    ASSERT_EQ(next.LoadText(text.c_str(), &t), 1u);
    EXPECT_EQ(SMissleAttrQueryer(&next, 1).Int(missle_speed), SMissleAttrQueryer(&t, 1).Int(missle_speed));
    SMissleTemplateSet empty(dir.file("unused"), &decl);
    EXPECT_EQ(empty.LoadText(MissleText({}).c_str()), 1u) << "an empty table builds";
}

TEST_F(Missles, SeedSkipsZeroAndALiveKeyIsRefused) {
    for (i32 i = 0; i < 65535; ++i) set.GenMissleSeed();
    EXPECT_EQ(set.GenMissleSeed(), 1u);
    EXPECT_EQ(set.GenMissleSeed(), 2u);

    const u32 key = 1u << 16 | 5;
    const i32 first = set.Create(2, map->GetIndex(), SLogicVector(500, 500, 0), key);
    ASSERT_GE(first, 0);
    EXPECT_EQ(set.Create(3, map->GetIndex(), SLogicVector(900, 900, 0), key), -1);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "Missle Create failed:3 MapId:1");
    EXPECT_EQ(set.FindMissleIdx(key), first);
    EXPECT_EQ(SGetMissle(first)->GetTemplateId(), 2u);
    EXPECT_EQ(SGetMissle(first)->GetPos(), SLogicVector(500, 500, 0));
    EXPECT_EQ(set.Create(99, map->GetIndex(), SLogicVector(900, 900, 0), key + 1), -1) << "no such template";
    EXPECT_EQ(set.Create(2, map->GetIndex(), SLogicVector(90000, 900, 0), key + 1), -1) << "off the map";

    SMissleSet other;
    other.Destroy(first);
    EXPECT_EQ(set.FindMissle(key), SGetMissle(first)) << "another core's module leaves it";
    set.Destroy(first);
    set.Destroy(first);
    EXPECT_EQ(set.FindMissleIdx(key), -1);
    EXPECT_EQ(set.GetCount(), 0u);
    EXPECT_TRUE(map->GetZone(0)->GetMissles().empty());
}

TEST_F(Missles, WallOfThreeStandsAcrossTheFacing) {
    SSkill wall = Skill(2);
    ASSERT_EQ(wall.CastMissle(2, 7, me->GetIndex(), -2, 0, 0, -1, -1, 0, -1), 1u);
    auto shown = Zone(0x5C);
    ASSERT_EQ(shown.size(), 3u);
    const i32 across[] = {968, 1000, 1032};
    for (i32 i = 0; i < 3; ++i) {
        ASSERT_EQ(shown[i].size(), 47u);
        EXPECT_EQ(Rd<u32>(shown[i], 1), 7u << 16 | static_cast<u32>(i) << 5);
        EXPECT_EQ(Rd<u16>(shown[i], 5), 2);
        EXPECT_EQ(Rd<i32>(shown[i], 9), 1032) << i;
        EXPECT_EQ(Rd<i32>(shown[i], 13), across[i]) << i;
        EXPECT_EQ(Rd<u32>(shown[i], 37), me->GetID());
    }
}

TEST_F(Missles, LaunchMessageNamesTheTargetByItsUniqueId) {
    SNpc* target = nullptr;
    while (!target) {
        SNpc* n = Spawn(2, 1300, 1000);
        ASSERT_NE(n, nullptr);
        if (n->GetIndex() == 17) target = n;
    }
    ASSERT_NE(target->GetID(), 17u);
    SSkill shot = Skill(1);
    shot.SyncMissleApply(me->GetIndex(), -1, 17, 3 << 16, -1, 2, 40, 3, 9, 1);
    auto launch = Zone('8');
    ASSERT_EQ(launch.size(), 1u);
    const auto& m = launch[0];
    ASSERT_EQ(m.size(), 29u);
    EXPECT_EQ(Rd<u32>(m, 1), me->GetID());
    EXPECT_EQ(Rd<u16>(m, 5), 1);
    EXPECT_EQ(Rd<u32>(m, 7), static_cast<u32>(-1));
    EXPECT_EQ(Rd<u32>(m, 11), target->GetID());
    EXPECT_EQ(m[19], 2);
    EXPECT_EQ(Rd<u16>(m, 20), 40);
    EXPECT_EQ(Rd<u16>(m, 22), 9);
    EXPECT_EQ(Rd<u32>(m, 24), 3u);
    EXPECT_EQ(m[28], 1);
}

TEST_F(Missles, StraightShotHitsTheNearestAndVanishes) {
    // The farther one is found first.
    SNpc* far = Spawn(2, 1390, 1000);
    SNpc* near = Spawn(2, 1340, 1000);
    ASSERT_TRUE(near && far);
    const i32 nearLife = near->GetLife(), farLife = far->GetLife();
    ASSERT_EQ(me->GetSkillList()->AddSkill(1, skill_status_usable), 1u);
    SSkill shot = Skill(1);
    ASSERT_EQ(shot.Cast(me->GetIndex(), -2, 0, 0, -1, -1, 0, -1), 1u);
    ASSERT_EQ(Zone('8').size(), 1u);
    ASSERT_EQ(Zone(0x5C).size(), 1u);
    const u32 key = Rd<u32>(Zone(0x5C)[0], 1);
    ASSERT_NE(set.FindMissle(key), nullptr);
    g_sent.clear();
    // 200 units a tick: it reaches the pair on the second tick and is gone on the next.
    for (i32 i = 0; i < 4 && set.GetCount(); ++i) set.TimeTrigger20FPS();
    EXPECT_EQ(set.GetCount(), 0u);
    EXPECT_LT(near->GetLife(), nearLife);
    EXPECT_EQ(far->GetLife(), farLife) << "one hit, the nearest";
    auto hits = Sent(players[0], 0);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0][4], 2) << "the source is the missile";
    EXPECT_EQ(Rd<u32>(hits[0], 5), key);
    auto gone = Zone(0x5F);
    ASSERT_EQ(gone.size(), 1u);
    ASSERT_EQ(gone[0].size(), 6u);
    EXPECT_EQ(Rd<u32>(gone[0], 1), key);
    EXPECT_EQ(gone[0][5], 2);
}

TEST_F(Missles, AttackOnMisslesStrikesOnlyThoseOfAttackableLaunchers) {
    SNpc* boar = Spawn(2, 1200, 1000);
    ASSERT_NE(boar, nullptr);
    const i32 theirs = set.Create(2, map->GetIndex(), SLogicVector(1100, 1000, 0), 100);
    const i32 mine = set.Create(2, map->GetIndex(), SLogicVector(1100, 1050, 0), 101);
    ASSERT_TRUE(theirs >= 0 && mine >= 0);
    SGetMissle(theirs)->SetLauncher(boar->GetIndex());
    SGetMissle(mine)->SetLauncher(me->GetIndex());
    SSkill strike = Skill(3);
    strike.AtkMultiMissle(me->GetIndex(), map->GetIndex(), 0, me->GetPos(), 0, -1);
    EXPECT_TRUE(SGetMissle(theirs)->IsVanished());
    EXPECT_FALSE(SGetMissle(mine)->IsVanished());
    auto gone = Zone(0x5F);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(Rd<u32>(gone[0], 1), 100u);
    EXPECT_EQ(gone[0][5], 0);
    set.TimeTrigger20FPS();
    EXPECT_EQ(set.FindMissleIdx(100), -1);
    EXPECT_EQ(set.FindMissleIdx(101), mine);
}

TEST_F(Missles, MissleThatHitsMisslesSparesItsOwnLauncher) {
    SNpc* boar = Spawn(2, 1200, 1000);
    const i32 eater = set.Create(3, map->GetIndex(), SLogicVector(2000, 2000, 0), 200);
    const i32 prey = set.Create(2, map->GetIndex(), SLogicVector(2040, 2000, 0), 201);
    const i32 kin = set.Create(2, map->GetIndex(), SLogicVector(2000, 2040, 0), 202);
    ASSERT_TRUE(boar && eater >= 0 && prey >= 0 && kin >= 0);
    SGetMissle(eater)->SetLauncher(me->GetIndex());
    SGetMissle(prey)->SetLauncher(boar->GetIndex());
    SGetMissle(kin)->SetLauncher(me->GetIndex());
    for (i32 m : {eater, prey, kin}) SGetMissle(m)->MoveStartWaitTime(100);
    set.TimeTrigger20FPS();
    EXPECT_EQ(SGetMissle(prey)->GetState(), missle_state_fly) << "struck: set flying";
    EXPECT_EQ(SGetMissle(kin)->GetState(), missle_state_wait);
}

// A field that hits an actor tells its own target; a target that dies of hits in the air dies of it there,
// and only there.
TEST_F(Missles, AToldTargetInTheAirDiesOfItsFlag) {
    const struct {
        i32 posType;
        bool dies;
    } cases[] = {{0, true}, {1, false}};
    i32 y = 1000;
    for (auto c : cases) {
        SNpc* hit = Spawn(2, 2000, y);
        SNpc* target = Spawn(4, 2500, y);
        ASSERT_TRUE(hit && target);
        target->SetPosType(c.posType);
        const i32 m = set.Create(8, map->GetIndex(), SLogicVector(2000, y, 0), static_cast<u32>(300 + y));
        ASSERT_GE(m, 0);
        SGetMissle(m)->SetLauncher(me->GetIndex());
        SGetMissle(m)->SetSkill(1, 30);
        SGetMissle(m)->SetTarget(target->GetIndex());
        for (i32 i = 0; i < 3; ++i) set.TimeTrigger20FPS();
        EXPECT_EQ(target->IsDead() != 0, c.dies) << "position type " << c.posType;
        set.Destroy(m);
        y += 2000;
    }
}

// A missile's hit on a victim whose ministun line holds only flinches it (hurt type 5), unless the missile's
// template forces control: then it is stunned (type 1).
TEST_F(Missles, AMissileTemplateForcesControlOfItsHits) {
    const struct {
        u32 tpl;
        u32 hurt;
    } cases[] = {{2, 5}, {9, 1}};
    i32 y = 1000;
    for (auto c : cases) {
        SNpc* v = Spawn(2, 1300, y);
        ASSERT_NE(v, nullptr);
        v->SetCompoundAttr(SNCA_ATTR8, compound_base_idx, 1000);
        v->SetMinistunLine(1000);
        const i32 m = set.Create(c.tpl, map->GetIndex(), SLogicVector(1300, y, 0), static_cast<u32>(400 + y));
        ASSERT_GE(m, 0);
        SGetMissle(m)->SetLauncher(me->GetIndex());
        g_zone.clear(), g_sent.clear();
        SSkill hurts = Skill(4);
        ASSERT_EQ(hurts.Damage(me->GetIndex(), v->GetIndex(), SLogicVector(1300, y, 0), 0, m), 1u);
        u32 seen = 0;
        for (const auto& h : Zone('H'))
            if (h.size() > 12 && h[1] == 2 && Rd<u32>(h, 8) == v->GetID()) seen = h[12] >> 4;
        EXPECT_EQ(seen, c.hurt) << "template " << c.tpl;
        set.Destroy(m);
        y += 2000;
    }
}

TEST_F(Missles, RepeatRuleKeepsTheLast25Victims) {
    const i32 shot = set.Create(1, map->GetIndex(), SLogicVector(500, 500, 0), 300);
    const i32 field = set.Create(2, map->GetIndex(), SLogicVector(600, 500, 0), 301);
    ASSERT_TRUE(shot >= 0 && field >= 0);
    SMissle* s = SGetMissle(shot);
    SMissle* f = SGetMissle(field);
    s->PushNpcInDamageStack(5), f->PushNpcInDamageStack(5);
    EXPECT_EQ(s->CheckCanDamage(5), 0u) << "a flying shot hits an actor once";
    EXPECT_EQ(f->CheckCanDamage(5), 1u) << "a standing field hits on every search";
    for (i32 i = 10; i < 34; ++i) s->PushNpcInDamageStack(i);
    EXPECT_EQ(s->CheckCanDamage(5), 0u) << "still among the last 25";
    s->PushNpcInDamageStack(5);
    s->PushNpcInDamageStack(40);
    EXPECT_EQ(s->CheckCanDamage(5), 1u) << "pushed out by the 26th";
    s->ClearDmgStack();
    EXPECT_EQ(s->CheckCanDamage(40), 1u);
}

TEST_F(Missles, HomingShotReaimsEveryFifthStepByItsTurnLimit) {
    SNpc* boar = Spawn(2, 3000, 1030);
    ASSERT_NE(boar, nullptr);
    const i32 idx = set.Create(4, map->GetIndex(), SLogicVector(1000, 1000, 0), 302);
    SMissle* m = SGetMissle(idx);
    ASSERT_NE(m, nullptr);
    m->SetTarget(boar->GetIndex());
    m->SetDir(SLogicVector(65536, 0, 0));
    m->Activate();
    ASSERT_EQ(m->GetState(), missle_state_fly);
    const i32 bearing = g_MathUtility.RotByZAxis(2000, 30);
    ASSERT_LT(bearing, 1820) << "the bearing differs by less than one turn step";
    std::vector<i32> headings;
    for (i32 i = 0; i < 6; ++i) {
        m->StepFly(10, 0, 0);
        headings.push_back(m->GetHeading());
    }
    // The flight's first tick was the first step: the fifth re-aims.
    EXPECT_EQ(headings, (std::vector<i32>{0, 0, 0, 1820, 1820, 1820})) << "turns the whole limit, overshooting";
}

TEST_F(Missles, DistanceLimitEndsOrDropsTheShot) {
    const i32 a = set.Create(5, map->GetIndex(), SLogicVector(1000, 1000, 500), 303);
    const i32 b = set.Create(6, map->GetIndex(), SLogicVector(1000, 2000, 500), 304);
    ASSERT_TRUE(a >= 0 && b >= 0);
    SMissle* ends = SGetMissle(a);
    SMissle* drops = SGetMissle(b);
    for (SMissle* m : {ends, drops}) m->SetDir(SLogicVector(65536, 0, 0));
    set.TimeTrigger20FPS();
    EXPECT_EQ(ends->GetFlyedDist(), 100);
    set.TimeTrigger20FPS();
    EXPECT_TRUE(ends->IsVanished()) << "the limit reached without the drop bit";
    EXPECT_EQ(ends->GetPos().x, 1100);
    EXPECT_FALSE(drops->IsVanished());
    EXPECT_EQ(drops->GetPos().x, 1150) << "the last step is cut at the limit";
    EXPECT_EQ(drops->GetLife(), drops->GetAge() + 8) << "a level shot falls for eight more ticks";
}

// The map's scatter: each missile waits within the radius of the point (raised by its template's height),
// under a key of its own seed, place and template, launched and aimed as asked, and is shown around.
TEST_F(Missles, TheMapScattersWaitingMissilesAroundAPoint) {
    SNpc* boar = Spawn(2, 1200, 1000);
    ASSERT_NE(boar, nullptr);
    const SLogicVector at(3000, 3000, 0);
    map->CreateMissleAround(at, 7, 3, 200, me, boar);
    map->CreateMissleAround(at, 99, 3, 200, me, boar);
    ASSERT_EQ(set.GetCount(), 3u) << "a template without a row makes nothing";
    std::vector<u32> places;
    for (const auto& [key, idx] : set.GetKeys()) {
        const SMissle* m = SGetMissle(idx);
        ASSERT_NE(m, nullptr);
        EXPECT_NE(key >> 16, 0u);
        EXPECT_EQ(key >> 11 & 31, 7u) << "the template's low bits";
        places.push_back(key >> 5 & 63);
        EXPECT_EQ(m->GetState(), missle_state_wait);
        EXPECT_EQ(m->GetLaunchParam(), 10);
        EXPECT_EQ(m->GetLauncher(), me->GetIndex());
        EXPECT_EQ(m->GetTarget(), boar->GetIndex());
        EXPECT_LT(std::abs(m->GetPos().x - at.x), 200);
        EXPECT_LT(std::abs(m->GetPos().y - at.y), 200);
        EXPECT_EQ(m->GetPos().z, 40);
    }
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<u32>{0, 1, 2}));
    EXPECT_EQ(Zone(0x5C).size(), 3u);
    // Without a launcher (and without a director) none is named; radius 0 keeps the point.
    map->CreateMissleAround(at, 2, 1, 0, nullptr, nullptr);
    ASSERT_EQ(set.GetCount(), 4u);
    for (const auto& [key, idx] : set.GetKeys())
        if (SGetMissle(idx)->GetTemplateId() == 2) {
            EXPECT_EQ(SGetMissle(idx)->GetLauncher(), -1);
            EXPECT_EQ(SGetMissle(idx)->GetPos(), at);
        }
}

// A player whose avatar comes into sight of a flying missile is shown it, and hidden it again on leaving.
TEST_F(Missles, AnAvatarComingIntoSightOfAFlyingMissileIsShownIt) {
    SMap* wide = SMapPool::GetMap(SMapPool::CreateMap(1, 0, 32768, 8192, 0));
    ASSERT_NE(wide, nullptr);
    SMapPlayerOps ops = *SGetMapPlayerOps();
    ops.playerIndex = [](SPlayer* p) { return SPlayerIndexOf(p); };
    SSetMapPlayerOps(ops);
    SMap* home = map;
    map = wide;
    SNpc* scout = Spawn(1, 1000, 1000, players[1]);
    map = home;
    ASSERT_NE(scout, nullptr);
    wide->CreateMissleAround(SLogicVector(20000, 1000, 0), 7, 1, 0, nullptr, nullptr);
    ASSERT_EQ(set.GetCount(), 1u);
    const u32 key = set.GetKeys().begin()->first;
    auto toScout = [&](u8 id) {
        u32 n = 0;
        for (const SentMsg& m : g_sent)
            n += m.player == players[1] && m.bytes.size() >= 5 && m.bytes[0] == id && Rd<u32>(m.bytes, 1) == key;
        return n;
    };
    g_sent.clear();
    // Zone 3 has the missile's zone 4 beside it; zone 0 does not.
    wide->MoveNpc(scout, SLogicVector(16000, 1000, 0));
    EXPECT_EQ(toScout(0x5C), 1u);
    EXPECT_EQ(toScout(0x5F), 0u);
    wide->MoveNpc(scout, SLogicVector(1000, 1000, 0));
    EXPECT_EQ(toScout(0x5C), 1u);
    EXPECT_EQ(toScout(0x5F), 1u);
}

// What the map's fades end: by template and radius, by the actor's flags on the launchers, all of the map, and
// at a game's end what no actor launched (without a director). Mine (1100, 1000) and a boar's (1150, 1000) are standing fields, a
// boar's missile eater stands at (1000, 1100), a launcher-less field at (1000, 950) and a boar's field far off.
TEST_F(Missles, FadesEndMissilesByTemplateRadiusAndLauncher) {
    SNpc* boar = Spawn(2, 1200, 1000);
    ASSERT_NE(boar, nullptr);
    // The boar is a peaceful non-player: relation 20 (peaceful ones) may attack it, relation 10 (hostile) not.
    ASSERT_TRUE(me->IsAttackTarget(boar->GetIndex(), 20) && !me->IsAttackTarget(boar->GetIndex(), 10));
    enum { kMine, kBoars, kEater, kNobodys, kFar };
    struct Case {
        const char* name;
        std::function<void(SMap*, SNpc*)> fade;
        std::vector<i32> ended;
    };
    const SLogicVector here(1000, 1000, 0);
    const std::vector<Case> cases = {
        {"any template", [&](SMap* m, SNpc*) { m->FadeMissleAround(here, 0, 300, 0, nullptr); },
         {kMine, kBoars, kEater, kNobodys}},
        {"one template", [&](SMap* m, SNpc*) { m->FadeMissleAround(here, 2, 300, 0, nullptr); },
         {kMine, kBoars, kNobodys}},
        {"a small radius", [&](SMap* m, SNpc*) { m->FadeMissleAround(here, 0, 120, 0, nullptr); }, {kMine, kEater, kNobodys}},
        {"only the actor's", [&](SMap* m, SNpc* a) { m->FadeMissleAround(here, 0, 300, 1, a); }, {kMine}},
        {"launchers it may attack as peaceful ones", [&](SMap* m, SNpc* a) { m->FadeMissleAround(here, 0, 300, 2, a); },
         {kBoars, kEater, kNobodys}},
        {"launchers it may attack as hostile ones", [&](SMap* m, SNpc* a) { m->FadeMissleAround(here, 0, 300, 4, a); },
         {kNobodys}},
        {"the actor's own form", [&](SMap*, SNpc* a) { a->FadeMissleAround(0, 300, 1); }, {kMine}},
        {"the whole map", [&](SMap* m, SNpc*) { m->FadeAllMissle(0); }, {kMine, kBoars, kEater, kNobodys, kFar}},
        {"the whole map keeping its own", [&](SMap* m, SNpc*) { m->FadeAllMissle(1); }, {kMine, kBoars, kEater, kFar}},
        {"a game's end", [&](SMap* m, SNpc*) { m->GameEndKill(); }, {kNobodys}},
    };
    for (const Case& c : cases) {
        while (!set.GetKeys().empty()) set.Destroy(set.GetKeys().begin()->second);
        g_zone.clear();
        const struct {
            u32 tpl;
            SLogicVector pos;
            SNpc* launcher;
        } made[] = {{2, {1100, 1000, 0}, me},
                    {2, {1150, 1000, 0}, boar},
                    {3, {1000, 1100, 0}, boar},
                    {2, {1000, 950, 0}, nullptr},
                    {2, {6000, 6000, 0}, boar}};
        std::vector<i32> idx;
        for (u32 k = 0; k < 5; ++k) {
            idx.push_back(set.Create(made[k].tpl, map->GetIndex(), made[k].pos, 1000 + k));
            ASSERT_GE(idx.back(), 0) << c.name;
            SGetMissle(idx.back())->SetLauncher(made[k].launcher ? made[k].launcher->GetIndex() : -1);
        }
        c.fade(map, me);
        std::vector<i32> ended;
        for (i32 k = 0; k < 5; ++k)
            if (SGetMissle(idx[static_cast<size_t>(k)])->IsVanished()) ended.push_back(k);
        EXPECT_EQ(ended, c.ended) << c.name;
        EXPECT_EQ(Zone(0x5F).size(), c.ended.size()) << c.name;
    }
    // A missile that already ended is not ended again.
    g_zone.clear();
    map->FadeAllMissle(0);
    EXPECT_EQ(Zone(0x5F).size(), 4u);
}

// The same world over a recording navigation, for actors whose barrier is their shape (kind 2).
class MissleBarriers : public Missles {
protected:
    // Template 5: a boar whose barrier is its shape.
    std::vector<NpcRow> Templates() const override {
        auto t = Missles::Templates();
        NpcRow shaped = t[1];
        shaped["npcta_barrier"] = "2";
        t.push_back(shaped);
        return t;
    }
    void SetUp() override {
        Missles::SetUp();
        nav.testPosHeight = 0;  // the ground is at 0
        ASSERT_TRUE(field.Attach(&nav));
        map->SetGeometry(&field.geo);
    }
    void TearDown() override {
        map->SetGeometry(nullptr);
        Missles::TearDown();
        field.Release();
    }
    navfake::SRecordingNav nav;
    navfake::FieldGeometry field;
};

// A standing field's search hits an actor of barrier kind 2 where the geometry finds the field's shape meeting
// the actor's barrier, however far it stands; a plain actor is hit by distance alone.
TEST_F(MissleBarriers, AnActorOfBarrierKindTwoIsHitWhereTheShapeMeetsItsBarrier) {
    const struct {
        u32 tpl;
        i32 dx;
        u32 meets;
        i32 hit;
    } cases[] = {{5, 400, 1, 1}, {5, 10, 0, 0}, {2, 10, 0, 1}, {2, 400, 1, 0}};
    i32 y = 1000;
    for (const auto& c : cases) {
        SNpc* a = Spawn(c.tpl, 2000 + c.dx, y);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->GetBarrierType(), c.tpl == 5 ? 2u : 0u);
        const i32 m = set.Create(8, map->GetIndex(), SLogicVector(2000, y, 0), static_cast<u32>(500 + y));
        ASSERT_GE(m, 0);
        SGetMissle(m)->SetLauncher(me->GetIndex());
        SGetMissle(m)->SetSkill(1, 30);
        nav.shapeMeets = c.meets;
        nav.calls.clear();
        EXPECT_EQ(SGetMissle(m)->CheckCollision(SLogicVector(0, 0, 0), 0), c.hit) << c.tpl << " at " << c.dx;
        u32 asked = 0;
        for (const navfake::SCall& call : nav.calls)
            if (call.op == "ShapeCheckShape" && call.parCopy.listCount == 1 && call.parCopy.shapes[0] == a->GetBarrier())
                ++asked;
        EXPECT_EQ(asked, c.tpl == 5 ? 1u : 0u) << "the geometry is asked about a shaped actor's own barrier";
        set.Destroy(m);
        a->ForceImeDead();  // out of the next searches
        y += 2000;
    }
}

// Skills 5 to 10 for the weak-spot test: the template's filters 0 (a sphere), 1 (a box), 2 (a fan, its angle
// in degrees), 3 (a ring) and 4 (no shape), and a skill of an action whose damage keys the caster lacks.
class WeakSpots : public MissleBarriers {
protected:
    std::vector<SkillRow> Skills() const override {
        auto s = Missles::Skills();
        s.push_back(Row({{"skill_attr_filter_type", "0"}, {"skill_attr_attack_radius", "300"}}));
        s.push_back(Row({{"skill_attr_filter_type", "1"}, {"skill_attr_attack_radius", "600"},
                         {"skill_attr_filter_param1", "200"}, {"skill_attr_attack_h", "120"}}));
        s.push_back(Row({{"skill_attr_filter_type", "2"}, {"skill_attr_attack_radius", "400"},
                         {"skill_attr_filter_param1", "90"}, {"skill_attr_attack_h", "150"}}));
        s.push_back(Row({{"skill_attr_filter_type", "3"}, {"skill_attr_attack_radius", "400"},
                         {"skill_attr_filter_param1", "8192"}, {"skill_attr_filter_param2", "100"},
                         {"skill_attr_attack_h", "150"}}));
        s.push_back(Row({{"skill_attr_filter_type", "4"}, {"skill_attr_attack_radius", "600"}}));
        s.push_back(Row({{"skill_attr_filter_type", "0"}, {"skill_attr_castacion", "0"}}));
        return s;
    }
};

// The hit's shape goes to the geometry against the victim's own barrier, and the flag bits it meets from bit
// 21 up are the weak spot's number.
TEST_F(WeakSpots, TheShapeOfTheHitMeetsTheVictimsBodyAndItsWeakLayerIsTheAnswer) {
    SNpc* boar = Spawn(5, 1200, 1000);
    ASSERT_NE(boar, nullptr);
    const SLogicVector at(1000, 1000, 40);
    const i32 dir = 16384;
    struct {
        u32 skill;
        u32 type;  // the shape asked about; SSHAPE_POINT: none asked
        i32 a, b, c, d, z;
    } cases[] = {{5, SSHAPE_SPHERE, 300, 0, 0, 0, 40},      {6, SSHAPE_BOX, 300, 100, 60, 1, 100},
                 {7, SSHAPE_SECTOR, 0, 400, 150, 16383, 40},  {8, SSHAPE_SECTOR, 100, 400, 150, 8192, 40},
                 {9, SSHAPE_POINT, 0, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        SSkill s = Skill(c.skill);
        for (const auto& [met, answer] : {std::pair{0x600000u, 3}, std::pair{0x200001u, 1}, std::pair{1u, 0}}) {
            nav.shapeMeets = met;
            nav.calls.clear();
            EXPECT_EQ(s.CalcWeakpointAtk(me->GetIndex(), boar->GetIndex(), -1, dir, at, -1),
                      c.type == SSHAPE_POINT ? 0 : answer)
                << c.skill << " " << met;
        }
        if (c.type == SSHAPE_POINT) {
            EXPECT_TRUE(nav.calls.empty()) << c.skill;
            continue;
        }
        ASSERT_EQ(nav.calls.size(), 1u) << c.skill;
        EXPECT_EQ(nav.calls[0].parCopy.shapes[0], boar->GetBarrier());
        EXPECT_EQ(nav.calls[0].args[0], 0) << "no key, no weak-spot mode";
        const SNavBaseShape& got = nav.lastShape;
        EXPECT_EQ(got.type, c.type) << c.skill;
        EXPECT_EQ(std::vector<i32>({got.a, got.b, got.c, got.d, got.pos.x, got.pos.z}),
                  std::vector<i32>({c.a, c.b, c.c, c.d, 1000, c.z}))
            << c.skill;
        if (c.type != SSHAPE_SPHERE) {
            EXPECT_EQ(got.angle, dir) << c.skill;
        }
    }
    // A carrying missile lends its own collision shape.
    const i32 m = set.Create(2, map->GetIndex(), SLogicVector(1100, 1000, 0), 77);
    ASSERT_GE(m, 0);
    SGetMissle(m)->SetLauncher(me->GetIndex());
    SGetMissle(m)->CheckCollision(SLogicVector(0, 0, 0), 0);
    nav.shapeMeets = 0x400000;
    EXPECT_EQ(Skill(5).CalcWeakpointAtk(me->GetIndex(), boar->GetIndex(), -1, dir, at, m), 2);
    EXPECT_EQ(nav.lastShape.type, SGetMissle(m)->GetShape().type);
    EXPECT_EQ(nav.lastShape.pos.x, 1100);
    set.Destroy(m);
    // A damage key asked for that the caster's action lacks, or a victim gone: nothing is tested.
    nav.calls.clear();
    EXPECT_EQ(Skill(10).CalcWeakpointAtk(me->GetIndex(), boar->GetIndex(), 0, dir, at, -1), 0);
    EXPECT_EQ(Skill(5).CalcWeakpointAtk(me->GetIndex(), -1, -1, dir, at, -1), 0);
    EXPECT_TRUE(nav.calls.empty());
}

// Attack 66 of the figure "caster": one damage key whose slot 0 launches template 1 and whose slot 1 names
// template 99, which has no row.
const char* kKeyFigure =
    "group normal\n"
    "pair a66 frames 12 done 9 free 10\n"
    "dmg 4 7\n"
    "set 111 i32 1\n"
    "set 152 i32 99\n";

class MissleKeys : public Missles {
protected:
    // Skill 5: a direction skill whose missiles come from its action's damage key.
    std::vector<SkillRow> Skills() const override {
        auto s = Missles::Skills();
        s.push_back(Row({{"skill_attr_style", "2"}, {"skill_attr_castacion", "0"}}));
        return s;
    }
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        motions.Reg(m);
        Missles::RegExtraCfgs(m);
    }
    void SetUp() override {
        Missles::SetUp();
        SNpcAtkToolInit();
        me->ChgRes(1);
    }
    OneFigureMotions motions{"caster", kKeyFigure};
};

// A key slot naming a template without a row fails the whole launch, even after an earlier slot launched, so
// that no launch message goes out for it.
TEST_F(MissleKeys, ASlotWithoutATemplateRowFailsTheLaunchAfterEarlierSlots) {
    SSkill s = Skill(5);
    EXPECT_EQ(s.CastMissle(2, 7, me->GetIndex(), -2, 0, 0, -1, 0, 4, -1), 0u);
    EXPECT_EQ(set.GetCount(), 1u) << "slot 0 launched before slot 1 ended the launch";
}

// Attack 66 of the figure "caster" with one damage key shaped as a fan (reach 300, height 120, an eighth of a
// turn) in weak-spot mode 2.
const char* kWeakKeyFigure =
    "group normal\n"
    "pair a66 frames 12 done 9 free 10\n"
    "dmg 4 7\n"
    "set 526 i32 1\n"
    "set 530 i32 300\n"
    "set 534 i32 120\n"
    "set 538 i32 8192\n"
    "set 546 i32 2\n";

class WeakKeys : public WeakSpots {
protected:
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        motions.Reg(m);
        WeakSpots::RegExtraCfgs(m);
    }
    void SetUp() override {
        WeakSpots::SetUp();
        SNpcAtkToolInit();
        me->ChgRes(1);
    }
    OneFigureMotions motions{"caster", kWeakKeyFigure};
};

// A hit of a damage key takes the key's shape and its weak-spot mode to the geometry.
TEST_F(WeakKeys, TheDamageKeysShapeAndWeakModeAreWhatTheGeometryIsAsked) {
    SNpc* boar = Spawn(5, 1200, 1000);
    ASSERT_NE(boar, nullptr);
    nav.shapeMeets = 0x200000;
    nav.calls.clear();
    EXPECT_EQ(Skill(10).CalcWeakpointAtk(me->GetIndex(), boar->GetIndex(), 0, 0, SLogicVector(1000, 1000, 40), -1), 1);
    ASSERT_EQ(nav.calls.size(), 1u);
    EXPECT_EQ(nav.calls[0].args[0], 2);
    const SNavBaseShape& got = nav.lastShape;
    EXPECT_EQ(got.type, static_cast<u32>(SSHAPE_SECTOR));
    EXPECT_EQ(std::vector<i32>({got.a, got.b, got.c, got.d, got.pos.x, got.pos.z}),
              std::vector<i32>({0, 300, 120, 8192, 1000, 40}));
}

// The figure "imp": a revive animation of 6 frames.
const char* kImpFigure =
    "group normal\n"
    "pair a0 frames 10\n"
    "pair a27 frames 6\n";

// Skill 5 summons the imp (template 5, motion figure 1) 100 ahead of its caster. The followers are placed by
// the world core's actor module: a world core carrying only that module is current on the test thread.
class MissleSummons : public Missles {
protected:
    std::vector<SkillRow> Skills() const override {
        auto s = Missles::Skills();
        s.push_back(Row({{"skill_attr_style", "1"}, {"skill_attr_summon_id", "5"}, {"skill_attr_summon_lv", "1"},
                         {"skill_attr_summon_lifetime", "60"}, {"skill_attr_cast_radius", "100"}}));
        return s;
    }
    std::vector<NpcRow> Templates() const override {
        auto t = Missles::Templates();
        t.push_back({{"npcta_name", "Imp"}, {"npcta_type", "1"}, {"npcta_res", "1"}, {"npcta_ministun_dmg_p", "100"}});
        return t;
    }
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        motions.Reg(m);
        Missles::RegExtraCfgs(m);
    }
    void SetUp() override {
        Missles::SetUp();
        SSetWorldModuleFactory([](u32 slot, u32) { return slot == SWM_NPCSET ? SMakeWorldNpcWorldModule(slot) : nullptr; });
        core = std::make_unique<SWorldCore>(1, nullptr);
        SSetWorldModuleFactory(nullptr);
        scope = std::make_unique<SCurRunnerCoreScope>(core.get(), 1);
        ASSERT_NE(SGetNpcSet(), nullptr);
    }
    void TearDown() override {
        if (SNpcSet* npcs = SGetNpcSet()) npcs->Unit();
        scope.reset();
        core.reset();
        Missles::TearDown();
    }
    // The frame (1-based, within 40) at which the actor's revive ended; 0 when it did not.
    static i32 FramesToStand(SNpc* n) {
        for (i32 frame = 1; frame <= 40; ++frame) {
            n->GetAction()->Active(50);
            if (n->GetAction()->GetCurDoing() != npcdo_revive) return frame;
        }
        return 0;
    }
    OneFigureMotions motions{"imp", kImpFigure};
    std::unique_ptr<SWorldCore> core;
    std::unique_ptr<SCurRunnerCoreScope> scope;
};

// A summoned follower comes up through its revive animation without the revive wait: it stands once the
// animation has played, where a follower summoned the ordinary way still waits its ten frames.
TEST_F(MissleSummons, ASummonedFollowerStandsOnceItsReviveAnimationHasPlayed) {
    SSkill s = Skill(5);
    SNpc* f = SNpcStore::GetNpc(s.CastSummonSkill(me->GetIndex(), me->GetPos(), 0, -1));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTemplateId(), 5u);
    EXPECT_EQ(f->GetOwner(), me);
    EXPECT_EQ(f->GetX(), 1100);
    EXPECT_EQ(f->GetY(), 1000);
    SNpc* plain = SNpcStore::GetNpc(me->SummonFollower(5, 1, SLogicVector(3000, 1000, 0), 0, 60, 2, 0, 0, -1));
    ASSERT_NE(plain, nullptr);
    for (SNpc* n : {f, plain}) {
        ASSERT_EQ(n->GetAction()->GetCurDoing(), npcdo_revive);
        ASSERT_EQ(n->GetAction()->GetCurCAct(), 27u) << "the revive animation plays";
    }
    const i32 summoned = FramesToStand(f), ordinary = FramesToStand(plain);
    EXPECT_GE(summoned, 6);
    EXPECT_LE(summoned, 7);
    EXPECT_EQ(ordinary - summoned, 9) << "the ordinary revive counts its ten wait frames after the animation";
    EXPECT_EQ(f->GetAction()->GetCurDoing(), npcdo_stand);
    EXPECT_EQ(f->IsDead(), 0u);
}

// Map template 1's spawn table: two standing fields facing +y at (3000, 3000), one scene effect at
// (3500, 3000), both points refilled.
class MissleSpawns : public Missles {
protected:
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        Missles::RegExtraCfgs(m);
        const std::string path = dir.file("spawn1.txt");
        spawnCreator = std::make_unique<SMapSpawnCfgCreator>(path.c_str());
        SkillRow common{{"map_spawn_objtype", "1"}, {"map_spawn_y", "3000"}, {"map_spawn_autoreborn", "1"},
                        {"map_spawn_instance_lv_limit", "-1"}, {"map_spawn_instance_lv_limit_max", "-1"},
                        {"map_spawn_name", "fx"}};
        SkillRow fields = common, effect = common;
        for (auto [k, v] : std::vector<std::pair<std::string, std::string>>{
                 {"map_spawn_objid", "2"}, {"map_spawn_x", "3000"}, {"map_spawn_count", "2"}, {"map_spawn_dir", "16384"}})
            fields[k] = v;
        for (auto [k, v] : std::vector<std::pair<std::string, std::string>>{
                 {"map_spawn_objid", "7"}, {"map_spawn_x", "3500"}, {"map_spawn_count", "1"}})
            effect[k] = v;
        ASSERT_TRUE(WriteFile(path, TabText(spawnCreator->GetDecleration(), {fields, effect})));
        m->RegCfg("MSpawn_1", spawnCreator.get(), 1);
        oldFactory = SGetCfgSubMgrFactory();
        SSetCfgSubMgrFactory(SMakeWorldMapCfgSubMgr);
    }
    void TearDown() override {
        map->GetSpawner().Unit();
        Missles::TearDown();
        SSetCfgSubMgrFactory(oldFactory);
    }
    std::unique_ptr<SMapSpawnCfgCreator> spawnCreator;
    SCfgSubMgrFactory oldFactory = nullptr;
};

TEST_F(MissleSpawns, MissilePointsMakeWaitingSceneMissilesAndRefillAfterOneVanishes) {
    SMapSpawner& sp = map->GetSpawner();
    sp.Init(map->GetIndex(), 1);
    ASSERT_EQ(sp.GetRecordCount(), 2);
    sp.Active();
    EXPECT_EQ(sp.GetRecord(0)->live, 2);
    EXPECT_EQ(sp.GetRecord(1)->live, 1);
    ASSERT_EQ(set.GetCount(), 3u);
    u32 members[2] = {};
    SMissle* effect = nullptr;
    for (const auto& [key, idx] : set.GetKeys()) {
        SMissle* m = SGetMissle(idx);
        ASSERT_NE(m, nullptr);
        const i32 point = m->GetSpawnId();
        ASSERT_TRUE(point == 0 || point == 1) << point;
        // Key: a fresh seed above bit 16, the point in bits 11..14, the member in bits 5..8, nothing else.
        EXPECT_NE(key >> 16, 0u);
        EXPECT_EQ((key >> 11) & 15u, static_cast<u32>(point));
        EXPECT_EQ((key >> 5) & 15u, members[point]++);
        EXPECT_EQ(key & 0x861Fu, 0u);
        EXPECT_EQ(m->GetState(), missle_state_wait);
        EXPECT_EQ(m->GetLaunchParam(), 10);
        if (point == 0) {
            EXPECT_EQ(m->GetTemplateId(), 2u);
            EXPECT_EQ(m->GetPos().z, 0);
            EXPECT_EQ(m->GetDir().x, g_MathUtility.AngleCos(16384));
            EXPECT_EQ(m->GetDir().y, g_MathUtility.AngleSin(16384));
        } else {
            effect = m;
        }
    }
    // The effect became its alternative, template 3, and stands 40 above its point (no navigation here).
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetTemplateId(), 3u);
    EXPECT_EQ(effect->GetPos().x, 3500);
    EXPECT_EQ(effect->GetPos().z, 40);
    // Its vanishing lowers its point's count; the point refills once its delay (100 ms of revive time: the
    // one-second floor) has passed.
    effect->ForceCollideDead();
    EXPECT_EQ(sp.GetRecord(1)->live, 0);
    set.TimeTrigger20FPS();
    EXPECT_EQ(set.GetCount(), 2u);
    const i64 now = SUnixTimeStamp();
    sp.Active();
    EXPECT_EQ(set.GetCount(), 2u);
    SSetUnixTimeStamp(now + 1);
    sp.Active();
    EXPECT_EQ(sp.GetRecord(1)->live, 1);
    EXPECT_EQ(set.GetCount(), 3u);
    SSetUnixTimeStamp(now);
}
