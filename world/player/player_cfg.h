// The player configuration "./settings/player/playercfg.ini", registered as "PlayerCfg": seven sections of
// plain integer keys that the player components and many other subsystems read by (section index, key
// index). The indexes below follow the declaration in player_cfg_keys.inc; a key the file lacks reads -1.
//
// Both the center and the world cores read it through their configuration lists; SGetPlayerCfg gives the
// calling core's current version.
#pragma once
#include "core/ini_config.h"
#include "core/logiccfg.h"
#include "platform/base.h"

// Section indexes.
enum SPlayerCfgSection : i32 {
    SPCS_COMMONVAR = 0,
    SPCS_PRAY = 1,
    SPCS_RANDTASK = 2,
    SPCS_TREASUREBOWL = 3,
    SPCS_GBOSS = 4,
    SPCS_BILLBOARDFIGURE = 5,
    SPCS_BATTLEATTR = 6,
    SPCS_COUNT = 7,
};

// Key indexes of each section: PCV_ PlayerCommonVar, PPR_ PlayerPray, PRT_ PlayerRandTask, PTB_
// PlayerTreasureBowl, PGB_ SPlayerGBoss, PBF_ SPlayerBillboardFigure, PBA_ SPlayerBattleAttr; <id>_COUNT
// is the section's key count.
#define PCFG_SECTION(id, text) enum SPlayerCfgKey_##id : i32 {
#define PCFG_KEY(id, name, text) id##_##name,
#define PCFG_END(id) id##_COUNT };
#include "world/player/player_cfg_keys.inc"
#undef PCFG_SECTION
#undef PCFG_KEY
#undef PCFG_END

// One loaded version: an ini table with no operation of its own.
class SPlayerCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
    // The key's value, -1 when missing or out of range.
    i32 Get(i32 section, i32 key) const { return static_cast<i32>(GetInt(section, key)); }
};

class SPlayerCfgCreator : public SIniConfigCreator {
public:
    // Declares the seven sections and their keys in order.
    SPlayerCfgCreator();
    ILogicCfg* Create() override;
    // The process's creator (a static that outlives the manager).
    static SPlayerCfgCreator m_Creator;
};

// The registration name.
constexpr const char* kPlayerCfgName = "PlayerCfg";
// Registers "PlayerCfg" in the first pass; 0 for a null manager or a name already taken. Main thread.
u32 SRegPlayerCfg(ILogicCfgMgr* mgr);

// The calling core's current version; null off a runner with a bound list (core/cfg_list.h).
SPlayerCfg* SGetPlayerCfg();
// A value of section PlayerCommonVar; -1 without a table.
i32 SGetPlayerComVar(i32 key);
