// A player's visit to a compound shop (world/item/playercompound.h).
#include "world/item/playercompound.h"

#include <cstdio>
#include <initializer_list>

#include "core/client_call.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "logging/logic_loger.h"
#include "script/script_helper.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_compound_rule.h"
#include "world/item/itemlist.h"
#include "world/npc/npc.h"
#include "world/pet/creature_list.h"
#include "world/player/player.h"
#include "world/statistic/world_statistic.h"

namespace {

constexpr i64 kMaxI32 = 0x7FFFFFFF;

// Resolves a pool index anew at each call, so no player pointer is kept between calls; an unset
// index of -1 or a player that is no longer valid gives null.
SPlayer* Valid(i32 index) {
    SPlayer* p = index >= 0 ? SGetPlayerByIndex(index) : nullptr;
    return p && p->IsValid() ? p : nullptr;
}

const SCompoundShopCfgMgr* Shops() { return SGetCompoundShopMgr(); }

void Stat(int id, i64 amount) {
    // A payment made wholly in one kind of money leaves the other part at 0, and such a part is
    // not reported.
    if (amount == 0) return;
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) s->ConcurrencyComChg(id, static_cast<int>(amount));
}

// A named client call with one unsigned value.
void SendCallU(i32 owner, const char* name, u32 value) {
    // The owner index is -1 before Init and after Unit, when there is no client to address.
    if (owner < 0) return;
    SClientCall(name).Val(value).SendToIndex(owner);
}

// A cost times a count, or -1 beyond the 32-bit range.
i64 Times(i32 each, i32 count) {
    // The product is formed in 64 bits and range-checked afterwards: 100000 times 50000 is
    // 5000000000, which gives -1. Callers treat a negative total as a refusal, and any other
    // result fits the casts to i32 that follow.
    const i64 v = static_cast<i64>(each) * count;
    return v > kMaxI32 || v < -kMaxI32 ? -1 : v;
}

}  // namespace

void SPlayerCompound::Init(int ownerPoolIndex) {
    m_owner = ownerPoolIndex;
    m_shop = 0;
    // The source ids are cleared here because Reset leaves them alone.
    for (u32& id : m_srcIds) id = 0;
    Reset();
}

// Keeps the owner, the shop and the source ids. ReqCompound relies on that: it fills m_srcIds
// first and calls Reset afterwards, just before the rule runs.
void SPlayerCompound::Reset() {
    m_src = -1;
    m_stone = m_distil = m_inherit = -1;
    m_result = 0;
    m_pet = 0;
}

const char* SPlayerCompound::GetCurShopName() const {
    const SCompoundShopCfgMgr* m = Shops();
    if (!m) return "";
    const STabRowQueryer q = m->GetShopInfo(m_shop);
    const char* name = q.IsValid() ? q.GetStr(SCSI_SHOPNAME) : nullptr;
    // The result is never null, so callers can print it without a check.
    return name ? name : "";
}

i32 SPlayerCompound::GetCurShopType() const {
    const SCompoundShopCfgMgr* m = Shops();
    if (!m) return -1;
    const STabRowQueryer q = m->GetShopInfo(m_shop);
    return q.IsValid() ? static_cast<i32>(q.GetInt(SCSI_SHOP_TYPE)) : -1;
}

i32 SPlayerCompound::GetCost(i32 ruleIdx) const {
    const SCompoundShopCfgMgr* m = Shops();
    return m ? m->GetShopRuleCostByIdx(m_shop, ruleIdx) : 0;
}

i32 SPlayerCompound::GetCostFatigue(i32 ruleIdx) const {
    const SCompoundShopCfgMgr* m = Shops();
    return m ? m->GetShopRuleFatigueByIdx(m_shop, ruleIdx) : 0;
}

i32 SPlayerCompound::GetMoneyType(i32 ruleIdx, u32 hasBoundSource) const {
    const SCompoundShopCfgMgr* m = Shops();
    // Cost rule 2 lets the inputs decide: with a bound item among them bound money may pay,
    // otherwise only ordinary money does. A missing manager yields -1 and so the invalid type,
    // which ChkMoney refuses.
    switch (m ? m->GetShopMoneyCostRule(m_shop, ruleIdx) : -1) {
        case 0:
            return buysell_money_type_gold;
        case 1:
            return buysell_money_type_normal;
        case 2:
            return hasBoundSource ? buysell_money_type_normal : buysell_money_type_gold;
        default:
            return buysell_money_type_invalid;
    }
}

