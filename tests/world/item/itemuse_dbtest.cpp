// Using items from the bag with their group cool-downs, and the wear and repair of worn equipment: a real world
// core with one player, the sample's potion and healing status.
#include <lua.hpp>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/item_support.h"
#include "tests/world/item/item_players_fixture.h"
#include "tests/world/player/world_fixture.h"
#include "script/bind/bind_runtime.h"
#include "script/scriptenv.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill_cfgs.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/map/map_cfgs.h"

namespace {

using namespace wptest;

const SItemTemplateId kPotion{1, 1, 0, 0};
const SItemTemplateId kBlade{0, 16, 1, 0};
const SItemTemplateId kScroll{4, 1, 0, 0};
constexpr u32 kHealStatus = 4;

// Each test gets one player, entered under account 81 with a role named after the test. The
// derived fixtures extend BeforeCfgLoad or SetUp and call this class's version first.
class ItemUseDb : public itemtest::ItemPlayers {
protected:
    ItemUseDb() : ItemPlayers(64) {}
    void SetUp() override {
        ItemPlayers::SetUp();
        role = RoleOfThisTest("Use");
        // A role row left by an earlier run would bring its bag and money into the test, so it is
        // deleted before the player enters.
        ASSERT_TRUE(Sql("DELETE FROM role_data WHERE name = '" + role + "'"));
        p = Enter(81, role.c_str(), 0);
        ASSERT_NE(p, nullptr);
        // An ASSERT inside such a lambda returns from the lambda only. The code after OnWorld
        // still runs, so what it relies on has to be checked again there.
        OnWorld([&] {
            ASSERT_NE(p->GetNpc(), nullptr);
            // The sample's item hooks: the potion is drunk through them.
            ASSERT_EQ(SGetScriptEnv()->DoString("rawset(_G, 'ItemEnv', {})"), 1u);
            ASSERT_EQ(SGetScriptEnv()->DoFile(ORV_SOURCE_DIR "/sample/scripts/item/preload.lua"), 1u);
        });
        // Entering the world sends messages of its own. They are cleared here so that the counts
        // in the tests start from nothing.
        Forget();
    }
    void TearDown() override {
        Leave(p, 81);
        ItemPlayers::TearDown();
    }
    // The tables are written or copied before the step that registers or initialises their reader.
    // A derived fixture calls this first and then changes or adds files, so it must keep the same
    // paths.
    void BeforeCfgLoad() override {
        // The tests rely on the last two numbers: 40 is the blade's full durability and 2 its
        // colour, which enters the repair price.
        ASSERT_EQ(orvtest::RegItemTemplates(g_CfgMgr, {{kBlade, 1, "Blade", 40, 2}}), 1);
        // A scroll used on the blade: its target text names the blade's template, every other field open.
        ASSERT_TRUE(orvtest::WriteFile("settings/item/target.txt",
                                       "item_attr_name\titem_attr_general\titem_attr_detail\titem_attr_particualr\t"
                                       "item_attr_level\titem_attr_statck\titem_attr_target\titem_attr_reqpro\t"
                                       "item_attr_lvreq\r\n1\t1\t1\t1\t1\t1\t1\t1\t1\r\n"
                                       "Scroll\t4\t1\t0\t0\t5\t0|16|1|0|-1|-1|-1|-1|-1\t1.1.1.2\t1\r\n"));
        // The sample's potion (use group 1, 2000 ms, the healing status) and its status table.
        ASSERT_EQ(system("mkdir -p settings/skill && cp " ORV_SOURCE_DIR "/sample/settings/item/medicine.txt "
                         "settings/item/ && cp " ORV_SOURCE_DIR "/sample/settings/skill/status.txt settings/skill/"),
                  0);
        ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, "NpcStatus"), 1);
        ASSERT_EQ(SStatusStore::Init(), 1u);
        // The same 50 and 30 are passed by hand to RepairPrice in the wear test. Change them in
        // both places or the two prices drift apart.
        ASSERT_TRUE(orvtest::WriteFile("settings/item/abrade.ini",
                                       "[abrade_repair]\r\nabrade_repair_factor=50\r\n"
                                       "abrade_repair_maxdur_dropfactor=30\r\n"));
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "Abrade"), 1);
        // The sample's item settings with renewal kind 2 lifting the expiry.
        ASSERT_EQ(system("cp " ORV_SOURCE_DIR "/sample/settings/item/itemcfg.ini settings/item/ && sed -i "
                         "'s/^item_renew_methord_time_2=[0-9]*/item_renew_methord_time_2=-1/' settings/item/itemcfg.ini"),
                  0);
        ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, "ItemCfg"), 1);
        // Three hits make one point of wear. The hit counts in the wear test are multiples of this
        // value.
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\nplayer_abrade_hit_cnt=3\r\n"));
    }
    std::vector<std::string> Msgs(char b) {
        // The network side may add messages at the same time, so the list is read under its lock
        // and the matches are returned as copies that the caller can use without it.
        std::lock_guard<std::mutex> g(conns[0].mu);
        std::vector<std::string> out;
        for (const auto& m : conns[0].msgs)
            if (!m.empty() && m[0] == b) out.push_back(m);
        return out;
    }
    void Forget() {
        // Messages still under way have to arrive before the list is cleared, otherwise they would
        // turn up later and be counted for the next step.
        Pass();
        std::lock_guard<std::mutex> g(conns[0].mu);
        conns[0].msgs.clear();
    }
    static std::string Use(u32 id, u32 len = 13) {
        // The layout is byte 0 the message kind 12, bytes 1 to 4 the item id in host byte order,
        // and zeros for the rest. The length must be at least 1; below 5 the id is left out so
        // that nothing is written past the end.
        std::string m(len, '\0');
        m[0] = 12;
        if (len >= 5) std::memcpy(&m[1], &id, 4);
        return m;
    }
    void Send(const std::string& m) {
        // The bytes go straight to the item list without passing through a connection, so the
        // effect can be checked on the next line, inside the same OnWorld call.
        p->GetItemList().ProcessUseItem(reinterpret_cast<const u8*>(m.data()), static_cast<u32>(m.size()));
    }
    SPlayerItemList& Items() { return p->GetItemList(); }
    SPlayer* p = nullptr;
    std::string role;
};

