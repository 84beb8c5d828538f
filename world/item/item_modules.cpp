#include "world/item/item_modules.h"

#include "core/center_core.h"
#include "core/world_core.h"

#include <new>

#include "core/server_core.h"
#include "core/server_interface_imp.h"

std::atomic<u32> SItemMgr::s_IDGen{static_cast<u32>(-1000)};

SItemMgr::SItemMgr() : m_logicDesc(new (std::nothrow) SItem), m_desc(new (std::nothrow) SItem) {}

SItemMgr::~SItemMgr() {
    for (SItem* d : {m_logicDesc, m_desc}) {
        if (!d) continue;
        d->Unit();
        delete d;
    }
}

u32 SItemMgr::GenID() {
    u32 id;
    do {
        id = s_IDGen.fetch_add(1, std::memory_order_relaxed);
    } while (id == 0);
    return id;
}

i32 SItemMgr::CreateItem(const SItemTemplateId& tmpl, i32 count, u32 itemId) {
    if (count < 1) return -1;
    if (g_Items.alloc.GetBlockSize() < static_cast<i32>(sizeof(SItem))) return -1;
    const i32 idx = g_Items.alloc.AllocIdx();
    if (idx < 0) return -1;
    void* block = g_Items.alloc.GetBlock(idx);
    if (!block) {
        g_Items.alloc.FreeIdx(idx);
        return -1;
    }
    SItem* it = new (block) SItem();
    if (!it->Init(idx, itemId != 0 ? itemId : GenID(), tmpl, count)) {
        it->Unit();
        it->~SItem();
        g_Items.alloc.FreeIdx(idx);
        return -1;
    }
    return idx;
}

void SItemMgr::DestoryItem(i32 index) {
    SItem* it = SGetItemByIndex(index);
    if (!it) return;
    if (it->GetOwner() != -1 || it->GetObjIdx() != -1)
        if (ILogicLoger* log = SGetLoger()) log->SysDbgLog("Item confused when destroy", 0, 5);
    it->DestorySlot();
    it->Unit();
    it->~SItem();
    g_Items.alloc.FreeIdx(index);
}

i32 SItemMgr::RandColorFor(const SItemTemplateId& id, u32 r) {
    const SItemTemplate t = SGetItemTemplate(id);
    if (!t.IsValid()) return 0;
    for (i32 k = 0; k < 6; ++k)
        if (static_cast<i64>(r) < t.Int(SITC_RANDOM_COLOR_0 + k)) return k;
    return 0;
}

i32 SItemMgr::RandColor(const SItemTemplateId& id) { return RandColorFor(id, SLogicRand(10000)); }

SItem* SItemMgr::GetLogicDescItem(i32 genre, i32 detail, i32 particular, i32 level) {
    if (!m_logicDesc) return nullptr;
    m_logicDesc->Unit();
    if (!m_logicDesc->Init(-1, 0, SItemTemplateId{genre, detail, particular, level}, 1)) return nullptr;
    m_logicDesc->RandomGen(1);
    m_logicDesc->SetAttr(SISA_BIND, 0);
    return m_logicDesc;
}

SItem* SItemMgr::GetDescItem(i32 genre, i32 detail, i32 particular, i32 level) {
    if (!m_desc) return nullptr;
    m_desc->Unit();
    if (!m_desc->Init(-1, 0, SItemTemplateId{genre, detail, particular, level}, 1)) return nullptr;
    m_desc->RandomGen(1);
    return m_desc;
}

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
