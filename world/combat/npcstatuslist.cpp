/*
 * Holds the running statuses of one actor: it adds and removes them under the group rules, passes
 * game events to them, ticks them once a second and turns them into a client message or a save
 * blob. m_statuses and m_masks are parallel, entry for entry, and m_counters holds for each event
 * bit how many entries subscribe, so adding and freeing must change all three together. Removal
 * has two steps: RmvStatusAt only kills, and the entry stays, skipped by the searches, until
 * Active1FPS or DirectRmvAll frees it. This lets an event remove statuses while a walk over the
 * list is under way. m_frees changes whenever entries are freed, which tells a running walk that
 * positions have moved.
 */
#include "world/combat/npcstatuslist.h"

#include <cstring>

#include "platform/raw_bytes.h"
#include "platform/time.h"
#include "world/combat/combat_modules.h"
#include "world/combat/npcstatus.h"
#include "world/combat/skill_cfgs.h"
#include "world/npc/npc.h"
#include "world/npc/npc_store.h"

namespace {

// Null until SSetStatusDirtyHook is called; SetDirtyFlag does nothing without it.
SStatusDirtyFn g_dirty = nullptr;


// Seconds cut to 32 bits; take differences in u32, so that they stay right when the value wraps.
u32 Now() { return static_cast<u32>(SGetTime()); }

}  // namespace

void SSetStatusDirtyHook(SStatusDirtyFn fn) { g_dirty = fn; }

// Destroys the instances without Kill, so no removal message goes out from here and no OnRmv runs,
// unlike DirectRmvAll.
void SNpcStatusList::Unit() {
    for (SStatus* s : m_statuses) SStatusMgr::DestroyStatus(s);
    m_statuses.clear();
    m_masks.clear();
    std::memset(m_counters, 0, sizeof m_counters);
    ++m_frees;
}

// Adds sign to the counter of each bit set in the event mask: mask 0x5 touches counters 0 and 2. A
// sign of -1 becomes the largest u32, and the wrapping addition then subtracts one. The bits of
// SStatusEvent fill the 32-bit mask exactly, so every bit found has a counter.
void SNpcStatusList::Count(const SStatus* s, i32 sign) {
    u32 mask = s->GetEventMask();
    while (mask) {
        u32 b = static_cast<u32>(__builtin_ctz(mask));
        m_counters[b] += static_cast<u32>(sign);
        // Clears the lowest set bit; the loop ends at 0, for which __builtin_ctz has no defined
        // result.
        mask &= mask - 1;
    }
}

// Entries after i move down by one, so a caller walking forward must look at i again. The counters
// are lowered first, because Count reads the mask from the instance that is destroyed at the end.
void SNpcStatusList::FreeAt(size_t i) {
    SStatus* s = m_statuses[i];
    Count(s, -1);
    ++m_frees;
    m_statuses.erase(m_statuses.begin() + static_cast<std::ptrdiff_t>(i));
    m_masks.erase(m_masks.begin() + static_cast<std::ptrdiff_t>(i));
    SStatusMgr::DestroyStatus(s);
}

