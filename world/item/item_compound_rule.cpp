/*
 * Loads the compound rules, the shops that list them and the random item tables, and answers
 * queries on all three. Each creator declares its columns in a fixed order, since they are read
 * back by number. After loading, the rule table parses its text columns once into one build record
 * per row, and the queryer joins that record with the raw row. Rule ids count from 1, so an id is
 * its row plus one. The shop manager sorts each shop's rows by rule priority when it registers,
 * while its row accessors read the shop table itself.
 */
#include "world/item/item_compound_rule.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

#include "core/cfg_standin.h"
#include "core/logiccfg.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"

namespace {

// Null and "" count alike as an unfilled column.
bool Empty(const char* text) { return !text || !*text; }

}  // namespace

// ---- item descriptions ----

u32 SItemCompoundRuleHelper::ParseTargetItemDesc(const char* text, SCompoundItemDesc& desc) {
    if (Empty(text)) return 0;
    // Fields the text leaves out stay -1, which MatchDesc reads as "any". sscanf stops at the
    // first field that is not a number: "3|5" fills the first two values, and "3||5" only the
    // first.
    i32 v[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::sscanf(text, "%d|%d|%d|%d|%d|%d|%d|%d|%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    // Catches text without a leading number as well as one that spells out only -1. desc is left
    // untouched then, so a caller keeps its earlier contents.
    if (std::all_of(v, v + 9, [](i32 x) { return x == -1; })) return 0;
    desc = SCompoundItemDesc{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
    return 1;
}

// Gives 1 only when all compared fields fit. With compareCount set the stack must hold exactly the
// wanted count, not at least that many: a wanted 5 does not fit a stack of 10. With 0 the count is
// ignored.
u32 SItemCompoundRuleHelper::MatchDesc(i32 index, const SCompoundItemDesc& d, u32 compareCount) {
    const SItem* it = SGetItemByIndex(index);
    if (!it) return 0;
    const auto fits = [](i32 want, i32 have) { return want == -1 || want == have; };
    const SItemTemplateId& t = it->GetTemplateId();
    return fits(d.genre, t.genre) && fits(d.detail, t.detailType) && fits(d.particular, t.particular) &&
                   fits(d.level, t.level) && (!compareCount || fits(d.count, it->GetItemCount())) &&
                   fits(d.quality, it->GetItemQuality()) && fits(d.colour, it->GetColor()) &&
                   fits(d.bound, it->IsBind()) && fits(d.upgrade, it->GetUpgrade())
               ? 1
               : 0;
}

// A description counts as present when at least one field is not 0, and -1 is enough for that. "0"
// parses to one 0 and eight -1 and is valid, while nine zeros parse as well but count as no
// description.
u32 SItemCompoundRuleHelper::ItemDescIsValid(const SCompoundItemDesc& d) {
    return d.genre || d.detail || d.particular || d.level || d.count || d.quality || d.colour || d.bound ||
                   d.upgrade
               ? 1
               : 0;
}

// ---- compound.txt ----

SItemCompoundRuleCreator SItemCompoundRule::m_Creator("./settings/item/compound.txt");

// The order of the declarations fixes the column numbers that the SICR_ indices stand for, so a
// column added or moved here needs the same change in the enum.
SItemCompoundRuleCreator::SItemCompoundRuleCreator(const char* path) : STabConfigCreator(path) {
    for (const char* c : {"item_compound_rule_id", "item_compound_rule_type", "item_compound_rule_sub_type",
                          "item_compound_rule_priority", "item_compound_rule_operation_buff"})
        DecColInt(c);
    DecColStr("item_compound_rule_src_item", 64);
    char name[64];
    // All material columns come first, then all config values, then all condition types. Build
    // reaches them as a base index plus m, so joining the three loops into one would interleave
    // the columns and break that arithmetic.
    for (i32 i = 0; i < SCOMPOUND_MATERIAL_NUM; ++i) {
        std::snprintf(name, sizeof name, "item_compound_rule_material_item_%d", i);
        DecColStr(name, 64);
    }
    for (i32 i = 0; i < SCOMPOUND_MATERIAL_NUM; ++i) {
        std::snprintf(name, sizeof name, "item_compound_rule_config_value_%d", i);
        DecColInt(name);
    }
    for (i32 i = 0; i < SCOMPOUND_MATERIAL_NUM; ++i) {
        std::snprintf(name, sizeof name, "item_compound_rule_condition_type_%d", i);
        DecColInt(name);
    }
    DecColInt("item_compound_rule_is_perfect_match");
    DecColInt("item_compound_rule_bind");
    DecColStr("item_compound_rule_result_item", 64);
    for (const char* c : {"item_compound_rule_result_item_count", "item_compound_rule_result_item_upper_value",
                          "item_compound_rule_result_item_lower_value", "item_compound_rule_result_random_table"})
        DecColInt(c);
    DecColStr("item_compound_rule_desc", 256);
    DecColStr("item_compound_rule_tips_desc", 256);
    DecColInt("item_compound_rule_is_important");
    DecColStr("item_compound_rule_tips_brief_desc", 256);
    DecColStr("item_compound_rule_tips_detail_desc", 256);
    DecColStr("item_compound_rule_tips_other_desc", 256);
    DecColInt("item_compound_bindlifeskill_id");
    DecColInt("item_compound_bindlifeskill_lv");
    DecColInt("item_compound_bindlifefecency");
}

ILogicCfg* SItemCompoundRuleCreator::Create() {
    return new (std::nothrow) SItemCompoundRule(GetPath(), &GetDecleration());
}

// Build needs the loaded rows, so it runs only after the base reload has succeeded, and its 0
// fails the whole reload.
u32 SItemCompoundRule::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Build() : 0; }

// Derives the parsed records and the index by type from the rows. It stops with 0 at the first
// source text that cannot be parsed, and the rows after it are then neither parsed nor indexed. A
// material that cannot be parsed is dropped without failing the table.
u32 SItemCompoundRule::Build() {
    m_build.assign(static_cast<size_t>(GetRowNum()), SItemCompoundRuleBuildData{});
    // FindRule's lists are only appended to below, so without this a second run would add the ids
    // again.
    m_byType.clear();
    for (i32 r = 0; r < GetRowNum(); ++r) {
        SItemCompoundRuleBuildData& b = m_build[static_cast<size_t>(r)];
        const char* src = GetStr(r, SICR_SRC_ITEM);
        // An empty source column is allowed and means no source filter.
        if (!Empty(src) && !SItemCompoundRuleHelper::ParseTargetItemDesc(src, b.src)) return 0;
        for (i32 m = 0; m < SCOMPOUND_MATERIAL_NUM; ++m) {
            const char* text = GetStr(r, SICR_MATERIAL_0 + m);
            // Skipping empty columns packs the materials. If column 0 is empty and column 1 is
            // filled, column 1 becomes material 0 and brings the config value and condition type
            // of column 1 with it.
            if (Empty(text)) continue;
            // An unparsable material leaves its values to be overwritten by the next one.
            b.configValue[b.materialNum] = static_cast<i32>(GetInt(r, SICR_CONFIG_VALUE_0 + m));
            b.conditionType[b.materialNum] = static_cast<i32>(GetInt(r, SICR_CONDITION_TYPE_0 + m));
            // The count moves by at most one per pass, so it never exceeds m.
            if (SItemCompoundRuleHelper::ParseTargetItemDesc(text, b.materials[b.materialNum])) ++b.materialNum;
        }
        const char* result = GetStr(r, SICR_RESULT_ITEM);
        if (!Empty(result)) {
            SItemTemplateId& t = b.result;
            // The result is separated by commas, unlike the bars of the item descriptions. A short
            // text such as "2,7" sets only genre and detailType, and the other two fields keep
            // their initial values.
            std::sscanf(result, "%d,%d,%d,%d", &t.genre, &t.detailType, &t.particular, &t.level);
        }
        // Stores rule ids, not rows: row 0 is entered as 1. Rows are visited upwards, so each
        // type's list is in ascending id order.
        m_byType[static_cast<i32>(GetInt(r, SICR_TYPE))].push_back(r + 1);
    }
    return 1;
}

// Takes a row counted from 0, not a rule id. The pointer leads into m_build and is no longer valid
// once Build has run again.
const SItemCompoundRuleBuildData* SItemCompoundRule::GetItemCompoundRuleBuildData(i32 row) const {
    return row >= 0 && static_cast<size_t>(row) < m_build.size() ? &m_build[static_cast<size_t>(row)] : nullptr;
}

// A type enters the map only together with its first rule, so a list that is returned is never
// empty. Build clears these lists, so the pointer must not be kept across a reload.
const std::vector<i32>* SItemCompoundRule::FindRule(i32 type) const {
    const auto it = m_byType.find(type);
    return it == m_byType.end() ? nullptr : &it->second;
}

// The calling core may have no rule table; the constructor below takes null for that.
SItemCompoundRuleQueryer::SItemCompoundRuleQueryer(u32 ruleId) : SItemCompoundRuleQueryer(SGetItemCompoundRules(), ruleId) {}

SItemCompoundRuleQueryer::SItemCompoundRuleQueryer(const SItemCompoundRule* table, u32 ruleId) {
    // Returns before the row or m_build is set. In a table of 200 rows the ids 1 to 200 lead to
    // rows 0 to 199, and testing for 0 first keeps the subtraction from going below row 0.
    if (!table || ruleId == 0 || ruleId > static_cast<u32>(table->GetRowNum())) return;
    const i32 row = static_cast<i32>(ruleId) - 1;
    table->GetRowQueryer(*this, row);
    m_build = table->GetItemCompoundRuleBuildData(row);
}

// Null stands both for a queryer without a rule and for a rule without a source condition, so null
// alone does not show that the rule is missing.
const SCompoundItemDesc* SItemCompoundRuleQueryer::GetSrcFilter() const {
    return m_build && SItemCompoundRuleHelper::ItemDescIsValid(m_build->src) ? &m_build->src : nullptr;
}

// i counts the packed materials of the build record, not the columns of the file.
const SCompoundItemDesc* SItemCompoundRuleQueryer::GetMaterialFilter(i32 i) const {
    if (!m_build || i < 0 || i >= m_build->materialNum) return nullptr;
    const SCompoundItemDesc& d = m_build->materials[i];
    return SItemCompoundRuleHelper::ItemDescIsValid(d) ? &d : nullptr;
}

// The limit is materialNum rather than the array size, because a last material that could not be
// parsed leaves its values behind the counted ones. 0 is also the answer for an index out of
// range.
i32 SItemCompoundRuleQueryer::GetMaterialConditionType(i32 i) const {
    return m_build && i >= 0 && i < m_build->materialNum ? m_build->conditionType[i] : 0;
}

i32 SItemCompoundRuleQueryer::GetMaterialCfgVal(i32 i) const {
    return m_build && i >= 0 && i < m_build->materialNum ? m_build->configValue[i] : 0;
}

// ---- compound flags ----

SItemCompoundFlagCfgCreator SItemCompoundFlagCfg::m_Creator("./settings/item/compoundflag.txt");

SItemCompoundFlagCfgCreator::SItemCompoundFlagCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("item_compound_flag_attr_id");
    DecColStr("item_compound_flag_attr_name", 64);
}

ILogicCfg* SItemCompoundFlagCfgCreator::Create() {
    return new (std::nothrow) SItemCompoundFlagCfg(GetPath(), &GetDecleration());
}

// ---- shops and random tables ----

SCompoundShopInfoCreator::SCompoundShopInfoCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("compound_shopid");
    DecColStr("compound_shopname", 64);
    DecColInt("compound_shop_type");
    DecColStr("compound_shop_desc", 256);
}
ILogicCfg* SCompoundShopInfoCreator::Create() {
    return new (std::nothrow) SCompoundShopInfoCfg(GetPath(), &GetDecleration());
}

