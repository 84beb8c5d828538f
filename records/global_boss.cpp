/*
 * Runs one boss fight on a single shared object: a common life pool, the damage of each
 * participant and a ranking kept in two buffers. Prestart clears everything, so participants are
 * added after it, and SizeLifePool then derives the pool from their levels; this must happen
 * before the first Advance, which ends a running fight whose life is 0. ModLifeOf applies hits
 * through atomics, while repeated Advance calls re-sort the ranking and step the state from
 * Running through Ending to Idle. m_lock covers just the switch of the published buffer and the
 * copying of it.
 */
#include "records/global_boss.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/cfg_list.h"
#include "core/ini_config.h"
#include "core/server_interface_imp.h"

const i32 g_GBossLifeCateLv[kGBossLifeBands] = {15, 20, 25, 30, 35, 40};

namespace {

constexpr i32 kGBossSection = 4;
constexpr u32 kEndingHold = 90;

SGBoss::SClockFn g_clock = nullptr;
SGBoss g_boss;

// Reads a wrapping u32 counter as signed, so a pool that went 5 below zero, stored as 4294967291,
// tests as -5.
i32 Signed(u32 v) { return static_cast<i32>(v); }

}  // namespace

SGBoss* SGetGBoss() { return &g_boss; }

i32 SGetGBossSetting(i32 key) {
    auto* cfg = SGetCoreCfgAs<SIniConfigHelper>(SWCP_PlayerCfg, SCCP_PlayerCfg);
    return cfg ? static_cast<i32>(cfg->GetInt(kGBossSection, key)) : -1;
}

// Null goes back to the system time.
void SGBoss::SetClock(SClockFn clock) { g_clock = clock; }
u32 SGBoss::Now() { return g_clock ? g_clock() : static_cast<u32>(SUnixTimeStamp()); }

SGBoss::SGBoss() {
    std::memset(m_rank, 0, sizeof m_rank);
    ClearParts();
}

// Entries are reset field by field because damage is an atomic, which a memset over the whole
// entry must not overwrite.
void SGBoss::ClearParts() {
    for (auto& p : m_parts) {
        std::memset(p.name, 0, sizeof p.name);
        p.profession = 0;
        p.damage.store(0);
        p.level = p.trend = p.rank = 0;
        p.centerPlayerId = 0;
    }
}

i32 SGBoss::LifeBand(i32 level) {
    // Band 0 below 20, band k from 15 + 5k to 19 + 5k, band 5 from 40: the thresholds from 20 up that the
    // level reaches.
    i32 band = 0;
    // Entry 0 is not compared, so level 3 falls into band 0 as well. Level 27 reaches 20 and 25
    // and ends in band 2.
    for (i32 k = 1; k < kGBossLifeBands; ++k)
        if (level >= g_GBossLifeCateLv[k]) band = k;
    return band;
}

// Idle comes first so that ModLifeOf refuses new hits during the reset. Running comes last, after
// the start time, so Advance never measures from 0.
void SGBoss::Prestart() {
    m_state.store(Idle);
    m_stateTime.store(0);
    m_curLife.store(0);
    m_lifeUpLimit = 0;
    std::memset(m_rank, 0, sizeof m_rank);
    ClearParts();
    m_count.store(0);
    m_published.store(0);
    m_swapPending = 0;
    m_rankVersion.store(0);
    m_killer.store(-1);
    m_stateTime.store(Now());
    m_state.store(Running);
}

// The slot is filled before m_count grows, so a loop up to m_count meets no half-written entry.
// The count is read and stored in separate steps: only one thread may add at a time.
u32 SGBoss::AddParticipant(const char* name, u32 profession, i32 level, u32 centerPlayerId) {
    const i32 i = m_count.load();
    if (i >= kGBossMaxParticipants) return 0;
    SGBossParticipant& p = m_parts[i];
    std::snprintf(p.name, sizeof p.name, "%s", name ? name : "");
    p.profession = profession;
    p.damage.store(0);
    p.level = level;
    p.centerPlayerId = centerPlayerId;
    m_count.store(i + 1);
    return 1;
}



// Leaves the ranking, its version and the killer alone, so the last result can still be read until
// the next Prestart.
void SGBoss::End() {
    m_state.store(Idle);
    m_stateTime.store(0);
    m_curLife.store(0);
    m_lifeUpLimit = 0;
    ClearParts();
    m_count.store(0);
}


// Each participant adds the life configured for their band: levels 18, 22 and 23 give one share of
// band 0 and two of band 1. It overwrites the current life, so earlier hits on the pool would be
// lost.
void SGBoss::SizeLifePool() {
    const i32 count = m_count.load();
    i32 bands[kGBossLifeBands] = {};
    for (i32 i = 0; i < count; ++i) ++bands[LifeBand(m_parts[i].level)];
    u32 life = 0;
    for (i32 b = 0; b < kGBossLifeBands; ++b)
        life += static_cast<u32>(bands[b]) * static_cast<u32>(SGetGBossSetting(SGBK_LIFE_P_0 + b));
    m_curLife.store(life);
    m_lifeUpLimit = Signed(life);
}

// Hands the id out once; a second call for the same index gets 0.
u32 SGBoss::TakeCenterPlayerId(i32 index) {
    if (index < 0 || index >= kGBossMaxParticipants) return 0;
    const u32 id = m_parts[index].centerPlayerId;
    m_parts[index].centerPlayerId = 0;
    return id;
}