// Returns the new status id, or 0 when the add is refused, when it went into a pile of an existing
// status, or when the new status is already over on return. A caller that needs to tell these
// apart looks at *out: it stays null on a refusal and points to the status otherwise, even to one
// just killed.
u32 SNpcStatusList::AddStatus(i32 launcherIdx, u32 templateId, u32 a, u32 b, u32 value0, u32 value1, SStatus** out,
                              u32 value2, u32 uvalue0, i32 persist) {
    if (out) *out = nullptr;
    SNpc* launcher = SNpcStore::GetNpc(launcherIdx);
    if (!launcher || !launcher->IsValid()) return 0;
    // Running statuses may answer with another template id, and everything from here on uses that
    // answer. The test is signed, so an id with the top bit set is refused like 0.
    u32 t = OnStatusIn(launcherIdx, templateId);
    if (static_cast<i32>(t) <= 0) return 0;
    t = OnStatusOut(m_owner, t);
    if (static_cast<i32>(t) <= 0) return 0;
    SStatusAttrQueryer q(t);
    if (!q.IsValid()) return 0;
    // The group is checked for a higher level before anything is killed, replaced or piled, so a refused
    // add leaves the list as it was.
    const i32 group = q.Int(SSC_GROUP), level = q.Int(SSC_LEVEL);
    // Only a strictly higher level blocks: a new level 2 is refused by a running level 3 of the
    // group, but goes on against a level 2 or 1. The same template never blocks itself.
    for (SStatus* s : m_statuses)
        if (!s->IsKilled() && s->GetGroup() == group && s->GetTempID() != t && level < s->GetLevel()) return 0;
    SStatus* fresh = SStatusMgr::CreateStatus(t, 0);
    if (!fresh) return 0;
    fresh->SetOwner(m_owner);
    fresh->SetLauncher(launcherIdx);
    fresh->SetUIntVal(0, value0);
    fresh->SetUIntVal(1, value1);
    fresh->SetUIntVal(2, value2);
    // A persist of -2 means keep the template's own; any other value, 0 included, overrides it.
    if (persist != -2) fresh->ChgPersist(persist);
    // A nonzero uvalue0 wins over value0: with value0 5 and uvalue0 9, slot 0 holds 9.
    if (uvalue0 != 0) fresh->SetUIntVal(0, uvalue0);
    // The precondition is asked on the new instance, after its owner, launcher and values are set,
    // and before the loop below kills or piles anything. The instance is not yet in the list or
    // the counters, so it can be destroyed directly.
    if (q.Int(SSC_PRECOND) != 0 && !fresh->VarifyPrecond(launcherIdx, a, b)) {
        SStatusMgr::DestroyStatus(fresh);
        return 0;
    }
    const u32 replace = q.Int(SSC_REPLACE) != 0, share = q.Int(SSC_SHARE) != 0;
    // Settles the new status against each live one of its group. Another template is killed. The
    // same template is killed if it replaces, left to run side by side if it shares, and otherwise
    // takes the new one as a pile. The walk uses an index and rereads the size because the kills
    // run scripts, which may add to the list.
    for (size_t i = 0; i < m_statuses.size(); ++i) {
        SStatus* s = m_statuses[i];
        if (s->IsKilled() || s->GetGroup() != group) continue;
        if (s->GetTempID() != t) {
            RmvStatusAt(i);
            continue;
        }
        if (replace) {
            RmvStatusAt(i);
            continue;
        }
        if (share) continue;
        // Only the existing status lives on; the new instance and the values set on it are
        // dropped, and IncPile gets just the launcher, a and b.
        SStatusMgr::DestroyStatus(fresh);
        s->IncPile(launcherIdx, a, b);
        if (out) *out = s;
        return 0;
    }
    // Listed and counted before OnAdd runs, so that events raised by that script already reach
    // this status.
    m_statuses.push_back(fresh);
    m_masks.push_back(fresh->GetEventMask());
    Count(fresh, 1);
    if (fresh->IsSave()) SetDirtyFlag();
    fresh->SyncAdd();
    fresh->OnAdd(launcherIdx, a, b, 0);
    if (out) *out = fresh;
    // A status with persist 0 acts through OnAdd alone and is killed at once; OnAdd may also have
    // killed it itself. In both cases the entry waits in the list for the next tick to free it.
    if (fresh->GetPersist() == 0 && !fresh->IsKilled()) {
        fresh->Kill();
        if (fresh->IsSave()) SetDirtyFlag();
        return 0;
    }
    if (fresh->IsKilled()) return 0;
    return fresh->GetID();
}

// A bad index or an already killed entry is ignored, so callers may pass any position. The entry
// keeps its place here, which is why the loops that call this can simply go on to the next index.
void SNpcStatusList::RmvStatusAt(size_t i) {
    if (i >= m_statuses.size() || m_statuses[i]->IsKilled()) return;
    SStatus* s = m_statuses[i];
    s->Kill();
    if (s->IsSave()) SetDirtyFlag();
}

void SNpcStatusList::RmvStatusByID(u32 id) {
    for (size_t i = 0; i < m_statuses.size(); ++i)
        if (!m_statuses[i]->IsKilled() && m_statuses[i]->GetID() == id) return RmvStatusAt(i);
}

// Goes on after a match, since a sharing template can have several instances in the list.
void SNpcStatusList::RmvStatusByTemplateID(u32 templateId) {
    for (size_t i = 0; i < m_statuses.size(); ++i)
        if (!m_statuses[i]->IsKilled() && m_statuses[i]->GetTempID() == templateId) RmvStatusAt(i);
}

void SNpcStatusList::RmvStatusByCate(u32 cate) {
    for (size_t i = 0; i < m_statuses.size(); ++i)
        if (!m_statuses[i]->IsKilled() && m_statuses[i]->IsCate(static_cast<i32>(cate))) RmvStatusAt(i);
}

