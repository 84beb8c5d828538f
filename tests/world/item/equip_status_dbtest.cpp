// The statuses worn equipment keeps on its wearer, and the binding of bind-on-gain items while they are
// added: a real world core with one player and a status table of its own.
#include <string>
#include <vector>

#include "tests/support/item_support.h"
#include "tests/world/item/item_players_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill_cfgs.h"
#include "world/item/equip_monitor.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"

namespace {

using namespace wptest;

// Blades of val_atker.txt: {particular, basic status, never-broken status, pick-up bind}.
const SItemTemplateId kPoisonBlade{0, 16, 1, 0};   // basic 1 (piles), never-broken 3
const SItemTemplateId kPoisonBlade2{0, 16, 2, 0};  // basic 1
const SItemTemplateId kToughBlade{0, 16, 3, 0};    // basic 3 (each add its own instance)
const SItemTemplateId kWeakBlade{0, 16, 4, 0};     // basic 7, refused while 8 is on
const SItemTemplateId kBindBlade{0, 16, 5, 0};     // binds on gain
constexpr u32 kPoison = 1, kTough = 3, kWeak = 7, kStrong = 8;

class EquipStatusDb : public itemtest::ItemPlayers {
protected:
    EquipStatusDb() : ItemPlayers(64) {}
    void SetUp() override {
        ItemPlayers::SetUp();
        const std::string role = RoleOfThisTest("Eq");
        ASSERT_TRUE(Sql("DELETE FROM role_data WHERE name = '" + role + "'"));
        p = Enter(82, role.c_str(), 0);
        ASSERT_NE(p, nullptr);
        OnWorld([&] { ASSERT_NE(p->GetNpc(), nullptr); });
    }
    void TearDown() override {
        if (p) {
            OnWorld([&] {
                for (i32 part = 0; part < itempart_num; ++part) Items().DoChgEquip(part, -1);
                for (i32 i : made) {
                    if (SItem* it = SGetItemByIndex(i)) {
                        it->SetOwner(-1);
                        SItemMgr::DestoryItem(i);
                    }
                }
                p->ReqLogout();
            });
            PassUntil([&] { return Player(82) == nullptr; });
        }
        ItemPlayers::TearDown();
    }
    void BeforeCfgLoad() override {
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {}), 1);
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/item/val_atker.txt",
            "item_attr_name\titem_attr_general\titem_attr_detail\titem_attr_particualr\titem_attr_level\t"
            "item_attr_statck\titem_attr_durability\titem_attr_status_0\titem_attr_bs_nobroken_status\t"
            "item_attr_pickupbind\titem_attr_canexchange\r\n1\t1\t1\t1\t1\t1\t1\t1\t1\t1\t1\r\n"
            "Poison Blade\t0\t16\t1\t0\t1\t40\t1\t3\t0\t1\r\n"
            "Poison Blade 2\t0\t16\t2\t0\t1\t40\t1\t0\t0\t1\r\n"
            "Tough Blade\t0\t16\t3\t0\t1\t40\t3\t0\t0\t1\r\n"
            "Weak Blade\t0\t16\t4\t0\t1\t40\t7\t0\t0\t1\r\n"
            "Bind Blade\t0\t16\t5\t0\t1\t40\t0\t0\t1\t1\r\n"));
        // The sample's statuses and two of one group: level 2 keeps level 1 out. Statuses 7 and 8 take the rows
        // of those ids (the sample's table may hold them empty), else they are added at the end.
        ASSERT_EQ(system("mkdir -p settings/skill && cp " ORV_SOURCE_DIR "/sample/settings/skill/status.txt settings/skill/"),
                  0);
        ASSERT_EQ(system("awk -F'\\t' 'BEGIN{OFS=\"\\t\"} "
                         "function row(k){a[1]=k;a[2]=\"Grade\" k;a[3]=-1;a[8]=7;a[9]=k-6;a[13]=0;a[14]=0;a[15]=0;"
                         "s=a[1];for(i=2;i<=n;i++)s=s OFS a[i];print s;done[k]=1} "
                         "NR==3{n=NF;for(i=1;i<=NF;i++){a[i]=$i}} NR>2&&($1==7||$1==8){row($1);next} {print} "
                         "END{for(k=7;k<=8;k++)if(!done[k])row(k)}' "
                         "settings/skill/status.txt > status.tmp && mv status.tmp settings/skill/status.txt"),
                  0);
        ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, "NpcStatus"), 1);
        ASSERT_EQ(SStatusStore::Init(), 1u);
        ASSERT_EQ(system("cp " ORV_SOURCE_DIR "/sample/settings/item/itemcfg.ini settings/item/"), 0);
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "ItemCfg"), 1);
    }
    SPlayerItemList& Items() { return p->GetItemList(); }
    // What equipping and taking off do: the part changes, then the equipment-change hook runs.
    void Wear(i32 part, i32 item) {
        Items().DoChgEquip(part, item);
        Items().OnEquipChanged();
    }
    SNpcStatusList* Statuses() { return p->GetNpc()->GetStatusList(); }
    i32 Make(const SItemTemplateId& id) {
        const i32 i = SItemMgr::CreateItem(id, 1, 0);
        made.push_back(i);
        return i;
    }
    i32 Live(u32 templ) {
        i32 n = 0;
        for (SStatus* s : Statuses()->GetStatuses())
            if (!s->IsKilled() && s->GetTempID() == templ) n += s->GetCurPileCount();
        return n;
    }
    SPlayer* p = nullptr;
    std::vector<i32> made;
};

