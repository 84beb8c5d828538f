// The map spawner (SMapSpawner): one per running map, built from its template's spawn table. It keeps each spawn
// point's members topped up: once a second (and once when the map opens) every enabled point whose respawn time
// has come gets what it misses; a member that leaves the map lowers its point's count and starts the delay.
// Scripts enable groups, refill them to a total and ask whether they are complete. Runs on its map's world.
#pragma once
#include <vector>

#include "platform/base.h"
#include "platform/logic_math.h"

class SMapSpawnCfg;

// One spawn point of the map.
struct SMapSpawnRecord {
    u32 rowId = 0;                          // row of the spawn table (1-based)
    SLogicVector lastPos{-1, -1, -1};       // where the last member was placed
    i32 live = 0;                           // members on the map now
    i32 target = 0;                         // how many the point keeps alive
    u32 nextTime = 0;                       // Unix seconds before which the point does not spawn
    u32 enabled = 0;
};

// What the spawner asks of the actors' side, installed by the NPC subsystem (SSetMapSpawnOps). Without it no
// actor point spawns (each member counts as a failed creation).
struct SMapSpawnOps {
    // The NPC template's integer column; 0 (out unchanged) when the template does not exist.
    u32 (*templateInt)(u32 templateId, i32 column, i32& out) = nullptr;
    // SNpcSet::FindBestPlaceToPut.
    u32 (*findPlace)(u32 templateId, i32 mapIndex, const SLogicVector& from, const SLogicVector& to,
                     SLogicVector& out) = nullptr;
    // SNpcSet::GetNpcReviveFrame: revive frames of the template, 20 a second; 0 when unknown.
    i32 (*reviveFrame)(u32 templateId) = nullptr;
    // Creates the actor on the map at pos and revives it (SNpcSet::Create): creation flags, facing (turned to
    // when above 0) and runtime level (rescaled to when above 0); its pool index or -1.
    i32 (*create)(u32 templateId, i32 level, i32 mapIndex, const SLogicVector& pos, i32 flags, i32 dir,
                  i32 runtimeLevel) = nullptr;
    // Binds a created actor to its point: spawn position, spawn id (unary 7), group and camp (unary 8).
    void (*bind)(i32 npc, const SLogicVector& spawnPos, i32 spawnId, const char* group, i32 camp) = nullptr;
};
void SSetMapSpawnOps(const SMapSpawnOps& ops);

// NPC template columns the spawner reads.
constexpr i32 kNpcTplTypeCol = 3;
constexpr i32 kNpcTplSpecialFlagCol = 32;

class SMapSpawner {
public:
    // Forgets every record and binds to the map of that pool index; one record per row of the template's
    // spawn table when it has one. The map need not be live yet.
    void Init(i32 mapIndex, u32 templateId);
    void Unit();

    // The refresh pass: scene-object points first, then every other, each through RefreshSpawn(i, -1, -1).
    void Active();
    // Tops up one point; runtime level and level of 0 or less mean none.
    void RefreshSpawn(i32 index, i32 runtimeLevel, i32 level);
    // A member of the point left: live - 1 and the respawn delay starts. Ignored for a bad index.
    void DecSpawnCounter(i32 index);
    // Every point of the group: enabled := enable, target := its count, no delay, then RefreshSpawn.
    void EnableGroup(const char* group, u32 enable, i32 runtimeLevel, i32 level);
    // Refills the group up to maximum living members (-1: every point to its count).
    void ReSpawnGroupByMaxCnt(const char* group, i32 maximum);
    // 0 when some point of the group has fewer members than its count; 1 otherwise (also for no group).
    u32 IsSpawnFinished(const char* group) const;
    // 1 when the point spawns an actor whose template is a scene object (type 4).
    u32 IsSpawnSceneAF(i32 index) const;
    // Binds a live actor to the first point of its template; count raises that point's live count. 0 when
    // the actor is not live, the map has no table or no point matches.
    u32 RebindSavable(i32 npc, u32 count);

    // Respawn delay of a point in seconds (revive frames / 20, at least 1).
    i32 RespawnDelay(i32 index) const;
    i32 GetRecordCount() const { return static_cast<i32>(m_records.size()); }
    // The record of a spawn index, null outside.
    const SMapSpawnRecord* GetRecord(i32 index) const {
        return index >= 0 && index < GetRecordCount() ? &m_records[static_cast<size_t>(index)] : nullptr;
    }

private:
    const SMapSpawnCfg* Table() const;
    // Member k of missile point index: the template or one of its alternatives made at pos (its z set for a
    // ground-bound template); 1 when made, else logged.
    u32 SpawnMissle(i32 index, i32 k, i32 objId, SLogicVector& pos);
    u32 InGroup(const SMapSpawnCfg* t, i32 index, const char* group) const;

    std::vector<SMapSpawnRecord> m_records;
    i32 m_mapIndex = -1;
    u32 m_templateId = 0;
};
