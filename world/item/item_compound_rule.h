// Crafting tables: the item description that rules and inlay tables name items by, the compound rule table
// "ItemCompund" with its per-row build records, the compound flag names, the compound shops ("compoundinfo"
// and "compound%d") with their priority lists, and the random result tables ("compoundrandom%d").
#pragma once
#include <map>
#include <vector>

#include "core/cfg_list.h"
#include "core/tab_config.h"
#include "platform/base.h"
#include "world/item/itemtemplate.h"

// Nine fields naming items; -1 in a field matches any value. Written as "%d|%d|...|%d", missing fields -1. An
// all-zero description is an absent one.
struct SCompoundItemDesc {
    i32 genre = 0, detail = 0, particular = 0, level = 0, count = 0, quality = 0, colour = 0, bound = 0, upgrade = 0;
};

// Columns of compound.txt, in declaration order.
enum SItemCompoundRuleCol : i32 {
    SICR_ID = 0,
    SICR_TYPE,
    SICR_SUB_TYPE,
    SICR_PRIORITY,
    SICR_OPERATION_BUFF,
    SICR_SRC_ITEM,
    SICR_MATERIAL_0,      // 6..12
    SICR_CONFIG_VALUE_0 = 13,  // 13..19
    SICR_CONDITION_TYPE_0 = 20,  // 20..26
    SICR_IS_PERFECT_MATCH = 27,
    SICR_BIND,
    SICR_RESULT_ITEM,
    SICR_RESULT_ITEM_COUNT,
    SICR_RESULT_UPPER,
    SICR_RESULT_LOWER,
    SICR_RESULT_RANDOM_TABLE,
    SICR_DESC,
    SICR_TIPS_DESC,
    SICR_IS_IMPORTANT,
    SICR_TIPS_BRIEF_DESC,
    SICR_TIPS_DETAIL_DESC,
    SICR_TIPS_OTHER_DESC,
    SICR_BINDLIFESKILL_ID,
    SICR_BINDLIFESKILL_LV,
    SICR_BINDLIFEFECENCY,
    SICR_COUNT,  // 43
};

// Result codes of crafting and of the item operations built on it (the script constants of the same names).
enum SCompoundError : i32 {
    compound_error_no = 0,
    compound_error_failed = 1,
    compound_error_less_src_item = 2,
    compound_error_less_mat_item = 3,
    compound_error_no_rule = 4,
    compound_error_item_locked = 5,
    compound_error_noenough_money = 6,
    compound_error_noenough_bindmoney = 7,
    compound_error_noenough_boxspace = 8,
    compound_error_invalid_probitem = 9,
    compound_error_max_slot_num = 10,
    compound_error_create_slot_failed = 11,
    compound_error_no_slot = 12,
    compound_error_noenough_slot = 13,
    compound_error_same_stone_type = 14,
    compound_error_no_stone = 15,
    compound_error_less_inherit_upgrade = 16,
    compound_error_max_upgrade_lv = 17,
    compound_error_noenough_fatigue = 18,
    compound_error_upgrade_failed = 19,
    compound_error_less_upgrade_stone = 20,
    compound_error_lv_no_accord = 21,
    compound_error_extract_skill = 22,
    compound_error_more_upgrade_equip = 23,
    compound_error_diff_upgrade_lv = 24,
    compound_error_buff_failed = 25,
    compound_error_buff_pro_failed = 26,
    compound_error_num = 27,
};

constexpr i32 SCOMPOUND_MATERIAL_NUM = 7;

// What a row of compound.txt says once parsed: materials packed from the front in column order.
struct SItemCompoundRuleBuildData {
    SCompoundItemDesc src;
    i32 materialNum = 0;
    SCompoundItemDesc materials[SCOMPOUND_MATERIAL_NUM];
    i32 conditionType[SCOMPOUND_MATERIAL_NUM] = {};
    i32 configValue[SCOMPOUND_MATERIAL_NUM] = {};
    SItemTemplateId result;
};

// compound.txt: rule id n is data row n - 1.
class SItemCompoundRule : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The common parse, then Build; 0 (this version unusable, the old one kept) when a source text does not
    // parse.
    u32 Reload(const ILogicCfg* old) override;
    // The same from a text (tests).
    u32 ReloadFromText(const char* text) { return ReloadText(text, nullptr) && Build(); }
    // The record of a 0-based row; null outside the rows.
    const SItemCompoundRuleBuildData* GetItemCompoundRuleBuildData(i32 row) const;
    // The rule ids of a type in file order; null when the type has none.
    const std::vector<i32>* FindRule(i32 type) const;

    static class SItemCompoundRuleCreator m_Creator;

private:
    u32 Build();

    std::vector<SItemCompoundRuleBuildData> m_build;
    std::map<i32, std::vector<i32>> m_byType;
};

class SItemCompoundRuleCreator : public STabConfigCreator {
public:
    explicit SItemCompoundRuleCreator(const char* path);
    ILogicCfg* Create() override;
};

