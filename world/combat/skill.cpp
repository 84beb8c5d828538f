/*
 * Holds the state of one skill and works out its level, enhancements, prices, cast cost,
 * cool-down, threat, statuses and damage. Fixed numbers come from the skill's template row, looked
 * up by id, and changes made during play are kept in m_sync and plain members and added on top.
 * Init comes first, because it resets the object and sets the id used by the lookups. SetSyncAttr
 * marks changed slots, which SyncAttr later packs and sends to a player. While a hit is being
 * worked out, SSkillHitScope lets template reads and damage figures use values prepared by
 * FillHitVals.
 */
#include "world/combat/skill.h"

#include <climits>
#include <cstring>

#include "core/server_core.h"
#include "core/string_res.h"
#include "core/world_communication.h"
#include "platform/time.h"
#include "world/combat/npcstatus.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/numeric.h"
#include "world/combat/skill_cfgs.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_motion_cfg.h"
#include "world/npc/npc_utility.h"
#include "world/npc/npc_store.h"

namespace {

// Turns the result of the send call into the 1 or 0 that SSkillSendToPlayer hands on: only a
// positive result counts as sent.
u32 DefaultSend(i32 player, const u8* msg, u32 len) {
    return SSendMsgToPlayer(player, msg, static_cast<int>(len), 0) > 0 ? 1 : 0;
}

// Never null: SSetSkillSender puts DefaultSend back when it is given null, so SSkillSendToPlayer
// can call it without a check.
SSkillSendFn g_send = &DefaultSend;

// Held as 64 bits so that sums compared with it are made in 64 bits too.
constexpr i64 kMax = INT_MAX;

// Narrows only after limiting, so a 64-bit sum of 3000000000 with hi = kMax becomes 2147483647
// instead of wrapping.
i32 Clamp(i64 v, i64 lo, i64 hi) { return static_cast<i32>(v < lo ? lo : (v > hi ? hi : v)); }

// Gives null both for an index without an actor and for an actor that is no longer valid, so
// callers need one test only.
SNpc* LiveNpc(i32 index) {
    SNpc* n = SNpcStore::GetNpc(index);
    return n && n->IsValid() ? n : nullptr;
}

// The frame count of the caster's motion for a skill's attack id; -1 when the caster has no such action.
i32 ActionFrames(SNpc* caster, i32 attackId) {
    // The sign is tested before the cast, since a negative action id would turn into a huge
    // unsigned index.
    const i32 act = SNpcAttackId2ActId(attackId);
    const SMotionData* m = act >= 0 ? caster->GetActData(static_cast<u32>(act)) : nullptr;
    return m ? static_cast<i32>(m->frameCount) : -1;
}

}  // namespace

void SSetSkillSender(SSkillSendFn fn) { g_send = fn ? fn : &DefaultSend; }

u32 SSkillSendToPlayer(i32 player, const u8* msg, u32 len) { return g_send(player, msg, len); }

// ---- life and synchronisation ----

u32 SSkill::Init(u32 id, SSkillStatus state) {
    *this = SSkill();
    m_id = id;
    SetStatus(state);
    // SetStatus may just have marked the slot as changed. Clearing the mark keeps the starting
    // status out of the next SyncAttr message.
    m_dirty[skill_sync_status] = 0;
    SSkillAttrQueryer q(id);
    m_baseLevel = q.Int(skill_attr_lv);
    // A skill without a template row starts with all 32 trigger bits on.
    m_triggerMask = q.IsValid() ? static_cast<u32>(q.Int(skill_attr_notify_trigger_flag)) : 0xFFFFFFFFu;
    if (q.IsValid()) m_strengthCost = q.Int(skill_attr_strength);
    m_threat = q.Int(skill_attr_threat);
    m_threatScale = q.Int(skill_attr_theat_scale);
    return 0;
}

// Writing the value a slot already has leaves it unmarked, so repeated sets cause no traffic. An
// index out of range is ignored.
void SSkill::SetSyncAttr(u32 index, i32 value) {
    if (index >= SKILL_SYNC_COUNT || m_sync[index] == value) return;
    m_sync[index] = value;
    m_dirty[index] = 1;
}

// Builds one message: the byte 'X', the low 16 bits of the skill id, then five bytes per changed
// slot, its index and its 32-bit value. Two changed slots give 3 + 2 * 5 = 13 bytes. The buffer
// must have room for 3 + 5 * SKILL_SYNC_COUNT bytes.
u32 SSkill::PackSyncAttr(u8* buf) {
    u32 at = 3;
    for (u32 i = 0; i < SKILL_SYNC_COUNT; ++i) {
        if (!m_dirty[i]) continue;
        // Packing consumes the mark, so a second call returns 0 until another slot changes.
        m_dirty[i] = 0;
        buf[at] = static_cast<u8>(i);
        // Copied bytewise because the value starts at an address such as buf + 4 or buf + 9, which
        // need not be aligned for an i32.
        std::memcpy(buf + at + 1, &m_sync[i], 4);
        at += 5;
    }
    // No slot was added behind the space kept for the header, so there is no message and the
    // buffer has not been written.
    if (at == 3) return 0;
    buf[0] = 'X';
    const u16 id = static_cast<u16>(m_id);
    std::memcpy(buf + 1, &id, 2);
    return at;
}

// Having nothing to send counts as success and returns 1 without calling the sender.
u32 SSkill::SyncAttr(i32 player) {
    u8 msg[3 + 5 * SKILL_SYNC_COUNT];
    const u32 len = PackSyncAttr(msg);
    return len == 0 ? 1 : SSkillSendToPlayer(player, msg, len);
}

