// The actor: its reset values, template loading, handle, ticks, attributes and level fix.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "core/world_communication.h"
#include "script/scriptenv.h"
#include "script/world_script_lib.h"
#include "npc_fixture.h"
#include "../combat/skill_fixture.h"
#include "tests/nav/nav_fake.h"
#include "tests/support/dcollision_file.h"
#include "world/map/map_template.h"

namespace {

using orvtest::NpcRow;

std::string S(i64 v) { return std::to_string(v); }

// Four identical level groups of a block of sixteen (percent, a, b, c).
void Circle(NpcRow& r, const char* name, i32 p, i32 a, i32 b, i32 c) {
    for (int g = 0; g < 4; ++g) {
        r[std::string(name) + "_" + S(4 * g)] = S(p);
        r[std::string(name) + "_" + S(4 * g + 1)] = S(a);
        r[std::string(name) + "_" + S(4 * g + 2)] = S(b);
        r[std::string(name) + "_" + S(4 * g + 3)] = S(c);
    }
}

// Templates 1..10 player avatars, 11 a monster, 12 a dialogue NPC, 13 a savable scene object.
std::vector<NpcRow> Rows() {
    std::vector<NpcRow> rows;
    for (int t = 1; t <= 10; ++t) rows.push_back({{"npcta_name", "Avatar"}, {"npcta_type", "0"}, {"npcta_res", "7"}});
    NpcRow m{{"npcta_name", "A monster whose name is far longer than thirty-one"},
             {"npcta_type", "1"},
             {"npcta_pkmode", "5"},
             {"npcta_res", "2"},
             {"npcta_aitype", "1"},
             {"npcta_runspeed", "20"},
             {"npcta_attackspeed", "90"},
             {"npcta_drop", "3"},
             {"npcta_hurtstate_bloodperc", "-1"},
             {"npcta_skill_0", "11"},
             {"npcta_skill_1", "0"},
             {"npcta_skill_2", "4001"},
             {"npcta_skill_3", "4000"},
             // Append entries: element 1 kind 3 from its base line; element 5 is skipped.
             {"npcta_appendattr_type_0", "1"},
             {"npcta_appendattr_subtype_0", "3"},
             {"npcta_appendattr_type_1", "5"},
             {"npcta_appendattr_subtype_1", "0"}};
    // Life: group g has ((0 L + 0) L + 100 (g + 1)) x 100 / 100 = 100 (g + 1).
    for (int g = 0; g < 4; ++g) {
        m["npcta_life_" + S(4 * g)] = "100";
        m["npcta_life_" + S(4 * g + 3)] = S(100 * (g + 1));
        m["npcta_strength_lmt_" + S(g)] = S(10 * (g + 1));
        m["npcta_strength_recov_" + S(g)] = S(g + 1);
    }
    Circle(m, "npcta_killexp", 100, 0, 5, 10);
    Circle(m, "npcta_ministunresist", 100, 0, 0, 70);
    for (int g = 0; g < 4; ++g) {
        m["npcta_dot0_defense_" + S(2 * g)] = "3";
        m["npcta_dot0_defense_" + S(2 * g + 1)] = "4";
        m["npcta_appendattr_val_0_" + S(3 * g)] = "100";
        m["npcta_appendattr_val_0_" + S(3 * g + 1)] = "2";
        m["npcta_appendattr_val_0_" + S(3 * g + 2)] = "1";
        m["npcta_appendattr_val_1_" + S(3 * g)] = "100";
        m["npcta_appendattr_val_1_" + S(3 * g + 1)] = "2";
        // Physical ministun resistance over the life limit M: 100 x (0 M M + 1 M + 0) / 10000.
        m["npcta_physical_ministun_resist_" + S(4 * g)] = "100";
        m["npcta_physical_ministun_resist_" + S(4 * g + 2)] = "1";
    }
    rows.push_back(m);
    rows.push_back({{"npcta_name", "Elder"}, {"npcta_type", "2"}, {"npcta_dlgid", "9"}, {"npcta_dlgtime", "500"},
                    {"npcta_special_flag", S(1 << 21)}});
    rows.push_back({{"npcta_name", "Chest"}, {"npcta_type", "4"}, {"npcta_cansave", "1"}, {"npcta_barrier", "1"},
                    {"npcta_save_uuid", "fixed-uuid"}});
    return rows;
}

class Actor : public orvtest::NpcWorld {
protected:
    std::vector<NpcRow> Templates() const override { return Rows(); }
};

// A player pool whose first block taken names a live player, for the avatar's player operations.
class FakePlayer {
public:
    FakePlayer() {
        g_Players.alloc.Create(64, 4);
        index = g_Players.alloc.AllocIdx();
        g_Players.blocks = index + 1;
        struct {
            i32 index;
            u32 id;
        } head{index, 77};
        std::memcpy(SPlayerPoolObject(index), &head, sizeof head);
    }
    ~FakePlayer() {
        g_Players.alloc.Clear();
        g_Players.blocks = 0;
    }
    i32 index = -1;
};

TEST_F(Actor, InitResetsEveryMember) {
    u32 uid = 0;
    const i32 slot = SNpcStore::Require(0, uid);
    ASSERT_GE(slot, 0);
    SNpc* n = g_NpcSlots[slot].load();
    ASSERT_EQ(n->Init(slot, 4242), 1u);
    EXPECT_EQ(n->GetID(), 4242u);
    EXPECT_EQ(n->GetIndex(), slot);
    EXPECT_EQ(n->GetType(), npc_type_normal);
    EXPECT_EQ(n->GetStateFlags(), 400u);
    EXPECT_EQ(n->GetUnaryAttr(SNUA_ACTSPEED), 100);
    EXPECT_EQ(n->GetUnaryAttr(SNUA_SPAWNID), -1);
    EXPECT_EQ(n->GetUnaryAttr(SNUA_TITLECOLOR), -1);
    for (u32 a : {0u, 1u, 2u, 3u, 59u}) {
        EXPECT_EQ(n->GetCompoundAttr(a, compound_base_idx), 100) << a;
        EXPECT_EQ(n->GetCompoundAttr(a, compound_current_idx), 100) << a;
    }
    EXPECT_EQ(n->GetCompoundAttr(4, compound_current_idx), 0);
    EXPECT_EQ(n->GetBroadcastRange(), 6144u);
    EXPECT_EQ(n->GetLastFollowerId(), 3000u);
    EXPECT_EQ(n->GetSyncInterval(), 5u);
    EXPECT_EQ(n->GetRandSalt(), 4242u);
    EXPECT_EQ(n->GetLife(), 100);
    EXPECT_EQ(n->GetMinistunLine(0), 100);
    EXPECT_EQ(n->GetLifeTime(), -1);
    EXPECT_EQ(n->GetLevel(), 1);
    EXPECT_EQ(n->GetMapIndex(), -1);
    EXPECT_EQ(n->GetX(), -1);
    // The relax times are npc_relax_interval in ticks.
    EXPECT_EQ(n->GetAction()->GetRelaxTime(0), 200u);
    EXPECT_EQ(n->GetAction()->GetRelaxTime(1), 200u);
    EXPECT_FALSE(n->IsDead());
    n->Unit();
    EXPECT_EQ(n->IsValid(), 0u);
    EXPECT_EQ(n->GetIndex(), -1);
}

TEST_F(Actor, FreshUnderElevenSeconds) {
    SNpc* n = Make(11, 1);
    ASSERT_TRUE(n);
    SSetUnixTimeStamp(1000010);
    EXPECT_EQ(n->GetBornedTime(), 10u);
    EXPECT_EQ(n->IsFresh(), 1u);
    SSetUnixTimeStamp(1000011);
    EXPECT_EQ(n->IsFresh(), 0u);
    n->ExtendBornedTime(3);
    EXPECT_EQ(n->IsFresh(), 1u);
}

TEST_F(Actor, HandleGoesStaleWithTheActorItsFlagOrItsMap) {
    SMap* map = MakeMap();
    SMap* other = MakeMap(2);
    ASSERT_TRUE(map && other);
    SNpc* asker = Make(11, 1);
    SNpc* n = Make(11, 1);
    ASSERT_TRUE(asker && n);
    ASSERT_TRUE(map->AddNpc(asker, SLogicVector(100, 100, 0)));
    ASSERT_TRUE(map->AddNpc(n, SLogicVector(200, 100, 0)));
    SNpcValidater h;
    h.Set(n);
    EXPECT_EQ(h.IsValidInMap(map->GetIndex()), 1u);
    EXPECT_EQ(h.IsValidToNpc(asker->GetIndex()), 1u);
    EXPECT_EQ(h.IsValidInMap(other->GetIndex()), 0u);
    EXPECT_EQ(h.IsValidInMap(-1), 0u);
    EXPECT_EQ(h.IsValidInMap(99), 0u);
    // The asker on another map.
    map->RemoveNpc(asker);
    ASSERT_TRUE(other->AddNpc(asker, SLogicVector(100, 100, 0)));
    EXPECT_EQ(h.IsValidToNpc(asker->GetIndex()), 0u);
    EXPECT_EQ(h.IsValidToNpc(-1), 0u);
    // Marked removed.
    n->SetRemoved(1);
    EXPECT_EQ(h.IsValidInMap(map->GetIndex()), 0u);
    n->SetRemoved(0);
    // The slot reused by an actor of another unique id.
    const i32 slot = n->GetIndex();
    SNpcStore::Destroy(slot);
    EXPECT_EQ(h.IsValidInMap(map->GetIndex()), 0u);
    EXPECT_EQ(h.Get(), nullptr);
    i32 again = SNpcStore::Create(1, -1);
    ASSERT_EQ(again, slot);
    SNpc* reused = SNpcStore::GetNpc(again);
    ASSERT_TRUE(map->AddNpc(reused, SLogicVector(200, 100, 0)));
    EXPECT_NE(reused->GetID(), h.GetID());
    EXPECT_EQ(h.IsValidInMap(map->GetIndex()), 0u);
    h.Clear();
    EXPECT_EQ(h.GetID(), 0u);
    EXPECT_EQ(h.GetIndex(), -1);
}

TEST_F(Actor, SlowerWorkIsSpreadByTheUniqueId) {
    FakePlayer player;
    static std::vector<u32>* moves;
    std::vector<u32> moved;
    moves = &moved;
    static SNpc* self;
    SNpcPlayerOps ops;
    ops.onMove = [](SPlayer*) { moves->push_back(self->GetTick()); };
    SSetNpcPlayerOps(ops);
    u32 uid = 0;
    const i32 slot = SNpcStore::Require(0, uid);
    ASSERT_GE(slot, 0);
    SNpc* n = g_NpcSlots[slot].load();
    self = n;
    ASSERT_EQ(n->Init(slot, 7), 1u);
    ASSERT_EQ(n->LoadFromTemplate(1, 1, static_cast<u32>(-1)), 1u);
    n->SetPlayerOwner(0, player.index);
    ASSERT_TRUE(n->GetPlayer());
    n->SetLifeTime(1000);
    std::vector<u32> seconds;
    for (u32 t = 1; t <= 50; ++t) {
        n->SetMoved();
        i32 before = n->GetLifeTime();
        n->TimeTrigger20FPS();
        if (n->GetLifeTime() != before) seconds.push_back(t);
    }
    EXPECT_EQ(seconds, (std::vector<u32>{7, 27, 47}));
    ASSERT_GE(moved.size(), 4u);
    EXPECT_EQ(std::vector<u32>(moved.begin(), moved.begin() + 4), (std::vector<u32>{1, 7, 13, 19}));
}

TEST_F(Actor, LifetimeOfOneKillsOnTheNextSecondMinusOneNever) {
    SNpc* a = Make(11, 1);
    SNpc* b = Make(11, 1);
    ASSERT_TRUE(a && b);
    a->SetLifeTime(1);
    // Its first 1-FPS step is the first tick t with t mod 20 = its id mod 20.
    const u32 second = a->GetID() % 20 == 0 ? 20 : a->GetID() % 20;
    for (u32 t = 1; t < second; ++t) a->TimeTrigger20FPS();
    EXPECT_FALSE(a->IsDead()) << "before its second";
    a->TimeTrigger20FPS();
    EXPECT_TRUE(a->IsDead());
    EXPECT_EQ(a->GetLifeTime(), -1);
    // The killer is noted only while the death is processed.
    EXPECT_EQ(a->GetKillerIndex(), -1);
    for (int t = 0; t < 200; ++t) b->TimeTrigger20FPS();
    EXPECT_FALSE(b->IsDead());
}

TEST_F(Actor, AvatarTemplatesGiveProfessionAndSex) {
    for (u32 t = 1; t <= 10; ++t) {
        SNpc* n = Make(t, 3);
        ASSERT_TRUE(n) << t;
        EXPECT_EQ(n->GetProf(), static_cast<i32>((t - 1) / 2)) << t;
        EXPECT_EQ(n->GetSex(), (t - 1) % 2) << t;
        EXPECT_EQ(n->GetType(), npc_type_player);
        EXPECT_EQ(n->CauseBarrier(), 1u) << "an avatar always causes a barrier";
        EXPECT_EQ(n->GetFigure(0), 1u);
        EXPECT_EQ(n->GetFigure(23), 1u);
        EXPECT_EQ(n->GetUnaryAttr(SNUA_RES), 7);
        // No level attributes for an avatar: the limits keep their reset bases.
        EXPECT_EQ(n->GetCompoundAttr(SNCA_LIFEMAX, compound_base_idx), 100);
    }
    SNpc* four = Make(4, 1);
    EXPECT_EQ(four->GetProf(), 1);
    EXPECT_EQ(four->GetSex(), 1u);
}

TEST_F(Actor, TemplateLoadByLineLevelAndColumns) {
    struct Case {
        u32 line;
        i32 life;
        i32 strength;
        i32 regen;
    } cases[] = {{static_cast<u32>(-1), 100, 10, 1}, {0, 200, 20, 2}, {1, 300, 30, 3}, {2, 400, 40, 4}};
    for (const Case& c : cases) {
        SNpc* n = Make(11, 5, c.line);
        ASSERT_TRUE(n) << c.line;
        EXPECT_EQ(n->GetCompoundAttr(SNCA_LIFEMAX, compound_base_idx), c.life) << c.line;
        EXPECT_EQ(n->GetLife(), c.life) << c.line;
        EXPECT_EQ(n->GetStrength(), c.strength) << c.line;
        EXPECT_EQ(n->GetStrengthRegen(), c.regen) << c.line;
        // 100 x M / 10000 of the life limit just loaded.
        EXPECT_EQ(n->GetCompoundAttr(SNCA_PHY_MINISTUN_RES, compound_base_idx), c.life / 100) << c.line;
    }
    SNpc* n = Make(11, 5);
    ASSERT_TRUE(n);
    EXPECT_STREQ(n->GetName(), "A monster whose name is far lon");
    EXPECT_EQ(n->GetUnaryAttr(SNUA_PKMODE), 5);
    EXPECT_EQ(n->GetAICtrl()->GetType(), 1u);
    EXPECT_EQ(n->GetKillExp(), 35u);  // 5 x 5 + 10 with the plain level
    EXPECT_EQ(n->GetCompoundAttr(SNCA_RUNSPEED, compound_current_idx), 120);
    EXPECT_EQ(n->GetCompoundAttr(SNCA_ATTACKSPEED, compound_base_idx), 90);
    EXPECT_EQ(n->GetDropId(), 3u);
    EXPECT_EQ(n->GetCompoundAttr(SNCA_DEFENSE0, compound_base_idx), 19);  // 3 x 5 + 4
    EXPECT_EQ(n->GetMinistunLine(0), 70);
    // Base line 2 x 5 + 1 at 100 percent, on element 1 kind 3 only.
    EXPECT_EQ(n->GetCompoundAttr(SNCA_ELEM_BEGIN + 5 + 3, compound_base_idx), 11);
    for (u32 a = SNCA_ELEM_BEGIN; a < SNCA_DEBUFF_BEGIN; ++a) {
        if (a == SNCA_ELEM_BEGIN + 8) continue;
        EXPECT_EQ(n->GetCompoundAttr(a, compound_base_idx), 0) << a;
    }
    // Skills 1..4000 only.
    EXPECT_EQ(n->GetSkillList()->GetSkillCount(), 2u);
    EXPECT_NE(n->GetSkillList()->FindSkill(4000), nullptr);
    EXPECT_EQ(n->GetSkillList()->FindSkill(4001), nullptr);
    EXPECT_NE(n->GetUUIDStr()[0], 0);
    // Refusals leave the actor initialised without template data.
    i32 idx = SNpcStore::Create(1, -1);
    SNpc* bad = SNpcStore::GetNpc(idx);
    EXPECT_EQ(bad->LoadFromTemplate(11, 256, 0), 0u);
    EXPECT_EQ(bad->LoadFromTemplate(99, 1, 0), 0u);
    EXPECT_EQ(bad->LoadFromTemplate(0, 1, 0), 0u);
    EXPECT_EQ(bad->GetTemplateId(), 0u);
    EXPECT_EQ(bad->LoadFromTemplate(11, 255, 0), 1u);
    // The dialogue NPC and the scene object.
    SNpc* d = Make(12, 1);
    EXPECT_EQ(d->GetDialogId(), 9u);
    EXPECT_EQ(d->GetDialgTime(), 500u);
    EXPECT_TRUE(d->GetStateFlags() & SNSF_UNATTACKABLE);
    SNpc* chest = Make(13, 1);
    EXPECT_STREQ(chest->GetUUIDStr(), "fixed-uuid");
    EXPECT_EQ(chest->IsSavable(), 1u);
    EXPECT_EQ(n->IsSavable(), 0u);
}

TEST_F(Actor, SavingEveryThreeHundredSeconds) {
    SNpc* chest = Make(13, 1);
    ASSERT_TRUE(chest);
    EXPECT_EQ(chest->IsNeedSave(), 0u);
    SSetUnixTimeStamp(1000300);
    EXPECT_EQ(chest->IsNeedSave(), 0u);
    SSetUnixTimeStamp(1000301);
    EXPECT_EQ(chest->IsNeedSave(), 1u);
    chest->Save();
    EXPECT_EQ(chest->IsNeedSave(), 0u);
    chest->SetForceSave(1);
    EXPECT_EQ(chest->IsNeedSave(), 1u);
    chest->Save();
    EXPECT_EQ(chest->IsNeedSave(), 0u);
}

TEST_F(Actor, SelectionKinds) {
    struct Case {
        i32 type;
        u32 templateId;
        u32 sel;
    } cases[] = {{npc_type_player, 1, npc_sel_player}, {npc_type_normal, 11, npc_sel_monster},
                 {npc_type_dialoger, 12, npc_sel_dialoguer}, {npc_type_creature, 11, npc_sel_null},
                 {npc_type_sceneobj, 13, npc_sel_null}};
    for (const Case& c : cases) {
        SNpc* n = Make(c.templateId, 1);
        ASSERT_TRUE(n);
        n->SetType(static_cast<SNpcType>(c.type));
        EXPECT_EQ(n->GetSelType(), c.sel) << c.type;
    }
}

TEST_F(Actor, CompoundChangesAndTheirFlags) {
    SNpc* n = Make(11, 5);
    ASSERT_TRUE(n);
    n->ClearChgFlags();
    n->SetCompoundAttr(SNCA_EXPLODE, compound_base_idx, 0);
    n->ModCompoundAttr(SNCA_EXPLODE, compound_append_idx, 0);
    EXPECT_EQ(n->GetCompoundChg(SNCA_EXPLODE), 0) << "the stored value and a zero change set nothing";
    EXPECT_EQ(n->IsCombatValChged(), 0);
    n->SetCompoundAttr(SNCA_EXPLODE, compound_base_idx, 1000);
    EXPECT_EQ(n->GetCompoundChg(SNCA_EXPLODE), 1 | 8);
    n->ClearChgFlags();
    n->ModCompoundAttr(SNCA_EXPLODE, compound_percent_idx, -300);
    EXPECT_EQ(n->GetCompoundAttr(SNCA_EXPLODE, compound_current_idx), 0);
    EXPECT_EQ(n->GetCompoundChg(SNCA_EXPLODE), 4 | 8);
    EXPECT_EQ(n->IsCombatValChged(), 1);
    // A member written without changing the current value flags the member alone.
    n->ClearChgFlags();
    n->ModCompoundAttr(SNCA_EXPLODE, compound_append_idx, -5);
    EXPECT_EQ(n->GetCompoundChg(SNCA_EXPLODE), 2);
    // Out of range is ignored.
    n->SetCompoundAttr(60, 0, 5);
    n->SetCompoundAttr(0, 4, 5);
    EXPECT_EQ(n->GetCompoundAttr(60, 0), 0);
    // The life limit pulls life down with it.
    n->SetLife(500);
    n->SetLifeUpLimit(compound_base_idx, 300);
    EXPECT_EQ(n->GetLife(), 300);
    // A range end: low 3 and high 8 at 100 percent draw from 3 to 8; a negative percent leaves 0.
    n->SetRangeAttr(0, range_low_idx, compound_base_idx, 3);
    n->SetRangeAttr(0, range_high_idx, compound_base_idx, 8);
    n->ClearChgFlags();
    for (int i = 0; i < 50; ++i) {
        i32 v = n->GetRangeAttr(0);
        EXPECT_GE(v, 3);
        EXPECT_LE(v, 8);
    }
    n->ModRangeAttr(0, range_high_idx, compound_percent_idx, -300);
    EXPECT_EQ(n->GetRangeAttr(0, range_high_idx, compound_current_idx), 0);
    EXPECT_EQ(n->GetRangeChg(0), (4 << 4) | (8 << 4));
}

TEST_F(Actor, AvatarScoresFollowTheirAttributes) {
    FakePlayer player;
    static std::vector<std::pair<u32, i32>>* got;
    std::vector<std::pair<u32, i32>> scores;
    got = &scores;
    SNpcPlayerOps ops;
    ops.setRankScore = [](SPlayer*, u32 kind, i32 v) { got->push_back({kind, v}); };
    SSetNpcPlayerOps(ops);
    SNpc* n = Make(1, 1);
    ASSERT_TRUE(n);
    n->SetPlayerOwner(0, player.index);
    n->ModDotDefense(0, compound_base_idx, 40);
    n->ModCompoundAttr(SNCA_EXPLODE, compound_base_idx, 40);  // no score kind
    n->SetRangeAttr(1, range_low_idx, compound_base_idx, 10);
    n->SetRangeAttr(1, range_high_idx, compound_base_idx, 31);
    EXPECT_EQ(scores, (std::vector<std::pair<u32, i32>>{{25, 40}, {13, 5}, {13, 20}}));
}

TEST_F(Actor, LevelFixOfAnAvatar) {
    FakePlayer player;
    SMap* map = MakeMap();
    ASSERT_TRUE(map);
    SNpc* n = Make(1, 10);
    ASSERT_TRUE(n);
    n->SetPlayerOwner(0, player.index);
    n->SetCompoundAttr(SNCA_LIFEMAX, compound_base_idx, 500);
    ASSERT_TRUE(map->AddNpc(n, SLogicVector(10, 10, 0)));
    i32 params[32] = {};
    for (i32 i = 0; i < 32; ++i) params[i] = 1000 + i;
    map->SetLvFix(2, params, 32);
    EXPECT_EQ(n->GetLifeUpLimit(compound_current_idx), 1006);
    EXPECT_EQ(n->GetLifeUpLimit(compound_base_idx), 500);
    EXPECT_EQ(n->GetManaUpLimit(compound_current_idx), 1007);
    EXPECT_EQ(n->GetElemAttr(2, 4, compound_base_idx), 1021) << "element reads are fixed for every member";
    EXPECT_EQ(n->GetElemAttr(2, 1, compound_current_idx), 0) << "resist kinds stay unfixed";
    // A normal actor on the same map is not fixed.
    SNpc* m = Make(11, 5);
    ASSERT_TRUE(map->AddNpc(m, SLogicVector(20, 10, 0)));
    EXPECT_EQ(m->GetLifeUpLimit(compound_current_idx), 100);

    // Method 1: value x V_L / V_own from the player level table, in 64 bits, saturated.
    static std::map<i32, i32> table;
    table = {{1000, 30}, {10, 3}};
    SNpcPlayerOps ops;
    ops.lvCfgValue = [](SPlayer*, i32 level, u32 column, i32* out) -> u32 {
        if (column != SNLF_LIFEUPLIMIT || !table.count(level)) return 0;
        *out = table[level];
        return 1;
    };
    SSetNpcPlayerOps(ops);
    map->SetLvFix(1, params, 32);  // target level = parameter 0 = 1000
    EXPECT_EQ(n->GetLifeUpLimit(compound_current_idx), 5000);
    n->SetCompoundAttr(SNCA_LIFEMAX, compound_base_idx, 2000000000);
    EXPECT_EQ(n->GetLifeUpLimit(compound_current_idx), 2147483647);
    table.erase(1000);
    EXPECT_EQ(n->GetLifeUpLimit(compound_current_idx), 2000000000) << "a missing row keeps the stored value";
    table = {{1000, 30}, {10, 0}};
    EXPECT_EQ(n->GetLifeUpLimit(compound_current_idx), 2000000000) << "no division by 0";
    map->SetLvFix(3, params, 32);
    EXPECT_EQ(n->GetLifeUpLimit(compound_current_idx), 2000000000);
}

TEST_F(Actor, PkModeWeaknessAndLevel) {
    SNpc* monster = Make(11, 1);
    SNpc* avatar = Make(1, 1);
    ASSERT_TRUE(monster && avatar);
    monster->ChgPKMode(6);
    EXPECT_EQ(monster->GetUnaryAttr(SNUA_PKMODE), 5);
    monster->ChgPKMode(0);  // a player mode: its first rule lacks bit 1
    EXPECT_EQ(monster->GetUnaryAttr(SNUA_PKMODE), 5);
    monster->ChgPKMode(4);
    EXPECT_EQ(monster->GetUnaryAttr(SNUA_PKMODE), 4);
    monster->ChgPKMode(3);  // no rule at all
    EXPECT_EQ(monster->GetUnaryAttr(SNUA_PKMODE), 4);
    avatar->ChgPKMode(1);
    EXPECT_EQ(avatar->GetUnaryAttr(SNUA_PKMODE), 1);
    SMap* map = MakeMap();
    ASSERT_TRUE(map->AddNpc(avatar, SLogicVector(5, 5, 0)));
    map->SetFlags(1);
    avatar->ReqChgPKMode(0);
    EXPECT_EQ(avatar->GetUnaryAttr(SNUA_PKMODE), 1) << "refused on a map with flag bit 1";
    map->SetFlags(0);
    avatar->ReqChgPKMode(0);
    EXPECT_EQ(avatar->GetUnaryAttr(SNUA_PKMODE), 0);

    monster->EnableWeakness(8, 1);
    EXPECT_EQ(monster->GetUnaryAttr(SNUA_WEAKNESS), 0);
    monster->EnableWeakness(3, 1);
    EXPECT_EQ(monster->GetUnaryAttr(SNUA_WEAKNESS), 8);
    EXPECT_EQ(monster->GetWeaknessCnt(), 0u);

    for (auto [in, out] : std::vector<std::pair<i32, i32>>{{0, 1}, {300, 255}, {255, 255}, {40, 40}}) {
        monster->SetLevel(in);
        EXPECT_EQ(monster->GetLevel(), out) << in;
    }
    // Runtime level 10: life percent + 0 x 100 + 10 x 10 + 100 - 100 = +100; ministun lines + 50.
    SNpc* scaled = Make(11, 1);
    scaled->RecalcAttr(10);
    EXPECT_EQ(scaled->GetCompoundAttr(SNCA_LIFEMAX, compound_percent_idx), 100);
    EXPECT_EQ(scaled->GetLife(), 200);
    EXPECT_EQ(scaled->GetCompoundAttr(SNCA_ATTR8, compound_percent_idx), 50);
}

// Scripts reach an actor through a box of its pool slot and unique id; a box whose actor is gone refuses.
// SetDropObjPosRange(0, 90, 300) puts the drops in a quarter-turn fan that starts half a turn from where the
// monster faces; flag 1 starts it at the facing itself. The fan's four sectors take turns, so four drops span
// most of it. Directions are in 65535ths of a turn.
class DropFan : public Actor {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
};

TEST_F(DropFan, TheDropFanStartsWhereItsFlagSaysAndIsAsWideAsItsDegrees) {
    SMap* map = MakeMap();
    for (const auto& [flag, start] : {std::pair{0, 32768}, std::pair{1, 0}}) {
        SCOPED_TRACE(flag);
        SNpc* boar = Make(11, 1);
        ASSERT_TRUE(boar && map->AddNpc(boar, SLogicVector(4000, 4000, 0)));
        boar->TurnAtOnce(0);
        boar->SetDropObjPosRange(flag, 90, 300);
        i32 lo = 65536, hi = -65536;
        for (int i = 0; i < 4; ++i) {
            SLogicVector at;
            ASSERT_EQ(boar->FindDropablePos(at, 300), 1u);
            const double turn = std::atan2(at.y - 4000.0, at.x - 4000.0) * 65535.0 / (2 * 3.14159265358979);
            i32 off = static_cast<i32>(std::lround(turn)) - start;
            off = (off + 2 * 65535 + 32767) % 65535 - 32767;
            lo = std::min(lo, off), hi = std::max(hi, off);
        }
        // Sector 0 begins an eighth of the width before the start, sector 3 ends seven eighths after it.
        EXPECT_GE(lo, -16383 / 8 - 2);
        EXPECT_LE(hi, 16383 * 7 / 8 + 2);
        EXPECT_GT(hi - lo, 16383 / 2);
    }
}

// An actor fixture working in its own folder, which holds the sample's animation name and group tables.
class ActorInFolder : public Actor {
protected:
    // Enters the folder and makes settings/npc/res with the two tables, and the folders given.
    void Enter(const std::string& folders) {
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        const std::string res = ORV_SOURCE_DIR "/sample/settings/npc/res/";
        ASSERT_EQ(system(("mkdir -p settings/npc/res " + folders + " && cp " + res + "aniname.txt " + res +
                          "anigroup.txt settings/npc/res/")
                             .c_str()),
                  0);
    }
    void Leave() { EXPECT_EQ(chdir(cwd), 0); }
    char cwd[4096] = {};
};

// Figure 7 "knight" has a part-2 list (its "sword" entry in an action group, "cloth" in none) and a part-6
// list whose "crown" entry links figure 9.
class AvatarLooks : public ActorInFolder {
protected:
    void SetUp() override {
        Enter("settings/npc/res/knight");
        // A figure is its row: figure n on row n + 2.
        std::string figures = "npc_figure_id\tnpc_figure_res\r\n0\t0\r\n";
        for (int f = 1; f <= 9; ++f) figures += std::to_string(f) + "\t" + (f == 7 ? "knight" : f == 9 ? "crown" : "") + "\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/npcfigures.txt", figures));
        std::string desc = "figure_name\r\n0\r\nbody\r\np1\r\np2\r\np3\r\np4\r\np5\r\nweapon\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/res/figuredesc.txt", desc));
        const std::string head = "figure_resname\tfigure_afact\tfigure_desc\r\n0\t0\t0\r\n";
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/res/knight/body.txt", head + "plate\t\tPlate\r\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/res/knight/p2.txt", head + "sword\tsword\tSword\r\ncloth\t\tCloth\r\n"));
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/res/knight/weapon.txt", head + "crown\t\tCrown\r\n"));
        Actor::SetUp();
    }
    void TearDown() override {
        g_CfgMgr = saved;
        Actor::TearDown();
        Leave();
    }
    // The resource lists read the figure and animation tables through the manager being loaded.
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        for (const char* name : {"NpcFigure", "Anicfgs", "NpcRes"}) ASSERT_EQ(SRegWorldNpcCfg(m, name), 1) << name;
        saved = g_CfgMgr;
        g_CfgMgr = m;
    }
    ILogicCfgMgr* saved = nullptr;
};

