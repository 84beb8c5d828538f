// The durability of a player's items: wear from hits, changes by id or place, and mending for money.
#include "core/world_communication.h"
#include "core/client_call.h"
#include "logging/logic_loger.h"
#include "core/server_core.h"
#include "script/script_helper.h"
#include "world/combat/npcstatuslist.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_msg.h"
#include "world/item/itemcfg.h"
#include "world/item/itemlist.h"
#include "world/npc/npc.h"
#include "world/statistic/world_statistic.h"

namespace {

const SItemOwnerOps& Ops() { return SGetItemOwnerOpsInstalled(); }


i32 LogLvMin() {
    // Without the item table the threshold is 0.
    const SItemCfg* c = SGetItemCfg();
    return c ? c->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
}

}  // namespace

// Price = missing * ((colour + 1) * dropFactor + colour * factor) / 10000. With colour 2, 50
// points missing, factor 100 and dropFactor 200 that is 50 * 800 / 10000 = 4. The division drops
// the fraction, so 10 points missing give 0. The products wrap in unsigned arithmetic, where
// signed overflow would be undefined.
i32 SPlayerItemList::RepairPrice(i32 colour, i32 missing, i32 factor, i32 dropFactor) {
    const u32 per = static_cast<u32>(colour + 1) * static_cast<u32>(dropFactor) +
                    static_cast<u32>(colour) * static_cast<u32>(factor);
    return static_cast<i32>(static_cast<u32>(missing) * per) / 10000;
}

i32 SPlayerItemList::CalcRepairMoney(u32 itemId) const {
    const SItem* it = SearchID(itemId);
    if (!it) return 0;
    const SItemAbradeCfg* c = SGetItemAbradeCfg();
    // Without the table both factors read -1.
    return RepairPrice(it->GetColor(), it->GetMaxDurability() - it->GetDurability(), c ? c->GetRepairFactor() : -1,
                       c ? c->GetRepairDropFactor() : -1);
}

i32 SPlayerItemList::CalcRepaireAllMoney() const {
    // The 64-bit sum lets the total be capped instead of overflowing; empty parts add nothing.
    i64 sum = 0;
    for (i32 part = 0; part < itempart_num; ++part)
        if (const SItem* it = GetEquipment(part)) sum += CalcRepairMoney(it->GetID());
    return sum > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(sum);
}

// An unknown item, one that cannot be repaired, a price of 0 or less, too little money and a
// refused payment all end in the same message and 0. An undamaged item falls under this too,
// because its price is 0.
u32 SPlayerItemList::Repaire(u32 itemId) {
    SItem* it = SearchID(itemId);
    const i32 price = it && it->CanBeRepaired() ? CalcRepairMoney(itemId) : 0;
    u32 paidMoney = 0, paidBind = 0;
    const i64 purse = static_cast<i64>(GetItemboxMoney()) + GetItemboxBindMoney();
    if (!it || price <= 0 || purse < price || !Ops().unionPay ||
        !Ops().unionPay(m_owner, price, 76, 23, &paidMoney, &paidBind)) {
        SWorldSendItemMsg(m_owner, 10);
        return 0;
    }
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) {
        if (paidMoney) s->ConcurrencyComChg(8, static_cast<int>(paidMoney));
        if (paidBind) s->ConcurrencyComChg(9, static_cast<int>(paidBind));
    }
    // The log hook runs before the durability is raised, so it still sees the worn item; the
    // repaired hook below runs after and sees the mended one.
    if (it->GetLogLevel() >= LogLvMin() && Ops().logRmvItem) Ops().logRmvItem(m_owner, it->GetPoolIndex(), 53, 0);
    it->ChgDurability(it->GetMaxDurability());
    if (Ops().repaired) Ops().repaired(m_owner, it->GetPoolIndex());
    if (SNpc* avatar = Ops().avatar ? Ops().avatar(m_owner) : nullptr) avatar->GetStatusList()->OnCommonEvent(6, 0, 0);
    SClientCall("RepaireSuc").SendToIndex(m_owner);
    return 1;
}

// ---- durability ----

u32 SPlayerItemList::ModDurabilityByID(u32 itemId, i32 delta, u32 removeAtZero) {
    SItem* it = SearchID(itemId);
    if (!it) return 0;
    // The sum is made in 64 bits and clamped: durability 5 with delta -8 becomes 0. With
    // removeAtZero set, the whole stack is then removed, so callers must not use the item
    // afterwards.
    i64 v = static_cast<i64>(it->GetDurability()) + delta;
    if (v < 0) v = 0;
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    it->ChgDurability(static_cast<i32>(v));
    if (it->GetDurability() == 0 && removeAtZero) return RemoveCount(itemId, it->GetItemCount(), 1, -1, 0);
    return 1;
}

// Only worn items and the item box are served; other places return 0. An item brought to 0 here is
// always removed.
u32 SPlayerItemList::ModDurabilityByPlace(i32 posType, i32 index, i32 delta) {
    SItem* it = nullptr;
    if (posType == pos_equip) it = GetEquipment(index);
    else if (posType == pos_room_itembox) it = SGetItemByIndex(m_rooms[SIR_ITEMBOX].GetItem(index));
    return it ? ModDurabilityByID(it->GetID(), delta, 1) : 0;
}

void SPlayerItemList::OnDamaged() {
    i32 every = Ops().cfg ? Ops().cfg(SILC_ABRADE_HIT_CNT) : -1;
    // A missing or non-positive setting means every third hit: two hits are just counted, the
    // third wears an item and restarts the count.
    if (every < 1) every = 3;
    if (++m_hitCnt < static_cast<u32>(every)) return;
    m_hitCnt = 0;
    Abrade(kAbradeModeHit, 1);
}

void SPlayerItemList::Abrade(i32 mode, i32 amount) {
    (void)mode;  // every mode wears the same way
    // One part is drawn from number 17 upward. If that part is empty, or its item is already at 0,
    // the hit wears nothing and no other part is tried.
    SItem* it = GetEquipment(static_cast<i32>(SLogicRand(11)) + 17);
    if (it && it->GetMaxDurability() >= 1 && it->GetDurability() >= 1) it->Abrade(amount);
}
