// The world's map set: the map module of a world core. It runs the maps that the center orders this world
// to create (in blocks the center took from g_Maps), ticks them once a second, closes them and tells the
// center; it keeps the registration of every channel and instance of every world, with the address of each
// one's shared block, so that a player here can see and choose channels anywhere; it answers the template
// questions about instances, queues the scripts' requests for new instances and syncs channel lists to the
// clients. Center-world messages of first byte 2. Runs on the runner of its world core.
#pragma once
#include <deque>
#include <map>
#include <vector>

#include "core/logic_module.h"
#include "core/world_module_mgr.h"
#include "platform/logic_uuid.h"
#include "platform/minimem_alloc.h"
#include "records/cplayer_shrdata.h"

class SCenterInstanceShrData;
class SMap;

// The registration of a channel or instance of a template on some world of the process.
class SGloablInstanceReg {
public:
    // 1 when the channel cannot take extra more players: no shared block, no template row, its shared
    // players slot plus extra reaches map_ef_playercount, or the center recycles it.
    u32 IsBusy(i32 extra) const;
    u32 templateId = 0;
    SCenterInstanceShrData* shr = nullptr;  // owned by the center's registry
};

// A script's request for a new instance.
struct SGlobalInstanceCreateParam {
    u32 mapId = 0;
    i32 level = 0;
    i32 mode = 0;
    char owner[50] = {};
    u32 teamId = 0;
};
struct SGlobalInstanceOpDesc {
    u32 kind = 0;  // 0: create an instance, the only kind
    SGlobalInstanceCreateParam param;
    u32 userValue = 0;
    char callback[64] = {};
};

class SMapSet : public IWorldLogicModule {
public:
    static constexpr u32 kMaxMapId = 512;
    using SInstRegs = std::map<u32, SGloablInstanceReg>;

    // Publishes "MapSet", loads the map scripts and starts the once-a-second tick; 0 on any failure.
    u32 Init() override;
    // Closes every map this world runs. Registrations of other worlds' maps stay.
    void Unit() override;
    ~SMapSet() override { Unit(); }
    // Center messages of family 2 (byte 1 the id, 0..5); a message shorter than its layout is dropped and
    // logged.
    void ProcessCenterMsg(const u8* msg, int len) override;

    // The tick: each running map's TimeTrigger1FPS and ChkClose; a closed map is destroyed.
    void TimeTrigger1FPS();
    // "./scripts/map/preload.lua" (0 when that fails), then every "./scripts/map/mapenvs/map<id>.lua"; 1.
    u32 ReloadScripts();

    // Runs a map of the center's order in the block at poolIndex; 1, or 0 with the block freed.
    u32 ApplyCreateInstance(u32 mapId, i32 level, i32 mode, i32 poolIndex, u32 instanceId, u32 ownerType,
                            const char* owner, u32 teamId, SCenterInstanceShrData* shr, const i32* params,
                            i32 paramCount);
    // Adds a registration (an id already registered keeps its first one) / removes it and answers the center
    // with InstanceUnreged in every case.
    void ApplyRegInstance(u32 mapId, u32 instanceId, SCenterInstanceShrData* shr);
    void ApplyUnregInstance(u32 mapId, u32 instanceId);
    // Closes the running map at that pool index (the caller drops its running-maps entry).
    void DestroyMapIdx(i32 poolIndex);

    // Tests and tools: runs a map of that size on this world without the center (not registered anywhere);
    // its pool index, or -1 when it already runs here, the pool is full or the size is bad.
    i32 CreateMap(u32 templateId, u32 instanceId, i32 width, i32 height, u32 isInstance = 0);
    // Closes a map of this world; nothing for another's.
    void DestroyMap(i32 mapIndex);

    // The pool index of this world's running map, or -1 (FindMapIdx: as u32, 4294967295 for none).
    i32 FindInstanceIdx(u32 mapId, u32 instanceId) const;
    u32 FindMapIdx(u32 mapId, u32 instanceId) const { return static_cast<u32>(FindInstanceIdx(mapId, instanceId)); }
    SMap* FindInstanceMap(u32 mapId, u32 instanceId) const;
    // The pool index of the lowest-numbered channel of a channel template that this world runs, or -1.
    i32 FindLocalChannelIdx(u32 mapId) const;
    SMap* FindMap(u32 mapId, u32 instanceId) const { return FindInstanceMap(mapId, instanceId); }
    u32 GetMapCount() const;
    // Null when not registered. Valid until the registrations of the template change.
    const SGloablInstanceReg* FindGlobalInstanceReg(u32 mapId, u32 instanceId) const;
    // Every registration of the template; null for 0 or above 512.
    const SInstRegs* FindInstReg(u32 mapId) const;
    u32 IsTemplateManaged(u32) const { return 1; }