// With 30 ordinary and 50 bound money, a cost of 60 passes for the normal type and fails for the
// gold type. The invalid type fails even at cost 0, which stops a row without a usable money type
// before its rule runs.
u32 SPlayerCompound::ChkMoney(i32 type, i32 cost) const {
    SPlayer* p = Valid(m_owner);
    if (!p) return 0;
    const i64 money = p->GetItemList().GetItemboxMoney();
    if (type == buysell_money_type_gold) return money >= cost ? 1 : 0;
    // The sum is made in 64 bits, so two large balances cannot overflow it.
    if (type == buysell_money_type_normal) return money + p->GetItemList().GetItemboxBindMoney() >= cost ? 1 : 0;
    return 0;
}

// Charges what ChkMoney tested and reports the amounts to the world statistics: id 20 takes
// ordinary money, id 21 bound money.
u32 SPlayerCompound::CostMoney(i32 type, i32 cost) {
    if (cost < 1) return 1;
    SPlayer* p = Valid(m_owner);
    if (!p) return 0;
    if (type == buysell_money_type_gold) {
        if (!p->Pay(cost, 153, 0)) return 0;
        Stat(20, cost);
        return 1;
    }
    if (type == buysell_money_type_normal) {
        // Bound money first, the rest in ordinary money: what the check counted.
        u32 paidMoney = 0, paidBind = 0;
        // UnionPay hands back how the cost was split, and the two parts are counted separately
        // below.
        if (!p->UnionPay(cost, 140, 0, 153, 0, &paidMoney, &paidBind)) return 0;
        Stat(21, paidBind);
        Stat(20, paidMoney);
        return 1;
    }
    return 1;
}

u32 SPlayerCompound::ChkFatigue(i32 amount) const {
    SPlayer* p = Valid(m_owner);
    return p && p->GetFatigue().GetTotal() >= amount ? 1 : 0;
}

u32 SPlayerCompound::CostFatigue(i32 amount) {
    SPlayer* p = Valid(m_owner);
    return p ? p->GetFatigue().Cost(amount, 128, 0, 0) : 0;
}

u32 SPlayerCompound::ChkBindItem(const u32* ids, i32 n, i32 wantBound) const {
    SPlayer* p = Valid(m_owner);
    if (!p) return 0;
    for (i32 i = 0; i < n; ++i) {
        const SItem* it = ids[i] ? p->GetItemList().SearchID(ids[i]) : nullptr;
        // Both sides are reduced to true or false first, so any nonzero wantBound matches a bound
        // item. Zero ids and ids of items not held are skipped and match neither way.
        if (it && (it->IsBind() != 0) == (wantBound != 0)) return 1;
    }
    return 0;
}

void SPlayerCompound::NotifyOpenShop(u32 shopKind) {
    SPlayer* p = Valid(m_owner);
    if (!p || (shopKind != 1 && shopKind != 2 && shopKind != 6)) return;
    // This is the window state that ReqCancel tests before it cancels anything.
    p->GetSvrUIState().Open(SPSUI_COMPOUND);
    m_shop = shopKind;
}

void SPlayerCompound::OpenShop(u32 shopId) {
    if (!Valid(m_owner)) return;
    m_shop = shopId;
    SendCallU(m_owner, "OpenCompound", shopId);
}

void SPlayerCompound::ReqCancel() {
    SPlayer* p = Valid(m_owner);
    // A cancel, not a move: a move near the start of the action would be ignored.
    if (p && p->GetSvrUIState().IsCurUI(SPSUI_COMPOUND)) p->GetActionDelayer().OnEvent(SDAE_CANCEL);
}

SItem* SPlayerCompound::GetSrcItem() const { return m_src >= 0 ? SGetItemByIndex(m_src) : nullptr; }

SCreature* SPlayerCompound::GetSelCreature() const {
    SPlayer* p = Valid(m_owner);
    // The pet is looked up by id on each call, so a pet no longer in the list gives null and not a
    // stale pointer.
    return p && m_pet != 0 ? p->GetCreatureList().SearchID(m_pet) : nullptr;
}

