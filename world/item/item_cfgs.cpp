/*
 * Ties the item tables to the config framework. Creators with static lifetime stand in one
 * declaration list, which start-up registration searches by name, while numbered families of files
 * are registered from a name pattern and a path pattern. The accessors then fetch the calling
 * core's version by list position, or go through a sub-manager that the factory makes and that is
 * found again by its kind. Names, positions, kinds and classes therefore have to agree between
 * registration and access.
 */
#include "world/item/item_cfgs.h"

#include <cstdio>

#include "core/server_core.h"
#include "records/item_tuning.h"

// The center reads these two places through the generic readers.
static_assert(SICS_COMMON == kItemCfgCommonSection && SICK_RANDOM_BASE_P_DEF == kItemCfgRandomBaseDefKey);
// Moving the column on one side only stops the build here, instead of letting the generic reader
// pick up another column.
static_assert(SIUR_MIN_UPGRADE == kUpgradeRuleMinCol);

namespace {

// kDecls keeps plain pointers to these creators, so they need static lifetime and must be declared
// ahead of it.
SItemAbradeCfgCreator s_Abrade;
SObjTemplateCreator s_obj;
SItemCfgCreator s_ItemCfg;
SArmorsetCfgCreator s_armorset("./settings/item/armorset.txt");
SStoneMoneyCostSetCreator s_stonelvpay("./settings/item/stonelvpay.txt");
SStoneRuleSetCreator s_stonerule("./settings/item/stonerule.txt");
SRandomItemCreator s_random_item;
STreasureCfgCreator s_TreasureCfg("./settings/item/treasurecfg.txt");
STreasureAreaCfgCreator s_TreasureAreaCfg("./settings/item/treasureareacfg.txt");
SSmeltGoldCfgCreator s_SmeltGoldCfg;

// The names are lookup keys, spelling included. "ItemCompund", for example, is also entered by
// SCompoundShopCfgMgr::RegSelf, which needs that table to sort the shop lists, so a rename has to
// cover both places.
const SCfgDecl kDecls[] = {
    {"Abrade", &s_Abrade, 1},
    {"obj", &s_obj, 1},
    {"ItemCfg", &s_ItemCfg, 1},
    {"armorset", &s_armorset, 1},
    {"ItemInlay", &SItemInlayArrange::m_Creator, 1},
    {"InlayEffect", &SItemInlayEffectArrange::m_Creator, 1},
    {"ItemCompund", &SItemCompoundRule::m_Creator, 1},
    {"CompoundFlag", &SItemCompoundFlagCfg::m_Creator, 1},
    {"stonelvpay", &s_stonelvpay, 1},
    {"stonerule", &s_stonerule, 1},
    {"enhance_base", &SItemUpgradeCostBaseCfg::m_Creator, 1},
    {"enhance_weight", &SItemUpgradeLvWeightCfg::m_Creator, 1},
    {"enhance_rule", &SItemUpgradeRuleCfg::m_Creator, 1},
    {"random_item", &s_random_item, 1},
    {"TreasureCfg", &s_TreasureCfg, 1},
    {"TreasureAreaCfg", &s_TreasureAreaCfg, 1},
    {"SmeltGoldCfg", &s_SmeltGoldCfg, 1},
};

}  // namespace

// The count comes from the array itself, so a new row in kDecls is found without a change here.
i32 SRegWorldItemCfg(ILogicCfgMgr* mgr, const char* name) {
    return SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
}

// In these accessors the first position is the table's place in the world list and the second its
// place in the center list. SCFG_NO_POS stands for a table the center does not hold, so only
// ItemCfg and enhance_rule pass a real second position.
SItemAbradeCfg* SGetItemAbradeCfg() { return SGetCoreCfgAs<SItemAbradeCfg>(SWCP_Abrade, SCFG_NO_POS); }
SItemCfg* SGetItemCfg() { return SGetCoreCfgAs<SItemCfg>(SWCP_ItemCfg, SCCP_ItemCfg); }
SArmorsetCfgs* SGetArmorsetCfgs() { return SGetCoreCfgAs<SArmorsetCfgs>(SWCP_armorset, SCFG_NO_POS); }
SItemInlayArrange* SGetItemInlayArrange() { return SGetCoreCfgAs<SItemInlayArrange>(SWCP_ItemInlay, SCFG_NO_POS); }
SItemInlayEffectArrange* SGetItemInlayEffectArrange() {
    return SGetCoreCfgAs<SItemInlayEffectArrange>(SWCP_InlayEffect, SCFG_NO_POS);
}
SItemCompoundRule* SGetItemCompoundRules() { return SGetCoreCfgAs<SItemCompoundRule>(SWCP_ItemCompund, SCFG_NO_POS); }
SItemCompoundFlagCfg* SGetItemCompoundFlagCfg() {
    return SGetCoreCfgAs<SItemCompoundFlagCfg>(SWCP_CompoundFlag, SCFG_NO_POS);
}
SStoneMoneyCostSet* SGetStoneMoneyCostSet() { return SGetCoreCfgAs<SStoneMoneyCostSet>(SWCP_stonelvpay, SCFG_NO_POS); }
SStoneRuleSet* SGetStoneRuleSet() { return SGetCoreCfgAs<SStoneRuleSet>(SWCP_stonerule, SCFG_NO_POS); }
SItemUpgradeCostBaseCfg* SGetItemUpgradeCostBaseCfg() {
    return SGetCoreCfgAs<SItemUpgradeCostBaseCfg>(SWCP_enhance_base, SCFG_NO_POS);
}
SItemUpgradeLvWeightCfg* SGetItemUpgradeLvWeightCfg() {
    return SGetCoreCfgAs<SItemUpgradeLvWeightCfg>(SWCP_enhance_weight, SCFG_NO_POS);
}
SItemUpgradeRuleCfg* SGetItemUpgradeRuleCfg() {
    return SGetCoreCfgAs<SItemUpgradeRuleCfg>(SWCP_enhance_rule, SCCP_enhance_rule);
}
SRandomItemCfg* SGetRandomItemCfg() { return SGetCoreCfgAs<SRandomItemCfg>(SWCP_random_item, SCFG_NO_POS); }
STreasureCfg* SGetTreasureCfg() { return SGetCoreCfgAs<STreasureCfg>(SWCP_TreasureCfg, SCFG_NO_POS); }
STreasureAreaCfg* SGetTreasureAreaCfg() { return SGetCoreCfgAs<STreasureAreaCfg>(SWCP_TreasureAreaCfg, SCFG_NO_POS); }
SSmeltGoldCfg* SGetSmeltGoldCfg() { return SGetCoreCfgAs<SSmeltGoldCfg>(SWCP_SmeltGoldCfg, SCFG_NO_POS); }

