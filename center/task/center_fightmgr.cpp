/*
 * Serves the duel requests of the worlds on the center and keeps no state. RspToFightMap brings
 * two online players into one new instance of a randomly chosen duel map, and RspClearState passes
 * a request to clear a duel state on to the named player's world. Requests that find a player
 * offline or unknown end silently.
 */
#include "center/task/center_fightmgr.h"

#include <cstdio>

#include "center/login/center_playermgr.h"
#include "center/login/cplayer.h"
#include "center/login/login_calls.h"
#include "center/map/center_map_modules.h"
#include "core/center_core.h"
#include "core/cfg_list.h"
#include "core/ini_config.h"
#include "core/server_core.h"

namespace {

constexpr i32 kBattleSection = 6;
constexpr i32 kBattleMaps = 3;

// A registered player counts as online until it is marked offline.
SCPlayer* Online(SCPlayer* p) { return p && p->GetOfflineTime() == 0 ? p : nullptr; }

// The map ids are entries 0 to 2 of the section, picked by the random index; without the
// configuration the map is 0.
u32 DuelMap(i32 which) {
    auto* cfg = SGetCoreCfgAs<SIniConfigHelper>(SWCP_PlayerCfg, SCCP_PlayerCfg);
    return cfg ? static_cast<u32>(cfg->GetInt(kBattleSection, which)) : 0;
}

}  // namespace

u32 SCenterFightMgr::Init() { return SPublishScriptGlobal(this, "SCenterFightMgr", "CFightMgr"); }

void SCenterFightMgr::RspToFightMap(u32 playerId1, u32 playerId2) {
    SCenterPlayerMgr* players = SGetCenterPlayerMgr();
    SCPlayer* a = players ? Online(players->FindPlayer(playerId1)) : nullptr;
    SCPlayer* b = players ? Online(players->FindPlayer(playerId2)) : nullptr;
    // Both players are checked before the instance is made, so neither is moved alone and no
    // instance is created for nobody.
    if (!a || !b) return;
    const u32 map = DuelMap(static_cast<i32>(SLogicRand(kBattleMaps)));
    SCenterMapMgr* maps = SGetCenterModuleAs<SCenterMapMgr>(SCM_MAP);
    const u32 instance = maps ? maps->CreateInstance(map, 0, 0, nullptr, 0, nullptr, nullptr, 0) : 0;
    // Without an instance there is nothing to move to: both invitations were already cleared on the world.
    if (!instance) return;
    char text[64];
    // One script text serves both players, which puts them into the same instance.
    std::snprintf(text, sizeof text, "Me:ChangeMapToPos(%u,1,%u)", map, instance);
    a->WorldExcScript(text);
    b->WorldExcScript(text);
}

void SCenterFightMgr::RspClearState(const char* name, u32 requesterId) {
    if (!name || !name[0]) return;
    SCenterPlayerMgr* players = SGetCenterPlayerMgr();
    SCPlayer* p = players ? Online(players->FindPlayerByName(name)) : nullptr;
    if (!p) return;
    u8 buf[8192];
    // The call carries the named player's own id first, then the requester's.
    const u32 len = SBuildWorldCall(buf, sizeof buf, "FightMgr:ProcClearState", p->GetPlayerId(), requesterId);
    if (len) p->SendMsgToPlayerWorld(buf, len);
}
