// The random team arranger: single players and short teams who wish for a random instance wait in one room per
// instance map (from the instance choice table) and role 0..2, and a room that holds enough for five forms or
// fills a team. The team registry (SCenterTeamMgr) owns it, calls Init at its start and Unit at its end. Center
// runner.
#pragma once
#include <map>

#include "center/cplayer_link/cplayer_link.h"
#include "platform/base.h"

class SCTeam;

class SCRandomTeamArranger {
public:
    static constexpr u32 kRoles = 3, kTeamSize = 5;

    struct SArrangeWaitSport {
        std::map<u32, ICPlayer*> players;  // by player id
        std::map<u32, SCTeam*> teams;      // by team id
    };
    struct SInsWaitSport {
        SArrangeWaitSport rooms[kRoles];
    };

    // A room per (instance map, role) of every valid choice row with maps. 1.
    u32 Init();
    // Empty rooms for these maps beside those there. 1.
    u32 InitMaps(const u32* maps, u32 n);
    void Unit() { m_maps.clear(); }
    // Into every known (map, role) room until one places the player or team: 0 placed into a team, 1 waiting.
    u32 Wait(ICPlayer* player, const u32* maps, u32 n, const i32* roles, u32 m);
    u32 Wait(SCTeam* team, const u32* maps, u32 n, const i32* roles, u32 m);
    // Out of every such room.
    void Runaway(ICPlayer* player, const u32* maps, u32 n, const i32* roles, u32 m);
    void Runaway(SCTeam* team, const u32* maps, u32 n, const i32* roles, u32 m);
    // One room: 0 placed, 1 waiting there.
    u32 Wait(SArrangeWaitSport& room, ICPlayer* player);
    u32 Wait(SArrangeWaitSport& room, SCTeam* team);

    // The room of (map, role); null when the arranger does not know it.
    SArrangeWaitSport* Room(u32 map, i32 role);
    size_t GetMapCount() const { return m_maps.size(); }

private:
    template <class F>
    void ForRooms(const u32* maps, u32 n, const i32* roles, u32 m, F&& fn);

    std::map<u32, SInsWaitSport> m_maps;
};
