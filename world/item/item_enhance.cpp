// The item's upgrade levels, inheritance, inlay slots, stones and their arrangement, and the batch queries.
#include <cstdio>

#include "core/center_shrdata.h"
#include "core/server_core.h"
#include "world/item/item.h"
#include "world/item/item_cfgs.h"
#include "world/item/item_modules.h"
#include "world/item/itemlist.h"
#include "world/npc/npc.h"

namespace {

// Callers still have to check each callback in the returned table for null before using it.
const SItemOwnerOps& Ops() { return SGetItemOwnerOpsInstalled(); }

i32 CfgInt(i32 section, i32 key) {
    const SItemCfg* c = SGetItemCfg();
    return c ? c->Int(section, key) : 0;
}

// A negative owner or a missing itemList callback gives null, so callers need only one null check
// to cover both.
SPlayerItemList* ListOf(i32 owner) { return owner >= 0 && Ops().itemList ? Ops().itemList(owner) : nullptr; }

// Wrapping 32-bit product, as the game tables expect of their cost formulas.
i32 Mul(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(b)); }

// Takes what an enabled item gives its wearer off for the lifetime of the guard and puts it back after.
class SEnableGuard {
public:
    // The state is read before anything is switched off, so an item that was disabled on entry
    // stays untouched at both ends of the guard.
    explicit SEnableGuard(SItem& item) : m_item(item), m_was(item.IsEnabled()) {
        if (m_was) m_item.Enable(0);
    }
    ~SEnableGuard() {
        if (m_was) m_item.Enable(1);
    }
    // A copied guard would run the destructor twice and apply the item's effects to the wearer a
    // second time.
    SEnableGuard(const SEnableGuard&) = delete;
    SEnableGuard& operator=(const SEnableGuard&) = delete;

private:
    SItem& m_item;
    u32 m_was;
};

}  // namespace

// ---- upgrade levels ----

void SItem::SetTotalUpgradeLvAttrP(i32 p) {
    // The effects come off under the old total and go back on under the new one. Writing the field
    // while the item is enabled would make the later removal use a different value than the one
    // applied.
    SEnableGuard off(*this);
    m_attrs[SISA_TOTAL_UPGRADE_P] = p;
}

// Rolls the value of one upgrade level inside the range the rule table gives it. Levels outside
// 1..24 change nothing.
void SItem::UpgradeLvAttrP(i32 lv) {
    if (lv < 1 || lv > 24) return;
    // The item is raised to the level when it stands below it, and never lowered.
    if (GetUpgrade() < lv) ChgUpgrade(lv);
    const SItemUpgradeRuleCfg* rule = SGetItemUpgradeRuleCfg();
    const i32 min = rule ? rule->GetMinUpgradeVal(lv) : 0, max = rule ? rule->GetMaxUpgradeVal(lv) : 0;
    // Shared data entries 19..42 shift the lower end for levels 1..24. With min 10, max 20 and a
    // shared value of 4 the roll starts at 14, and span is 7, counting 14 to 20 with both ends. A
    // sum above max is pulled back to max, which leaves a span of 1.
    i32 lo = static_cast<i32>(static_cast<u32>(SGetGlobalTaskShrData(static_cast<u32>(lv + 18))) + static_cast<u32>(min));
    if (lo < 0) lo = 0;
    if (lo > max) lo = max;
    const i32 span = max + 1 - lo;
    ChgUpgradeLvAttrP(lv, lo + (span > 0 ? static_cast<i32>(SLogicRand(span)) : 0));
}

// Adds up the highest possible roll of each level reached: at upgrade 3 that is levels 1, 2 and 3.
// Without the rule table the sum is 0.
i32 SItem::GetMaxTotalUpgradeLvAttrP() const {
    const SItemUpgradeRuleCfg* rule = SGetItemUpgradeRuleCfg();
    i32 s = 0;
    for (i32 lv = 1; rule && lv <= GetUpgrade() && lv <= 24; ++lv) s += rule->GetMaxUpgradeVal(lv);
    return s;
}