// One rule: its row and record (unbound when the rule does not exist). A plain value, valid while the
// table version it was made from lives; the one-argument form reads the calling world's version.
class SItemCompoundRuleQueryer : public STabRowQueryer {
public:
    explicit SItemCompoundRuleQueryer(u32 ruleId);
    SItemCompoundRuleQueryer(const SItemCompoundRule* table, u32 ruleId);
    i32 IsValid() const { return STabRowQueryer::IsValid() && m_build ? 1 : 0; }
    i32 Int(i32 col) const { return static_cast<i32>(GetInt(col)); }
    // The source description, null when the rule has none.
    const SCompoundItemDesc* GetSrcFilter() const;
    i32 GetMaterialFilterNum() const { return m_build ? m_build->materialNum : 0; }
    // Material i's description, null outside 0..count-1 or when absent.
    const SCompoundItemDesc* GetMaterialFilter(i32 i) const;
    i32 GetMaterialConditionType(i32 i) const;
    i32 GetMaterialCfgVal(i32 i) const;
    // The result template (all zero when the rule names none).
    SItemTemplateId GetResultItem() const { return m_build ? m_build->result : SItemTemplateId{}; }

private:
    const SItemCompoundRuleBuildData* m_build = nullptr;
};

// The choice of an item-box check: the first id must be 0; the probability item is optional (0 none).
struct SCompoundChoice {
    u32 firstId = 0;
    u32 probItemId = 0;
};

// Checks a compound rule against what a player offers and runs it. A fresh helper serves one request on
// the world runner of the player; every check clears what the previous one left. The codes are
// SCompoundError values.
class SItemCompoundRuleHelper {
public:
    // Up to nine '|'-separated integers from the front of text; 0 for a null or empty text or when none
    // was read (desc unchanged).
    static u32 ParseTargetItemDesc(const char* text, SCompoundItemDesc& desc);
    // 1 when the live item of that pool index fits every field that is not -1 (the count only when
    // compareCount is nonzero). World runners.
    static u32 MatchDesc(i32 item, const SCompoundItemDesc& desc, u32 compareCount);
    static u32 ItemDescIsValid(const SCompoundItemDesc& desc);
    // Rule types 5..8 work on a pet.
    static u32 ChkIsCreatureRuleType(i32 type) { return type >= 5 && type <= 8 ? 1 : 0; }
    // The pet of that id, when it is the player's current one, leaves / re-enters guard state.
    static void AutoDeactiveCreature(i32 player, u32 petId);
    static void AutoActiveCreature(i32 player, u32 petId);
    static i32 RandomResultItemRowId(i32) { return 0; }

    // Matches the source item and the seven offered items (0 none) against the rule and records the source,
    // stone, distil and inherit items and the chosen pet in the player's compound component. extra is
    // passed through unread. Leaves the player's items untouched.
    i32 OnlyChkRule(u32 rule, i32 player, u32 srcId, const u32 ids[SCOMPOUND_MATERIAL_NUM], u32 extra, u32 petId);
    // 1 for an invalid player, 4 for a rule that does not exist, else OnlyChkRule.
    i32 ChkRule(u32 rule, i32 player, u32 srcId, const u32 ids[SCOMPOUND_MATERIAL_NUM], u32 extra, u32 petId);
    // The item-box check of a choice.
    i32 ChkRule(u32 rule, i32 player, const SCompoundChoice& choice);
    // Checks, runs the rule's operation status, takes the offered materials and makes the result. Nothing is
    // taken before the result is known to be makeable; the status codes 19 and 22 take the materials and
    // make nothing.
    i32 ExcRule(u32 rule, i32 player, u32 srcId, const u32 ids[SCOMPOUND_MATERIAL_NUM], u32 extra, u32 petId);
    // times repetitions of a rule whose materials come straight from the item box.
    i32 ExcRuleExceptSrc(i32 player, u32 rule, i32 times);

    i32 GetMatchTotal() const { return m_matchTotal; }
    i32 GetConsume(i32 j) const { return j >= 0 && j < SCOMPOUND_MATERIAL_NUM ? m_consume[j] : 0; }

private:
    struct SSlot {
        i32 cond = 0;
        i32 satisfied = 0;
        i32 used = 0;
        i32 need = 0;
    };
    void Clear();

    SSlot m_slot[SCOMPOUND_MATERIAL_NUM];
    i32 m_matchTotal = 0;
    i32 m_consume[SCOMPOUND_MATERIAL_NUM] = {};
};

// compoundflag.txt: loaded for scripts; the server reads nothing of it.
class SItemCompoundFlagCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    static class SItemCompoundFlagCfgCreator m_Creator;
};
class SItemCompoundFlagCfgCreator : public STabConfigCreator {
public:
    explicit SItemCompoundFlagCfgCreator(const char* path);
    ILogicCfg* Create() override;
};