TEST_F(ItemUseDb, ThePotionHealsUnderItsGroupCoolDownAndTheLastOneGoes) {
    u32 id = 0;
    OnWorld([&] {
        // The two potions form one stack under one id. That is why the same id serves both drinks
        // and is gone after the second.
        ASSERT_EQ(Items().Add(1, 1, 0, 0, 2, 1, nullptr), 1u);
        id = Items().FindInItemBox(1, 1, 0, 0)->GetID();
        // Another length is dropped before a field is read.
        Send(Use(id, 12));
        // 12 and 14 lie on either side of the accepted 13 bytes, and the count of 2 below shows
        // that neither was taken as a use.
        Send(Use(id, 14));
        EXPECT_EQ(Items().CountItemInBox(1, 1, 0, 0), 2);
        Send(Use(id));
        EXPECT_EQ(Items().CountItemInBox(1, 1, 0, 0), 1);
        EXPECT_EQ(p->GetNpc()->GetStatusList()->HasStatus(kHealStatus), 1u);
        EXPECT_EQ(Items().IsGroupCoolDown(1), 1u);
        // Within the cool-down the next one is refused.
        EXPECT_EQ(Items().EatMecidine(id, 0, 0), 0u);
        EXPECT_EQ(Items().CountItemInBox(1, 1, 0, 0), 1);
    });
    Pass();
    const auto y = Msgs('y');
    ASSERT_EQ(y.size(), 1u);
    // The explicit length of 2 keeps the zero byte, at which a plain C string would end. The whole
    // message is 10 bytes: kind, a flag of 0 for a started cool-down, the group and the
    // milliseconds.
    std::string want("y\0", 2);
    const u32 group = 1, ms = 2000;
    want.append(reinterpret_cast<const char*>(&group), 4).append(reinterpret_cast<const char*>(&ms), 4);
    EXPECT_EQ(y[0], want);
    // One potion is still in the stack at this point. The 'j' message is expected only after the
    // second drink, when the item itself disappears.
    EXPECT_TRUE(Msgs('j').empty());
    OnWorld([&] {
        // The cool-down is taken away by hand instead of waiting out 2000 ms. The first call lifts
        // it in the list, the second tells the client.
        Items().DelGroupCoolDown(1);
        Items().SyncGroupCDDel(1);
        EXPECT_EQ(Items().EatMecidine(id, 0, 0), 1u);
        EXPECT_EQ(Items().SearchID(id), nullptr);
    });
    Pass();
    const auto j = Msgs('j');
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0][5], 1);
    std::string del("y\x01", 2);
    del.append(reinterpret_cast<const char*>(&group), 4).append(4, '\0');
    // The messages were not cleared in between, so index 0 is still the start of the first
    // cool-down and index 1 its removal: flag 1, the same group and a time of 0.
    EXPECT_EQ(Msgs('y')[1], del);
}

TEST_F(ItemUseDb, AListNamesItsPlayerWhileItIsHisAndALooseListNone) {
    OnWorld([&] {
        EXPECT_EQ(Items().GetBelongPlayer(), p);
        SPlayerItemList loose;
        loose.Init(p->GetIndex());  // his index, but not his list
        EXPECT_EQ(loose.GetBelongPlayer(), nullptr);
        // The loose list was initialised by hand, so it is also shut down by hand before it goes
        // out of scope.
        loose.Unit();
    });
}

