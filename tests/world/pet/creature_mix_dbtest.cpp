// Pet mixing in a running world against the real database and fake clients: the parent checks, a self mix
// whose offspring is stored, drawn back and paid for once, and a twin mix of two players in a team of two
// with its waiting side, a partner short of money and the refusal while offspring are pending.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/logic_math.h"
#include "tests/world/item/trade_tables.h"
#include "tests/world/pet/pet_world_fixture.h"
#include "tests/world/player/team_helpers.h"
#include "tests/world/player/world_fixture.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/map/map_cfgs.h"
#include "world/combat/npcstatuslist.h"
#include "world/npc/npc.h"
#include "world/pet/creature.h"
#include "world/pet/creature_list.h"
#include "world/pet/creature_mgr.h"
#include "world/pet/creature_mix.h"
#include "world/player/wplayer_svruistate.h"
#include "world/society/wplayer_teamagent.h"

namespace {

using namespace wptest;

constexpr i32 kCost = 100;

class CreatureMixDb : public crttest::PetWorldDb {
protected:
    CreatureMixDb() : PetWorldDb(64, 64) {}
    static void SetUpTestSuite() { ASSERT_EQ(g_MathUtility.Init(65535, 65536, 65536), 1); }
    void SetUp() override {
        PetWorldDb::SetUp();
        OnWorld([&] {
            SGetMapSet()->CreateMap(7, 0, 40000, 40000, 0);
            // The pet module takes the pet database results to the players' lists.
            world->GetModuleMgr().RegModule(&pets, 256, 0, 256, SCreatureMgr::kDbId);
        });
    }
    void BeforeCfgLoad() override {
        PetWorldDb::BeforeCfgLoad();
        // Loyalty 100 and life 50 at least; level 4 before the first mix, 8 before the second.
        tradetest::RegTables(g_CfgMgr, crttest::CreatureCfgText("mix_cost=100\r\nselfmix_itemid=1,1,0,0\r\n"
                                                                "gene_mix_crt=" + std::string(GeneMix()) +
                                                                "\r\nmix_min_lifetime=50\r\n"
                                                                "twins_mix_range=10\r\nmax_extend_num=2\r\n") +
                                           "[CreatureMixTimes]\r\nmixtimes1_needlv=4\r\nmixtimes2_needlv=8\r\n");
    }
    // The status a mix gives the breeder (gene_mix_crt); none here.
    virtual const char* GeneMix() const { return "0"; }
    // A new role at (1000, 1000) of map 7 at level 5, with no mix pending from a run before.
    SPlayer* EnterAt(u32 id, const char* name, int slot) {
        std::string why;
        EXPECT_TRUE(Sql("DELETE FROM creature_mix WHERE role_uuid = 'uuid-" + std::to_string(id) + "'", &why)) << why;
        SPlayer* p = EnterOnMap7(id, name, slot);
        if (p) OnWorld([&] { p->GetNpc()->SetLevel(5); });
        return p;
    }
    int Pending(u32 id) {
        return std::atoi(SqlValue("SELECT COUNT(*) FROM creature_mix WHERE role_uuid = 'uuid-" + std::to_string(id) + "'").c_str());
    }
    // A parent that passes every check: original, not time-limited, loyal, long-lived, level 5, never mixed.
    static SCreature* Parent(SPlayer* p, i32 sex, i32 growth) {
        SCreatureList& l = p->GetCreatureList();
        SCreature* pet = l.Add(1, 0, -1);
        if (!pet) return nullptr;
        l.SetCurCrtNotGuardState();
        pet->SetType(creature_original);
        pet->SetSex(sex);
        pet->SetGrow(growth);
        pet->LoadUnaryAttr(creature_unary_overdate, 0);
        pet->LoadUnaryAttr(creature_unary_loyal, 100);
        pet->LoadUnaryAttr(creature_unary_lifetime, 60);
        pet->LoadUnaryAttr(creature_unary_lv, 5);
        pet->LoadUnaryAttr(creature_unary_mixtimes, 0);
        return pet;
    }

