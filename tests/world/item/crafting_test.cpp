// Crafting over the sample tables: item descriptions, the compound rule, shop and random tables, the inlay
// and enhancement tables, the item rolls, upgrade levels, inheritance and the inlay slots of a player's sword.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/cfg_list.h"
#include "core/cfg_updater.h"
#include "core/logiccfg.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_cfg_list.h"
#include "core/world_communication.h"
#include "pak/pakfile_mgr.h"
#include "platform/thread.h"
#include "tests/support/cfg_support.h"
#include "tests/support/test_support.h"
#include "tests/world/item/sample_settings_run.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"

namespace {

// Ids are genre, detailType, particular and level, the same order as the first four fields of a
// description text, so a rule source of "0|16" matches this sword and "2|1|8|0" names the ore
// exactly.
const SItemTemplateId kSword{0, 16, 1, 0};
const SItemTemplateId kOre{2, 1, 8, 0};
const SItemTemplateId kPotion{1, 1, 0, 0};
// The sample's upgrade stone of quality 1, and copies of the sample ore after the sample's six material rows: an
// un-inlay rune, an unbind stone and an inheritance rune.
const SItemTemplateId kUpStone{2, 2, 4, 1};
// CopyRows adds the templates of these three ids to material.txt, so their details 7, 8 and 9 must
// keep following the six rows already there, in this order.
const SItemTemplateId kUninlayRune{2, 7, 2, 0};
const SItemTemplateId kUnbindStone{2, 8, 9, 0};
const SItemTemplateId kInheritRune{2, 9, 3, 0};
// Gems of levels 1..4: the sample ruby and copies of it in stone rows 2..4.
SItemTemplateId Stone(i32 level) { return SItemTemplateId{6, level, 1, level}; }

// A tab table text: a header, the updatable line and the rows.
std::string Tab(const std::vector<std::string>& cols, const std::vector<std::vector<std::string>>& rows) {
    // Tab({"a", "b"}, {{"x", "y"}}) gives "a\tb", "1\t1" and "x\ty", each closed by CRLF. Cells
    // are placed by position and row widths are not compared with the header, so a row has to list
    // its cells in column order.
    std::string t;
    for (size_t i = 0; i < cols.size(); ++i) t += (i ? "\t" : "") + cols[i];
    t += "\r\n";
    for (size_t i = 0; i < cols.size(); ++i) t += i ? "\t1" : "1";
    t += "\r\n";
    for (const auto& r : rows) {
        for (size_t i = 0; i < r.size(); ++i) t += (i ? "\t" : "") + r[i];
        t += "\r\n";
    }
    return t;
}

// compound.txt rows given by type, priority, source and materials "text:config:condition".
std::string RuleTable(const std::vector<std::vector<std::string>>& rules) {
    // The first four entries of a rule are required, since r[0] to r[3] are read without a size
    // check. Up to seven materials may follow, and later entries are ignored.
    std::vector<std::string> cols = {"item_compound_rule_type", "item_compound_rule_priority",
                                     "item_compound_rule_src_item", "item_compound_rule_result_item"};
    for (int i = 0; i < 7; ++i) {
        cols.push_back("item_compound_rule_material_item_" + std::to_string(i));
        cols.push_back("item_compound_rule_config_value_" + std::to_string(i));
        cols.push_back("item_compound_rule_condition_type_" + std::to_string(i));
    }
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : rules) {
        std::vector<std::string> row = {r[0], r[1], r[2], r[3]};
        for (int i = 0; i < 7; ++i) {
            // An absent material becomes "::", which splits into three empty cells and keeps the
            // row as wide as the header. A given one needs both colons: "2|1|8|0|2:100:1" splits
            // into "2|1|8|0|2", "100" and "1".
            std::string m = 4 + static_cast<size_t>(i) < r.size() ? r[4 + static_cast<size_t>(i)] : "::";
            const size_t a = m.find(':'), b = m.find(':', a + 1);
            row.push_back(m.substr(0, a));
            row.push_back(m.substr(a + 1, b - a - 1));
            row.push_back(m.substr(b + 1));
        }
        rows.push_back(row);
    }
    return Tab(cols, rows);
}

// One online player: pool index g_Player owns g_List; its pay takes item-box money while g_PayOk.
std::unique_ptr<SPlayerItemList> g_List;
// These stay at namespace scope because the lambdas in Owners capture nothing. While g_Player is
// -1 no player slot has been allocated; SetUp sets it for each test.
i32 g_Player = -1;
bool g_PayOk = true;

// The answers the item code gets about its owner. Level 1 is what keeps the sword out of the batch
// row that requires level 50, and the configuration gives 48 item-box and 36 store places, with -1
// for any other key.
SItemOwnerOps Owners() {
    SItemOwnerOps ops;
    // g_List is read at the time of the call, so the ops can be installed before the list exists,
    // and they return null for a foreign index or once TearDown has reset the list.
    ops.itemList = [](i32 p) -> SPlayerItemList* { return p == g_Player ? g_List.get() : nullptr; };
    ops.name = [](i32) { return "Smith"; };
    ops.account = [](i32) { return "acc1"; };
    ops.setDirty = [](i32, u32) {};
    ops.cfg = [](i32 key) { return key == SILC_BOX_INITSIZE ? 48 : key == SILC_STORE_INITSIZE ? 36 : -1; };
    ops.level = [](i32) { return 1; };
    // With g_PayOk false the && stops before Pay, so a refused payment leaves the money untouched.
    // Tests use this to look at what a request does when its last condition fails.
    ops.pay = [](i32, i32 amount, i32) { return g_PayOk && g_List->Pay(amount) ? 1u : 0u; };
    return ops;
}

