// The center's map manager: the registry of every channel and instance of every map template across the
// world cores. It hands out channel and instance ids, puts each new one on the connected world with the
// lowest hot value, orders the worlds to create, register, destroy and unregister maps (center-world
// messages of first byte 2), counts the worlds' answers before it forgets an instance, recycles under-used
// channels and keeps the running battle maps. Center runner only.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/center_module_mgr.h"
#include "core/instance_shrdata.h"
#include "core/logic_module.h"
#include "platform/logic_uuid.h"

class SCPlayer;
class SCPlayerInstance;
class SInstanceTicketSet;

// One registered channel or instance. Its shared block is handed to the worlds by address; it comes from a
// process-wide store and goes back only once every world dropped the registration, so a world never writes
// into a freed block, not even while the center shuts down before the worlds.
class SInstanceReg {
public:
    u32 mapId = 0;
    SCenterInstanceShrData* shr = nullptr;
    u32 ownerType = 0;  // 0 none, 1 a player, 2 a team, 3 a league
    SLUUID owner;
    u32 teamId = 0;
    u32 destroyed = 0;
    i32 pendingWorlds = 0;
    u32 worldId = 0;
    // The worlds that already reported the instance unregistered: each counts once.
    std::vector<u8> unreged;
};

// A (template, instance) pair, ordered by its 8 bytes as stored (little-endian, map id first).
struct SMapInstanceKey {
    u32 mapId = 0;
    u32 instanceId = 0;
    bool operator<(const SMapInstanceKey& o) const;
};

// What the map manager needs of the center's players, filled in by the player registry (which sits above
// this module): each entry may be null, which reads as "no such player".
struct SCenterMapPlayerHooks {
    SCPlayer* (*findPlayer)(u32 playerId) = nullptr;
    SCPlayer* (*findPlayerByUUID)(const SLUUID& uuid) = nullptr;
    SCPlayerInstance* (*instanceOf)(SCPlayer* p) = nullptr;
    u32 (*playerId)(SCPlayer* p) = nullptr;
    const SLUUID* (*uuidOf)(SCPlayer* p) = nullptr;
    // Queues a message for the player's current world; 1 when queued.
    i32 (*sendToWorld)(SCPlayer* p, const void* msg, u32 len) = nullptr;
    void (*worldExcScript)(SCPlayer* p, const char* text) = nullptr;
    u32 (*sysMsg)(SCPlayer* p, const char* text) = nullptr;
    // The ticket sets of the player's team and of his league (only when the league lends its tickets).
    SInstanceTicketSet* (*teamTickets)(SCPlayer* p) = nullptr;
    SInstanceTicketSet* (*leagueTickets)(SCPlayer* p) = nullptr;
    // Online players whose current world is worldId.
    u32 (*worldPlayerCount)(u32 worldId) = nullptr;
    // The ticket set of a team (SCenterTeamMgr::FindTeam) or a league (SCLeagueMgr::FindLeague) that owns an
    // instance; null when the center does not know it, which refuses the instance.
    SInstanceTicketSet* (*findTeamTickets)(u32 teamId) = nullptr;
    SInstanceTicketSet* (*findLeagueTickets)(const SLUUID& league) = nullptr;
    // The owning team hears that its instance is gone (SCTeam::OnInstDestroy), the league that its map is
    // (SCLeagueObj::OnInstanceDestroy); a system message to a team's members (SCenterChatMgr::SysMsgToTeam).
    void (*teamInstDestroy)(u32 teamId, u32 mapId, u32 id) = nullptr;
    void (*leagueInstDestroy)(const SLUUID& league, u32 mapId) = nullptr;
    u32 (*teamSysMsg)(u32 teamId, const char* text) = nullptr;
};
// Main thread or center runner, before players arrive.
void SSetCenterMapPlayerHooks(const SCenterMapPlayerHooks& hooks);
const SCenterMapPlayerHooks& SGetCenterMapPlayerHooks();

class SCenterMapMgr : public ICenterLogicModule {
public:
    static constexpr u32 kMaxMapId = 512;
    static constexpr u32 kMaxChannels = 64;
    static constexpr u32 kIdStart = 0xFFFFFC18u;

    // Publishes "CMapMgr", takes the world count (0 below 1), the recycle threshold into shared integer
    // 6664, logs "Center Map Ready, WorldNum:N" and asks for the global map record.
    u32 Init() override;
    // The same with a given world count (tests and tools).
    u32 InitWith(i32 worldCount);
    void Unit() override;
    ~SCenterMapMgr() override;
    // 1 once the global map record was loaded (or found empty).
    u32 StartupLoop() override { return m_loaded; }
    void ProcessDbRet(IProcResult* result) override;
    void ProcessWorldMsg(u32 worldId, const u8* msg, int len) override;
    void OnWorldConnect(u32 worldId) override;
    void OnWorldDisconnect(u32 worldId) override;