    SCreatureMgr pets;
};

TEST_F(CreatureMixDb, ParentChecksAndASelfMixDrawnBack) {
    SPlayer* p = EnterAt(71, "Breeder", 0);
    ASSERT_NE(p, nullptr);
    u32 a = 0, b = 0, mine = 0;
    OnWorld([&] {
        SCreature* pa = Parent(p, 0, 40);
        SCreature* pb = Parent(p, 1, 61);
        ASSERT_TRUE(pa && pb);
        a = pa->GetID(), b = pb->GetID();
        // Each check in its order: the table of what one parent may fail.
        struct Case {
            i32 attr, value, code;
        };
        const Case cases[] = {
            {creature_unary_mixtimes, 2, creature_mixing_error_max_times},
            {creature_unary_overdate, 12345, creature_mixing_error_timelimitcrt},
            {creature_unary_loyal, 99, creature_mixing_error_less_loyal},
            {creature_unary_lifetime, 49, creature_mixing_error_less_lifttime},
            {creature_unary_lv, 3, creature_mixing_error_less_lv},
        };
        for (const Case& c : cases) {
            const i32 was = pa->GetUnaryAttr(c.attr);
            pa->LoadUnaryAttr(c.attr, c.value);
            EXPECT_EQ(SCreatureMix::ChkOneCreature(pa), c.code) << c.attr;
            pa->LoadUnaryAttr(c.attr, was);
        }
        EXPECT_EQ(SCreatureMix::ChkOneCreature(pa), creature_mixing_error_no);
        EXPECT_EQ(SCreatureMix::ChkOneCreature(nullptr), creature_mixing_error_falid);
        // After one mix the second key holds: level 5 is short of 8.
        pa->LoadUnaryAttr(creature_unary_mixtimes, 1);
        EXPECT_EQ(SCreatureMix::ChkOneCreature(pa), creature_mixing_error_less_lv);
        pa->LoadUnaryAttr(creature_unary_lv, 8);
        EXPECT_EQ(SCreatureMix::ChkOneCreature(pa), creature_mixing_error_no);
        pa->LoadUnaryAttr(creature_unary_mixtimes, 0);
        pa->SetType(creature_variation);
        EXPECT_EQ(SCreatureMix::ChkOneCreature(pa), creature_mixing_error_no_original);
        pa->SetType(creature_original);

        SItemAddFeedback fb;
        ASSERT_EQ(p->GetItemList().Add(1, 1, 0, 0, 3, 1, &fb), 1u);
        p->GetItemList().SetRoomMoney(SIR_ITEMBOX, 1000);
        SCreatureMix& mix = p->GetCreatureList().GetCreatureMix();
        // Outside the window nothing happens.
        mix.SelfMix(a, b);
        p->GetSvrUIState().Open(SPSUI_CREATURESINGLEMIX);
        // With itself: 11 and the money back. A failing second parent is named.
        mix.SelfMix(a, a);
        EXPECT_EQ(p->GetMoneyInBox(), 1000u);
        pb->LoadUnaryAttr(creature_unary_mixtimes, 2);
        mix.SelfMix(a, b);
        pb->LoadUnaryAttr(creature_unary_mixtimes, 0);
        EXPECT_EQ(p->GetMoneyInBox(), 1000u);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 3);
        // The mix itself: paid and one item used, once.
        mix.SelfMix(a, b);
        EXPECT_EQ(p->GetMoneyInBox(), 1000u - kCost);
        EXPECT_EQ(p->GetItemList().CountItemInBox(1, 1, 0, 0), 2);
        EXPECT_EQ(pa->GetUnaryAttr(creature_unary_mixtimes), 1);
        EXPECT_EQ(pb->GetUnaryAttr(creature_unary_mixtimes), 1);
        // Without a gene-mix status nothing was in the making.
        EXPECT_EQ(mix.GetGeneMixCrt(), nullptr);
        mine = static_cast<u32>(p->GetCreatureList().GetCreatureCnt());
    });
    EXPECT_EQ(Calls(0, "MixFsh"), std::vector<std::string>({"MixFsh(11,0)", "MixFsh(4," + std::to_string(b) + ")",
                                                           "MixFsh(0,0)"}));
    ASSERT_TRUE(PassUntil([&] { return Pending(71) == 2; }));
    // The list holds 2 pets and 3 places: a third cannot come; make room for both first.
    OnWorld([&] { p->GetCreatureList().ModExtendNum(1); p->GetCreatureList().ReqDrawCreature(); });
    ASSERT_TRUE(PassUntil([&] { return !Calls(0, "DrawMixFsh").empty(); }));
    EXPECT_EQ(Calls(0, "DrawMixFsh"), std::vector<std::string>({"DrawMixFsh(17)"}));
    EXPECT_EQ(Pending(71), 0);
    OnWorld([&] {
        SCreatureList& l = p->GetCreatureList();
        ASSERT_EQ(static_cast<u32>(l.GetCreatureCnt()), mine + 2);
        for (i32 i = 0; i < l.GetCreatureCnt(); ++i) {
            SCreature* c = l.GetCreatureByIdx(i);
            if (c->GetID() == a || c->GetID() == b) continue;
            EXPECT_EQ(c->GetGrow(), 50);  // (40 + 61) / 2
            EXPECT_EQ(c->GetTemplateID(), 1u);
        }
    });
    Leave(p, 71);
}

