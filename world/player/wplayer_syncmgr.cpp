/*
 * Queues which actors the owner's client must still be shown or told to drop, and works the queue
 * off in small portions. Adds wait in a set sorted by actor id until Active sends them; a removal
 * is sent at once and queued only when that send fails. The cursor is kept as an id and not an
 * iterator, because sends, inserts and erases may move the array. Entries hold a pool index, so
 * Active compares the actor's id with the key before using it.
 */
#include "world/player/wplayer_syncmgr.h"

#include <algorithm>
#include <cstring>

#include "core/c2w_messager.h"
#include "core/world_communication.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "world/npc/npc.h"
#include "world/npc/npc_modules.h"
#include "world/npc/npc_store.h"
#include "world/player/player.h"
#include "world/player/player_clientcall.h"

namespace {

// One clock for every manager in the process; null means the system clock.
u32 (*g_clock)() = nullptr;

u32 NowMs() { return g_clock ? g_clock() : static_cast<u32>(SGetMilliSecondes()); }

constexpr u32 kAddCost = 4;
constexpr u32 kRmvCost = 1;
// A shown actor costs 4 and a settled removal 1. After 24 removals and 8 adds the cost is 24 + 32
// = 56, and further adds wait while removals still go on.
constexpr u32 kCostBudget = 56;
constexpr u32 kMaxVisits = 8;
constexpr i8 kRmvWait = 10;
constexpr u32 kPosReqGapMs = 300;

u32 SendRemove(const SNpc& npc, i32 owner, u32 leaveMap) {
    return SNpcSet::SendRemoveNpc(npc.GetID(), owner, leaveMap ? 1 : 0);
}

}  // namespace

void SWPlayerSyncMgr::SetClock(u32 (*clock)()) { g_clock = clock; }

void SWPlayerSyncMgr::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_set.clear();
    CursorToEnd();
    m_lastPosReq = 0;
}

void SWPlayerSyncMgr::Unit() {
    m_owner = -1;
    m_set.clear();
    CursorToEnd();
}

SWPlayerSyncMgr::SyncSet::iterator SWPlayerSyncMgr::LowerBound(u32 npcId) {
    // Relies on the set being sorted with one entry per id, which Put keeps: with 5 and 9 stored,
    // id 7 lands on 9 and is inserted before it.
    return std::lower_bound(m_set.begin(), m_set.end(), npcId,
                            [](const SyncEntry& e, u32 id) { return e.first < id; });
}

SWPlayerSyncMgr::SyncSet::iterator SWPlayerSyncMgr::FindNpcInDlySyncSet(u32 npcId) {
    auto it = LowerBound(npcId);
    return it != m_set.end() && it->first == npcId ? it : m_set.end();
}

void SWPlayerSyncMgr::Put(u32 npcId, const SNpcSyncRegistry& r) {
    auto it = LowerBound(npcId);
    if (it != m_set.end() && it->first == npcId)
        it->second = r;
    else
        m_set.insert(it, SyncEntry(npcId, r));
}

bool SWPlayerSyncMgr::Checked(i32 npc) const {
    SNpc* n = SNpcStore::GetNpc(npc);
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!n || !n->IsValid() || !p) return false;
    // The owner's own avatar never enters the set, whether known by its owner index or by the
    // player's pointer.
    return !(n->GetKind() == 0 && n->GetOwnerIndex() == m_owner) && p->GetNpc() != n;
}

void SWPlayerSyncMgr::Erase(SyncSet::iterator it) {
    // The cursor must leave the entry before it is erased: with 5, 9, 12 and the cursor on 9,
    // erasing 9 moves it to 12, and erasing 12 then puts it at the end.
    if (!m_cursorAtEnd && m_cursorId == it->first) {
        if (it + 1 == m_set.end())
            CursorToEnd();
        else
            m_cursorId = (it + 1)->first;
    }
    m_set.erase(it);
}

void SWPlayerSyncMgr::AddNpcInClient(i32 npc, u32 force) {
    if (!Checked(npc)) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* n = SNpcStore::GetNpc(npc);
    SNpc* avatar = p->GetNpc();
    if (!n->IsVisibleTo(p) || !avatar || avatar->IsDead()) return;
    // A pending removal is sent here first, so the client gets the old actor's removal before the
    // new add.
    RemoveDlySync(n->GetID());
    if (force) {
        n->SyncTotal(m_owner);
    } else {
        SNpcSyncRegistry r;
        r.npc = npc;
        Put(n->GetID(), r);
    }
    p->OnNpcInSight(npc);
}

void SWPlayerSyncMgr::RmvNpcInClient(i32 npc, u32 leaveMap) {
    if (!Checked(npc)) return;
    SNpc* n = SNpcStore::GetNpc(npc);
    // Told in each case, even when the client never got the actor, because AddNpcInClient reported
    // it in sight while the add was only queued.
    SGetPlayerByIndex(m_owner)->OnNpcOutSight(npc);
    auto it = FindNpcInDlySyncSet(n->GetID());
    if (it != m_set.end()) {
        // The client never saw a pending add; a pending remove keeps its flag and countdown.
        if (it->second.kind == 0) Erase(it);
        return;
    }
    if (SendRemove(*n, m_owner, leaveMap)) return;
    SNpcSyncRegistry r;
    r.npc = npc;
    r.kind = 1;
    r.leaveMap = leaveMap ? 1 : 0;
    r.countdown = kRmvWait;
    Put(n->GetID(), r);
}