// An avatar plays the motions of its figure's resources: the action group of its part-2 entry and the figure
// its part-6 entry links; any other actor its own figure and no group.
TEST_F(AvatarLooks, AnAvatarsMotionsFollowItsFigureResources) {
    SNpc* avatar = Make(1, 1);
    SNpc* monster = Make(11, 1);
    ASSERT_TRUE(avatar && monster);
    ASSERT_NE(SGetNpcResSet(), nullptr);
    ASSERT_EQ(avatar->GetUnaryAttr(SNUA_RES), 7);
    // Part 2 and part 6 values: "sword" is the second group of anigroup.txt, "cloth" has none, 3 is past the
    // lists and 0 is no entry; only "crown" links a figure.
    const struct {
        u32 value;
        u32 group;
        i32 res;
    } cases[] = {{1, 1, 9}, {2, 0, 7}, {3, 0, 7}, {0, 0, 7}};
    for (const auto& c : cases) {
        avatar->ChgFigure(2, c.value);
        avatar->ChgFigure(6, c.value);
        EXPECT_EQ(avatar->GetCurActGroup(), c.group) << c.value;
        EXPECT_EQ(avatar->GetCurActRes(), c.res) << c.value;
    }
    // The same figure values on a monster change nothing.
    monster->ChgRes(7);
    monster->ChgFigure(2, 1);
    monster->ChgFigure(6, 1);
    EXPECT_EQ(monster->GetCurActGroup(), 0u);
    EXPECT_EQ(monster->GetCurActRes(), 7);
}

