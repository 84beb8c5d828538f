// Mending the durability of a player's items for money.
#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "platform/ini.h"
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

// A missing config, ini or key reads as 0. If both factors are 0 the price is 0, and Repaire
// refuses the item.
i32 AbradeVal(const char* key) {
    const SItemAbradeCfg* c = SGetItemAbradeCfg();
    i32 v = 0;
    if (!c || !c->GetIni() || !c->GetIni()->GetVal("abrade_repair", key, 0, &v)) return 0;
    return v;
}

i32 LogLvMin() {
    const SItemCfg* c = SGetItemCfg();
    return c ? c->Int(SICS_COMMON, SICK_LOG_LV_MIN) : 0;
}

}  // namespace

// The price per missing point grows with colour, in units of 1/10000. Colour 2, 100 missing,
// factor 50 and dropFactor 100 give 3 * 100 + 2 * 50 = 400 per point, then 40000 / 10000 = 4. The
// division truncates, so 24 missing points give 9600 / 10000 = 0.
i32 SPlayerItemList::RepairPrice(i32 colour, i32 missing, i32 factor, i32 dropFactor) {
    const u32 per = static_cast<u32>(colour + 1) * static_cast<u32>(dropFactor) +
                    static_cast<u32>(colour) * static_cast<u32>(factor);
    return static_cast<i32>(static_cast<u32>(missing) * per) / 10000;
}

i32 SPlayerItemList::CalcRepairMoney(u32 itemId) const {
    const SItem* it = SearchID(itemId);
    if (!it) return 0;
    return RepairPrice(it->GetColor(), it->GetMaxDurability() - it->GetDurability(), AbradeVal("abrade_repair_factor"),
                       AbradeVal("abrade_repair_maxdur_dropfactor"));
}

i32 SPlayerItemList::CalcRepaireAllMoney() const {
    i64 sum = 0;
    for (i32 part = 0; part < itempart_num; ++part)
        if (const SItem* it = GetEquipment(part)) sum += CalcRepairMoney(it->GetID());
    // Summed in 64 bits and capped, so many dear items can't turn the total negative.
    return sum > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(sum);
}

u32 SPlayerItemList::Repaire(u32 itemId) {
    SItem* it = SearchID(itemId);
    // A missing or unrepairable item gets price 0 and so falls into the common refusal below.
    const i32 price = it && it->CanBeRepaired() ? CalcRepairMoney(itemId) : 0;
    u32 paidMoney = 0, paidBind = 0;
    // Both kinds of money count together towards the price.
    const i64 purse = static_cast<i64>(GetItemboxMoney()) + GetItemboxBindMoney();
    // The payment stands last in the condition because it takes the money: no later check can
    // refuse a player who has paid. It also reports how the price was split, which the statistics
    // below need.
    if (!it || price <= 0 || purse < price || !Ops().unionPay ||
        !Ops().unionPay(m_owner, price, 76, 23, &paidMoney, &paidBind)) {
        SWorldSendItemMsg(m_owner, 10);
        return 0;
    }
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) {
        if (paidMoney) s->ConcurrencyComChg(8, static_cast<int>(paidMoney));
        if (paidBind) s->ConcurrencyComChg(9, static_cast<int>(paidBind));
    }
    // Logged before the durability changes, so the hook still finds the item in its worn state.
    if (it->GetLogLevel() >= LogLvMin() && Ops().logRmvItem) Ops().logRmvItem(m_owner, it->GetPoolIndex(), 53, 0);
    it->ChgDurability(it->GetMaxDurability());
    if (Ops().repaired) Ops().repaired(m_owner, it->GetPoolIndex());
    if (SNpc* avatar = Ops().avatar ? Ops().avatar(m_owner) : nullptr) avatar->GetStatusList()->OnCommonEvent(6, 0, 0);
    u8 buf[64];
    const i32 head = SS2CRPCPackHeader("RepaireSuc", buf, sizeof buf);
    // The client message is a bare header without arguments. If the header can't be built the
    // repair still counts as done.
    if (head > 0) SSendMsgToPlayer(m_owner, buf, head, 0);
    return 1;
}
