// Center leagues for tests and benchmarks: a port that reaches no player or world, and a league loaded as
// formal from a "LoadSociety" row of its id alone.
#pragma once
#include <string>
#include <vector>

#include "center/society/center_leagueobj.h"
#include "db/db_datatable.h"

namespace orvtest {

class SQuietLeaguePort : public ICLeaguePort {
public:
    i32 SendToWorld(u32, const void*, u32) override { return 1; }
    u32 WorldOfRole(const SLUUID&) override { return 0; }
    u32 WorldOfPlayer(u32) override { return 0; }
    u32 PlayerOfRole(const SLUUID&) override { return 0; }
    i32 DbIndexOfPlayer(u32) override { return -1; }
    u32 IsOnlineByName(const char*) override { return 0; }
    void SocietyMsgToRole(const SLUUID&, i32) override {}
    void LeagueMsg(const SLUUID&, u32, const char*, const char*) override {}
    void SendMail(const char*, const char*, const char*, const i32*) override {}
    void SaveGMCmd(const char*, const char*) override {}
    u32 IsInSOTTime(u32) override { return 0; }
};

// Inits league as id (registry index index, no load queued) and loads it as a formal level-1 league whose
// weekly activities were last reset at resetTime (0: never, so its first second resets them).
inline void LoadFormalLeague(SCLeagueObj& league, const std::string& id, u32 index, u32 resetTime = 0) {
    league.Init(SLUUID(id.c_str()), "", index, 5, 0, nullptr, 0);
    std::vector<u8> buf(16384);
    SDataTable t;
    t.Init(buf.data(), static_cast<u32>(buf.size()));
    std::string ctx(52, '\0');
    ctx[0] = 10;
    ctx.replace(2, id.size(), id);
    t.SetArg(ctx.data(), static_cast<u32>(ctx.size()));
    t.SetRowColCount(1, 32);
    t.AppendData(0, 0, id.data(), static_cast<u32>(id.size()));
    t.AppendData(0, 2, "1", 1);
    t.AppendData(0, 3, "1", 1);
    // The data blob: no research, skills or prayer groups, then the tail with the reset time.
    u8 blob[33] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 9, 0, 0, 0};
    for (int b = 0; b < 4; ++b) blob[24 + b] = static_cast<u8>(resetTime >> (8 * b));
    t.AppendData(0, 18, blob, sizeof blob);
    t.SetRetCode(1);
    t.SetExeCode(0);
    league.ProcessDbRet(&t);
}

}  // namespace orvtest
