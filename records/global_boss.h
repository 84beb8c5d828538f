// The global boss's record: one boss whose life is a pool shared by every world. The center signs players up,
// sizes the pool, opens the boss maps and sends the participants in (center/task/centerglobal_boss.h); the worlds
// subtract their players' damage from the pool and add it to the dealers' totals (world/task/centerglobal_boss.h);
// the center ranks the participants once a second and publishes the ranking, which each world copies for its
// billboard and its awards.
//
// One object for the whole process (SGetGBoss), built before the cores start. Damage totals and the life pool
// change by atomic adds only; the center writes ranks, trends and the unpublished buffer without a lock, and
// flips the published buffer under the write lock that the worlds' copies take for reading.
#pragma once
#include <atomic>

#include "platform/base.h"
#include "platform/wrlock.h"

constexpr u32 kGBossTaskId = 2018;
constexpr i32 kGBossMaxParticipants = 3000;
constexpr i32 kGBossLifeBands = 6;
// The level thresholds of the life bands.
extern const i32 g_GBossLifeCateLv[kGBossLifeBands];

struct SGBossParticipant {
    char name[20];
    u32 profession;
    std::atomic<u32> damage;  // read as i32; adds wrap in unsigned
    i32 level;
    i32 trend;  // 1 dropped, 0 unchanged, -1 rose at the last re-rank
    i32 rank;
    u32 centerPlayerId;  // the center player to send in; 0 once sent
};

struct SGBossRankData {
    u32 index;
    i32 damage;
};

struct SGBossRankBillboard {
    SGBossRankData data[kGBossMaxParticipants];
};

class SGBoss {
public:
    enum State : i32 { Idle = 0, Running = 1, Ending = 2 };

    SGBoss();
    SGBoss(const SGBoss&) = delete;
    SGBoss& operator=(const SGBoss&) = delete;

    // ---- center runner ----
    // Resets the event and enters the running state at now.
    void Prestart();
    // The sign-up itself: 1 when a record was taken. The level places it in a life band.
    u32 AddParticipant(const char* name, u32 profession, i32 level, u32 centerPlayerId);
    // Sizes the life pool from the participants' life bands and the SPlayerGBoss settings.
    void SizeLifePool();
    // The center player to send in for a participant index, cleared as it is taken; 0 outside 0..2999 or once
    // taken.
    u32 TakeCenterPlayerId(i32 index);
    // Back to idle: participants, count, life and state time cleared.
    void End();
    // The once-a-second step: a running event re-ranks and, once its time is over or the boss is dead,
    // publishes the final ranking and holds in the ending state; after the hold it goes idle. 1 on the step
    // that went idle.
    u32 Advance();
    // Rebuilds the ranking into the unpublished buffer and asks for its publication.
    void Rerank();
    // Publishes a pending ranking; unforced it gives up when a reader holds the lock.
    void SwapRank(u32 force);

    // Sets the pool and its upper limit (tests and benchmarks).
    void SetLifeForTest(i32 life) {
        m_curLife.store(static_cast<u32>(life));
        m_lifeUpLimit = life;
    }

    // ---- world runners ----
    // A participant index deals -delta (a heal when positive); 1 when this call killed the boss. 0 for an index
    // outside 0..2999, an idle event or a dead boss.
    u32 ModLifeOf(i32 index, i32 delta);
    // Copies the published ranking into copy when its version differs from version; a busy or missing lock
    // leaves it for the next call.
    void RrefreshBillboard(SGBossRankBillboard* copy, i32& version);

    // ---- queries, any runner ----
    i32 GetLifeUpLimit() const { return m_lifeUpLimit; }
    i32 GetCurLife() const;
    i32 GetLeftTime() const;
    u32 IsProcess() const { return m_state.load() != Idle ? 1 : 0; }
    u32 IsEnd() const { return m_state.load() == Ending ? 1 : 0; }
    i32 GetState() const { return m_state.load(); }
    u32 GetStateTime() const { return m_stateTime.load(); }
    i32 GetCount() const { return m_count.load(); }
    i32 GetKiller() const { return m_killer.load(); }
    i32 GetRankVersion() const { return m_rankVersion.load(); }
    // Damage and rank of a participant index; 0 and -1 outside 0..2999.
    i32 GetRuntimeDmg(i32 index) const;
    i32 GetRuntimeRank(i32 index) const;
    i32 GetTrend(i32 index) const;
    // Null outside 0..2999.
    const SGBossParticipant* GetParticipant(i32 index) const;
    // The published ranking as it stands (tests and benchmarks).
    const SGBossRankData* GetPublished() const { return m_rank[m_published.load()]; }

    // The band of a level (0..5).
    static i32 LifeBand(i32 level);
    // The Unix-seconds clock; null restores the process clock. Tests only.
    typedef u32 (*SClockFn)();
    static void SetClock(SClockFn clock);
    static u32 Now();

private:
    void ClearParts();

    SGBossParticipant m_parts[kGBossMaxParticipants];
    std::atomic<i32> m_count{0};
    std::atomic<i32> m_state{Idle};
    std::atomic<u32> m_stateTime{0};
    // Every hit of every world adds here: a cache line of its own keeps the other fields' readers off it.
    alignas(64) std::atomic<u32> m_curLife{0};  // read as i32; adds wrap in unsigned
    alignas(64) std::atomic<i32> m_killer{-1};
    i32 m_lifeUpLimit = 0;
    std::atomic<u32> m_published{0};
    std::atomic<i32> m_rankVersion{0};
    u32 m_swapPending = 0;
    SWRLock m_lock;
    SGBossRankData m_rank[2][kGBossMaxParticipants];
};

// The process's one global boss. Any runner.
SGBoss* SGetGBoss();

// Keys of section SPlayerGBoss of the player configuration, by index.
enum SGBossKey : i32 {
    SGBK_LIFE_P_0 = 0,
    SGBK_MAP_ID = 6,
    SGBK_ENTERPOS_0 = 7,
    SGBK_TOTALTIME = 12,
    SGBK_MONEY_RWD_A = 13,
    SGBK_MONEY_RWD_B = 14,
    SGBK_MONEY_EXP_A = 15,
    SGBK_MONEY_EXP_B = 16,
};
// A key of section SPlayerGBoss of the calling core's player configuration; -1 without one.
i32 SGetGBossSetting(i32 key);