// Returns 1 only when the status is live, its template is manual and its OnReqRmv gives a nonzero
// answer.
u32 SNpcStatusList::RmvStatusByClient(u32 id) {
    for (size_t i = 0; i < m_statuses.size(); ++i) {
        SStatus* s = m_statuses[i];
        if (s->IsKilled() || s->GetID() != id) continue;
        if (!s->IsManual() || s->OnReqRmv() == 0) return 0;
        RmvStatusAt(i);
        return 1;
    }
    return 0;
}

// Kills everything first, so each OnRmv runs while the entries are still in place; a status added
// by such a script lands at the end and is killed by the same loop. Freeing then goes from the
// back, so nothing has to be moved.
void SNpcStatusList::DirectRmvAll() {
    for (size_t i = 0; i < m_statuses.size(); ++i) RmvStatusAt(i);
    while (!m_statuses.empty()) FreeAt(m_statuses.size() - 1);
}

void SNpcStatusList::DecPileByID(u32 id) {
    if (SStatus* s = FindStatusInstanceByID(id)) s->DecPile();
}

void SNpcStatusList::DecPileByTemplateID(u32 templateId) {
    for (size_t i = 0; i < m_statuses.size(); ++i)
        if (!m_statuses[i]->IsKilled() && m_statuses[i]->GetTempID() == templateId) m_statuses[i]->DecPile();
}

SStatus* SNpcStatusList::FindStatusInstanceByID(u32 id) const {
    for (SStatus* s : m_statuses)
        if (!s->IsKilled() && s->GetID() == id) return s;
    return nullptr;
}

SStatus* SNpcStatusList::FindStatusByTpltID(u32 templateId) const {
    for (SStatus* s : m_statuses)
        if (!s->IsKilled() && s->GetTempID() == templateId) return s;
    return nullptr;
}

u32 SNpcStatusList::IsHaveStatusByGroupID(i32 group) const {
    for (SStatus* s : m_statuses)
        if (!s->IsKilled() && s->GetGroup() == group) return 1;
    return 0;
}

u32 SNpcStatusList::IsHaveStatusByCate(u32 cate) const {
    for (SStatus* s : m_statuses)
        if (!s->IsKilled() && s->IsCate(static_cast<i32>(cate))) return 1;
    return 0;
}

// Sums over all live instances: two shared instances with 2 and 3 piles give 5.
i32 SNpcStatusList::GetStatusPileCount(u32 templateId) const {
    u32 n = 0;
    for (SStatus* s : m_statuses)
        if (!s->IsKilled() && s->GetTempID() == templateId) n += static_cast<u32>(s->GetCurPileCount());
    return static_cast<i32>(n);
}

// A value of -1 matches whatever slot 0 holds.
u32 SNpcStatusList::FilterStatusByTemplateId(u32 templateId, i32 value) const {
    for (SStatus* s : m_statuses)
        if (!s->IsKilled() && s->GetTempID() == templateId && (value == -1 || s->GetIntVal(0) == value)) return 1;
    return 0;
}

// Here 0 is the value that matches everything, not -1.
u32 SNpcStatusList::FilterStatusyByTemplateIDUInt(u32 templateId, u32 u) const {
    for (SStatus* s : m_statuses)
        if (!s->IsKilled() && s->GetTempID() == templateId && (u == 0 || s->GetUIntVal(0) == u)) return 1;
    return 0;
}

// ---- Fan-outs --------------------------------------------------------------------------------------------
// Index walks: an event may add statuses to this list while it runs. The walk ends once it has passed as many
// subscribers as the list counts, unless a status was freed meanwhile (the entries moved): then it goes on to
// the end.
#define ORV_STATUS_WALK(bit, body)                                          \
    do {                                                                    \
        if (m_counters[bit] == 0) break;                                    \
        const u32 frees_ = m_frees;                                         \
        u32 seen_ = 0;                                                      \
        for (size_t i_ = 0; i_ < m_statuses.size(); ++i_) {                 \
            if ((m_masks[i_] & (1u << (bit))) == 0) continue;               \
            ++seen_;                                                        \
            SStatus* s = m_statuses[i_];                                    \
            if (!s->IsKilled()) {                                           \
                body;                                                       \
            }                                                               \
            if (seen_ >= m_counters[bit] && frees_ == m_frees) break;       \
        }                                                                   \
    } while (0)

