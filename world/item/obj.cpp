/*
 * Runs an object that lies on a map and can hold an item: lookup by slot, countdown, and the
 * messages that show or remove it. Init fills a pool block and Unit empties it, and SGetObjByIndex
 * finds the object only between the two. Messages are packed first, then sent to the object's zone
 * or to one player.
 */
#include "world/item/obj.h"

#include <cstring>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"

namespace {

// Sum of the fixed fields: 1 message, 4 id, 2 template, 4 dropper, 12 position, 1 color, 1 kind
// and mode. The name follows with its terminator.
constexpr u32 kShowHead = 25;
constexpr u32 kRemoveLen = 10;

void Put32(u8* at, u32 v) { std::memcpy(at, &v, 4); }

}  // namespace

SObj* SGetObjByIndex(i32 slot) {
    if (slot < 0 || slot >= g_Objs.blocks) return nullptr;
    if (g_Objs.alloc.GetBlockSize() < static_cast<i32>(sizeof(SObj))) return nullptr;
    SObj* o = static_cast<SObj*>(g_Objs.alloc.GetBlock(slot));
    // A block names a live object only while it carries its own slot, which Init writes and Unit takes away.
    return o && o->GetID() != 0 && o->GetSlot() == slot ? o : nullptr;
}

void SObj::Init(u32 id, i32 slot, u32 templateId) {
    *this = SObj();
    m_id = id;
    m_slot = slot;
    m_templateId = templateId;
    m_template = SGetObjTemplate(templateId);
    m_lifetime = m_template.GetLifeTime();
}

void SObj::Unit() {
    if (SItem* it = SGetItemByIndex(m_item)) {
        // The item is destroyed only while it still points back to this slot and has no owner, so
        // one that has passed to a player outlives the object.
        if (it->GetObjIdx() == m_slot && it->GetOwner() == -1) {
            it->SetObjIdx(-1);
            SItemMgr::DestoryItem(m_item);
        } else if (ILogicLoger* log = SGetLoger()) {
            log->SysDbgLog("Obj item index confused", 5, 1);
        }
    }
    m_item = -1;
    m_ownerPlayer = 0;
    m_dropper = 0;
    m_id = 0;
    m_slot = -1;
}

void SObj::Activate() {
    // A lifetime of 3 ends on the third call. After Destroy the object must not be touched, hence
    // the return.
    if (--m_lifetime < 1) {
        SetRemoved(SORR_EXPIRED, 0);
        if (SObjSet* set = SGetObjSet()) set->Destroy(m_slot);
        return;
    }
    if (m_ownerPlayer != 0 && --m_protect <= 0) {
        m_ownerPlayer = 0;
        m_ownerTeam = 0;
    }
}

void SObj::SetLifeTime(i32 seconds) { m_lifetime = seconds < 0 ? 0 : seconds > kMaxLifeTime ? kMaxLifeTime : seconds; }

void SObj::SetName(const char* name) {
    std::memset(m_name, 0, sizeof m_name);
    // strncpy adds no terminator when name has kMaxName or more characters; the text then ends at
    // a zero byte left by the memset.
    if (name) std::strncpy(m_name, name, kMaxName);
}

// An unresolved player leaves the former owner in place. m_protect is not set here: unless it is
// above 1, the next Activate drops the owner again.
void SObj::SetBelong(i32 playerSlot) {
    const SItemOwnerOps& ops = SGetItemOwnerOpsInstalled();
    const u32 id = ops.playerId ? ops.playerId(playerSlot) : 0;
    if (id == 0) return;
    m_ownerPlayer = id;
    m_ownerTeam = ops.teamId ? ops.teamId(playerSlot) : 0;
}

u32 SObj::PackShow(u8* out, u8 mode) const {
    out[0] = kShowMsg;
    Put32(out + 1, m_id);
    const u16 tpl = static_cast<u16>(m_templateId);
    std::memcpy(out + 5, &tpl, 2);
    Put32(out + 7, m_dropper);
    Put32(out + 11, static_cast<u32>(m_pos.x));
    Put32(out + 15, static_cast<u32>(m_pos.y));
    Put32(out + 19, static_cast<u32>(m_pos.z));
    out[23] = static_cast<u8>(m_color);
    // Kind takes the high four bits and mode the low four: kind 2 with mode 3 gives 0x23.
    out[24] = static_cast<u8>(((m_kind & 0xF) << 4) | (mode & 0xF));
    const u32 n = static_cast<u32>(std::strlen(m_name));
    std::memcpy(out + kShowHead, m_name, n + 1);
    return kShowHead + n + 1;
}

u32 SObj::PackRemove(u8* out) const {
    out[0] = kRemoveMsg;
    Put32(out + 1, m_id);
    out[5] = static_cast<u8>(m_reason);
    Put32(out + 6, m_remover);
    return kRemoveLen;
}

void SObj::Broadcast(const u8* msg, u32 len, i32 except, u32 taskId) const {
    SMap* map = SGetMap(m_mapSlot);
    if (!map || !map->IsValid()) return;
    if (const SZone* zone = map->GetZone(m_zone)) zone->BroadCast(msg, len, except, taskId ? 2 : 0, taskId);
}

void SObj::BroadcastAdd(i32 exceptPlayerSlot) const {
    u8 msg[kShowHead + kMaxName + 1];
    const u32 len = PackShow(msg, m_deadDrop ? 3 : 2);
    Broadcast(msg, len, exceptPlayerSlot, m_task);
}

void SObj::SyncAdd(i32 playerSlot) const {
    u8 msg[kShowHead + kMaxName + 1];
    const u32 len = PackShow(msg, 1);
    SSendMsgToPlayer(playerSlot, msg, static_cast<int>(len), 0);
}

void SObj::BroadcastRemove(i32 exceptPlayerSlot) const {
    u8 msg[kRemoveLen];
    // m_reason and m_remover go out as they stand, so both must be set before this call.
    Broadcast(msg, PackRemove(msg), exceptPlayerSlot, 0);
}

void SObj::SyncRemove(i32 playerSlot) const {
    u8 msg[kRemoveLen];
    SSendMsgToPlayer(playerSlot, msg, static_cast<int>(PackRemove(msg)), 0);
}