// States above skill_status_usable are ignored. The parameter is unsigned, so a negative number
// passed in is refused too.
void SSkill::SetStatus(u32 state) {
    if (state <= skill_status_usable) SetSyncAttr(skill_sync_status, static_cast<i32>(state));
}

// Within a hit of the skill its row is valid and read through the hit's copy.
i32 SSkill::Tpl(i32 col) const {
    if (const SSkillHitVals* hv = SSkillHitScope::OfSkill(this)) return hv->Col(col);
    return SSkillAttrQueryer(m_id).Int(col);
}

// Unlike Tpl, this gives a definite 0 when the row is missing, which flag tests and counts depend
// on.
i32 SSkill::Tpl0(i32 col) const {
    if (const SSkillHitVals* hv = SSkillHitScope::OfSkill(this)) return hv->Col(col);
    SSkillAttrQueryer q(m_id);
    return q.IsValid() ? q.Int(col) : 0;
}

// ---- levels ----

i32 SSkill::GetLevel() const {
    // The level is the base from the template plus the learned part, for example 1 + 3 = 4. Adding
    // as unsigned makes an overflow wrap instead of being undefined.
    return static_cast<i32>(static_cast<u32>(m_baseLevel) + static_cast<u32>(m_sync[skill_sync_learned_lv]));
}

i32 SSkill::GetMaxLevel() const { return Tpl(skill_attr_max_lv); }

// An original maximum below 1 counts as not set, and the ordinary maximum is used in its place.
i32 SSkill::GetOrignalMaxLevel() const {
    SSkillAttrQueryer q(m_id);
    const i32 orig = q.Int(skill_attr_original_lv_max);
    return orig >= 1 ? orig : q.Int(skill_attr_max_lv);
}

// Only the learned part moves. A change that would leave 0..GetOrignalMaxLevel() is dropped whole,
// not cut to the limit: with base 1 and learned 3, d = -5 would give -1, so the level stays 4.
void SSkill::ModLevel(i32 d) {
    if (!SSkillAttrQueryer(m_id).IsValid()) return;
    const i64 n = static_cast<i64>(m_baseLevel) + m_sync[skill_sync_learned_lv] + d;
    if (n < 0 || n > GetOrignalMaxLevel()) return;
    SetSyncAttr(skill_sync_learned_lv, m_sync[skill_sync_learned_lv] + d);
}

const char* SSkill::GetName() const { return SSkillAttrQueryer(m_id).Str(skill_attr_name); }
const char* SSkill::GetUnableImage() const { return SSkillAttrQueryer(m_id).Str(skill_unable_image); }

// ---- template properties ----

u32 SSkill::CanRunInterrupt() const {
    // The template or an enhancement flag can each grant the ability alone. The other Can... tests
    // that read skill_sync_enhance_flags work the same way, each with its own bit.
    return (Tpl0(skill_attr_interruptmode) & 1) != 0 || (m_sync[skill_sync_enhance_flags] & 32) != 0 ? 1 : 0;
}
u32 SSkill::CanJumpInterrupt() const {
    return (Tpl0(skill_attr_interruptmode) & 64) != 0 || (m_sync[skill_sync_enhance_flags] & 1) != 0 ? 1 : 0;
}
// The cell is a bit mask in which weapon type t owns bit t - 1, and the result is 1 when t does
// not meet the need. With need = 5, types 1 and 3 give 0 and type 2 gives 1. A need of 0 gives 0
// for every t, and a t outside 1..32 gives 1 whenever there is a need.
u32 SSkill::IsNeedWeapon(i32 t) const {
    const i32 need = Tpl0(skill_attr_needweapon);
    if (need == 0 || t < 1 || t > 32) return need != 0 ? 1 : 0;
    return (static_cast<u32>(need) >> (t - 1) & 1) == 0 ? 1 : 0;
}
u32 SSkill::CanRunCast() const {
    if (!SSkillAttrQueryer(m_id).IsValid()) return 0;
    return (Tpl0(skill_attr_canmovecast) & 1) != 0 || (m_sync[skill_sync_enhance_flags] & 8) != 0 ? 1 : 0;
}
u32 SSkill::CanTurnCast() const {
    if (!SSkillAttrQueryer(m_id).IsValid()) return 0;
    return Tpl0(skill_attr_canturncast) != 0 || (m_sync[skill_sync_enhance_flags] & 4) != 0 ? 1 : 0;
}
u32 SSkill::ForceCtrl() const { return ForceCtrl(SSkillAttrQueryer(m_id)); }
// Takes the caller's row to spare a lookup. Within a hit of this skill the cell is read through
// the hit's values, and an invalid row leaves only the enhancement flag to decide.
u32 SSkill::ForceCtrl(const SSkillAttrQueryer& row) const {
    const SSkillHitVals* hv = SSkillHitScope::OfSkill(this);
    const i32 cell = !row.IsValid() ? 0 : hv ? hv->Col(row, skill_attr_force_ctrl) : row.Int(skill_attr_force_ctrl);
    return cell != 0 || (m_sync[skill_sync_enhance_flags] & 2) != 0 ? 1 : 0;
}
u32 SSkill::CanNoFightUse() const {
    SSkillAttrQueryer q(m_id);
    if (!q.IsValid()) return 0;
    const i32 def = q.Int(skill_attr_def_use_type);
    return (q.Int(skill_special_flag) & 16) != 0 || def == 15 || def == 20 ? 1 : 0;
}
const char* SSkill::GetDefFuncStr() const {
    const SStringRes* res = SGetStringRes();
    return res ? res->GetDefSkillUseTypename(GetDefFunc()) : "";
}
i32 SSkill::GetContiCastLimitTime() const {
    const i32 t = Tpl(skill_attr_contitime);
    // The extra time is added only to a skill that has a time of its own: 3000 with a change of
    // 500 gives 3500, but 0 stays 0.
    return t >= 1 ? static_cast<i32>(static_cast<u32>(t) + static_cast<u32>(m_contiTimeChg)) : t;
}
u32 SSkill::GetMainSeriesId() const {
    const SMainSeriesRelationSet* set = SGetMainSeriesRelationSet();
    return set ? set->GetMainSeriesOf(m_id) : 0;
}
u32 SSkill::IsProficiencyAve() const {
    const i32 s = Tpl(skill_attr_act_style);
    return s == 2 || s == 3 ? 1 : 0;
}