TEST_F(ItemUseDb, HitsWearOneWornPartAndRepairsAreCharged) {
    // The arguments are the colour, the missing points and the two factors from abrade.ini. The
    // blade at the end of this test has the same values, 1040 - 40 = 1000 points missing at colour
    // 2, and must come to the same 19.
    EXPECT_EQ(SPlayerItemList::RepairPrice(2, 1000, 50, 30), 19);
    EXPECT_EQ(SPlayerItemList::RepairPrice(0, 200, 50, 30), 0);
    OnWorld([&] {
        // Nothing worn: hits wear nothing.
        for (int i = 0; i < 6; ++i) Items().OnDamaged();
        // Every part of 17..27 worn: the third hit takes one point from exactly one of them.
        std::vector<SItem*> worn;
        for (i32 part = 17; part <= 27; ++part) {
            // These blades are created directly in the item pool and never enter the bag.
            // DoChgEquip puts one on a part by its pool index, and -1 takes it off again.
            SItem* b = SGetItemByIndex(SItemMgr::CreateItem(kBlade, 1, 0));
            ASSERT_NE(b, nullptr);
            Items().DoChgEquip(part, b->GetPoolIndex());
            worn.push_back(b);
        }
        // Which part a hit wears is not fixed, so the test compares the sum over all eleven blades
        // instead of any single one.
        auto total = [&] {
            i32 t = 0;
            for (SItem* b : worn) t += b->GetDurability();
            return t;
        };
        ASSERT_EQ(total(), 11 * 40);
        Items().OnDamaged();
        Items().OnDamaged();
        EXPECT_EQ(total(), 11 * 40);
        Items().OnDamaged();
        EXPECT_EQ(total(), 11 * 40 - 1);
        // 30 hits at three a point take 10 more points, which with the one already lost makes 11
        // below the full 440.
        for (int i = 0; i < 30; ++i) Items().OnDamaged();
        EXPECT_EQ(total(), 11 * 40 - 11);
        // A worn-out part wears no further.
        for (SItem* b : worn) b->SetDurability(0);
        // The sum has to stay exactly 0. A part worn below zero would make it negative.
        for (int i = 0; i < 30; ++i) Items().OnDamaged();
        EXPECT_EQ(total(), 0);
        for (i32 part = 17; part <= 27; ++part) Items().DoChgEquip(part, -1);
        for (SItem* b : worn) {
            // The bag does not hold these blades, so the test has to dispose of them: taken off
            // above, then freed of their owner, then destroyed by pool index.
            b->SetOwner(-1);
            SItemMgr::DestoryItem(b->GetPoolIndex());
        }

        // A blade of colour 2 missing 30 of its 40 points: (3 x 30 + 2 x 50) x 30 / 10000 = 0, free, so refused;
        // with 1000 of 1040 missing it costs 19, paid from bound money first.
        ASSERT_EQ(Items().Add(0, 16, 1, 0, 1, 1, nullptr), 1u);
        SItem* b = Items().FindInItemBox(0, 16, 1, 0);
        ASSERT_NE(b, nullptr);
        // 40 - 10 leaves 30 points missing, too few for the price to reach one whole coin after
        // the integer division.
        b->SetDurability(10);
        EXPECT_EQ(Items().CalcRepairMoney(b->GetID()), 0);
        Items().SetMoney(100, 0, 0);
        EXPECT_EQ(Items().Repaire(b->GetID()), 0u);
        b->SetMaxDurability(1040);
        b->SetDurability(40);
        ASSERT_EQ(b->GetColor(), 2);
        EXPECT_EQ(Items().CalcRepairMoney(b->GetID()), 19);
        // With 10 bound and 100 ordinary coins, a price of 19 takes all 10 bound ones and the
        // remaining 9 from the ordinary money, which leaves 91.
        Items().SetBindMoney(10, 0);
        EXPECT_EQ(Items().Repaire(b->GetID()), 1u);
        EXPECT_EQ(b->GetDurability(), 1040);
        EXPECT_EQ(Items().GetBindMoney(0), 0u);
        EXPECT_EQ(Items().GetMoney(0), 91u);
    });
}

}  // namespace

TEST_F(ItemUseDb, CategoryCostsSpendOneUseAndRenewalsMoveTheExpiry) {
    OnWorld([&] {
        ASSERT_EQ(Items().Add(1, 1, 0, 0, 2, 1, nullptr), 1u);
        const u32 id = Items().FindInItemBox(1, 1, 0, 0)->GetID();
        // The potion is of category 6 only.
        EXPECT_EQ(Items().CostItemCateTimes(7, 0), 0u);
        // Each call spends one potion of the stack of two, so the second empties it and a third
        // finds nothing to spend and returns 0.
        EXPECT_EQ(Items().CostItemCateTimes(6, 0), 1u);
        EXPECT_EQ(Items().CountItemInBox(1, 1, 0, 0), 1);
        EXPECT_EQ(Items().CostItemCateTimes(6, 1), 1u);
        EXPECT_EQ(Items().SearchID(id), nullptr);
        EXPECT_EQ(Items().CostItemCateTimes(6, 0), 0u);

        ASSERT_EQ(Items().Add(1, 1, 0, 0, 1, 1, nullptr), 1u);
        SItem* it = Items().FindInItemBox(1, 1, 0, 0);
        // The time is taken before the renewal, so the new expiry cannot lie below now + 30 days
        // (2592000 seconds). The upper bound allows 5 seconds for a slow run.
        const i64 now = SUnixTimeStamp();
        ASSERT_EQ(Items().DoItemRenew(it->GetID(), 1), 1u);
        // Going through u32 keeps an expiry beyond the signed 32-bit range positive when it is
        // widened to i64.
        const i64 until = static_cast<u32>(it->GetAttr(SISA_EXPIRY));
        EXPECT_GE(until, now + 30 * 86400);
        EXPECT_LE(until, now + 30 * 86400 + 5);
        // Renewal kind 2 was set to -1 in the settings written by BeforeCfgLoad. It does not add
        // time but sets the expiry to 0, meaning none.
        ASSERT_EQ(Items().DoItemRenew(it->GetID(), 2), 1u);
        EXPECT_EQ(it->GetAttr(SISA_EXPIRY), 0);
        // A renewal kind that does not apply and an item id that is not in the list are both
        // refused with 0.
        EXPECT_EQ(Items().DoItemRenew(it->GetID(), 3), 0u);
        EXPECT_EQ(Items().DoItemRenew(it->GetID() + 1000, 0), 0u);
    });
}