// Returns 1 only on the step from Ending to Idle, so the caller sees the end of a fight once.
u32 SGBoss::Advance() {
    const u32 now = Now();
    switch (m_state.load()) {
        case Running: {
            const i32 total = SGetGBossSetting(SGBK_TOTALTIME);
            Rerank();
            if (Signed(now - m_stateTime.load()) <= total && GetCurLife() > 0) return 0;
            // Rerank may have failed to get the lock; the forced swap waits for it so the final
            // ranking is published. If the swap already happened, this does nothing.
            SwapRank(1);
            // Restarts the time, so the hold in Ending counts from here.
            m_stateTime.store(now);
            m_state.store(Ending);
            return 0;
        }
        case Ending:
            if (now - m_stateTime.load() <= kEndingHold) return 0;
            m_state.store(Idle);
            return 1;
        default:
            return 0;
    }
}

void SGBoss::Rerank() {
    const i32 count = m_count.load();
    // The unpublished buffer is not the one readers copy, so filling and sorting need no lock.
    SGBossRankData* out = m_rank[m_published.load() ^ 1u];
    // Copies the damage first, because hits may change it while the sort compares.
    for (i32 i = 0; i < count; ++i) out[i] = {static_cast<u32>(i), Signed(m_parts[i].damage.load())};
    std::sort(out, out + count, [](const SGBossRankData& a, const SGBossRankData& b) { return a.damage > b.damage; });
    for (i32 r = 0; r < count; ++r) {
        SGBossParticipant& p = m_parts[out[r].index];
        // A trend of 1 means the rank number grew, a fall; moving from 5 to 2 gives -1.
        p.trend = p.rank < r ? 1 : (p.rank == r ? 0 : -1);
        p.rank = r;
    }
    m_swapPending = 1;
    SwapRank(0);
}

// Unforced, it gives up when the lock is busy and leaves m_swapPending set. Without a created lock
// only a forced swap goes through, and RrefreshBillboard then copies nothing.
void SGBoss::SwapRank(u32 force) {
    if (!m_swapPending) return;
    const u32 locked = m_lock.IsCreated() ? 1u : 0u;
    if (locked) {
        if (!SWRLockTryWrite(m_lock.Handle())) {
            if (!force || !SWRLockWrite(m_lock.Handle())) return;
        }
    } else if (!force) {
        return;
    }
    m_published.store(m_published.load() ^ 1u);
    m_rankVersion.fetch_add(1);
    if (locked) SWRLockDone(m_lock.Handle());
    m_swapPending = 0;
}

// A negative delta is damage: -50 adds 50 to the participant and takes 50 from the pool. With 30
// left and two hits of 20, the second sees 10 become -10, so it is the kill and returns 1.
u32 SGBoss::ModLifeOf(i32 index, i32 delta) {
    if (m_state.load() == Idle || GetCurLife() < 1) return 0;
    if (index < 0 || index >= kGBossMaxParticipants) return 0;
    m_parts[index].damage.fetch_add(0u - static_cast<u32>(delta));
    const u32 before = m_curLife.fetch_add(static_cast<u32>(delta));
    const i32 after = Signed(before + static_cast<u32>(delta));
    if (Signed(before) > 0 && after <= 0) {
        m_curLife.store(0);
        m_killer.store(index);
        return 1;
    }
    if (after >= 0) return 0;
    // A hit past the kill leaves the pool below 0 for a moment; raise it back without losing a later change.
    u32 cur = m_curLife.load();
    // A failed exchange reloads cur, so the loop also ends when another thread has already raised
    // the pool.
    while (Signed(cur) < 0 && !m_curLife.compare_exchange_weak(cur, 0u)) {
    }
    return 0;
}

// When the lock is busy, copy and version stay as they were, so the next call tries again. The
// version is read under the lock and thus matches the copied data.
void SGBoss::RrefreshBillboard(SGBossRankBillboard* copy, i32& version) {
    if (!copy || version == m_rankVersion.load() || !m_lock.IsCreated()) return;
    if (!SWRLockTryRead(m_lock.Handle())) return;
    std::memcpy(copy->data, m_rank[m_published.load()], sizeof copy->data);
    version = m_rankVersion.load();
    SWRLockDone(m_lock.Handle());
}

i32 SGBoss::GetCurLife() const {
    const i32 v = Signed(m_curLife.load());
    return v < 0 ? 0 : v;
}

i32 SGBoss::GetLeftTime() const {
    // Started at 100 with a total of 300, at 130 this gives 300 - 30 = 270.
    const i32 left = SGetGBossSetting(SGBK_TOTALTIME) + Signed(m_stateTime.load() - Now());
    return left > 0 ? left : 0;
}

i32 SGBoss::GetRuntimeDmg(i32 index) const {
    return index >= 0 && index < kGBossMaxParticipants ? Signed(m_parts[index].damage.load()) : 0;
}

// A bad index gives -1 because 0 is the top rank. An unused slot within the array is accepted and
// reads as 0.
i32 SGBoss::GetRuntimeRank(i32 index) const {
    return index >= 0 && index < kGBossMaxParticipants ? m_parts[index].rank : -1;
}

i32 SGBoss::GetTrend(i32 index) const {
    return index >= 0 && index < kGBossMaxParticipants ? m_parts[index].trend : 0;
}

const SGBossParticipant* SGBoss::GetParticipant(i32 index) const {
    return index >= 0 && index < kGBossMaxParticipants ? &m_parts[index] : nullptr;
}
