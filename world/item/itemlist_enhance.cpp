// The item list's equipment work: upgrading with stones and degrading, the upgrade cool-down and rate, slots,
// inlay and distil, unbinding, inheriting, resetting attributes and the stone-feed counter. Each operation
// checks, then takes money and materials as one: when the second take fails the first is given back.
#include <ctime>
#include <initializer_list>

#include "core/center_shrdata.h"
#include "core/client_call.h"
#include "core/server_core.h"
#include "core/server_interface_imp.h"
#include "core/world_communication.h"
#include "script/script_helper.h"
#include "world/combat/npcstatuslist.h"
#include "world/item/item_cfgs.h"
#include "world/item/itemcfg.h"
#include "world/item/itemlist.h"
#include "world/npc/npc.h"
#include "world/player/player_cfg.h"
#include "world/statistic/world_statistic.h"

namespace {

// The money reason of item operations (CostItemOpMoney pays under it), the bound money of a degrade, and the
// game event of a stone upgrade.
constexpr i32 kReasonItemOp = 153, kReasonDegrade = 72;
constexpr i32 kEventStoneUpgrade = 237;

const SItemOwnerOps& Ops() { return SGetItemOwnerOpsInstalled(); }

// Reads 0 when the item table is not there.
i32 Cfg(i32 section, i32 key) {
    const SItemCfg* c = SGetItemCfg();
    return c ? c->Int(section, key) : 0;
}

u32 Now() { return static_cast<u32>(SUnixTimeStamp()); }

// Wrapping 32-bit arithmetic of the cost formulas.
i32 Mul(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(b)); }
i32 Plus(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b)); }

i32 LvReq(const SItem& it) { return it.GetTemplate().IsValid() ? it.GetTemplate().Int(SITC_LVREQ) : 0; }

// Holds either a signed or an unsigned 32-bit value without loss; isSigned picks the Val overload
// in SendCall. I() and U() exist so that a braced list can mix the two.
struct SCallArg {
    i64 v;
    bool isSigned;
};
SCallArg I(i64 v) { return {v, true}; }
SCallArg U(i64 v) { return {v, false}; }

// A named client call with 32-bit values.
void SendCall(i32 owner, const char* name, std::initializer_list<SCallArg> args) {
    if (owner < 0) return;
    SClientCall call(name);
    // Values are added in list order, so the order at the call site is the order of the client
    // call's arguments.
    for (const SCallArg& a : args) {
        if (a.isSigned) call.Val(static_cast<i32>(a.v));
        else call.Val(static_cast<u32>(a.v));
    }
    call.SendToIndex(owner);
}

// A status of 0 or less means none is configured, so callers can pass a -1 default straight
// through.
void AddAvatarStatus(SNpc* avatar, i32 status) {
    if (avatar && status > 0) avatar->GetStatusList()->AddStatus(avatar->GetIndex(), static_cast<u32>(status));
}

}  // namespace

SNpc* SPlayerItemList::Avatar() const { return PlayerValid() && Ops().avatar ? Ops().avatar(m_owner) : nullptr; }

// Locked stacks are left out, so the result is what an operation may spend and not what the player
// owns. The sum is capped at the largest i32.
i32 SPlayerItemList::CountUnlockedInBox(i32 g, i32 d, i32 p, i32 l) const {
    i64 n = 0;
    const SInventory& r = m_rooms[SIR_ITEMBOX];
    for (i32 c = 0; c < r.GetCapacity(); ++c)
        if (const SItem* x = SGetItemByIndex(r.CellAt(c)))
            if (x->IsSameParitcularItem(g, d, p) && x->GetLevel() == l && !x->IsLocked()) n += x->GetItemCount();
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(n);
}

// Gives null both for an unknown id and for an item that is not equipment, so callers need one
// test.
SItem* SPlayerItemList::HeldEquip(u32 itemId) const {
    SItem* it = SearchID(itemId);
    return it && it->GetGenre() == item_equip ? it : nullptr;
}

// Returns 1 only when both the payment and the take went through. With a cost of 100 and a failing
// take, 100 is paid and then earned back. take should therefore change nothing when it reports
// failure, since just the money is undone here. A cost of 0 or less skips the payment.
u32 SPlayerItemList::PayThenTake(i32 cost, const std::function<u32()>& take) {
    if (cost > 0 && !CostItemOpMoney(cost)) return 0;
    if (take()) return 1;
    // The materials could not be taken: the money goes back, on the money log like its payment.
    if (cost > 0) OwnerEarn(cost, kReasonItemOp, 0, 0);
    return 0;
}

