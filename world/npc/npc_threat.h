// The threat table of an AI-driven actor: who has hurt or provoked it and how much, with a per-second decay, the
// drop of old entries while the table is over its limit, and the choice of a target by most threat, by rank or
// at random. Entries are keyed by the other actor's unique id and hold a weak handle, so a destroyed actor
// only leaves an entry that the next clean-up drops. Belongs to its actor; used on that actor's world runner.
#pragma once
#include <map>

#include "platform/base.h"

class SNpc;

class SNpcThreat {
public:
    // The other actor's weak handle (unique id and pool index, as SNpcValidater), its threat and the tick of
    // its last contribution.
    struct SEntry {
        u32 id = 0;
        i32 idx = -1;
        i32 threat = 0;
        u64 tick = 0;
    };

    // Empties the table, tick 0, with the entry limit and the expiry in ticks (the AI uses 25 and 360).
    void Init(i32 limit, i32 expiry);
    void Unit() { m_entries.clear(); }
    void ClearAll() { m_entries.clear(); }
    // Threat removed from every entry each second (0: none).
    void SetDecay(i32 decay) { m_decay = decay; }
    i32 GetDecay() const { return m_decay; }

    // Adds threat from the live actor of slot idx (nothing for a slot that is not live); kept in 0..2^31-1.
    void Contribute(i32 idx, i32 amount);
    // The threat of the actor of slot idx; -1 when the slot is not live, has no entry, or its handle is not
    // valid to the asker.
    i32 GetNpcThreat(i32 askerIdx, i32 idx) const;
    void ClearNpcThreat(i32 idx);
    // The sum of all threats (wrapping in 32 bits); the argument is not used.
    u32 GetThreatTotal(i32) const;
    u32 GetCount() const { return static_cast<u32>(m_entries.size()); }

    // Target choice: each first drops the entries not valid to the asker or dead. The most threat (the higher
    // id on equal threat); the actor at a rank (0 = most threat; null when rank is not below the entry count);
    // a random entry. Null for none.
    SNpc* FindThreatestToNpc(i32 askerIdx);
    SNpc* FindThreatNpcRank(i32 askerIdx, i32 rank);
    SNpc* FindThreatNpcRand(i32 askerIdx);
    // Drop every entry whose handle is not valid (to the asker, or in the map) or whose actor is dead.
    void CleanUpToNpc(i32 askerIdx);
    void CleanUpInMap(i32 mapIdx);

    // The once-a-second decay; an entry at 0 or below is dropped.
    void TimeTrigger1FPS();
    // The per-AI-tick upkeep: the tick advances, and on two of every three ticks CheckLsFull runs.
    void Active();
    // Over the limit: every entry whose last contribution is more than expiry ticks old is dropped.
    void CheckLsFull();

    u64 GetTick() const { return m_tick; }
    const std::map<u32, SEntry>& GetEntries() const { return m_entries; }

private:
    std::map<u32, SEntry> m_entries;
    u64 m_tick = 0;
    u32 m_expiry = 360;
    i32 m_limit = 25;
    i32 m_decay = 0;
};