SCompoundShopCfgCreator::SCompoundShopCfgCreator(const char* path) : STabConfigCreator(path) {
    // The shop manager's SCSA_ indices follow this order.
    DecColInt("compound_shop_attr_rule_id");
    DecColInt("compound_shop_attr_cost");
    DecColInt("compound_shop_attr_fatigue");
    DecColStr("compound_shop_attr_tag", 64);
    DecColInt("compound_shop_attr_rule_cost_rule");
}
ILogicCfg* SCompoundShopCfgCreator::Create() {
    return new (std::nothrow) SCompoundShopCfg(GetPath(), &GetDecleration());
}

SCompoundItemRandomCreator::SCompoundItemRandomCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("compound_random_id");
    DecColStr("compound_random_item", 64);
    DecColInt("compound_random_item_count");
    // The lower end of the row's value range; FindRow takes the next row's area as the upper end.
    DecColInt("compound_random_item_area");
    DecColStr("compound_random_item_desc", 256);
}
ILogicCfg* SCompoundItemRandomCreator::Create() {
    return new (std::nothrow) SCompoundItemRandomCfg(GetPath(), &GetDecleration());
}

// A row covers the values from its own area up to, but not including, the next row's, so the areas
// have to ascend. With areas 0, 30 and 70, the value 29 gives row 0, and 30 and 45 give row 1. -1
// when no row covers v.
i32 SCompoundItemRandomCfg::FindRow(i32 v) const {
    for (i32 i = 0; i < GetRowNum(); ++i) {
        const i32 lo = static_cast<i32>(GetInt(i, SCRC_ITEM_AREA));
        const i32 hi = i + 1 < GetRowNum() ? static_cast<i32>(GetInt(i + 1, SCRC_ITEM_AREA)) : 0;
        if (lo <= v && v < hi) return i;
    }
    return -1;
}