// Climbs from level 1 and stops before the first level that the template's level requirement does
// not reach or that has no entry (-1). With a requirement of 50 and needs of 10, 30 and 60, level
// 3 stops the climb and the result is 2.
i32 SItem::GetMaxUpgradeLv() const {
    const SItemUpgradeRuleCfg* rule = SGetItemUpgradeRuleCfg();
    const i32 req = m_tmpl.IsValid() ? T(SITC_LVREQ) : 0;
    for (i32 lv = 1; lv <= 24; ++lv) {
        const i32 need = rule ? rule->GetNeedLv(lv) : -1;
        if (need == -1 || req <= need) return lv - 1;
    }
    return 24;
}

u32 SItem::ChkUpgradeNeelLv() const {
    const SItemUpgradeRuleCfg* rule = SGetItemUpgradeRuleCfg();
    const i32 u = GetUpgrade();
    // Level 24 is the last, so from there no next level is looked up in the table.
    if (u > 23) return 0;
    const i32 need = rule ? rule->GetNeedLv(u + 1) : -1;
    return (m_tmpl.IsValid() ? T(SITC_LVREQ) : 0) >= need ? 1 : 0;
}

// Grows by one for each full r levels: with r = 5 and upgrade 12 it is (5 + 12) / 5 = 3. The floor
// of 1 on r prevents a division by zero.
i32 SItem::GetUpgradeLvNeed() const {
    i32 r = CfgInt(SICS_COMMON, SICK_UPGRADE_LV_RATE);
    if (r < 1) r = 1;
    return (r + GetUpgrade()) / r;
}

// Prices the step to the next level, not the current one. The result is 0 when a table is missing
// or the weight table does not know the next level.
i32 SItem::GetUpgradeCost() const {
    const SItemUpgradeLvWeightCfg* w = SGetItemUpgradeLvWeightCfg();
    const SItemUpgradeCostBaseCfg* base = SGetItemUpgradeCostBaseCfg();
    const i32 next = GetUpgrade() + 1;
    if (!w || !base || !w->IsValidLv(next)) return 0;
    return Mul(base->GetBaseCost(GetDetailType(), m_color), w->GetLvWeight(next));
}

// Values going down n levels, starting with the current one. At upgrade 5 with n = 2, weights 30
// and 20, base cost 10 and a percentage of 50, level 5 gives 150 and level 4 gives 100, so 250 in
// total.
i32 SItem::GetDegradeGain(i32 n) const {
    const SItemUpgradeLvWeightCfg* w = SGetItemUpgradeLvWeightCfg();
    const SItemUpgradeCostBaseCfg* base = SGetItemUpgradeCostBaseCfg();
    if (n < 1 || !w || !base) return 0;
    const i32 cost = base->GetBaseCost(GetDetailType(), m_color), p = CfgInt(SICS_COMMON, SICK_DEGRADE_P);
    u32 sum = 0;
    // An n larger than the remaining levels is harmless, because the walk ends at the first level
    // the weight table rejects. The division by 100 truncates for each level, not once on the sum.
    for (i32 k = 0; k < n && w->IsValidLv(GetUpgrade() - k); ++k)
        sum += static_cast<u32>(Mul(Mul(w->GetLvWeight(GetUpgrade() - k), cost), p) / 100);
    return static_cast<i32>(sum);
}

// Moves the upgrade levels and their rolled values to another piece of equipment that has no
// upgrade yet. From level 10 with a loss of 2 the target would get 8; if it can only reach 6,
// levels 1..6 are copied and the rest is lost. The source always ends at 0 after a success.
i32 SItem::Inherit(i32 targetIndex) {
    SItem* target = SGetItemByIndex(targetIndex);
    if (!target || target == this || GetGenre() != item_equip || target->GetGenre() != item_equip)
        return compound_error_failed;
    const i32 u = GetUpgrade();
    if (u < CfgInt(SICS_COMMON, SICK_INHERIT_MIN_UPLV) || target->GetUpgrade() > 0) return compound_error_failed;
    const SItemUpgradeRuleCfg* rule = SGetItemUpgradeRuleCfg();
    i32 k = u - (rule ? rule->GetInheritLossLv(u) : -1);
    if (k < 0) return compound_error_less_inherit_upgrade;
    const i32 reach = target->GetMaxUpgradeLv();
    if (k > reach) k = reach;
    // The values must be copied before the loop below zeroes them on the source.
    for (i32 lv = 1; lv <= k; ++lv) target->ChgUpgradeLvAttrP(lv, GetUpgradeLvAttrP(lv));
    target->ChgUpgrade(k);
    // The saved u is used as the bound, so each level the source had is cleared before its upgrade
    // is reset.
    for (i32 lv = 1; lv <= u && lv <= 24; ++lv) ChgUpgradeLvAttrP(lv, 0);
    ChgUpgrade(0);
    RefreshTotalUpgradeAttrP();
    return compound_error_no;
}

