// Stand-in for a running map instance of the maps subsystem (SMap), the cells of its zone grid (SZone) and the
// map template row reader: a map is a grid of 4096 x 4096 zones holding the actors on it; an avatar sees the
// nine zones around its own, and the map tells the players when actors come into and go out of that sight.
// A map lives in a slot of the
// process-wide map pool (SZoneStore) and is used only on the runner of the world that created it.
#pragma once
#include <vector>

#include "center/login/cplayer_shrdata.h"
#include "platform/base.h"
#include "platform/logic_math.h"
#include "world/map/map_template.h"

class SMap;
class SNpc;
class SPlayer;

// The side length of a zone in logic units.
constexpr i32 kZoneSize = 4096;

// What the map asks of the players on it; the player subsystem installs it (SSetMapPlayerOps), and a map
// without it tells the players nothing. Every entry is set.
struct SMapPlayerOps {
    // The player's avatar, or null.
    SNpc* (*avatarOf)(SPlayer* player);
    // SPlayer::OnEnterMap / OnLeaveMap.
    void (*onEnterMap)(SPlayer* player, SMap* map);
    void (*onLeaveMap)(SPlayer* player, SMap* map);
    // SPlayer::SyncCurMap / SyncLeaveMap.
    void (*enterSync)(SPlayer* player);
    void (*leaveSync)(SPlayer* player);
    // An actor (NPC pool index) comes into the player's sight (force: its full state at once), goes out of it
    // (leaveMap 0) or leaves the map (leaveMap 1).
    void (*npcInSight)(SPlayer* player, i32 npc, u32 force);
    void (*npcOutSight)(SPlayer* player, i32 npc, u32 leaveMap);
    // SPlayer::ChangeMapToPos.
    void (*changeMapToPos)(SPlayer* player, u32 mapTemplateId, u32 revivePoint, u32 instanceId, u32 mode);
};
void SSetMapPlayerOps(const SMapPlayerOps& ops);
// The installed operations, or null before the player subsystem installed them.
const SMapPlayerOps* SGetMapPlayerOps();

// One cell of a map's zone grid: the actors standing in it, in arrival order.
class SZone {
public:
    const std::vector<SNpc*>& GetNpcs() const { return m_npcs; }
    void Add(SNpc* npc) { m_npcs.push_back(npc); }
    void Remove(SNpc* npc);

private:
    std::vector<SNpc*> m_npcs;
};

class SMap {
public:
    // Makes this slot a running map of that template and instance, width x height logic units (each at least
    // 1), on the calling world. 0 (and nothing changes) for a running slot or a bad size.
    u32 Create(i32 index, u32 templateId, u32 instanceId, i32 width, i32 height, u32 isInstance);
    // Takes every actor off the map (without telling anyone: the world is closing it) and frees the grid.
    void Destroy();

    u32 IsValid() const { return m_valid; }
    i32 GetIndex() const { return m_index; }
    // A number unique to this run of the slot (never 0 for a running map), for script boxes.
    u32 GetRuntimeId() const { return m_runtimeId; }
    u32 IsInstance() const { return m_isInstance; }
    u32 IsGamingInstance() const { return 0; }
    // The template's type (column 8).
    i32 GetType() const;
    u32 GetTemplateID() const { return m_template; }
    u32 GetInstanceId() const { return m_instance; }
    // The world core that runs the map.
    u32 GetWorldId() const { return m_worldId; }
    i32 GetWidth() const { return m_width; }
    i32 GetHeight() const { return m_height; }
    // The first value the instance was created with, printed as its level.
    i32 GetLevel() const { return 0; }
    // The second value the instance was created with.
    i32 GetCreateVal2() const { return 0; }
    // Owner type (2: owned by a team) and the owning team; no map is owned yet.
    u32 GetOwnerType() const { return 0; }
    u32 GetOwnerTeam() const { return 0; }
    // The text of the map's extra record (its offset 100), or null without a record.
    const char* GetExtraText() const { return nullptr; }
    // Adds to the bytes sent to the clients of players on this map.
    void AddSentBytes(u32 n) { m_sentBytes += n; }
    u64 GetSentBytes() const { return m_sentBytes; }
    // The map's director, or null.
    SNpc* GetDirector() const { return nullptr; }
    // One member of team `team` arrived (delta 1) or left (-1).
    void OnLocalTeamMembChg(u32, i32) {}
    // The player asks to leave; 1 when leaving is accepted.
    u32 OnPlayerReqLeave(SPlayer*) { return 1; }
    // The map sends the player away (a kick from a team-owned map): nothing until maps have owners.
    void KickPlayer(SPlayer*) {}
    // The level fix of player avatars' attributes: whether the map needs one, its method (1 scale to the level
    // of parameter 0, 2 replace by a parameter) and its parameters 0..31 (0 outside). A new map needs none.
    u32 NeedLvFix() const { return m_lvFixMethod != 0 ? 1 : 0; }
    i32 GetLvFixMethord() const { return m_lvFixMethod; }
    i32 GetLvFixMethordParam(u32 i) const { return i < 32 ? m_lvFixParam[i] : 0; }
    void SetLvFix(i32 method, const i32* params, u32 n) {
        m_lvFixMethod = method;
        for (u32 i = 0; i < 32; ++i) m_lvFixParam[i] = params && i < n ? params[i] : 0;
    }
    // Undoes / does the effect of a map trap on an actor (pool index); no trap acts yet.
    void UnDoTrap(i32, u32) {}
    void DoTrap(i32, u32) {}
    // The flag word: 4 forbids the revive choices, 16 leaving by request, 16384 the default revive choice.
    u32 GetFlags() const { return m_flags; }
    void SetFlags(u32 flags) { m_flags = flags; }
    // Bit 1 allows a local revive by request, bit 2 a remote one; the revive type that costs a revive item
    // (-1: none). A new map allows neither.
    u32 GetUserReviveMask() const { return m_reviveMask; }
    i32 UserReviveCostType() const { return m_reviveCostType; }
    void SetUserRevive(u32 mask, i32 costType) { m_reviveMask = mask, m_reviveCostType = costType; }
    // 1 when the map forbids the revive choices (flag 4).
    u32 ForbidUserRevive() const { return (m_flags & 4) != 0 ? 1 : 0; }
    // A player on the map died (counted) / a monitored data item of a player changed.
    void OnPlayerDeath(SPlayer*) { ++m_deaths; }
    u32 GetDeathCount() const { return m_deaths; }
    void OnPlayerMonitorDataChged(SPlayer*, u32) {}

