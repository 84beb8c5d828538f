/*
 * Matches waiting single players and short teams into teams of five. Both outer Wait calls walk
 * the requested (map, role) pairs through ForRooms until one room places the arrival. A room tries
 * an arriving player on its waiting teams first, then on a new team made from its waiting players,
 * and otherwise keeps him; an arriving team is filled from the waiting players or kept. The rooms
 * hold plain pointers and own nothing, so a player or team must be out of them before it is
 * destroyed.
 */
#include "center/society/random_team_arranger.h"

#include <vector>

#include "center/society/center_teammgr.h"
#include "center/society/cteam.h"
#include "core/cfg_list.h"
#include "core/logiccfg.h"
#include "core/tab_config.h"
#include "logging/efstat.h"

namespace {

constexpr i32 kEfStatArranger = 6;
// A row holds its map count in column 4 and the map ids 14 columns apart: a count of 3 reads
// columns 5, 19 and 33.
constexpr i32 kColMapCount = 4, kColMap0 = 5, kColsPerMap = 14;

// Adds the room's waiting players in id order while the team has fewer than size members. Every join takes the
// player out of every room (and may fill the team further through its own refresh), so each id is looked up
// again.
void FillFromRoom(SCRandomTeamArranger::SArrangeWaitSport& room, SCTeam* team, u32 size, u32 atLeastOnce) {
    // The ids are copied before the first join, because a join erases entries from room.players
    // and would invalidate an iterator walking it.
    std::vector<u32> ids;
    ids.reserve(room.players.size());
    for (const auto& e : room.players) ids.push_back(e.first);
    for (u32 id : ids) {
        if (!atLeastOnce && team->GetTeamMemNum() >= size) break;
        atLeastOnce = 0;
        auto it = room.players.find(id);
        if (it == room.players.end()) continue;
        team->Add(it->second);
    }
}

}  // namespace

u32 SCRandomTeamArranger::Init() {
    m_maps.clear();
    auto* t = SGetCoreCfgChecked<STabConfigHelper>(SWCP_InstanceChoice, SCCP_InstanceChoice);
    if (!t) return 1;
    std::vector<u32> maps;
    for (i32 row = 0; row < t->GetRowNum(); ++row) {
        const i32 count = static_cast<i32>(t->GetInt(row, kColMapCount));
        for (i32 i = 0; i < count; ++i) {
            const u32 map = t->GetInt(row, kColMap0 + kColsPerMap * i);
            if (map != 0 && map != static_cast<u32>(-1)) maps.push_back(map);
        }
    }
    return InitMaps(maps.data(), static_cast<u32>(maps.size()));
}

u32 SCRandomTeamArranger::InitMaps(const u32* maps, u32 n) {
    // operator[] creates the empty rooms of a new map; a map listed twice keeps its rooms and
    // whoever waits there.
    for (u32 i = 0; i < n; ++i) m_maps[maps[i]];
    return 1;
}

SCRandomTeamArranger::SArrangeWaitSport* SCRandomTeamArranger::Room(u32 map, i32 role) {
    auto it = m_maps.find(map);
    return it != m_maps.end() && role >= 0 && role < static_cast<i32>(kRoles) ? &it->second.rooms[role] : nullptr;
}

// fn returns nonzero to go on and 0 to stop both loops. Unknown maps and roles outside 0..2 are
// passed over.
template <class F>
void SCRandomTeamArranger::ForRooms(const u32* maps, u32 n, const i32* roles, u32 m, F&& fn) {
    for (u32 i = 0; i < n; ++i)
        for (u32 j = 0; j < m; ++j)
            if (SArrangeWaitSport* room = Room(maps[i], roles[j]))
                if (!fn(*room)) return;
}

u32 SCRandomTeamArranger::Wait(ICPlayer* player, const u32* maps, u32 n, const i32* roles, u32 m) {
    SEfStatContributer stat(kEfStatArranger);
    // 1 is also the answer for a null player or when no pair names a known room.
    u32 waiting = 1;
    if (player) ForRooms(maps, n, roles, m, [&](SArrangeWaitSport& room) { return waiting = Wait(room, player); });
    return waiting;
}

u32 SCRandomTeamArranger::Wait(SCTeam* team, const u32* maps, u32 n, const i32* roles, u32 m) {
    SEfStatContributer stat(kEfStatArranger);
    u32 waiting = 1;
    if (team) ForRooms(maps, n, roles, m, [&](SArrangeWaitSport& room) { return waiting = Wait(room, team); });
    return waiting;
}

void SCRandomTeamArranger::Runaway(ICPlayer* player, const u32* maps, u32 n, const i32* roles, u32 m) {
    SEfStatContributer stat(kEfStatArranger);
    if (!player) return;
    const u32 id = player->GetPlayerId();
    // The comma expression yields 1, so the walk goes on through all the rooms.
    ForRooms(maps, n, roles, m, [&](SArrangeWaitSport& room) { return room.players.erase(id), 1; });
}

void SCRandomTeamArranger::Runaway(SCTeam* team, const u32* maps, u32 n, const i32* roles, u32 m) {
    SEfStatContributer stat(kEfStatArranger);
    if (!team) return;
    const u32 id = team->GetId();
    ForRooms(maps, n, roles, m, [&](SArrangeWaitSport& room) { return room.teams.erase(id), 1; });
}

u32 SCRandomTeamArranger::Wait(SArrangeWaitSport& room, ICPlayer* player) {
    const u32 w = static_cast<u32>(room.players.size());
    for (const auto& e : room.teams) {
        SCTeam* team = e.second;
        // Team, waiting players and arrival together must reach five: with w = 2 a team of two
        // passes (2 + 2 = 4), a team of one does not.
        if (w + team->GetTeamMemNum() < kTeamSize - 1) continue;
        // The arrival joins before FillFromRoom runs, so the waiting players cannot take his
        // place. A refusal moves on to the next team.
        if (team->Add(player) != TEAM_OK) continue;
        FillFromRoom(room, team, kTeamSize, 0);
        return 0;
    }
    if (w >= kTeamSize - 1) {
        ICPlayer* captain = room.players.begin()->second;
        SCenterTeamMgr* mgr = SGetCenterTeamMgr();
        SCTeam* team = mgr && mgr->Create(captain, 0) == TEAM_OK ? SCTeamOf(captain) : nullptr;
        // A place is kept for the arriving player, also when more than four wait.
        if (team) {
            FillFromRoom(room, team, kTeamSize - 1, 0);
            if (team->Add(player) == TEAM_OK) return 0;
        }
    }
    // Reached also when the new team or the last join failed. Storing by id means that a player
    // who waits twice in a room counts once.
    room.players[player->GetPlayerId()] = player;
    return 1;
}

u32 SCRandomTeamArranger::Wait(SArrangeWaitSport& room, SCTeam* team) {
    // A team of three needs two waiting players: with one, 1 + 3 is below 5 and the team waits.
    if (room.players.size() + team->GetTeamMemNum() < kTeamSize) {
        room.teams[team->GetId()] = team;
        return 1;
    }
    FillFromRoom(room, team, kTeamSize, 1);
    return 0;
}
