// Maps and instances: this subsystem's logic modules, registered in the cores' module managers with their ids and
// script globals. Stand-in for the world's map set and the center's map manager: a world's map set runs the maps
// created on it (no map table is loaded yet, so a world starts with none), and the center's manager knows which
// world runs which map from a process-wide list the map sets keep, instead of from the worlds' messages. Each
// module runs on the runner of its core.
#pragma once
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "core/center_module_mgr.h"
#include "core/logic_module.h"
#include "core/world_module_mgr.h"

// The registration of a channel (a running instance of a template that is no instance map) in the process.
class SGloablInstanceReg {
public:
    // 1 while the channel takes no more players; a channel is never full until channels have limits.
    u32 IsBusy(u32) const { return 0; }
    u32 worldId = 0;
};

class SMapSet : public IWorldLogicModule {
public:
    // Publishes the module as "MapSet".
    u32 Init() override { return SPublishScriptGlobal(this, "SMapSet", "MapSet"); }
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

private:
    std::vector<i32> m_maps;
    SGloablInstanceReg m_reg;
};

// Which world runs each (template, instance): written by the worlds' map sets, read by the center's manager.
// Kept in the header so that the center's modules find it without linking the worlds' maps. Any thread.
class SRunningMapList {
public:
    static void Set(u32 templateId, u32 instanceId, u32 worldId) {
        std::lock_guard<std::mutex> g(Mu());
        List()[{templateId, instanceId}] = worldId;
    }
    static void Erase(u32 templateId, u32 instanceId) {
        std::lock_guard<std::mutex> g(Mu());
        List().erase({templateId, instanceId});
    }
    // The world of the instance (instance 0: the template's lowest-numbered one, written to instanceOut);
    // 0 when none.
    static u32 Find(u32 templateId, u32 instanceId, u32* instanceOut) {
        std::lock_guard<std::mutex> g(Mu());
        auto it = instanceId != 0 ? List().find({templateId, instanceId}) : List().lower_bound({templateId, 0u});
        if (it == List().end() || it->first.first != templateId) return 0;
        if (instanceOut) *instanceOut = it->first.second;
        return it->second;
    }

private:
    static std::mutex& Mu() {
        static std::mutex mu;
        return mu;
    }
    static std::map<std::pair<u32, u32>, u32>& List() {
        static std::map<std::pair<u32, u32>, u32> list;
        return list;
    }
};

class SCenterMapMgr : public ICenterLogicModule {
public:
    // Publishes the module as "CMapMgr".
    u32 Init() override { return SPublishScriptGlobal(this, "SCenterMapMgr", "CMapMgr"); }
    // The world that runs the template's instance (instance 0: its lowest-numbered running instance, whose
    // id goes to instanceOut); 0 when no world runs one.
    i32 FindEnterableInsWorld(u32 templateId, u32 instanceId, u32* instanceOut) {
        return static_cast<i32>(SRunningMapList::Find(templateId, instanceId, instanceOut));
    }
};

// The calling core's module (world modules on a world runner, center modules on the center runner); null
// when the core does not carry this class in its slot.
SMapSet* SGetMapSet();
SCenterMapMgr* SGetCenterMapMgr();

// The module of a registration slot when this subsystem makes it, else null; the caller owns it. The process
// chains these into the module factories of the cores.
IWorldLogicModule* SMakeWorldMapWorldModule(u32 slot);
ICenterLogicModule* SMakeWorldMapCenterModule(u32 slot);
