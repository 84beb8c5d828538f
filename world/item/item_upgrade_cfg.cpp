/*
 * Builds the enhancement tables and answers lookups by value type and quality. A creator declares
 * its columns in its constructor, and Create later hands the path and that declaration to a new
 * table. Value-type tables are read through m_index, which Build refills after a successful load,
 * so Value depends on a load having gone through Reload or ReloadFromText. The profession tables
 * share the MakeMain factory, which SGlobalRegUpgradeMainMgr passes on at registration.
 */
#include "world/item/item_upgrade_cfg.h"

#include <cstdio>
#include <new>

#include "core/cfg_standin.h"
#include "core/logiccfg.h"

namespace {

// The type id is column 0 and colours 0 to 5 follow as columns 1 to 6. Value relies on this order:
// quality 3 is read from column 4.
void DecColours(STabConfigCreator& c, const char* fmt) {
    c.DecColInt("enhance_valtype_id");
    char name[64];
    for (i32 q = 0; q < 6; ++q) {
        std::snprintf(name, sizeof name, fmt, q);
        c.DecColInt(name);
    }
}

STabConfigCreator* MakeMain(const char* path) { return new (std::nothrow) SItemUpgradeMainCreator(path); }

}  // namespace

SItemUpgradeRuleCfgCreator SItemUpgradeRuleCfg::m_Creator("./settings/item/enhance_rule.txt");
SItemUpgradeCostBaseCfgCreator SItemUpgradeCostBaseCfg::m_Creator("./settings/item/enhance_base.txt");
SItemUpgradeLvWeightCfgCreator SItemUpgradeLvWeightCfg::m_Creator("./settings/item/enhance_weight.txt");

u32 SItemUpgradeValTypeCfg::Reload(const ILogicCfg* old) { return STabConfigHelper::Reload(old) ? Build() : 0; }

u32 SItemUpgradeValTypeCfg::Build() {
    // Cleared first, so a type dropped from the file does not keep its row from the previous load.
    for (i32& r : m_index) r = -1;
    for (i32 r = 0; r < GetRowNum(); ++r) {
        // Held unsigned, so a negative id turns into a huge number and fails the same test as ids
        // from 27 up.
        const u32 type = GetInt(r, 0);
        if (type < static_cast<u32>(SITEM_UPGRADE_VALTYPES)) m_index[type] = r;
    }
    return 1;
}

i32 SItemUpgradeValTypeCfg::Value(i32 type, i32 quality) const {
    if (type < 0 || type >= SITEM_UPGRADE_VALTYPES) return 0;
    if (quality < 0 || quality > 5) return -1;
    return static_cast<i32>(GetInt(m_index[type], quality + 1));
}

SItemUpgradeRuleCfgCreator::SItemUpgradeRuleCfgCreator(const char* path) : STabConfigCreator(path) {
    for (const char* c : {"enhance_rule_id", "enhance_equip_need_lv", "enhance_min_stone_num", "enhance_min_upgrade",
                          "enhance_max_upgrade", "enhance_upgrade_inherit_loss"})
        DecColInt(c);
}
ILogicCfg* SItemUpgradeRuleCfgCreator::Create() {
    return new (std::nothrow) SItemUpgradeRuleCfg(GetPath(), &GetDecleration());
}

SItemUpgradeCostBaseCfgCreator::SItemUpgradeCostBaseCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColours(*this, "enhance_quality_%d_base");
}
ILogicCfg* SItemUpgradeCostBaseCfgCreator::Create() {
    return new (std::nothrow) SItemUpgradeCostBaseCfg(GetPath(), &GetDecleration());
}

SItemUpgradeMainCreator::SItemUpgradeMainCreator(const char* path) : STabConfigCreator(path) {
    DecColours(*this, "enhance_quality_%d_delta");
}
ILogicCfg* SItemUpgradeMainCreator::Create() {
    return new (std::nothrow) SItemUpgradeMainCfg(GetPath(), &GetDecleration());
}

SItemUpgradeLvWeightCfgCreator::SItemUpgradeLvWeightCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("enhance_lv");
    DecColInt("enhance_weight");
}
ILogicCfg* SItemUpgradeLvWeightCfgCreator::Create() {
    return new (std::nothrow) SItemUpgradeLvWeightCfg(GetPath(), &GetDecleration());
}

i32 SGlobalRegUpgradeMainMgr(ILogicCfgMgr* mgr) {
    return SRegCfgFamily(mgr, "enhance_prof%d", "./settings/item/enhance_main%d.txt", 0, 4, SCFM_ALWAYS, 1, MakeMain);
}
