// Maps and instances: the world's logic module, registered in the world cores' module managers with its id and
// script global. Stand-in for the world's map set: at start it opens the channel maps that the map arrangement
// lists for its world (channel id 0 until the center assigns channels), runs the maps created on it, ticks them
// once a second and destroys a closed map once it is empty, and notes them in the process-wide list of running
// maps that the center's map manager reads. Runs on the runner of its world core.
#pragma once
#include <map>
#include <vector>

#include "core/logic_module.h"
#include "core/running_map_list.h"
#include "core/world_module_mgr.h"
#include "platform/minimem_alloc.h"

class SCenterInstanceShrData;

// The registration of a channel or instance of a template on some world of the process.
class SGloablInstanceReg {
public:
    // 1 while the channel cannot take extra more players: its shared players slot plus extra reaches the
    // template's map_ef_playercount, or the center recycles it. A registration without the center's shared
    // block (a channel only the running-map list names) is never full.
    u32 IsBusy(i32 extra) const;
    u32 templateId = 0;
    SCenterInstanceShrData* shr = nullptr;  // owned by the center's registry
    u32 worldId = 0;
};

class SMapSet : public IWorldLogicModule {
public:
    // Publishes the module as "MapSet" and starts the maps' once-a-second tick.
    u32 Init() override;
    // Opens the arranged channel maps once; always done.
    u32 StartupLoop() override;
    // The tick: every map's TimeTrigger1FPS, then a closing map that is empty is destroyed.
    void Tick1FPS();
    // Runs "./scripts/map/preload.lua" (0 when that fails) and then each template's
    // "./scripts/map/mapenvs/map<id>.lua" that exists; 1.
    u32 ReloadScripts();
    // Closes every map of this world.
    void Unit() override;
    ~SMapSet() override { Unit(); }

    // Runs a new map of that template and instance on this world (width x height logic units); its map pool
    // index, or -1 when that map already runs here, the pool is full or the size is bad.
    i32 CreateMap(u32 templateId, u32 instanceId, i32 width, i32 height, u32 isInstance = 0);
    // Closes a map of this world (its actors are taken off without messages); nothing for another's.
    void DestroyMap(i32 mapIndex);
    // The map pool index of this world's running map of that template and instance; 4294967295 when none.
    u32 FindMapIdx(u32 templateId, u32 instanceId) const;
    u32 GetMapCount() const { return static_cast<u32>(m_maps.size()); }
    // 0 when the player may enter maps of the template (every player may, until entry rules are loaded).
    u32 BasicChkCanEnter(u32, i32, i32, u32) const { return 0; }
    // Notes the channel of the template the player is on; channels come with the maps.
    void SyncChnl(u32, i32) {}
    // The registration of the template's channel that some world of the process runs, or null. The result
    // stays valid until the next call.
    const SGloablInstanceReg* FindGlobalInstanceReg(u32 templateId, u32 channel);

    // The registrations of a template's channels and instances, by instance id.
    using SInstRegs = std::map<u32, SGloablInstanceReg>;
    // Notes / drops the center's registration of a template's channel or instance; nothing for template 0,
    // a template above 512 or instance 0.
    void RegGlobalInstance(u32 templateId, u32 instanceId, SCenterInstanceShrData* shr, u32 worldId);
    void UnRegGlobalInstance(u32 templateId, u32 instanceId);
    // Every registration of the template; null for template 0 or above 512. Valid until the next change.
    const SInstRegs* FindInstReg(u32 templateId) const;
    // The blocks of the maps' flag trackers (SMap::CreateFlag); world runner.
    SMiniBlockAlloc& GetFlagTrackerPool() { return m_flagPool; }

private:
    SMiniBlockAlloc m_flagPool;
    std::vector<i32> m_maps;
    u32 m_opened = 0;
    SGloablInstanceReg m_reg;
    SInstRegs m_regs[513];
};

// The calling world core's module; null when the core does not carry this class in its slot.
SMapSet* SGetMapSet();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains this into the module factory of the world cores.
IWorldLogicModule* SMakeWorldMapWorldModule(u32 slot);