// Fixture that loads the sample settings together with extra tables, then sets up an item pool,
// one player slot and that player's item list. Tests either build unattached items with Make, or
// put them into the player's box with Give when the list must find them.
class Crafting : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the run is entered before relative settings paths are written, and
        // the extra tables must be on disk before Load reads the configurations registered below.
        ASSERT_NO_FATAL_FAILURE(m_run.Enter());
        WriteExtraTables();
        ASSERT_NO_FATAL_FAILURE(m_run.OpenCfg());
        for (const char* name : {"ItemCfg", "ItemCompund", "CompoundFlag", "ItemInlay", "InlayEffect", "enhance_base",
                                 "enhance_weight", "enhance_rule"})
            ASSERT_EQ(SRegWorldItemCfg(g_CfgMgr, name), 1) << name;
        ASSERT_EQ(SGlobalReqItemTemplates(g_CfgMgr), 1);
        ASSERT_EQ(SGlobalRegCompoundShopCfg(g_CfgMgr), 1);
        ASSERT_EQ(SGlobalRegCompoundRandomCfg(g_CfgMgr), 1);
        ASSERT_EQ(SGlobalRegUpgradeMainMgr(g_CfgMgr), 1);
        ASSERT_EQ(SGlobalRegItemInlayEffectCfg(g_CfgMgr), 1);
        ASSERT_NO_FATAL_FAILURE(m_run.Load());
        // The pool is small on purpose of the tests' needs: 64 items are enough for any one of
        // them, yet AFailedStoneCopyTakesNothing can fill it quickly to make a creation fail.
        ASSERT_TRUE(g_Items.alloc.Create(static_cast<i32>(sizeof(SItem)), kPool));
        g_Items.blocks = kPool;
        // One valid player slot for the owner.
        ASSERT_TRUE(g_Players.alloc.Create(64, 4));
        g_Player = g_Players.alloc.AllocIdx();
        g_Players.blocks = g_Player + 1;
        const struct {
            i32 index;
            u32 id;
        } head{g_Player, 1001};
        // The slot's first eight bytes are written directly as the pool index and the id 1001,
        // which gives the owner an identity without building a whole player object.
        std::memcpy(SPlayerPoolObject(g_Player), &head, sizeof head);
        SSetItemOwnerOps(Owners());
        g_List = std::make_unique<SPlayerItemList>();
        g_List->Init(g_Player);
        g_List->SetLoaded(1);
        g_PayOk = true;
        // A fixed seed makes the random rolls repeatable, which the tests expecting exact lowest
        // and highest rolls depend on.
        SSetProcessRandSeed(12345);
    }
    void TearDown() override {
        // The list goes first, then the items made outside it, and the pools are cleared last,
        // because destroying an item still needs its pool. Items from Give are not in m_made, so
        // they are not destroyed a second time here.
        g_List.reset();
        for (i32 i : m_made) SItemMgr::DestoryItem(i);
        SSetItemOwnerOps(SItemOwnerOps());
        g_Players.alloc.Clear();
        g_Players.blocks = 0;
        g_Items.alloc.Clear();
        g_Items.blocks = 0;
        m_run.Close();
    }
    // Tables beside the sample's: gems of levels 2..4, a default base percentage of 30, shops 1, 2 and 4 (no 3), random tables 1 and
    // 3, rules of priorities 5, 1 and 3 after the sample's rule, and batch rows with a level requirement.
    void WriteExtraTables() {
        // The ids are passed in ascending detail because the copies are appended in this order and
        // the detail has to equal the row number: the level 2 stone lands in row 2, and so on.
        CopyRows("settings/item/stones.txt", "Ruby Chip", {Stone(2), Stone(3), Stone(4)});
        CopyRows("settings/item/material.txt", "Iron Ore", {kUninlayRune, kUnbindStone, kInheritRune});
        // Two stones for colour 0 is what lets the unbinding test start with three and end with
        // one.
        ASSERT_EQ(system("sed -i 's/^item_unbind_stone_color0=.*/item_unbind_stone_color0=2/' settings/item/itemcfg.ini"),
                  0);
        // The value 30 fixes the bounds of the roll test: a random roll gives 31 to 100, and the
        // non-random form gives 30 itself.
        ASSERT_EQ(system("sed -i 's/^item_random_base_p_def=.*/item_random_base_p_def=30/' settings/item/itemcfg.ini"),
                  0);
        // Together with the sample's rule these become rules 2, 3 and 4 of the table. Rule 4 is
        // the one with type 4 and source "0|16", which the hot update test looks up later.
        ASSERT_TRUE(orvtest::WriteFile(
            "settings/item/compound.txt",
            RuleTable({{"0", "1", "", "1,1,0,0", "2|1|8|0|2:100:1"},
                       {"0", "5", "", "1,1,0,0", "2|1|8|0|1:0:1"},
                       {"0", "1", "", "1,1,0,0", "2|1|8|0|1:0:1"},
                       {"4", "3", "0|16", "", "2|1|8|0|1:0:1"}})));
        const std::vector<std::string> shop = {"compound_shop_attr_rule_id", "compound_shop_attr_cost",
                                               "compound_shop_attr_fatigue", "compound_shop_attr_tag",
                                               "compound_shop_attr_rule_cost_rule"};
        // Rows are deliberately not in priority order: rules 2, 3 and 4 have priorities 5, 1 and
        // 3. Cost, fatigue, tag and cost rule differ from row to row, so a lookup that picks the
        // wrong row shows up.
        ASSERT_TRUE(orvtest::WriteFile("settings/item/compound/2.txt",
                                       Tab(shop, {{"2", "10", "1", "a", "0"}, {"3", "20", "2", "b", "1"},
                                                  {"4", "30", "3", "c", "2"}})));
        // This file is present and well formed, so the only reason for shop 4 to be absent after
        // loading is the gap at number 3.
        ASSERT_TRUE(orvtest::WriteFile("settings/item/compound/4.txt", Tab(shop, {{"1", "1", "1", "x", "0"}})));
        ASSERT_TRUE(orvtest::WriteFile("settings/item/compound/info.txt",
                                       Tab({"compound_shopid", "compound_shopname", "compound_shop_type",
                                            "compound_shop_desc"},
                                           {{"1", "Bench", "1", ""}, {"2", "Forge", "2", ""}})));
        const std::vector<std::string> rnd = {"compound_random_id", "compound_random_item",
                                              "compound_random_item_count", "compound_random_item_area"};
        // The area column holds the start of a row's range, and the next row's start closes it: 0
        // to 49 is row 0 and 50 to 99 is row 1. The last row, with no item, serves to close the
        // range at 100.
        ASSERT_TRUE(orvtest::WriteFile("settings/item/compound/random1.txt",
                                       Tab(rnd, {{"1", "1,1,0,0", "2", "0"}, {"2", "2,1,8,0", "3", "50"},
                                                 {"3", "", "0", "100"}})));
        ASSERT_TRUE(orvtest::WriteFile("settings/item/compound/random3.txt", Tab(rnd, {{"1", "1,1,0,0", "1", "0"}})));
        std::vector<std::string> batch = {"item_random_batch_id", "item_random_batch_itemlvreq",
                                          "item_random_batch_vachoice_type", "item_random_batch_vachoice_param",
                                          "item_random_batch_prob_min", "item_random_batch_prob_max"};
        // Rows 2 and 3 overlap from 5000 to 8000. A roll there must fall through row 2, whose
        // level requirement is 50, and still find row 3.
        ASSERT_TRUE(orvtest::WriteFile("settings/item/randombatch/val_atker.txt",
                                       Tab(batch, {{"1", "-1", "0", "0", "0", "5000"},
                                                   {"2", "50", "0", "0", "5000", "8000"},
                                                   {"3", "-1", "0", "0", "5000", "10000"}})));
    }
    // Appends copies of the named row with the given detail (its row number), particular and level.
    static void CopyRows(const std::string& file, const std::string& name, const std::vector<SItemTemplateId>& ids) {
        // The copy keeps all cells of the source row except columns 2, 3 and 4, which take the new
        // detail, particular and level. The search text must be the start of its row, because
        // copying begins where it is found.
        std::string text = orvtest::ReadFile(file);
        const size_t at = text.find(name);
        ASSERT_NE(at, std::string::npos);
        // If the row is the last one and has no line end, find gives npos and the length becomes
        // huge; substr then cuts it at the end of the text, so the row is still whole.
        const std::string row = text.substr(at, text.find("\r\n", at) - at);
        // Without a closing CRLF the first appended row would run on from the last existing one
        // and both would be misread.
        if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
        for (const SItemTemplateId& id : ids) {
            std::vector<std::string> cells;
            // Empty cells are kept as empty strings, so the column positions used below stay
            // correct. The last cell is the one with no tab after it, and the loop ends there.
            for (size_t from = 0, tab;; from = tab + 1) {
                tab = row.find('\t', from);
                cells.push_back(row.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
                if (tab == std::string::npos) break;
            }
            cells[2] = std::to_string(id.detailType);
            cells[3] = std::to_string(id.particular);
            cells[4] = std::to_string(id.level);
            std::string line;
            for (size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
            text += line + "\r\n";
        }
        ASSERT_TRUE(orvtest::WriteFile(file, text));
    }
    // For items that stay outside the player's list. The index is recorded so that TearDown
    // destroys the item; a negative result means creation failed and nothing is recorded.
    i32 Make(const SItemTemplateId& id, i32 count = 1) {
        const i32 idx = SItemMgr::CreateItem(id, count, 0);
        if (idx >= 0) m_made.push_back(idx);
        return idx;
    }
    // A new item in the player's item box; its pool index.
    i32 Give(const SItemTemplateId& id, i32 count = 1) {
        // The index comes from the feedback and not from CreateItem, so the caller follows the
        // item that Add reports. A failed creation or a refused Add both give -1.
        const i32 idx = SItemMgr::CreateItem(id, count, 0);
        SItemAddFeedback fb;
        if (idx < 0 || !g_List->Add(idx, 1, &fb)) return -1;
        return fb.index;
    }
    SItem* It(i32 idx) { return SGetItemByIndex(idx); }

    static constexpr i32 kPool = 64;
    itemtest::SampleSettingsRun m_run;
    std::vector<i32> m_made;
};

// Covers the text form of an item description and its comparison with a real item. The fields run
// genre, detail, particular, level, count, upgrade and onwards; -1 means any value, and fields
// left off the end, such as the level in "6|-1|3", read as -1.
TEST_F(Crafting, DescriptionsParseAndMatchFieldByField) {
    SCompoundItemDesc d;
    ASSERT_EQ(SItemCompoundRuleHelper::ParseTargetItemDesc("1|2|-1|-1|3|-1|-1|-1|-1", d), 1u);
    EXPECT_EQ(d.genre, 1);
    EXPECT_EQ(d.detail, 2);
    EXPECT_EQ(d.particular, -1);
    EXPECT_EQ(d.count, 3);
    EXPECT_EQ(d.upgrade, -1);
    ASSERT_EQ(SItemCompoundRuleHelper::ParseTargetItemDesc("6|-1|3", d), 1u);
    EXPECT_EQ(d.genre, 6);
    EXPECT_EQ(d.particular, 3);
    EXPECT_EQ(d.level, -1);
    // Refused texts are the empty one, an empty first field, a non-number, and one whose fields
    // are all -1, which would describe nothing. The preset genre 9 shows that a refused parse
    // leaves the caller's description alone.
    for (const char* bad : {"", "|6", "x1", "-1|-1"}) {
        SCompoundItemDesc keep;
        keep.genre = 9;
        EXPECT_EQ(SItemCompoundRuleHelper::ParseTargetItemDesc(bad, keep), 0u) << bad;
        EXPECT_EQ(keep.genre, 9) << bad;
    }
    EXPECT_EQ(SItemCompoundRuleHelper::ParseTargetItemDesc(nullptr, d), 0u);
    // Parsing and validity are separate questions: nine zeros parse well, yet the result does not
    // count as a valid description.
    ASSERT_EQ(SItemCompoundRuleHelper::ParseTargetItemDesc("0|0|0|0|0|0|0|0|0", d), 1u);
    EXPECT_EQ(SItemCompoundRuleHelper::ItemDescIsValid(d), 0u);

    // Any particular and level; the count only when asked.
    const i32 ore = Make(kOre, 4);
    // The count is compared for equality, not as a minimum: four ores fail a description of 3 when
    // the last argument is 1, pass when it is 0, and pass with 1 once the stack is cut to 3.
    ASSERT_EQ(SItemCompoundRuleHelper::ParseTargetItemDesc("2|1|-1|-1|3|-1|-1|-1|-1", d), 1u);
    EXPECT_EQ(SItemCompoundRuleHelper::MatchDesc(ore, d, 0), 1u);
    EXPECT_EQ(SItemCompoundRuleHelper::MatchDesc(ore, d, 1), 0u);
    It(ore)->ChgItemCount(3);
    EXPECT_EQ(SItemCompoundRuleHelper::MatchDesc(ore, d, 1), 1u);
    struct {
        // The ore is 2|1|8|0. The first case shows that a missing count accepts any stack size
        // even when the count is checked; the last two set only trailing fields, where a 1 in the
        // eighth refuses the ore and zeros accept it.
        const char* text;
        u32 match;
    } cases[] = {{"2|1|8|0", 1}, {"2|1|8|1", 0}, {"2|2", 0}, {"-1|-1|-1|-1|-1|-1|-1|1", 0}, {"-1|-1|-1|-1|-1|-1|-1|0|0", 1}};
    for (const auto& c : cases) {
        ASSERT_EQ(SItemCompoundRuleHelper::ParseTargetItemDesc(c.text, d), 1u) << c.text;
        EXPECT_EQ(SItemCompoundRuleHelper::MatchDesc(ore, d, 1), c.match) << c.text;
    }
    EXPECT_EQ(SItemCompoundRuleHelper::MatchDesc(-1, d, 0), 0u);
}

TEST_F(Crafting, RuleTableBuildsMaterialsAndTypesAndRefusesABadSource) {
    // The creator gives an instance apart from the loaded configuration, so the test can feed it
    // text directly without disturbing the other tables. It has to be released at the end.
    ILogicCfg* cfg = SItemCompoundRule::m_Creator.Create();
    auto* t = static_cast<SItemCompoundRule*>(cfg);
    ASSERT_EQ(t->ReloadFromText(RuleTable({{"0", "1", "6|1", "1,1,0,0", "2|1:10:1", "x:20:0", "6|1:30:2"},
                                           {"4", "1", "", "", "::", "2|1|8:5:1"},
                                           {"0", "1", "", "2,1,8,0"}})
                                    .c_str()),
              1u);
    const SItemCompoundRuleQueryer r1(t, 1);
    ASSERT_TRUE(r1.IsValid());
    ASSERT_NE(r1.GetSrcFilter(), nullptr);
    EXPECT_EQ(r1.GetSrcFilter()->genre, 6);
    // The unparsable second material is skipped; the third takes its place with its own values.
    EXPECT_EQ(r1.GetMaterialFilterNum(), 2);
    ASSERT_NE(r1.GetMaterialFilter(1), nullptr);
    EXPECT_EQ(r1.GetMaterialFilter(1)->genre, 6);
    EXPECT_EQ(r1.GetMaterialCfgVal(1), 30);
    EXPECT_EQ(r1.GetMaterialConditionType(1), 2);
    EXPECT_EQ(r1.GetMaterialFilter(2), nullptr);
    EXPECT_EQ(r1.GetResultItem(), (SItemTemplateId{1, 1, 0, 0}));
    const SItemCompoundRuleQueryer r2(t, 2);
    EXPECT_EQ(r2.GetSrcFilter(), nullptr);
    // The leading "::" of the second rule takes no place, so its only real material, with value 5,
    // answers at index 0.
    EXPECT_EQ(r2.GetMaterialFilterNum(), 1);
    EXPECT_EQ(r2.GetMaterialCfgVal(0), 5);
    // Rule ids are the table's row numbers and start at 1, so with three rows both 0 and 4 are out
    // of range.
    EXPECT_FALSE(SItemCompoundRuleQueryer(t, 0).IsValid());
    EXPECT_FALSE(SItemCompoundRuleQueryer(t, 4).IsValid());
    ASSERT_NE(t->FindRule(0), nullptr);
    // FindRule groups row numbers by type in table order: rows 1 and 3 have type 0 and row 2 has
    // type 4. A type with no rows gives null, not an empty list.
    EXPECT_EQ(*t->FindRule(0), (std::vector<i32>{1, 3}));
    EXPECT_EQ(*t->FindRule(4), std::vector<i32>{2});
    EXPECT_EQ(t->FindRule(7), nullptr);
    cfg->Release();

    cfg = SItemCompoundRule::m_Creator.Create();
    // An empty source, as in the first row, means no source filter and is accepted. A source that
    // is present but unparsable, such as "|2", refuses the whole table, whereas a bad material is
    // merely skipped.
    EXPECT_EQ(static_cast<SItemCompoundRule*>(cfg)->ReloadFromText(
                  RuleTable({{"0", "1", "", ""}, {"0", "1", "|2", "", "2|1:1:1"}}).c_str()),
              0u);
    cfg->Release();
}

TEST_F(Crafting, HotUpdateWithABadSourceKeepsTheLoadedRules) {
    ASSERT_TRUE(SItemCompoundRuleQueryer(4).IsValid());
    // The replacement has one row only, so if it were taken over in spite of its source "oops",
    // rule 4 would no longer exist and the checks at the end would fail.
    ASSERT_TRUE(orvtest::WriteFile("settings/item/compound.txt", RuleTable({{"0", "1", "oops", ""}})));
    ILogicCfgUpdater* up = g_CfgMgr->AquireCfgUpdater(0);
    ASSERT_NE(up, nullptr);
    ASSERT_EQ(up->BeginUpdate({"ItemCompund"}), 1u);
    // The update runs in the background, so the test polls it with 1 ms sleeps, at most 20000
    // times, to fail and not hang if it never finishes. The task status is read before EndUpdate
    // closes the update.
    for (i32 i = 0; i < 20000 && up->IsUpdating(); ++i) SThreadSleep(1);
    EXPECT_EQ(up->IsUpdating(), 0u);
    EXPECT_EQ(up->GetTaskStatus("ItemCompund"), SCUTS_FAILED);
    up->EndUpdate();
    up->Release();
    const SItemCompoundRuleQueryer kept(4);
    ASSERT_TRUE(kept.IsValid());
    EXPECT_EQ(kept.Int(SICR_TYPE), 4);
    ASSERT_NE(kept.GetSrcFilter(), nullptr);
    EXPECT_EQ(kept.GetSrcFilter()->detail, 16);
}

TEST_F(Crafting, ShopsStopAtTheFirstMissingNumberAndListRulesByPriority) {
    SCompoundShopCfgMgr* shops = SGetCompoundShopMgr();
    ASSERT_NE(shops, nullptr);
    EXPECT_NE(shops->GetShop(1), nullptr);
    EXPECT_NE(shops->GetShop(2), nullptr);
    EXPECT_EQ(shops->GetShop(4), nullptr);  // 3 is missing
    EXPECT_EQ(shops->IsValidShop(2), 1u);
    EXPECT_EQ(shops->IsValidShop(4), 0u);
    EXPECT_EQ(shops->IsValidShop(0), 0u);
    EXPECT_FALSE(shops->GetShopInfo(3).IsValid());
    EXPECT_STREQ(shops->GetShopInfo(2).GetStr(SCSI_SHOPNAME), "Forge");
    // Rules 2, 3, 4 of priorities 5, 1, 3.
    ASSERT_EQ(shops->GetShopRuleNum(2), 3);
    // Maps a position in priority order to a row of the shop table, lowest priority value first:
    // priority 1 is rule 3 in row 1, priority 3 is rule 4 in row 2, and priority 5 is rule 2 in
    // row 0. Past the end it gives -1.
    EXPECT_EQ(shops->GetShopRuleIdxByIdx(2, 0), 1);
    EXPECT_EQ(shops->GetShopRuleIdxByIdx(2, 1), 2);
    EXPECT_EQ(shops->GetShopRuleIdxByIdx(2, 2), 0);
    EXPECT_EQ(shops->GetShopRuleIdxByIdx(2, 3), -1);
    // From here the second argument is a row of the shop table, not a position in priority order.
    // Row 2 holds rule 4, while position 2 would lead to row 0 and rule 2, so the two kinds of
    // index must not be mixed.
    EXPECT_EQ(shops->GetShopRuleByIdx(2, 2), 4u);
    EXPECT_EQ(shops->GetShopRuleCostByIdx(2, 1), 20);
    EXPECT_EQ(shops->GetShopRuleFatigueByIdx(2, 2), 3);
    EXPECT_STREQ(shops->GetShopRuleTagByIdx(2, 0), "a");
    EXPECT_EQ(shops->GetShopMoneyCostRule(2, 2), 2);
    // Failed lookups differ by getter: rule, cost and count give 0 and the tag an empty string,
    // but the cost rule gives -1, because 0 is a real value there, as in row 0.
    EXPECT_EQ(shops->GetShopRuleByIdx(2, 3), 0u);
    EXPECT_EQ(shops->GetShopRuleCostByIdx(5, 0), 0);
    EXPECT_STREQ(shops->GetShopRuleTagByIdx(2, 9), "");
    EXPECT_EQ(shops->GetShopMoneyCostRule(101, 0), -1);
    EXPECT_EQ(shops->GetShopRuleNum(101), 0);

    // Random tables 1 and 3 exist; rows by area.
    const SCompoundRandomTabMgr* rnd = SGetCompoundRandomMgr();
    ASSERT_NE(rnd, nullptr);
    // Unlike the shops, random tables do not stop at a gap: number 2 is missing and number 3 is
    // still loaded.
    EXPECT_EQ(rnd->IsValidRandom(1), 1u);
    EXPECT_EQ(rnd->IsValidRandom(2), 0u);
    EXPECT_EQ(rnd->IsValidRandom(3), 1u);
    EXPECT_EQ(rnd->GetRandomItemNum(1), 3);
    EXPECT_STREQ(rnd->GetRandomItemByIdx(1, 1), "2,1,8,0");
    EXPECT_EQ(rnd->GetRandomItemByIdx(2, 0), nullptr);
    EXPECT_EQ(rnd->GetRandomItemCountByIdx(1, 1), 3);
    EXPECT_EQ(rnd->GetRandomItemValByIdx(1, 2), 100);
    EXPECT_EQ(rnd->GetRandomItemValByIdx(1, 3), 0);
    const SCompoundItemRandomCfg* t = rnd->GetCfg(1);
    // Pairs of a rolled value and the expected row. 50 already belongs to row 1, and 100 belongs
    // to none, since the last row only closes the range before it.
    for (const auto& c : {std::pair<i32, i32>{0, 0}, {30, 0}, {50, 1}, {70, 1}, {100, -1}, {-1, -1}})
        EXPECT_EQ(t->FindRow(c.first), c.second) << c.first;
    EXPECT_EQ(rnd->GetCfg(3)->FindRow(0), -1);  // one row: its range closes at 0
}

TEST_F(Crafting, InlayTablesKeyByTextAndPackStones) {
    const std::vector<std::string> arr = {
        "item_inlay_ar_id",          "item_inlay_ar_group_id_0",  "item_inlay_ar_group_id_1",
        "item_inlay_ar_group_id_2",  "item_inlay_ar_group_id_3",  "item_inlay_ar_group_id_4",
        "item_inlay_ar_group_id_5",  "item_inlay_ar_filter_id_0", "item_inlay_ar_filter_id_1"};
    ILogicCfg* a = SItemInlayArrange::m_Creator.Create();
    ASSERT_EQ(static_cast<SItemInlayArrange*>(a)->ReloadFromText(
                  Tab(arr, {{"1", "1", "23", "0", "0", "0", "0", "0|16", "x"},
                            {"2", "12", "3", "0", "0", "0", "0", "6|1", ""},
                            {"3", "4", "0", "0", "0", "0", "0", "", ""}})
                      .c_str()),
              1u);
    // The key is the six group cells joined as text. "1" and "23" with four zeros, and "12" and
    // "3" with four zeros, both become "1230000", so the first two rows collide; the third row's
    // key is "400000".
    const SItemInlayArrangeQueryer same(static_cast<SItemInlayArrange*>(a), "1230000");
    ASSERT_TRUE(same.IsValid());
    EXPECT_EQ(same.GetInt(0), 2u);  // the later row wins
    EXPECT_EQ(same.GetTargetFilter(0)->genre, 6);
    // An empty filter cell still has a description to return, but one that is not valid, so
    // callers need the validity check as well as the null check, which covers an index out of
    // range.
    EXPECT_EQ(SItemCompoundRuleHelper::ItemDescIsValid(*same.GetTargetFilter(1)), 0u);
    EXPECT_EQ(same.GetTargetFilter(3), nullptr);
    EXPECT_TRUE(SItemInlayArrangeQueryer(static_cast<SItemInlayArrange*>(a), "400000").IsValid());
    EXPECT_FALSE(SItemInlayArrangeQueryer(static_cast<SItemInlayArrange*>(a), "500000").IsValid());
    EXPECT_FALSE(SItemInlayArrangeQueryer(static_cast<SItemInlayArrange*>(a), nullptr).IsValid());
    a->Release();

    std::vector<std::string> eff = {"item_inlayeffect_rule_id"};
    for (int i = 0; i < 6; ++i) eff.push_back("item_inlayeffect_rule_stone" + std::to_string(i));
    for (int i = 0; i < 5; ++i) eff.push_back("item_inlayeffect_rule_status_id_" + std::to_string(i));
    ILogicCfg* e = SItemInlayEffectArrange::m_Creator.Create();
    ASSERT_EQ(static_cast<SItemInlayEffectArrange*>(e)->ReloadFromText(
                  Tab(eff, {{"1", "6|1", "", "6|2", "x", "", "", "7", "0", "9", "-1", "0"}}).c_str()),
              1u);
    const SItemInlayEffectArrangeQueryer q(static_cast<SItemInlayEffectArrange*>(e), 1);
    ASSERT_TRUE(q.IsValid());
    // Of the six stone cells only "6|1" and "6|2" parse. They are packed together, so the stone
    // from the third cell answers at index 1.
    EXPECT_EQ(q.GetStoneFilterNum(), 2);
    EXPECT_EQ(q.GetStoneFilter(1)->detail, 2);
    // Statuses are counted but not packed: 7 and 9 make the number 2, while the ids keep their
    // columns, with 9 at index 2. The number is therefore not a limit for the index; a loop up to
    // it would miss the 9.
    EXPECT_EQ(q.GetInlayStatusNum(), 2);
    EXPECT_EQ(q.GetInlayStatusID(0), 7);
    EXPECT_EQ(q.GetInlayStatusID(1), 0);
    EXPECT_EQ(q.GetInlayStatusID(2), 9);
    EXPECT_EQ(q.GetInlayStatusID(5), 0);
    EXPECT_FALSE(SItemInlayEffectArrangeQueryer(static_cast<SItemInlayEffectArrange*>(e), 2).IsValid());
    e->Release();
}

TEST_F(Crafting, EnhancementTablesAnswerByLevelAndValueType) {
    const SItemUpgradeRuleCfg* rule = SGetItemUpgradeRuleCfg();
    const SItemUpgradeLvWeightCfg* weight = SGetItemUpgradeLvWeightCfg();
    ASSERT_NE(rule, nullptr);
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(rule->IsValidLv(5), 1u);
    EXPECT_EQ(rule->GetMinUpgradeVal(3), 6);
    EXPECT_EQ(rule->GetMaxUpgradeVal(5), 13);
    EXPECT_EQ(rule->GetMaxUpgradeVal(6), -1);
    EXPECT_EQ(rule->GetNeedLv(0), -1);
    EXPECT_EQ(weight->GetLvWeight(5), 5);
    // Levels without a row, on either side of the table, answer with the largest i32 and not with
    // 0 or -1, so a caller must test for it before multiplying by the weight.
    EXPECT_EQ(weight->GetLvWeight(6), 2147483647);
    EXPECT_EQ(weight->GetLvWeight(0), 2147483647);
    EXPECT_EQ(SGetItemUpgradeCostBaseCfg()->GetBaseCost(16, 2), 140);
    ASSERT_NE(SGetUpgradeMainMgr(4), nullptr);
    EXPECT_EQ(SGetUpgradeMainMgr(4)->GetDelta(16, 0), 0);

    ILogicCfg* cfg = SItemUpgradeCostBaseCfg::m_Creator.Create();
    auto* base = static_cast<SItemUpgradeCostBaseCfg*>(cfg);
    std::vector<std::string> cols = {"enhance_valtype_id"};
    for (int q = 0; q < 6; ++q) cols.push_back("enhance_quality_" + std::to_string(q) + "_base");
    ASSERT_EQ(base->ReloadFromText(Tab(cols, {{"3", "1", "1", "1", "1", "1", "1"},
                                              {"30", "5", "5", "5", "5", "5", "5"},
                                              {"-1", "6", "6", "6", "6", "6", "6"},
                                              {"3", "2", "4", "6", "8", "10", "12"}})
                                          .c_str()),
              1u);
    // Type 3 appears twice and quality 5 of the later row gives 12. A missing type or quality
    // answers -1, but types 30 and -1 answer 0 even though the table has rows for them.
    EXPECT_EQ(base->GetBaseCost(3, 5), 12);  // the later row of type 3
    EXPECT_EQ(base->GetBaseCost(4, 0), -1);  // no row
    EXPECT_EQ(base->GetBaseCost(3, 6), -1);
    EXPECT_EQ(base->GetBaseCost(30, 0), 0);
    EXPECT_EQ(base->GetBaseCost(-1, 0), 0);
    cfg->Release();
}

TEST_F(Crafting, RollsOfBasePercentagesAndBatchIds) {
    SItem* sword = It(Make(kSword));
    ASSERT_NE(sword, nullptr);
    i32 lo = 1000, hi = -1;
    // A thousand rolls over the 70 values from 31 to 100 make it nearly certain that both ends
    // occur, and the fixed seed keeps the result the same on each run.
    for (i32 i = 0; i < 1000; ++i) {
        sword->RandomBaseAttr(0, 0);
        lo = std::min(lo, sword->GetBaseRandP());
        hi = std::max(hi, sword->GetBaseRandP());
    }
    EXPECT_EQ(lo, 31);
    EXPECT_EQ(hi, 100);
    sword->RandomBaseAttr(1, 0);
    EXPECT_EQ(sword->GetBaseRandP(), 30);

    // The sword's first random attribute is 40; f is the colour's generation factor (100 + 10 x colour).
    struct {
        // The value is 40 x f x p / 10000, rounded down. Colour 3 with 31 percent gives 40 x 130 x
        // 31 / 10000 = 16.12, so 16; applying the percentage first and cutting 12.4 to 12 would
        // end at 15, so the order of the divisions matters.
        i32 colour, p, value;
    } cases[] = {{0, 60, 24}, {5, 100, 60}, {2, 77, 36}, {1, 0, 0}, {3, 31, 16}};
    for (const auto& c : cases) {
        sword->SetColor(c.colour);
        sword->ChgBaseRandP(c.p);
        EXPECT_EQ(sword->GetRandomAttrVal(0), c.value) << c.colour << " " << c.p;
        EXPECT_EQ(sword->GetBaseRandP(), c.p);
    }

    // Rows 0..5000 and 5000..10000 are free; the row of level 50 in between is skipped by a level-1 sword.
    bool low = false, high = false;
    // Forty spread seeds. For each one the number is drawn once by the test, then the seed is set
    // again so that SelRandomBatchId draws the same number; this holds as long as its first draw
    // is SLogicRand(10000).
    for (u32 seed = 1; seed < 4000000; seed += 100003) {
        SSetProcessRandSeed(seed);
        const u32 r = SLogicRand(10000);
        SSetProcessRandSeed(seed);
        const u32 id = sword->SelRandomBatchId();
        EXPECT_EQ(id, r < 5000 ? 1u : 3u) << r;
        (r < 5000 ? low : high) = true;
    }
    // Guards the loop itself: if the seeds gave numbers from one half only, the other row would
    // never have been tested.
    EXPECT_TRUE(low && high);
}

TEST_F(Crafting, UpgradeLevelsFollowTheEnhanceTables) {
    SItem* sword = It(Make(kSword));
    ASSERT_NE(sword, nullptr);
    // Colour 2 selects the quality column used in the costs below, the one where GetBaseCost(16,
    // 2) is 140.
    sword->SetColor(2);
    EXPECT_EQ(sword->GetMaxUpgradeLv(), 5);  // level 6 has no rule
    for (i32 lv = 1; lv <= 5; ++lv) {
        i32 lo = 1000, hi = -1;
        // Rolling the same level again replaces its percentage, so 60 rolls can sample the four
        // values from 2 x lv to 2 x lv + 3. For level 3 that is 6 to 9. The last roll stays and
        // enters the sum below.
        for (i32 n = 0; n < 60; ++n) {
            sword->UpgradeLvAttrP(lv);
            lo = std::min(lo, sword->GetUpgradeLvAttrP(lv));
            hi = std::max(hi, sword->GetUpgradeLvAttrP(lv));
        }
        EXPECT_EQ(lo, 2 * lv) << lv;
        EXPECT_EQ(hi, 2 * lv + 3) << lv;
        EXPECT_EQ(sword->GetUpgrade(), lv);
    }
    i32 sum = 0;
    for (i32 lv = 1; lv <= 5; ++lv) sum += sword->GetUpgradeLvAttrP(lv);
    EXPECT_EQ(sword->GetAttr(SISA_TOTAL_UPGRADE_P), sum);
    EXPECT_EQ(sword->GetMaxTotalUpgradeLvAttrP(), 5 + 7 + 9 + 11 + 13);
    EXPECT_EQ(sword->GetUpgradeCost(), 0);  // no weight for level 6
    EXPECT_EQ(sword->ChkUpgradeNeelLv(), 1u);
    sword->ChgUpgrade(2);
    // The cost is for the next level: at level 2 it is the base 140 times the weight 3 of level 3.
    // At level 5 the next level has no weight, hence the 0 above.
    EXPECT_EQ(sword->GetUpgradeCost(), 140 * 3);
    // Levels 2 and 1 at item_degrade_p 50; below level 1 there is no weight.
    EXPECT_EQ(sword->GetDegradeGain(5), 140 * 2 * 50 / 100 + 140 * 1 * 50 / 100);
    EXPECT_EQ(sword->GetDegradeGain(0), 0);
    EXPECT_EQ(sword->CanbeUpgrade(), 1u);

    // Inheriting level 5 (a loss of 1) onto a fresh sword: levels 1-4 move, the source is cleared.
    sword->ChgUpgrade(5);
    SItem* fresh = It(Make(kSword));
    ASSERT_NE(fresh, nullptr);
    // Neither a missing target nor a target that is not equipment is accepted, and the sword must
    // still have its levels for the real transfer that follows.
    EXPECT_EQ(sword->Inherit(-1), compound_error_failed);
    EXPECT_EQ(sword->Inherit(Make(kOre)), compound_error_failed);
    // The percentages are copied first because a successful Inherit clears them on the source,
    // leaving nothing to compare the target with.
    i32 source[6] = {};
    for (i32 lv = 1; lv <= 5; ++lv) source[lv] = sword->GetUpgradeLvAttrP(lv);
    ASSERT_EQ(sword->Inherit(fresh->GetPoolIndex()), compound_error_no);
    EXPECT_EQ(fresh->GetUpgrade(), 4);
    for (i32 lv = 1; lv <= 4; ++lv) EXPECT_EQ(fresh->GetUpgradeLvAttrP(lv), source[lv]) << lv;
    EXPECT_EQ(fresh->GetUpgradeLvAttrP(5), 0);
    EXPECT_EQ(sword->GetUpgrade(), 0);
    for (i32 lv = 1; lv <= 5; ++lv) EXPECT_EQ(sword->GetUpgradeLvAttrP(lv), 0) << lv;
    EXPECT_EQ(sword->GetAttr(SISA_TOTAL_UPGRADE_P), 0);
    // The target now has levels; a source below item_inherit_min_uplv (3) moves nothing.
    EXPECT_EQ(It(Make(kSword))->Inherit(fresh->GetPoolIndex()), compound_error_failed);
    fresh->ChgUpgrade(2);
    EXPECT_EQ(fresh->Inherit(sword->GetPoolIndex()), compound_error_failed);
}

TEST_F(Crafting, ThreeSlotsTakeThreeStonesAndGiveThemBack) {
    const i32 sword = Give(kSword);
    ASSERT_GE(sword, 0);
    SItem* s = It(sword);
    ASSERT_EQ(s->GetSlots().GetCount(), 3);  // the sword's chances are 100|100|100
    EXPECT_EQ(s->ChkCreateSlot(), item_op_errortype_crtslot_slotlmt);
    EXPECT_EQ(s->CreateSlot(1), compound_error_max_slot_num);
    // Asking for no new slots succeeds even on a sword that is already at its limit of three; only
    // a real addition is refused.
    EXPECT_EQ(s->CreateSlot(0), compound_error_no);
    const i32 ore = Give(kOre, 2);
    EXPECT_EQ(It(ore)->ChkCreateSlot(), item_op_errortype_crtslot_cannotcrt);
    EXPECT_EQ(s->Inlay(ore, -1), compound_error_failed);  // not a gem

    const i32 stack = Give(Stone(1), 2);
    ASSERT_GE(stack, 0);
    // Slot -1 stands for the first free one, so this stone goes to slot 0, and the next call with
    // -1 fills slot 1.
    ASSERT_EQ(s->ChkInlay(-1), 0);
    ASSERT_EQ(s->Inlay(stack, -1), compound_error_no);
    EXPECT_EQ(It(stack)->GetItemCount(), 1);
    ASSERT_NE(s->GetInlayStoneByIdx(0), nullptr);
    // What sits in the slot is a separate item made from one unit of the stack: it has the stack's
    // colour but is bound, and the stack drops from 2 to 1.
    EXPECT_EQ(s->GetInlayStoneByIdx(0)->IsBind(), 1);
    EXPECT_EQ(s->GetInlayStoneByIdx(0)->GetColor(), It(stack)->GetColor());
    EXPECT_EQ(s->ChkInlay(0), item_op_errortype_inlay_havegemstone);
    // A second stone of the same level changes nothing.
    EXPECT_EQ(s->Inlay(stack, -1), compound_error_same_stone_type);
    EXPECT_EQ(It(stack)->GetItemCount(), 1);
    ASSERT_EQ(s->Inlay(Give(Stone(2)), -1), compound_error_no);
    ASSERT_EQ(s->Inlay(Give(Stone(3)), 2), compound_error_no);
    EXPECT_EQ(s->GetSlots().CalcUsdSlotCount(), 3);
    // Level 4 is not in the sword yet, so the refusals that follow come from the lack of a slot
    // and not from the rule against two stones of one level.
    const i32 fourth = Give(Stone(4));
    EXPECT_EQ(s->ChkInlay(-1), item_op_errortype_inlay_nohaveidleslot);
    // Slot 3 does not exist, as valid slots are 0 to 2, and this has its own error, apart from the
    // one for having no idle slot.
    EXPECT_EQ(s->ChkInlay(3), item_op_errortype_gemcommon_noslot);
    EXPECT_EQ(s->Inlay(fourth, -1), compound_error_noenough_slot);
    EXPECT_EQ(It(fourth)->GetItemCount(), 1);

    // Distilling: an empty or missing slot, then the stone of slot 1 back into the box.
    EXPECT_EQ(s->ChkDistilInlay(4), item_op_errortype_gemcommon_noslot);
    EXPECT_EQ(s->DistilInlay(4), compound_error_no_stone);
    // The pool index is read before distilling empties the slot. It then leads to the same item in
    // the box, still bound, which shows that the stone is moved and not made anew.
    const i32 inlaid = s->GetSlots().GetInlay(1);
    ASSERT_EQ(s->DistilInlay(1), compound_error_no);
    EXPECT_TRUE(s->GetSlots().IsEmpty(1));
    EXPECT_EQ(s->ChkDistilInlay(1), item_op_errortype_disinlay_nogemstone);
    SItem* back = It(inlaid);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetLevel(), 2);
    EXPECT_EQ(back->IsBind(), 1);
    EXPECT_NE(g_List->SearchID(back->GetID()), nullptr);
    // With the box full the stone stays in its slot.
    g_List->SetRoomSize(SIR_ITEMBOX, g_List->GetRoomSize(SIR_ITEMBOX, 2));
    EXPECT_EQ(s->DistilInlay(2), compound_error_noenough_boxspace);
    EXPECT_FALSE(s->GetSlots().IsEmpty(2));
}