i32 SPlayerCompound::HaveExistItem(i32 g, i32 d, i32 p, i32 l, i32 f5, i32 f6, i32 f7, i32 f8, i32 f9) const {
    SPlayer* pl = Valid(m_owner);
    if (!pl) return -1;
    const SCompoundItemDesc desc{g, d, p, l, f5, f6, f7, f8, f9};
    // Slots are tried in ascending order and empty or no longer held ids are passed over: if slots
    // 2 and 5 both fit, the answer is 2. The ids are set only while ReqCompound runs, so outside
    // it the answer is -1.
    for (i32 j = 0; j < kSrcNum; ++j) {
        const SItem* it = m_srcIds[j] ? pl->GetItemList().SearchID(m_srcIds[j]) : nullptr;
        if (it && SItemCompoundRuleHelper::MatchDesc(it->GetPoolIndex(), desc, 1)) return j;
    }
    return -1;
}

SItem* SPlayerCompound::GetExistItem(i32 g, i32 d, i32 p, i32 l, i32 f5, i32 f6, i32 f7, i32 f8, i32 f9) const {
    // A search without a match passes -1 on, which the slot overload turns into null.
    return GetExistItem(HaveExistItem(g, d, p, l, f5, f6, f7, f8, f9));
}

SItem* SPlayerCompound::GetExistItem(i32 slot) const {
    SPlayer* p = Valid(m_owner);
    if (!p || slot < 0 || slot >= kSrcNum || m_srcIds[slot] == 0) return nullptr;
    return p->GetItemList().SearchID(m_srcIds[slot]);
}

void SPlayerCompound::SendCompoundResult(u32 code) const {
    if (Valid(m_owner)) SendCallU(m_owner, "CompoundResult", code);
}

void SPlayerCompound::ReqBindItem(u32 id1, u32 id2, u32 id3, u32 id4, u32 id5, u32 id6, u32 id7, u32 id8) {
    SPlayer* p = Valid(m_owner);
    if (!p) return;
    for (u32 id : {id1, id2, id3, id4, id5, id6, id7, id8}) {
        SItem* it = id ? p->GetItemList().SearchID(id) : nullptr;
        // Items already bound are left alone, so no needless attribute change is synchronised. The
        // client gets code 0 even when none of the ids named a held item.
        if (it && !it->IsBind()) it->ChgAutoSyncAttr(SISA_BIND, 1);
    }
    SendCompoundResult(0);
}

// Works in a fixed order: price the row, check money, fatigue and rule, publish the sources, run
// the rule, charge on success, clear the context, answer.
void SPlayerCompound::ReqCompound(u32 ruleIdx, u32 mainItemId, u32 id1, u32 id2, u32 id3, u32 id4, u32 id5,
                                  u32 id6, u32 id7, u32 p1, u32 p2) {
    SPlayer* p = Valid(m_owner);
    if (!p) return;
    const i32 row = static_cast<i32>(ruleIdx);
    const u32 chosen[8] = {mainItemId, id1, id2, id3, id4, id5, id6, id7};
    // Taken over all eight items before the rule runs, because the rule may use them up; the money
    // type then stays the same for the check and the charge.
    const u32 hasBound = ChkBindItem(chosen, 8, 1);
    const i32 cost = GetCost(row);
    const i32 type = GetMoneyType(row, hasBound);
    if (!ChkMoney(type, cost)) return;
    const i32 fatigue = GetCostFatigue(row);
    if (!ChkFatigue(fatigue)) return;
    const SCompoundShopCfgMgr* m = Shops();
    const u32 rule = m ? m->GetShopRuleByIdx(m_shop, row) : 0;
    if (rule == 0) return;
    // Slot j takes chosen[j + 1], so id1 lands in slot 0 and id7 in slot 6, and the main item
    // stays out of the slots.
    for (i32 j = 0; j < kSrcNum; ++j) m_srcIds[j] = chosen[j + 1];
    // Drops the scratch values of an earlier compound before the rule's scripts can read them.
    Reset();
    SItemCompoundRuleHelper helper;
    const i32 code = helper.ExcRule(rule, m_owner, mainItemId, m_srcIds, p1, p2);
    if (code == compound_error_no) {
        if (!CostMoney(type, cost)) {
            char line[160];
            std::snprintf(line, sizeof line, "Compound charge failed: role %u rule %u cost %d type %d",
                          p->GetPlayerId(), rule, cost, type);
            if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 5);
        }
        CostFatigue(fatigue);
    }
    Reset();
    // Without this, HaveExistItem would go on finding the items of a finished compound.
    for (u32& id : m_srcIds) id = 0;
    SendCompoundResult(static_cast<u32>(code));
}