// ---- enhancement ----

i32 SSkill::EnhCol(i32 i, i32 k) const {
    // Each enhancement has five columns, so i = 2, k = 3 reads offset 13. Outside 0..6 the cost
    // column gives 0 and the others -1, the value Enhance takes as no requirement.
    if (i < 0 || i > 6) return k == 3 ? 0 : -1;
    return Tpl(skill_attr_enhance_0_id + 5 * i + k);
}

i32 SSkill::GetMaxEnhanceCount() const {
    // Also bounds the indexes Enhance accepts, so the result must stay within
    // 0..ORV_SKILL_MAX_ENHANCE_COUNT.
    const i32 n = Tpl0(skill_attr_enhance_max_num);
    return n < 0 ? 0 : (n > ORV_SKILL_MAX_ENHANCE_COUNT ? ORV_SKILL_MAX_ENHANCE_COUNT : n);
}

i32 SSkill::GetEnhancedCount() const {
    i32 n = 0;
    for (i32 i = 0; i < ORV_SKILL_MAX_ENHANCE_COUNT; ++i) n += IsEnhanced(i);
    return n;
}

// An existing enhancement costs at least 1 even if its cell is lower. A result of 0 therefore
// means there is no such enhancement or no row.
i32 SSkill::GetEnhanceCost(i32 i) const {
    if (i < 0 || i > 6 || !SSkillAttrQueryer(m_id).IsValid()) return 0;
    const i32 c = EnhCol(i, 3);
    return c < 1 ? 1 : c;
}

const char* SSkill::GetEnahnceName(i32 i) const {
    return SSkillEnhanceQueryer(static_cast<u32>(EnhRowId(i))).GetStr(skill_enhance_cfg_attr_name);
}
const char* SSkill::GetEnhanceDesc(i32 i) const {
    return SSkillEnhanceQueryer(static_cast<u32>(EnhRowId(i))).GetStr(skill_enhance_cfg_attr_desc);
}
const char* SSkill::GetEnhanceImage(i32 i) const {
    return SSkillEnhanceQueryer(static_cast<u32>(EnhRowId(i))).GetStr(skill_enhance_cfg_attr_image);
}
i32 SSkill::GetEnhanceStatusId(i32 i) const {
    return SSkillEnhanceQueryer(static_cast<u32>(EnhRowId(i))).Int(skill_enhance_cfg_attr_status_id);
}
i32 SSkill::GetDehanceStatusId(i32 i) const {
    return SSkillEnhanceQueryer(static_cast<u32>(EnhRowId(i))).Int(skill_enhance_cfg_attr_dehance_status_id);
}

// Keeps only active enhancements whose fifth column is 0. If 0 and 2 are active and 2 has a
// non-zero cell there, the result is 1.
u32 SSkill::CalcSavableEnhanceState() const {
    u32 bits = 0;
    for (i32 i = 0; i < ORV_SKILL_MAX_ENHANCE_COUNT; ++i)
        if (IsEnhanced(i) && EnhCol(i, 4) == 0) bits |= 1u << i;
    return bits;
}

// sign 1 applies the effects of an enhancement row, -1 takes them off.
void SSkill::EnhanceEffects(i32 enhanceId, i32 sign) {
    SSkillEnhanceQueryer q(static_cast<u32>(enhanceId));
    // A row holds two effects, five columns apart, each with its type first and its parameter
    // next.
    for (i32 k = 0; k < 2; ++k) {
        const i32 type = q.Int(skill_attr_enhance_cfg_rpenhance_0_type + 5 * k);
        const i32 p0 = q.Int(skill_attr_enhance_cfg_rpenhance_0_type + 5 * k + 1);
        if (type == 5) {
            // A sum, so applying with 1 and taking off with -1 cancel out even when several
            // enhancements change the speed.
            m_castSpeedChg = static_cast<i32>(static_cast<u32>(m_castSpeedChg) + static_cast<u32>(sign * p0));
        } else if (type == 9) {
            // A single value, not a sum: applying stores p0 and taking off sets -1.
            m_enhanceParam = sign > 0 ? p0 : -1;
        } else if (type == 4) {
            // The first override wins, and a later one is ignored while it is in force. On removal
            // it is cleared only if it equals p0, so taking off an ignored enhancement leaves
            // another's action in place.
            if (sign > 0 && m_actionOverride == -1 && p0 != -1) m_actionOverride = p0;
            if (sign < 0 && m_actionOverride == p0) m_actionOverride = -1;
        }
    }
}

// Adds a status to the owner with the owner as launcher and takes it off at once: its add and remove
// events are what the enhancement wants.
void SSkill::FlashStatus(i32 owner, i32 statusId) const {
    SNpc* n = LiveNpc(owner);
    if (!n || statusId <= 0) return;
    SNpcStatusList* list = n->GetStatusList();
    const u32 id = list->AddStatus(owner, static_cast<u32>(statusId), m_id);
    // An id of 0 means the status was not added, so there is nothing to take off.
    if (id != 0) list->RmvStatusByID(id);
}

