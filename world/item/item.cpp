#include "world/item/item.h"

#include <cstdio>
#include <atomic>
#include <new>
#include <vector>

#include "core/server_interface_imp.h"
#include "platform/uuid.h"
#include "world/item/item_modules.h"

namespace {

std::vector<SItemTemplate> g_Templates;
std::atomic<u32> g_NextItemId{0};

}  // namespace

SItem* SGetItemByIndex(i32 index) {
    if (index < 0 || index >= g_Items.blocks) return nullptr;
    if (g_Items.alloc.GetBlockSize() < static_cast<i32>(sizeof(SItem))) return nullptr;
    SItem* item = static_cast<SItem*>(g_Items.alloc.GetBlock(index));
    return item && item->m_itemId != 0 ? item : nullptr;
}

const SItemTemplate* SFindItemTemplate(const SItemTemplateId& id) {
    for (const SItemTemplate& t : g_Templates)
        if (t.id == id) return &t;
    return nullptr;
}

void SAddItemTemplate(const SItemTemplate& t) {
    for (SItemTemplate& e : g_Templates)
        if (e.id == t.id) {
            e = t;
            return;
        }
    g_Templates.push_back(t);
}

void SClearItemTemplates() { g_Templates.clear(); }

u32 SItemTemplateStr2Id(const char* text, SItemTemplateId& id) {
    if (!text) return 0;
    int g, d, p, l;
    if (std::sscanf(text, "%d,%d,%d,%d", &g, &d, &p, &l) != 4) return 0;
    id.genre = g, id.detailType = d, id.particular = p, id.level = l;
    return 1;
}

i32 SItem::GetLogLevel() const {
    const SItemTemplate* t = SFindItemTemplate(m_tmplId);
    return t ? t->logLevel : 0;
}
i32 SItem::GetColor() const {
    const SItemTemplate* t = SFindItemTemplate(m_tmplId);
    return t ? t->color : 0;
}
const char* SItem::GetName() const {
    const SItemTemplate* t = SFindItemTemplate(m_tmplId);
    return t ? t->name : "";
}
u32 SItem::GetPickupStatus() const {
    const SItemTemplate* t = SFindItemTemplate(m_tmplId);
    return t ? t->pickupStatus : 0;
}
u32 SItem::IsPickupUse() const {
    const SItemTemplate* t = SFindItemTemplate(m_tmplId);
    return t ? t->pickupUse : 0;
}
u32 SItem::CanDiscard() const {
    const SItemTemplate* t = SFindItemTemplate(m_tmplId);
    return t ? t->canDiscard : 1;
}

i32 SItemMgr::CreateItem(const SItemTemplateId& tmpl, i32 count, i32) {
    if (count < 1 || !SFindItemTemplate(tmpl)) return -1;
    if (g_Items.alloc.GetBlockSize() < static_cast<i32>(sizeof(SItem))) return -1;
    i32 idx = g_Items.alloc.AllocIdx();
    if (idx < 0) return -1;
    void* block = g_Items.alloc.GetBlock(idx);
    if (!block) {
        g_Items.alloc.FreeIdx(idx);
        return -1;
    }
    SItem* it = new (block) SItem();
    do {
        it->m_itemId = g_NextItemId.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (it->m_itemId == 0);
    it->m_tmplId = tmpl;
    it->m_count = count;
    SUUID id;
    if (SUUID::Generate(id)) it->m_uuid = SLUUID(id);
    return idx;
}

void SItemMgr::DestoryItem(i32 index) {
    SItem* it = SGetItemByIndex(index);
    if (!it) return;
    it->~SItem();
    it->m_itemId = 0;
    g_Items.alloc.FreeIdx(index);
}
