// The durability wear table "Abrade" ("./settings/item/abrade.ini"): the two factors of the repair price of worn
// equipment, and four wear-mode sections that are declared and loaded but not consulted.
#pragma once
#include "core/ini_config.h"

enum SItemAbradeSection : i32 {
    SIAS_REPAIR = 0,  // abrade_repair
    SIAS_MODE_0 = 1,  // abrade_mode_0..3
};
enum SItemAbradeRepairKey : i32 {
    SIAK_REPAIR_FACTOR = 0,          // abrade_repair_factor
    SIAK_REPAIR_MAXDUR_DROPFACTOR,   // abrade_repair_maxdur_dropfactor
};

class SItemAbradeCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
    // -1 for a key the file lacks.
    i32 GetRepairFactor() const { return static_cast<i32>(GetInt(SIAS_REPAIR, SIAK_REPAIR_FACTOR)); }
    i32 GetRepairDropFactor() const { return static_cast<i32>(GetInt(SIAS_REPAIR, SIAK_REPAIR_MAXDUR_DROPFACTOR)); }
};

class SItemAbradeCfgCreator : public SIniConfigCreator {
public:
    SItemAbradeCfgCreator();
    ILogicCfg* Create() override;
};
