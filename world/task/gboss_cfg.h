// The global boss's award table "GBoss". Its rows, by 0-based row number: 0..9 ranks 1..10, 10 every other
// participant whose damage reaches 1% of the life pool, 11 every participant, 12 the killer.
#pragma once
#include "core/tab_config.h"

enum SGBossCfgCol : i32 {
    SGBC_COND = 0,
    SGBC_SUC_RATE = 1,
    SGBC_FAILED_RATE = 2,
};

class SGBossCfg : public STabConfigHelper {
public:
    using STabConfigHelper::STabConfigHelper;
    static constexpr i32 kRowOnePercent = 10;
    static constexpr i32 kRowEveryone = 11;
    static constexpr i32 kRowKiller = 12;
    // The percent of a row for a killed boss or a time-out; -1 for a missing row.
    i32 GetRate(i32 row, u32 killed) const;
};

class SGBossCfgCreator : public STabConfigCreator {
public:
    explicit SGBossCfgCreator(const char* path);
    ILogicCfg* Create() override;
};