// Figures 1 "ogre" and 2 "imp" have collision model files: the ogre stands in a body of two weak layers (flags
// 0x200000 and above), the imp in one of one. Templates 14 and 15 are monsters shaped by their model (barrier
// kind 2) of the ogre and the imp, 16 an ogre of capsule shape (kind 1).
class ModelWeakSpots : public ActorInFolder {
protected:
    std::vector<NpcRow> Templates() const override {
        std::vector<NpcRow> rows = Rows();
        for (const auto& [res, kind] : {std::pair{"1", "2"}, std::pair{"2", "2"}, std::pair{"1", "1"}})
            rows.push_back({{"npcta_name", "Shaped"}, {"npcta_type", "1"}, {"npcta_res", res}, {"npcta_barrier", kind}});
        return rows;
    }
    void SetUp() override {
        Enter("settings/obstacle");
        ASSERT_TRUE(orvtest::WriteFile("settings/npc/npcfigures.txt",
                                       "npc_figure_id\tnpc_figure_res\r\n0\t0\r\n1\togre\r\n2\timp\r\n"));
        // Model names are one name space across the files.
        for (const auto& [res, layers] : {std::pair{std::string("ogre"), std::vector<u32>{1, 0x100000, 0x200000, 0x400000}},
                                          std::pair{std::string("imp"), std::vector<u32>{0x200000, 2}}}) {
            const std::string body = res + "_body";
            ASSERT_TRUE(orvtest::WriteFile("settings/obstacle/" + res + ".dnav",
                                           orvtest::DCollisionFile({{"stand", body}, {"stand_fight", body}}, {{body, layers}})));
        }
        Actor::SetUp();
        ASSERT_TRUE(field.Attach(&nav));
        map = MakeMap();
        ASSERT_NE(map, nullptr);
        map->SetGeometry(&field.geo);
    }
    void TearDown() override {
        if (map) map->SetGeometry(nullptr);
        Actor::TearDown();
        field.Release();
        Leave();
    }
    struct MapTemplates : SMapTemplateSetCreator {
        explicit MapTemplates(const std::string& path) { m_path = path; }
    };
    // The real motion table, reading the package files of the working folder; a map template for the geometry.
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        for (const char* name : {"MotionCfg", "NpcFigure"}) ASSERT_EQ(SRegWorldNpcCfg(m, name), 1) << name;
        ASSERT_TRUE(orvtest::WriteFile(dir.file("maptemplate.txt"),
                                       orvtest::TabText(SMapTemplateSet::m_Creator.GetDecleration(), {{}})));
        maps = std::make_unique<MapTemplates>(dir.file("maptemplate.txt"));
        m->RegCfg("MapTemplate", maps.get(), 1);
    }
    SNpc* Place(u32 t, i32 x) {
        SNpc* n = Make(t, 1);
        return n && map->AddNpc(n, SLogicVector(x, 1000, 0)) ? n : nullptr;
    }
    std::unique_ptr<MapTemplates> maps;
    SMap* map = nullptr;
    navfake::SRecordingNav nav;
    navfake::FieldGeometry field;
};