// With check = 0 the role level and the required enhancement are not tested, but the index range
// and the already-enhanced test still apply.
u32 SSkill::Enhance(i32 owner, i32 i, u32 check) {
    SNpc* n = LiveNpc(owner);
    if (!n || i < 0 || i >= GetMaxEnhanceCount() || IsEnhanced(i)) return 0;
    if (check) {
        // A value of -1 in either column means no such requirement.
        const i32 rely = GetEnhanceRelyRoleLevel(i), pre = GetEnhancePrecond(i);
        if (rely != -1 && rely > n->GetLevel()) return 0;
        if (pre != -1 && !IsEnhanced(pre)) return 0;
    }
    SetSyncAttr(skill_sync_enhance, static_cast<i32>(GetEnhanceState() | 1u << i));
    const i32 eid = EnhRowId(i);
    if (!SSkillEnhanceQueryer(static_cast<u32>(eid)).IsValid()) return 0;
    EnhanceEffects(eid, 1);
    FlashStatus(owner, GetEnhanceStatusId(i));
    return 1;
}

// Undoes Enhance in the same order: the bit, then the effects with sign -1, then the status meant
// for removal.
u32 SSkill::Dehance(i32 owner, i32 i) {
    if (!LiveNpc(owner) || !IsEnhanced(i)) return 0;
    SetSyncAttr(skill_sync_enhance, static_cast<i32>(GetEnhanceState() & ~(1u << i)));
    EnhanceEffects(EnhRowId(i), -1);
    FlashStatus(owner, GetDehanceStatusId(i));
    return 1;
}

// Moves from the present set to bits by touching only the positions that differ. From 011 to 110
// it takes off 0, leaves 1 and turns on 2. Enhancements are turned on unchecked, yet Enhance still
// refuses those beyond GetMaxEnhanceCount().
void SSkill::ChgEnhance(i32 owner, u32 bits) {
    if (bits == GetEnhanceState()) return;
    for (i32 i = 0; i < ORV_SKILL_MAX_ENHANCE_COUNT; ++i) {
        const u32 want = bits >> i & 1;
        if (want == IsEnhanced(i)) continue;
        want ? Enhance(owner, i, 0) : Dehance(owner, i);
    }
}

// ---- level-up prices ----

namespace {

const SSkillLvRtCfg* Rates() { return SGetSkillRtCfgSet(); }

// Reads a table cell as it stands, while RateScale applies the cell to a value of the skill. Both
// give 0 when there is no rate table.
i32 RateCell(i32 n, i32 col) {
    const SSkillLvRtCfg* r = Rates();
    return r ? r->GetLvVal(n, col) : 0;
}

i32 RateScale(i32 value, i32 n, i32 col) {
    const SSkillLvRtCfg* r = Rates();
    return r ? r->Scale(value, n, col) : 0;
}

}  // namespace

// Styles 4, 2 and 3 take their price straight from a column of the rate table. For other styles
// the skill's own base price is scaled for level n.
i32 SSkill::GetLvUpCostMoney(i32 n) const {
    SSkillAttrQueryer q(m_id);
    if (!q.IsValid()) return 0;
    const i32 s = q.Int(skill_attr_act_style);
    if (s == 4) return RateCell(n, skill_lv_ride_costmoney);
    if (s == 2 || s == 3) return RateCell(n, skill_lv_costmoney_life);
    return RateScale(q.Int(skill_attr_lv_money), n, skill_lv_costmoney);
}

// Splits by style just as GetLvUpCostMoney does, so a new style has to be handled in both.
i32 SSkill::GetLvUpCostExp(i32 n) const {
    SSkillAttrQueryer q(m_id);
    if (!q.IsValid()) return 0;
    const i32 s = q.Int(skill_attr_act_style);
    if (s == 4) return RateCell(n, skill_lv_ride_costexp);
    if (s == 2 || s == 3) return RateCell(n, skill_lv_costexp_life);
    return RateScale(q.Int(skill_attr_lv_exp), n, skill_lv_costexp);
}

i32 SSkill::GetLvUpCostProfeciency(i32 n) const {
    return SSkillAttrQueryer(m_id).IsValid() ? RateCell(n, skill_lv_profeciency) : 0;
}
i32 SSkill::GetLvUpCostEnergy(i32 n) const {
    return SSkillAttrQueryer(m_id).IsValid() ? RateCell(n, skill_lv_costenergyp) : 0;
}
i32 SSkill::GetLvUpCostContribute(i32 n) const {
    return SSkillAttrQueryer(m_id).IsValid() ? RateCell(n, skill_lv_costcontribute) : 0;
}
i32 SSkill::GetLvUpLeagueRes(i32 n) const {
    return SSkillAttrQueryer(m_id).IsValid() ? RateCell(n, skill_lv_leagueres) : 0;
}
i32 SSkill::GetLvRideCnt(i32 n) const { return Tpl(skill_attr_act_style) == 4 ? RateCell(n, skill_lv_ride) : 0; }
i32 SSkill::GetLvUpReq(i32 n) const {
    SSkillAttrQueryer q(m_id);
    if (!q.IsValid()) return 0;
    // A straight line in the level: with a = 2 and b = 10, level 5 requires 20. Unsigned
    // arithmetic lets large values wrap without undefined behaviour.
    return static_cast<i32>(static_cast<u32>(q.Int(skill_attr_lv_param_a)) * static_cast<u32>(n) +
                            static_cast<u32>(q.Int(skill_attr_lv_param_b)));
}

// ---- costs ----

i32 SSkill::GetLvCostVal(i32 n) const {
    // A skill not yet learned has no cost, whatever the template says.
    if (n <= 0) return 0;
    return RateScale(Tpl(skill_attr_cost_val), n, skill_lv_manacost);
}

i32 SSkill::GetLvCostP(i32 n) const { return RateScale(Tpl(skill_attr_cost_p), n, skill_lv_manacost); }

