/*
 * Keeps an actor's threat list as an ordered map from unique id to entry and picks targets from
 * it. Contribute resolves a pool slot to a live actor and adds to that actor's entry, while the
 * three choosers run CleanUpToNpc first, so they pick among live actors on the asker's map.
 * TimeTrigger1FPS lowers the threats, and Active advances the tick that dates each contribution
 * and on most ticks lets CheckLsFull drop stale entries. The clean-up loops erase while iterating
 * and so must go on from the iterator that erase returns.
 */
#include "world/npc/npc_threat.h"

#include <algorithm>
#include <vector>

#include "core/server_core.h"
#include "world/npc/npc.h"

namespace {

SNpcValidater Handle(const SNpcThreat::SEntry& e) { return SNpcValidater(e.id, e.idx); }

// Takes 64 bits so that a caller's sum may pass the 32-bit range before it is cut: 2147483000 +
// 1000 gives 2147483647.
i32 ClampThreat(i64 v) { return v < 0 ? 0 : v > 2147483647 ? 2147483647 : static_cast<i32>(v); }

}  // namespace

void SNpcThreat::Init(i32 limit, i32 expiry) {
    m_entries.clear();
    m_tick = 0;
    m_limit = limit;
    m_expiry = static_cast<u32>(expiry);
}

void SNpcThreat::Contribute(i32 idx, i32 amount) {
    SNpc* npc = SNpcStore::GetNpc(idx);
    if (!npc) return;
    auto it = m_entries.find(npc->GetID());
    if (it == m_entries.end()) {
        SEntry e;
        e.id = npc->GetID();
        e.idx = idx;
        // A first contribution of zero or less still makes an entry with threat 0, so a mere
        // provocation is enough to become a target.
        e.threat = amount > 0 ? amount : 0;
        e.tick = m_tick;
        m_entries.emplace(npc->GetID(), e);
        return;
    }
    // The date is renewed whatever the sign of the amount, so lowering a threat also keeps the
    // entry from expiring.
    it->second.tick = m_tick;
    it->second.threat = ClampThreat(static_cast<i64>(it->second.threat) + amount);
}

i32 SNpcThreat::GetNpcThreat(i32 askerIdx, i32 idx) const {
    SNpc* npc = SNpcStore::GetNpc(idx);
    if (!npc) return -1;
    auto it = m_entries.find(npc->GetID());
    if (it == m_entries.end() || !Handle(it->second).IsValidToNpc(askerIdx)) return -1;
    return it->second.threat;
}

void SNpcThreat::ClearNpcThreat(i32 idx) {
    if (SNpc* npc = SNpcStore::GetNpc(idx)) m_entries.erase(npc->GetID());
}

u32 SNpcThreat::GetThreatTotal(i32) const {
    u32 sum = 0;
    for (const auto& [id, e] : m_entries) sum += static_cast<u32>(e.threat);
    return sum;
}

void SNpcThreat::CleanUpToNpc(i32 askerIdx) {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        SNpc* npc = Handle(it->second).Get();
        if (!Handle(it->second).IsValidToNpc(askerIdx) || !npc || npc->IsDead())
            it = m_entries.erase(it);
        else
            ++it;
    }
}

void SNpcThreat::CleanUpInMap(i32 mapIdx) {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        SNpc* npc = Handle(it->second).Get();
        if (!Handle(it->second).IsValidInMap(mapIdx) || !npc || npc->IsDead())
            it = m_entries.erase(it);
        else
            ++it;
    }
}

SNpc* SNpcThreat::FindThreatestToNpc(i32 askerIdx) {
    CleanUpToNpc(askerIdx);
    const SEntry* best = nullptr;
    // Ascending ids: ">=" lets the later (higher) id win a tie.
    for (const auto& [id, e] : m_entries)
        if (!best || e.threat >= best->threat) best = &e;
    return best ? Handle(*best).Get() : nullptr;
}

SNpc* SNpcThreat::FindThreatNpcRank(i32 askerIdx, i32 rank) {
    if (rank >= static_cast<i32>(m_entries.size())) return nullptr;
    CleanUpToNpc(askerIdx);
    // Tested again because the clean-up may have shrunk the table, and nth_element needs a
    // position inside the range.
    if (rank < 0 || rank >= static_cast<i32>(m_entries.size())) return nullptr;
    std::vector<const SEntry*> order;
    order.reserve(m_entries.size());
    for (const auto& [id, e] : m_entries) order.push_back(&e);
    // A partial sort is enough, as one position is read: threats 50, 90, 70 at rank 1 give 70.
    // Which of several equal threats comes first is unspecified.
    std::nth_element(order.begin(), order.begin() + rank, order.end(),
                     [](const SEntry* a, const SEntry* b) { return a->threat > b->threat; });
    return Handle(*order[static_cast<size_t>(rank)]).Get();
}

SNpc* SNpcThreat::FindThreatNpcRand(i32 askerIdx) {
    CleanUpToNpc(askerIdx);
    if (m_entries.empty()) return nullptr;
    u32 k = SLogicRand(static_cast<i32>(m_entries.size()));
    auto it = m_entries.begin();
    std::advance(it, static_cast<long>(k % m_entries.size()));
    return Handle(it->second).Get();
}

void SNpcThreat::TimeTrigger1FPS() {
    if (m_decay == 0) return;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        i64 v = static_cast<i64>(it->second.threat) - m_decay;
        if (v <= 0) {
            it = m_entries.erase(it);
        } else {
            it->second.threat = ClampThreat(v);
            ++it;
        }
    }
}

void SNpcThreat::Active() {
    ++m_tick;
    if (m_tick % 3 != 0) CheckLsFull();
}

void SNpcThreat::CheckLsFull() {
    if (static_cast<i64>(m_entries.size()) <= m_limit) return;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // With an expiry of 360, an entry dated tick 100 survives tick 460 and goes at 461. The
        // table can stay over the limit when its entries are recent.
        if (it->second.tick + m_expiry < m_tick)
            it = m_entries.erase(it);
        else
            ++it;
    }
}
