// The item subsystem's tables of the world list and its families of item templates, shops, compound shops,
// enhancement, drops, compound randoms and inlay effects: their registration names and accessors.
#pragma once
#include "core/cfg_list.h"
#include "core/cfg_standin.h"
#include "world/item/armorset_cfg.h"
#include "world/item/buysell.h"
#include "world/item/item_abrade.h"
#include "world/item/droprule.h"
#include "world/item/item_compound_rule.h"
#include "world/item/item_inlay_cfg.h"
#include "world/item/item_upgrade_cfg.h"
#include "world/item/item.h"
#include "world/item/itemcfg.h"
#include "world/item/itemtemplate.h"
#include "world/item/treasure_cfg.h"
#include "world/item/objtemplate.h"
#include "world/item/smelt_gold_cfg.h"


// Registers this subsystem's table named name: RegCfg's result (0 for a name already taken or no manager);
// -1 for a name that is not one of its tables. Main thread, start-up.
i32 SRegWorldItemCfg(ILogicCfgMgr* mgr, const char* name);

// The calling core's versions: a world's from its list, and for those marked "both" the center's from the
// center list on the center runner; null elsewhere (core/cfg_list.h).
SItemAbradeCfg* SGetItemAbradeCfg();
SItemCfg* SGetItemCfg();  // both
SArmorsetCfgs* SGetArmorsetCfgs();
SItemInlayArrange* SGetItemInlayArrange();
SItemInlayEffectArrange* SGetItemInlayEffectArrange();
SItemCompoundRule* SGetItemCompoundRules();
SItemCompoundFlagCfg* SGetItemCompoundFlagCfg();
SStoneMoneyCostSet* SGetStoneMoneyCostSet();
SStoneRuleSet* SGetStoneRuleSet();
SItemUpgradeCostBaseCfg* SGetItemUpgradeCostBaseCfg();
SItemUpgradeLvWeightCfg* SGetItemUpgradeLvWeightCfg();
SItemUpgradeRuleCfg* SGetItemUpgradeRuleCfg();  // both
SRandomItemCfg* SGetRandomItemCfg();
STreasureCfg* SGetTreasureCfg();
STreasureAreaCfg* SGetTreasureAreaCfg();
SSmeltGoldCfg* SGetSmeltGoldCfg();


// Shops: "buysellinfo" and "buysell%d" (world/item/buysell.h); compound shops, compound randoms and
// enhancement by profession: world/item/item_compound_rule.h, world/item/item_upgrade_cfg.h.

// Drop rules: "dropitem%d" and "dropmoney%d" (1..500 each, world/item/droprule.h).
class SDropRulesMgr final : public ICfgSubMgr {
public:
    u32 RegSelf(SCfgNameMap& map) override;
    // The version of table n the core sees; null outside 1..500 or where the table is absent.
    SDropItemRule* GetDropItemRule(i32 n) const { return static_cast<SDropItemRule*>(m_items.Get(n)); }
    SDropMoneyRule* GetDropMoneyRule(i32 n) const { return static_cast<SDropMoneyRule*>(m_money.Get(n)); }

private:
    SCfgIdFamily<500> m_items;
    SCfgIdFamily<500> m_money;
};

// Inlay effect lists "inlayeffectcfg%d" (1..9): world/item/item_inlay_cfg.h.
// Registration of the families, main thread at start-up; each 0 when a registration fails (and, for the
// families of existing files or ids from 1 up, without a package manager), else 1: "dropitem%d" and
// "dropmoney%d" each from 1 up; the existing "inlayeffectcfg%d". All in the first pass. (Compound shops,
// compound randoms and enhancement by profession: their own headers.)
i32 SGlobalRegDropRuleCfg(ILogicCfgMgr* mgr);
i32 SGlobalRegItemInlayEffectCfg(ILogicCfgMgr* mgr);

// This subsystem's sub-managers (item templates, shops, compound shops, enhancement, drops, compound randoms,
// inlay effects); null for other kinds. Owned by the caller.
ICfgSubMgr* SMakeWorldItemCfgSubMgr(u32 kind);

// The calling world's sub-managers and what they hold; null (or 0, or an empty id) off a world runner.
SBuySellShopMgr* SGetBuySellShopMgr();
SCompoundShopCfgMgr* SGetCompoundShopMgr();
SItemUpgradeMainCfg* SGetUpgradeMainMgr(i32 profession);
SDropRulesMgr* SGetDropRulesMgr();
SCompoundRandomTabMgr* SGetCompoundRandomMgr();
SItemInlayEffectTabMgr* SGetItemInlayEffectMgr();

// The template id that the item log list holds at index (the world statistics' view); null outside 0..4095.
const SItemTemplateId* SGetItemLogNeedTemplate(int index);