TEST_F(CreatureMixDb, ATwinMixWaitsForTheSecondConfirmation) {
    SPlayer* p = EnterAt(72, "TwinA", 0);
    SPlayer* q = EnterAt(73, "TwinB", 1);
    ASSERT_TRUE(p && q);
    u32 a = 0, b = 0;
    OnWorld([&] {
        // Alone the window refuses with 1.
        p->GetSvrUIState().OpenCreatureTwinMix();
        ASSERT_NE(FormTeam(12, {p, q}), nullptr);
        SCreature* pa = Parent(p, 0, 30);
        SCreature* qb = Parent(q, 1, 50);
        ASSERT_TRUE(pa && qb);
        a = pa->GetID(), b = qb->GetID();
        p->GetItemList().SetRoomMoney(SIR_ITEMBOX, 0);
        q->GetItemList().SetRoomMoney(SIR_ITEMBOX, 500);
        p->GetSvrUIState().OpenCreatureTwinMix();
    });
    EXPECT_EQ(Calls(0, "MixOpnError"), std::vector<std::string>({"MixOpnError(1)"}));
    ASSERT_TRUE(PassUntil([&] { return !Calls(1, "OpenTwnMix").empty(); }));
    EXPECT_EQ(Calls(1, "OpenTwnMix"), std::vector<std::string>({"OpenTwnMix('TwinA',72)"}));
    EXPECT_EQ(Calls(0, "OpenTwnMix"), std::vector<std::string>({"OpenTwnMix('TwinB',73)"}));
    auto lockBoth = [&] {
        SCreatureMix& m = p->GetCreatureList().GetCreatureMix();
        SCreatureMix& n = q->GetCreatureList().GetCreatureMix();
        m.ReqChgCreature(a);
        n.ReqChgCreature(b);
        m.Lock();
        n.Lock();
        EXPECT_EQ(m.GetTwinState(), 2u);
        EXPECT_EQ(n.GetTwinState(), 2u);
        // The first to confirm waits; the second runs the mix.
        m.TwinMix();
        EXPECT_EQ(m.GetTwinState(), 3u);
        n.TwinMix();
        EXPECT_EQ(m.GetTwinState(), 0u);
        EXPECT_EQ(n.GetTwinState(), 0u);
    };
    OnWorld(lockBoth);
    // The one who completed (q) sees his partner short of money: 14 for him, 10 for p, side 0; q's money back.
    EXPECT_EQ(Calls(1, "TwinMixFsh"), std::vector<std::string>({"TwinMixFsh(14,0)"}));
    EXPECT_EQ(Calls(0, "TwinMixFsh"), std::vector<std::string>({"TwinMixFsh(10,0)"}));
    EXPECT_EQ(Calls(1, "TarCrtChg"), std::vector<std::string>({"TarCrtChg(" + std::to_string(a) + ",1,'Turtle')"}));
    EXPECT_EQ(Calls(0, "MixEabOK").size(), 1u);
    OnWorld([&] {
        EXPECT_EQ(q->GetMoneyInBox(), 500u);
        p->GetItemList().SetRoomMoney(SIR_ITEMBOX, 500);
        p->GetCreatureList().GetCreatureMix().DoOpenTwinMix();
        lockBoth();
        EXPECT_EQ(p->GetMoneyInBox(), 500u - kCost);
        EXPECT_EQ(q->GetMoneyInBox(), 500u - kCost);
    });
    EXPECT_EQ(Calls(0, "TwinMixFsh").back(), "TwinMixFsh(0,-1)");
    EXPECT_EQ(Calls(1, "TwinMixFsh").back(), "TwinMixFsh(0,-1)");
    // One offspring each waits; while they do, the window refuses with 6.
    ASSERT_TRUE(PassUntil([&] { return Pending(72) == 1 && Pending(73) == 1; }));
    OnWorld([&] { q->GetSvrUIState().OpenCreatureTwinMix(); });
    ASSERT_TRUE(PassUntil([&] { return !Calls(1, "MixOpnError").empty(); }));
    EXPECT_EQ(Calls(1, "MixOpnError"), std::vector<std::string>({"MixOpnError(6)"}));
    OnWorld([&] {
        EndTeam(12, {p, q});
    });
    Leave(p, 72);
    Leave(q, 73);
}

