#include "center/login/login_scence_cfg.h"

#include <cstdio>

#include "core/center_cfg_list.h"

namespace {

constexpr i32 kNewRoleFirst = 2;
constexpr i32 kIntroFirst = 7;
constexpr i32 kProfs = 5;
constexpr i32 kFigures = 24;

}  // namespace

SLoginScenceCfgCreator::SLoginScenceCfgCreator() : SIniConfigCreator("./settings/map/loginscence.ini") {
    BeginDecSection("login_scence_map");
    for (const char* k : {"login_scence_mapname", "login_start_scence_map", "login_start_scence_cameraction",
                          "login_newrole_scence_map"}) {
        DecKeyStr(k, 64);
    }
    for (const char* k : {"login_start_movie_id", "login_webstart_movie_id", "login_start_frame",
                          "login_webstart_frame", "login_newrole_frame", "login_webnewrole_frame",
                          "login_newroleret_frame", "login_webnewroleret_frame", "login_newroletosel_frame"}) {
        DecKeyInt(k);
    }
    DecKeyStr("login_sel_sound", 64);
    EndDecSection();
    BeginDecSection("login_scence_role");
    DecKeyStr("login_scene_movierole_predef", 64);
    DecKeyStr("login_scene_newrole_predef", 64);
    EndDecSection();
    char name[64];
    for (i32 p = 0; p < kProfs; ++p) {
        std::snprintf(name, sizeof name, "login_scence_newrole%d", p);
        BeginDecSection(name);
        for (i32 i = 0; i < kFigures; ++i) {
            std::snprintf(name, sizeof name, "figure_%d", i);
            DecKeyInt(name);
        }
        EndDecSection();
    }
    for (i32 p = 0; p < kProfs; ++p) {
        std::snprintf(name, sizeof name, "login_scence_prof_%d_intro", p);
        BeginDecSection(name);
        DecKeyStr("gamemethord", 64);
        DecKeyStr("histroy", 64);
        DecKeyStr("profname", 64);
        DecKeyInt("focuseframe");
        DecKeyStr("basicintro", 256);
        DecKeyStr("skilldesc", 64);
        DecKeyInt("difficult");
        DecKeyStr("pos", 64);
        EndDecSection();
    }
}

ILogicCfg* SLoginScenceCfgCreator::Create() { return new SLoginScenceCfg(GetPath(), &GetSections()); }

SLoginScenceCfgCreator& SLoginScenceCfgCreator::Instance() {
    static SLoginScenceCfgCreator creator;
    return creator;
}

i32 SLoginScenceCfg::GetNewRoleFigure(i32 prof, i32 index) const {
    if (prof < 0 || prof >= kProfs || index < 0 || index >= kFigures) return 1;
    i32 v = static_cast<i32>(GetInt(kNewRoleFirst + prof, index));
    return v < 0 ? 1 : v;
}

const char* SLoginScenceCfg::GetProfIntro(i32 prof, SLoginScenceProfIntroVar var) const {
    if (prof < 0 || prof >= kProfs || var < 0 || var > SLSPI_POS) return "";
    if (var == SLSPI_FOCUSEFRAME || var == SLSPI_DIFFICULT) return "";
    return GetStr(kIntroFirst + prof, var);
}

i32 SLoginScenceCfg::GetProfIntroInt(i32 prof, SLoginScenceProfIntroVar var) const {
    if (prof < 0 || prof >= kProfs || (var != SLSPI_FOCUSEFRAME && var != SLSPI_DIFFICULT)) return -1;
    return static_cast<i32>(GetInt(kIntroFirst + prof, var));
}

u32 SRegLoginScenceCfg(ILogicCfgMgr* mgr) {
    return mgr ? mgr->RegCfg("LoginScence", &SLoginScenceCfgCreator::Instance(), 1) : 0;
}

SLoginScenceCfg* SGetLoginScenceCfg() { return dynamic_cast<SLoginScenceCfg*>(SGetCenterCfg(SCCP_LoginScence)); }

SIniConfigHelper* SGetCenterPlayerCfg() { return dynamic_cast<SIniConfigHelper*>(SGetCenterCfg(SCCP_PlayerCfg)); }