// The first answer of 0 refuses the status, and later statuses are not asked.
u32 SNpcStatusList::OnStatusIn(i32 launcherIdx, u32 templateId) {
    if (m_counters[SSE_STATUSIN] == 0) return templateId;
    u32 r = templateId;
    for (size_t i = 0; i < m_statuses.size(); ++i) {
        SStatus* s = m_statuses[i];
        if (s->IsKilled()) continue;
        r = s->OnStatusIn(launcherIdx, templateId);
        if (r == 0) return 0;
    }
    return r;
}

// A chain: each subscriber receives the id the one before it returned. If the counter is 2 and the
// subscribers sit at positions 0 and 3, the walk stops after 3. Killed subscribers count towards
// that 2 until they are freed, so they are counted as seen although their event is not run.
u32 SNpcStatusList::OnStatusOut(i32 otherIdx, u32 templateId) {
    u32 r = templateId;
    ORV_STATUS_WALK(SSE_STATUSOUT, r = s->OnStatusOut(otherIdx, r));
    return r;
}

// One refusal settles the result, but the other subscribers still get the event.
u32 SNpcStatusList::OnSkillIn(i32 attackerIdx, SSkill* skill) {
    u32 r = 1;
    ORV_STATUS_WALK(SSE_SKILLIN, if (s->OnSkillIn(attackerIdx, skill) == 0) r = 0);
    return r;
}

u32 SNpcStatusList::OnSkillOut(i32 targetIdx, u32 skillId) {
    u32 r = skillId;
    ORV_STATUS_WALK(SSE_SKILLOUT, r = s->OnSkillOut(targetIdx, r));
    return r;
}

void SNpcStatusList::OnDotIn(i32 o, SDamageWrapper& a, SDamageWrapper& b, i32 t, u32 id) {
    ORV_STATUS_WALK(SSE_DOTIN, s->OnDotIn(o, a, b, t, id));
}
void SNpcStatusList::OnDotOut(i32 o, SDamageWrapper& a, SDamageWrapper& b, i32 t, u32 id) {
    ORV_STATUS_WALK(SSE_DOTOUT, s->OnDotOut(o, a, b, t, id));
}

// Each subscriber changes what the previous one left: if the first turns 100 into 80 and the
// second halves it, the result is 40. Damage of 0 raises no event, but a chain that reaches 0
// midway still runs to its end.
i32 SNpcStatusList::OnBloodDmgIn(i32 attackerIdx, i32 damage, i32 sourceType, u32 sourceId) {
    if (damage == 0) return 0;
    i32 r = damage;
    ORV_STATUS_WALK(SSE_BLOODDMGIN, r = s->OnBloodDmgIn(attackerIdx, r, sourceType, sourceId));
    return r;
}
i32 SNpcStatusList::OnManaDmgIn(i32 attackerIdx, i32 damage, i32 sourceType, u32 sourceId) {
    if (damage == 0) return 0;
    i32 r = damage;
    ORV_STATUS_WALK(SSE_MANADMGIN, r = s->OnManaDmgIn(attackerIdx, r, sourceType, sourceId));
    return r;
}
i32 SNpcStatusList::OnExplodeIn(i32 o, i32 value) {
    i32 r = value;
    ORV_STATUS_WALK(SSE_EXPLODEIN, r = s->OnExplodeIn(o, r));
    return r;
}
i32 SNpcStatusList::OnExplodeOut(i32 o, i32 value) {
    i32 r = value;
    ORV_STATUS_WALK(SSE_EXPLODEOUT, r = s->OnExplodeOut(o, r));
    return r;
}

