// The smelting table "./settings/item/smeltgoldcfg.txt" (registered as "SmeltGoldCfg"): one row per smelting
// of a period, row n - 1 for the n-th smelting. Loaded versions are read-only and may be read from any thread
// once published.
#pragma once
#include "core/tab_config.h"

enum SSmeltGoldCol : i32 {
    SSGC_TIMES = 0,     // smeltgold_times, not consulted by the lookup
    SSGC_COST_IB = 1,   // smeltgold_cost_ib: premium currency paid
    SSGC_GAIN_GOLD = 2, // smeltgold_gain_gold: money gained, in percent units
};

class SSmeltGoldCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
};

class SSmeltGoldCfgCreator : public STabConfigCreator {
public:
    explicit SSmeltGoldCfgCreator(const char* path = "./settings/item/smeltgoldcfg.txt");
    ILogicCfg* Create() override;
};

// The row of smelting number `times` (row times - 1); invalid for 0, a number beyond the rows or no table.
class SSmeltGoldQueryer {
public:
    SSmeltGoldQueryer(const SSmeltGoldCfg* cfg, i32 times);
    // The calling core's table.
    explicit SSmeltGoldQueryer(i32 times);
    i32 IsValid() const { return m_row.IsValid(); }
    i32 GetCostIB() const { return static_cast<i32>(m_row.GetInt(SSGC_COST_IB)); }
    i32 GetGainGold() const { return static_cast<i32>(m_row.GetInt(SSGC_GAIN_GOLD)); }

private:
    STabRowQueryer m_row;
};
