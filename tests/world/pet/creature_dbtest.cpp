// A pet with an owner in a running world: experience crossing several level limits up to the owner's level,
// the state change's check against the owner, and a reset that keeps level, experience and expiry under a
// new UUID.
#include <string>

#include "tests/world/pet/creature_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "world/npc/npc.h"
#include "world/pet/creature.h"
#include "world/pet/creature_mgr.h"

namespace {

using namespace wptest;

class CreatureDb : public WorldPlayers {
protected:
    void SetUp() override {
        ASSERT_EQ(SCreatureStore::InitSlots(64), 1u);
        WorldPlayers::SetUp();
    }
    void TearDown() override {
        WorldPlayers::TearDown();
        SCreatureStore::Unit();
    }
    void BeforeCfgLoad() override {
        crttest::Row plain = crttest::CreatureRow("Turtle");
        crttest::WriteCreatureTables({plain}, {100, 200, 300, 400, 500}, crttest::CreatureCfgText());
        crttest::RegCreatureTables(g_CfgMgr);
    }
};

TEST_F(CreatureDb, GrowthUpToTheOwnersLevelAndReset) {
    SPlayer* p = Enter(71, "PetOwner", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        p->GetNpc()->SetLevel(5);
        SCreatureMgr creatures;
        SCreatureMgr* mgr = &creatures;
        SCreature* pet = mgr->CreateCreature(1);
        ASSERT_NE(pet, nullptr);
        pet->SetBelong(p->GetIndex());
        EXPECT_EQ(pet->GetCurLvUpLimit(), 5);
        pet->ModUnaryAttr(creature_unary_exp, 650);  // not out: refused
        EXPECT_EQ(pet->GetUnaryAttr(creature_unary_exp), 0);
        pet->SetUnaryAttr(creature_unary_state, creature_state_guard);
        ASSERT_EQ(pet->GetUnaryAttr(creature_unary_state), creature_state_guard);
        // 650 crosses 100, 200 and 300: level 4 with 50 left.
        pet->ModUnaryAttr(creature_unary_exp, 650);
        EXPECT_EQ(pet->GetUnaryAttr(creature_unary_lv), 4);
        EXPECT_EQ(pet->GetUnaryAttr(creature_unary_exp), 50);
        // Level 5 is the owner's: what is left and what follows becomes 0.
        pet->ModUnaryAttr(creature_unary_exp, 1000);
        EXPECT_EQ(pet->GetUnaryAttr(creature_unary_lv), 5);
        EXPECT_EQ(pet->GetUnaryAttr(creature_unary_exp), 0);
        pet->SetUnaryAttr(creature_unary_lv, 9);
        EXPECT_EQ(pet->GetUnaryAttr(creature_unary_lv), 5);

        // A reset keeps level, experience, expiry and mix times; loyalty and UUID are new.
        pet->LoadUnaryAttr(creature_unary_exp, 33);
        pet->LoadUnaryAttr(creature_unary_overdate, 2000000000);
        pet->LoadUnaryAttr(creature_unary_mixtimes, 1);
        pet->ModUnaryAttr(creature_unary_loyal, -60);
        const std::string uuid = pet->GetUUID().Text();
        pet->ResetAttr(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        EXPECT_NE(uuid, pet->GetUUID().Text());
        EXPECT_EQ(pet->GetUnaryAttr(creature_unary_lv), 5);
        EXPECT_EQ(pet->GetUnaryAttr(creature_unary_exp), 33);
        EXPECT_EQ(pet->GetUnaryAttr(creature_unary_overdate), 2000000000);
        EXPECT_EQ(pet->GetUnaryAttr(creature_unary_mixtimes), 1);
        EXPECT_EQ(pet->GetUnaryAttr(creature_unary_loyal), 100);
        EXPECT_EQ(pet->GetBelong(), p->GetIndex());

        // An owner below the pet's level: the pet cannot go out (4) and is invalid (2).
        p->GetNpc()->SetLevel(3);
        pet->SetUnaryAttr(creature_unary_state, creature_state_none);
        pet->SetUnaryAttr(creature_unary_state, creature_state_view);
        EXPECT_EQ(pet->GetUnaryAttr(creature_unary_state), creature_state_none);
        EXPECT_EQ(LastCreatureMsg(p), 4);
        EXPECT_EQ(pet->ChkInvalid(), creature_invalid_lesslv);
        mgr->DestoryCreature(pet);
    });
}

}  // namespace
