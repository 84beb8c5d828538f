/*
 * Hands each database result to the GM agent of the player whose id its parameter block carries.
 */
#include "world/society/world_gamemaster_mgr.h"

#include <cstring>

#include "db/db_datatable.h"
#include "world/player/player.h"
#include "world/player/playerset.h"
#include "world/society/wplayer_gmagent.h"

u32 SWorldGameMasterMgr::Init() { return SPublishScriptGlobal(this, "SWorldGameMasterMgr", "GMMgr"); }

void SWorldGameMasterMgr::ProcessDbRet(IProcResult* result) {
    u32 len = 0;
    const u8* ctx = result ? result->GetParam(len) : nullptr;
    // The id fills bytes 2 to 5, so 6 is the shortest usable block.
    if (!ctx || len < 6) return;
    u32 playerId;
    std::memcpy(&playerId, ctx + 2, 4);
    SPlayerSet* players = SGetPlayerSet();
    // If the player can't be found by now, the result is dropped silently.
    if (SPlayer* p = players ? players->FindPlayer(playerId) : nullptr) p->GetGMAgent().ProcessDBRet(result);
}

SWorldGameMasterMgr* SGetGameMasterMgr() { return SGetWorldModuleAs<SWorldGameMasterMgr>(SWM_GAMEMASTER); }
