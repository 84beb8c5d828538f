// One 4096 x 4096 cell of a running map's grid (SZone) and the process-wide pool of zones every map takes its
// grid from (SZoneStore, g_ZoneStore). A zone keeps the pool indexes of the players, actors, missiles and ground
// objects standing in it; walks over a list keep their own cursors, which a removal moves past the removed
// entry. A zone belongs to one map and is touched only by the runner of that map's world; the store is shared.
#pragma once
#include <vector>

#include "core/world_communication.h"
#include "platform/base.h"
#include "platform/logic_math.h"
#include "platform/minimem_alloc.h"
#include "world/map/zone_pos.h"

class SNpc;
class SPlayer;

// The installed actor lookup (world/map/map.h), null before.
extern SNpc* (*g_MapNpcAt)(i32 index);

constexpr i32 kZoneSize = 4096;
constexpr i32 kMaxMapZones = 1296;

class SZone {
public:
    SZone() = default;

    // Stores the map's pool index, the position and the grid index; links -1, cursors at the end, the
    // sensitive count 0. The lists are not touched.
    void Init(i32 mapIndex, SZonePos pos, i32 zoneIndex);
    // Sets one link; nothing for a direction of 8 or more.
    void ConnectTo(u32 dir, i32 zoneIndex);
    // The link, -1 where the grid ends or for a direction above 7.
    i32 GetConnectZone(u32 dir) const { return dir < SZD_COUNT ? m_links[dir] : -1; }
    SZonePos GetZonePos() const { return m_pos; }
    // The position plus the direction's offset (the map decides whether it lies in its grid); the own
    // position for a direction above 7.
    SZonePos GetConenctZonePos(u32 dir) const;
    // The lower corner in map units.
    SLogicVector GetZoneMapPos() const { return SLogicVector(m_pos.x * kZoneSize, m_pos.y * kZoneSize, 0); }
    i32 GetMapIndex() const { return m_mapIndex; }
    i32 GetZoneIndex() const { return m_index; }

    // Appends a live player (by player pool index) or a live actor (by NPC pool index); 0 for anything else.
    // An actor of type 0 or 3 raises the sensitive count.
    u32 AddPlayer(i32 player);
    u32 AddNpc(i32 npc);
    // Removes the first matching entry; 1 when found. Cursors on it move to the next entry.
    u32 RemovePlayer(i32 player);
    u32 RemoveNpc(i32 npc);
    // A live ground object (object pool slot); 0 for anything else. RemoveObj moves cursors like the others.
    u32 AddObj(i32 obj);
    u32 RemoveObj(i32 obj);
    u32 IsObjIn(i32 obj) const;
    // The slot of the first object of the zone with that object id, or -1.
    i32 FindObj(u32 objId) const;
    u32 IsPlayerIn(i32 player) const;
    u32 IsNpcIn(i32 npc) const;
    // The pool index of the first player with that player id / actor with that unique id, or -1.
    i32 FindPlayer(u32 playerId) const;
    i32 FindNpc(u32 uniqueId) const;

    // Walks: restart puts the cursor on the first entry; each walk call answers the entry under it and moves
    // on, null at the end. A player entry that is no live player ends the walk; an actor entry that is no live
    // actor is skipped. IterNpc with a non-empty group answers only actors of that spawn group.
    void RestartIterPlayer() { m_cPlayer = 0; }
    SPlayer* IterPlayer() { return WalkPlayer(m_cPlayer); }
    void RestartSkillIterPlayer() { m_cSkillPlayer = 0; }
    SPlayer* SkillIterPlayer() { return WalkPlayer(m_cSkillPlayer); }
    void RestartIterNpc() { m_cNpc = 0; }
    SNpc* IterNpc(const char* group = nullptr) { return group && *group ? WalkNpc(m_cNpc, group) : WalkAnyNpc(m_cNpc); }
    void SkillRestartIterNpc() { m_cSkillNpc = 0; }
    SNpc* SkillIterNpc() { return WalkAnyNpc(m_cSkillNpc); }
    void MissleRestartIterNpc() { m_cMissleNpc = 0; }
    SNpc* MissleIterNpc() { return WalkAnyNpc(m_cMissleNpc); }

    // fn(player index, arg) for every player; the next entry is read before the call, so fn may remove the
    // current one. Nothing for a null arg.
    void PlayerCallback(void (*fn)(i32 player, void* arg), void* arg);
    // fn(actor index, arg) for every actor of the spawn group that is no player avatar; likewise.
    void GroupNpcCallback(const char* group, void (*fn)(i32 npc, void* arg), void* arg);
    // The first actor with that template id (and spawn group when one is given), or -1.
    i32 FindNpcByTemplateID(u32 templateId, const char* group) const;
    // Live actors of the group not dead; with excludeScene scene objects (type 4) are not counted. 0 for a
    // null or empty group.
    i32 CalcSpawnCnt(const char* group, u32 excludeScene) const;
    // Appends every actor of the group, dead or alive; nothing for a null or empty group.
    void FetchSpawns(const char* group, std::vector<i32>& out) const;
    // Actors that are player avatars or creatures (types 0 and 3).
    // Taken from the list, which follows every add, removal and re-type: a count kept apart drifted when an
    // actor changed type, and a zone counted at 0 is passed over by monster searches while avatars stand in it.
    i32 GetSensitiveCnt() const { return static_cast<i32>(m_sensitiveNpcs.size()); }
    // The actor list's entries whose actor was of type 0 or 3 when it was added or last re-typed, in the
    // actor list's order: a monster's target search walks these instead of every actor of a crowded zone.
    // Every entry still has to be tested; an actor of those types is never missing from it.
    const std::vector<i32>& GetSensitiveNpcs() const { return m_sensitiveNpcs; }
    // An actor of the zone changed its type: the sensitive entries are taken again from the actor list.
    void OnNpcRetyped();