    // Runs the text on the running map; nothing when it does not run here.
    void InstanceExc(u32 mapId, u32 instanceId, const char* text);
    // The first revive row of the map with that name, or 0.
    u32 FindRevivePos(u32 mapId, const char* name) const;
    // Asks the center to close the instance.
    void ReqDestroyInstance(u32 mapId, u32 instanceId);
    // Queues a request for a new instance; the callback (when named) gets (new id or 0, user value).
    void QueueCreateInstanceOp(u32 mapId, i32 level, i32 mode, u32 teamId = 0, const char* owner = nullptr,
                               u32 userValue = 0, const char* callback = nullptr);
    u32 GetQueuedOpCount() const { return static_cast<u32>(m_ops.size()); }
    // "SChnlSync" to the player (a live pool index) or to the players of every channel of the template here.
    void SyncChnl(u32 mapId, i32 playerIndex);
    // The mask value of the first failed entry check, or 0.
    u32 BasicChkCanEnter(u32 mapId, i32 playerIndex, i32 level, u32 mask) const;
    void OnLeagueRmv(const SLUUID& league);

    // Template answers for instances (level 0..2).
    i32 GetInstanceMinLv(u32 mapId, i32 level) const;
    i32 GetFatigueCost(u32 mapId, i32 level) const;
    i32 GetReqPlayerCount(u32 mapId, i32 level) const;
    i32 GetRecommendLv(u32 mapId, i32 level) const;
    u32 TransInstanceMapId(u32 mapId, i32 level) const;
    i32 GetMapTaskRandomId(u32 mapId) const;
    u32 GetInstParentTemplateId(u32 mapId) const;
    i32 GetInstExtraGiftCost(u32 mapId, i32 level) const;
    // The instance choice row and slot the map belongs to; 0 when none.
    u32 GetInstGroupId(u32 mapId) const;
    u32 GetInstSelId(u32 mapId) const;
    // Bit level of the slot's level mask in the choice row; 0 for a negative level or a missing row.
    u32 IsInstanceGroupMapSubLvEnabled(u32 choice, i32 slot, i32 level) const;

    // Lends the scratch list, emptied.
    std::vector<i32>& ReuseVecHelper() {
        m_scratch.clear();
        return m_scratch;
    }
    // The blocks of the maps' flag trackers (SMap::CreateFlag); world runner.
    SMiniBlockAlloc& GetFlagTrackerPool() { return m_flagPool; }

private:
    using Handler = void (SMapSet::*)(const u8* msg, int len);
    static const Handler m_CenterProtocolProcess[6];
    static const int kMsgLen[6];
    void OnCreateInstance(const u8* msg, int len);
    void OnDestroyInstance(const u8* msg, int len);
    void OnRegInstance(const u8* msg, int len);
    void OnUnregInstance(const u8* msg, int len);
    void OnPlayerInstanceIDResponse(const u8* msg, int len);
    void OnEchoCreateInstance(const u8* msg, int len);
    void SendFirstOp();
    void AnswerFirstOp(u32 id);

    SInstRegs m_regs[kMaxMapId + 1];
    std::deque<SGlobalInstanceOpDesc> m_ops;
    u32 m_opInFlight = 0;
    std::map<u32, i32> m_running[kMaxMapId + 1];
    std::vector<i32> m_scratch;
    SMiniBlockAlloc m_flagPool;
    // Maps made without the center (CreateMap) whose template id lies above 512.
    std::vector<i32> m_loose;
};

// The calling world core's module; null when the core does not carry this class in its slot.
SMapSet* SGetMapSet();

// "%d,%d,%d,%d" as map template id, x, y, z (the instance id is left as it was); 1 when all four were read.
u32 SMapPosStr2WorldPos(const char* text, SWorldPos& pos);

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains this into the module factory of the world cores.
IWorldLogicModule* SMakeWorldMapWorldModule(u32 slot);