// Enters the info table and the shop tables, then rebuilds the sorted list of each shop. The
// result counts only the info table and the shops; the rule table is looked up for sorting and not
// added.
u32 SCompoundShopCfgMgr::RegSelf(SCfgNameMap& map) {
    m_info = map.Enter("compoundinfo");
    const u32 n = (m_info ? 1 : 0) + m_shops.RegSelf(map, "compound%d", 1);
    const ILogicCfgReader* rules = map.Enter("ItemCompund");
    // A list whose rule table is of another kind (a test's empty stand-in) sorts nothing.
    const SItemCompoundRule* table = rules ? dynamic_cast<const SItemCompoundRule*>(rules->GetCfg()) : nullptr;
    // Rules that do not exist sort last, so the order stays a strict one.
    const auto priority = [table](u32 id) {
        if (!table || id == 0 || id > static_cast<u32>(table->GetRowNum())) return static_cast<i64>(INT64_MAX);
        // Going through i32 before widening keeps a priority of -1 below 0. INT64_MAX above lies
        // beyond any i32, so no real priority can tie with a missing rule.
        return static_cast<i64>(static_cast<i32>(table->GetInt(static_cast<i32>(id) - 1, SICR_PRIORITY)));
    };
    for (u32 s = 1; s <= 100; ++s) {
        std::vector<SRulePriorityInfo>& list = m_lists[s - 1];
        // Cleared before the shop is looked up, so a shop that is absent ends with an empty list
        // rather than rows from an earlier registration.
        list.clear();
        const SCompoundShopCfg* shop = Shop(s);
        if (!shop) continue;
        // The row is kept beside the id because cost, fatigue and tag are looked up by row after
        // sorting.
        for (i32 r = 0; r < shop->GetRowNum(); ++r) list.push_back({r, shop->GetInt(r, SCSA_RULE_ID)});
        // Lower priorities come first. The sort is stable, so equal priorities keep the order of
        // the file; without a rule table all are equal and the whole list stays as written.
        std::stable_sort(list.begin(), list.end(), [&](const SRulePriorityInfo& a, const SRulePriorityInfo& b) {
            return priority(a.ruleId) < priority(b.ruleId);
        });
    }
    return n;
}

