/*
 * Keeps a map's flags and tells its players about them with message 137. Position and image
 * updates only set a dirty mark; Active then sends one show message for however many changes came
 * in between, while Sync sends it to a single player at once. CreateFlag takes a pool block and
 * registers it under a new id, and DestroyFlag or FreeFlags gives the block back. Id 0 marks an
 * idle tracker, for which nothing is sent.
 */
#include "world/map/map_flag.h"

#include <cstring>
#include <new>

#include "core/world_communication.h"
#include "platform/minimem_alloc.h"
#include "world/map/map.h"
#include "world/map/map_modules.h"
#include "world/map/map_pool.h"

namespace {

void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

}  // namespace

void SMapFlagTracker::Clear() {
    m_map = -1;
    m_x = m_y = m_z = -1;
    m_image = 0;
    m_id = 0;
    m_dirty = 0;
}

void SMapFlagTracker::Reinit(i32 map, u32 id) {
    Unit();
    m_map = map;
    m_id = id;
}

void SMapFlagTracker::Unit() {
    if (m_id != 0)
        if (SMap* map = SGetMap(m_map)) {
            u8 msg[kRemoveSize];
            PackRemove(msg);
            map->MsgBroadCastMap(msg, sizeof msg);
        }
    Clear();
}

void SMapFlagTracker::UpdatePos(const SLogicVector& pos) {
    if (pos.x == m_x && pos.y == m_y && pos.z == m_z) return;
    m_x = pos.x, m_y = pos.y, m_z = pos.z;
    m_dirty = 1;
}

void SMapFlagTracker::UpdateImage(u32 image) {
    if (image == m_image) return;
    m_image = image;
    m_dirty = 1;
}

void SMapFlagTracker::Active() {
    if (m_id == 0 || !m_dirty) return;
    SMap* map = SGetMap(m_map);
    // Without a live map the dirty mark stays set, so a later call can still send the change.
    if (!map) return;
    u8 msg[kShowSize];
    PackShow(msg);
    map->MsgBroadCastMap(msg, sizeof msg);
    m_dirty = 0;
}

void SMapFlagTracker::Sync(i32 player) {
    if (m_id == 0) return;
    u8 msg[kShowSize];
    PackShow(msg);
    SSendMsgToPlayer(player, msg, static_cast<int>(sizeof msg), 0);
}

void SMapFlagTracker::PackShow(u8* out) const {
    out[0] = 137;
    out[1] = 1;
    Put32(out + 2, m_id);
    Put32(out + 6, m_image);
    // z is not sent, though a change of z alone still marks the tracker dirty.
    Put32(out + 10, static_cast<u32>(m_x));
    Put32(out + 14, static_cast<u32>(m_y));
}

void SMapFlagTracker::PackRemove(u8* out) const {
    out[0] = 137;
    out[1] = 0;
    Put32(out + 2, m_id);
}

// ---- the map's registry ----

SMapFlagTracker* SMap::CreateFlag() {
    SMiniBlockAlloc* pool = SGetMapFlagTrackerPool();
    void* block = pool ? pool->Alloc() : nullptr;
    if (!block) return nullptr;
    auto* flag = new (block) SMapFlagTracker;
    // Id 0 is skipped on wrap-around because it means inactive.
    if (++m_flagIdCounter == 0) m_flagIdCounter = 1;
    const u32 id = m_flagIdCounter;
    // After a wrap-around the next id may still be in use; storing over it would lose the older
    // flag's block.
    if (m_flagTrackers.count(id)) {
        flag->~SMapFlagTracker();
        pool->Free(block);
        return nullptr;
    }
    flag->Reinit(m_index, id);
    m_flagTrackers[id] = flag;
    return flag;
}

void SMap::DestroyFlag(SMapFlagTracker* flag) {
    if (!flag) return;
    auto it = m_flagTrackers.find(flag->GetId());
    if (it == m_flagTrackers.end() || it->second != flag) return;
    m_flagTrackers.erase(it);
    flag->Unit();
    flag->~SMapFlagTracker();
    if (SMiniBlockAlloc* pool = SGetMapFlagTrackerPool()) pool->Free(flag);
}

void SMap::FreeFlags() {
    SMiniBlockAlloc* pool = SGetMapFlagTrackerPool();
    for (auto& [id, flag] : m_flagTrackers) {
        // Clear drops the id without a message, unlike Unit.
        flag->Clear();
        flag->~SMapFlagTracker();
        if (pool) pool->Free(flag);
    }
    m_flagTrackers.clear();
    m_flagIdCounter = 0;
}
