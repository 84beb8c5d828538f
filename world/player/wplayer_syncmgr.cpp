#include "world/player/wplayer_syncmgr.h"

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

u32 (*g_clock)() = nullptr;

u32 NowMs() { return g_clock ? g_clock() : static_cast<u32>(SGetMilliSecondes()); }

constexpr u32 kAddCost = 4;
constexpr u32 kRmvCost = 1;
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
    m_cursor = m_set.end();
    m_lastPosReq = 0;
}

void SWPlayerSyncMgr::Unit() {
    m_owner = -1;
    m_set.clear();
    m_cursor = m_set.end();
}

bool SWPlayerSyncMgr::Checked(i32 npc) const {
    SNpc* n = SNpcStore::GetNpc(npc);
    SPlayer* p = SGetPlayerByIndex(m_owner);
    if (!n || !n->IsValid() || !p) return false;
    return !(n->GetKind() == 0 && n->GetOwnerIndex() == m_owner) && p->GetNpc() != n;
}

void SWPlayerSyncMgr::Erase(SyncSet::iterator it) {
    if (m_cursor == it) ++m_cursor;
    m_set.erase(it);
}

void SWPlayerSyncMgr::AddNpcInClient(i32 npc, u32 force) {
    if (!Checked(npc)) return;
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* n = SNpcStore::GetNpc(npc);
    SNpc* avatar = p->GetNpc();
    if (!n->IsVisibleTo(p) || !avatar || avatar->IsDead()) return;
    RemoveDlySync(n->GetID());
    if (force) {
        n->SyncTotal(m_owner);
    } else {
        SNpcSyncRegistry r;
        r.npc = npc;
        m_set[n->GetID()] = r;
    }
    p->OnNpcInSight(npc);
}

void SWPlayerSyncMgr::RmvNpcInClient(i32 npc, u32 leaveMap) {
    if (!Checked(npc)) return;
    SNpc* n = SNpcStore::GetNpc(npc);
    SGetPlayerByIndex(m_owner)->OnNpcOutSight(npc);
    auto it = m_set.find(n->GetID());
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
    m_set[n->GetID()] = r;
}

void SWPlayerSyncMgr::RemoveDlySync(u32 npcId) {
    auto it = m_set.find(npcId);
    if (it == m_set.end()) return;
    if (it->second.kind == 1) {
        if (SNpc* n = SNpcStore::GetNpc(it->second.npc)) SendRemove(*n, m_owner, it->second.leaveMap);
    }
    Erase(it);
}

void SWPlayerSyncMgr::RemoveAllClientNpc() {
    m_set.clear();
    m_cursor = m_set.end();
    if (SPlayer* p = SGetPlayerByIndex(m_owner)) p->OnNpcOutSight(-1);
}

void SWPlayerSyncMgr::Active() {
    SPlayer* p = SGetPlayerByIndex(m_owner);
    SNpc* avatar = p ? p->GetNpc() : nullptr;
    if (!avatar || !avatar->IsValid() || avatar->IsDead()) return;
    if (m_cursor == m_set.end()) m_cursor = m_set.begin();
    u32 cost = 0, visits = 0;
    bool stop = false;
    while (m_cursor != m_set.end()) {
        auto it = m_cursor++;
        if (stop) break;
        SNpcSyncRegistry& r = it->second;
        SNpc* n = SNpcStore::GetNpc(r.npc);
        if (r.kind == 0) {
            if (cost < kCostBudget) {
                // An actor gone from its slot cannot be shown any more: its entry is settled.
                if (!n || n->GetID() != it->first) {
                    Erase(it);
                } else if (n->SyncTotal(m_owner)) {
                    Erase(it);
                    cost += kAddCost;
                } else {
                    stop = true;
                }
            }
            ++visits;
        } else {
            if (--r.countdown > 0) continue;
            if (!n || n->GetID() != it->first || SendRemove(*n, m_owner, r.leaveMap)) {
                Erase(it);
                cost += kRmvCost;
                continue;
            }
            stop = true;
            ++visits;
        }
        if (visits > kMaxVisits) break;
    }
}

void SWPlayerSyncMgr::ReqSyncNpcPos(u32 npcId) {
    u32 now = NowMs();
    if (now - m_lastPosReq < kPosReqGapMs) return;
    m_lastPosReq = now;
    SNpc* n = SNpcStore::FindById(npcId);
    if (!n) return;
    // Another player's avatar is shown only on the asker's map or to its team.
    if (n->GetKind() == 0) {
        SPlayer* me = SGetPlayerByIndex(m_owner);
        SNpc* mine = me ? me->GetNpc() : nullptr;
        const bool sameMap = mine && mine->GetMap() && mine->GetMapIndex() == n->GetMapIndex();
        const i32 team = mine ? mine->GetUnaryAttr(SNUA_TEAMID) : 0;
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
    if (!n || !n->IsValid() || !p) return 0;
    return p->SendMsgToClient(msg, len, flags);
}
