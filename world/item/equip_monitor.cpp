#include "world/item/equip_monitor.h"

#include "world/combat/npcstatuslist.h"
#include "world/combat/npcstatus.h"
#include "world/item/item.h"
#include "world/npc/npc.h"

namespace {

SNpc* LiveAvatar(i32 slot) {
    SNpc* n = SNpcStore::GetNpc(slot);
    return n && n->GetPlayer() ? n : nullptr;
}

}  // namespace

bool SEquipMonitor::IsStatusSetuped(u32 templateId) const {
    for (i32 i = 0; i < m_count; ++i)
        if (m_entries[i].templ == templateId) return true;
    return false;
}

void SEquipMonitor::SetupStatus(const SEquipStatusSet& wanted, i32 actorSlot) {
    SNpc* avatar = LiveAvatar(actorSlot);
    if (!avatar) return;
    SEntry next[kMax];
    bool taken[kMax] = {};
    i32 n = 0;
    for (i32 w = 0; w < wanted.GetCount() && n < kMax; ++w) {
        const u32 id = wanted.Get(w);
        i32 found = -1;
        for (i32 i = 0; i < m_count; ++i)
            if (!taken[i] && m_entries[i].templ == id) {
                found = i;
                break;
            }
        if (found >= 0) {
            taken[found] = true;
            next[n++] = m_entries[found];
            continue;
        }
        // A status that took a pile on one already worn is recorded by that instance, so that taking the
        // item off takes its pile back.
        SStatus* got = nullptr;
        u32 inst = avatar->GetStatusList()->AddStatus(avatar->GetIndex(), id, 0, 0, 0, 0, &got, 0, 0, -2);
        if (inst == 0 && got && !got->IsKilled()) inst = got->GetID();
        if (inst != 0) next[n++] = {inst, id};
    }
    for (i32 i = 0; i < m_count; ++i)
        if (!taken[i]) avatar->GetStatusList()->DecPileByID(m_entries[i].instance);
    for (i32 i = 0; i < n; ++i) m_entries[i] = next[i];
    m_count = n;
}

void SArmorsetMonitor::CleanUp() {
    SEquipMonitor::CleanUp();
    for (SSetState& s : m_sets) s = SSetState{};
}

void SEquipBasicMonitor::Update(i32 actorSlot, const i32* equipSlots) {
    if (!LiveAvatar(actorSlot) || !equipSlots) return;
    SEquipStatusSet wanted;
    auto add = [&](i32 id) {
        if (id > 0) wanted.Add(static_cast<u32>(id));
    };
    for (i32 p = 0; p < 31; ++p) {
        const SItem* it = equipSlots[p] >= 0 ? SGetItemByIndex(equipSlots[p]) : nullptr;
        if (!it) continue;
        add(it->GetUnbrokenStatusID());
        if (it->GetDurability() == 0) continue;
        add(it->GetBasicStatusID(0));
        for (i32 k = 0; k < 5; ++k) add(it->GetInlayArrangeStatusID(k));
    }
    SetupStatus(wanted, actorSlot);
}

SItemAddHelper::SItemAddHelper(i32 itemSlot, i32 bindOnGain) : m_slot(itemSlot) {
    SItem* it = SGetItemByIndex(itemSlot);
    if (!it) return;
    m_saved = static_cast<u32>(it->GetAttr(SISA_BIND));
    if (bindOnGain && it->IsGainBind()) it->ChgAutoSyncAttr(SISA_BIND, 1);
}

SItemAddHelper::~SItemAddHelper() {
    if (m_committed) return;
    if (SItem* it = SGetItemByIndex(m_slot)) it->ChgAutoSyncAttr(SISA_BIND, static_cast<i32>(m_saved));
}