TEST_F(Crafting, AFailedStoneCopyTakesNothing) {
    const i32 sword = Give(kSword);
    const i32 stack = Give(Stone(1), 5);
    ASSERT_GE(stack, 0);
    // Fill the pool so the copy cannot be made.
    std::vector<i32> fill;
    // Creates potions until the pool refuses. They never enter the box or m_made, so the loop
    // further down has to destroy them.
    for (i32 idx; (idx = SItemMgr::CreateItem(kPotion, 1, 0)) >= 0;) fill.push_back(idx);
    EXPECT_EQ(It(sword)->Inlay(stack, -1), compound_error_failed);
    EXPECT_EQ(It(stack)->GetItemCount(), 5);
    EXPECT_EQ(It(sword)->GetSlots().CalcUsdSlotCount(), 0);
    for (i32 idx : fill) SItemMgr::DestoryItem(idx);
    // The same call now succeeds, which shows that the full pool was the sole reason for the
    // earlier failure and that the failure left the sword and the stack usable.
    EXPECT_EQ(It(sword)->Inlay(stack, -1), compound_error_no);
    EXPECT_EQ(It(stack)->GetItemCount(), 4);
}

TEST_F(Crafting, UpgradeChecksAndDegrade) {
    const i32 sword = Give(kSword);
    ASSERT_GE(sword, 0);
    SItem* s = It(sword);
    const u32 id = s->GetID();
    g_List->SetMoney(1000, 0, 0);
    const SItemTemplateId st = kUpStone;
    // Id 999 belongs to no item in the list. The following checks then reach one refusal after
    // another: no stones held, too few stones offered or held, and at last too little money.
    EXPECT_EQ(g_List->ChkUpgradeExc(999, st.genre, st.detailType, st.particular, st.level, 1),
              item_op_errortype_noequip);
    EXPECT_EQ(g_List->ChkUpgradeExc(id, st.genre, st.detailType, st.particular, st.level, 1),
              item_op_errortype_upgrade_nostone);
    ASSERT_GE(Give(st, 3), 0);
    // The rule of level 1 wants 2 stones: one is too few even with three held; four are more than held.
    EXPECT_EQ(g_List->ChkUpgradeExc(id, st.genre, st.detailType, st.particular, st.level, 1),
              item_op_errortype_upgrade_lessstonecnt);
    EXPECT_EQ(g_List->ChkUpgradeExc(id, st.genre, st.detailType, st.particular, st.level, 4),
              item_op_errortype_upgrade_lessstonecnt);
    // Here 0 means that the check passed, while DoUpgradeExc below returns 0 when nothing was
    // done. The two conventions are opposite, so the results must not be treated alike.
    EXPECT_EQ(g_List->ChkUpgradeExc(id, st.genre, st.detailType, st.particular, st.level, 2), 0);
    g_List->SetMoney(0, 0, 0);
    EXPECT_EQ(g_List->ChkUpgradeExc(id, st.genre, st.detailType, st.particular, st.level, 2),
              item_op_errortype_less_money);
    // Without an avatar nothing is taken.
    g_List->SetMoney(1000, 0, 0);
    EXPECT_EQ(g_List->DoUpgradeExc(id, st.genre, st.detailType, st.particular, st.level, 2), 0u);
    EXPECT_EQ(g_List->CountItemInBox(st.genre, st.detailType, st.particular, st.level), 3);
    EXPECT_EQ(g_List->GetItemboxMoney(), 1000);

    // Degrading more levels than the sword has removes them all for their gain.
    s->ChgUpgrade(3);
    s->SetColor(2);
    // Taken before the request because it depends on the current level: 140 x (3 + 2 + 1) x 50 /
    // 100 = 420. Asking to remove 9 levels must pay the same amount, and it arrives as bound
    // money.
    const i32 gain = s->GetDegradeGain(3);
    ASSERT_GT(gain, 0);
    ASSERT_EQ(g_List->ReqDegrade(id, 9), 1u);
    EXPECT_EQ(s->GetUpgrade(), 0);
    EXPECT_EQ(g_List->GetItemboxBindMoney(), gain);
    EXPECT_EQ(g_List->ReqDegrade(id, 1), 0u);
}