// The flat extra never drops below 0, whereas the percent in ChgCostPExtra may be negative and
// then works as a discount.
void SSkill::ChgCostValExtra(i32 d) {
    SetSyncAttr(skill_sync_costval, Clamp(static_cast<i64>(m_sync[skill_sync_costval]) + d, 0, kMax));
}

void SSkill::ChgCostPExtra(i32 d) {
    SetSyncAttr(skill_sync_costp, Clamp(static_cast<i64>(m_sync[skill_sync_costp]) + d, INT_MIN, kMax));
}

namespace {

// The price before the percent change: a, or 0 for nothing to pay; -1 for a kind that cannot be paid.
i64 BasePrice(SNpc* n, i32 type, i64 v, i64 p) {
    // Kinds 0 and 1 charge a percentage of the life or mana limit plus v: a limit of 2000 with p =
    // 5 and v = 30 gives 130. Kind 2 uses a fixed base of 10000, so p = 5 gives 500 + v.
    switch (type) {
        case 0:
            return static_cast<i64>(n->GetLifeUpLimit(compound_current_idx)) * p / 100 + v;
        case 1:
            return static_cast<i64>(n->GetManaUpLimit(compound_current_idx)) * p / 100 + v;
        case 2:
            return p * 10000 / 100 + v;
        case -1:
            return 0;
        default:
            return -1;
    }
}

}  // namespace

// Works out the price without charging it. The caster's statuses are not asked, so Cost can arrive
// at another amount.
i32 SSkill::GetTotalCostByNpcIdx(i32 npc) const {
    SSkillAttrQueryer q(m_id);
    const i64 v = static_cast<i64>(GetCostVal()) + m_sync[skill_sync_costval];
    SNpc* n = LiveNpc(npc);
    // Without a live actor there is no limit to take a percentage of, so only the flat part is
    // returned.
    if (!n) return Clamp(v, 0, kMax);
    const i32 t = q.Int(skill_attr_cost_type);
    const i64 qp = m_sync[skill_sync_costp];
    const i64 a = t >= 0 && t <= 2 ? BasePrice(n, t, v, q.Int(skill_attr_cost_p)) : v;
    // The percent change applies to the whole price: 130 with -20 gives 130 - 26 = 104. A discount
    // above 100 percent ends at 0.
    return Clamp(a + a * qp / 100, 0, kMax);
}

// Returns 1 if the caster can pay and 0 if not. With checkOnly set it makes the same tests but
// takes nothing.
u32 SSkill::Cost(i32 caster, u32 checkOnly) {
    SNpc* n = LiveNpc(caster);
    if (!n) return 0;
    // Strength goes with a cast that is paid, not with one that is refused.
    auto payStrength = [&] {
        if (!checkOnly && (n->GetSvrComFlag() & 1) != 0) n->SetStrength(n->GetStrength() - GetCostStrength());
    };
    // Casters that are not of the gamer type are never refused for lack of life, mana or energy
    // and pay strength at most.
    if (!n->IsGamerType()) {
        payStrength();
        return 1;
    }
    SSkillAttrQueryer q(m_id);
    const i32 t = q.Int(skill_attr_cost_type);
    const i64 v = static_cast<i64>(GetCostVal()) + m_sync[skill_sync_costval];
    const i64 a = BasePrice(n, t, v, q.Int(skill_attr_cost_p));
    // Separates the -1 of an unknown kind from a price of kinds 0 to 2 that came out negative. The
    // former is refused, the latter is free by the next test.
    if (a < 0 && t != 0 && t != 1 && t != 2) return 0;
    if (a <= 0) {
        payStrength();
        return 1;
    }
    i64 a1 = a + a * m_sync[skill_sync_costp] / 100;
    if (a1 < 0) a1 = 0;
    // The caster's statuses can change the price after the percent change, so the tests below must
    // use a2 and not a1.
    const i64 a2 = n->GetStatusList()->OnCommonFilter(3, Clamp(a1, 0, kMax), m_id);
    switch (t) {
        case 0:
            // The last point of life is never spent on a cast.
            if (a2 >= n->GetLife()) return 0;
            if (!checkOnly) n->ModLifeV(-Clamp(a2, INT_MIN, kMax));
            break;
        case 1:
            // Mana may be spent down to exactly 0, as may weapon energy, so an equal price passes
            // here although it fails for life.
            if (a2 > n->GetMana()) return 0;
            if (!checkOnly) n->ModMana(-Clamp(a2, INT_MIN, kMax));
            break;
        default:
            if (a2 > n->GetWeaponEnergy()) return 0;
            if (!checkOnly) n->SetWeaponEnergy(n->GetWeaponEnergy() - Clamp(a2, INT_MIN, kMax));
            break;
    }
    // Reached only after the refusals above have had their chance to return, so a refused cast
    // keeps its strength.
    payStrength();
    return 1;
}

// ---- cool-down ----

i32 SSkill::GetCoolDown() const {
    SSkillAttrQueryer q(m_id);
    i64 c = static_cast<i64>(q.Int(skill_attr_cooldown)) + m_sync[skill_sync_cooldown];
    const i32 lv = GetLevel();
    // Each level above the first takes off one step: 10000 with a step of 500 at level 3 gives
    // 9000. At level 0 or below there is no reduction, as lv - 1 would lengthen the time.
    if (lv >= 1) c -= static_cast<i64>(q.Int(skill_attr_cooldown_param)) * (lv - 1);
    return Clamp(c, 0, kMax);
}

void SSkill::ChgCoolDown(i32 d) {
    SetSyncAttr(skill_sync_cooldown, Clamp(static_cast<i64>(m_sync[skill_sync_cooldown]) + d, INT_MIN, kMax));
}

