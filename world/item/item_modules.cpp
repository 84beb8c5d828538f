#include "world/item/item_modules.h"

#include "core/center_core.h"
#include "core/world_core.h"

#include <new>

i32 SObjSet::CreateItemObj(i32 item, i32 map, const SLogicVectorBase& pos, u32 npcId, i32, u32 dead) {
    if (!SGetItemByIndex(item)) return -1;
    SGroundObj o;
    do {
        o.id = ++m_nextId;
    } while (o.id == 0);
    o.kind = 1;
    o.map = map;
    o.pos = pos;
    o.item = item;
    o.dropperId = npcId;
    o.dropperDead = dead;
    for (size_t i = 0; i < m_objs.size(); ++i) {
        if (m_objs[i].id == 0) {
            m_objs[i] = o;
            return static_cast<i32>(i);
        }
    }
    m_objs.push_back(o);
    return static_cast<i32>(m_objs.size() - 1);
}

SGroundObj* SObjSet::FindByID(u32 id) {
    for (SGroundObj& o : m_objs)
        if (id != 0 && o.id == id) return &o;
    return nullptr;
}

i32 SObjSet::FindIndexByID(u32 id) const {
    for (size_t i = 0; i < m_objs.size(); ++i)
        if (id != 0 && m_objs[i].id == id) return static_cast<i32>(i);
    return -1;
}

SGroundObj* SObjSet::Get(i32 index) {
    return index >= 0 && static_cast<size_t>(index) < m_objs.size() && m_objs[static_cast<size_t>(index)].id != 0
               ? &m_objs[static_cast<size_t>(index)]
               : nullptr;
}

void SObjSet::Destroy(i32 index) {
    if (SGroundObj* o = Get(index)) *o = SGroundObj();
}

u32 SObjSet::GetCount() const {
    u32 n = 0;
    for (const SGroundObj& o : m_objs) n += o.id != 0 ? 1 : 0;
    return n;
}

SItemMgr* SGetItemMgr() { return SGetWorldModuleAs<SItemMgr>(SWM_ITEM); }
SObjSet* SGetObjSet() { return SGetWorldModuleAs<SObjSet>(SWM_OBJSET); }
SCenterItemMgr* SGetCenterItemMgr() { return SGetCenterModuleAs<SCenterItemMgr>(SCM_ITEM); }

IWorldLogicModule* SMakeWorldItemWorldModule(u32 slot) {
    switch (slot) {
        case SWM_ITEM:
            return new (std::nothrow) SItemMgr;
        case SWM_OBJSET:
            return new (std::nothrow) SObjSet;
        case SWM_IBSHOP:
            return new (std::nothrow) SWorldIBShopMgr;
        default:
            return nullptr;
    }
}

ICenterLogicModule* SMakeWorldItemCenterModule(u32 slot) {
    switch (slot) {
        case SCM_ITEM:
            return new (std::nothrow) SCenterItemMgr;
        case SCM_IBSHOP:
            return new (std::nothrow) SCenterIBShop;
        default:
            return nullptr;
    }
}
