#include "world/player/player_cfgs.h"


namespace {

const SCfgDecl kDecls[] = {
    {"FatigueCfg", &SFatigueSetCreator::m_Creator, 1},
    {"AudioCfg", &SAudioCfg::m_Creator, 1},
    {"BattlePredefScoreCfg", &SPlayerBattlePredefScoreCreator::m_Creator, 1},
    {"achievement", &SPlayerAchieveCreator::m_Creator, 1},
    {"PlayerTitle", &SPlayerTitleSetCreator::m_Creator, 1},
    {"Movie", &SMovieCreator::m_Creator, 1},
    {"CoolDownCfg", &SCoolDownCreator::m_Creator, 1},
};

}  // namespace

i32 SRegWorldPlayerCfg(ILogicCfgMgr* mgr, const char* name) {
    return SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
}

// A list may hold another class under these names (tests fill their lists with empty tables), so the
// player's own tables are taken only when they are what they claim.
SFatigueSet* SGetFatigueSet() { return dynamic_cast<SFatigueSet*>(SGetCoreCfg(SWCP_FatigueCfg, SCFG_NO_POS)); }
SAudioCfg* SGetAudioCfg() { return SGetCoreCfgAs<SAudioCfg>(SWCP_AudioCfg, SCFG_NO_POS); }
SPlayerBattlePredefScore* SGetBattlePredefScore() {
    return SGetCoreCfgAs<SPlayerBattlePredefScore>(SWCP_BattlePredefScoreCfg, SCFG_NO_POS);
}
SPlayerAchieveCfg* SGetPlayerAchieveCfg() {
    return dynamic_cast<SPlayerAchieveCfg*>(SGetCoreCfg(SWCP_achievement, SCFG_NO_POS));
}
SPlayerTitleSet* SGetPlayerTitleSet() { return dynamic_cast<SPlayerTitleSet*>(SGetCoreCfg(SWCP_PlayerTitle, SCFG_NO_POS)); }
SMovieCfg* SGetMovieCfg() { return SGetCoreCfgAs<SMovieCfg>(SWCP_Movie, SCFG_NO_POS); }
SCoolDownCfg* SGetCoolDownCfg() { return dynamic_cast<SCoolDownCfg*>(SGetCoreCfg(SWCP_CoolDownCfg, SCFG_NO_POS)); }

// ---- level tables ----

namespace {

constexpr const char* kPlayerLvName = "PlayerLv%d0";
constexpr const char* kPlayerLvPath = "./settings/player/playerlv/levelup_%d_0.txt";

const SPlayerLvCfgMgr* LvMgr() { return static_cast<const SPlayerLvCfgMgr*>(SGetCoreCfgSubMgr(SCFGSUB_PLAYERLV)); }

}  // namespace

u32 SPlayerLvCfgMgr::RegSelf(SCfgNameMap& map) { return m_tables.RegSelf(map, kPlayerLvName, 0); }

SPlayerLvCfg* SPlayerLvCfgMgr::GetLvCfg(i32 profession, i32 series) const {
    return series == 0 ? static_cast<SPlayerLvCfg*>(m_tables.Get(profession)) : nullptr;
}

i32 SGlobalRegPlayerLvCfg(ILogicCfgMgr* mgr) {
    return SRegCfgFamily(mgr, kPlayerLvName, kPlayerLvPath, 0, 4, SCFM_ALWAYS, 1, SMakeStandinTabCreator<SPlayerLvCfg>);
}

ICfgSubMgr* SMakeWorldPlayerCfgSubMgr(u32 kind) {
    return kind == SCFGSUB_PLAYERLV ? new (std::nothrow) SPlayerLvCfgMgr : nullptr;
}

u32 SGetPlayerMaxLv(i32 profession, i32 series) {
    const SPlayerLvCfgMgr* mgr = LvMgr();
    const SPlayerLvCfg* t = mgr ? mgr->GetLvCfg(profession, series) : nullptr;
    return t ? static_cast<u32>(t->GetRowNum()) : 0;
}

STabRowQueryer SGetPlayerLvCfg(i32 profession, i32 series, i32 level) {
    STabRowQueryer row;
    const SPlayerLvCfgMgr* mgr = LvMgr();
    if (const SPlayerLvCfg* t = mgr ? mgr->GetLvCfg(profession, series) : nullptr) t->GetRowQueryer(row, level - 1);
    return row;
}

