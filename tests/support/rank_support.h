// Rankings for the tests: the database's answer to a world's ranking refresh, built by hand.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "records/rank_cfgs.h"
#include "tests/support/rows_result.h"
#include "tests/support/test_support.h"
#include "world/map/instance_choice.h"
#include "world/map/map_template.h"
#include "world/society/world_ranking_mgr.h"

namespace orvtest {

// The refresh context: category 3, kind 5, score type, version, initial-load flag.
inline std::string RankRefreshCtx(u32 scoreType, u16 version, u32 initial = 0) {
    std::string c(12, '\0');
    c[0] = 3;
    c[1] = 5;
    std::memcpy(&c[2], &scoreType, 4);
    std::memcpy(&c[6], &version, 2);
    std::memcpy(&c[8], &initial, 4);
    return c;
}

// One answer row per name, in GetPointRank's columns (point, name, league, uuid, value, profession, level,
// position, extra); values count down from 1000.
inline RowsResult RankRefreshAnswer(u32 scoreType, u16 version, const std::vector<std::string>& names,
                                    u32 initial = 0, i32 ret = 1) {
    std::vector<std::vector<std::string>> rows;
    for (size_t i = 0; i < names.size(); ++i) {
        rows.push_back({std::to_string(scoreType), names[i], "L" + std::to_string(i), "u" + std::to_string(i),
                        std::to_string(1000 - i), std::to_string(i % 5), std::to_string(10 + i),
                        std::to_string(i + 1), std::to_string(7)});
    }
    return RowsResult(ret, RankRefreshCtx(scoreType, version, initial), rows);
}

// Fills the calling world's cached ranking of a score type as a refresh answer would.
inline void FillRankCache(u32 scoreType, const std::vector<std::string>& names, u16 version = 1) {
    RowsResult r = RankRefreshAnswer(scoreType, version, names);
    if (SWorldRankingMgr* m = SGetWorldRankingMgr()) m->ProcessDbRet(&r);
}

// Registers the sample's rank list with what it compiles from: the sample's instance choices and, when the
// test has no map templates of its own, an empty template table. Call in the test folder before LoadAll; 1
// when all went well.
inline i32 RegSampleRankList(ILogicCfgMgr* mgr) {
    static SRankListSetCreator lists("./settings/task/ranklist.txt");
    if (system("mkdir -p settings/task settings/map && cp " ORV_SOURCE_DIR "/sample/settings/task/ranklist.txt "
               "settings/task/ && cp " ORV_SOURCE_DIR "/sample/settings/map/instancechoice.txt settings/map/") != 0)
        return 0;
    if (access("settings/map/maptemplate.txt", F_OK) != 0) {
        if (!WriteFile("settings/map/maptemplate.txt", "map_id\r\n0\r\n")) return 0;
        if (!mgr->RegCfg("MapTemplate", &SMapTemplateSet::m_Creator, 1)) return 0;
    }
    return mgr->RegCfg("InstanceChoice", &SInstanceChoice::m_Creator, 1) && mgr->RegCfg("RankList", &lists, 1) ? 1 : 0;
}

}  // namespace orvtest