    // 1 when a position lies on the map (0 <= x < width, 0 <= y < height, z >= 0); corrected is the position
    // to use.
    u32 CanAddPlayer(i32 playerIndex, const SLogicVector& pos, SLogicVector& corrected) const;
    u32 CanAddNpc(const SNpc* npc, const SLogicVector& pos, SLogicVector& corrected) const;
    // Puts the player's avatar on the map at pos, then runs OnEnterMap and PlayerEnterSync; the players who
    // see its zone are shown it, and it is shown what stands around it. 0 (nothing changes) without an avatar,
    // for an avatar already on a map or a position off the map.
    u32 AddPlayer(SPlayer* player, const SLogicVector& pos);
    // PlayerLeaveSync and OnLeaveMap, then the avatar leaves (the players around see it leave the map). 0
    // when the player's avatar is not on this map.
    u32 RemovePlayer(SPlayer* player);
    // An actor that is no player's avatar; the same as above without the player's steps.
    u32 AddNpc(SNpc* npc, const SLogicVector& pos);
    u32 RemoveNpc(SNpc* npc);
    // Moves an actor of this map to pos; crossing into another zone changes who sees whom. 0 (it stays) for
    // a position off the map or an actor that is not here.
    u32 MoveNpc(SNpc* npc, const SLogicVector& pos);
    // The players whose avatars stand on the map, in arrival order.
    const std::vector<SPlayer*>& GetPlayers() const { return m_players; }
    u32 GetPlayerCount() const { return static_cast<u32>(m_players.size()); }
    // The zone of a position, or null off the map.
    const SZone* GetZone(i32 x, i32 y) const;
    // The nearest live actor with that function within range logic units of from (on the ground), or null.
    SNpc* FindNearestFuncNpc(const SNpc* from, i32 function, i32 range) const;

    // Packed client coordinates: x and y keep 17 bits, z 6 bits (5 bytes, PakCoord) or 14 bits (6 bytes,
    // PakCoordEx); higher bits are cut. The unpackers are their exact inverses. Any thread.
    static void PakCoord(i32 x, i32 y, i32 z, u8* out);
    static void PakCoordEx(i32 x, i32 y, i32 z, u8* out);
    static void UnPackCoord(const u8* in, i32& x, i32& y, i32& z);
    static void UnPackCoordEx(const u8* in, i32& x, i32& y, i32& z);

    // Calls SPlayer::SyncCurMap / SyncLeaveMap for the player.
    void PlayerEnterSync(SPlayer* player);
    void PlayerLeaveSync(SPlayer* player);

private:
    i32 ZoneOf(i32 x, i32 y) const;
    bool Near(i32 za, i32 zb) const;
    // Tells every player who sees zone z (but the actor's own player) that the actor came or went.
    void TellWatchers(SNpc* npc, i32 z, i32 skipZone, bool in, u32 leaveMap);
    // Tells the avatar's player about every actor around zone z (skipping those it saw from skipZone).
    void TellOwnSight(SNpc* avatar, i32 z, i32 skipZone, bool in);
    u32 Place(SNpc* npc, const SLogicVector& pos);

    u32 m_valid = 0;
    i32 m_index = -1;
    i32 m_lvFixMethod = 0;
    i32 m_lvFixParam[32] = {};
    u32 m_runtimeId = 0;
    u32 m_template = 0;
    u32 m_instance = 0;
    u32 m_isInstance = 0;
    u32 m_worldId = 0;
    i32 m_width = 0, m_height = 0;
    i32 m_zonesX = 0, m_zonesY = 0;
    u64 m_sentBytes = 0;
    std::vector<SZone> m_zones;
    std::vector<SPlayer*> m_players;
    u32 m_flags = 0;
    u32 m_reviveMask = 0;
    i32 m_reviveCostType = -1;
    u32 m_deaths = 0;
};

// Revive point row (1-based) of the map template's revive table as a position (the template, instance 0); 0
// (out unchanged) when the template has no revive table on the calling world or no such row. World runners.
u32 SGetMapRevivePos(u32 templateId, i32 row, SWorldPos& out);