// The sample's status scripts change life through the bound combat change: each second the healing draught
// gives 40 and the poison takes 5 a pile.
TEST_F(ItemUseDb, TheSamplesDraughtHealsAndItsPoisonHurtsEachSecond) {
    OnWorld([&] {
        IScriptEnv* env = SGetScriptEnv();
        ASSERT_TRUE(env->EnableGlobalDataModify(1));
        for (const char* f : {"preload", "statusevent/1", "statusevent/4"})
            ASSERT_EQ(env->DoFile((std::string(ORV_SOURCE_DIR "/sample/scripts/status/") + f + ".lua").c_str()), 1u) << f;
        SDropStatusEventFns(env->GetState());
        SNpc* avatar = p->GetNpc();
        SNpcStatusList* statuses = avatar->GetStatusList();
        const i32 full = avatar->GetLifeUpLimit(compound_current_idx);
        ASSERT_GE(full, 100);
        // Starting from 1 with a limit of at least 100 leaves room for two heals, 1 + 40 = 41 and
        // 41 + 40 = 81, without the limit cutting one short.
        avatar->SetLife(1);
        ASSERT_NE(statuses->AddStatus(avatar->GetIndex(), kHealStatus, 0, 0, 0, 0, nullptr, 0, 0, -2), 0u);
        // The test drives the status list by hand: one call stands for one second, so no real time
        // has to pass.
        statuses->Active1FPS();
        EXPECT_EQ(avatar->GetLife(), 41);
        statuses->Active1FPS();
        EXPECT_EQ(avatar->GetLife(), 81);
        statuses->RmvStatusByTemplateID(kHealStatus);
        // One tick runs with the draught removed and the life is read only after it. The poison's
        // loss is then measured from a value that no healing can still change.
        statuses->Active1FPS();
        const i32 life = avatar->GetLife();
        ASSERT_NE(statuses->AddStatus(avatar->GetIndex(), 1, 0, 0, 0, 0, nullptr, 0, 0, -2), 0u);
        statuses->Active1FPS();
        EXPECT_EQ(avatar->GetLife(), life - 5);
    });
}

TEST_F(ItemUseDb, AnItemTargetMustFitTheTargetTextAndBeWornOrInTheBag) {
    OnWorld([&] {
        ASSERT_EQ(Items().Add(4, 1, 0, 0, 1, 1, nullptr), 1u);
        ASSERT_EQ(Items().Add(0, 16, 1, 0, 1, 1, nullptr), 1u);
        ASSERT_EQ(Items().Add(1, 1, 0, 0, 1, 1, nullptr), 1u);
        const SItem* scroll = Items().FindInItemBox(4, 1, 0, 0);
        ASSERT_NE(scroll, nullptr);
        ASSERT_EQ(scroll->IsItemTarget(), 1u);
        const u32 blade = Items().FindInItemBox(0, 16, 1, 0)->GetID();
        const u32 potion = Items().FindInItemBox(1, 1, 0, 0)->GetID();
        // ChkUseItem returns -1 when the use is allowed and a reason number otherwise, so 0 is a
        // refusal here. The blade matches 0|16|1|0, the potion already differs in the first field,
        // and the third id belongs to no item.
        EXPECT_EQ(Items().ChkUseItem(scroll->GetPoolIndex(), blade, 0), -1);
        EXPECT_EQ(Items().ChkUseItem(scroll->GetPoolIndex(), potion, 0), 0);
        EXPECT_EQ(Items().ChkUseItem(scroll->GetPoolIndex(), blade + 1000, 0), 0);
        // Scripts ask the same of an item: its target kind and its profession requirement.
        ASSERT_TRUE(SGetScriptEnv()->EnableGlobalDataModify(1));
        ASSERT_EQ(SGetScriptEnv()->DoString("function ItemAsks(it) return it:IsNoTarget() .. it:IsNpcTarget() .. "
                                            "it:IsItemTarget() .. it:HasProfRequire() .. it:IsMatchProfRequire(0) end"),
                  1u);
        // The blade is cast so that both list elements have the same type, as the braced list
        // needs. The two items differ in their target kind, so a script call that always gave the
        // same answer would be noticed.
        for (const SItem* it : {scroll, static_cast<const SItem*>(Items().FindInItemBox(0, 16, 1, 0))}) {
            lua_State* L = SGetScriptEnv()->GetState();
            lua_getglobal(L, "ItemAsks");
            SScriptPushObject(L, const_cast<SItem*>(it), "SItem");
            ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0) << lua_tostring(L, -1);
            // Lua joins the five answers with .. into one string, and the C++ side joins its own
            // in the same order. A difference at any position therefore fails the comparison.
            const std::string want = std::to_string(it->IsNoTarget()) + std::to_string(it->IsNpcTarget()) +
                                     std::to_string(it->IsItemTarget()) + std::to_string(it->HasProfRequire()) +
                                     std::to_string(it->IsMatchProfRequire(0));
            EXPECT_EQ(std::string(lua_tostring(L, -1)), want);
            // The string from lua_tostring belongs to the value on the Lua stack, so the value is
            // popped only after it has been copied and compared.
            lua_pop(L, 1);
        }
    });
}