// A time of 0 leaves a running cool-down as it is and does not end it.
void SSkill::CoolDown(i32 ms) {
    if (ms != 0) m_nextCast = SGetMilliSecondes() + static_cast<u32>(ms);
}

// An end time of 0 stands for no cool-down. If the clock reads 0xFFFFFFF0 and 32 is added, the end
// wraps to 0x10, and the difference is still 32.
u32 SSkill::IsCooling() const {
    // Wrap-safe: the end lies ahead of now by less than half the clock's range.
    return m_nextCast != 0 && static_cast<i32>(m_nextCast - SGetMilliSecondes()) > 0 ? 1 : 0;
}

u32 SSkill::GetLeftCDTime() const { return IsCooling() ? m_nextCast - SGetMilliSecondes() : 0; }

// Leaves factor alone when there is no caster, so the caller has to give it a starting value.
void SSkill::CalcCastAct(SNpc* caster, float& factor) const {
    if (!caster) return;
    i32 a = caster->GetCompoundAttr(SNCA_ATTACKSPEED, compound_current_idx) + 100;
    i32 b = CalcTotalCastSpeed() + 100;
    // A sum below 1 falls back to 100, normal speed, which keeps the factor positive for the
    // division in CalcMincastInterval. Attack speed 20 and cast speed 50 give 120 * 150 / 10000 =
    // 1.8.
    if (a < 1) a = 100;
    if (b < 1) b = 100;
    factor = static_cast<float>(static_cast<i64>(a) * b) / 10000.0f;
}

i32 SSkill::CalcMincastInterval(i32 caster) const {
    SNpc* n = LiveNpc(caster);
    if (!n || !SSkillAttrQueryer(m_id).IsValid()) return 0;
    const i32 act = GetActionId();
    // No action at all gives the longest interval, while an action the caster has no motion for
    // gives 0.
    if (act == -1) return INT_MAX;
    const i32 frames = ActionFrames(n, act);
    if (frames < 0) return 0;
    float factor = 1.0f;
    CalcCastAct(n, factor);
    // A frame counts as 50 before the speed is applied: 36 frames at a factor of 1.8 give 1000.
    return factor > 0.0f ? static_cast<i32>(static_cast<float>(frames) * 50.0f / factor) : 0;
}

// ---- threat ----

i32 SSkill::GetThreat() const {
    return static_cast<i32>(static_cast<u32>(RateScale(Tpl(skill_attr_threat), GetLevel(), skill_lv_threat)) +
                            static_cast<u32>(m_threat));
}

// The scale is a percentage of the damage, and the skill's own threat is added afterwards: scale
// 150 and damage 200 give 300 + GetThreat().
i32 SSkill::CalcThreat(i32 damage) const {
    return Clamp(static_cast<i64>(m_threatScale) * damage / 100 + GetThreat(), INT_MIN, kMax);
}

// ---- script modifiers ----

void SSkill::ModEnhanceFlags(u32 bits, u32 on) {
    // Takes a mask and can change several flags at once, whereas EnableTrigger and
    // EnhanceSummonSkill take the number of a single bit.
    const u32 f = static_cast<u32>(m_sync[skill_sync_enhance_flags]);
    SetSyncAttr(skill_sync_enhance_flags, static_cast<i32>(on ? (f | bits) : (f & ~bits)));
}

void SSkill::EnableTrigger(u32 bit, u32 on) {
    // Shifting a 32-bit value by 32 or more is undefined, so such a bit is ignored.
    if (bit >= 32) return;
    m_triggerMask = on ? (m_triggerMask | 1u << bit) : (m_triggerMask & ~(1u << bit));
}

void SSkill::ModExtraContiLv(i32 d) {
    SetSyncAttr(skill_sync_contilv, Clamp(static_cast<i64>(m_sync[skill_sync_contilv]) + d, -kMax, kMax));
}

// Adds to four running totals, the last of which GetHurtawayAirRate adds to its rate.
void SSkill::ModExtraHurtaway(i32 a, i32 b, i32 c, i32 d) {
    const i32 v[4] = {a, b, c, d};
    for (i32 i = 0; i < 4; ++i) m_hurtaway[i] = static_cast<i32>(static_cast<u32>(m_hurtaway[i]) + static_cast<u32>(v[i]));
}

void SSkill::EnhanceSummonSkill(u32 bit, u32 on) {
    if (bit >= 32) return;
    m_summonBits = on ? (m_summonBits | 1u << bit) : (m_summonBits & ~(1u << bit));
}

// Damage changes are written straight into the attributes: they are not sent to the client.
void SSkill::ChgExtraDamageV(i32 k, i32 d) {
    if (k != 0 && k != 1) return;
    // The slots come in pairs, value then percent, so k = 1 uses offsets 2 and 3. The value sum
    // stops at 0 here, though ChgExtraDamageVP may push the same slot below it.
    i32& s = m_sync[skill_sync_damage_val_0 + 2 * k];
    s = Clamp(static_cast<i64>(s) + d, 0, kMax);
}

void SSkill::ChgExtraDamageVP(i32 k, i32 p) {
    if (k != 0 && k != 1) return;
    // The percentage is turned into a flat amount at the current level: 400 with p = 25 adds 100.
    // A later change of level does not adjust what was added.
    const i64 val = RateScale(GetDamageVal(k), GetLevel(), skill_lv_dmg);
    i32& s = m_sync[skill_sync_damage_val_0 + 2 * k];
    s = Clamp(static_cast<i64>(s) + val * p / 100, -kMax, kMax);
}

void SSkill::ChgExtraDamageP(i32 k, i32 d) {
    if (k != 0 && k != 1) return;
    i32& s = m_sync[skill_sync_damage_val_0 + 2 * k + 1];
    s = Clamp(static_cast<i64>(s) + d, -kMax, kMax);
}