void SWPlayerSyncMgr::RemoveDlySync(u32 npcId) {
    auto it = FindNpcInDlySyncSet(npcId);
    if (it == m_set.end()) return;
    if (it->second.kind == 1) {
        // Copied, since the send may change the set and leave a reference into it dangling.
        const SNpcSyncRegistry r = it->second;
        if (SNpc* n = SNpcStore::GetNpc(r.npc)) SendRemove(*n, m_owner, r.leaveMap);
        // Found again after the send, in case the send changed the set.
        it = FindNpcInDlySyncSet(npcId);
        if (it == m_set.end()) return;
    }
    Erase(it);
}

void SWPlayerSyncMgr::RemoveAllClientNpc() {
    // Sends the client no removals; pending ones are dropped along with pending adds.
    m_set.clear();
    CursorToEnd();
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->OnNpcOutSight(-1);
}

void SWPlayerSyncMgr::Active() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    if (!avatar || !avatar->IsValid() || avatar->IsDead()) return;
    // A new pass starts at the lowest id. Reaching the end stops the loop, so one call makes at
    // most one pass.
    if (m_cursorAtEnd && !m_set.empty()) {
        m_cursorAtEnd = 0;
        m_cursorId = m_set.front().first;
    }
    u32 cost = 0, visits = 0;
    bool stop = false;
    while (!m_cursorAtEnd) {
        // Take the cursor's entry and move the cursor on. The entry is found again by its id after each
        // send, so that the array may move underneath.
        auto it = FindNpcInDlySyncSet(m_cursorId);
        if (it == m_set.end()) {
            CursorToEnd();
            break;
        }
        const u32 id = it->first;
        if (it + 1 == m_set.end())
            CursorToEnd();
        else
            m_cursorId = (it + 1)->first;
        if (stop) break;
        SNpcSyncRegistry& r = it->second;
        SNpc* n = SNpcStore::GetNpc(r.npc);
        if (r.kind == 0) {
            // Over budget the add stays queued but still counts as a visit, which bounds the walk
            // through a long set.
            if (cost < kCostBudget) {
                // An actor gone from its slot cannot be shown any more: its entry is settled.
                if (!n || n->GetID() != id) {
                    Erase(it);
                } else if (n->SyncTotal(m_owner)) {
                    auto again = FindNpcInDlySyncSet(id);
                    if (again != m_set.end()) Erase(again);
                    cost += kAddCost;
                } else {
                    stop = true;
                }
            }
            ++visits;
        } else {
            // Starting at 10, the first nine visits only count down and the tenth sends. If that
            // send fails the count stays at or below 0, so later visits try again without waiting.
            if (--r.countdown > 0) continue;
            if (!n || n->GetID() != id || SendRemove(*n, m_owner, r.leaveMap)) {
                auto again = FindNpcInDlySyncSet(id);
                if (again != m_set.end()) Erase(again);
                cost += kRmvCost;
                continue;
            }
            stop = true;
            ++visits;
        }
        // The ninth counted visit ends the run. Settled removals and countdown steps are not
        // counted.
        if (visits > kMaxVisits) break;
    }
}

void SWPlayerSyncMgr::ReqSyncNpcPos(u32 npcId) {
    u32 now = NowMs();
    // Unsigned subtraction survives the clock's wrap: from 4294967196 to 250 gives 350, which
    // passes.
    if (now - m_lastPosReq < kPosReqGapMs) return;
    // Stamped before the lookup, so requests for unknown ids are held to the same rate.
    m_lastPosReq = now;
    SNpc* n = SNpcStore::FindById(npcId);
    if (!n) return;
    // Another player's avatar is shown only on the asker's map or to its team.
    if (n->GetKind() == 0) {
        SPlayer* me = SGetPlayerByIndex(m_owner);
        SNpc* mine = me ? me->GetNpc() : nullptr;
        const bool sameMap = mine && mine->GetMap() && mine->GetMapIndex() == n->GetMapIndex();
        const i32 team = mine ? mine->GetUnaryAttr(SNUA_TEAMID) : 0;
        // Team 0 is excluded, or two avatars without a team would count as teammates. The asker's
        // own avatar passes.
        if (n != mine && !sameMap && !(team != 0 && team == n->GetUnaryAttr(SNUA_TEAMID))) return;
    }
    n->SyncRPosTo(m_owner);
}

void SWPlayerSyncMgr::HideNpcInClient(const char* name) {
    if (!name || !name[0]) return;
    SPlayerClientCall("RG").Val(name).SendToIndex(m_owner);
}

u32 SWPlayerSyncMgr::SendNpcPackToClient(i32 npc, const u8* msg, u32 len, SNpcAfflityLevel, u32, u32 flags) {
    SNpc* n = SNpcStore::GetNpc(npc);
    SPlayer* p = SGetPlayerByIndex(m_owner);
    // Gives 0 without sending; the two unnamed parameters are not consulted.
    if (!n || !n->IsValid() || !p) return 0;
    return p->SendMsgToClient(msg, len, flags);
}
