// Crafting at a compound shop and upgrading with stones, on a real world core with one player: material
// matching, the operation status's result codes, materials taken only for a result that can be made, runs
// over the item box, the shop's money types and charges, the shop window and the upgrade roll.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/c2w_messager.h"
#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "script/script_helper.h"
#include "tests/support/client_call_support.h"
#include "tests/support/item_support.h"
#include "tests/world/player/world_fixture.h"
#include "world/combat/combat_stores.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill.h"
#include "world/combat/skill_cfgs.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_compound_rule.h"
#include "world/item/item_modules.h"
#include "world/item/item_upgrade_cfg.h"
#include "world/item/itemlist.h"
#include "world/item/itemtransfer.h"
#include "world/player/wplayer_antienthral.h"
#include "world/statistic/world_statistic.h"
#include "world/item/playercompound.h"

namespace {

using namespace wptest;

// The sample's ore and potion (both stack to 3), sword and upgrade stone of quality 1.
const SItemTemplateId kOre{2, 1, 8, 0};
const SItemTemplateId kPotion{1, 1, 0, 0};
const SItemTemplateId kSword{0, 16, 1, 0};
const SItemTemplateId kUpStone{2, 2, 4, 1};
// Reset stones of the base-attribute kind, copies of the upgrade stone after the sample's six material rows:
// quality 10, and quality 0 (below the sword's level requirement of 1).
const SItemTemplateId kResetStone{2, 7, 5, 0};
const SItemTemplateId kWeakResetStone{2, 8, 5, 0};
// A slot chisel, another copy.
const SItemTemplateId kChisel{2, 9, 7, 0};

// Rules by id (row order): 1 five ore make a potion; 2 the same of two ore, perfect match; 3 and 4 one ore
// under a status setting code 17 / 19; 5 one ore drawing from a random table with no row for 0; 6 two ore
// make a potion; 7 any material under a status reporting 100 + HaveExistItem of ore; 8 and 9 one ore under
// life skill 1 of level 1 (proficiency 100) and of level 5.
const std::vector<std::vector<std::pair<std::string, std::string>>> kRules = {
    {{"type", "0"}, {"material_item_0", "2|1|8|0|5"}, {"result_item", "1,1,0,0"}, {"result_item_count", "1"}},
    {{"type", "0"}, {"material_item_0", "2|1|8|0|2"}, {"result_item", "1,1,0,0"}, {"result_item_count", "1"},
     {"is_perfect_match", "1"}},
    {{"type", "3"}, {"material_item_0", "2|1|8|0|1"}, {"operation_buff", "1"}},
    {{"type", "3"}, {"material_item_0", "2|1|8|0|1"}, {"operation_buff", "2"}},
    {{"type", "0"}, {"material_item_0", "2|1|8|0|1"}, {"result_random_table", "1"}},
    {{"type", "0"}, {"material_item_0", "2|1|8|0|2"}, {"result_item", "1,1,0,0"}, {"result_item_count", "1"}},
    {{"type", "3"}, {"material_item_0", "2|-1|-1|-1|1"}, {"operation_buff", "3"}},
    {{"type", "3"}, {"material_item_0", "2|1|8|0|1"}, {"item_compound_bindlifeskill_id", "1"},
     {"item_compound_bindlifeskill_lv", "1"}, {"item_compound_bindlifefecency", "100"}},
    {{"type", "3"}, {"material_item_0", "2|1|8|0|1"}, {"item_compound_bindlifeskill_id", "1"},
     {"item_compound_bindlifeskill_lv", "5"}},
};
// Shop 1's rows: rule, cost, fatigue, money cost rule.
enum : i32 { kRowBoundIfAny = 0, kRowFromBox = 1, kRowUnion = 2, kRowNoResult = 3, kRowSlots = 4 };
const char kShop[] =
    "compound_shop_attr_rule_id\tcompound_shop_attr_cost\tcompound_shop_attr_fatigue\tcompound_shop_attr_tag\t"
    "compound_shop_attr_rule_cost_rule\r\n1\t1\t1\t1\t1\r\n"
    "1\t100\t2\ta\t2\r\n6\t10\t1\tb\t0\r\n1\t100\t0\tc\t1\r\n5\t10\t0\td\t0\r\n7\t0\t0\te\t0\r\n";

std::string RuleTable() {
    const auto& cols = SItemCompoundRule::m_Creator.GetDecleration().cols;
    std::string t, marks;
    for (size_t i = 0; i < cols.size(); ++i) t += (i ? "\t" : "") + cols[i].name, marks += i ? "\t1" : "1";
    t += "\r\n" + marks + "\r\n";
    for (size_t r = 0; r < kRules.size(); ++r) {
        for (size_t i = 0; i < cols.size(); ++i) {
            std::string v = cols[i].type == STAB_COL_STR ? "" : "0";
            if (cols[i].name == "item_compound_rule_id") v = std::to_string(r + 1);
            if (cols[i].name == "item_compound_rule_condition_type_0") v = "1";
            if (cols[i].name == "item_compound_rule_config_value_0") v = "100";
            for (const auto& kv : kRules[r])
                if (cols[i].name == kv.first || cols[i].name == "item_compound_rule_" + kv.first) v = kv.second;
            t += (i ? "\t" : "") + v;
        }
        t += "\r\n";
    }
    return t;
}

ICfgSubMgr* SubMgrs(u32 kind) {
    if (ICfgSubMgr* m = SMakeWorldPlayerCfgSubMgr(kind)) return m;
    return kind == SCFGSUB_ITEMTEMPLATE || kind == SCFGSUB_COMPOUNDSHOP || kind == SCFGSUB_COMPOUNDRANDOM ||
                   kind == SCFGSUB_ITEMUPGRADEMAIN
               ? SMakeWorldItemCfgSubMgr(kind)
               : nullptr;
}

// A client call with one unsigned value, as the world sends it.
std::string Call(const char* name, u32 v) { return orvtest::ClientCallBytes(name, v); }

class CompoundDb : public WorldPlayers {
protected:
    void SetUp() override {
        // The world's statistics count the upgrades.
        g_ExtraWorldModule = [](u32 slot) -> IWorldLogicModule* {
            return slot == SWM_STATISTIC ? SMakeWorldStatisticWorldModule(slot) : nullptr;
        };
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), 128));
        g_Items.blocks = 128;
        SSetCfgSubMgrFactory(SubMgrs);
        WorldPlayers::SetUp();
        // A role of this test's own: the tests run at once on the shared database, and one test's saved bag
        // must not be the next one's.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        char role[17];
        std::snprintf(role, sizeof role, "Smith%08zx", std::hash<std::string>{}(test) & 0xFFFFFFFFu);
        ASSERT_TRUE(Sql(std::string("DELETE FROM role_data WHERE name = '") + role + "'"));
        p = Enter(73, role, 0);
        ASSERT_NE(p, nullptr);
        OnWorld([&] {
            ASSERT_NE(p->GetNpc(), nullptr);
            Items().SetMoney(0, 0, 0);
            Items().SetBindMoney(0, 0);
            p->GetFatigue().Load(0, 100, 0, 0);
            p->GetSvrUIState().OpenCompound(1);
            ASSERT_EQ(Comp().GetCurShopId(), 1u);
        });
        Forget();
    }
    void TearDown() override {
        if (p) {
            OnWorld([&] { p->ReqLogout(); });
            PassUntil([&] { return Player(73) == nullptr; });
        }
        WorldPlayers::TearDown();
        g_ExtraWorldModule = nullptr;
        SSetCfgSubMgrFactory(nullptr);
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
    }
    void BeforeCfgLoad() override {
        ASSERT_EQ(system("mkdir -p settings && cp -r " ORV_SOURCE_DIR "/sample/settings/item settings/"), 0);
        if (!m_sampleRules) {
            ASSERT_TRUE(orvtest::WriteFile("settings/item/compound.txt", RuleTable()));
            ASSERT_TRUE(orvtest::WriteFile("settings/item/compound/1.txt", kShop));
        }
        ASSERT_TRUE(orvtest::WriteFile("settings/item/compound/random1.txt",
                                       "compound_random_id\tcompound_random_item\tcompound_random_item_count\t"
                                       "compound_random_item_area\tcompound_random_item_desc\r\n1\t1\t1\t1\t1\r\n"
                                       "1\t1,1,0,0\t1\t10\t\r\n2\t1,1,0,0\t1\t20\t\r\n"));
        AddResetStones();
        ASSERT_EQ(
            system("sed -i 's/^item_random_base_p_def=.*/item_random_base_p_def=30/' settings/item/itemcfg.ini"), 0);
        ASSERT_EQ(SGlobalReqItemTemplates(g_CfgMgr), 1);
        for (const char* name : {"ItemCompund", "enhance_base", "enhance_weight", "enhance_rule"})
            ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, name), 1) << name;
        static SCompoundShopInfoCreator info("./settings/item/compound/info.txt");
        static SCompoundShopCfgCreator shop("./settings/item/compound/1.txt");
        static SCompoundItemRandomCreator random("./settings/item/compound/random1.txt");
        ASSERT_EQ(g_CfgMgr->RegCfg("compoundinfo", &info, 1), 1u);
        ASSERT_EQ(g_CfgMgr->RegCfg("compound1", &shop, 1), 1u);
        ASSERT_EQ(g_CfgMgr->RegCfg("compoundrandom1", &random, 1), 1u);
        ASSERT_EQ(SGlobalRegUpgradeMainMgr(g_CfgMgr), 1);
        // Statuses 1..3 run the add event: they set code 17, 19, or 100 + the slot of the first source ore.
        ASSERT_EQ(system("mkdir -p settings/skill"), 0);
        ASSERT_TRUE(orvtest::WriteFile("settings/skill/status.txt",
                                       "status_persist\tstatus_group\tstatus_level\tstatus_precond\tstatus_sync\t"
                                       "status_save\tstatus_offline\tstatus_event_mask\r\n0\t0\t0\t0\t0\t0\t0\t0\r\n"
                                       "1000\t1\t0\t0\t2\t0\t0\t1\r\n1000\t2\t0\t0\t2\t0\t0\t1\r\n"
                                       "1000\t3\t0\t0\t2\t0\t0\t1\r\n"));
        ASSERT_EQ(SRegWorldCombatCfg(g_CfgMgr, "NpcStatus"), 1);
        RegTestSkillTables(g_CfgMgr, 1);
        ASSERT_TRUE(orvtest::WriteFile("settings/player/playercfg.ini",
                                       "[PlayerCommonVar]\r\nplayersave_max_interval=300\r\n"
                                       "player_lifeskill_lvreduce=30\r\nplayer_lifeskill_lvreducemin=50\r\n"));
        ASSERT_EQ(SStatusStore::Init(), 1u);
        ASSERT_TRUE(orvtest::WriteFile(
            "scripts/player/preload.lua",
            "PlayerEvent = {}\nentered = 0\nleft = 0\n"
            "StatusEnv = {}\n"
            "function StatusEnv.OnAdd(env, tmpl, st, caster)\n"
            "  local c = caster:GetPlayer():GetCompound()\n"
            "  if tmpl == 1 then c:SetResultCode(17) elseif tmpl == 2 then c:SetResultCode(19)\n"
            "  else c:SetResultCode(100 + c:HaveExistItem(2, 1, -1, -1)) end\n"
            "end\n"));
    }
    // Copies of the upgrade stone's row: the reset stones and the chisel.
    static void AddResetStones() {
        std::string text = orvtest::ReadFile("settings/item/material.txt");
        const size_t at = text.find("Upgrade Stone");
        ASSERT_NE(at, std::string::npos);
        const std::string row = text.substr(at, text.find("\r\n", at) - at);
        if (text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
        for (const auto& [id, quality] :
             {std::pair{kResetStone, 10}, std::pair{kWeakResetStone, 0}, std::pair{kChisel, 0}}) {
            std::vector<std::string> cells;
            for (size_t from = 0, tab;; from = tab + 1) {
                tab = row.find('\t', from);
                cells.push_back(row.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
                if (tab == std::string::npos) break;
            }
            cells[0] = id.particular == 5 ? "Reset Stone" : "Chisel";
            cells[2] = std::to_string(id.detailType), cells[3] = std::to_string(id.particular);
            cells[4] = std::to_string(id.level), cells[10] = std::to_string(quality);
            for (size_t i = 0; i < cells.size(); ++i) text += (i ? "\t" : "") + cells[i];
            text += "\r\n";
        }
        ASSERT_TRUE(orvtest::WriteFile("settings/item/material.txt", text));
    }
    // A new item in the player's item box; its id.
    u32 Give(const SItemTemplateId& t, i32 count, i32 bound = 0) {
        const i32 idx = SItemMgr::CreateItem(t, count, 0);
        SItem* it = SGetItemByIndex(idx);
        EXPECT_NE(it, nullptr);
        if (!it) return 0;
        it->SetAttr(SISA_BIND, bound);
        const u32 id = it->GetID();
        // Into the first empty cell, so that stacks stay apart.
        const SInventory* box = Items().GetRoom(SIR_ITEMBOX);
        i32 c = 0;
        while (c < box->GetCapacity() && box->CellAt(c) >= 0) ++c;
        SItemAddFeedback fb;
        EXPECT_TRUE(Items().AddToPlace(idx, SIR_ITEMBOX + 1, c % box->GetWidth(), c / box->GetWidth(), 0, &fb));
        return id;
    }
    i32 Count(const SItemTemplateId& t) { return Items().CountItemInBox(t.genre, t.detailType, t.particular, t.level); }
    // Takes every item of the templates out of the item box.
    void Clear(std::initializer_list<SItemTemplateId> ts) {
        for (const SItemTemplateId& t : ts)
            if (const i32 n = Count(t)) Items().RmvInItemBox(t.genre, t.detailType, t.particular, t.level, n, 0);
    }
    u32 Sent(const std::string& m) {
        Pass();
        std::lock_guard<std::mutex> g(conns[0].mu);
        u32 n = 0;
        for (const auto& s : conns[0].msgs) n += s == m ? 1 : 0;
        return n;
    }
    void Forget() {
        Pass();
        std::lock_guard<std::mutex> g(conns[0].mu);
        conns[0].msgs.clear();
    }
    SPlayerItemList& Items() { return p->GetItemList(); }
    SPlayerCompound& Comp() { return p->GetCompound(); }
    i32 Exc(u32 rule, std::vector<u32> offered) {
        offered.resize(7, 0);
        SItemCompoundRuleHelper h;
        return h.ExcRule(rule, p->GetIndex(), 0, offered.data(), 0, 0);
    }
    SPlayer* p = nullptr;
    bool m_sampleRules = false;
};

// The sample's own compound tables.
class SampleBenchDb : public CompoundDb {
protected:
    SampleBenchDb() { m_sampleRules = true; }
};

TEST_F(CompoundDb, OfferedStacksFillMaterialsInSlotOrder) {
    OnWorld([&] {
        const u32 three = Give(kOre, 3), two = Give(kOre, 2), potion = Give(kPotion, 1);
        SItemCompoundRuleHelper h;
        u32 ids[7] = {three, two, potion};
        // Five ore from stacks of 3 and 2: the first leaves a need of 2, the second fills it.
        EXPECT_EQ(h.ChkRule(1, p->GetIndex(), 0, ids, 0, 0), compound_error_no);
        EXPECT_EQ(h.GetConsume(0), 3);
        EXPECT_EQ(h.GetConsume(1), 2);
        EXPECT_EQ(h.GetConsume(2), 0);
        EXPECT_EQ(h.GetMatchTotal(), 100);
        // The potion fits no material: refused under a perfect match only.
        EXPECT_EQ(h.ChkRule(2, p->GetIndex(), 0, ids, 0, 0), compound_error_failed);
        u32 oreOnly[7] = {three};
        EXPECT_EQ(h.ChkRule(2, p->GetIndex(), 0, oreOnly, 0, 0), compound_error_no);
        // One stack offered twice is still three ore.
        u32 twice[7] = {three, three};
        EXPECT_EQ(h.ChkRule(1, p->GetIndex(), 0, twice, 0, 0), compound_error_failed);
        // A locked stack is not offered; an unknown rule or player.
        Items().SearchID(two)->Lock();
        EXPECT_EQ(h.ChkRule(1, p->GetIndex(), 0, ids, 0, 0), compound_error_failed);
        EXPECT_EQ(h.ChkRule(99, p->GetIndex(), 0, ids, 0, 0), compound_error_no_rule);
        EXPECT_EQ(h.ChkRule(1, -1, 0, ids, 0, 0), compound_error_failed);
        Items().SearchID(two)->Unlock();

        EXPECT_EQ(Exc(1, {three, two, potion}), compound_error_no);
        EXPECT_EQ(Count(kOre), 0);
        EXPECT_EQ(Count(kPotion), 2);
    });
}

TEST_F(CompoundDb, TheStatusCodeDecidesWhetherMaterialsAreTaken) {
    OnWorld([&] {
        const u32 ore = Give(kOre, 3);
        // 17 stops before any material is taken; 19 takes them and makes nothing.
        EXPECT_EQ(Exc(3, {ore}), compound_error_max_upgrade_lv);
        EXPECT_EQ(Count(kOre), 3);
        EXPECT_EQ(Exc(4, {ore}), compound_error_upgrade_failed);
        EXPECT_EQ(Count(kOre), 2);
        EXPECT_EQ(Count(kPotion), 0);
        // A random result with no row for the drawn value keeps the materials.
        EXPECT_EQ(Exc(5, {ore}), compound_error_failed);
        EXPECT_EQ(Count(kOre), 2);
        EXPECT_EQ(Count(kPotion), 0);
        // A full item box refuses a rule that makes an item, before anything is taken.
        std::vector<u32> fill;
        while (Items().GetRoom(SIR_ITEMBOX)->GetFreeSpaceCount() > 0) fill.push_back(Give(kSword, 1));
        EXPECT_EQ(Exc(6, {ore}), compound_error_noenough_boxspace);
        EXPECT_EQ(Count(kOre), 2);
        Clear({kSword});
    });
}

TEST_F(CompoundDb, RunsFromTheItemBoxTakeTimesTheMaterials) {
    OnWorld([&] {
        SItemCompoundRuleHelper h;
        Give(kOre, 3), Give(kOre, 2);
        EXPECT_EQ(h.ExcRuleExceptSrc(p->GetIndex(), 6, 3), compound_error_less_mat_item);
        EXPECT_EQ(Count(kOre), 5);
        EXPECT_EQ(h.ExcRuleExceptSrc(p->GetIndex(), 6, 0), compound_error_failed);
        Give(kOre, 1);
        EXPECT_EQ(h.ExcRuleExceptSrc(p->GetIndex(), 6, 3), compound_error_no);
        EXPECT_EQ(Count(kOre), 0);
        EXPECT_EQ(Count(kPotion), 3);
        Clear({kPotion});

        // Through the shop: three runs check and charge three times 10 money and 1 fatigue.
        Give(kOre, 3), Give(kOre, 3);
        Items().SetMoney(29, 0, 0);
        EXPECT_EQ(Comp().ChkRuleExceptSrc(kRowFromBox, 3), compound_error_noenough_money);
        Comp().ReqCompoundExceptSrc(kRowFromBox, 3);
        EXPECT_EQ(Count(kOre), 6);
        Items().SetMoney(30, 0, 0);
        p->GetFatigue().Load(0, 2, 0, 0);
        EXPECT_EQ(Comp().ChkRuleExceptSrc(kRowFromBox, 3), compound_error_noenough_fatigue);
        p->GetFatigue().Load(0, 3, 0, 0);
        EXPECT_EQ(Comp().ChkRuleExceptSrc(kRowFromBox, 3), compound_error_no);
        EXPECT_EQ(Comp().ChkRuleExceptSrc(kRowFromBox, 4), compound_error_noenough_money);
        // A count whose cost passes the 32-bit range is refused, not wrapped.
        EXPECT_EQ(Comp().ChkRuleExceptSrc(kRowFromBox, 0x7FFFFFFF), compound_error_noenough_money);
        Comp().ReqCompoundExceptSrc(kRowFromBox, 3);
        EXPECT_EQ(Items().GetItemboxMoney(), 0);
        EXPECT_EQ(p->GetFatigue().GetTotal(), 0);
        EXPECT_EQ(Count(kOre), 0);
        EXPECT_EQ(Count(kPotion), 3);
    });
    EXPECT_EQ(Sent(Call("CompoundResult", 0)), 1u);
}

TEST_F(CompoundDb, ShopRowsChooseTheMoneyAndChargeOnlySuccess) {
    OnWorld([&] {
        // The row's money cost rule: 2 is bound money when a chosen item is bound, else ordinary money.
        const struct {
            i32 row;
            u32 bound;
            i32 type;
        } kTypes[] = {{kRowBoundIfAny, 0, buysell_money_type_gold}, {kRowBoundIfAny, 1, buysell_money_type_normal},
                      {kRowFromBox, 1, buysell_money_type_gold},    {kRowUnion, 0, buysell_money_type_normal},
                      {9, 0, buysell_money_type_invalid}};
        for (const auto& c : kTypes) EXPECT_EQ(Comp().GetMoneyType(c.row, c.bound), c.type) << c.row;
        EXPECT_EQ(Comp().GetCost(kRowBoundIfAny), 100);
        EXPECT_EQ(Comp().GetCostFatigue(kRowBoundIfAny), 2);
        EXPECT_STREQ(Comp().GetCurShopName(), "Alchemy Bench");

        Items().SetMoney(1000, 0, 0);
        Items().SetBindMoney(1000, 0);
        u32 a = Give(kOre, 3), b = Give(kOre, 2);
        Comp().ReqCompound(kRowBoundIfAny, 0, a, b);
        EXPECT_EQ(Items().GetItemboxMoney(), 900);
        EXPECT_EQ(Items().GetItemboxBindMoney(), 1000);
        EXPECT_EQ(p->GetFatigue().GetTotal(), 98);
        a = Give(kOre, 3), b = Give(kOre, 2, 1);
        Comp().ReqCompound(kRowBoundIfAny, 0, a, b);
        EXPECT_EQ(Items().GetItemboxMoney(), 900);
        EXPECT_EQ(Items().GetItemboxBindMoney(), 900);
        EXPECT_EQ(Count(kPotion), 2);

        // Bound-money rows take the bound money first and the rest in ordinary money.
        Items().SetMoney(50, 0, 0);
        Items().SetBindMoney(60, 0);
        a = Give(kOre, 3), b = Give(kOre, 2);
        Comp().ReqCompound(kRowUnion, 0, a, b);
        EXPECT_EQ(Items().GetItemboxBindMoney(), 0);
        EXPECT_EQ(Items().GetItemboxMoney(), 10);

        // A rule that fails costs nothing.
        Items().SetMoney(100, 0, 0);
        a = Give(kOre, 1);
        Comp().ReqCompound(kRowNoResult, 0, a);
        EXPECT_EQ(Items().GetItemboxMoney(), 100);
        EXPECT_EQ(Count(kOre), 1);
    });
    EXPECT_EQ(Sent(Call("CompoundResult", 0)), 3u);
    EXPECT_EQ(Sent(Call("CompoundResult", 1)), 1u);
    Forget();
    OnWorld([&] {
        // Outside shops 1..100 every cost is 0 and the money type invalid: refused without an answer.
        for (u32 shop : {0u, 101u}) {
            Comp().OpenShop(shop);
            EXPECT_EQ(Comp().GetCost(kRowBoundIfAny), 0);
            EXPECT_EQ(Comp().GetCostFatigue(kRowBoundIfAny), 0);
            EXPECT_EQ(Comp().GetMoneyType(kRowBoundIfAny, 1), buysell_money_type_invalid);
            Comp().ReqCompound(kRowBoundIfAny, 0, Items().FindInItemBox(2, 1, 8, 0)->GetID());
        }
        EXPECT_EQ(Count(kOre), 1);
    });
    EXPECT_EQ(Sent(Call("CompoundResult", 1)), 0u);
    EXPECT_EQ(Sent(Call("OpenCompound", 101)), 1u);
}

TEST_F(CompoundDb, ScriptsSeeTheSourcesOfTheRunningCompound) {
    OnWorld([&] {
        const u32 main = Give(kOre, 1), potion = Give(kPotion, 1), ore1 = Give(kOre, 1), ore2 = Give(kOre, 1);
        // The main item is not a source slot: the first ore among the seven is slot 1.
        Comp().ReqCompound(kRowSlots, main, potion, ore1, ore2);
        EXPECT_EQ(Comp().HaveExistItem(2, 1, -1, -1), -1);
        EXPECT_EQ(Comp().GetExistItem(1), nullptr);
        EXPECT_EQ(Count(kOre), 3);
        Comp().ReqBindItem(potion, ore1);
        EXPECT_EQ(Items().SearchID(potion)->IsBind(), 1);
        EXPECT_EQ(Items().SearchID(ore2)->IsBind(), 0);
    });
    EXPECT_EQ(Sent(Call("CompoundResult", 101)), 1u);
    EXPECT_EQ(Sent(Call("CompoundResult", 0)), 1u);
}

TEST_F(CompoundDb, OnlyCompoundKindsOpenTheWindow) {
    const struct {
        u32 kind;
        bool opens;
    } kKinds[] = {{3, false}, {1, true}, {2, true}, {6, true}};
    for (const auto& c : kKinds) {
        OnWorld([&] {
            p->GetSvrUIState().Close();
            EXPECT_EQ(Comp().GetCurShopId(), 0u);
            Comp().NotifyOpenShop(c.kind);
            EXPECT_EQ(p->GetSvrUIState().IsCurUI(SPSUI_COMPOUND), c.opens ? 1u : 0u) << c.kind;
            EXPECT_EQ(Comp().GetCurShopId(), c.opens ? c.kind : 0u) << c.kind;
        });
    }
    OnWorld([&] {
        // A cancel in the compound window stops the smithing in progress.
        SPlayerDelayedAction smith(p->GetIndex(), SDAT_SMITH, 5000, 0);
        ASSERT_EQ(p->GetActionDelayer().NewAction(smith, 0), 1u);
        Comp().ReqCancel();
        EXPECT_EQ(p->GetActionDelayer().GetMainAction(), nullptr);
    });
}

TEST_F(CompoundDb, OneStoneSucceedsForRollsUpToTheRateFourAlways) {
    // item_upgrade_pro_cfg is 25: n stones succeed when 25 n >= the roll of 0..99.
    OnWorld([&] {
        SServerCore* core = static_cast<SServerCore*>(world.get());
        // Seeds whose first roll is 0, 25, 26 and 99.
        std::vector<std::pair<i32, u32>> seeds;
        for (i32 want : {0, 25, 26, 99}) {
            for (u32 s = 1; s < 1000000; ++s) {
                core->SetRandSeed(s);
                if (static_cast<i32>(SLogicRand(100)) == want) {
                    seeds.push_back({want, s});
                    break;
                }
            }
        }
        ASSERT_EQ(seeds.size(), 4u);
        Items().SetMoney(1000000, 0, 0);
        for (i32 n : {1, 4}) {
            for (const auto& [roll, seed] : seeds) {
                const u32 sword = Give(kSword, 1);
                Give(kUpStone, n < 3 ? n : 3);
                if (n > 3) Give(kUpStone, n - 3);
                core->SetRandSeed(seed);
                ASSERT_EQ(Items().DoUpgradeExc(sword, 2, 2, 4, 1, n), 1u);
                const bool won = Items().SearchID(sword)->GetUpgrade() == 1;
                EXPECT_EQ(won, 25 * n >= roll) << n << " stones, roll " << roll;
                EXPECT_EQ(Count(kUpStone), 0);
                Items().RemoveCount(sword, 1);
            }
        }
    });
}

TEST_F(CompoundDb, ResetStonesRerollWhatTheReplacementMakesCurrent) {
    OnWorld([&] {
        const u32 sword = Give(kSword, 1), ore = Give(kOre, 1), weak = Give(kWeakResetStone, 1);
        const u32 stone = Give(kResetStone, 1);
        ASSERT_EQ(Items().GetResetAttrCost(sword), 20);
        Items().SetMoney(19, 0, 0);
        const struct {
            u32 equip, stone;
            i32 code;
        } kChecks[] = {{ore, stone, item_op_errortype_noequip},
                       {sword, ore, item_op_errortype_resetattr_novaluable},
                       {sword, weak, item_op_errortype_resetattr_noaccord},
                       {sword, stone, item_op_errortype_less_money}};
        for (const auto& c : kChecks) EXPECT_EQ(Items().ReqResetAttr(c.equip, c.stone), c.code) << c.code;
        EXPECT_EQ(Items().SearchID(sword)->IsResetType(0), 0u);

        Items().SetMoney(25, 0, 0);
        EXPECT_EQ(Items().ReqResetAttr(sword, stone), 0);
        EXPECT_EQ(Items().GetItemboxMoney(), 5);
        EXPECT_EQ(Items().SearchID(stone), nullptr);
        SItem* it = Items().SearchID(sword);
        EXPECT_EQ(it->IsBind(), 1);
        EXPECT_EQ(it->IsResetType(0), 1u);
        // The batch replacement leaves a pending base roll alone; the base one makes it current.
        Items().ReqReplaceAttr(sword, 0);
        EXPECT_EQ(it->IsResetType(0), 1u);
        Items().ReqReplaceAttr(sword, 1);
        EXPECT_EQ(it->IsResetType(0), 0u);
    });
}

TEST_F(CompoundDb, TheStoneFeedCountClearsOncePerNewDay) {
    OnWorld([&] {
        EXPECT_EQ(Items().CalcStoneFeedAttrLvLimit(), 10 * p->GetLevel() + 20);
        Items().ChkFeedRefresh();
        Items().SetStoneFeedTime(Items().GetStoneFeedTime() - 3 * 86400);
        Items().ChkFeedRefresh();
        Items().ChkFeedRefresh();
    });
    const std::string stoneBasic = orvtest::ClientCallBytes("StoneBasic", static_cast<i32>(0));
    EXPECT_EQ(Sent(stoneBasic), 1u);
    // Loading the item block tells the client its stone information too.
    Forget();
    OnWorld([&] {
        SItemDBDataHeaderV0 header;
        header.stoneFeedTime = Items().GetStoneFeedTime();
        u8 block[SITEM_DB_HEADER_SIZE];
        ASSERT_EQ(SItemTransHelper::SaveItemHeader(&header, block, sizeof block), SITEM_DB_HEADER_SIZE);
        EXPECT_EQ(SItemTransHelper::LoadAllItemData(Items(), block, sizeof block), SITEM_DB_HEADER_SIZE);
    });
    EXPECT_EQ(Sent(stoneBasic), 1u);
}

TEST_F(CompoundDb, EquipmentWorkLeavesItsMoneyEventAndStatisticRecords) {
    const std::string mark = LogValue("SELECT IFNULL(MAX(id), 0) FROM game_log");
    const SItemTemplateId& st = kUpStone;
    i32 cost = 0, gain = 0;
    i64 enhanced = 0;
    std::string uuid;
    OnWorld([&] {
        uuid = p->GetUUIDStr();
        const u32 sword = Give(kSword, 1);
        const u32 stone = Give(st, 3);
        Give(st, 1);
        Items().SetMoney(100000, 0, 0);
        cost = Items().GetUpgradeCost(stone, sword);
        ASSERT_GT(cost, 0);
        // Paid, then the stones cannot all be taken: the money comes back.
        EXPECT_EQ(Items().DoUpgradeExc(sword, st.genre, st.detailType, st.particular, st.level, 9), 0u);
        EXPECT_EQ(Items().GetItemboxMoney(), 100000);
        // Four stones at 25 each cannot fail.
        SWorldStatisticMgr* stat = SGetWorldStatistic();
        ASSERT_NE(stat, nullptr);
        SItem* s = Items().SearchID(sword);
        const i32 before = static_cast<i32>(stat->GetCounter(84091 + 3 * static_cast<u32>(s->GetUpgrade()) + 2));
        ASSERT_EQ(Items().DoUpgradeExc(sword, st.genre, st.detailType, st.particular, st.level, 4), 1u);
        enhanced = stat->GetCounter(84091 + 3 * static_cast<u32>(s->GetUpgrade()) + 2) - before;
        // A degrade's bound money passes the anti-addiction filter: halved here.
        s->ChgUpgrade(2);
        s->SetColor(2);
        gain = s->GetDegradeGain(2);
        ASSERT_GT(gain, 1);
        p->GetAntienthral().ChgState(SATS_HALF);
        Items().SetBindMoney(0, 0);
        ASSERT_EQ(Items().ReqDegrade(sword, 2), 1u);
        EXPECT_EQ(Items().GetItemboxBindMoney(), gain / 2);
        p->GetAntienthral().ChgState(SATS_NORMAL);
    });
    EXPECT_EQ(enhanced, 1);
    const std::string rows = "SELECT GROUP_CONCAT(CONCAT(event, ':', number, ':', value) ORDER BY id) FROM game_log "
                             "WHERE id > " + mark + " AND first_id = '" + uuid + "' AND event IN (153, 237, 72)";
    const std::string want = "153:-" + std::to_string(cost) + ":0,153:" + std::to_string(cost) + ":0,153:-" +
                             std::to_string(cost) + ":0,237:4:1,72:" + std::to_string(gain / 2) + ":0";
    EXPECT_TRUE(PassUntil([&] { return LogValue(rows) == want; })) << LogValue(rows) << " want " << want;
}

TEST_F(CompoundDb, TheUpgradeRateAndTheStoneFeedCountRefreshOnThePlayersSecond) {
    // The rate of index 0 and a new companion value; the count of a new day, 0.
    SChgCenterUComShrData(5125, 7);
    const std::string sync = orvtest::ClientCallBytes("UpgSync", static_cast<i32>(100), static_cast<u32>(7));
    const std::string stoneBasic = orvtest::ClientCallBytes("StoneBasic", static_cast<i32>(0));
    OnWorld([&] { Items().SetStoneFeedTime(Items().GetStoneFeedTime() - 3 * 86400); });
    Forget();
    EXPECT_TRUE(PassUntil([&] { return Sent(sync) && Sent(stoneBasic); }));
    SChgCenterUComShrData(5125, 0);
    u32 since = 0;
    OnWorld([&] { since = static_cast<u32>(SUnixTimeStamp()) - Items().GetStoneFeedTime(); });
    EXPECT_LT(since, 60u) << "the reference moved to now";
}

TEST_F(CompoundDb, LifeSkillLevelsAboveTheRuleTrainLessDownToTheFloor) {
    OnWorld([&] {
        SNpcSkillList* skills = p->GetNpc()->GetSkillList();
        ASSERT_EQ(skills->AddSkill(1, 0), 1u);
        SSkill* s = skills->FindSkill(1);
        ASSERT_NE(s, nullptr);
        s->SetSyncAttr(skill_sync_learned_lv, 2);
        ASSERT_EQ(s->GetLevel(), 3);
        const u32 ore = Give(kOre, 3);
        // A rule above the skill's level is no rule for this player.
        EXPECT_EQ(Exc(9, {ore}), compound_error_no_rule);
        EXPECT_EQ(s->GetPrficiency(), 0);
        // Two levels above with 30 per level is 40 %, raised to the floor of 50 %.
        EXPECT_EQ(Exc(8, {ore}), compound_error_no);
        EXPECT_EQ(s->GetPrficiency(), 50);
        SItemCompoundRuleHelper h;
        EXPECT_EQ(h.ExcRuleExceptSrc(p->GetIndex(), 8, 2), compound_error_no);
        EXPECT_EQ(s->GetPrficiency(), 150);
        EXPECT_EQ(Count(kOre), 0);
    });
}

TEST_F(SampleBenchDb, TwoOresBrewAPotionForMoneyAndFatigue) {
    OnWorld([&] {
        EXPECT_STREQ(Comp().GetCurShopName(), "Alchemy Bench");
        Items().SetMoney(15, 0, 0);
        const u32 ore = Give(kOre, 3);
        Comp().ReqCompound(0, 0, ore);
        EXPECT_EQ(Count(kOre), 1);
        EXPECT_EQ(Count(kPotion), 1);
        EXPECT_EQ(Items().GetItemboxMoney(), 5);
        EXPECT_EQ(p->GetFatigue().GetTotal(), 99);
        // Short of money: refused without an answer.
        Comp().ReqCompound(0, 0, ore);
        EXPECT_EQ(Count(kOre), 1);
    });
    EXPECT_EQ(Sent(Call("CompoundResult", 0)), 1u);
}

TEST_F(CompoundDb, TheChiselForAnEquipmentIsTheLowestColourAtLeastItsOwn) {
    OnWorld([&] {
        const u32 sword = Give(kSword, 1);
        Items().SearchID(sword)->SetColor(2);
        std::vector<u32> chisels;
        for (i32 colour : {1, 4, 3, 2, 3}) {
            chisels.push_back(Give(kChisel, 1));
            Items().SearchID(chisels.back())->SetColor(colour);
        }
        // The colour-2 one is locked: the first of colour 3 fits best.
        Items().SearchID(chisels[3])->Lock();
        EXPECT_EQ(Items().GetCrtSlotChiselByEquip(sword), Items().SearchID(chisels[2]));
        EXPECT_EQ(Items().GetCrtSlotChiselByEquip(chisels[0]), nullptr);
    });
}

// A stone taken out of its slot comes into the bag as an un-inlay gain (reason 9): its item message says so.
TEST_F(CompoundDb, ADistilledStoneComesBackAsAnUninlayGain) {
    const SItemTemplateId ruby{6, 1, 1, 1};
    u32 stone = 0;
    SItem* sword = nullptr;
    OnWorld([&] {
        sword = Items().SearchID(Give(kSword, 1));
        ASSERT_NE(sword, nullptr);
        if (sword->GetSlots().GetCount() == 0) {
            ASSERT_EQ(sword->CreateSlot(1), compound_error_no);
        }
        ASSERT_EQ(sword->Inlay(Items().SearchID(Give(ruby, 1))->GetPoolIndex(), 0), compound_error_no);
        ASSERT_NE(sword->GetInlayStoneByIdx(0), nullptr);
        stone = sword->GetInlayStoneByIdx(0)->GetID();
    });
    ASSERT_NE(stone, 0u);
    Forget();
    OnWorld([&] { EXPECT_EQ(sword->DistilInlay(0), compound_error_no); });
    Pass();
    std::lock_guard<std::mutex> g(conns[0].mu);
    std::vector<u32> kinds;
    for (const std::string& m : conns[0].msgs) {
        u32 id = 0;
        if (m.size() >= 131 && m[0] == 'h') std::memcpy(&id, m.data() + 2, 4);
        if (id == stone) kinds.push_back(static_cast<u8>(m[1]));
    }
    EXPECT_EQ(kinds, std::vector<u32>{9});
}


// An inlay takes the money, then sets a copy of one gem: with no item slot left for the copy the gem stays
// whole, the money comes back once on the money log and the player is told the gem was not set.
TEST_F(CompoundDb, AnInlayPaidForButNotSetGivesTheMoneyBackOnce) {
    const SItemTemplateId ruby{6, 1, 1, 1};
    const std::string mark = LogValue("SELECT IFNULL(MAX(id), 0) FROM game_log");
    std::string uuid;
    u32 sword = 0, gem = 0;
    i32 cost = 0;
    OnWorld([&] {
        uuid = p->GetUUIDStr();
        sword = Give(kSword, 1);
        gem = Give(ruby, 2);
        SItem* s = Items().SearchID(sword);
        ASSERT_NE(s, nullptr);
        if (s->GetSlots().GetCount() == 0) {
            ASSERT_EQ(s->CreateSlot(1), compound_error_no);
        }
        Items().SetMoney(1000, 0, 0);
        cost = Items().GetInlayCost(sword);
        ASSERT_GT(cost, 0);
    });
    Forget();
    OnWorld([&] {
        std::vector<i32> fill;
        for (i32 idx; (idx = SItemMgr::CreateItem(kPotion, 1, 0)) >= 0;) fill.push_back(idx);
        Items().ReqInlay(sword, gem, -1);
        for (i32 idx : fill) SItemMgr::DestoryItem(idx);
        EXPECT_EQ(Items().GetItemboxMoney(), 1000);
        EXPECT_EQ(Items().SearchID(gem)->GetItemCount(), 2);
        EXPECT_EQ(Items().SearchID(sword)->GetSlots().CalcUsdSlotCount(), 0);
    });
    EXPECT_EQ(Sent(orvtest::ClientCallBytes("InlayError", static_cast<i32>(item_op_errortype_inlay_nogemstone))), 1u);
    // With room again the same request sets the gem and keeps the money.
    Forget();
    OnWorld([&] {
        Items().ReqInlay(sword, gem, -1);
        EXPECT_EQ(Items().GetItemboxMoney(), 1000 - cost);
        EXPECT_EQ(Items().SearchID(gem)->GetItemCount(), 1);
        EXPECT_EQ(Items().SearchID(sword)->GetSlots().CalcUsdSlotCount(), 1);
    });
    EXPECT_EQ(Sent(orvtest::ClientCallBytes("InlayError", static_cast<i32>(item_op_errortype_noerror))), 1u);
    const std::string rows = "SELECT GROUP_CONCAT(CONCAT(event, ':', number) ORDER BY id) FROM game_log WHERE id > " +
                             mark + " AND first_id = '" + uuid + "' AND event = 153";
    const std::string c = std::to_string(cost);
    const std::string want = "153:-" + c + ",153:" + c + ",153:-" + c;
    EXPECT_TRUE(PassUntil([&] { return LogValue(rows) == want; })) << LogValue(rows) << " want " << want;
}

}  // namespace