// The cast relies on "compoundinfo" being registered with SCompoundShopInfoCreator.
SCompoundShopInfoCfg* SCompoundShopCfgMgr::GetInfo() const {
    return m_info ? static_cast<SCompoundShopInfoCfg*>(m_info->GetCfg()) : nullptr;
}

STabRowQueryer SCompoundShopCfgMgr::GetShopInfo(u32 shop) const {
    STabRowQueryer q;
    const SCompoundShopInfoCfg* info = GetInfo();
    // A shop is found by position, not by its compound_shopid column: shop 3 reads row 2. A
    // refused number returns q unset, which IsValidShop relies on.
    if (!info || shop == 0 || shop > 100 || static_cast<i64>(shop) > info->GetRowNum()) return q;
    info->GetRowQueryer(q, static_cast<i32>(shop) - 1);
    return q;
}

// A shop needs both its row in the info table and a table of its own.
u32 SCompoundShopCfgMgr::IsValidShop(u32 shop) const { return GetShopInfo(shop).IsValid() && Shop(shop) ? 1 : 0; }

i32 SCompoundShopCfgMgr::GetShopRuleNum(u32 shop) const {
    return shop >= 1 && shop <= 100 ? static_cast<i32>(m_lists[shop - 1].size()) : 0;
}

// Turns a place in priority order into a table row, the form the accessors below take. If rows 0,
// 1 and 2 have priorities 20, 5 and 10, places 0, 1 and 2 give rows 1, 2 and 0.
i32 SCompoundShopCfgMgr::GetShopRuleIdxByIdx(u32 shop, i32 i) const {
    if (i < 0 || i >= GetShopRuleNum(shop)) return -1;
    return m_lists[shop - 1][static_cast<size_t>(i)].row;
}