TEST_F(Crafting, UpgradeCoolDownAndRate) {
    // The clock is set by hand so that the remaining times are exact. SRefreshUnixTimeStamp at the
    // end puts the real time back for whatever runs next.
    SSetUnixTimeStamp(1700000000);
    g_List->CDUpgrade(0);
    EXPECT_EQ(g_List->IsUpgradeCDing(), 1u);
    EXPECT_EQ(g_List->GetUpgradeCDLength(), 300u);
    // A further upgrade during a cool-down adds its 300 seconds to the length, giving 600, and the
    // player may still upgrade while the total stays within the limit.
    g_List->CDUpgrade(0);
    EXPECT_EQ(g_List->GetUpgradeCDLength(), 600u);
    EXPECT_EQ(g_List->CDLeftTime(), 600);
    EXPECT_EQ(g_List->IsEnableUpgrade(), 1u);  // at most 3600 s
    SSetUnixTimeStamp(1700000000 + 5);
    EXPECT_EQ(g_List->GetUpgradeCDCost(), 60);  // 595 s at 10 s a unit, rounded up
    g_List->CDUpgrade(1);
    EXPECT_EQ(g_List->GetUpgradeCDLength(), 300u);
    const u32 start = g_List->GetUpgradeCDStart();
    // The argument is the new start time itself, not an amount to go back. Moving it 1000 seconds
    // earlier puts the 300-second cool-down entirely in the past.
    g_List->RolbackUpgradeCD(start - 1000);
    EXPECT_EQ(g_List->GetUpgradeCDStart(), start - 1000);
    // Long past its length: the refresh ends it (rate index 0 of the unset shared block).
    g_List->ChkUpgradeRefresh();
    EXPECT_EQ(g_List->IsUpgradeCDing(), 0u);
    EXPECT_EQ(g_List->GetUpgradeRate(), 100);
    SRefreshUnixTimeStamp();
}

