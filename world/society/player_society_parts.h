// The player components of the world-side society agents other than league and team, each in its own file
// (house, mail, chat, friends, auction, marriage, ranking, the GM question box, the treasure bowl, votes and
// constellations).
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
#include "world/society/playerhouse.h"
#include "world/society/player_constellation.h"
#include "world/society/wplayer_rankagent.h"
#include "world/society/player_treasurebowl.h"
#include "world/society/player_vote.h"

class IProcResult;