// row is a table row as GetShopRuleIdxByIdx returns it, not a place in the sorted list. 0 can
// stand for "none" because rule ids count from 1.
u32 SCompoundShopCfgMgr::GetShopRuleByIdx(u32 shop, i32 row) const {
    const SCompoundShopCfg* t = Shop(shop);
    return t && row >= 0 && row < t->GetRowNum() ? t->GetInt(row, SCSA_RULE_ID) : 0;
}
i32 SCompoundShopCfgMgr::GetShopRuleCostByIdx(u32 shop, i32 row) const {
    const SCompoundShopCfg* t = Shop(shop);
    return t && row >= 0 && row < t->GetRowNum() ? static_cast<i32>(t->GetInt(row, SCSA_COST)) : 0;
}
i32 SCompoundShopCfgMgr::GetShopRuleFatigueByIdx(u32 shop, i32 row) const {
    const SCompoundShopCfg* t = Shop(shop);
    return t && row >= 0 && row < t->GetRowNum() ? static_cast<i32>(t->GetInt(row, SCSA_FATIGUE)) : 0;
}
// A missing shop or row gives an empty string, not null.
const char* SCompoundShopCfgMgr::GetShopRuleTagByIdx(u32 shop, i32 row) const {
    const SCompoundShopCfg* t = Shop(shop);
    return t && row >= 0 && row < t->GetRowNum() ? t->GetStr(row, SCSA_TAG) : "";
}
// A missing row gives -1 here, where the cost and fatigue accessors give 0.
i32 SCompoundShopCfgMgr::GetShopMoneyCostRule(u32 shop, i32 row) const {
    const SCompoundShopCfg* t = Shop(shop);
    return t && row >= 0 && row < t->GetRowNum() ? static_cast<i32>(t->GetInt(row, SCSA_COST_RULE)) : -1;
}

i32 SCompoundRandomTabMgr::GetRandomItemNum(i32 t) const {
    const SCompoundItemRandomCfg* c = GetCfg(t);
    return c ? c->GetRowNum() : 0;
}
// Null for a missing table or row, unlike the shop tag's empty string, so the result has to be
// tested before it is read as text.
const char* SCompoundRandomTabMgr::GetRandomItemByIdx(i32 t, i32 i) const {
    const SCompoundItemRandomCfg* c = GetCfg(t);
    return c && i >= 0 && i < c->GetRowNum() ? c->GetStr(i, SCRC_ITEM) : nullptr;
}
i32 SCompoundRandomTabMgr::GetRandomItemCountByIdx(i32 t, i32 i) const {
    const SCompoundItemRandomCfg* c = GetCfg(t);
    return c && i >= 0 && i < c->GetRowNum() ? static_cast<i32>(c->GetInt(i, SCRC_ITEM_COUNT)) : 0;
}
// This is the lower end of the row's range, not its width: with areas 0 and 30, row 0 returns 0
// and covers 30 values.
i32 SCompoundRandomTabMgr::GetRandomItemValByIdx(i32 t, i32 i) const {
    const SCompoundItemRandomCfg* c = GetCfg(t);
    return c && i >= 0 && i < c->GetRowNum() ? static_cast<i32>(c->GetInt(i, SCRC_ITEM_AREA)) : 0;
}

namespace {

template <class C>
STabConfigCreator* Make(const char* path) {
    return new (std::nothrow) C(path);
}

}  // namespace

// The shops are attempted only after the info table has registered. The names and the range 1 to
// 100 must match what SCompoundShopCfgMgr::RegSelf enters.
i32 SGlobalRegCompoundShopCfg(ILogicCfgMgr* mgr) {
    return SRegCfgPath(mgr, "compoundinfo", "./settings/item/compound/info.txt", 1, Make<SCompoundShopInfoCreator>) &&
                   SRegCfgFamily(mgr, "compound%d", "./settings/item/compound/%d.txt", 1, 100, SCFM_FROM_FIRST, 1,
                                 Make<SCompoundShopCfgCreator>)
               ? 1
               : 0;
}

// Uses the mode for existing files, where the shops use the one that runs from the first id up.
i32 SGlobalRegCompoundRandomCfg(ILogicCfgMgr* mgr) {
    return SRegCfgFamily(mgr, "compoundrandom%d", "./settings/item/compound/random%d.txt", 1, 4, SCFM_EXISTING, 1,
                         Make<SCompoundItemRandomCreator>);
}
