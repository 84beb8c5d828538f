// What the center reads of two item tables the worlds own, for the operator's tuning of random rolls and
// upgrades: both tables are on the center's list too, read here through their generic readers by the places
// the world's item classes give them.
#pragma once
#include "platform/base.h"

// Section ItemCommonVar (0) of itemcfg.ini, key item_random_base_p_def in declaration order.
constexpr i32 kItemCfgCommonSection = 0, kItemCfgRandomBaseDefKey = 51;
// enhance_rule.txt: row lv - 1 is upgrade level lv; column enhance_min_upgrade.
constexpr i32 kUpgradeRuleMinCol = 3;

// item_random_base_p_def of the calling core's "ItemCfg"; 0 when the table is not loaded.
i32 SGetItemRandomBaseDef();
// The minimum upgrade value of level lv in the calling core's "enhance_rule"; -1 for a level outside its rows
// or without the table.
i32 SGetItemUpgradeMinVal(i32 lv);