TEST_F(Crafting, InlayDistilUnbindAndInheritAtTheSmith) {
    const i32 sword = Give(kSword);
    ASSERT_GE(sword, 0);
    SItem* s = It(sword);
    const u32 id = s->GetID();
    g_List->SetMoney(1000, 0, 0);
    const i32 gem = Give(Stone(1), 2);
    // In the smith's calls for inlay and distilling 0 means done. A gem is used up and the fee is
    // taken together, and the sword ends up bound.
    ASSERT_EQ(g_List->DoInlay(id, It(gem)->GetID(), -1), 0);
    EXPECT_EQ(It(gem)->GetItemCount(), 1);
    EXPECT_EQ(g_List->GetItemboxMoney(), 1000 - 10);  // 1 x 10 x 0 used slots + 10
    EXPECT_EQ(g_List->DoInlay(id, It(gem)->GetID(), -1), item_op_errortype_inlay_havesamestone);
    EXPECT_EQ(s->IsBind(), 1);

    // Distil without room keeps the rune and the stone.
    const i32 rune = Give(kUninlayRune, 2);
    ASSERT_GE(rune, 0);
    g_List->SetRoomSize(SIR_ITEMBOX, g_List->GetRoomSize(SIR_ITEMBOX, 2));
    EXPECT_EQ(g_List->DoDistilInlay(id, 0, It(rune)->GetID()), item_op_errortype_disinlay_noenough_bagspace);
    EXPECT_EQ(It(rune)->GetItemCount(), 2);
    EXPECT_FALSE(s->GetSlots().IsEmpty(0));
    // Back to the 48 places that Owners gives as the initial size, so the same distilling request
    // can now succeed and use one rune.
    g_List->SetRoomSize(SIR_ITEMBOX, 48);
    EXPECT_EQ(g_List->DoDistilInlay(id, 0, It(rune)->GetID()), 0);
    EXPECT_EQ(It(rune)->GetItemCount(), 1);
    EXPECT_TRUE(s->GetSlots().IsEmpty(0));

    // Unbinding: a refused payment keeps the stones and the binding.
    s->SetColor(0);
    const i32 ub = Give(kUnbindStone, 3);
    ASSERT_GE(ub, 0);
    EXPECT_EQ(g_List->ChkUnBind(id), 0);
    g_PayOk = false;
    // The request returns 0 even though the payment is refused, the same as when it works below.
    // The result does not tell whether the sword was unbound; the stone count and the binding do.
    EXPECT_EQ(g_List->ReqUnBind(id), 0);
    EXPECT_EQ(It(ub)->GetItemCount(), 3);
    EXPECT_EQ(s->IsBind(), 1);
    g_PayOk = true;
    const i32 before = g_List->GetItemboxMoney();
    ASSERT_EQ(g_List->ReqUnBind(id), 0);
    EXPECT_EQ(s->IsBind(), 0);
    EXPECT_EQ(s->GetUnbindCnt(), 1);
    EXPECT_EQ(It(ub)->GetItemCount(), 1);  // two for colour 0 in this fixture
    EXPECT_EQ(g_List->GetItemboxMoney(), before - 20);
    EXPECT_EQ(g_List->ChkUnBind(id), item_op_errortype_unbind_isnotbind);

    // Inheriting level 4 (a loss of 1) onto a fresh sword with a rune.
    const i32 other = Give(kSword);
    ASSERT_GE(other, 0);
    const i32 inh = Give(kInheritRune, 1);
    ASSERT_GE(inh, 0);
    // The id is kept because the rune is used up by the transfer, after which its pool index no
    // longer leads to it; searching the list by id is how its absence is checked.
    const u32 inhId = It(inh)->GetID();
    // The sword is still at level 0 here, below the minimum of 3 for a source, so the check
    // refuses it until the loop below raises it to level 4.
    EXPECT_EQ(g_List->ChkInherit(id, It(other)->GetID(), inhId), item_op_errortype_inherit_srcequip_lesslv);
    for (i32 lv = 1; lv <= 4; ++lv) s->UpgradeLvAttrP(lv);
    g_PayOk = false;
    // As with unbinding, a refused payment still returns 0, so the test looks at the rune and the
    // level, which must both be unchanged.
    EXPECT_EQ(g_List->ReqInherit(id, It(other)->GetID(), inhId), 0);
    EXPECT_NE(g_List->SearchID(inhId), nullptr);
    EXPECT_EQ(s->GetUpgrade(), 4);
    g_PayOk = true;
    ASSERT_EQ(g_List->ReqInherit(id, It(other)->GetID(), inhId), 0);
    EXPECT_EQ(g_List->SearchID(inhId), nullptr);
    EXPECT_EQ(s->GetUpgrade(), 0);
    // Level 4 less the loss of 1 gives 3. The target also becomes bound, and the source is left
    // with no levels.
    EXPECT_EQ(It(other)->GetUpgrade(), 3);
    EXPECT_EQ(It(other)->IsBind(), 1);
}

}  // namespace
