// Using an item of a player's bag, and the cool-down groups that usable items share.
#include <cstring>

#include "core/server_interface_imp.h"
#include "core/client_call.h"
#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "platform/time.h"
#include "script/script_helper.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemcfg.h"
#include "world/item/itemlist.h"
#include "world/npc/npc.h"

namespace {

const SItemOwnerOps& Ops() { return SGetItemOwnerOpsInstalled(); }

// This 32-bit count wraps after about 49.7 days, so cool-downs must compare elapsed times, never
// end times.
u32 NowMs() { return SGetMilliSecondes(); }

// Without settings the minimum is 0, so items of log level 0 and above are logged.
i32 LogLvMin() {
    const SItemCfg* c = SGetItemCfg();
    return c ? c->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
}

void Log(const char* text) {
    if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(text, 0, 5);
}

}  // namespace

// ---- using ----

void SPlayerItemList::ProcessUseItem(const u8* msg, u32 len) {
    // Only the exact form is read: [12][u32 item id][u32 target][i32 parameter].
    if (!msg || len != 13) return;
    u32 id, target;
    i32 arg;
    // The fields start at offsets 1, 5 and 9, which are not aligned for a 32-bit read, hence the
    // copies.
    std::memcpy(&id, msg + 1, 4);
    std::memcpy(&target, msg + 5, 4);
    std::memcpy(&arg, msg + 9, 4);
    EatMecidine(id, target, arg);
}

// The value -1 means the item may be used; callers treat anything else as a refusal, including the
// 0 for a missing item.
i32 SPlayerItemList::ChkUseItem(i32 poolIndex, u32 target, i32 arg) const {
    const SItem* it = SGetItemByIndex(poolIndex);
    return it ? it->ChkUse(m_owner, target, arg) : 0;
}

// Checks a request, then either hands it to the delayUse hook or uses the item at once. Only items
// in the item box or task box qualify, and the owner must have an avatar.
u32 SPlayerItemList::EatMecidine(u32 itemId, u32 target, i32 arg) {
    auto e = m_index.find(itemId);
    SNpc* avatar = Ops().avatar ? Ops().avatar(m_owner) : nullptr;
    if (!PlayerValid() || e == m_index.end() || !avatar) return 0;
    if (e->second.type != pos_room_itembox && e->second.type != pos_room_taskbox) return 0;
    const SItem* it = SGetItemByIndex(e->second.index);
    if (!it || ChkUseItem(e->second.index, target, arg) != -1) return 0;
    const i32 action = it->GetTemplate().Int(SITC_USEACTION);
    // An item with an action time is not consumed here: the hook receives its id, and a refusal by
    // the hook ends the request.
    if (it->GetActionTime() >= 1 && Ops().delayUse) {
        if (!Ops().delayUse(m_owner, it->GetActionTime(), itemId, target)) return 0;
    } else {
        DirectEatMecidineLocal(e, target, arg);
    }
    // The entry may be gone with the item: the action comes from the template.
    avatar = Ops().avatar(m_owner);
    // The avatar was fetched again because using the item runs code that may have changed or
    // removed it.
    if (avatar) avatar->OnTakeDrug(action);
    return 1;
}

// Looks the item up afresh by id, so a caller need not hold an iterator that may have become
// invalid.
u32 SPlayerItemList::DirectEatMecidine(u32 itemId, u32 target, i32 arg) {
    auto e = m_index.find(itemId);
    return e == m_index.end() ? 0 : DirectEatMecidineLocal(e, target, arg);
}

