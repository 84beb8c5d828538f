// The league map arranger: puts the stored house actors of a league, or of one member, onto the league's map
// (type 4) at their land plots' spawn points, takes a member's actors off it when he leaves, and maps a plot
// number to its house (spawn group "l%d", template 659) and licence (spawn group "r%d", template 661). Static
// functions over pool indexes, no state; world runner. A bad map or actor index does nothing (0 / -1).
#pragma once
#include "platform/base.h"

class IProcResult;

class SLeagueMapArranger {
public:
    static constexpr u32 kLicenseTemplate = 661;
    static constexpr i32 kSearchRadius = 4096;

    // The land plot number of a live house actor (spawn group "l%d") or licence actor ("r%d"); 0 for any other
    // actor, one without a fitting spawn group name, or an index that is not a live actor.
    static u32 GetLeagueLandPos(i32 actorIndex);
    // The pool index of the house (FindLand) or licence (FindLicense) of the actor's plot within 4096 around
    // it; -1 when there is none or the actor has no plot.
    static i32 FindLand(i32 actorIndex);
    static i32 FindLicense(i32 actorIndex);
    // Queues the load of the league's stored houses (owner null or empty: every member's) through the map's
    // league copy; a load that cannot be queued closes the map. 1 when queued (or nothing to queue on the
    // cross-server host), 0 otherwise.
    static u32 LoadNpcs(i32 mapIdx, const char* owner);
    // Places the loaded rows (column 16: plot) at their "l%d" spawn points; rows without one are skipped.
    static void OnNpcsLoaded(IProcResult* result, i32 mapIdx);
    // The owner's actors leave the map: his house tells its licence (event 0), is saved and taken off without
    // dying; his other actors are killed. 1 when the map was valid.
    static u32 UnloadNpcs(i32 mapIdx, const char* owner);
};
