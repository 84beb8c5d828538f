/*
 * Routes the center's and the database's constellation answers to the player they name, and turns
 * a date into a sign. Both handlers read the player id from bytes 2-5 and do nothing when this
 * world does not hold that player.
 */
#include "world/society/constellation_mgr.h"

#include <cstdio>
#include <cstring>

#include "core/server_core.h"
#include "core/world_module_mgr.h"
#include "db/db_datatable.h"
#include "world/player/player.h"
#include "world/player/playerset.h"
#include "world/society/player_constellation.h"

namespace {

constexpr int kSpeedMatchLen = 90;

// The id starts at offset 2, so it is copied out instead of being read through a u32 pointer that
// might be misaligned.
SPlayer* Find(const u8* at) {
    u32 id;
    std::memcpy(&id, at, 4);
    SPlayerSet* set = SGetPlayerSet();
    return set ? set->FindPlayer(id) : nullptr;
}

}  // namespace

u32 SConstellationMgr::Init() { return SPublishScriptGlobal(this, "SConstellationMgr", "ConstellaMgr"); }

void SConstellationMgr::ProcessCenterMsg(const u8* msg, int len) {
    if (!msg || len < 2 || msg[1] != 0) return;
    if (len < kSpeedMatchLen) {
        char line[80];
        std::snprintf(line, sizeof line, "ConstellaMgr family 13 kind 0 of %d bytes dropped", len);
        if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 4);
        return;
    }
    if (SPlayer* p = Find(msg + 2)) p->GetConstellation().OnSpeedMatchRet(msg + 6);
}

void SConstellationMgr::ProcessDbRet(IProcResult* r) {
    u32 n = 0;
    const u8* ctx = r ? r->GetParam(n) : nullptr;
    if (!ctx || n < 6 || ctx[1] != 0) return;
    if (SPlayer* p = Find(ctx + 2)) p->GetConstellation().OnSetBirthdayRet(r);
}

// January 19 gives sign 0 and January 20 sign 1. December 22 is past the split, so 11 + 1 wraps to
// sign 0. No year is passed in, so February 29 is accepted every time.
i32 SConstellationMgr::GetConstellByDataTime(i32 month, i32 day) {
    // Per month: the last day of the first sign, the month's last day, and the first sign.
    static const i32 kSplit[12][3] = {{19, 31, 0}, {18, 29, 1},  {20, 31, 2},  {20, 30, 3},  {20, 31, 4},  {21, 30, 5},
                                      {22, 31, 6}, {22, 31, 7},  {22, 30, 8},  {23, 31, 9},  {21, 30, 10}, {21, 31, 11}};
    if (month < 1 || month > 12 || day < 1) return -1;
    const i32* m = kSplit[month - 1];
    if (day > m[1]) return -1;
    return day <= m[0] ? m[2] : (m[2] + 1) % 12;
}