// A map whose limit categories forbid the potion (category 6), and one that forbids nothing.
class ItemMapLimitDb : public ItemUseDb {
protected:
    void BeforeCfgLoad() override {
        ItemUseDb::BeforeCfgLoad();
        // Map 9 also carries a limit, but for category 7, which the potion does not have. The two
        // limits sit in different columns, cate_2 and cate_0.
        RegTestMapTables(g_CfgMgr, {{8, {{"map_item_limit_cate_2", 6}}}, {9, {{"map_item_limit_cate_0", 7}}}}, {});
        SSetCfgSubMgrFactory(orvtest::MapPlayerAndItemSubMgr);
    }
};

TEST_F(ItemMapLimitDb, AMapRefusesTheItemsOfItsLimitCategories) {
    struct {
        u32 map;
        i32 result;
    } cases[] = {{8, 17}, {9, -1}};
    for (const auto& c : cases) {
        OnWorld([&] { p->ReqLogout(); });
        // The old player has to be gone before the same role can enter again. From here on p is
        // stale until Enter returns the new player.
        ASSERT_TRUE(PassUntil([&] { return Player(81) == nullptr; }));
        OnWorld([&] { SGetMapSet()->CreateMap(c.map, 0, 40000, 40000, 0); });
        p = Enter(81, role.c_str(), 0, c.map, 1000, 1000);
        ASSERT_NE(p, nullptr);
        OnWorld([&] {
            ASSERT_NE(p->GetNpc()->GetMap(), nullptr);
            ASSERT_EQ(Items().Add(1, 1, 0, 0, 1, 1, nullptr), 1u);
            const SItem* potion = Items().FindInItemBox(1, 1, 0, 0);
            EXPECT_EQ(Items().ChkUseItem(potion->GetPoolIndex(), 0, 0), c.result) << c.map;
        });
    }
}

// The healing status with a precondition: the script judges it on the avatar with the use's parameter.
class ItemPrecondDb : public ItemUseDb {
protected:
    void BeforeCfgLoad() override {
        ItemUseDb::BeforeCfgLoad();
        // The potion's use type 0 (no use hook), its status with the precondition flag.
        ASSERT_EQ(system("sed -i 's/^4\\tHealing draught\\t5000\\t7\\t0/4\\tHealing draught\\t5000\\t7\\t1/' "
                         "settings/skill/status.txt && grep -q '^4.Healing draught.5000.7.1' settings/skill/status.txt && "
                         "awk -F'\\t' -v OFS='\\t' 'NR == 3 { $43 = 0 } { print }' settings/item/medicine.txt > m.txt && "
                         "mv m.txt settings/item/medicine.txt"),
                  0);
    }
};

TEST_F(ItemPrecondDb, AStatusPreconditionDecidesTheUseWithTheUsesParameter) {
    OnWorld([&] {
        ASSERT_TRUE(SGetScriptEnv()->EnableGlobalDataModify(1));
        // The function records what it was called with in the global seen and answers with the
        // global allow, so each case below only has to set allow anew.
        ASSERT_EQ(SGetScriptEnv()->DoString(
                      "seen = '' StatusEnv = StatusEnv or {} "
                      "function StatusEnv:PreCond(tid, st, launcher, item, target) "
                      "seen = tid .. ' ' .. st:GetIntVal(0) .. ' ' .. tostring(st:GetTarget() == launcher) "
                      "return allow end"),
                  1u);
        ASSERT_EQ(Items().Add(1, 1, 0, 0, 1, 1, nullptr), 1u);
        const SItem* potion = Items().FindInItemBox(1, 1, 0, 0);
        struct {
            const char* allow;
            i32 param, result;
        } cases[] = {{"1", 7, -1}, {"0", 9, 18}, {"nil", 3, 18}};
        // A precondition answer of 0 refuses just as nil does, although Lua itself counts 0 as
        // true. Both give reason 18, and only the 1 lets the use through with -1.
        for (const auto& c : cases) {
            ASSERT_EQ(SGetScriptEnv()->DoString((std::string("allow = ") + c.allow).c_str()), 1u);
            EXPECT_EQ(Items().ChkUseItem(potion->GetPoolIndex(), 0, c.param), c.result) << c.allow;
            lua_State* L = SGetScriptEnv()->GetState();
            lua_getglobal(L, "seen");
            // The script sees status template 4 and the use's parameter as integer value 0. The
            // closing true says that the status's target is the launcher, here the avatar itself.
            EXPECT_EQ(std::string(lua_tostring(L, -1)), "4 " + std::to_string(c.param) + " true") << c.allow;
            lua_pop(L, 1);
        }
        // A refused use drinks nothing.
        EXPECT_EQ(Items().CountItemInBox(1, 1, 0, 0), 1);
    });
}

