// The map subsystem's tables in the configuration lists: the arrangement, the templates, the path sets, the
// instance choice and the rank rewards, the per-map families of spawn, trap, revive and area tables and the
// instance reward tables; their registration, sub-managers and accessors.
#pragma once
#include "core/cfg_list.h"
#include "world/map/inst_rwd_cfg.h"
#include "world/map/instance_choice.h"
#include "world/map/map_pos_cfgs.h"
#include "world/map/map_spawn_cfg.h"
#include "world/map/map_template.h"

// Registers this subsystem's table named name: RegCfg's result (0 for a name already taken or no manager);
// -1 for a name that is not one of its tables. Main thread, start-up.
i32 SRegWorldMapCfg(ILogicCfgMgr* mgr, const char* name);

// The calling core's versions: a world's from its list, and for those marked "both" the center's from the
// center list on the center runner; null elsewhere (core/cfg_list.h).
SMapArrange* SGetMapArrange();  // both
SMapPathSet* SGetMapPathSet();
SInstanceChoice* SGetInstanceChoice();  // both
SInsRankCfg* SGetInsRankCfg();

// The per-map tables of map template ids 1..512, one family each, and the instance reward tables 1..64.

constexpr i32 SMAP_CFG_IDS = 512;

// A sub-manager of one per-map family: slot id - 1 holds the reader of map id's table when it was registered.
// The spawn family is in both lists, the others in the world list.
template <class T>
class SMapIdCfgMgr : public ICfgSubMgr {
public:
    explicit SMapIdCfgMgr(const char* nameFmt) : m_nameFmt(nameFmt) {}
    u32 RegSelf(SCfgNameMap& map) override { return m_tables.RegSelf(map, m_nameFmt, 1); }
    // The current version of id's table; null for an id outside 1..512 or without a table.
    T* GetCfg(i32 id) const { return static_cast<T*>(m_tables.Get(id)); }

private:
    const char* m_nameFmt;
    SCfgIdFamily<SMAP_CFG_IDS> m_tables;
};

class SMapSpawnCfgMgr final : public SMapIdCfgMgr<SMapSpawnCfg> {
public:
    SMapSpawnCfgMgr() : SMapIdCfgMgr("MSpawn_%d") {}
};
class SMapTrapCfgMgr final : public SMapIdCfgMgr<SMapTrapCfg> {
public:
    SMapTrapCfgMgr() : SMapIdCfgMgr("MTrap_%d") {}
};
class SMapReviveCfgMgr final : public SMapIdCfgMgr<SMapReviveCfg> {
public:
    SMapReviveCfgMgr() : SMapIdCfgMgr("MReve_%d") {}
};
class SMapAreaCfgMgr final : public SMapIdCfgMgr<SMapAreaCfg> {
public:
    SMapAreaCfgMgr() : SMapIdCfgMgr("MArea_%d") {}
};

// The world list's sub-manager of the instance reward tables "instrwd%d" (1..64).
class SInstRwdMgr final : public ICfgSubMgr {
public:
    u32 RegSelf(SCfgNameMap& map) override { return m_tables.RegSelf(map, "instrwd%d", 1); }
    // The current version of table k; null outside 1..64 or without a table.
    SInstRwdCfg* GetRwdCfg(i32 k) const { return static_cast<SInstRwdCfg*>(m_tables.Get(k)); }
    SInstRwdCfg* GetCfg(i32 k) const { return GetRwdCfg(k); }

private:
    SCfgIdFamily<SINSTRWD_CFG_IDS> m_tables;
};

// For map ids 1 to 512 whose file "./settings/map/spawn/%d.txt" (trap, revive, area) exists in the package
// manager, registers "MSpawn_%d" ("MTrap_%d", "MReve_%d", "MArea_%d") for the second load pass; 0 without a
// package manager or when a registration fails, else 1. Main thread.
i32 SGlobalRegMapSpawnCfg(ILogicCfgMgr* mgr);
i32 SGlobalRegMapTrapCfg(ILogicCfgMgr* mgr);
i32 SGlobalRegMapReviveCfg(ILogicCfgMgr* mgr);
i32 SGlobalRegMapAreaCfg(ILogicCfgMgr* mgr);
// Registers "instrwd%d" over "./settings/map/instrwd/r%d.txt" for ids 1 up to the first missing file (later
// files are not registered even when they exist), second load pass; 0 when a registration fails.
i32 SGlobalRegInstRwdCfg(ILogicCfgMgr* mgr);
// This subsystem's sub-managers (spawn, trap, revive, area, instance rewards); null for other kinds. Owned by
// the caller.
ICfgSubMgr* SMakeWorldMapCfgSubMgr(u32 kind);

// The calling core's version of map id's table: spawn tables on a world or the center, the others on a world;
// null for an id outside 1..512, a map without that table, or off those runners.
SMapSpawnCfg* SGetMapSpawnCfg(u32 mapId);
SMapTrapCfg* SGetMapTrapCfg(u32 id);
SMapReviveCfg* SGetMapReviveCfg(u32 id);
SMapAreaCfg* SGetMapAreaCfg(u32 id);
// The calling world's instance reward sub-manager; null off a world runner.
SInstRwdMgr* SGetInstRwdMgr();