// With an owner and the earn hook installed the money goes through the hook along with its reason;
// otherwise it goes straight into the list's own purse, where reason and filter play no part.
u32 SPlayerItemList::OwnerEarn(i32 n, i32 reason, u32 bound, u32 filtered) {
    if (m_owner >= 0 && Ops().earn) return Ops().earn(m_owner, n, reason, bound, filtered);
    return bound ? BindEarn(n) : Earn(n);
}

// ---- upgrading ----

i32 SPlayerItemList::UpgradeCostOf(const SItem& equip, i32 quality) const {
    // Cost = (quality - 1) * factor * required level + base. With quality 3, factor 10, level 40
    // and base 500 that is 2 * 10 * 40 + 500 = 1300; a stone of quality 1 costs just the base.
    return Plus(Mul(Mul(quality - 1, Cfg(SICS_OPCOST, SIOK_UPGRADE_COST_0)), LvReq(equip)),
                Cfg(SICS_OPCOST, SIOK_UPGRADE_COST_1));
}

i32 SPlayerItemList::GetUpgradeCost(u32 stoneId, u32 equipId) const {
    const SItem* stone = SearchID(stoneId);
    const SItem* equip = HeldEquip(equipId);
    return stone && equip ? UpgradeCostOf(*equip, stone->GetLevel()) : 0;
}

// The configured percentage for one stone times n, held between 0 and 100: at 15 a stone, 4 stones
// give 60 and 8 give 100. The product is made in 64 bits so that a large n cannot overflow.
i32 SPlayerItemList::GetUpgradeProability(i32 n) const {
    const i64 p = static_cast<i64>(Cfg(SICS_COMMON, SICK_UPGRADE_PRO_CFG)) * n;
    return p < 0 ? 0 : p > 100 ? 100 : static_cast<i32>(p);
}

i32 SPlayerItemList::GetUpgradeStoneMaxCnt() const { return Cfg(SICS_COMMON, SICK_UPGRADE_MAX_STONE); }

// Changes nothing and reports the first rule that fails. DoUpgradeExc does not repeat these
// checks, so a new rule belongs here.
i32 SPlayerItemList::ChkUpgradeExc(u32 equipId, i32 g, i32 d, i32 p, i32 l, i32 n) const {
    const SItem* equip = HeldEquip(equipId);
    if (!equip) return item_op_errortype_noequip;
    const SItem* stone = FindIn(SIR_ITEMBOX, g, d, p, l);
    const i32 held = CountUnlockedInBox(g, d, p, l);
    if (!stone || held < 1 || !stone->IsUpgradeStone()) return item_op_errortype_upgrade_nostone;
    if (!equip->CanbeUpgrade()) return item_op_errortype_upgrade_cannotup;
    if (n < 1 || n > held) return item_op_errortype_upgrade_lessstonecnt;
    const i32 q = stone->GetLevel();
    // A stone may be at most one level above the equipment's upgrade: at upgrade 3, stones up to
    // level 4 pass and level 5 is refused, as is a stone above the equipment's own maximum.
    if (q > equip->GetUpgrade() + 1 || q > equip->GetMaxUpgradeLv()) return item_op_errortype_upgrade_lvnoaccord;
    const SItemUpgradeRuleCfg* rule = SGetItemUpgradeRuleCfg();
    // Without the rule table least is -1 and the next test returns, which is what makes the use of
    // rule after it valid.
    const i32 least = rule ? rule->GetMinStoneCnt(q) : -1;
    if (least < 1 || n < least) return item_op_errortype_upgrade_lessstonecnt;
    if (equip->GetUpgradeLvAttrP(q) >= rule->GetMaxUpgradeVal(q)) return item_op_errortype_upgrade_maxuplv;
    if (!ChkItemOpMoney(UpgradeCostOf(*equip, q))) return item_op_errortype_less_money;
    return item_op_errortype_noerror;
}

// The result is 1 for a refused request and 0 for one that was carried out. How the upgrade itself
// ended is not in the result; the client hears of it through SendUpgradeResult.
i32 SPlayerItemList::ReqUpgradeExc(u32 equipId, i32 g, i32 d, i32 p, i32 l, i32 n) {
    if (ChkUpgradeExc(equipId, g, d, p, l, n) != item_op_errortype_noerror) return 1;
    DoUpgradeExc(equipId, g, d, p, l, n);
    return 0;
}