TEST_F(EquipStatusDb, AStatusTwoWornItemsGiveLosesOnlyThePileOfTheOneTakenOff) {
    OnWorld([&] {
        // Piling statuses share an instance, separate ones do not: either way one stays after one item goes.
        struct {
            SItemTemplateId a, b;
            u32 status;
        } cases[] = {{kPoisonBlade2, kPoisonBlade2, kPoison}, {kToughBlade, kToughBlade, kTough}};
        for (const auto& c : cases) {
            const i32 a = Make(c.a), b = Make(c.b);
            Wear(17, a);
            Wear(18, b);
            EXPECT_EQ(Live(c.status), 2) << c.status;
            Wear(18, -1);
            EXPECT_EQ(Live(c.status), 1) << c.status;
            Wear(17, -1);
            EXPECT_EQ(Live(c.status), 0) << c.status;
        }
    });
}

TEST_F(EquipStatusDb, AWornOutItemKeepsOnlyItsNeverBrokenStatusUntilRepaired) {
    OnWorld([&] {
        const i32 blade = Make(kPoisonBlade);
        Wear(17, blade);
        EXPECT_EQ(Live(kPoison), 1);
        EXPECT_EQ(Live(kTough), 1);
        SGetItemByIndex(blade)->SetDurability(0);
        Items().OnEquipChanged();
        EXPECT_EQ(Live(kPoison), 0);
        EXPECT_EQ(Live(kTough), 1);
        SGetItemByIndex(blade)->SetDurability(40);
        Items().OnEquipChanged();
        EXPECT_EQ(Live(kPoison), 1);
        EXPECT_EQ(Live(kTough), 1);
    });
}

TEST_F(EquipStatusDb, ARefusedStatusIsNotRecordedAndIsTriedAgain) {
    OnWorld([&] {
        SNpc* avatar = p->GetNpc();
        ASSERT_NE(Statuses()->AddStatus(avatar->GetIndex(), kStrong), 0u);
        Wear(17, Make(kWeakBlade));
        EXPECT_EQ(Live(kWeak), 0);
        Statuses()->RmvStatusByTemplateID(kStrong);
        Items().OnEquipChanged();
        EXPECT_EQ(Live(kWeak), 1);
    });
}

TEST_F(EquipStatusDb, TheMonitorHoldsAtMostTwoHundredAndKeepsWhatStays) {
    OnWorld([&] {
        const i32 at = p->GetNpc()->GetIndex();
        SEquipBasicMonitor m;
        m.Init();
        SEquipStatusSet wanted;
        for (int i = 0; i < 200; ++i) EXPECT_TRUE(wanted.Add(kTough));
        EXPECT_FALSE(wanted.Add(kTough));
        EXPECT_EQ(wanted.GetCount(), 200);
        m.SetupStatus(wanted, at);
        EXPECT_EQ(m.GetCount(), 200);
        EXPECT_EQ(Live(kTough), 200);
        // The same set again changes nothing; a smaller one keeps the first entries' instances.
        const u32 first = m.GetInstanceId(0);
        m.SetupStatus(wanted, at);
        EXPECT_EQ(Live(kTough), 200);
        SEquipStatusSet one;
        one.Add(kTough);
        m.SetupStatus(one, at);
        EXPECT_EQ(m.GetCount(), 1);
        EXPECT_EQ(m.GetInstanceId(0), first);
        EXPECT_EQ(Live(kTough), 1);
        EXPECT_TRUE(m.IsStatusSetuped(kTough));
        // No avatar at the slot: nothing changes.
        m.SetupStatus(SEquipStatusSet(), -1);
        EXPECT_EQ(m.GetCount(), 1);
        m.SetupStatus(SEquipStatusSet(), at);
        EXPECT_EQ(Live(kTough), 0);
        EXPECT_FALSE(m.IsStatusSetuped(kTough));
    });
}

TEST_F(EquipStatusDb, ABindOnGainItemWhoseAddFailsIsUnboundAgain) {
    OnWorld([&] {
        // Into a cell that does not exist the add fails: the item goes back unbound.
        const i32 bind = Make(kBindBlade);
        EXPECT_EQ(Items().DoAdd(bind, pos_room_itembox, 999, 999, 1, nullptr), 0u);
        EXPECT_EQ(SGetItemByIndex(bind)->IsBind(), 0);
        // An item already bound stays bound.
        SGetItemByIndex(bind)->SetAttr(SISA_BIND, 1);
        EXPECT_EQ(Items().DoAdd(bind, pos_room_itembox, 999, 999, 1, nullptr), 0u);
        EXPECT_EQ(SGetItemByIndex(bind)->IsBind(), 1);
        // A committed add keeps the binding.
        const i32 other = Make(kBindBlade);
        {
            SItemAddHelper h(other, 1);
            EXPECT_EQ(SGetItemByIndex(other)->IsBind(), 1);
            h.Commit();
        }
        EXPECT_EQ(SGetItemByIndex(other)->IsBind(), 1);
        // Without bind-on-gain nothing is bound.
        const i32 plain = Make(kBindBlade);
        { SItemAddHelper h(plain, 0); }
        EXPECT_EQ(SGetItemByIndex(plain)->IsBind(), 0);
        // A successful add binds it.
        EXPECT_EQ(Items().AddToRoom(plain, 1, SIR_ITEMBOX, nullptr), 1u);
        EXPECT_EQ(SGetItemByIndex(plain)->IsBind(), 1);
    });
}

}  // namespace
