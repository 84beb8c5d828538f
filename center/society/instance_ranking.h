// The instance rankings of the center: for every instance map and level the fastest clears (at most 30
// published, fastest first) and the first kill (the up to five players of the first run that cleared it).
// The worlds report clears and ask for the rankings through "InstRank:" calls; the answers go to the asking
// player's world as rank family 12 and "WRankMgr:" calls. Loaded at start, saved paced. Center runner only.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/logic_module.h"
#include "platform/base.h"
#include "records/ranking_recs.h"

class ICPlayer;

class SInstanceRanking : public ICenterLogicModule {
public:
    static constexpr u32 kCacheMax = 50;      // more records than this sort the cache at once
    static constexpr u32 kFirstKillMax = 5;
    static constexpr u32 kLoadLevels = 7;     // levels 0..6
    static constexpr u32 kNoBest = 0xFFFFFFFFu;

    // The cache of one key: each player's record by role name (byte-wise order).
    struct SRkLsInstInfo {
        std::map<std::string, SRankingRecDescCom, std::less<>> recs;
        u8 dirty = 0;
        u8 sorted = 0;
        u32 best = kNoBest;
    };
    // The published ranking of one key.
    struct SRkLsInstSortInfo {
        std::vector<SRankingRecDescCom> list;
        u16 version = 0;
    };
    // The first kill of one key; 128 bytes.
    struct SInstanceRkLsData {
        struct SEntry {
            char name[17];
            u8 zero[3];
            u32 captain;
        };
        i32 count;
        u32 stamp;
        SEntry entries[kFirstKillMax];
    };
    static_assert(sizeof(SInstanceRkLsData) == 128, "first kill record");

    static u32 Key(u32 map, u32 level) { return (map << 16) | (level & 0xFFFFu); }

    // Publishes "InstRank", registers TimeTrigger1FPS every second and queues the loads; 0 when a step fails.
    u32 Init() override;
    // Drops the caches and the published rankings; the first kills stay.
    void Unit() override;
    void NotifyShutdown() override;
    // 1 once every dirty cache is written and its saves came back, or 3 s after the shut-down began.
    u32 ShutdownLoop() override;
    void ProcessDbRet(IProcResult* result) override;

    // ---- the worlds' calls; 0 when the player is not online ----
    u32 ReqUpdate(u32 playerId, u32 map, i32 level, u32 time, u32 stamp, const char* boss);
    u32 ReqRkLs(u32 playerId, u32 listId, u32 key, i32 version, u32 holdsCopy, u32 selfWanted, i32 context);
    u32 ReqInstT(u32 playerId, u32 map, i32 level);
    u32 ReqFirstK(u32 playerId, u32 map, i32 level);
    // The GM's "ClearAllInstRank": the database, every cache, published ranking and first kill.
    void GMClearAllInstRank();

    // Every second: a paced save on every fifth tick.
    void TimeTrigger1FPS();
    // Saves dirty caches: all of them with all nonzero, else at most two, paced. 1 when the walk reached the end.
    u32 SaveInstRkLs(u32 all);
    // Publishes the cache of key sorted by time (stable, name order among equal times), then arranges it.
    void SortInstRkLs(u32 key);

    // Readers for the center's own checks.
    const SRkLsInstInfo* GetCache(u32 key) const;
    const SRkLsInstSortInfo* GetRanking(u32 key) const;
    const SInstanceRkLsData* GetFirstKill(u32 key) const;
    u32 GetPendingSaves() const { return m_pendingFirstKill + m_pendingTimes; }

private:
    using SCacheMap = std::map<u32, SRkLsInstInfo>;

    void LoadInstRankInfo();
    void OnTimesLoaded(u32 key, IProcResult* r);
    void OnFirstKillLoaded(u32 key, IProcResult* r);
    u32 DoUpdateFirstKill(ICPlayer* player, u32 map, i32 level, u32 stamp, const char* boss);
    u32 DoUpdateInstTime(ICPlayer* player, u32 map, i32 level, u32 time, u32 stamp, const char* boss);
    using SRecIt = std::map<std::string, SRankingRecDescCom, std::less<>>::iterator;
    // Publishes the records of order (sorted) with dense ranks and offsets, and drops those past the ranking.
    void ArrangeCache(SRkLsInstInfo& cache, const std::vector<SRecIt>& order, std::vector<SRankingRecDescCom>& list);
    u32 CanBeSaveNext() const;
    // 1 when every call of the save was queued.
    u32 DoSaveInstRkLs(u32 key);
    void Announce(ICPlayer* player, u32 stringId, u32 map, i32 level, const char* boss);
    void SendRankList(ICPlayer* player, u32 listId, u32 key, i32 context);
    void SendSelfRank(ICPlayer* player, u32 listId, u32 key);

    SCacheMap m_caches;
    SCacheMap::iterator m_saveCursor = m_caches.end();
    std::map<u32, SRkLsInstSortInfo> m_rankings;
    std::map<u32, SInstanceRkLsData> m_firstKills;
    u32 m_lastSave = 0;  // ms
    u32 m_pendingFirstKill = 0;
    u32 m_pendingTimes = 0;
    u32 m_shutdownStart = 0;  // ms
    u32 m_lastStamp = 0;
    u32 m_tick = 0;
    std::vector<SRecIt> m_order;  // the sort's scratch
};

SInstanceRanking* SGetInstanceRanking();
