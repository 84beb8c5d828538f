// The world's copy of the point rankings (the first 30 places of every ranking the rank list declares),
// refreshed from the database; the center's instance rankings relayed to the asking player's rank agent
// (family 12); the statues of the leaders on the statue map; the first-place announcement at login; and the
// GM and instance calls to the center. Published as "WRankMgr". World runner only.
#pragma once
#include <map>

#include "core/logic_module.h"
#include "platform/base.h"
#include "records/ranking_recs.h"

class SMap;
class SPlayer;

// One cached ranking.
struct SSCacheRkLsRecSet {
    u16 version = 0;
    u16 rankListId = 0;
    u8 dataType = 0;
    u8 scoreType = 0;  // the key, 8 bits
    u8 banner = 0;
    u8 count = 0;      // 0..30
    SRankingRecDescCom recs[kRankListMax] = {};
};

// The database-result kinds of category 3; the record's wire size.
constexpr u32 kRankDbCategory = 3;
enum SRankDbKind : u8 { SRDK_SELF = 2, SRDK_POINT = 4, SRDK_REFRESH = 5 };
constexpr u32 kRankRecSize = sizeof(SRankingRecDescCom);

class SWorldRankingMgr : public IWorldLogicModule {
public:
    // Publishes "WRankMgr", builds the cache from the rank list and asks for every cached ranking once; 0
    // when the publication fails.
    u32 Init() override;
    void Unit() override;
    // Category 3: kind 5 here, kinds 2 and 4 to the player's rank agent.
    void ProcessDbRet(IProcResult* result) override;
    // Family 12 kinds 0..3 to the named player's rank agent; short or over-counted messages are dropped.
    void ProcessCenterMsg(const u8* msg, int len) override;

    // ---- script and center calls ----
    // Queues "GetPointRank" for a cached score type; the answer sets the version.
    void RefRank(u32 scoreType, u16 version) { RefRankWith(scoreType, version, 0); }
    void UpdateStatue(const char* roleName, i32 prof, i32 pointType);
    void RefStatue(SMap* map);
    void ResRkLs(u32 playerId, u32 scoreType, i32 label);
    void OnNtfyIT(u32 playerId, u32 value) { Notify(playerId, value, 2410, "OnNtfyIT"); }
    void OnNtfyFK(u32 playerId, u32 value) { Notify(playerId, value, 2411, "OnNtfyFK"); }
    void ClearInsRank(u32 mapTemplateId);
    void ClearAllInst();
    void GMRankGains();
    void GMRefStatue();

    // ---- the world's own callers ----
    void RefRankWith(u32 scoreType, u16 version, u32 initialLoad);
    // "InstRank:ReqUpdate" for a scored instance game that ended; nothing without a player or map.
    void UpdateInstanceRkLs(u32 mapTemplateId, i32 choice, SPlayer* player, u32 elapsed, u32 endTime);
    // Announces (string 2507) each bannered ranking whose first place the role holds.
    void ChkPlayerIsFirst(const char* roleName);
    u32 HaveCacheRkLsData(u32 scoreType) const { return m_cache.count(scoreType) ? 1 : 0; }
    // 1 when the cached set of that score type has that version.
    u32 ComparCacheVersion(u32 scoreType, u16 version) const;
    // The cached set of a score type, or null; valid while the module lives.
    const SSCacheRkLsRecSet* GetCacheRecSet(u32 scoreType) const;
    u32 GetCacheSetCount() const { return static_cast<u32>(m_cache.size()); }
    u32 GetStatueVersion() const { return m_statueVersion; }
    // Refresh requests queued and not answered yet.
    u32 GetPendingRefreshes() const { return m_pending; }

private:
    struct SStatue {
        char name[17] = {};
        u8 prof = 0;
    };
    void BuildCache();
    void OnRefreshed(IProcResult* result, const u8* ctx, u32 len);
    void Notify(u32 playerId, u32 value, u32 status, const char* call);

    std::map<u32, SSCacheRkLsRecSet> m_cache;
    std::map<i32, SStatue> m_statues;
    u32 m_statueVersion = 0;
    u32 m_initLoaded = 0;
    u32 m_pending = 0;
};

// The calling world core's module, or null.
SWorldRankingMgr* SGetWorldRankingMgr();