// Returns 0 when nothing was spent and 1 once the stones and money are gone, whether or not the
// roll succeeded. Call it after ChkUpgradeExc.
u32 SPlayerItemList::DoUpgradeExc(u32 equipId, i32 g, i32 d, i32 p, i32 l, i32 n) {
    SNpc* avatar = Avatar();
    SItem* equip = HeldEquip(equipId);
    const SItem* stone = FindIn(SIR_ITEMBOX, g, d, p, l);
    if (!avatar || !equip || !stone) return 0;
    avatar->GetStatusList()->OnCommonEvent(0, 0, 0);
    AddAvatarStatus(avatar, Ops().cfg ? Ops().cfg(SILC_ENHANCE_BUFFID) : -1);
    // The level is copied now because taking the stones may use up the stack that stone points to;
    // from the payment on only q is used.
    const i32 q = stone->GetLevel();
    if (!PayThenTake(UpgradeCostOf(*equip, q), [&] { return RmvInItemBox(g, d, p, l, n, 0); })) return 0;
    // Set before the roll, so a failed attempt binds the equipment too.
    equip->ChgBind(1);
    // The unclamped product is compared with the roll; one above 100 simply always succeeds. On
    // failure the client still gets a result, with success 0.
    if (static_cast<i64>(Cfg(SICS_COMMON, SICK_UPGRADE_PRO_CFG)) * n < static_cast<i64>(SLogicRand(100))) {
        SendUpgradeResult(equipId, 0, 0, 0, q);
        return 1;
    }
    equip->UpgradeLvAttrP(q);
    equip->ChgSpecialFlag(SISF_ALWAYS_LOG, 1);
    const SItemUpgradeRuleCfg* rule = SGetItemUpgradeRuleCfg();
    // Read after UpgradeLvAttrP, so the client and the statistics get the new value.
    const i32 percent = equip->GetUpgradeLvAttrP(q);
    SendUpgradeResult(equipId, 1, percent, rule ? rule->GetMaxUpgradeVal(q) : 0, q);
    MakeLightDirtyFlag(0);
    MakeLightDirtyFlag(3);
    const i32 buff = Cfg(SICS_OPERATE, SIOP_UPGRADE_BUFFID);
    if (buff > 0) {
        // m_opItem names the equipment just while the status is being added. The former value is
        // put back instead of null, so an operation that encloses this one keeps its own item.
        SItem* before = m_opItem;
        m_opItem = equip;
        avatar->GetStatusList()->AddStatus(avatar->GetIndex(), static_cast<u32>(buff), 0, 0, static_cast<u32>(q),
                                           static_cast<u32>(equip->GetUpgrade()));
        m_opItem = before;
    }
    if (Ops().logEvent) Ops().logEvent(m_owner, kEventStoneUpgrade, q, n);
    if (SWorldStatisticMgr* s = SGetWorldStatistic())
        s->EquipEnhanceChg(equip->GetUpgrade(), Ops().level ? Ops().level(m_owner) : 0, percent);
    return 1;
}

// Raises the level by one without a check, a cost or a roll. Besides the equipment id, the
// arguments are ignored.
void SPlayerItemList::DoUpgrade(u32 equipId, u32, u32, u32) {
    SItem* equip = HeldEquip(equipId);
    if (!equip) return;
    equip->ModUpgrade(1);
    SendUpgradeResult(equipId, 1, 0, 0, 0);
    if (SNpc* avatar = Avatar()) {
        avatar->GetStatusList()->OnCommonEvent(0, 0, 0);
        AddAvatarStatus(avatar, Ops().cfg ? Ops().cfg(SILC_ENHANCE_BUFFID) : -1);
    }
}

void SPlayerItemList::SendUpgradeResult(u32 itemId, u32 success, i32 p, i32 max, i32 lv) const {
    if (PlayerValid()) SendCall(m_owner, "UpgResult", {U(itemId), U(success), I(p), I(max), I(lv)});
}

// Trades upgrade levels for bound money. If the levels would bring nothing, the request is refused
// and the equipment stays as it is.
u32 SPlayerItemList::ReqDegrade(u32 equipId, i32 n) {
    SItem* equip = HeldEquip(equipId);
    if (!equip || !equip->CanbeUpgrade() || equip->GetUpgrade() <= 0) return 0;
    // More levels than the item has are cut down: asking for 5 at upgrade 3 removes 3. The gain is
    // worked out before ModUpgrade, while the item still has its old level.
    const i32 k = n < equip->GetUpgrade() ? n : equip->GetUpgrade();
    const i32 gain = equip->GetDegradeGain(k);
    if (gain <= 0) return 0;
    equip->ModUpgrade(-k);
    OwnerEarn(gain, kReasonDegrade, 1, 1);
    if (SWorldStatisticMgr* s = SGetWorldStatistic()) s->ConcurrencyComChg(53, gain);
    return 1;
}

// ---- the upgrade cool-down and rate ----