// The compound shops' info table: shop n is row n - 1.
enum SCompoundShopInfoCol : i32 { SCSI_SHOPID = 0, SCSI_SHOPNAME, SCSI_SHOP_TYPE, SCSI_SHOP_DESC };
enum SCompoundShopType : i32 { shop_type_compound = 1, shop_type_upgrade = 2 };
// A shop's offers, one row each.
enum SCompoundShopCol : i32 { SCSA_RULE_ID = 0, SCSA_COST, SCSA_FATIGUE, SCSA_TAG, SCSA_COST_RULE };
// A random result table.
enum SCompoundRandomCol : i32 { SCRC_ID = 0, SCRC_ITEM, SCRC_ITEM_COUNT, SCRC_ITEM_AREA, SCRC_ITEM_DESC };

class SCompoundShopInfoCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};
class SCompoundShopCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};
class SCompoundItemRandomCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    // The 0-based row whose range [area(i), area(i+1)) holds v (the area after the last row reads 0); -1
    // when none does.
    i32 FindRow(i32 v) const;
};

class SCompoundShopInfoCreator : public STabConfigCreator {
public:
    explicit SCompoundShopInfoCreator(const char* path);
    ILogicCfg* Create() override;
};
class SCompoundShopCfgCreator : public STabConfigCreator {
public:
    explicit SCompoundShopCfgCreator(const char* path);
    ILogicCfg* Create() override;
};
class SCompoundItemRandomCreator : public STabConfigCreator {
public:
    explicit SCompoundItemRandomCreator(const char* path);
    ILogicCfg* Create() override;
};

// One offer of a shop's priority list.
struct SRulePriorityInfo {
    i32 row = 0;     // in the shop table
    u32 ruleId = 0;  // its column 0
};

// The compound shops as one world core sees them; its runner only. The priority lists are built once, at
// RegSelf, and not rebuilt on a hot update.
class SCompoundShopCfgMgr final : public ICfgSubMgr {
public:
    u32 RegSelf(SCfgNameMap& map) override;
    SCompoundShopInfoCfg* GetInfo() const;
    SCompoundShopCfg* GetShop(i32 id) const { return static_cast<SCompoundShopCfg*>(m_shops.Get(id)); }
    // The info row of a shop; unbound for 0, above the info rows or above 100.
    STabRowQueryer GetShopInfo(u32 shop) const;
    u32 IsValidShop(u32 shop) const;
    // The length of the shop's priority list; 0 outside 1..100.
    i32 GetShopRuleNum(u32 shop) const;
    // The shop-table row of entry i of the priority list; -1 outside the list.
    i32 GetShopRuleIdxByIdx(u32 shop, i32 i) const;
    // By row of the shop table: rule id (0), cost (0), fatigue (0), tag (""), money cost rule (-1) when
    // absent.
    u32 GetShopRuleByIdx(u32 shop, i32 row) const;
    i32 GetShopRuleCostByIdx(u32 shop, i32 row) const;
    i32 GetShopRuleFatigueByIdx(u32 shop, i32 row) const;
    const char* GetShopRuleTagByIdx(u32 shop, i32 row) const;
    i32 GetShopMoneyCostRule(u32 shop, i32 row) const;

private:
    const SCompoundShopCfg* Shop(u32 shop) const { return shop >= 1 && shop <= 100 ? GetShop(static_cast<i32>(shop)) : nullptr; }

    ILogicCfgReader* m_info = nullptr;
    SCfgIdFamily<100> m_shops;
    std::vector<SRulePriorityInfo> m_lists[100];
};

// The random result tables 1..4 as one world core sees them.
class SCompoundRandomTabMgr final : public ICfgSubMgr {
public:
    u32 RegSelf(SCfgNameMap& map) override { return m_tables.RegSelf(map, "compoundrandom%d", 1); }
    SCompoundItemRandomCfg* GetCfg(i32 t) const { return static_cast<SCompoundItemRandomCfg*>(m_tables.Get(t)); }
    u32 IsValidRandom(i32 t) const { return GetCfg(t) ? 1 : 0; }
    i32 GetRandomItemNum(i32 t) const;
    // Row i's template text; null when absent.
    const char* GetRandomItemByIdx(i32 t, i32 i) const;
    i32 GetRandomItemCountByIdx(i32 t, i32 i) const;
    // Row i's area; 0 when absent.
    i32 GetRandomItemValByIdx(i32 t, i32 i) const;

private:
    SCfgIdFamily<4> m_tables;
};

class ILogicCfgMgr;
// "compoundinfo", then "compound%d" from 1 up to the first missing file; 0 when a registration fails.
i32 SGlobalRegCompoundShopCfg(ILogicCfgMgr* mgr);
// "compoundrandom%d" for each existing file of 1..4; 0 when a registration fails.
i32 SGlobalRegCompoundRandomCfg(ILogicCfgMgr* mgr);
