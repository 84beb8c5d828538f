/*
 * Pairs one static creator with a table name for each society table and registers a single table
 * when asked for it by name. The getters take another path: they ask the core for a loaded table
 * by its SWCP id and hand it back as a fixed type. The name in the list and the id in a getter are
 * therefore two separate keys to the same table.
 */
#include "world/society/society_cfgs.h"


namespace {

SLeagueTaskSetCreator s_LeagueTask;
SRankListSetCreator s_RankList;
SScoreSetCreator s_Score;
SPlayerHouseLvCreator s_houselv;
SPlantSetCreator s_PlantTemplate;
SMarriageCfgCreator s_MarrageCfg;
SLifeResSetCreator s_lifeskillsource;
SScoreTypeSetCreator s_pointrank;
SConstellationSetCreator s_constellation;
SConstellBuffSetCreator s_constellbuff;
SConstellStarSetCreator s_constellstar;
SLeagueCfgCreator s_LeagueCfg;
SLeagueBuildSetCreator s_LeagueBuild;
SLeagueBuildUpgradeSetCreator s_LeagueBuildUpgrade;
SLeagueShopSellSetCreator s_LeagueShopSell;
SRankWrdSetCreator s_Rankwrd;
SConstellCfgCreator s_constellcfg;

// The string is the key a requested name is matched against, so its exact spelling counts: with
// "MarrageCfg" changed here, a request for that name would get -1.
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
    // The row count comes from the array itself, so a row added to kDecls is covered without
    // another change.
    return SRegCfgByName(mgr, kDecls, sizeof kDecls / sizeof kDecls[0], name);
}

// In each getter the type and the id are matched by hand, so change both together. Callers must
// allow for null.
SPlayerHouseLv* SGetPlayerHouseLv() { return SGetCoreCfgAs<SPlayerHouseLv>(SWCP_houselv, SCFG_NO_POS); }
SPlantSet* SGetPlantSet() { return SGetCoreCfgAs<SPlantSet>(SWCP_PlantTemplate, SCFG_NO_POS); }
SMarriageCfg* SGetMarriageCfg() { return SGetCoreCfgAs<SMarriageCfg>(SWCP_MarrageCfg, SCFG_NO_POS); }
SLifeResSet* SGetLifeResSet() { return SGetCoreCfgAs<SLifeResSet>(SWCP_lifeskillsource, SCFG_NO_POS); }
SConstellationSet* SGetConstellationSet() { return SGetCoreCfgAs<SConstellationSet>(SWCP_constellation, SCFG_NO_POS); }
SConstellBuffSet* SGetConstellBuffSet() { return SGetCoreCfgAs<SConstellBuffSet>(SWCP_constellbuff, SCFG_NO_POS); }
SConstellStarSet* SGetConstellStarSet() { return SGetCoreCfgAs<SConstellStarSet>(SWCP_constellstar, SCFG_NO_POS); }
SConstellCfg* SGetConstellCfg() { return SGetCoreCfgAs<SConstellCfg>(SWCP_constellcfg, SCFG_NO_POS); }

