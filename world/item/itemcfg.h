// The item rules that are not per template: "ItemCfg" (itemcfg.ini, read by section and key index in
// declaration order) and "random_item" (weighted draws of a random item by group).
#pragma once
#include "core/ini_config.h"
#include "core/tab_config.h"
#include "platform/base.h"

// Sections of itemcfg.ini in declaration order.
enum SITEMCFG_SECTION : i32 {
    SICS_COMMON = 0,        // ItemCommonVar
    SICS_STR,               // ItemStrVar
    SICS_RANDBATCH,         // ItemRandBatch
    SICS_RESETRANDBATCH,    // ItemResetRandBatch
    SICS_VALUE,             // ValueSettings
    SICS_RANDCREATESLOT,    // ItemRandCreateSlot
    SICS_AFFECTRANDOM,      // ItemAffectRandomCfg
    SICS_DURABILITY,        // ItemDurabilityVar
    SICS_PRAY,              // PrayItems
    SICS_VIP,               // VipItems
    SICS_EQUIPLIGHT,        // ItemEquipLight
    SICS_OPERATE,           // ItemOperate
    SICS_OPCOST,            // ItemOpCost
    SICS_CREATESLOT,        // ItemCreateSlot
    SICS_MEMBERGAINS,       // ItemMemberGains
    SICS_MONEYAUCTION,      // MoneyAuction
    SICS_LOGLEVEL,          // ItemLogLevel
    SICS_VALIDATTR,         // ValidAttrId
    SICS_TREASURE,          // ItemTreasure
    SICS_COUNT,
};

// Keys of section ItemCommonVar that the item reads.
enum SITEMCFG_COMMON_KEY : i32 {
    SICK_LOG_LV_MIN = 0,
    SICK_TEAM_SHARE_COLOR = 2,
    SICK_TEAM_GAMBLE_INTERVAL = 3,
    SICK_TEAM_ASSIGN_INTERVAL = 4,
    SICK_TEAM_GAMBLE_LS_MAXLONG = 5,
    SICK_BUYBACK_FIX = 7,
    SICK_BUYBACK_OVERTIME = 8,
    SICK_STONE_FEED_REFRESH = 18,
    SICK_STONE_FEED_LIMIT_A = 19,
    SICK_UPGRADE_LV_RATE = 21,
    SICK_UPGRADE_REFRESH_INTERVAL = 22,
    SICK_UPGRADE_RATE_0 = 23,  // 23..27
    SICK_UPGRADE_CD_TIME = 28,
    SICK_UPGRADE_CD_MAX_TIME = 29,
    SICK_UPGRADE_FULLIB_COST = 30,
    SICK_UPGRADE_IGNORECDIB_COST = 31,
    SICK_DEGRADE_P = 37,
    SICK_RENEW_TIME_0 = 38,  // 38..40 by renewal kind
    SICK_RANDOM_QUALITY_GEN_PARAM_0 = 45,  // 45..50 by colour
    SICK_RANDOM_BASE_P_DEF = 51,
    SICK_VALUE_PARAM = 52,
    SICK_UPGRADE_PRO_CFG = 54,
    SICK_UPGRADE_MAX_STONE = 55,
    SICK_INHERIT_MIN_UPLV = 56,
    SICK_FREEMOVE_CATE = 57,
    SICK_UNBIND_CNT_LMT = 58,
    SICK_SHORTCUT_DRESSUP = 59,
    SICK_RECLAIM_PROPORTION_0 = 60,  // 60..65 by colour
};

// Keys of sections ItemOperate and ItemOpCost.
enum SITEMCFG_OPERATE_KEY : i32 { SIOP_UPGRADE_BUFFID = 0, SIOP_RESETATTR_BUFFID, SIOP_COMPOUNDSTONE_BUFFID };
enum SITEMCFG_OPCOST_KEY : i32 {
    SIOK_UPGRADE_COST_0 = 0,
    SIOK_UPGRADE_COST_1,
    SIOK_INLAY_COST_0,
    SIOK_INLAY_COST_1,
    SIOK_RESETATTR_0,
    SIOK_RESETATTR_1,
    SIOK_UNBIND_0,
    SIOK_UNBIND_1,
    SIOK_INHERIT_0,
    SIOK_INHERIT_1,
    SIOK_UNBIND_STONE_COLOR_0,  // 10..15 by colour
};

// Keys of section ItemDurabilityVar.
enum SITEMCFG_DURABILITY_KEY : i32 {
    SIDK_REDUCE_MIN_PRO = 0,
    SIDK_REDUCE_MAX_PRO,
    SIDK_NO_REPAIR_PRO,
    SIDK_MAX_BREAK_CNT,
    SIDK_REPAIR_MAX_DUR_PRO,
};

// One loaded version of itemcfg.ini. Reads are lock-free from any thread once published.
class SItemCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
    // Section 15 key i (0..3) / key 4 + i (0..5); 0 outside.
    i32 GetBuyMoneyType(i32 i) const;
    i32 GetBuyIBType(i32 i) const;
    // Section 14: texts 0..2, counts 3..5, check texts 6..8; "" / 0 outside 0..2.
    const char* GetMemberGainsItem(i32 i) const;
    i32 GetMemberGainsItemCnt(i32 i) const;
    const char* GetMemberChkItem(i32 i) const;
    // An integer key as a signed value (-1 for a key the file lacks).
    i32 Int(i32 section, i32 key) const { return static_cast<i32>(GetInt(section, key)); }
};

class SItemCfgCreator : public SIniConfigCreator {
public:
    SItemCfgCreator();
    ILogicCfg* Create() override;
};

// Columns of random_item.txt.
enum SRANDOMITEM_COL : i32 {
    SRIC_ID = 0,
    SRIC_GROUPID,
    SRIC_GROUPDESC,
    SRIC_ITEMID,
    SRIC_WEIGHT,
};

// random_item.txt with its 100 groups: each the row ids of the group in table order and their total weight.
class SRandomItemCfg : public STabConfigHelper {
public:
    static constexpr i32 kGroups = 100;
    using STabConfigHelper::STabConfigHelper;
    // Loads the table into this (new, group-less) object and builds the groups; 0 when the table fails.
    u32 Reload(const ILogicCfg* old) override;
    // The same from a text (tests and tools).
    u32 ReloadFromText(const char* text) { return ReloadText(text, nullptr) && Build(); }
    // A weighted draw (SLogicRand on the calling core) of group 1..100: a row id, or 0 for another group,
    // an empty group or a zero total.
    i32 RandomItem(i32 group) const;
    // The draw for a roll r in 0..total-1.
    i32 PickItem(i32 group, u32 r) const;
    i64 GetGroupWeight(i32 group) const { return group >= 1 && group <= kGroups ? m_total[group - 1] : 0; }

private:
    u32 Build();

    std::vector<i32> m_rows[kGroups];
    i64 m_total[kGroups] = {};
};

class SRandomItemCreator : public STabConfigCreator {
public:
    SRandomItemCreator();
    ILogicCfg* Create() override;
};
