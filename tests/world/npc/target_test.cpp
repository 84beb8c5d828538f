// An actor toward others: its target, distances, group search, the fight state and the AI trigger values.
#include <cstring>

#include "core/world_communication.h"
#include "../combat/skill_fixture.h"
#include "npc_fixture.h"
#include "world/map/map_template.h"
#include "world/npc/npc_utility.h"

namespace {

using orvtest::NpcRow;

class Target : public orvtest::NpcWorld {
protected:
    std::vector<NpcRow> Templates() const override {
        return {{{"npcta_name", "Boar"}, {"npcta_type", "1"}},
                {{"npcta_name", "Avatar"}, {"npcta_type", "0"}},
                {{"npcta_name", "Guard"}, {"npcta_type", "1"}, {"npcta_special_flag", "128"}},
                {{"npcta_name", "Pet"}, {"npcta_type", "3"}}};
    }
    // A map template table of one row: the relation of two avatars reads the map's type.
    void RegExtraCfgs(ILogicCfgMgr* m) override {
        ASSERT_TRUE(orvtest::WriteFile(dir.file("maptemplate.txt"),
                                       orvtest::TabText(SMapTemplateSet::m_Creator.GetDecleration(), {{}})));
        maps = std::make_unique<MapTemplates>(dir.file("maptemplate.txt"));
        m->RegCfg("MapTemplate", maps.get(), 1);
    }
    void SetUp() override {
        NpcWorld::SetUp();
        map = MakeMap();
        other = MakeMap();
        ASSERT_TRUE(map && other);
    }
    SNpc* On(SMap* m, u32 t, const SLogicVector& at) {
        SNpc* n = Make(t, 1);
        EXPECT_TRUE(n && m->AddNpc(n, at));
        return n;
    }
    struct MapTemplates : SMapTemplateSetCreator {
        explicit MapTemplates(const std::string& path) { m_path = path; }
    };
    std::unique_ptr<MapTemplates> maps;
    SMap* map = nullptr;
    SMap* other = nullptr;
};

TEST_F(Target, TargetsAndDistancesFollowTheMap) {
    SNpc* a = On(map, 1, SLogicVector(1000, 1000, 0));
    SNpc* b = On(map, 1, SLogicVector(1003, 1004, 0));
    a->SetTargetNpc(b);
    EXPECT_EQ(a->GetTargetNpcID(), b->GetID());
    EXPECT_EQ(a->GetTargetNpc(), b);
    EXPECT_EQ(a->DistanceSquareTo(b->GetIndex()), 25);
    EXPECT_EQ(a->IsInRange(b, 5), 0u);
    EXPECT_EQ(a->IsInRange(b, 6), 1u);
    EXPECT_EQ(a->DistanceSquareTo(-1), 0);
    EXPECT_EQ(a->DistanceSquareTo(static_cast<const SNpc*>(nullptr)), 9223372036854775807LL);
    // A stale index changes nothing; a target gone to another map is dropped.
    a->SetTarget(63);
    EXPECT_EQ(a->GetTargetNpc(), b);
    map->RemoveNpc(b);
    ASSERT_TRUE(other->AddNpc(b, SLogicVector(1000, 1000, 0)));
    EXPECT_EQ(a->DistanceSquareTo(b->GetIndex()), 9223372036854775807LL);
    EXPECT_EQ(a->GetTargetNpc(), nullptr);
    EXPECT_EQ(a->GetTargetNpcID(), 0u);
}

TEST_F(Target, GroupSearch) {
    SNpc* a = On(map, 1, SLogicVector(1000, 1000, 0));
    SNpc* far = On(map, 1, SLogicVector(1300, 1000, 0));
    SNpc* near = On(map, 1, SLogicVector(1100, 1000, 0));
    far->SetSpawnGroup("pack");
    near->SetSpawnGroup("pack");
    EXPECT_EQ(a->FindAroundNpcGroup("", 1000), nullptr);
    EXPECT_EQ(a->FindAroundNpcGroup(nullptr, 1000), nullptr);
    EXPECT_EQ(a->FindAroundNpcGroup("pack", 200), near);
    EXPECT_EQ(a->FindAroundNpcGroup("pack", 100), nullptr);
    EXPECT_EQ(a->FindAroundNpcGroup("herd", 1000), nullptr);
}

TEST_F(Target, FightStateEndsAfter601StepsUnlessHeld) {
    SNpc* boar = On(map, 1, SLogicVector(1000, 1000, 0));
    SNpc* guard = On(map, 3, SLogicVector(1000, 1000, 0));
    SNpc* avatar = On(map, 2, SLogicVector(1000, 1000, 0));
    for (SNpc* n : {boar, guard, avatar}) n->SetFightState(1, 0);
    for (int s = 0; s < 600; ++s)
        for (SNpc* n : {boar, guard, avatar}) n->ChkFightState();
    EXPECT_EQ(boar->IsFightState(), 1u);
    for (SNpc* n : {boar, guard, avatar}) n->ChkFightState();
    EXPECT_EQ(boar->IsFightState(), 0u);
    // Avatars and actors with special flag 128 do not leave it by themselves.
    EXPECT_EQ(guard->IsFightState(), 1u);
    EXPECT_EQ(avatar->IsFightState(), 1u);
    boar->SetFightState(1, 1);
    for (int s = 0; s < 2000; ++s) boar->ChkFightState();
    EXPECT_EQ(boar->IsFightState(), 1u);
}

TEST_F(Target, AiTriggerValuesOfAvatarsOnly) {
    SNpcPlayerOps ops;
    ops.aiTriggerLine = [](u32 i) -> i32 { return 50 + static_cast<i32>(i); };
    SSetNpcPlayerOps(ops);
    SNpc* avatar = On(map, 2, SLogicVector(1000, 1000, 0));
    SNpc* boar = On(map, 1, SLogicVector(1000, 1000, 0));
    avatar->ModAiTriggerVal(0, 50);
    EXPECT_EQ(avatar->ChkAiTriggerVal(0, 0), 0u);
    EXPECT_EQ(avatar->ChkAiTriggerVal(0, 1), 1u);
    avatar->ModAITriggerValDec(0, 20);
    avatar->ModAITriggerValDec(0, -30);
    avatar->ModAITriggerValDec(0, 15);
    avatar->TimeTrigger1FPS();
    EXPECT_EQ(avatar->GetAiTriggerVal(0), 35);
    EXPECT_EQ(avatar->GetAiTriggerVal(6), 0);
    boar->ModAiTriggerVal(0, 80);
    EXPECT_EQ(boar->GetAiTriggerVal(0), 0);
    EXPECT_EQ(boar->ChkAiTriggerVal(0, 100), 0u);
}

// Players 0.. of the pool, each with an avatar the test places.
std::vector<SNpc*>* g_avatars;

TEST_F(Target, NearestSearchesTakeTheFirstOfEqualDistances) {
    g_Players.alloc.Create(64, 16);
    std::vector<i32> players;
    for (int i = 0; i < 3; ++i) {
        const i32 idx = g_Players.alloc.AllocIdx();
        players.push_back(idx);
        if (idx + 1 > g_Players.blocks) g_Players.blocks = idx + 1;
        std::memcpy(SPlayerPoolObject(idx), &idx, sizeof idx);
    }
    std::vector<SNpc*> avatars;
    g_avatars = &avatars;
    SNpcPlayerOps ops;
    ops.avatarOf = [](SPlayer* p) -> SNpc* {
        i32 idx;
        std::memcpy(&idx, p, 4);
        for (SNpc* a : *g_avatars)
            if (a->GetOwnerIndex() == idx) return a;
        return nullptr;
    };
    SSetNpcPlayerOps(ops);
    SNpc* boar = On(map, 1, SLogicVector(1000, 1000, 0));
    boar->SetUnaryAttr(SNUA_PKMODE, 5);
    const SLogicVector at[3] = {{1300, 1000, 0}, {1000, 1200, 0}, {800, 1000, 0}};
    for (int i = 0; i < 3; ++i) {
        SNpc* a = Make(2, 1);
        a->SetPlayerOwner(0, players[static_cast<size_t>(i)]);
        ASSERT_TRUE(map->AddNpc(a, at[i]));
        avatars.push_back(a);
    }
    // Two at 200: the first listed wins.
    EXPECT_EQ(boar->SearchNearestPlayer(8, 1024), avatars[1]);
    EXPECT_EQ(boar->SearchNearestPlayer(4, 1024), nullptr);
    // An avatar whose player slot was let go is passed over, however near: the other at 200 wins.
    const i32 gone = -1;
    std::memcpy(SPlayerPoolObject(players[1]), &gone, sizeof gone);
    EXPECT_EQ(boar->SearchNearestPlayer(8, 1024), avatars[2]);
    std::memcpy(SPlayerPoolObject(players[1]), &players[1], sizeof gone);
    SNpc* near = On(map, 1, SLogicVector(1000, 1050, 0));
    SNpc* twin = On(map, 1, SLogicVector(1050, 1000, 0));
    (void)twin;
    EXPECT_EQ(boar->SearchNearestNpc(8, 500, -1, 0), near);
    EXPECT_EQ(boar->SearchNearestNpc(8, 500, -1, 2), avatars[1]);
    EXPECT_EQ(boar->SearchNearestNpc(8, 500, 1, 0), nullptr);
    g_Players.alloc.Clear();
    g_Players.blocks = 0;
}

TEST_F(Target, CalcDamageSumsAllEightRecordsAndHealsOnlyWhileProtected) {
    SNpc* boar = On(map, 1, SLogicVector(1000, 1000, 0));
    SNpc* hitter = On(map, 1, SLogicVector(1000, 1000, 0));
    SOutputDamageInfo info[8];
    info[0] = {0, 2147483647LL};
    info[1] = {0, 2147483647LL};
    info[6] = {1, 30};
    info[7] = {0, 5};
    i32 life = 0, mana = 0;
    // The count does not limit the records read; the sums saturate.
    boar->CalcDamage(hitter->GetIndex(), info, 1, life, mana, 0, 0, 0, 0);
    EXPECT_EQ(life, 2147483647);
    EXPECT_EQ(mana, 30);
    boar->CalcDamage(-1, info, 8, life, mana, 0, 0, 0, 0);
    EXPECT_EQ(life, 0);
    EXPECT_EQ(mana, 0);
    SOutputDamageInfo zero[8];
    boar->CalcDamage(hitter->GetIndex(), zero, 8, life, mana, 0, 0, 1, 1);
    EXPECT_EQ(life, 1);
    boar->CalcDamage(hitter->GetIndex(), zero, 8, life, mana, 0, 0, 1, 0);
    EXPECT_EQ(life, -1);
    boar->ForceNoDamage(1);
    boar->CalcDamage(hitter->GetIndex(), info, 8, life, mana, 0, 0, 0, 0);
    EXPECT_EQ(life, 0);
    EXPECT_EQ(mana, 0);
    SOutputDamageInfo heal[8];
    heal[0] = {0, -40};
    boar->CalcDamage(hitter->GetIndex(), heal, 8, life, mana, 0, 0, 0, 0);
    EXPECT_EQ(life, -40);

    // Combat changes outside hits: method 1 by value, 2 by percent; a lethal one kills.
    boar->SetLifeUpLimit(compound_base_idx, 200);
    boar->SetLife(100);
    boar->ComModLife(1, -30);
    EXPECT_EQ(boar->GetLife(), 70);
    boar->ComModLife(2, 10);
    EXPECT_EQ(boar->GetLife(), 90);
    boar->ComModLife(3, 50);
    EXPECT_EQ(boar->GetLife(), 90);
    boar->CombatModLifeV(-500, hitter, 0, 1, 0);
    EXPECT_EQ(boar->IsDead(), 1u);
}

}  // namespace