void SPlayerItemList::CDUpgrade(u32 restart) {
    const u32 once = static_cast<u32>(Cfg(SICS_COMMON, SICK_UPGRADE_CD_TIME));
    if (restart) {
        m_upgradeCdStart = Now();
        m_upgradeCdLength = once;
    } else {
        if (m_upgradeCdStart == 0 || m_upgradeCdLength == 0) m_upgradeCdStart = Now();
        m_upgradeCdLength += once;
    }
    SendUpgradeCD();
}

i32 SPlayerItemList::CDLeftTime() const {
    if (m_upgradeCdStart == 0 || m_upgradeCdLength == 0) return 0;
    // The sum is made in 64 bits so that an elapsed cool-down gives a negative number, reported as
    // 0, and not a wrapped one. Start 1000, length 120 and now 1050 leave 70.
    const i64 left = static_cast<i64>(m_upgradeCdStart) + m_upgradeCdLength - Now();
    return left < 0 ? 0 : left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(left);
}

// Cool-downs may pile up to the configured maximum; a remaining time equal to the maximum still
// allows an upgrade.
u32 SPlayerItemList::IsEnableUpgrade() const {
    return CDLeftTime() <= Cfg(SICS_COMMON, SICK_UPGRADE_CD_MAX_TIME) ? 1 : 0;
}

i32 SPlayerItemList::GetUpgradeCDCost() const {
    const i32 per = Cfg(SICS_COMMON, SICK_UPGRADE_IGNORECDIB_COST);
    // Rounds up, so a part of a unit costs a whole one: 61 seconds left at 60 a unit give (61 +
    // 59) / 60 = 2. The test for per below 1 also keeps the division from meeting a zero.
    return per < 1 ? 0 : static_cast<i32>((static_cast<i64>(CDLeftTime()) + per - 1) / per);
}

i32 SPlayerItemList::GetUpgradeMaxCDTime() const { return Cfg(SICS_COMMON, SICK_UPGRADE_CD_MAX_TIME); }
i32 SPlayerItemList::GetUpgradeOnceTime() const { return Cfg(SICS_COMMON, SICK_UPGRADE_CD_TIME); }

void SPlayerItemList::SendUpgradeCD() const {
    if (!PlayerValid()) return;
    // Unlike CDLeftTime this does not stop at 0: a cool-down that has run out but is not yet
    // cleared is sent as a negative number.
    const i64 left = m_upgradeCdStart == 0 ? 0
                                           : static_cast<i64>(m_upgradeCdLength) -
                                                 (static_cast<i64>(Now()) - static_cast<i64>(m_upgradeCdStart));
    SendCall(m_owner, "UpgCD", {I(left)});
}

// Moves just the start and keeps the length, so an earlier start ends the cool-down sooner by the
// same amount.
void SPlayerItemList::RolbackUpgradeCD(u32 start) {
    m_upgradeCdStart = start;
    SendUpgradeCD();
}

// Brings the list up to the shared upgrade rate and clears a finished cool-down. It compares with
// the values last seen, so repeated calls send nothing until something changes.
void SPlayerItemList::ChkUpgradeRefresh() {
    // The cast turns a negative index into a large one, so the single test below refuses both
    // sides. The five rate keys must stay consecutive from SICK_UPGRADE_RATE_0. A refused index
    // also skips the cool-down part.
    const u32 idx = static_cast<u32>(SGetCenterComShrData(5124));
    if (idx > 4) return;
    const i32 rate = Cfg(SICS_COMMON, SICK_UPGRADE_RATE_0 + static_cast<i32>(idx));
    const u32 value = SGetCenterUComShrData(5125);
    if (rate != m_upgradeRate || value != m_upgradeRateValue) {
        m_upgradeRate = rate;
        m_upgradeRateValue = value;
        if (PlayerValid()) SendCall(m_owner, "UpgSync", {I(rate), U(value)});
    }
    // The subtraction is unsigned and relies on the start not lying in the future, which
    // LoadAllItemData ensures for saved times. Clearing both fields restores the "none running"
    // state that CDUpgrade and CDLeftTime test for.
    if (m_upgradeCdStart != 0 && Now() - m_upgradeCdStart >= m_upgradeCdLength) {
        m_upgradeCdStart = m_upgradeCdLength = 0;
        SendUpgradeCD();
    }
}

// ---- slots, inlay and distil ----

i32 SPlayerItemList::GetInlayCost(u32 equipId) const {
    const SItem* equip = HeldEquip(equipId);
    if (!equip) return 0;
    // Level * factor * the count from CalcUsdSlotCount + base: level 40, factor 5, count 2 and
    // base 100 give 500. With a count of 0 just the base remains.
    return Plus(Mul(Mul(LvReq(*equip), Cfg(SICS_OPCOST, SIOK_INLAY_COST_0)), equip->GetSlots().CalcUsdSlotCount()),
                Cfg(SICS_OPCOST, SIOK_INLAY_COST_1));
}