// ---- item families ----

namespace {

struct SNamedFile {
    const char* name;
    const char* file;
};
// The cast is unchecked, so T must be the class that SMakeWorldItemCfgSubMgr makes for the same
// kind. A null sub-manager stays null through the cast.
template <class T>
T* Sub(u32 kind) {
    return static_cast<T*>(SGetCoreCfgSubMgr(kind));
}

// Turns a creator class into a function of the path, the form in which SRegCfgFamily takes it.
// Null when the allocation fails.
template <class C>
STabConfigCreator* MakeCreator(const char* path) {
    return new (std::nothrow) C(path);
}

}  // namespace

// The patterns and the first id 1 must match those in SGlobalRegDropRuleCfg, or the families would
// look for names that were not registered. The result is the sum of what both families report.
u32 SDropRulesMgr::RegSelf(SCfgNameMap& map) {
    return m_items.RegSelf(map, "dropitem%d", 1) + m_money.RegSelf(map, "dropmoney%d", 1);
}

// The && stops at the first failure, so the dropmoney tables are not attempted once dropitem has
// returned 0. The upper id 500 equals the size of the two SCfgIdFamily members of SDropRulesMgr,
// so the two limits have to change together.
i32 SGlobalRegDropRuleCfg(ILogicCfgMgr* mgr) {
    return SRegCfgFamily(mgr, "dropitem%d", "./settings/item/drop/dropitem%d.txt", 1, 500, SCFM_FROM_FIRST, 1,
                         MakeCreator<SDropItemRuleCreator>) &&
                   SRegCfgFamily(mgr, "dropmoney%d", "./settings/item/drop/dropmoney%d.txt", 1, 500, SCFM_FROM_FIRST,
                                 1, MakeCreator<SDropMoneyRuleCreator>)
               ? 1
               : 0;
}

i32 SGlobalRegItemInlayEffectCfg(ILogicCfgMgr* mgr) {
    return SRegCfgFamily(mgr, "inlayeffectcfg%d", "./settings/item/inlayeffectcfg%d.txt", 1, 9, SCFM_EXISTING, 1,
                         MakeCreator<SItemInlayEffectCfgCreator>);
}

// The accessors below cast by this pairing of kind and class. A failed allocation also gives null,
// so null does not by itself mean an unknown kind.
ICfgSubMgr* SMakeWorldItemCfgSubMgr(u32 kind) {
    switch (kind) {
    case SCFGSUB_ITEMTEMPLATE:
        return new (std::nothrow) SItemTemplateMgr;
    case SCFGSUB_BUYSELLSHOP:
        return new (std::nothrow) SBuySellShopMgr;
    case SCFGSUB_COMPOUNDSHOP:
        return new (std::nothrow) SCompoundShopCfgMgr;
    case SCFGSUB_ITEMUPGRADEMAIN:
        return new (std::nothrow) SItemUpgradeMainMgr;
    case SCFGSUB_DROPRULES:
        return new (std::nothrow) SDropRulesMgr;
    case SCFGSUB_COMPOUNDRANDOM:
        return new (std::nothrow) SCompoundRandomTabMgr;
    case SCFGSUB_INLAYEFFECT:
        return new (std::nothrow) SItemInlayEffectTabMgr;
    default:
        return nullptr;
    }
}

SBuySellShopMgr* SGetBuySellShopMgr() { return Sub<SBuySellShopMgr>(SCFGSUB_BUYSELLSHOP); }
SCompoundShopCfgMgr* SGetCompoundShopMgr() { return Sub<SCompoundShopCfgMgr>(SCFGSUB_COMPOUNDSHOP); }

// The sub-manager is tested first because it is null off a world runner, and GetCfg must not be
// called through it then.
SItemUpgradeMainCfg* SGetUpgradeMainMgr(i32 profession) {
    const SItemUpgradeMainMgr* m = Sub<SItemUpgradeMainMgr>(SCFGSUB_ITEMUPGRADEMAIN);
    return m ? m->GetCfg(profession) : nullptr;
}

SDropRulesMgr* SGetDropRulesMgr() { return Sub<SDropRulesMgr>(SCFGSUB_DROPRULES); }
SCompoundRandomTabMgr* SGetCompoundRandomMgr() { return Sub<SCompoundRandomTabMgr>(SCFGSUB_COMPOUNDRANDOM); }
SItemInlayEffectTabMgr* SGetItemInlayEffectMgr() { return Sub<SItemInlayEffectTabMgr>(SCFGSUB_INLAYEFFECT); }

// A plain forward: the bounds of index are kept by SGetTemplateIdByLogList, not here.
const SItemTemplateId* SGetItemLogNeedTemplate(int index) { return SGetTemplateIdByLogList(index); }