// Plain notifications from here on: a status killed by an earlier subscriber is skipped, while one
// added during the walk raises the counter and is reached too if it subscribes.
void SNpcStatusList::OnChgMap() { ORV_STATUS_WALK(SSE_CHGMAP, s->OnChgMap()); }
void SNpcStatusList::OnDeathOut(i32 v) { ORV_STATUS_WALK(SSE_DEATHOUT, s->OnDeathOut(v)); }
void SNpcStatusList::OnJump() { ORV_STATUS_WALK(SSE_JUMP, s->OnJump()); }
void SNpcStatusList::OnMoved() { ORV_STATUS_WALK(SSE_MOVED, s->OnMoved()); }
void SNpcStatusList::OnDodged() { ORV_STATUS_WALK(SSE_DODGED, s->OnDodged()); }
void SNpcStatusList::OnSkillEnd(u32 id, u32 r) { ORV_STATUS_WALK(SSE_SKILLEND, s->OnSkillEnd(id, r)); }
void SNpcStatusList::OnSkillCancel(u32 id, i32 r) { ORV_STATUS_WALK(SSE_SKILLCANCEL, s->OnSkillCancel(id, r)); }
void SNpcStatusList::OnHurtland() { ORV_STATUS_WALK(SSE_HURTLAND, s->OnHurtland()); }
void SNpcStatusList::OnSkillDmgTrigger(u32 id, i32 v) {
    ORV_STATUS_WALK(SSE_SKILLDMGTRIGGER, s->OnSkillDmgTrigger(id, v));
}
void SNpcStatusList::OnSkillDoneTrigger(u32 id) { ORV_STATUS_WALK(SSE_SKILLDONE, s->OnSkillDoneTrigger(id)); }
void SNpcStatusList::OnHurtTrigger(i32 v) { ORV_STATUS_WALK(SSE_HURTTRIGGER, s->OnHurtTrigger(v)); }
void SNpcStatusList::OnChgMapDone() { ORV_STATUS_WALK(SSE_CHGMAPDONE, s->OnChgMapDone()); }
void SNpcStatusList::OnLvChg() { ORV_STATUS_WALK(SSE_LVCHG, s->OnLvChg()); }
void SNpcStatusList::OnFightChged() { ORV_STATUS_WALK(SSE_FIGHTCHGED, s->OnFightStateChged()); }
void SNpcStatusList::OnCommonEvent(i32 kind, i32 a, i32 b) {
    ORV_STATUS_WALK(SSE_COMMONEVENT, s->OnCommonEvent(kind, a, b));
}

// Walks the whole list instead of the subscribers, because IsDeadDel must also remove statuses
// that do not listen to this event. The script runs first, so a status still sees the death that
// ends it.
void SNpcStatusList::OnDeathIn(i32 killerIdx) {
    for (size_t i = 0; i < m_statuses.size(); ++i) {
        SStatus* s = m_statuses[i];
        if (s->IsKilled()) continue;
        s->OnDeathIn(killerIdx);
        if (s->IsDeadDel()) RmvStatusAt(i);
    }
}

// With no subscriber the player is visible; otherwise the first 0 hides it and ends the walk.
u32 SNpcStatusList::OnPlayerVisibleIn(SPlayer* player) {
    if (m_counters[SSE_PLAYERVISIBLE] == 0) return 1;
    for (size_t i = 0; i < m_statuses.size(); ++i) {
        SStatus* s = m_statuses[i];
        if (!s->IsKilled() && s->OnPlayerVisibleIn(player) == 0) return 0;
    }
    return 1;
}

i32 SNpcStatusList::OnCommonFilter(i32 kind, i32 value, u32 extra) {
    if (value == 0) return 0;
    i32 r = value;
    ORV_STATUS_WALK(SSE_FILTER, r = s->OnCommonFilter(kind, value, extra));
    return r;
}

#undef ORV_STATUS_WALK

// ---- Tick, short list and the blob -----------------------------------------------------------------------

void SNpcStatusList::Active1FPS() {
    for (size_t i = 0; i < m_statuses.size();) {
        if (m_statuses[i]->IsKilled()) {
            // The next entry has moved into position i, so i must not advance.
            FreeAt(i);
            continue;
        }
        m_statuses[i]->Active(1000);
        ++i;
    }
    u32 now = Now();
    // Life time runs on without anything setting the flag, so the list is marked for saving again
    // once more than 120 seconds have passed.
    if (now - m_lastSave > 120) {
        SetDirtyFlag();
        m_lastSave = now;
    }
}

// Sends one player the short list: 'c', the owner id, then six bytes for each status, its id and a
// 16-bit template id. Two statuses make 5 + 12 = 17 bytes. Sync type 1 goes to anyone, type 2 only
// to the owner's own player. At most 50 are sent, and with none to show there is no message.
void SNpcStatusList::SyncAllMin(i32 playerIdx) const {
    SNpc* owner = SNpcStore::GetNpc(m_owner);
    if (!owner) return;
    const bool own = owner->GetKind() == 0 && owner->GetOwnerIndex() == playerIdx;
    u8 msg[5 + 6 * 50] = {'c'};
    SPutRaw<u32>(msg + 1, owner->GetID());
    u32 n = 0;
    for (SStatus* s : m_statuses) {
        if (n >= 50) break;
        if (s->IsKilled()) continue;
        i32 sync = s->GetSyncType();
        if (sync != 1 && !(sync == 2 && own)) continue;
        SPutRaw<u32>(msg + 5 + 6 * n, s->GetID());
        SPutRaw<u16>(msg + 9 + 6 * n, static_cast<u16>(s->GetTempID()));
        ++n;
    }
    if (n == 0) return;
    SStatusSendToPlayer(playerIdx, msg, 5 + 6 * n);
}

