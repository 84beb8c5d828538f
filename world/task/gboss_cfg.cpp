/*
 * Looks up an award percent by row and boss outcome, and declares the table's columns.
 */
#include "world/task/gboss_cfg.h"

#include <new>

i32 SGBossCfg::GetRate(i32 row, u32 killed) const {
    if (row < 0 || row >= GetRowNum()) return -1;
    return static_cast<i32>(GetInt(row, killed ? SGBC_SUC_RATE : SGBC_FAILED_RATE));
}

SGBossCfgCreator::SGBossCfgCreator(const char* path) : STabConfigCreator(path) {
    // The declaration order must match SGBossCfgCol, whose values index these columns.
    DecColStr("gboss_cond", 64);
    DecColInt("gboss_suc_rate");
    DecColInt("gboss_failed_rate");
}

ILogicCfg* SGBossCfgCreator::Create() { return new (std::nothrow) SGBossCfg(GetPath(), &GetDecleration()); }
