#include "world/society/society_cfgs.h"

#include "core/world_cfg_list.h"
#include "core/center_cfg_list.h"

namespace {

SStandinTabCreator<SLeagueTaskSet> s_LeagueTask("./settings/task/leaguetask.txt");
SStandinTabCreator<SRankListSet> s_RankList("./settings/task/ranklist.txt");
SStandinTabCreator<SScoreSet> s_Score("./settings/task/score.txt");
SStandinTabCreator<SPlayerHouseLv> s_houselv("./settings/player/houselv.txt");
SStandinTabCreator<SPlantSet> s_PlantTemplate("./settings/player/plant.txt");
SStandinIniCreator<SMarriageCfg> s_MarrageCfg("./settings/player/marriage.ini");
SStandinTabCreator<SLifeResSet> s_lifeskillsource("./settings/skill/lifeskillsource.txt");
SStandinTabCreator<SScoreTypeSet> s_pointrank("./settings/pointrank.txt");
SStandinTabCreator<SConstellationSet> s_constellation("./settings/player/constellation.txt");
SStandinTabCreator<SConstellBuffSet> s_constellbuff("./settings/player/constellbuff.txt");
SStandinTabCreator<SConstellStarSet> s_constellstar("./settings/player/constellstar.txt");
SStandinIniCreator<SLeagueCfg> s_LeagueCfg("./settings/task/leaguecfg.ini");
SStandinTabCreator<SLeagueBuildSet> s_LeagueBuild("./settings/task/leaguebuild.txt");
SStandinTabCreator<SLeagueBuildUpgradeSet> s_LeagueBuildUpgrade("./settings/task/leaguebuildupgrade.txt");
SStandinTabCreator<SLeagueShopSellSet> s_LeagueShopSell("./settings/task/leagueshopsell.txt");
SStandinTabCreator<SRankWrdSet> s_Rankwrd("./settings/task/rankwrd.txt");
SStandinIniCreator<SConstellCfg> s_constellcfg("./settings/player/constellcfg.ini");

const SCfgDecl kDecls[] = {
    {"LeagueTask", &s_LeagueTask, 1},
    {"RankList", &s_RankList, 1},
    {"Score", &s_Score, 1},
    {"houselv", &s_houselv, 1},
    {"PlantTemplate", &s_PlantTemplate, 1},
    {"MarrageCfg", &s_MarrageCfg, 1},
    {"lifeskillsource", &s_lifeskillsource, 1},
    {"pointrank", &s_pointrank, 1},
    {"constellation", &s_constellation, 1},
    {"constellbuff", &s_constellbuff, 1},
    {"constellstar", &s_constellstar, 1},
    {"LeagueCfg", &s_LeagueCfg, 1},
    {"LeagueBuild", &s_LeagueBuild, 1},
    {"LeagueBuildUpgrade", &s_LeagueBuildUpgrade, 1},
    {"LeagueShopSell", &s_LeagueShopSell, 1},
    {"Rankwrd", &s_Rankwrd, 1},
    {"constellcfg", &s_constellcfg, 1},
};

}  // namespace

i32 SRegWorldSocietyCfg(ILogicCfgMgr* mgr, const char* name) {
    return SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
}

SRankListSet* SGetRankListSet() { return static_cast<SRankListSet*>(SGetCoreCfg(SWCP_RankList, SCCP_RankList)); }
SScoreSet* SGetScoreSet() { return static_cast<SScoreSet*>(SGetCoreCfg(SWCP_Score, SCCP_Score)); }
SPlayerHouseLv* SGetPlayerHouseLv() { return static_cast<SPlayerHouseLv*>(SGetWorldCfg(SWCP_houselv)); }
SPlantSet* SGetPlantSet() { return static_cast<SPlantSet*>(SGetWorldCfg(SWCP_PlantTemplate)); }
SMarriageCfg* SGetMarriageCfg() { return static_cast<SMarriageCfg*>(SGetWorldCfg(SWCP_MarrageCfg)); }
SLifeResSet* SGetLifeResSet() { return static_cast<SLifeResSet*>(SGetWorldCfg(SWCP_lifeskillsource)); }
SScoreTypeSet* SGetScoreTypeSet() { return static_cast<SScoreTypeSet*>(SGetCoreCfg(SWCP_pointrank, SCCP_pointrank)); }
SConstellationSet* SGetConstellationSet() { return static_cast<SConstellationSet*>(SGetWorldCfg(SWCP_constellation)); }
SConstellBuffSet* SGetConstellBuffSet() { return static_cast<SConstellBuffSet*>(SGetWorldCfg(SWCP_constellbuff)); }
SConstellStarSet* SGetConstellStarSet() { return static_cast<SConstellStarSet*>(SGetWorldCfg(SWCP_constellstar)); }
SLeagueCfg* SGetLeagueCfg() { return static_cast<SLeagueCfg*>(SGetCoreCfg(SWCP_LeagueCfg, SCCP_LeagueCfg)); }
SLeagueBuildSet* SGetLeagueBuildSet() { return static_cast<SLeagueBuildSet*>(SGetCoreCfg(SWCP_LeagueBuild, SCCP_LeagueBuild)); }
SLeagueBuildUpgradeSet* SGetLeagueBuildUpgradeSet() { return static_cast<SLeagueBuildUpgradeSet*>(SGetCoreCfg(SWCP_LeagueBuildUpgrade, SCCP_LeagueBuildUpgrade)); }
SLeagueShopSellSet* SGetLeagueShopSellSet() { return static_cast<SLeagueShopSellSet*>(SGetCoreCfg(SWCP_LeagueShopSell, SCCP_LeagueShopSell)); }
SRankWrdSet* SGetRankWrdSet() { return static_cast<SRankWrdSet*>(SGetCoreCfg(SWCP_Rankwrd, SCCP_Rankwrd)); }
SConstellCfg* SGetConstellCfg() { return static_cast<SConstellCfg*>(SGetWorldCfg(SWCP_constellcfg)); }
SLeagueTaskSet* SGetLeagueTaskSet() { return static_cast<SLeagueTaskSet*>(SGetCenterCfg(SCCP_LeagueTask)); }

