// Stand-in for the player components of the world-side society agents other than league and team: the house
// agent, bound to its player and doing nothing yet (mail, chat, friends, auction, marriage, ranking, the GM
// question box, the treasure bowl, votes and constellations have their own files).
// Each component is a plain member of the player object, bound with Init(owner pool index) and released
// with Unit(); it runs on the owning world's runner.
#pragma once
#include <cstdio>

#include "platform/base.h"
#include "world/society/wplayer_aucagent.h"
#include "world/society/wplayer_chat.h"
#include "world/society/wplayer_gmagent.h"
#include "world/society/wplayer_friendagent.h"
#include "world/society/wplayer_mailagent.h"
#include "world/society/marriager.h"
#include "world/society/player_constellation.h"
#include "world/society/wplayer_rankagent.h"
#include "world/society/player_treasurebowl.h"
#include "world/society/player_vote.h"

class IProcResult;

// What each part does until its subsystem runs: remembers its player.
class SPlayerBoundPart {
public:
    void Init(int ownerPoolIndex) { m_owner = ownerPoolIndex; }
    void Unit() { m_owner = -1; }

protected:
    i32 m_owner = -1;
};

// House and planting.
class SPlayerHouse : public SPlayerBoundPart {
public:
    // The template of player house actors.
    static constexpr u32 GetHouseTemplateId() { return 659; }
    void OnNpcCome(i32) {}
    void OnNpcLeave(i32) {}
    void OnPlayerLvUp() {}
};