TEST_F(Target, AttackTargetsByMapStateProtectionAndOwner) {
    g_Players.alloc.Create(64, 16);
    i32 slots[2];
    for (i32& idx : slots) {
        idx = g_Players.alloc.AllocIdx();
        if (idx + 1 > g_Players.blocks) g_Players.blocks = idx + 1;
        std::memcpy(SPlayerPoolObject(idx), &idx, sizeof idx);
    }
    SNpcPlayerOps ops;
    ops.pkProtectLevel = [] { return 30; };
    SSetNpcPlayerOps(ops);
    SNpc* boar = On(map, 1, SLogicVector(1000, 1000, 0));
    SNpc* far = On(other, 1, SLogicVector(1000, 1000, 0));
    SNpc* low = Make(2, 20);
    SNpc* high = Make(2, 40);
    low->SetPlayerOwner(0, slots[0]);
    high->SetPlayerOwner(0, slots[1]);
    ASSERT_TRUE(map->AddNpc(low, SLogicVector(1100, 1000, 0)) && map->AddNpc(high, SLogicVector(1200, 1000, 0)));
    // Mode 5 makes the avatars hostile to everything, mode 0 of the rest peaceful.
    low->SetUnaryAttr(SNUA_PKMODE, 5);
    high->SetUnaryAttr(SNUA_PKMODE, 5);
    const struct {
        SNpc* from;
        SNpc* to;
        u32 flags, want;
    } cases[] = {
        {boar, far, 63, 0},   // another map
        {boar, boar, 1, 1},   // itself
        {boar, boar, 62, 0},  // itself needs flag 1
        {boar, low, 16, 1},   // a peaceful avatar
        {boar, low, 8, 0},    // ... is no hostile one
        {low, boar, 2, 1},    // a hostile monster
        {low, boar, 4, 0},
        {low, high, 8, 0},    // hostile, but level 20 is under the protection of 30
        {high, low, 8, 0},
        {low, high, 16, 1},   // peaceful on a safe map: without flag 8 the level does not matter
        {low, high, 24, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.from->IsAttackTarget(c.to->GetIndex(), c.flags), c.want) << c.from->GetName() << " -> "
                                                                              << c.to->GetName() << " " << c.flags;
    // A pet stands for its owner: the owner is hostile, so the pet may hit the boar as a hostile monster.
    SNpc* pet = Make(4, 1);
    ASSERT_TRUE(pet && map->AddNpc(pet, SLogicVector(1100, 1100, 0)));
    pet->SetOwner(low);
    EXPECT_EQ(pet->IsAttackTarget(boar->GetIndex(), 2), 1u);
    EXPECT_EQ(pet->IsAttackTarget(boar->GetIndex(), 4), 0u);
    // A dead one has no relation left.
    boar->KillSelf(nullptr);
    EXPECT_EQ(low->IsAttackTarget(boar->GetIndex(), 2), 0u);
    g_Players.alloc.Clear();
    g_Players.blocks = 0;
}
