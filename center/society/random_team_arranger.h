// Stands in for the random team arranger until it is built: it keeps no waiting rooms, so every player or team
// that asks waits nowhere and yet counts as waiting.
#pragma once
#include "center/cplayer_link/cplayer_link.h"
#include "platform/base.h"

class SCTeam;

class SCRandomTeamArranger {
public:
    // 1.
    u32 Init() { return 1; }
    void Unit() {}
    // 0 when the player or team was placed into a team, 1 when it waits.
    u32 Wait(ICPlayer*, const u32*, u32, const i32*, u32) { return 1; }
    u32 Wait(SCTeam*, const u32*, u32, const i32*, u32) { return 1; }
    void Runaway(ICPlayer*, const u32*, u32, const i32*, u32) {}
    void Runaway(SCTeam*, const u32*, u32, const i32*, u32) {}
};