// The blade's batch table: batch 1 puts the healing status on the wearer.
class ItemBatchDb : public ItemUseDb {
protected:
    void BeforeCfgLoad() override {
        ItemUseDb::BeforeCfgLoad();
        // As in target.txt, a row of ones stands between the header and the real row. That real
        // row gives batch 1 the status 4, which is kHealStatus.
        ASSERT_TRUE(orvtest::WriteFile("settings/item/randombatch/val_atker.txt",
                                       "item_random_batch_id\titem_random_batch_status_0\r\n1\t1\r\n1\t4\r\n"));
    }
};

TEST_F(ItemBatchDb, ABatchStatusIsOnTheWearerOnlyWhileTheItemIsWorn) {
    OnWorld([&] {
        SItem* b = SGetItemByIndex(SItemMgr::CreateItem(kBlade, 1, 0));
        ASSERT_NE(b, nullptr);
        // Only the first slot gets batch 1 and the others are set to 0, so the healing status can
        // come from one place alone.
        for (i32 k = 0; k < SITEM_BATCH_NUM; ++k) b->SetBatchRandomResultId(k, k == 0 ? 1 : 0);
        SNpcStatusList* statuses = p->GetNpc()->GetStatusList();
        ASSERT_EQ(statuses->HasStatus(kHealStatus), 0u);
        Items().DoChgEquip(17, b->GetPoolIndex());
        EXPECT_EQ(statuses->HasStatus(kHealStatus), 1u);
        Items().DoChgEquip(17, -1);
        EXPECT_EQ(statuses->HasStatus(kHealStatus), 0u);
        // On, off and on again: one taking-off leaves nothing behind.
        Items().DoChgEquip(17, b->GetPoolIndex());
        Items().DoChgEquip(17, -1);
        Items().DoChgEquip(17, b->GetPoolIndex());
        EXPECT_EQ(statuses->HasStatus(kHealStatus), 1u);
        Items().DoChgEquip(17, -1);
        EXPECT_EQ(statuses->HasStatus(kHealStatus), 0u);
        b->SetOwner(-1);
        SItemMgr::DestoryItem(b->GetPoolIndex());
    });
}

// ---- the item protection password and the locks it guards ----

u32 g_lockNow = 1000;
// The lock code reads its milliseconds through this function. Tests move time by adding to
// g_lockNow, so a minute passes at once.
u32 LockNow() { return g_lockNow; }

class ItemLockDb : public ItemUseDb {
protected:
    void SetUp() override {
        ItemUseDb::SetUp();
        g_lockNow = 1000;
        // The clock is set on the class, not on one list, so it outlives the test's player.
        // TearDown has to put it back or later tests would run on the frozen time.
        SPlayerItemList::SetLockClock(LockNow);
        // The role's base row keeps what an earlier test stored: start without a password, all masked.
        OnWorld([&] {
            Items().SetPwd("");
            Items().SwitchLock(0);
            // 127 is 1 + 2 + 4 + 8 + 16 + 32 + 64, so all seven locks are switched on.
            Items().SetLockMaskVal(127);
        });
        Forget();
    }
    void TearDown() override {
        SPlayerItemList::SetLockClock(nullptr);
        ItemUseDb::TearDown();
    }
    // The script calls of one name since the last Forget, as "Name(v,...)".
    std::vector<std::string> Calls(const std::string& name) {
        std::vector<std::string> out;
        // The opening bracket is part of the comparison, so a longer call name that merely begins
        // with the one asked for is not counted.
        for (const std::string& c : ScriptCalls(conns[0]))
            if (c.compare(0, name.size() + 1, name + "(") == 0) out.push_back(c);
        return out;
    }
    i32 LastMsg() { return LastItemMsg(p); }
    // A blade in the bag whose removal is logged, so that throwing it is guarded.
    u32 GuardedBlade() {
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value. A
        // missing blade gives id 0, which the caller has to check for.
        EXPECT_EQ(Items().Add(0, 16, 1, 0, 1, 1, nullptr), 1u);
        SItem* b = Items().FindInItemBox(0, 16, 1, 0);
        if (!b) return 0;
        b->SetSpecialFlag(SISF_ALWAYS_LOG, 1);
        return b->GetID();
    }
    const std::string k31 = std::string(31, 'a');
};