// Checks the totals for all runs before the helper starts and charges them once after it succeeds;
// the helper's code goes to the client either way.
void SPlayerCompound::ReqCompoundExceptSrc(i32 ruleIdx, i32 count) {
    SPlayer* p = Valid(m_owner);
    if (!p) return;
    const i64 cost = Times(GetCost(ruleIdx), count);
    // No chosen items exist here, so the bound flag is 0 and a row with cost rule 2 is paid in
    // ordinary money.
    const i32 type = GetMoneyType(ruleIdx, 0);
    if (cost < 0 || !ChkMoney(type, static_cast<i32>(cost))) return;
    const i64 fatigue = Times(GetCostFatigue(ruleIdx), count);
    if (fatigue < 0 || !ChkFatigue(static_cast<i32>(fatigue))) return;
    const SCompoundShopCfgMgr* m = Shops();
    SItemCompoundRuleHelper helper;
    const i32 code = helper.ExcRuleExceptSrc(m_owner, m ? m->GetShopRuleByIdx(m_shop, ruleIdx) : 0, count);
    if (code == compound_error_no) {
        CostMoney(type, static_cast<i32>(cost));
        CostFatigue(static_cast<i32>(fatigue));
    }
    SendCompoundResult(static_cast<u32>(code));
}

// Changes nothing and reports the first obstacle met, so the order of the tests decides the code:
// money, fatigue, rule, skill, shop row, then materials. A player short of both money and
// materials is told about the money.
i32 SPlayerCompound::ChkRuleExceptSrc(i32 ruleIdx, i32 count) const {
    SPlayer* p = Valid(m_owner);
    if (count < 1 || !p) return compound_error_failed;
    const i64 cost = Times(GetCost(ruleIdx), count);
    if (cost < 0 || !ChkMoney(GetMoneyType(ruleIdx, 0), static_cast<i32>(cost))) return compound_error_noenough_money;
    const i64 fatigue = Times(GetCostFatigue(ruleIdx), count);
    if (fatigue < 0 || !ChkFatigue(static_cast<i32>(fatigue))) return compound_error_noenough_fatigue;
    const SCompoundShopCfgMgr* m = Shops();
    const SItemCompoundRuleQueryer q(m ? m->GetShopRuleByIdx(m_shop, ruleIdx) : 0);
    if (!q.IsValid() || q.Int(SICR_TYPE) == -1) return compound_error_no_rule;
    const i32 skill = q.Int(SICR_BINDLIFESKILL_ID);
    // A skill id of 0 or below means the rule needs no skill.
    if (skill > 0) {
        SNpc* avatar = p->GetNpc();
        const SSkill* s = avatar ? avatar->GetSkillList()->FindSkill(static_cast<u32>(skill)) : nullptr;
        if (!s || s->GetLevel() < q.Int(SICR_BINDLIFESKILL_LV)) return compound_error_no_rule;
    }
    // The id is tested against 1..100 before the cast and the lookup, so a closed shop (0) gives a
    // null shop.
    const SCompoundShopCfg* shop = m && m_shop >= 1 && m_shop <= 100 ? m->GetShop(static_cast<i32>(m_shop)) : nullptr;
    if (!shop || ruleIdx < 0 || ruleIdx >= shop->GetRowNum()) return compound_error_no_rule;
    const i32 n = q.GetMaterialFilterNum();
    if (n < 1) return compound_error_no_rule;
    u32 asked = 0;
    for (i32 i = 0; i < n; ++i) {
        const SCompoundItemDesc* d = q.GetMaterialFilter(i);
        // Filters without a positive count ask for nothing. If that is true of all of them, asked
        // stays 0 and the rule is reported as missing, not as free of charge.
        if (!d || d->count < 1) continue;
        asked = 1;
        // Multiplied in 64 bits: 3 pieces per run and 20 runs want 60, so 59 unlocked pieces are
        // too few.
        const i64 want = static_cast<i64>(d->count) * count;
        if (p->GetItemList().CountUnlockedItemInBox(d->genre, d->detail, d->particular, d->level) < want)
            return compound_error_less_mat_item;
    }
    return asked ? compound_error_no : compound_error_no_rule;
}
