// The point rankings of the center ("CRankMgr"): the database rebuilds each ranking from the players' points
// when this module asks (one ranking every 20 s, each at most once per refresh time) and the worlds fetch it
// when told; the leaders of four rankings get their statues refreshed; once a week the top ten of every
// rewarded ranking list get their reward by mail. Refresh versions live only in memory. Center runner only.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/logic_module.h"
#include "platform/base.h"

class SCenterRankingMgr : public ICenterLogicModule {
public:
    struct SCCacheRankRefTime {
        u16 version = 1;
        u32 lastRefresh = 0;  // Unix seconds
    };
    static constexpr u32 kRewardPlaces = 10;
    static constexpr u32 kRefValEvery = 20;  // ticks between two recomputations

    // Publishes "CRankMgr" and registers TimeTrigger1FPS every second; 0 when a step fails.
    u32 Init() override;
    void Unit() override {}
    void ProcessDbRet(IProcResult* result) override;

    // Every second: the reward cycle, the statues on their interval, a recomputation every 20th tick.
    void TimeTrigger1FPS();
    // Asks for the leaders of the statue rankings.
    void RankRefStatue();
    // Recomputes the next due ranking of the point-rank table, at most one.
    void RankRefVal();
    // One step of the weekly reward cycle: one ranking list per call on the reward weekday and hour.
    void RankGains();

    // ---- the GM's entry points ----
    // The next second on the reward weekday and hour starts a reward cycle.
    void GMRankGains();
    // Recomputes the ranking of a 1-based row of the point-rank table now; nothing for a row out of range.
    void GMRankRefresh(i32 row);
    void GMClearAllPoint();
    void GMClearPoint(i32 id);
    // Every point and every ranking; the worlds refetch each ranking when the database is done.
    void GMClearAllPointRank();

    // Readers for the center's own checks.
    u32 GetTick() const { return m_tick; }
    u32 GetCursor() const { return m_cursor; }
    const SCCacheRankRefTime* GetRefTime(u32 pointType) const;
    u32 IsAsked(u32 pointType) const { return m_asked.count(pointType) ? 1 : 0; }
    // Unix seconds for the checks; null restores the wall clock.
    static void SetClock(i64 (*now)());

    // Reward mails the world did not take yet, sent again every second.
    u32 GetPendingMails() const { return static_cast<u32>(m_pendingMails.size()); }

private:
    // One place's reward: its mail (when the place has items) and its log row 222, written once the mail went.
    struct SPendingRewardMail {
        std::string name, body, list, label, cell;
        u32 type = 0, place = 0, mail = 0;
        i32 item[4] = {};
    };
    // 1 when the mail was queued (or none was due) and the row written.
    u32 SendRewardMail(const SPendingRewardMail& m);
    void RetryRewardMails();
    void ProcessRefStatue(IProcResult* r, const u8* ctx, u32 len);
    void ProcessRankGains(IProcResult* r, const u8* ctx, u32 len);
    void ProcessRefreshRank(IProcResult* r, const u8* ctx, u32 len);
    void ProcessClearAllRank();
    // Queues the reward read of one point type unless it was asked this cycle; 1 when it was not.
    u32 AskGains(u32 pointType, u32 gainsId, const char* listName, const char* labelText);

    u32 m_tick = 0;
    u32 m_cursor = 0;
    u32 m_badFigureLogged = 0;
    std::set<u32> m_asked;
    std::map<u32, SCCacheRankRefTime> m_refTimes;
    std::vector<SPendingRewardMail> m_pendingMails;
};

SCenterRankingMgr* SGetCenterRankingMgr();
