// The instance rankings of the center: for every instance map and level the fastest clears (at most 30
// published, fastest first) and the first kill (the up to five players of the first run that cleared it).
// The worlds report clears and ask for the rankings through "InstRank:" calls; the answers go to the asking
// player's world as rank family 12 and "WRankMgr:" calls. Loaded at start, saved paced. Center runner only.
#pragma once
#include <map>
#include <string_view>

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

    // A run of ranking records in place, at most N.
    template <u32 N>
    class SRecRun {
    public:
        size_t size() const { return m_n; }
        bool empty() const { return m_n == 0; }
        const SRankingRecDescCom* data() const { return m_recs; }
        const SRankingRecDescCom* begin() const { return m_recs; }
        const SRankingRecDescCom* end() const { return m_recs + m_n; }
        const SRankingRecDescCom& operator[](size_t i) const { return m_recs[i]; }
        const SRankingRecDescCom& front() const { return m_recs[0]; }
        void clear() { m_n = 0; }
        // 0 when the run is full.
        u32 push_back(const SRankingRecDescCom& r) {
            if (m_n >= N) return 0;
            m_recs[m_n++] = r;
            return 1;
        }

    protected:
        SRankingRecDescCom m_recs[N] = {};
        u32 m_n = 0;
    };
    // The records of one key's cache, one per role name, in name order (byte-wise).
    class SCacheRecs : public SRecRun<kCacheMax + 1> {
    public:
        const SRankingRecDescCom* Find(std::string_view name) const;
        SRankingRecDescCom* Find(std::string_view name);
        size_t count(std::string_view name) const { return Find(name) ? 1 : 0; }
        // The record of name; an empty one when there is none.
        const SRankingRecDescCom& at(std::string_view name) const;
        // Where name is or would go.
        u32 LowerBound(std::string_view name) const;
        // Puts r at position at; null when the cache is full.
        SRankingRecDescCom* InsertAt(u32 at, const SRankingRecDescCom& r);
        // Keeps only the records whose flag is set, in their order.
        void KeepMarked(const u8* keep);
        SRankingRecDescCom& Rec(u32 i) { return m_recs[i]; }
    };
    // The published ranking of one key.
    struct SRkLsInstSortInfo {
        SRecRun<kRankListMax> list;
        u16 version = 0;
    };
    // The cache of one key and, once it was sorted or loaded, its published ranking.
    struct SRkLsInstInfo {
        SCacheRecs recs;
        u8 dirty = 0;
        u8 sorted = 0;
        u8 published = 0;
        u32 best = kNoBest;
        SRkLsInstSortInfo ranking;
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
    // Publishes the cache's records in time order (order holds their places) with dense ranks and offsets,
    // and drops those past the ranking.
    void ArrangeCache(SRkLsInstInfo& cache, const u8* order);
    SRkLsInstSortInfo* Published(u32 key);
    u32 CanBeSaveNext() const;
    // 1 when every call of the save was queued.
    u32 DoSaveInstRkLs(u32 key);
    void Announce(ICPlayer* player, u32 stringId, u32 map, i32 level, const char* boss);
    void SendRankList(ICPlayer* player, u32 listId, u32 key, i32 context);
    void SendSelfRank(ICPlayer* player, u32 listId, u32 key);

    SCacheMap m_caches;
    SCacheMap::iterator m_saveCursor = m_caches.end();
    std::map<u32, SInstanceRkLsData> m_firstKills;
    u32 m_lastSave = 0;  // ms
    u32 m_pendingFirstKill = 0;
    u32 m_pendingTimes = 0;
    u32 m_shutdownStart = 0;  // ms
    u32 m_lastStamp = 0;
    u32 m_tick = 0;
};

SInstanceRanking* SGetInstanceRanking();