// Only a player's avatar has something to save, so for other actors this does nothing.
void SNpcStatusList::SetDirtyFlag() const {
    SNpc* owner = SNpcStore::GetNpc(m_owner);
    if (owner && owner->GetKind() == 0 && owner->GetOwnerIndex() >= 0 && g_dirty) g_dirty(owner->GetOwnerIndex());
}

// On entry size is the room in buf, on return the bytes used. The head is written before the room
// is looked at, so buf must hold at least kBlobHead bytes. Live statuses marked for saving are
// written in list order until a whole record no longer fits; the rest are left out.
u32 SNpcStatusList::SaveToBuff(u8* buf, i32& size) const {
    SPutRaw<u16>(buf, 1);
    SPutRaw<i32>(buf + 2, 0);
    i32 room = size - kBlobHead, n = 0;
    const i64 now = SGetTime();
    for (SStatus* s : m_statuses) {
        if (room < kBlobRecord) break;
        if (s->IsKilled() || !s->IsSave()) continue;
        u8* r = buf + kBlobHead + kBlobRecord * n;
        SPutRaw<u32>(r, s->GetTempID());
        SPutRaw<u32>(r + 4, static_cast<u32>(s->GetCurPileCount()));
        SPutRaw<i64>(r + 8, static_cast<i64>(s->GetPersist()));
        SPutRaw<i64>(r + 16, static_cast<i64>(s->GetLife()));
        // The save time lets LoadFromBuff work out how long the player was away.
        SPutRaw<i64>(r + 24, now);
        for (i32 k = 0; k < 3; ++k) SPutRaw<i32>(r + 32 + 4 * k, s->GetIntVal(k));
        ++n;
        room -= kBlobRecord;
    }
    // The count is known only now and replaces the 0 written at the start.
    SPutRaw<i32>(buf + 2, n);
    size = kBlobHead + kBlobRecord * n;
    return 1;
}

// Appends the saved statuses to the list and returns 1 even when there is nothing to load. Records
// bypass AddStatus, so no group rule, precondition or OnStatusIn applies to them.
u32 SNpcStatusList::LoadFromBuff(const u8* buf, i32 size) {
    if (!buf || size < kBlobHead + kBlobRecord) return 1;
    i32 count = SGetRaw<i32>(buf + 2);
    if (count < 1) return 1;
    // Whole records only: a count that promises more than the length holds loads what is there.
    i32 fit = (size - kBlobHead) / kBlobRecord;
    if (count > fit) count = fit;
    const i64 now = SGetTime();
    for (i32 i = 0; i < count; ++i) {
        const u8* r = buf + kBlobHead + kBlobRecord * i;
        u32 tid = SGetRaw<u32>(r);
        i64 saved = SGetRaw<i64>(r + 24);
        // A save time ahead of the clock would make the time away negative and lengthen the
        // status.
        if (saved > now) saved = now;
        SStatus* s = SStatusMgr::CreateStatus(tid, 0);
        // A template that can no longer be created loses just its own record.
        if (!s) continue;
        i64 persist = SGetRaw<i64>(r + 8);
        // Time away counts only for offline templates. With 90000 ms left, 60 seconds away leave
        // 30000; 120 seconds would give -30000, which becomes 1, so the status is still loaded
        // with a positive persist.
        if (s->IsOffline() && persist > 0) {
            persist -= (now - saved) * 1000;
            if (persist <= 0) persist = 1;
        }
        s->SetPersistRaw(static_cast<i32>(persist));
        s->SetPilesRaw(static_cast<i32>(SGetRaw<u32>(r + 4)));
        for (i32 k = 0; k < 3; ++k) s->SetIntVal(k, SGetRaw<i32>(r + 32 + 4 * k));
        s->SetOwner(m_owner);
        // As in AddStatus, the list, mask and counters are complete before the script runs. The
        // record holds no launcher, so OnAdd is given the owner's own index.
        m_statuses.push_back(s);
        m_masks.push_back(s->GetEventMask());
        Count(s, 1);
        s->OnAdd(m_owner, 0, 0, 0);
        s->SyncAdd();
    }
    return 1;
}
