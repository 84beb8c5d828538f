// The center's side of duels ("CFightMgr"): opens a duel map for an accepted invitation and moves both players
// onto it, and relays a clear request to the world of a player who left the replier's world. Center runner.
#pragma once
#include "core/logic_module.h"
#include "platform/base.h"

class SCenterFightMgr : public ICenterLogicModule {
public:
    // Publishes "CFightMgr"; 0 when that fails.
    u32 Init() override;
    // Both players online: an instance of one of the three duel maps, drawn at random, and the move of each
    // player onto it. Nothing when a player is gone or the instance cannot be made.
    void RspToFightMap(u32 playerId1, u32 playerId2);
    // Has the named player's world clear that player's invitation, when requesterId is its partner.
    void RspClearState(const char* name, u32 requesterId);
};

SCenterFightMgr* SGetCenterFightMgr();