// The weak-spot count is the weak layers of the model the actor's barrier takes from its current motion, and
// nothing for an actor without such a barrier.
TEST_F(ModelWeakSpots, AnActorShapedByItsModelCountsTheModelsWeakLayers) {
    const struct {
        u32 tpl;
        u32 barrierOn;
        u32 count;
    } cases[] = {{14, 1, 2}, {15, 1, 1}, {16, 1, 0}, {14, 0, 0}};
    i32 x = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tpl * 10 + c.barrierOn);
        SNpc* n = Place(c.tpl, x += 400);
        ASSERT_NE(n, nullptr);
        ASSERT_GE(n->GetCurActBarrier(), 0) << "the standing motion has its model";
        n->SetCauseBarrier(c.barrierOn);
        EXPECT_EQ(n->GetWeaknessCnt(), c.count);
        // Turned off later, the barrier stops counting.
        n->SetCauseBarrier(0);
        EXPECT_EQ(n->GetWeaknessCnt(), 0u);
    }
}

TEST_F(Actor, ScriptsReachTheActorWhileItLives) {
    SNpc* n = Make(11, 5);
    ASSERT_TRUE(n);
    IScriptEnv* env = SCreateScriptEnv("World1", 1);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(tolua_orv_world_all_open(env->GetState()), 1);
    ASSERT_EQ(env->PushVal(SSCRIPTOBJARG{n, "SNpc"}), 1u);
    ASSERT_EQ(env->SetGlobal("npc"), 1u);
    EXPECT_EQ(env->DoString("npc:SetCamp(3) npc:ModExplode(0, 40) npc:ChgPKMode(4) npc:SetName('Boar') "
                            "life = npc:GetLifeUpLimit() alive = npc:IsAlive() normal = npc:IsNormal() "
                            "spawn = npc:GetSpawnGroupName()"),
              1u);
    EXPECT_EQ(n->GetUnaryAttr(SNUA_CAMP), 3);
    EXPECT_EQ(n->GetCompoundAttr(SNCA_EXPLODE, compound_current_idx), 40);
    EXPECT_EQ(n->GetUnaryAttr(SNUA_PKMODE), 4);
    EXPECT_STREQ(n->GetName(), "Boar");
    EXPECT_EQ(env->DoString("assert(life == 100 and alive == 1 and normal == 1 and spawn == '')"), 1u);
    SNpcStore::Destroy(n->GetIndex());
    SNpcStore::Create(1, -1);  // the slot again, another unique id
    EXPECT_EQ(env->DoString("npc:SetCamp(5)"), 0u);
    env->Release();
}

