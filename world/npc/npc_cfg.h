// The NPC settings "./settings/npc/npccfg.ini" (registered as "NpcCfg"): the constants shared by all actors,
// integers read by (section, key) declaration index. Section 0 "NpcCommonVar", section 1 "NpcValueSettings".
#pragma once
#include "core/ini_config.h"
#include "platform/base.h"

// Keys of section 0 the actors read.
enum SNpcCfgKey : i32 {
    SNCK_DROP_PERSIST_TIME = 0,
    SNCK_DROP_MONEY_LOG_AMOUNT = 1,
    SNCK_DEFG_NORMAL = 3,
    SNCK_JUMP_G_FIRST = 4,  // 3 + 3 x profession + jump level
    SNCK_RELAX_INTERVAL = 19,
    SNCK_HURTAWAY_LANDKEEP_FRAME = 20,
    SNCK_MINISTUN_RESIST_PROF_FIRST = 26,  // + profession
    SNCK_MINISTUN_RESIST_COMMON = 31,
    SNCK_DEF_CATCHED_TIME = 32,
    SNCK_Z_SPEED_FIRST = 33,  // 32 + 3 x profession + jump level
    SNCK_ATTR_INIT_LV_APPEND = 57,
    SNCK_LV_DATA_FUNC_A = 58,
    SNCK_FELLDOWN_LINE = 60,
    SNCK_WEAPONENERGY_A = 63,
    SNCK_LIFEMANA_RECOVERY_INTERVAL = 74,
    SNCK_RUNTIMEL_A = 75,
    SNCK_RUNTIMEMDEF_D = 78,
    SNCK_VALUE_PARAM = 82,
    SNCK_COMMON_COUNT = 83,
};

class SNpcCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
    // Every key takes the file's value on every load, then the unit conversions (gravities / 400, a negative
    // gravity reading 1; the relax interval and land-keep frames / 50; jump speeds / 20, all truncating toward
    // zero); 0 when the parse fails.
    u32 Reload(const ILogicCfg* old) override;
    // The same from a text (tests).
    u32 LoadText(const char* text);
    // A key of section 0 (-1 when nothing is loaded).
    i32 Common(i32 key) const { return static_cast<i32>(GetInt(0, key)); }

private:
    void Convert();
};

class SNpcCfgCreator : public SIniConfigCreator {
public:
    explicit SNpcCfgCreator(const char* path = "./settings/npc/npccfg.ini");
    ILogicCfg* Create() override;
};
