// The login scene table "LoginScence" ("./settings/map/loginscence.ini"): the scenes, movies, frames and
// sound of the login screens, the predefined roles, the appearance of a new role of each profession and the
// introductions of the five professions. The server itself uses only the new-role appearance; the rest is
// declared so the file keeps its fixed layout. Reads never fail: missing values give the stated defaults.
#pragma once
#include "core/ini_config.h"

// Keys of an introduction section, in declaration order.
enum SLoginScenceProfIntroVar : i32 {
    SLSPI_GAMEMETHORD = 0,
    SLSPI_HISTROY,
    SLSPI_PROFNAME,
    SLSPI_FOCUSEFRAME,
    SLSPI_BASICINTRO,
    SLSPI_SKILLDESC,
    SLSPI_DIFFICULT,
    SLSPI_POS,
};

class SLoginScenceCfg : public SIniConfigHelper {
public:
    using SIniConfigHelper::SIniConfigHelper;
    ~SLoginScenceCfg() override = default;

    // Key index (0..23) of profession prof's (0..4) new-role section; 1 for anything outside or negative.
    i32 GetNewRoleFigure(i32 prof, i32 index) const;
    // A text key of profession prof's introduction; "" outside 0..4 or 0..7.
    const char* GetProfIntro(i32 prof, SLoginScenceProfIntroVar var) const;
    // An integer key of the introduction; -1 outside 0..4 or 0..7.
    i32 GetProfIntroInt(i32 prof, SLoginScenceProfIntroVar var) const;
    i32 GetScenceNewRolePosX(i32) const { return 0; }
    i32 GetScenceNewRolePosY(i32) const { return 0; }
    i32 GetScenceNewRoleDir(i32) const { return 0; }
    i32 GetScenceNewRolePosZ(i32) const { return 0; }
};

class SLoginScenceCfgCreator : public SIniConfigCreator {
public:
    SLoginScenceCfgCreator();
    // A new, empty SLoginScenceCfg over the declaration.
    ILogicCfg* Create() override;
    static SLoginScenceCfgCreator& Instance();
};

// Registers "LoginScence" in the first pass; 0 for a null manager or a name already taken. Main thread.
u32 SRegLoginScenceCfg(ILogicCfgMgr* mgr);

// The versions of "LoginScence" and "PlayerCfg" that the center's configuration list shows; null off the
// center runner.
SLoginScenceCfg* SGetLoginScenceCfg();
SIniConfigHelper* SGetCenterPlayerCfg();