    // Walks the ground objects: the slot under the cursor, -1 at the end; entries no longer live are skipped.
    void RestartIterObj() { m_cObj = 0; }
    i32 IterObj();
    // Shows every ground object of the zone to the player (by pool index), leaving out objects of a task the
    // player does not have in progress / hides every object.
    void SyncObjsTo(i32 player) const;
    void SyncRmvObjTo(i32 player) const;
    // Shows the player (by pool index) every missile of the zone that is worth showing / hides every one.
    void SyncMisslesTo(i32 player) const;
    void SyncRmvMissleTo(i32 player) const;
    // Destroys every ground object of the zone through the world's object set.
    void DestroyObjs();
    const std::vector<i32>& GetObjs() const { return m_objs; }

    // The missiles (missile pool indexes) flying in the zone; RemoveMissle answers 1 when it was listed.
    void AddMissle(i32 missle) { m_missles.push_back(missle); }
    u32 RemoveMissle(i32 missle);
    const std::vector<i32>& GetMissles() const { return m_missles; }

    // Shows every actor of the zone to the player (by pool index) / hides them.
    void SyncNpcTo(i32 player) const;
    void SyncRmvNpcTo(i32 player) const;
    // Shows / hides the actor to every player of the zone but its own.
    void NpcEnterZoneSync(i32 npc) const;
    void NpcLeaveZoneSync(i32 npc) const;
    // Tells every player but the actor's own that it left the map.
    void NotiNpcRmv(i32 npc) const;

    // Sends to every player but except (-1: nobody left out). Filter 1 leaves out players whose chat refuses
    // reception; filter 2 with a task id those without that task in progress.
    void SendMsgToZonePlayer(const void* msg, u32 len, i32 except, i32 filter, u32 taskId) const;
    // SendMsgToZonePlayer on this zone and then on its neighbours 0..7; nothing while the zone's map is not
    // live.
    void BroadCast(const void* msg, u32 len, i32 except, i32 filter, u32 taskId) const;

    // Sends every player off the map (a dead avatar is revived on the spot first).
    void KickAllPlayer();
    // Teleports every player's avatar to pos.
    void TransAllPlayerToPos(const SLogicVector& pos);

    // The map closes: every live actor is destroyed through the NPC module (one that records another map is
    // logged first), the actor list emptied, its missiles destroyed through their module, the position unset.
    // The player list stays.
    void Unit();

    const std::vector<i32>& GetPlayers() const { return m_players; }
    const std::vector<i32>& GetNpcs() const { return m_npcs; }

private:
    // Inline, as the actor walk: a player no longer live ends the walk.
    SPlayer* WalkPlayer(u32& cursor) {
        if (cursor >= m_players.size()) return nullptr;
        SPlayer* p = static_cast<SPlayer*>(SGetValidPlayer(m_players[cursor]));
        cursor = p ? cursor + 1 : static_cast<u32>(m_players.size());
        return p;
    }
    SNpc* WalkNpc(u32& cursor, const char* group);
    // The walk without a group, inline: the actor lookup answers live actors only. The lookup is read once
    // a walk (it is installed at start-up).
    SNpc* WalkAnyNpc(u32& cursor) {
        SNpc* (*const at)(i32) = g_MapNpcAt;
        const u32 size = static_cast<u32>(m_npcs.size());
        if (!at) {
            if (cursor < size) cursor = size;
            return nullptr;
        }
        while (cursor < size)
            if (SNpc* n = at(m_npcs[cursor++])) return n;
        return nullptr;
    }
    // Removes entry at, moving each cursor past it.
    static void Erase(std::vector<i32>& list, size_t at, u32* const* cursors, u32 n);

    std::vector<i32> m_players;
    u32 m_cKick = 0;
    u32 m_cPlayer = 0;
    u32 m_cSkillPlayer = 0;
    i32 m_mapIndex = -1;
    SZonePos m_pos;
    i32 m_index = -1;
    i32 m_links[SZD_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<i32> m_npcs;
    u32 m_cUnit = 0;
    u32 m_cNpc = 0;
    u32 m_cMissleNpc = 0;
    u32 m_cSkillNpc = 0;
    std::vector<i32> m_sensitiveNpcs;
    std::vector<i32> m_objs;
    u32 m_cObj = 0;
    std::vector<i32> m_missles;
};

// The pool of zones. Require and Abandon from any world runner.
class SZoneStore {
public:
    // Room for zones blocks; the pool commits memory as blocks are first used. 1 on success. Main thread,
    // start-up (tests: between runs).
    u32 Init(i32 zones);
    void Unit();
    // An empty zone, or null when the pool is exhausted; the zone lives until Abandon.
    SZone* Require();
    void Abandon(SZone* zone);
    i32 GetUsedCount() const { return m_pool.GetUsedCount(); }

    // The running map of a map pool index (SGetMap); kept here for callers that reached maps through the store.
    static class SMap* GetMap(i32 index);

private:
    SMiniBlockSafeAlloc m_pool;
};
extern SZoneStore g_ZoneStore;