u32 SPlayerItemList::DirectEatMecidineLocal(SIndex::iterator entry, u32 target, i32 arg) {
    if (entry == m_index.end() || !PlayerValid()) return 0;
    // Id, index and room type are copied out first, because the use below may change m_index and
    // invalidate the iterator.
    const u32 itemId = entry->first;
    const i32 idx = entry->second.index;
    const i32 type = entry->second.type;
    SItem* it = SGetItemByIndex(idx);
    // Checked again although EatMecidine has done so, since DirectEatMecidine comes here without
    // that check.
    if (!it || ChkUseItem(idx, target, arg) != -1) return 0;
    if (Ops().cancelTrade) Ops().cancelTrade(m_owner);
    // Remembered so that the item box can be corrected by the difference: 50 before and 45 after
    // changes its weight by -5.
    const i32 weight = it->GetItemWeight();
    // Marks the item as in use; a second use started from within Use is refused until EndUseItem.
    if (!BeginUseItem(idx)) return 0;
    it->Use(m_owner, target, arg);
    EndUseItem(idx);
    if (type == pos_room_itembox) m_rooms[SIR_ITEMBOX].ModWeight(it->GetItemWeight() - weight);
    if (it->GetCDTime() > 0 && it->GetGroup() > 0) AddGroupCoolDown(it->GetGroup(), static_cast<u32>(it->GetCDTime()));
    if (Ops().spyUse) Ops().spyUse(m_owner, it->GetName());
    const u32 logged = it->GetLogLevel() >= LogLvMin() ? 1 : 0;
    if (logged && Ops().logRmvItem) Ops().logRmvItem(m_owner, idx, 54, 0);
    // With pieces left the item stays in the list, and only the weight change is reported.
    if (it->GetItemCount() > 0) {
        if (Ops().weightChanged) Ops().weightChanged(m_owner);
        return 1;
    }
    // The last piece is used up. If the list will not release the item, it is not destroyed, as
    // the list may still refer to it; the result is still 1 because the use took place.
    if (!Remove(itemId, 1)) {
        Log("UseItem Del Item Failed!");
        return 1;
    }
    if (logged && Ops().logRmvItem) Ops().logRmvItem(m_owner, idx, 43, 0);
    // Comes last, because the log hook above is still given the pool index.
    SItemMgr::DestoryItem(idx);
    return 1;
}

u32 SPlayerItemList::BeginUseItem(i32 poolIndex) {
    if (m_inUse != -1 || !SGetItemByIndex(poolIndex)) return 0;
    m_inUse = poolIndex;
    return 1;
}

// Clears the mark only for the index that set it, so a call for another item cannot release the
// one in use.
void SPlayerItemList::EndUseItem(i32 poolIndex) {
    if (m_inUse == poolIndex) m_inUse = -1;
}

// ---- group cool-downs ----

void SPlayerItemList::AddGroupCoolDown(i32 group, u32 durationMs, i32 data, SItemCDCallback callback) {
    // A group has one entry: starting a cool-down again overwrites the running one, even with a
    // shorter duration.
    SItemGroupCD& cd = m_groupCD[group];
    cd.duration = durationMs;
    cd.start = NowMs();
    cd.data = data;
    cd.callback = callback;
    SyncGroupCDAdd(group, durationMs);
}

// Unsigned subtraction stays correct across the clock's wrap: a start of 4294967000 and a now of
// 200 give 496 ms elapsed.
u32 SPlayerItemList::IsGroupCoolDown(i32 group) const {
    auto f = m_groupCD.find(group);
    return f != m_groupCD.end() && NowMs() - f->second.start < f->second.duration ? 1 : 0;
}

// Drops the entry without telling the client; SyncGroupCDDel is a separate call.
void SPlayerItemList::DelGroupCoolDown(i32 group) { m_groupCD.erase(group); }

void SPlayerItemList::LoopGroupCoolDown() {
    const u32 now = NowMs();
    for (auto f = m_groupCD.begin(); f != m_groupCD.end();)
        f = now - f->second.start >= f->second.duration ? m_groupCD.erase(f) : std::next(f);
}

void SPlayerItemList::SyncGroupCDAdd(i32 group, u32 durationMs) const { SendGroupCD(0, group, durationMs); }

void SPlayerItemList::SyncGroupCDDel(i32 group) const { SendGroupCD(1, group, 0); }

