/*
 * Runs the life cycle of ground objects: a slot is taken from g_Objs, an SObj is built in it, a
 * map accepts it, and Destroy undoes these steps. The create functions fill in kind and content
 * before Add, since Add puts the object on the map where players see it. At static initialisation
 * the maps receive a table of callbacks keyed by pool slot, through which they read, place, show
 * and destroy objects. The id map m_ids holds only placed objects and drives both the lookup by id
 * and the once-a-second ageing.
 */
#include "world/item/objset.h"

#include <new>

#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/time_task.h"
#include "world/item/item.h"
#include "world/item/item_modules.h"
#include "world/map/map.h"
#include "world/map/map_pool.h"

namespace {

constexpr u32 kBoundMoneyTemplate = 1;
constexpr u32 kMoneyTemplate = 79;

SMap* ValidMap(i32 slot) {
    SMap* m = SGetMap(slot);
    return m && m->IsValid() ? m : nullptr;
}

// What the maps ask of the objects on them.
const bool g_objOpsSet = [] {
    // The lambda runs once at program start, so the callbacks capture nothing. Those that take a
    // slot look the object up anew, and a slot freed in the meantime gives 0, -1 or no action
    // instead of a stale pointer.
    SMapObjOps ops;
    ops.live = [](i32 slot) -> u32 { return SGetObjByIndex(slot) ? 1 : 0; };
    ops.id = [](i32 slot) -> u32 {
        const SObj* o = SGetObjByIndex(slot);
        return o ? o->GetID() : 0;
    };
    ops.taskId = [](i32 slot) -> u32 {
        const SObj* o = SGetObjByIndex(slot);
        return o ? o->GetTaskId() : 0;
    };
    ops.zoneOf = [](i32 slot) -> i32 {
        const SObj* o = SGetObjByIndex(slot);
        return o ? o->GetZone() : -1;
    };
    // Map slot, zone and position are written together; Remove later reads the map slot back to
    // find the map the object has to leave.
    ops.setPlace = [](i32 slot, i32 map, i32 zone, const SLogicVector& pos) {
        if (SObj* o = SGetObjByIndex(slot)) {
            o->SetPlace(map, zone);
            o->SetPos(pos);
        }
    };
    ops.broadcastAdd = [](i32 slot) {
        if (const SObj* o = SGetObjByIndex(slot)) o->BroadcastAdd(-1);
    };
    ops.broadcastRemove = [](i32 slot) {
        if (const SObj* o = SGetObjByIndex(slot)) o->BroadcastRemove(-1);
    };
    ops.syncAdd = [](i32 slot, i32 player) {
        if (const SObj* o = SGetObjByIndex(slot)) o->SyncAdd(player);
    };
    ops.syncRemove = [](i32 slot, i32 player) {
        if (const SObj* o = SGetObjByIndex(slot)) o->SyncRemove(player);
    };
    ops.destroy = [](i32 slot) {
        if (SObjSet* set = SGetObjSet()) set->Destroy(slot);
    };
    ops.templateOf = [](i32 slot) -> u32 {
        const SObj* o = SGetObjByIndex(slot);
        return o ? o->GetTemplateId() : 0;
    };
    // The value is passed on as the template id. The new object has no dropper and no task and is
    // no dead drop.
    ops.createStatus = [](u32 status, u32 value, i32 map, const SLogicVector& pos) -> i32 {
        SObjSet* set = SGetObjSet();
        return set ? set->CreateStatusObj(status, value, map, pos, 0, 0, 0) : -1;
    };
    SSetMapObjOps(ops);
    return true;
}();

}  // namespace

std::atomic<u32> SObjSet::m_IDGen{4294966296u};  // -1000

u32 SObjSet::GenID() {
    u32 id;
    // Id 0 marks an empty slot for SGetObjByIndex, so it is skipped when the counter wraps. From
    // the start value 1000 ids go out up to 4294967295, then 0 is drawn again and 1 follows.
    // Relaxed order is enough because only the uniqueness of the number matters.
    do {
        id = m_IDGen.fetch_add(1, std::memory_order_relaxed);
    } while (id == 0);
    return id;
}

u32 SObjSet::Init() { return SRegTimeTask(STTL_1000MS, TimeTrigger1FPSInvoker, this) ? 1 : 0; }

i32 SObjSet::FindByID(u32 id) const {
    auto it = m_ids.find(id);
    return it != m_ids.end() ? it->second : -1;
}

