// Stand-in for the league map arranger of the world-side society agents: the land numbers that league house
// actors carry in their spawn group names and the land actor beside them; no arrangement is loaded yet.
#pragma once
#include "platform/base.h"

class IProcResult;

class SLeagueMapArranger {
public:
    // The land number of a live house actor (template 659, spawn group "l%d") or of template 661 ("r%d"); 0 for
    // any other actor, one without a spawn group name, or an index that is not a live actor. World runner.
    static u32 GetLeagueLandPos(i32 actorIndex);
    // The pool index of the actor of spawn group "l<n>" within 4096 around the actor of land number n; -1 when
    // there is none or the actor has no land number. World runner.
    static i32 FindLand(i32 actorIndex);
    // Loads / unloads the actors of the league arrangement of that name on the map (pool index); 0 when there is
    // no such arrangement, which is always so until arrangements are loaded. World runner.
    static u32 LoadNpcs(i32 mapIdx, const char* name);
    static u32 UnloadNpcs(i32 mapIdx, const char* name);
    // The land and house rows of a league map (pool index) as the league copy loaded them; nothing yet.
    static void OnNpcsLoaded(IProcResult*, i32) {}
};