// Finds the lowest-coloured unlocked chisel that is still good enough, so better ones are kept.
// For equipment of colour 2 and chisels of colour 4, 3 and 3 in cell order, the first 3 is
// returned, since an equal colour does not replace the best so far.
SItem* SPlayerItemList::GetCrtSlotChiselByEquip(u32 equipId) const {
    const SItem* equip = HeldEquip(equipId);
    if (!equip) return nullptr;
    SItem* best = nullptr;
    const SInventory& r = m_rooms[SIR_ITEMBOX];
    for (i32 c = 0; c < r.GetCapacity(); ++c) {
        SItem* x = SGetItemByIndex(r.CellAt(c));
        if (!x || x->GetItemCount() < 1 || !x->IsCreateSlotChisel() || x->IsLocked()) continue;
        if (x->GetColor() >= equip->GetColor() && (!best || x->GetColor() < best->GetColor())) best = x;
    }
    return best;
}

void SPlayerItemList::SendInlayErrorCode(i32 code) const {
    if (PlayerValid()) SendCall(m_owner, "InlayError", {I(code)});
}

i32 SPlayerItemList::DoCreateSlot(u32 equipId, u32 chiselId) {
    SItem* equip = HeldEquip(equipId);
    if (!equip) return item_op_errortype_noequip;
    if (const i32 code = equip->ChkCreateSlot()) return code;
    const SItem* chisel = SearchID(chiselId);
    if (!chisel || !chisel->IsCreateSlotChisel()) return item_op_errortype_crtslot_nochisel;
    // The chisel is spent before the slot is made, so a chisel that cannot be taken yields no
    // slot. From here on nothing can refuse the operation.
    if (!RemoveCount(chiselId, 1, 13, 187, 0)) return item_op_errortype_crtslot_nochisel;
    equip->CreateSlot(1);
    equip->ChgSpecialFlag(SISF_ALWAYS_LOG, 1);
    equip->ChgBind(1);
    return item_op_errortype_noerror;
}

// The checks run first and change nothing; then payment and setting the gem go through
// PayThenTake, so a gem that cannot be set returns the money. A refused payment gives the same
// code as a failed setting.
i32 SPlayerItemList::DoInlay(u32 equipId, u32 gemId, i32 slot) {
    SItem* equip = HeldEquip(equipId);
    if (!equip) return item_op_errortype_noequip;
    if (const i32 code = equip->ChkInlay(slot)) return code;
    const SItem* gem = SearchID(gemId);
    if (!gem || gem->GetParticular() != 1 || gem->GetItemCount() < 1) return item_op_errortype_inlay_nogemstone;
    // One piece may not hold two gems that agree in genre, particular and level. Empty slots give
    // null and are passed over.
    for (i32 i = 0; i < equip->GetSlots().GetCount(); ++i) {
        const SItem* set = equip->GetInlayStoneByIdx(i);
        if (set && set->GetGenre() == gem->GetGenre() && set->GetParticular() == gem->GetParticular() &&
            set->GetLevel() == gem->GetLevel())
            return item_op_errortype_inlay_havesamestone;
    }
    const i32 cost = GetInlayCost(equipId);
    if (!ChkItemOpMoney(cost)) return item_op_errortype_less_money;
    const i32 gemIndex = gem->GetPoolIndex();
    if (!PayThenTake(cost, [&] { return equip->Inlay(gemIndex, slot) == compound_error_no ? 1u : 0u; }))
        return item_op_errortype_inlay_nogemstone;
    equip->ChgBind(1);
    equip->ChgSpecialFlag(SISF_ALWAYS_LOG, 1);
    for (i32 f : {1, 2, 4, 5}) MakeLightDirtyFlag(f);
    AddAvatarStatus(Avatar(), Ops().cfg ? Ops().cfg(SILC_INLY_BUFFID) : -1);
    return item_op_errortype_noerror;
}

// Takes the stone out of a slot at the price of one rune; no money is involved.
i32 SPlayerItemList::DoDistilInlay(u32 equipId, i32 slot, u32 runeId) {
    SItem* equip = HeldEquip(equipId);
    if (!equip) return item_op_errortype_noequip;
    if (const i32 code = equip->ChkDistilInlay(slot)) return code;
    const SItem* rune = SearchID(runeId);
    if (!rune || !rune->IsUninlayRune()) return item_op_errortype_disinlay_nouninlay;
    // This step can fail for lack of bag space, so it comes before the rune is spent: a full bag
    // costs the player nothing.
    const i32 code = equip->DistilInlay(slot);
    if (code == compound_error_noenough_boxspace) return item_op_errortype_disinlay_noenough_bagspace;
    if (code != compound_error_no) return item_op_errortype_disinlay_cannotdisinlay;
    if (!RemoveCount(runeId, 1, 14, 188, 0)) return item_op_errortype_disinlay_nouninlay;
    equip->ChgSpecialFlag(SISF_ALWAYS_LOG, 1);
    for (i32 f : {1, 2, 4, 5}) MakeLightDirtyFlag(f);
    return item_op_errortype_noerror;
}