i32 SObjSet::GenObj(u32 templateId) {
    // Checked before a slot is taken, so this refusal has nothing to give back; building an SObj
    // in a smaller block would overrun it.
    if (g_Objs.alloc.GetBlockSize() < static_cast<i32>(sizeof(SObj))) return -1;
    const i32 slot = g_Objs.alloc.AllocIdx();
    if (slot < 0) return -1;
    void* block = g_Objs.alloc.GetBlock(slot);
    if (!block) {
        g_Objs.alloc.FreeIdx(slot);
        return -1;
    }
    // Placement new in pool memory: the block is never deleted, and Destroy calls the destructor
    // by hand before it frees the slot.
    SObj* o = new (block) SObj();
    o->Init(GenID(), slot, templateId);
    return slot;
}

i32 SObjSet::CreateItemObj(i32 itemSlot, i32 mapSlot, const SLogicVector& pos, u32 dropperId, u32 taskId,
                           u32 deadDrop) {
    SItem* it = SGetItemByIndex(itemSlot);
    if (!it) return -1;
    // Owner -1 means no player holds the item. An owned one is refused, or it would be in a
    // player's list and on the ground at once.
    if (it->GetOwner() != -1) {
        if (ILogicLoger* log = SGetLoger()) log->SysDbgLog("obj item index confused when create obj", 5, 1);
        return -1;
    }
    const i32 slot = GenObj(static_cast<u32>(it->GetObjType()));
    SObj* o = SGetObjByIndex(slot);
    if (!o) return -1;
    o->SetKind(objtype_item);
    o->SetItemSlot(itemSlot);
    o->SetColor(static_cast<u32>(it->GetColor()));
    o->SetName(it->GetName());
    o->SetDropper(dropperId);
    o->SetTaskId(taskId);
    o->SetDeadDrop(deadDrop);
    if (!Add(slot, mapSlot, pos)) {
        // Unlinked before Destroy, so that SObj::Unit finds no held item and the caller keeps the
        // item after a failed placement.
        o->SetItemSlot(-1);
        Destroy(slot);
        return -1;
    }
    // The back link is set only once the object is placed; SObj::Unit relies on it when it decides
    // whether the item may be destroyed.
    it->SetObjIdx(slot);
    return slot;
}

i32 SObjSet::CreateMoneyObj(i32 amount, i32 mapSlot, const SLogicVector& pos, u32 dropperId, u32 deadDrop,
                            i32 moneyType) {
    const i32 slot = GenObj(moneyType == 1 ? kBoundMoneyTemplate : kMoneyTemplate);
    SObj* o = SGetObjByIndex(slot);
    if (!o) return -1;
    o->SetKind(objtype_money);
    o->SetMoney(amount, moneyType);
    o->SetDropper(dropperId);
    o->SetDeadDrop(deadDrop);
    if (!Add(slot, mapSlot, pos)) {
        Destroy(slot);
        return -1;
    }
    return slot;
}

i32 SObjSet::CreateStatusObj(u32 statusId, u32 templateId, i32 mapSlot, const SLogicVector& pos, u32 dropperId,
                             u32 taskId, u32 deadDrop) {
    const i32 slot = GenObj(templateId);
    SObj* o = SGetObjByIndex(slot);
    if (!o) return -1;
    o->SetKind(objtype_status);
    o->SetStatus(statusId);
    o->SetDropper(dropperId);
    o->SetTaskId(taskId);
    o->SetDeadDrop(deadDrop);
    if (!Add(slot, mapSlot, pos)) {
        Destroy(slot);
        return -1;
    }
    return slot;
}

u32 SObjSet::Add(i32 slot, i32 mapSlot, const SLogicVector& pos) {
    SObj* o = SGetObjByIndex(slot);
    SMap* map = ValidMap(mapSlot);
    // The map must accept the object before its id is recorded, so a refused one never enters the
    // ageing pass.
    if (!o || !map || !map->AddObj(slot, pos)) return 0;
    m_ids[o->GetID()] = slot;
    return 1;
}

void SObjSet::Remove(i32 slot) {
    SObj* o = SGetObjByIndex(slot);
    if (!o) return;
    if (SMap* map = ValidMap(o->GetMapSlot())) map->RemoveObj(slot);
    auto it = m_ids.find(o->GetID());
    // The entry goes only when it still names this slot; an id that came round again may by now
    // belong to another object.
    if (it != m_ids.end() && it->second == slot) m_ids.erase(it);
}

void SObjSet::Destroy(i32 slot) {
    SObj* o = SGetObjByIndex(slot);
    if (!o) return;
    // Must come before Unit, which clears the id and slot that Remove needs. The slot is freed
    // last because the pool is shared and another world core may take it at once.
    Remove(slot);
    o->Unit();
    o->~SObj();
    g_Objs.alloc.FreeIdx(slot);
}

void SObjSet::TimeTrigger1FPS() {
    for (auto it = m_ids.begin(); it != m_ids.end();) {
        const i32 slot = it->second;
        // The iterator moves on before Activate, since an expired object destroys itself and
        // erases its own map node.
        ++it;
        if (SObj* o = SGetObjByIndex(slot)) o->Activate();
    }
}
