/*
 * Declares the smelting table's three integer columns in enum order, creates its config object,
 * and places a query on row times - 1, leaving the row unset for a null table or a number outside
 * the rows.
 */
#include "world/item/smelt_gold_cfg.h"

#include <new>

#include "world/item/item_cfgs.h"

SSmeltGoldCfgCreator::SSmeltGoldCfgCreator(const char* path) : STabConfigCreator(path) {
    DecColInt("smeltgold_times");
    DecColInt("smeltgold_cost_ib");
    DecColInt("smeltgold_gain_gold");
}

ILogicCfg* SSmeltGoldCfgCreator::Create() { return new (std::nothrow) SSmeltGoldCfg(GetPath(), &GetDecleration()); }

SSmeltGoldQueryer::SSmeltGoldQueryer(const SSmeltGoldCfg* cfg, i32 times) {
    if (cfg && times >= 1 && times <= cfg->GetRowNum()) cfg->GetRowQueryer(m_row, times - 1);
}

SSmeltGoldQueryer::SSmeltGoldQueryer(i32 times) : SSmeltGoldQueryer(SGetSmeltGoldCfg(), times) {}