// ---- slots ----

i32 SItem::ChkCreateSlot() const {
    if (!IsValEquip()) return item_op_errortype_crtslot_cannotcrt;
    if (m_slots.GetCount() >= GetMaxCreateSlot()) return item_op_errortype_crtslot_slotlmt;
    return item_op_errortype_noerror;
}

// A count of 0 succeeds without a change. An item whose owner has no list still gets its slot;
// only the dirty mark is skipped.
i32 SItem::CreateSlot(i32 count) {
    if (GetMaxCreateSlot() > m_slots.GetCount() && count >= 1) {
        m_slots.CreateSlot();
        if (SPlayerItemList* list = ListOf(ValidOwner())) list->SetDirtyFlag(3);
        SyncItemInlay(m_owner);
        return compound_error_no;
    }
    return count == 0 ? compound_error_no : compound_error_max_slot_num;
}

i32 SItem::ChkInlay(i32 slot) const {
    if (!IsValEquip()) return item_op_errortype_inlay_cannotinlay;
    // -1 asks for the first idle slot, and the checks below then run on the slot that was found.
    if (slot == -1) {
        slot = m_slots.GetIdleSlotIdx();
        if (slot == -1) return item_op_errortype_inlay_nohaveidleslot;
    }
    if (slot < 0 || slot >= m_slots.GetCount()) return item_op_errortype_gemcommon_noslot;
    if (!m_slots.IsEmpty(slot)) return item_op_errortype_inlay_havegemstone;
    return item_op_errortype_noerror;
}

i32 SItem::ChkDistilInlay(i32 slot) const {
    if (!IsValEquip()) return item_op_errortype_disinlay_cannotdisinlay;
    if (slot < 0 || slot >= m_slots.GetCount()) return item_op_errortype_gemcommon_noslot;
    if (m_slots.IsEmpty(slot)) return item_op_errortype_disinlay_nogemstone;
    return item_op_errortype_noerror;
}