// The total stops at 0 and what goes below is lost: +5, -8, +4 ends at 4, not 1. An undo in
// another order may therefore not restore the old total. The next two methods behave alike.
void SSkill::ChgExtraExplodeProb(i32 d) { m_explodeProbChg = Clamp(static_cast<i64>(m_explodeProbChg) + d, 0, kMax); }
void SSkill::ChgExtraExplodeDamage(i32 d) { m_explodeDmgChg = Clamp(static_cast<i64>(m_explodeDmgChg) + d, 0, kMax); }
void SSkill::ChgExtraMaxAtkTarget(i32 d) { m_extraTargets = Clamp(static_cast<i64>(m_extraTargets) + d, 0, kMax); }

// The latest id replaces the one before, while the chances add up over the calls.
void SSkill::ChgTargetExtraIncosStatus(i32 id, i32 p) {
    m_tgtStatus = id;
    m_tgtStatusProb = static_cast<i32>(static_cast<u32>(m_tgtStatusProb) + static_cast<u32>(p));
}

void SSkill::ChgSelfExtraIncosStatus(i32 id, i32 p) {
    m_selfStatus = id;
    m_selfStatusProb = static_cast<i32>(static_cast<u32>(m_selfStatusProb) + static_cast<u32>(p));
}

// ---- statuses of a cast ----

void SSkill::ApplyStatus(const SSkillAttrQueryer& row, i32 caster, i32 target, u32 mask) const {
    // The mask picks the side the statuses are for: 1 for the caster itself, 2 for the victim.
    // First come three independent rolls, then a group of which at most one status is added.
    SNpc* from = LiveNpc(caster);
    SNpc* to = LiveNpc(target);
    if (!from || !to || !row.IsValid()) return;
    SNpcStatusList* list = to->GetStatusList();
    auto add = [&](i32 id) { list->AddStatus(caster, static_cast<u32>(id), m_id, 0, 0, 0, nullptr, 0, 0, -2); };
    for (i32 k = 0; k < 3; ++k) {
        if ((static_cast<u32>(row.Int(skill_attr_incostatus_0 + 3 * k + 2)) & mask) == 0) continue;
        i32 id = row.Int(skill_attr_incostatus_0 + 3 * k);
        i32 chance = row.Int(skill_attr_incostatus_0 + 3 * k + 1);
        const i32 over = (mask & 1) ? m_selfStatus : ((mask & 2) ? m_tgtStatus : -1);
        const i32 prob = (mask & 1) ? m_selfStatusProb : ((mask & 2) ? m_tgtStatusProb : -1);
        // An override replaces the id in each of the three slots that matches the mask, and the
        // extra chance is added to each slot's own.
        if (over != -1) id = over;
        if (prob != -1) chance += prob;
        if (id > 0 && SLogicRandPercent(chance)) add(id);
    }
    for (i32 k = 0; k < 2; ++k) {
        const i32 id = row.Int(skill_attr_costatus_0 + 3 * k);
        if (id <= 0 || (static_cast<u32>(row.Int(skill_attr_costatus_0 + 3 * k + 2)) & mask) == 0) continue;
        if (SLogicRandPercent(row.Int(skill_attr_costatus_0 + 3 * k + 1))) {
            add(id);
            // The first success ends the group, so the second status is rolled only if the first
            // was not added.
            return;
        }
    }
    // The third status of the group is the fallback: it is added without a roll when neither of
    // the first two was.
    const i32 last = row.Int(skill_attr_costatus_0 + 6);
    if (last > 0 && (static_cast<u32>(row.Int(skill_attr_costatus_0 + 8)) & mask) != 0) add(last);
}

// Takes off the statuses listed in the row by template id, so it needs no record of which ones the
// rolls had added.
void SSkill::DeppendStatus(const SSkillAttrQueryer& row, i32 npc) const {
    SNpc* n = LiveNpc(npc);
    if (!n || !row.IsValid()) return;
    SNpcStatusList* list = n->GetStatusList();
    for (i32 k = 0; k < 3; ++k) {
        for (i32 base : {skill_attr_incostatus_0, skill_attr_costatus_0}) {
            const i32 id = row.Int(base + 3 * k);
            if (id > 0) list->RmvStatusByTemplateID(static_cast<u32>(id));
        }
    }
    // Added after the removals. If its id were also in the row, adding it earlier would see it
    // taken off again.
    const i32 detach = row.Int(skill_attr_passive_statusdettach);
    if (detach > 0) list->AddStatus(npc, static_cast<u32>(detach), m_id, 0, 0, 0, nullptr, 0, 0, -2);
}

// ---- damage kinds ----

i32 SSkill::CalcCurDamageVal(i32 k, const SNpc* attacker) const {
    if (k < 0 || k > 17) return 0;
    const i32 lv = GetLevel();
    const i64 val = RateScale(GetDamageVal(k), lv, skill_lv_dmg);
    const i64 lvp = RateScale(GetDamageLvP(k), lv, skill_lv_dmg);
    const i64 level = attacker ? attacker->GetCalcLevel() : 0;
    // The per-level part is in ten-thousandths: lvp = 250 at attacker level 40 gives 1. With a
    // scaled value of 300 and an extra of 20 the result is 321. Without an attacker the level is 0
    // and this part disappears.
    return Clamp(val + m_sync[skill_sync_damage_val_0 + 2 * k] + lvp * level / 10000, -kMax, kMax);
}

// The template has one percentage for all kinds; only the synchronised extra differs by k.
i32 SSkill::CalcCurNpcDmgP(i32 k) const {
    if (k < 0 || k > 17) return 0;
    return Clamp(static_cast<i64>(Tpl0(skill_attr_npcdamage_percent)) + m_sync[skill_sync_damage_val_0 + 2 * k + 1],
                 -kMax, kMax);
}