// The three requests send their code in every case, success included, so the client can always
// close the operation.
void SPlayerItemList::ReqCreateSlot(u32 equipId, u32 chiselId) { SendInlayErrorCode(DoCreateSlot(equipId, chiselId)); }
void SPlayerItemList::ReqInlay(u32 equipId, u32 gemId, i32 slot) { SendInlayErrorCode(DoInlay(equipId, gemId, slot)); }
void SPlayerItemList::ReqDistilInlay(u32 equipId, i32 slot, u32 runeId) {
    SendInlayErrorCode(DoDistilInlay(equipId, slot, runeId));
}

// ---- unbinding ----

i32 SPlayerItemList::GetUnbindCost(u32 itemId) const {
    const SItem* it = SearchID(itemId);
    return it ? Plus(Mul(LvReq(*it), Cfg(SICS_OPCOST, SIOK_UNBIND_0)), Cfg(SICS_OPCOST, SIOK_UNBIND_1)) : 0;
}

i32 SPlayerItemList::GetNeedUnBindStoneCnt(u32 itemId) const {
    const SItem* it = SearchID(itemId);
    const i32 c = it ? it->GetColor() : -1;
    // The colour is used as an offset, so the six stone keys must stay consecutive. Colours
    // outside 0 to 5 ask for 0 stones, though ChkUnBind still wants at least one to be held.
    return c >= 0 && c <= 5 ? Cfg(SICS_OPCOST, SIOK_UNBIND_STONE_COLOR_0 + c) : 0;
}

i32 SPlayerItemList::CountUnlockedUnbindStones() const {
    i64 n = 0;
    const SInventory& r = m_rooms[SIR_ITEMBOX];
    for (i32 c = 0; c < r.GetCapacity(); ++c)
        if (const SItem* x = SGetItemByIndex(r.CellAt(c)))
            if (x->IsUnbindStone() && !x->IsLocked()) n += x->GetItemCount();
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<i32>(n);
}

u32 SPlayerItemList::TakeUnbindStones(i32 n) {
    // Comparing the total first means a shortage takes nothing, as PayThenTake needs. Asking for 0
    // succeeds without touching a stack.
    if (n < 0 || CountUnlockedUnbindStones() < n) return 0;
    const SInventory& r = m_rooms[SIR_ITEMBOX];
    for (i32 c = 0; c < r.GetCapacity() && n > 0; ++c) {
        const SItem* x = SGetItemByIndex(r.CellAt(c));
        if (!x || !x->IsUnbindStone() || x->IsLocked()) continue;
        // Works through the stacks in cell order: 5 stones from stacks of 3 and 4 take 3, then 2.
        // The amount is fixed before RemoveCount, because x may be gone after it.
        const i32 take = x->GetItemCount() < n ? x->GetItemCount() : n;
        if (!RemoveCount(x->GetID(), take)) return 0;
        n -= take;
    }
    return n == 0 ? 1 : 0;
}

// Reports the first obstacle. Holding no stone and holding too few have separate codes, which is
// why held is tested twice.
i32 SPlayerItemList::ChkUnBind(u32 itemId) const {
    const SItem* it = SearchID(itemId);
    if (!it) return item_op_errortype_noitem;
    if (!it->IsBind()) return item_op_errortype_unbind_isnotbind;
    if (!it->IsValEquip()) return item_op_errortype_noequip;
    if (it->GetUnbindCnt() >= it->GetUnBindCntLmt()) return item_op_errortype_unbind_unbindcntlmt;
    const i32 held = CountUnlockedUnbindStones();
    if (held < 1) return item_op_errortype_unbind_nostone;
    if (held < GetNeedUnBindStoneCnt(itemId)) return item_op_errortype_unbind_lessstonecnt;
    if (!ChkItemOpMoney(GetUnbindCost(itemId))) return item_op_errortype_less_money;
    return item_op_errortype_noerror;
}