// Ten bytes: 'y', the operation (0 add, 1 delete), the group at 2 and the duration at 6.
void SPlayerItemList::SendGroupCD(u8 op, i32 group, u32 durationMs) const {
    if (m_owner < 0) return;
    u8 m[10] = {'y', op};
    std::memcpy(m + 2, &group, 4);
    std::memcpy(m + 6, &durationMs, 4);
    SSendMsgToPlayer(m_owner, m, sizeof m, 0);
}

// ---- spending by category ----

u32 SPlayerItemList::CostItemCateTimes(i32 category, u32 checkUnlimited) {
    SItem* chosen = nullptr;
    for (const auto& e : m_index) {
        SItem* it = SGetItemByIndex(e.second.index);
        // The id comparison skips an entry whose pool index now holds a different item.
        if (!it || it->GetID() != e.first || !it->IsCate(category) || !it->CanBeUse() || it->IsOverdate()) continue;
        // Without checkUnlimited the first match is used. With it the whole list is searched,
        // since one item with negative use times makes the call succeed at no cost; failing that,
        // the last match is used.
        if (!checkUnlimited) {
            chosen = it;
            break;
        }
        if (it->GetTemplate().Int(SITC_USE_TIMES) < 0) return 1;
        chosen = it;
    }
    if (!chosen) return 0;
    const u32 result = chosen->DoUse(m_owner);
    if (chosen->GetItemCount() > 0) return result;
    // Kept because the index is still needed after the item has left the list.
    const i32 idx = chosen->GetPoolIndex();
    if (chosen->GetLogLevel() >= LogLvMin() && Ops().logRmvItem) Ops().logRmvItem(m_owner, idx, 43, 0);
    if (Remove(chosen->GetID(), 1)) SItemMgr::DestoryItem(idx);
    return result;
}

// ---- renewals ----

u32 SPlayerItemList::DoItemRenew(u32 itemId, int kind) {
    SItem* it = SearchID(itemId);
    const SItemCfg* c = SGetItemCfg();
    if (!it || !c || kind < 0 || kind > 2) return 0;
    const i32 days = c->Int(SICS_COMMON, SICK_RENEW_TIME_0 + kind);
    // The term runs from now, not from the old expiry: 7 days add 604800 seconds to the present
    // time. A setting of -1 stores 0 instead of a time.
    const i64 until = days == -1 ? 0 : SUnixTimeStamp() + static_cast<i64>(days) * 86400;
    it->ChgAutoSyncAttr(SISA_EXPIRY, static_cast<i32>(static_cast<u32>(until)));
    return 1;
}

// ---- script helpers ----

void SPlayerItemList::UseItemInCondition(i32 g, i32 d, i32 p, i32 l, u32 target, i32 skip) {
    if (skip != 0) return;
    const SItem* least = nullptr;
    const SInventory& box = m_rooms[SIR_ITEMBOX];
    for (i32 i = 0; i < box.GetValidSize(); ++i) {
        const SItem* it = SGetItemByIndex(box.GetItem(i));
        if (!it || it->GetGenre() != g || it->GetDetailType() != d || it->GetParticular() != p || it->GetLevel() != l)
            continue;
        // Picks the most worn match; on equal durability the earlier cell wins.
        if (!least || it->GetDurability() < least->GetDurability()) least = it;
    }
    if (least) EatMecidine(least->GetID(), target, -1);
}

u32 SPlayerItemList::ChkCanUnpackItem(u32 itemId, u32 notify) const {
    const SItem* it = SearchID(itemId);
    return it ? it->ChkCanUnPackItem(notify) : 0;
}

u32 SPlayerItemList::UseUnpackItem(u32 itemId) {
    SItem* it = SearchID(itemId);
    return it ? it->UnpackItem() : 0;
}

void SPlayerItemList::ShowConfirmDlg(u32 a, u32 b, u32 c, const char* text1, const char* text2, u32 d, u32 e) const {
    if (m_owner < 0) return;
    SClientCall("OpUsItemDlg").Val(a).Val(b).Val(c).Val(text1).Val(text2).Val(d).Val(e).SendToIndex(m_owner);
}