// Gives the sum of CalcCurDamageVal from prepared values, with the attacker's level passed in by
// the caller.
i32 SSkill::HitDamageVal(const SSkillHitVals& vals, i32 k, i64 level) const {
    if (k < 0 || k > 17) return 0;
    // The prepared values were scaled for the level at FillHitVals. If the skill's level has
    // changed since, they no longer fit and the damage is worked out afresh.
    if (vals.level != GetLevel()) return CalcCurDamageVal(k, LiveNpc(vals.caster));
    const i64 lvp = vals.lvp[k] != 0 ? vals.lvp[k] * level / 10000 : 0;
    return Clamp(vals.val[k] + m_sync[skill_sync_damage_val_0 + 2 * k] + lvp, -kMax, kMax);
}

i32 SSkill::HitDamageP(const SSkillHitVals& vals, i32 k) const {
    if (k < 0 || k > 17) return 0;
    return Clamp(static_cast<i64>(vals.npcPct) + m_sync[skill_sync_damage_val_0 + 2 * k + 1], -kMax, kMax);
}

// Looks at the template only, so extra damage from the ChgExtraDamage methods does not count.
u32 SSkill::ChkPositiveDmg() const {
    SSkillAttrQueryer q(m_id);
    if (!q.IsValid()) return 0;
    if (q.Int(skill_attr_npcdamage_percent) > 0) return 1;
    for (i32 k = 0; k < 18; ++k)
        if (q.Int(skill_attr_damage_val_0 + 2 * k) > 0 || q.Int(skill_attr_damage_val_0 + 2 * k + 1) > 0) return 1;
    return 0;
}

namespace {
// One pair per thread, so hits worked out on different threads do not see each other's values.
thread_local const SSkill* t_hitSkill = nullptr;
thread_local const SSkillHitVals* t_hitVals = nullptr;
}  // namespace

// Keeps the previous pair for the destructor, so scopes can be nested. Only the pointer is stored,
// so vals must outlive the scope.
SSkillHitScope::SSkillHitScope(const SSkill* skill, const SSkillHitVals* vals)
    : m_prevSkill(t_hitSkill), m_prevVals(t_hitVals) {
    t_hitSkill = skill, t_hitVals = vals;
}

SSkillHitScope::~SSkillHitScope() { t_hitSkill = m_prevSkill, t_hitVals = m_prevVals; }

const SSkillHitVals* SSkillHitScope::OfSkill(const SSkill* skill) {
    // The id is compared besides the address, because Init can give the same object another skill
    // while old values are still published.
    return t_hitSkill == skill && t_hitVals && t_hitVals->skillId == skill->GetSkillId() ? t_hitVals : nullptr;
}

// Adds the caster to the test, for use where the values depend on who strikes.
const SSkillHitVals* SSkillHitScope::Of(const SSkill* skill, i32 caster) {
    return t_hitSkill == skill && t_hitVals && t_hitVals->caster == caster &&
                   t_hitVals->skillId == skill->GetSkillId()
               ? t_hitVals
               : nullptr;
}

void SSkill::FillHitVals(SSkillHitVals& vals, const SNpc& caster) const {
    vals.caster = caster.GetIndex();
    vals.skillId = m_id;
    vals.row = SSkillAttrQueryer(m_id);
    // Set before the loop below, which scales by it; HitDamageVal later compares it with the
    // current level.
    vals.level = GetLevel();
    vals.positive = ChkPositiveDmg();
    for (i32 k = 0; k < 18; ++k)
        vals.val[k] = RateScale(GetDamageVal(k), vals.level, skill_lv_dmg),
        vals.lvp[k] = RateScale(GetDamageLvP(k), vals.level, skill_lv_dmg);
    vals.npcPct = Tpl0(skill_attr_npcdamage_percent);
    vals.explodeA = SNpcSettingKey("npc_explode_param_a");
    vals.explodeB = SNpcSettingKey("npc_explode_param_b");
    vals.explodeC = SNpcSettingKey("npc_explode_param_c");
    vals.debuffA = SNpcSettingKey("npc_debuffcalc_param_a");
    const SMap* map = caster.GetMap();
    vals.pvpBalance = map && map->NeedPvpBalance() ? 1 : 0;
    // The columns ApplyStatus reads for a victim (mask 2): nothing there, nothing to add.
    const SSkillAttrQueryer& row = vals.row;
    // Must follow the conditions in ApplyStatus, override included. The chance is ignored, so 1
    // means a status may be added and 0 that none can be.
    vals.targetStatus = 0;
    if (!row.IsValid()) return;
    for (i32 k = 0; k < 3; ++k)
        if ((static_cast<u32>(row.Int(skill_attr_incostatus_0 + 3 * k + 2)) & 2) &&
            (m_tgtStatus != -1 ? m_tgtStatus : row.Int(skill_attr_incostatus_0 + 3 * k)) > 0)
            vals.targetStatus = 1;
    for (i32 k = 0; k < 3; ++k)
        if (row.Int(skill_attr_costatus_0 + 3 * k) > 0 && (static_cast<u32>(row.Int(skill_attr_costatus_0 + 3 * k + 2)) & 2))
            vals.targetStatus = 1;
}

i32 SSkill::GetHurtawayAirRate() const {
    SSkillAttrQueryer q(m_id);
    // A missing row gives -1. Otherwise the extra from ModExtraHurtaway is added, so a rate of 30
    // with 15 gives 45.
    return q.IsValid() ? q.Int(skill_attr_flyrate) + m_hurtaway[3] : -1;
}