// Puts a copy of one unit of the stone into a slot and takes that unit from the owner's list. All
// refusals come before the first change to the owner's goods, and the arrangement is worked out
// again once the stone is in place.
i32 SItem::Inlay(i32 stoneIndex, i32 slot) {
    SItem* stone = SGetItemByIndex(stoneIndex);
    if (!stone) return compound_error_failed;
    if (m_slots.GetCount() == 0) return compound_error_no_slot;
    if (slot == -1) {
        slot = m_slots.GetIdleSlotIdx();
        if (slot == -1) return compound_error_noenough_slot;
    }
    // An explicit slot that cannot take a stone takes nothing from the owner.
    if (slot < 0 || slot >= m_slots.GetCount() || GetInlayStoneByIdx(slot)) return compound_error_failed;
    if (stone->GetParticular() != 1) return compound_error_failed;
    for (i32 i = 0; i < m_slots.GetCount(); ++i) {
        const SItem* set = GetInlayStoneByIdx(i);
        // Stones count as the same type when their levels are equal, so a level 3 stone keeps a
        // second level 3 stone out of the other slots too.
        if (set && set->GetLevel() == stone->GetLevel()) return compound_error_same_stone_type;
    }
    const i32 owner = ValidOwner();
    SPlayerItemList* list = ListOf(owner);
    if (!list) return compound_error_failed;

    // The copy is made before the unit is taken, so a failed copy costs the owner nothing.
    const i32 copyIndex = SItemMgr::CreateItem(stone->GetTemplateId(), 1, 0);
    SItem* copy = SGetItemByIndex(copyIndex);
    if (!copy) {
        char line[256];
        std::snprintf(line, sizeof line, "%s inly stone failed  stoneitem(%d)\n",
                      Ops().name ? Ops().name(owner) : "", stoneIndex);
        if (ILogicLoger* log = SGetLoger()) log->SysDbgLog(line, 0, 13);
        return compound_error_failed;
    }
    // The copy is bound whatever the original was, while colour, expiry, batch results and base
    // roll are carried over so that the stone in the slot keeps the rolled values.
    copy->SetAttr(SISA_BIND, 1);
    copy->SetColor(stone->GetColor());
    copy->SetAttr(SISA_EXPIRY, stone->GetAttr(SISA_EXPIRY));
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i) {
        copy->SetBatchRandomResultId(i, stone->GetBatchRandomResultId(i));
        copy->SetBatchRandomResultP(i, stone->GetBatchRandomResultP(i));
    }
    copy->RefreshBatchAttrs();
    copy->ChgBaseRandP(stone->GetBaseRandP());
    // Everything needed from the stone has been read by now, and nothing below touches it again.
    // If the unit cannot be taken, the copy is destroyed, as no slot refers to it yet.
    if (!list->RemoveCount(stone->GetID(), 1, 2, 184, 0)) {
        SItemMgr::DestoryItem(copyIndex);
        return compound_error_failed;
    }
    {
        // The slot is filled while the effects are off, so switching them back on at the end of
        // this block takes the new stone into account.
        SEnableGuard off(*this);
        m_slots.SetInlay(slot, copyIndex);
    }
    RefreshInlayArrange();
    list->OnEquipChanged();
    list->SetDirtyFlag(3);
    SyncItemInlay(owner);
    RefreshLevelRequirement();
    return compound_error_no;
}

// Moves the inlaid item itself back to the owner's list, so no copy is made here.
i32 SItem::DistilInlay(i32 slot) {
    if (m_slots.GetCount() == 0) return compound_error_no_slot;
    if (slot < 0 || slot >= m_slots.GetCount() || m_slots.IsEmpty(slot)) return compound_error_no_stone;
    const i32 stoneIndex = m_slots.GetInlay(slot);
    SPlayerItemList* list = ListOf(ValidOwner());
    if (!SGetItemByIndex(stoneIndex) || !list) return compound_error_failed;
    {
        // The wearer loses the stone's attributes while it still sits in the slot.
        SEnableGuard off(*this);
        // The stone is added to the list before the slot is emptied. When there is no room, the
        // slot is unchanged and the guard restores the wearer's effects on return.
        if (!list->Add(stoneIndex, 9, nullptr)) return compound_error_noenough_boxspace;
        m_slots.DistilInlay(slot);
    }
    RefreshInlayArrange();
    list->OnEquipChanged();
    list->SetDirtyFlag(3);
    SyncItemInlay(m_owner);
    RefreshLevelRequirement();
    return compound_error_no;
}