// With gene_mix_crt naming status 1, the mix gives the breeder that status.
class CreatureGeneMixDb : public CreatureMixDb {
protected:
    const char* GeneMix() const override { return "1"; }
    void BeforeCfgLoad() override {
        CreatureMixDb::BeforeCfgLoad();
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/status.txt",
                                       "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\r\n"
                                       "0\t0\t0\t0\t0\r\n60000\t1\t1\t0\t0\r\n"));
    }
};

TEST_F(CreatureGeneMixDb, AMixGivesTheGeneMixStatusAndADrawIntoAFullListKeepsTheRefusedOffspring) {
    SPlayer* p = EnterAt(77, "GeneBreeder", 0);
    ASSERT_NE(p, nullptr);
    OnWorld([&] {
        SCreature* pa = Parent(p, 0, 40);
        SCreature* pb = Parent(p, 1, 61);
        ASSERT_TRUE(pa && pb);
        SItemAddFeedback fb;
        ASSERT_EQ(p->GetItemList().Add(1, 1, 0, 0, 3, 1, &fb), 1u);
        p->GetItemList().SetRoomMoney(SIR_ITEMBOX, 1000);
        p->GetSvrUIState().Open(SPSUI_CREATURESINGLEMIX);
        SNpcStatusList* statuses = p->GetNpc()->GetStatusList();
        ASSERT_EQ(statuses->IsHaveStatusByTemplateID(1), 0u);
        p->GetCreatureList().GetCreatureMix().SelfMix(pa->GetID(), pb->GetID());
        EXPECT_EQ(pa->GetUnaryAttr(creature_unary_mixtimes), 1) << "the mix ran";
        EXPECT_EQ(statuses->IsHaveStatusByTemplateID(1), 1u);
    });
    // A draw asked with room for both offspring, the list filled before its answer: the one refused goes back
    // to the pending mixes instead of being lost.
    ASSERT_TRUE(PassUntil([&] { return Pending(77) == 2; }));
    i32 most = 0;
    OnWorld([&] {
        SCreatureList& l = p->GetCreatureList();
        l.ModExtendNum(1);
        l.ReqDrawCreature();
        ASSERT_NE(l.Add(1, 0, -1), nullptr);
        most = l.GetCreatureMaxCnt();
    });
    ASSERT_TRUE(PassUntil([&] { return !Calls(0, "DrawMixFsh").empty(); }));
    EXPECT_TRUE(PassUntil([&] { return Pending(77) == 1; }));
    OnWorld([&] { EXPECT_EQ(p->GetCreatureList().GetCreatureCnt(), most); });
    Leave(p, 77);
}

}  // namespace
