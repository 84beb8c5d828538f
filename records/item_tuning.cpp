/*
 * Reads two tuning numbers from the calling core's tables, fetching the table anew on each call
 * and giving a fallback when it is not loaded.
 */
#include "records/item_tuning.h"

#include "core/cfg_list.h"
#include "core/ini_config.h"
#include "core/tab_config.h"

i32 SGetItemRandomBaseDef() {
    const SIniConfigHelper* cfg = SGetCoreCfgChecked<SIniConfigHelper>(SWCP_ItemCfg, SCCP_ItemCfg);
    return cfg ? static_cast<i32>(cfg->GetInt(kItemCfgCommonSection, kItemCfgRandomBaseDefKey)) : 0;
}

i32 SGetItemUpgradeMinVal(i32 lv) {
    const STabConfigHelper* rule = SGetCoreCfgChecked<STabConfigHelper>(SWCP_enhance_rule, SCCP_enhance_rule);
    // Level 1 is row 0, so level 0 must stop here.
    if (!rule || lv < 1 || lv > rule->GetRowNum()) return -1;
    return static_cast<i32>(rule->GetInt(lv - 1, kUpgradeRuleMinCol));
}
