// Timed league statuses: marks of a template id whose effects the center scripts write (LeagueStatusEnv.OnAdd
// and OnRmv). The records come from the league registry's pool, which also numbers them. Center runner only.
#pragma once
#include <vector>

#include "platform/base.h"

class SCLeagueObj;
class SLeagueStatus;

// Where statuses are taken from and given back: the league registry, or what a test puts in place.
class ILeagueStatusPool {
public:
    virtual ~ILeagueStatusPool() = default;
    // A fresh record and its new number (never 0); null when the pool is empty.
    virtual SLeagueStatus* RequireStatus(u32& id) = 0;
    virtual void AbandonStatus(SLeagueStatus* status) = 0;
};
// The pool in use: the league registry of the calling center (SGetLeagueRegistry).
ILeagueStatusPool* SGetLeagueStatusPool();

class SLeagueStatus {
public:
    static constexpr i32 kNeverEnds = 2147483647;

    // Refused (0) without a league or for a negative or never-ending duration.
    u32 Init(u32 id, u32 tempId, SCLeagueObj* league, i32 persistMs);
    void Unit() { m_id = 0; }
    // Ends the status once, calling OnRmv.
    void Kill();
    // elapsed ms pass; a duration of 0 ends at once, a negative one never.
    void Active(i32 elapsedMs);
    void OnAdd() { CallHook("OnAdd"); }
    void OnRmv() { CallHook("OnRmv"); }

    u32 GetID() const { return m_id; }
    u32 GetTempID() const { return m_tempId; }
    i32 GetPersist() const { return m_persist; }
    void ChgPersist(i32 ms) { m_persist = ms; }
    u32 IsKilled() const { return m_killed; }

private:
    void CallHook(const char* name);

    u32 m_id = 0;
    u32 m_tempId = 0;
    i32 m_persist = 0;
    u32 m_killed = 0;
    SCLeagueObj* m_league = nullptr;
};
static_assert(sizeof(SLeagueStatus) == 24, "a league status is a 24-byte pool record");

class SLeagueStatusList {
public:
    static constexpr u32 kEntrySize = 8;

    void Init(SCLeagueObj* league) { m_league = league; }
    // Releases every status without OnRmv.
    void Unit();
    // The new status's number; 0 when refused or the pool is empty.
    u32 AddStatus(u32 tempId, i32 persistMs);
    void RmvStatusByTemplateID(u32 tempId);
    void RmvStatus(u32 position);
    // The first living status that matches; null for none.
    SLeagueStatus* FindStatusByTemplateID(u32 tempId) const;
    SLeagueStatus* FindStatusByID(u32 id) const;
    // Releases the ended statuses and runs a second of the living ones.
    void Active1FPS();
    // The living statuses as 8-byte entries [u32 template][i32 ms] while room is left; count: how many.
    u32 SaveToBuff(u8* buf, u32 space, u16& count) const;
    // count entries; a refused one is skipped. Never fails.
    u32 LoadFromBuff(const u8* buf, i32 count);
    const std::vector<SLeagueStatus*>& GetStatuses() const { return m_list; }

private:
    SLeagueStatus* Take(u32 tempId, i32 persistMs);
    void Release(SLeagueStatus* status);

    SCLeagueObj* m_league = nullptr;
    std::vector<SLeagueStatus*> m_list;
};