TEST_F(ItemLockDb, PasswordIsSetWithinThirtyOneCharactersChangedOnlyWithTheOldAndCleared) {
    OnWorld([&] {
        // No password: nothing is locked, whatever the mask.
        EXPECT_EQ(Items().GetLockMask(), 127u);
        for (i32 bit = 1; bit <= 64; bit <<= 1) EXPECT_EQ(Items().IsLocked(bit), 0u) << bit;
        // 32 characters are one too many and give message 14, and no password is stored. The 31 of
        // k31 are the longest accepted.
        Items().ReqResetPwd("", (k31 + "b").c_str());
        EXPECT_EQ(LastMsg(), 14);
        EXPECT_EQ(Items().IsProtectPwdExist(), 0u);
        Items().ReqResetPwd("", k31.c_str());
        EXPECT_EQ(LastMsg(), -1);
        EXPECT_EQ(Items().IsProtectPwdExist(), 1u);
        // Only the salted digest is kept.
        EXPECT_EQ(std::string(Items().GetPassword()).find("aaaa"), std::string::npos);
        for (i32 bit = 1; bit <= 64; bit <<= 1) EXPECT_EQ(Items().IsLocked(bit), 1u) << bit;
        struct {
            const char* oldText;
            const char* newText;
            i32 msg;
        } refused[] = {{"", "next", 13}, {"wrong", "next", 13}, {nullptr, "next", 13}, {k31.c_str(), nullptr, 14}};
        for (const auto& c : refused) {
            Items().ReqResetPwd(c.oldText, c.newText);
            EXPECT_EQ(LastMsg(), c.msg) << (c.oldText ? c.oldText : "(null)");
        }
        Items().ReqResetPwd(k31.c_str(), "");
        EXPECT_EQ(LastMsg(), -1);
        EXPECT_EQ(Items().IsProtectPwdExist(), 0u);
        EXPECT_EQ(Items().IsLocked(1), 0u);
    });
    Pass();
    // One call each for the setting and the clearing: the refused attempts in between send none.
    EXPECT_EQ(Calls("BoxPS"), (std::vector<std::string>{"BoxPS(3)", "BoxPS(0)"}));
}

TEST_F(ItemLockDb, LockTypesSwitchTheirBitsAndAnEqualMaskSendsNothing) {
    OnWorld([&] {
        Items().SetLockMaskVal(0);
        struct {
            i32 type, on;
            // Starting at 0, type 4 adds 32 + 64, type 5 removes 64, type 2 adds 4 + 8, type 0
            // adds 1 and type 3 adds 16. The unknown type 9 and the switching off of type 1, which
            // is off already, leave 44 as it is.
            u32 mask;
        } steps[] = {{4, 1, 96}, {5, 0, 32}, {2, 1, 44}, {9, 1, 44}, {1, 0, 44}, {0, 1, 45}, {3, 1, 61}};
        for (const auto& s : steps) {
            Items().ReqChgLockUIState(s.type, s.on);
            EXPECT_EQ(Items().GetLockMask(), s.mask) << s.type;
            EXPECT_EQ(Items().GetLockState(), s.mask) << s.type;
        }
    });
    Pass();
    // The first call comes from SetLockMaskVal(0). The seven steps add only five more, because two
    // of them do not change the mask.
    EXPECT_EQ(Calls("SyncLMV"),
              (std::vector<std::string>{"SyncLMV(0)", "SyncLMV(96)", "SyncLMV(32)", "SyncLMV(44)", "SyncLMV(45)",
                                        "SyncLMV(61)"}));
}

TEST_F(ItemLockDb, ALockedActionWaitsForThePasswordAndOnlyTheLastOneRuns) {
    u32 blade = 0;
    OnWorld([&] {
        Items().ReqResetPwd("", "secret");
        blade = GuardedBlade();
        ASSERT_NE(blade, 0u);
        // The store waits; a throw asked for next replaces it.
        p->GetSvrUIState().OpenRepository();
        // A waiting action is known by the bit of its lock, 1 for the store and 64 for throwing.
        // There is only one place for it, and -1 means that nothing waits.
        EXPECT_EQ(Items().GetPendingAction(), 1);
        EXPECT_EQ(Items().Throw(blade), 0u);
        EXPECT_EQ(Items().GetPendingAction(), 64);
        EXPECT_NE(Items().SearchID(blade), nullptr);
        // A wrong password gives message 12 but leaves the action waiting, so the right one can
        // still run it later.
        Items().ReqUnlock("wrong");
        EXPECT_EQ(LastMsg(), 12);
        EXPECT_NE(Items().SearchID(blade), nullptr);
    });
    Pass();
    EXPECT_EQ(Calls("OpenUnlock").size(), 2u);
    Forget();
    OnWorld([&] {
        Items().ReqUnlock("secret");
        EXPECT_EQ(LastMsg(), -1);
        EXPECT_EQ(Items().SearchID(blade), nullptr);
        EXPECT_EQ(Items().GetPendingAction(), -1);
        EXPECT_EQ(p->GetSvrUIState().GetCurUIType(), SPSUI_NONE);
        // Throwing stays unlocked until the lock is switched again; the store is still locked.
        EXPECT_EQ(Items().IsLocked(64), 0u);
        EXPECT_EQ(Items().IsLocked(1), 1u);
        p->GetSvrUIState().OpenRepository();
        EXPECT_EQ(p->GetSvrUIState().GetCurUIType(), SPSUI_NONE);
        // Each password entry lifts only the lock of the action that was waiting, so the store
        // needs one of its own after the throw.
        Items().ReqUnlock("secret");
        EXPECT_EQ(p->GetSvrUIState().GetCurUIType(), SPSUI_REPOSITORY);
        Items().SwitchLock(1);
        EXPECT_EQ(Items().IsLocked(64), 1u);
    });
    Pass();
    // The store was asked for twice, but the first request was replaced by the throw, so it opened
    // only once.
    EXPECT_EQ(Calls("OpenRepository").size(), 1u);
}

