// Enhancement tables: per upgrade level the rule ("enhance_rule") and the cost weight ("enhance_weight"), per
// item value type and colour the base cost ("enhance_base"), and per profession the deltas ("enhance_prof%d").
#pragma once
#include "core/cfg_list.h"
#include "core/tab_config.h"
#include "platform/base.h"

enum SItemUpgradeRuleCol : i32 {
    SIUR_ID = 0,
    SIUR_NEED_LV,
    SIUR_MIN_STONE_NUM,
    SIUR_MIN_UPGRADE,
    SIUR_MAX_UPGRADE,
    SIUR_INHERIT_LOSS,
};

constexpr i32 SITEM_UPGRADE_VALTYPES = 27;

// enhance_rule.txt: row lv - 1 is upgrade level lv. Getters give -1 for a level outside 1..rows.
class SItemUpgradeRuleCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 IsValidLv(i32 lv) const { return lv >= 1 && lv <= GetRowNum() ? 1 : 0; }
    i32 GetNeedLv(i32 lv) const { return Col(lv, SIUR_NEED_LV); }
    i32 GetMinStoneCnt(i32 lv) const { return Col(lv, SIUR_MIN_STONE_NUM); }
    i32 GetMinUpgradeVal(i32 lv) const { return Col(lv, SIUR_MIN_UPGRADE); }
    i32 GetMaxUpgradeVal(i32 lv) const { return Col(lv, SIUR_MAX_UPGRADE); }
    i32 GetInheritLossLv(i32 lv) const { return Col(lv, SIUR_INHERIT_LOSS); }
    u32 ReloadFromText(const char* text) { return ReloadText(text, nullptr); }

    static class SItemUpgradeRuleCfgCreator m_Creator;

private:
    i32 Col(i32 lv, i32 col) const { return IsValidLv(lv) ? static_cast<i32>(GetInt(lv - 1, col)) : -1; }
};

// A table of six colour columns indexed by value type 0..26 (a later row of a type replaces an earlier one).
class SItemUpgradeValTypeCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 Reload(const ILogicCfg* old) override;
    u32 ReloadFromText(const char* text) { return ReloadText(text, nullptr) && Build(); }
    // Column quality + 1 of the type's row: 0 for a type outside 0..26, -1 for a type without a row or a
    // quality outside 0..5.
    i32 Value(i32 type, i32 quality) const;

private:
    u32 Build();
    i32 m_index[SITEM_UPGRADE_VALTYPES] = {};
};

class SItemUpgradeCostBaseCfg : public SItemUpgradeValTypeCfg {
public:
    using SItemUpgradeValTypeCfg::SItemUpgradeValTypeCfg;
    i32 GetBaseCost(i32 type, i32 quality) const { return Value(type, quality); }
    static class SItemUpgradeCostBaseCfgCreator m_Creator;
};

class SItemUpgradeMainCfg : public SItemUpgradeValTypeCfg {
public:
    using SItemUpgradeValTypeCfg::SItemUpgradeValTypeCfg;
    i32 GetDelta(i32 type, i32 quality) const { return Value(type, quality); }
};

// enhance_weight.txt: row lv - 1 is level lv.
class SItemUpgradeLvWeightCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    u32 IsValidLv(i32 lv) const { return lv >= 1 && lv <= GetRowNum() ? 1 : 0; }
    // 2147483647 for a level outside 1..rows.
    i32 GetLvWeight(i32 lv) const { return IsValidLv(lv) ? static_cast<i32>(GetInt(lv - 1, 1)) : 2147483647; }
    u32 ReloadFromText(const char* text) { return ReloadText(text, nullptr); }
    static class SItemUpgradeLvWeightCfgCreator m_Creator;
};

class SItemUpgradeRuleCfgCreator : public STabConfigCreator {
public:
    explicit SItemUpgradeRuleCfgCreator(const char* path);
    ILogicCfg* Create() override;
};
class SItemUpgradeCostBaseCfgCreator : public STabConfigCreator {
public:
    explicit SItemUpgradeCostBaseCfgCreator(const char* path);
    ILogicCfg* Create() override;
};
class SItemUpgradeMainCreator : public STabConfigCreator {
public:
    explicit SItemUpgradeMainCreator(const char* path);
    ILogicCfg* Create() override;
};
class SItemUpgradeLvWeightCfgCreator : public STabConfigCreator {
public:
    explicit SItemUpgradeLvWeightCfgCreator(const char* path);
    ILogicCfg* Create() override;
};

// The profession tables 0..4 as one world core sees them.
class SItemUpgradeMainMgr final : public ICfgSubMgr {
public:
    u32 RegSelf(SCfgNameMap& map) override { return m_tables.RegSelf(map, "enhance_prof%d", 0); }
    // The profession's table; null outside 0..4 or when absent.
    SItemUpgradeMainCfg* GetCfg(i32 profession) const {
        return static_cast<SItemUpgradeMainCfg*>(m_tables.Get(profession));
    }

private:
    SCfgIdFamily<5> m_tables;
};

class ILogicCfgMgr;
// "enhance_prof%d" over "./settings/item/enhance_main%d.txt" for 0..4; 0 at the first failed registration.
i32 SGlobalRegUpgradeMainMgr(ILogicCfgMgr* mgr);
