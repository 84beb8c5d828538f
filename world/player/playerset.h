// The world's player set ("PlayerSet": client message 21, center message 3, database results 1): the online
// players of one world core. The player objects live in the process-wide pool; the set maps each of its
// players' ids to their pool index, creates and destroys players, adds one that arrives from another world
// and removes one that leaves, walks them in id order for every pass and tick, schedules the staggered
// automatic saves, kicks a few at a time while the world prepares its shut-down, and relays what the center
// addresses to a player. One instance per world core; world runner only.
#pragma once
#include <map>
#include <vector>

#include "core/c2w_messager.h"
#include "core/logic_module.h"
#include "core/world_core.h"
#include "platform/logic_uuid.h"
#include "records/left_roles.h"
#include "world/player/player_cfg.h"

class IConnection;
class SCWPlayerShrData;
class SPlayer;
class SWPlayerDBMgr;

// The most kicks per 100 ms tick while the world prepares its shut-down.
constexpr u32 kShutdownKicksPerTick = 5;
// The longest client message relayed through the center for a player in another world: what one world
// message holds after the 7-byte relay head, so an equipment view (10781 bytes) goes whole.
constexpr i32 kRelayMsgMax = static_cast<i32>(SC2W_MAX_MSG) - 7;

class SPlayerSet : public IWorldLogicModule, public IWorldMsgRoutine {
public:
    SPlayerSet() = default;
    // Players still in the set (a world that stops with players in it) are released and their pool entries
    // freed.
    ~SPlayerSet() override;

    // Publishes the set as "PlayerSet", binds the core's player configuration, runs the player scripts and
    // registers the 1 and 10 per second ticks. 0 without a script state, or when a step fails
    // ("SPlayerSet Init failed", event 1, when the publication does).
    u32 Init() override;
    u32 ShutdownLoop() override { return 1; }
    // A result of a player's call: the player named by context bytes 2..5; dropped when it is gone.
    void ProcessDbRet(IProcResult* result) override;
    // Message 21 of a valid player goes to its system report; nothing else is done here.
    void ProcessClientMsg(int poolIndex, const u8* msg, int len) override;
    // Family 3: sub 0 a client message relayed for a player, sub 1 an activity list; others ignored.
    void ProcessCenterMsg(const u8* msg, int len) override;
    // 1 when "./scripts/player/preload.lua" ran without an error.
    u32 ReloadScripts();

    // ---- membership ----
    // 1 when a new player was built in a free pool entry and entered (not attached); 0 for id 0, an empty
    // name, a null connection, an id already here or a full pool (nothing allocated).
    u32 Create(u32 playerId, const char* roleName, IConnection* conn, const SLUUID& roleUuid,
               SCWPlayerShrData* shared);
    // Enters the player of that valid pool index (arrived from another world) and attaches it; a player
    // already here is left alone.
    void Add(int poolIndex);
    // Takes the player out of the set (detaching it); the object stays in the pool.
    void Remove(int poolIndex);
    // Remove, Unit, the object destroyed and its pool entry freed.
    void Destroy(int poolIndex);

    // ---- lookups and iteration ----
    i32 FindPlayerIdx(u32 playerId) const;
    SPlayer* FindPlayer(u32 playerId) const;
    // The role id and database index of a player that left this set lately (SLeftRoles); 0 when none is kept.
    u32 FindLeftRole(u32 playerId, u32& roleId, i32& dbIndex) const { return m_left.Find(playerId, roleId, dbIndex); }
    // Exact role name, walked in id order; null for a null or empty name.
    SPlayer* FindPlayerByName(const char* roleName) const;
    // The pool index of the first / next player in id order, -1 at the end. One cursor per set; it stays
    // valid when the player under it leaves (the walk goes on after that id).
    i32 BeginInterator();
    i32 NextIterator();
    i32 GetCount() const { return static_cast<i32>(m_ids.size()); }

    // ---- per pass and per tick ----
    void MsgRoutine() override;
    void TimeTrigger10FPS();
    void TimeTrigger1FPS();

    // ---- sending ----
    // To the player's client when it is here; else, up to kRelayMsgMax bytes, relayed through the center (a
    // longer message is logged and not sent).
    void SendPackToPlayer(u32 playerId, const u8* msg, int len, u32 flag);
    void BroadCastAllPlayer(const u8* msg, u32 len);

    // ---- what the center calls on "PlayerSet" (only from a center call) ----
    void ViewItem(u32 viewerId, u32 targetId, u32 itemId);
    void ViewEquip(u32 viewerId, u32 targetId, int a, int b, int c);
    void ViewRide(u32 viewerId, u32 targetId, u32 rideId, int a, int b, int c);
    void ViewCreature(u32 viewerId, u32 targetId, u32 creatureId, int, int, int);
    void ViewCreatureUUID(u32 viewerId, u32 targetId, const char* creatureUuid, int, int, int);
    void Rp(u32 askerId, const char* roleName, const char* text, int i1, int i2, u32 found);
    // Runs the code for the player (logged with the id, the code's length and CRC-32, never the code).
    void PlayerExc(u32 playerId, const char* code);
    void ProcessCenterDrawActivityRes(u32 playerId, u32 result);
    // ---- script requests ----
    // Asks the center about the online role of that name ("CPlayerMgr:Rp"); the answer comes as Rp.
    void ReqInfo(SPlayer* player, const char* roleName);
    // The client script call "Rp"(s1, s2, i1, i2, v) to the player at that pool index.
    void SendPlayerInfoTo(u32 v, const char* s1, const char* s2, int i1, int i2, int poolIndex);
    // The common cool-down of professions 0..4 ("player_com_cd_series_%d"); 0 above 4.
    i32 GetCommonCDTime(i32 profession, i32 series) const;

private:
    // A position in the id map that survives the removal of the entry it stands on.
    struct SCursor {
        u32 atEnd = 1;
        u32 key = 0;
    };
    std::map<u32, i32>::const_iterator Resolve(const SCursor& c) const;
    // The members in id order, beside m_ids, for the walks of every pass and tick: one array read ahead
    // instead of a tree step and a pool lookup per player.
    struct SWalkEntry {
        u32 id;
        i32 index;
        SPlayer* player;
    };
    void WalkAdd(u32 id, i32 index, SPlayer* player);
    void WalkRemove(u32 id);
    // Calls visit(player) for each member in id order; a member that joins or leaves during a visit moves
    // the walk on to the next id after the one just visited.
    template <class F>
    void WalkById(F&& visit);
    void Schedule(SCursor& c, i32 cfgKey, u32 (SWPlayerDBMgr::*save)());
    void ProcessCenterTransMsg(const u8* msg, int len);
    void ProcessCenterActivityMsg(const u8* msg, int len);

    std::map<u32, i32> m_ids;
    std::vector<SWalkEntry> m_walk;
    u32 m_walkGen = 0;  // changes with every membership change
    SCursor m_iter;
    SCursor m_saveCursor[3];
    SLeftRoles m_left;
};

// How many attached players one rate scheduler saves per second: n / max(P - 4, 1) + 1, with the period
// P = min(cfg x maxPlayers / 2000, 3600) in signed 32-bit arithmetic, raised to cfg when cfg is larger.
i32 SPlayerSaveQuota(i32 n, i32 cfg, i32 maxPlayers);

// The calling world's player set; null off a world runner.
SPlayerSet* SGetPlayerSet();
// Sends the player the system message whose text is the player string idx.
void SWorldSendPlayerMsg(u32 playerId, i32 idx);