TEST_F(ItemLockDb, FiveWrongPasswordsRefuseEveryTryForAMinute) {
    OnWorld([&] {
        Items().ReqResetPwd("", "secret");
        // A right one in between starts the count anew.
        for (int i = 0; i < 4; ++i) Items().ReqUnlock("bad");
        Items().ReqUnlock("secret");
        EXPECT_EQ(LastMsg(), -1);
        // The three operations count together.
        Items().ReqUnlock("bad");
        Items().ReqOpenProtectSetting("bad");
        Items().ReqResetPwd("bad", "x");
        // An empty and a null password count as wrong tries too. They are the fourth and fifth
        // here and start the block at the current clock value.
        Items().ReqUnlock("");
        Items().ReqOpenProtectSetting(nullptr);
        Items().SetOpenMailCallback();
        g_lockNow += 59999;
        // At 59999 ms even the right password is refused, with the usual message of each
        // operation: 12 for unlocking, 13 for changing. The waiting mail request survives this.
        Items().ReqUnlock("secret");
        EXPECT_EQ(LastMsg(), 12);
        Items().ReqResetPwd("secret", "x");
        EXPECT_EQ(LastMsg(), 13);
        EXPECT_EQ(Items().GetPendingAction(), 4);
        EXPECT_EQ(p->GetSvrUIState().GetCurUIType(), SPSUI_NONE);
        // The block ends at exactly 60000 ms. The two tries made one millisecond earlier did not
        // prolong it.
        g_lockNow += 1;
        Items().ReqUnlock("secret");
        EXPECT_EQ(LastMsg(), -1);
        EXPECT_EQ(p->GetSvrUIState().GetCurUIType(), SPSUI_MAIL);
        Items().ReqOpenProtectSetting("secret");
    });
    Pass();
    EXPECT_EQ(Calls("OpenPS"), std::vector<std::string>{"OpenPS()"});
    EXPECT_EQ(Calls("OpenMail").size(), 1u);
}

TEST_F(ItemLockDb, APendingActionIsDroppedBeyondEightHundredUnitsOfWhereItWasAsked) {
    OnWorld([&] {
        Items().ReqResetPwd("", "secret");
        SNpc* a = p->GetNpc();
        a->SetPos(5000, 5000, 0);
        Items().SetOpenAuctionCallback();
        // 700 units, then exactly 800 twice: still waiting.
        struct {
            // The second point is 800 away because the root of 480² + 640² is 800, so height
            // counts as well. From there to the third it is about 1131 units, which shows that the
            // distance is taken from where the action was asked for, not from the last position.
            i32 x, y, z;
        } moves[] = {{5700, 5000, 0}, {5000, 5480, 640}, {4200, 5000, 0}};
        for (const auto& m : moves) {
            a->SetPos(m.x, m.y, m.z);
            Items().OnMove();
        }
        EXPECT_EQ(Items().GetPendingAction(), 8);
        a->SetPos(5801, 5000, 0);
        // This time the move is reported to the player, which has to pass it on to the item list.
        // 801 units are past the limit and drop the action.
        p->OnMove();
        EXPECT_EQ(Items().GetPendingAction(), -1);
        Items().ReqUnlock("secret");
        EXPECT_EQ(p->GetSvrUIState().GetCurUIType(), SPSUI_NONE);
    });
}

TEST_F(ItemLockDb, ThePasswordAndMaskComeBackWithTheBaseRowAfterARelog) {
    OnWorld([&] {
        Items().ReqResetPwd("", "secret");
        // Type 5 clears the 64 bit, so the mask to be stored is 127 - 64 = 63.
        Items().ReqChgLockUIState(5, 0);
    });
    OnWorld([&] { p->ReqLogout(); });
    ASSERT_TRUE(PassUntil([&] { return Player(81) == nullptr; }));
    // The messages of the first session are cleared before the new login, so the single BoxPS(3)
    // at the end can only come from entering again.
    Forget();
    p = Enter(81, role.c_str(), 0);
    ASSERT_NE(p, nullptr);
    Pass();
    OnWorld([&] {
        EXPECT_EQ(Items().IsProtectPwdExist(), 1u);
        EXPECT_EQ(Items().GetLockMask(), 63u);
        EXPECT_EQ(Items().IsLocked(1), 1u);
        // The password exists again, but a lock also needs its bit in the mask, so throwing stays
        // free while the store is locked.
        EXPECT_EQ(Items().IsLocked(64), 0u);
        Items().ReqUnlock("secret");
        EXPECT_EQ(LastMsg(), -1);
    });
    EXPECT_EQ(Calls("BoxPS"), std::vector<std::string>{"BoxPS(3)"});
}