// The calls scripts reach on an actor: its birth time, drop id, hair colour, weapon figure, riding and revive
// states, muddledness (for avatars only) and a special aimed at another actor.
TEST_F(Actor, ScriptsSetTheActorsBirthDropHairAndWeaponAndReadItsRideAndRevive) {
    SNpc* n = Make(11, 5);
    SNpc* other = Make(11, 5);
    ASSERT_TRUE(n && other);
    IScriptEnv* env = SCreateScriptEnv("World1", 1);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(tolua_orv_world_all_open(env->GetState()), 1);
    ASSERT_EQ(env->PushVal(SSCRIPTOBJARG{n, "SNpc"}), 1u);
    ASSERT_EQ(env->SetGlobal("npc"), 1u);
    ASSERT_EQ(env->PushVal(SSCRIPTOBJARG{other, "SNpc"}), 1u);
    ASSERT_EQ(env->SetGlobal("other"), 1u);
    EXPECT_EQ(env->DoString("npc:SetBornUnixTimeStamp(12345) npc:SetDropRateID(77) npc:ChgUserHairColor(6) "
                            "npc:ChgDefWeaponRes() npc:ForceMuddledness(1) npc:StartSpecialToNpc(other, 999) "
                            "ride = npc:IsRide() npc:ChgRide(2) ride2 = npc:IsRide() reviving = npc:IsReviving()"),
              1u);
    EXPECT_EQ(n->GetCreateTime(), 12345u);
    EXPECT_EQ(n->GetDropId(), 77u);
    EXPECT_EQ(n->GetUnaryAttr(SNUA_HAIR), 6);
    EXPECT_EQ(n->GetFigure(2), 1u) << "an actor that is no avatar takes weapon figure 1";
    EXPECT_EQ(env->DoString("assert(ride == 0 and ride2 == 1 and reviving == 0)"), 1u);
    env->Release();
}

}  // namespace