// Returns the refusing code from ChkUnBind, otherwise 0. That 0 also covers a payment or take that
// fell through, so success is told by the "UnBindSuc" call and not by the result.
i32 SPlayerItemList::ReqUnBind(u32 itemId) {
    const i32 code = ChkUnBind(itemId);
    if (code != item_op_errortype_noerror) return code;
    SItem* it = SearchID(itemId);
    const i32 need = GetNeedUnBindStoneCnt(itemId);
    if (!PayThenTake(GetUnbindCost(itemId), [&] { return TakeUnbindStones(need); })) return 0;
    it->ChgBind(0);
    // Counts towards the limit that ChkUnBind tests, so the number of unbindings of one item is
    // bounded.
    it->ChgAutoSyncAttr(SISA_UNBIND_CNT, it->GetUnbindCnt() + 1);
    it->ChgSpecialFlag(SISF_ALWAYS_LOG, 1);
    if (PlayerValid()) SendCall(m_owner, "UnBindSuc", {});
    return 0;
}

// ---- inheriting ----

i32 SPlayerItemList::GetInheritCost(u32 srcId) const {
    const SItem* it = SearchID(srcId);
    return it ? Plus(Mul(LvReq(*it), Cfg(SICS_OPCOST, SIOK_INHERIT_0)), Cfg(SICS_OPCOST, SIOK_INHERIT_1)) : 0;
}

// Source and target must be two different pieces of valid equipment, and the target must not carry
// an upgrade of its own, which the inherited level would otherwise meet.
i32 SPlayerItemList::ChkInherit(u32 srcId, u32 dstId, u32 runeId) const {
    const SItem* src = SearchID(srcId);
    const SItem* dst = SearchID(dstId);
    if (!src || !src->IsValEquip()) return item_op_errortype_inherit_nosrcequip;
    if (!dst || !dst->IsValEquip() || dst == src) return item_op_errortype_inherit_nodstequip;
    const SItem* rune = SearchID(runeId);
    if (!rune || !rune->IsInheritRund()) return item_op_errortype_inherit_nosolrune;
    if (src->GetUpgrade() < Cfg(SICS_COMMON, SICK_INHERIT_MIN_UPLV)) return item_op_errortype_inherit_srcequip_lesslv;
    if (!dst->CanbeUpgrade()) return item_op_errortype_inherit_dstequip_cannotinherit;
    if (dst->GetUpgrade() > 0) return item_op_errortype_inherit_dstequip_haveupgrade;
    const SItemUpgradeRuleCfg* rule = SGetItemUpgradeRuleCfg();
    // The level that arrives is the source's less the loss from the rules: upgrade 10 with a loss
    // of 2 gives 8, and the target's maximum must be at least 8.
    const i32 keep = src->GetUpgrade() - (rule ? rule->GetInheritLossLv(src->GetUpgrade()) : -1);
    if (keep > dst->GetMaxUpgradeLv()) return item_op_errortype_inherit_dstequip_lessupglv;
    if (!ChkItemOpMoney(GetInheritCost(srcId))) return item_op_errortype_less_money;
    return item_op_errortype_noerror;
}

// As with ReqUnBind, 0 does not by itself mean success; the "InheritSuc" call does. The rune and
// the money are taken together before either piece changes.
i32 SPlayerItemList::ReqInherit(u32 srcId, u32 dstId, u32 runeId) {
    const i32 code = ChkInherit(srcId, dstId, runeId);
    if (code != item_op_errortype_noerror) return code;
    SItem* src = SearchID(srcId);
    SItem* dst = SearchID(dstId);
    // A loss the rules give above the level would refuse the inheritance after payment: refused first.
    const SItemUpgradeRuleCfg* rule = SGetItemUpgradeRuleCfg();
    if (src->GetUpgrade() - (rule ? rule->GetInheritLossLv(src->GetUpgrade()) : -1) < 0) return 0;
    if (!PayThenTake(GetInheritCost(srcId), [&] { return RemoveCount(runeId, 1, 20, 186, 0); })) return 0;
    src->Inherit(dst->GetPoolIndex());
    dst->ChgBind(1);
    src->ChgSpecialFlag(SISF_ALWAYS_LOG, 1);
    MakeLightDirtyFlag(0);
    MakeLightDirtyFlag(3);
    if (PlayerValid()) SendCall(m_owner, "InheritSuc", {});
    return 0;
}

// ---- resetting attributes ----

i32 SPlayerItemList::GetResetAttrCost(u32 equipId) const {
    const SItem* it = HeldEquip(equipId);
    return it ? Plus(Mul(LvReq(*it), Cfg(SICS_OPCOST, SIOK_RESETATTR_0)), Cfg(SICS_OPCOST, SIOK_RESETATTR_1)) : 0;
}