    // A new channel (channel templates) or instance; its id, or 0 when refused (no template, no free id, no
    // connected world, an owner that is not found, a full map pool, a create order that cannot be queued).
    // The owner and league are copied; parameters holds up to 4 values.
    u32 CreateInstance(u32 mapId, i32 level, i32 mode, const SLUUID* owner, u32 teamId, const SLUUID* league,
                       const i32* params, i32 paramCount);
    // Orders the running world to close the map; nothing changes here.
    void DestroyInstance(u32 mapId, u32 id);
    // One world's unregistration (each world counts once); the record goes when every world has answered.
    void UnregInstance(u32 mapId, u32 id, u32 worldId);
    u32 IsInstanceExist(u32 mapId, u32 id) const;
    u32 IsInstanceNeedAutoReg(u32 mapId, u32 id) const;
    // The record's shared block while it has a world; null otherwise. Valid while the record lives.
    SCenterInstanceShrData* FindInstShrData(u32 mapId, u32 id);
    const SInstanceReg* FindInstance(u32 mapId, u32 id) const;
    // The world of the instance (the given id goes to out); for a channel map whose id is not registered a
    // channel is chosen or created. 0 when none.
    i32 FindEnterableInsWorld(u32 mapId, u32 id, u32* out);
    // The world of the emptiest open channel below the limit (or a recycling one when allowed), creating one
    // when asked and none fits; the channel goes to out. 0 when none.
    i32 FindEnterableChlWorld(u32 mapId, i32 playerLimit, u32 create, u32* out, u32 allowRecycling);
    // The channel map an instance map sends those who leave it (its remembered exit map); 0 for a channel
    // map, a missing row or an exit that is not a channel map.
    u32 InstanceExitMapId(u32 mapId) const;
    // The channel a holder of this channel should go to: an open one with at least 21 fewer players, else
    // the given one.
    u32 FindExchangeInst(u32 mapId, u32 channel);
    // The connected world with the lowest hot value (lowest id on ties); 0 when none is connected.
    u32 FindWorldForInsArrange(u32 mapId) const;
    // The lowest free channel id 1..64; 0 when all are used.
    u32 GenChnIdFor(u32 mapId) const;
    // The next instance id (never 0).
    u32 GenId();
    // map_ef_playercount + max(map_spawn_ef, 50); 0 without template.
    i32 CalcMapEFVal(u32 mapId) const;
    // Sends the text as "MapSet:InstanceExc"(map, id, text) to the running world.
    void InstanceExc(u32 mapId, u32 id, const char* text);
    // A random running battle; 0 when there is none.
    u32 RandChooseBattle(SMapInstanceKey& out);
    void WatchBattles(u32 playerId);
    // The arrangement of every world to the system debug log; the text is also returned (tests).
    const char* DumpSchedule();
    // The once-a-second recycle pass.
    void TimeTrigger1FPS();

    i32 GetWorldNum() const { return m_worldNum; }
    i32 GetHotValue(u32 worldId) const;
    u32 GetStartCounter() const { return m_startCounter; }
    u32 GetIdCounter() const { return m_idCounter; }
    void SetIdCounter(u32 v) { m_idCounter = v; }
    u32 IsChannelUsed(u32 mapId, u32 channel) const;
    const std::map<u32, SInstanceReg>* FindInstRegs(u32 mapId) const;

private:
    struct SWorldEntry {
        u32 connected = 0;
        i32 hot = 0;
    };
    using Handler = void (SCenterMapMgr::*)(u32 worldId, const u8* msg, int len);
    static const Handler m_ProtocolProcess[8];
    static const int kMsgLen[8];

    void ProcessInstanceDestroyed(u32 worldId, const u8* msg, int len);
    void ProcessInstanceUnreged(u32 worldId, const u8* msg, int len);
    void ProcessReqRecordInstance(u32 worldId, const u8* msg, int len);
    void ProcessReqInstanceID(u32 worldId, const u8* msg, int len);
    void ProcessRecycleNotify(u32 worldId, const u8* msg, int len);
    void ProcessEchoCreateInstance(u32 worldId, const u8* msg, int len);
    void ProcessReqDestroyInstance(u32 worldId, const u8* msg, int len);
    void ProcessResetInstance(u32 worldId, const u8* msg, int len);

    void Load();
    u32 Save();
    void OnLoaded(IProcResult* result);
    void OnCreated(u32 mapId, u32 id);
    void OnDestroy(u32 mapId, u32 id);
    void EraseRecord(u32 mapId, u32 id);

    u8 m_channels[kMaxMapId + 1][kMaxChannels + 1] = {};
    std::map<u32, SInstanceReg> m_regs[kMaxMapId + 1];
    u32 m_idCounter = kIdStart;
    u32 m_startCounter = 0;
    u32 m_loaded = 0;
    i32 m_recycleCursor = 0;
    std::set<SMapInstanceKey> m_battles;
    std::unique_ptr<SWorldEntry[]> m_worlds;
    i32 m_worldNum = 0;
    std::vector<char> m_dump;
};

// The center core's module; null when the core does not carry this class in its slot.
SCenterMapMgr* SGetCenterMapMgr();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains this into the module factory of the center core.
ICenterLogicModule* SMakeCenterMapCenterModule(u32 slot);