// Finds the first effect rule that the inlaid stones fulfil and stores its status. The old
// arrangement is cleared first, so each early return leaves the item without one. Run it after
// every slot change.
void SItem::RefreshInlayArrange() {
    for (i32& a : m_arrange) a = 0;
    const u32 t = m_tmpl.IsValid() ? static_cast<u32>(T(SITC_INLAY_EFFECT_TABLE)) : 0;
    const SItemInlayEffectTabMgr* lists = SGetItemInlayEffectMgr();
    const i32 n = lists ? lists->GetInlayEffectNum(t) : 0;
    if (m_slots.GetCount() == 0 || m_slots.CalcUsdSlotCount() == 0 || n == 0) return;
    // Starts at 5 because a rule has five status columns, which keeps lowest - 1 within 0..4 once
    // values below 1 are turned away.
    i32 lowest = 5;
    for (i32 e = 0; e < n; ++e) {
        const SItemInlayEffectArrangeQueryer q(lists->GetInlayEffectIDByIdx(t, e));
        const i32 f = q.GetStoneFilterNum();
        // A rule without filters would otherwise count as fully matched by default.
        if (f == 0) continue;
        bool matched[6] = {};
        bool strayStone = false;
        for (i32 i = 0; i < m_slots.GetCount(); ++i) {
            const SItem* stone = GetInlayStoneByIdx(i);
            if (!stone) continue;
            bool used = false;
            if (stone->GetUserDefinedVal() < lowest) lowest = stone->GetUserDefinedVal();
            for (i32 j = 0; j < f && j < 6; ++j) {
                if (matched[j]) continue;
                if (SItemCompoundRuleHelper::MatchDesc(stone->GetPoolIndex(), *q.GetStoneFilter(j), 1))
                    matched[j] = used = true;
            }
            if (!used) strayStone = true;
        }
        if (lowest < 1) return;
        bool all = true;
        for (i32 j = 0; j < f && j < 6; ++j) all = all && matched[j];
        // Each filter needs a stone and each stone needs a filter. For filters A and B, stones A
        // and B fit; A alone leaves B open, and A, B and C leave C as a stray.
        if (!all || strayStone) continue;
        // The weakest stone picks the status: a lowest value of 3 reads column 2. A column without
        // a positive status falls back to column 0.
        i32 status = q.GetInlayStatusID(lowest - 1);
        if (status < 1) status = q.GetInlayStatusID(0);
        m_arrange[0] = status;
        const i32 owner = ValidOwner();
        SNpc* avatar = owner >= 0 && Ops().avatar ? Ops().avatar(owner) : nullptr;
        const i32 buff = owner >= 0 && Ops().cfg ? Ops().cfg(SILC_GAIN_INLY_EF_BUFFID) : 0;
        if (avatar && buff > 0) avatar->AddStatusTo(avatar, static_cast<u32>(buff), 0, -2);
        // Later rules are not looked at, so the order of rows in the effect list decides between
        // rules that would both fit.
        return;
    }
}

// ---- batch queries ----

i32 SItem::GetRandomBatchAttrType(i32 i, i32 j) const {
    if (i < 0 || i >= SITEM_BATCH_NUM || j < 0 || j >= SITEM_RANDOM_ATTR_NUM || m_batch[i].id == 0) return -1;
    const SItemRandomBatchSet* t = SGetItemRandomBatch(m_tmplId);
    return t ? static_cast<i32>(t->GetInt(static_cast<i32>(m_batch[i].id) - 1, SIRB_ATTR_TYPE_0 + 2 * j)) : -1;
}

// The table's -1 is turned into 0, so callers have a single value for no status.
i32 SItem::GetRandomBatchStatus(i32 i) const {
    if (i < 0 || i >= SITEM_BATCH_NUM || m_batch[i].id == 0) return 0;
    const SItemRandomBatchSet* t = SGetItemRandomBatch(m_tmplId);
    const i32 st = t ? static_cast<i32>(t->GetInt(static_cast<i32>(m_batch[i].id) - 1, SIRB_STATUS_0)) : 0;
    return st == -1 ? 0 : st;
}

i32 SItem::GetRandomAttrValByType(i32 type) const {
    const SItemRandomBatchSet* t = SGetItemRandomBatch(m_tmplId);
    if (!t) return 0;
    u32 s = 0;
    // Empty batches are skipped explicitly because their type reads as -1 and would match a query
    // for -1. Several entries of one type add up.
    for (i32 i = 0; i < SITEM_BATCH_NUM; ++i)
        for (i32 j = 0; j < SITEM_RANDOM_ATTR_NUM; ++j)
            if (m_batch[i].id != 0 && GetRandomBatchAttrType(i, j) == type) s += static_cast<u32>(m_batchVal[i][j]);
    return static_cast<i32>(s);
}

// Gives 0 only for a batch that has an id and a chance of at least 1000. An id with 1000 gives 0;
// the same id with 999, an id of 0 or an index out of range gives 1.
u32 SItem::IsRandomBatchAttr(i32 i) const {
    if (i < 0 || i >= SITEM_BATCH_NUM) return 1;
    return T(SITC_BATCH_RAND_ID_0 + 2 * i) != 0 && T(SITC_BATCH_RAND_ID_0 + 2 * i + 1) >= 1000 ? 0 : 1;
}