i32 SPlayerItemList::ChkResetAttr(u32 equipId, u32 stoneId) const {
    const SItem* equip = HeldEquip(equipId);
    if (!equip) return item_op_errortype_noequip;
    const SItem* stone = SearchID(stoneId);
    if (!stone || !stone->IsResetValuable()) return item_op_errortype_resetattr_novaluable;
    // The stone must match in both respects: equipment of colour 3 and required level 40 needs a
    // stone of colour 3 or higher with a quality of at least 40.
    if (equip->GetColor() > stone->GetColor() || LvReq(*equip) > stone->GetItemQuality())
        return item_op_errortype_resetattr_noaccord;
    if (!ChkItemOpMoney(GetResetAttrCost(equipId))) return item_op_errortype_less_money;
    return item_op_errortype_noerror;
}

i32 SPlayerItemList::ReqResetAttr(u32 equipId, u32 stoneId) {
    const i32 code = ChkResetAttr(equipId, stoneId);
    if (code != item_op_errortype_noerror) return code;
    SItem* equip = HeldEquip(equipId);
    SItem* stone = SearchID(stoneId);
    // Read before the payment, because RemoveCount may destroy the stone.
    const i32 kind = stone->GetResetValuableFunc();
    if (SNpc* avatar = Avatar()) {
        SItem* before = m_opItem;
        // The status is added while the stone still exists, with m_opItem naming it for that time.
        m_opItem = stone;
        AddAvatarStatus(avatar, SGetPlayerComVar(PCV_PLAYER_COMMON_EQUIP_REVIVE));
        m_opItem = before;
    }
    if (!PayThenTake(GetResetAttrCost(equipId), [&] { return RemoveCount(stoneId, 1, 15, 185, 0); })) return 0;
    // The stone's kind picks what is rolled anew: 1 and 2 work on the batch attributes, 0 on the
    // base ones. Another kind changes no attribute.
    if (kind == 1) equip->ResetBatchData();
    else if (kind == 2) equip->ResetOneBatchData();
    else if (kind == 0) equip->ResetBaseAttr();
    equip->ChgBind(1);
    equip->ChgSpecialFlag(SISF_ALWAYS_LOG, 1);
    return 0;
}

// The second half of a reset: mode 0 takes over batch data from a reset of type 1 or 2, another
// mode the base attributes of type 0. Without a matching reset on the item, nothing happens.
void SPlayerItemList::ReqReplaceAttr(u32 itemId, i32 mode) {
    SItem* it = SearchID(itemId);
    if (!it) return;
    if (mode != 0) {
        if (it->IsResetType(0)) it->ReplaceBaseAttr();
        return;
    }
    if (!it->IsResetType(1) && !it->IsResetType(2)) return;
    it->ReplaceBatchData();
    const i32 buff = Cfg(SICS_OPERATE, SIOP_RESETATTR_BUFFID);
    SNpc* avatar = Avatar();
    if (buff <= 0 || !avatar) return;
    SItem* before = m_opItem;
    m_opItem = it;
    // The attribute count is read after ReplaceBatchData, so it describes the new set.
    avatar->GetStatusList()->AddStatus(avatar->GetIndex(), static_cast<u32>(buff), 0, 0,
                                       static_cast<u32>(it->GetBatchAttrCnt()));
    m_opItem = before;
}

// ---- the stone-feed counter ----

i32 SPlayerItemList::CalcStoneFeedAttrLvLimit() const {
    if (!PlayerValid() || !Ops().level) return 0;
    // Factor * player level + 20: factor 2 at level 30 gives 80. Without a valid player or the
    // level hook the limit is 0.
    return Plus(Mul(Cfg(SICS_COMMON, SICK_STONE_FEED_LIMIT_A), Ops().level(m_owner)), 20);
}

// Clears the feed count in the daily refresh hour, or at whatever hour if the last refresh lies
// too far back. Days and hours are compared in local time.
void SPlayerItemList::ChkFeedRefresh() {
    const time_t ref = m_stoneFeedTime, now = Now();
    std::tm a{}, b{};
    localtime_r(&ref, &a);
    localtime_r(&now, &b);
    const i32 hour = Cfg(SICS_COMMON, SICK_STONE_FEED_REFRESH);
    // Nothing happens outside the refresh hour while the reference is from the same month and less
    // than two days old. With hour 5 and a reference on the 3rd at 10:00, the 4th at 04:00 is left
    // alone, 05:00 goes on, and so does the 5th at 09:00 if the 4th was missed. A new month or
    // year goes on at any hour.
    if (a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && b.tm_mday - a.tm_mday < 2 && b.tm_hour != hour) return;
    // The reference moves to now, so one refresh hour clears the count once, not every second.
    if (a.tm_year == b.tm_year && a.tm_yday == b.tm_yday && a.tm_hour == b.tm_hour && b.tm_hour == hour) return;
    m_stoneFeedCnt = 0;
    m_stoneFeedTime = static_cast<u32>(now);
    SendStoneBasic();
}
