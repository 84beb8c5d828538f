// The actor's attributes: unary, compound and range values, their change flags, the map level fix, value
// buffers, titles, figure parts, PK mode, levels and the attributes a template row gives at a level.
#include <cstring>

#include "nav/navdcollision.h"
#include "world/combat/skill.h"
#include "world/map/map.h"
#include "world/map/map_cfgs.h"
#include "world/map/map_pos_cfgs.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_template_cfg.h"
#include "world/npc/npc_motion_cfg.h"

namespace {

// The player's data block that keeps the hair colour.
constexpr u32 kHairBlock = 18;

// Where each compound attribute's changes go.
constexpr SNpcSyncMethod SyncOf(u32 a) {
    // Attributes in neither list, such as 7 to 11, 15 to 19, 57 and 58, are not sent at all.
    if (a <= 1 || a == 5 || a == 6 || a == 12 || a == 13 || a == 14 || (a >= 20 && a <= 56)) return SNSM_OWNER;
    if ((a >= 2 && a <= 4) || a == 59) return SNSM_ALL;
    return SNSM_NONE;
}

// The ranking score kind of a compound attribute of a player avatar, -1 for none.
i32 ScoreKindOf(u32 attr) {
    // From 20 to 42 the attributes run in steps of five with three ranked ones each: 20, 25, 30,
    // 35 and 40 give the kinds 14 to 18, the ones after them 27 to 31, and the next ones 20 to 24.
    switch (attr) {
        case 12: return 25;
        case 13: return 26;
        case 15: return 19;
        case 20: return 14;
        case 21: return 27;
        case 22: return 20;
        case 25: return 15;
        case 26: return 28;
        case 27: return 21;
        case 30: return 16;
        case 31: return 29;
        case 32: return 22;
        case 35: return 17;
        case 36: return 30;
        case 37: return 23;
        case 40: return 18;
        case 41: return 31;
        case 42: return 24;
        default: return -1;
    }
}

// Without a loaded configuration each key reads as 0.
i32 CfgCommon(i32 key) {
    const SNpcCfg* cfg = SGetNpcCfg();
    return cfg ? cfg->Common(key) : 0;
}

}  // namespace

SNpcSyncMethod SNpcCompoundSyncMethod(u32 attr) { return attr < SNCA_COUNT ? SyncOf(attr) : SNSM_NONE; }

// ---- unary ----

void SNpc::SetUnaryAttr(u32 attr, i32 v) {
    // Setting the value already held leaves the change flag alone, so nothing counts as changed.
    if (attr >= SNUA_COUNT || m_unary[attr] == v) return;
    m_unary[attr] = v;
    m_chgUnary[attr] = 1;
}

void SNpc::ModUnaryAttr(u32 attr, i32 d) {
    if (attr >= SNUA_COUNT || d == 0) return;
    // Added as unsigned numbers, so a sum beyond the range wraps around instead of being
    // undefined.
    m_unary[attr] = static_cast<i32>(static_cast<u32>(m_unary[attr]) + static_cast<u32>(d));
    m_chgUnary[attr] = 1;
}

void SNpc::SetBroadcastFlag(u32 mask, u32 on) {
    u32 f = GetStateFlags();
    // Goes through SetUnaryAttr, so a mask that already has the wanted state raises no change
    // flag.
    SetUnaryAttr(SNUA_STATEFLAG, static_cast<i32>(on ? (f | mask) : (f & ~mask)));
}

i32 SNpc::GetCalcActAccPercent() const {
    i32 v = m_unary[SNUA_ACTSPEED];
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

void SNpc::EnableWeakness(u32 bit, u32 on) {
    // Weak spots use bits 0 to 7. Bit 3, for instance, has the mask 8.
    if (bit > 7) return;
    u32 w = static_cast<u32>(m_unary[SNUA_WEAKNESS]);
    SetUnaryAttr(SNUA_WEAKNESS, static_cast<i32>(on ? (w | (1u << bit)) : (w & ~(1u << bit))));
}

u32 SNpc::GetWeaknessCnt() {
    // Only an actor whose barrier is shaped by its animation model has weak spots.
    if (!CauseBarrier() || GetBarrierType() != 2 || m_barrier.type != SSHAPE_DCOLLISION) return 0;
    // A negative value means the barrier is not yet known. Once found it is kept; while the lookup
    // still gives a negative number it is repeated at each call and the count is 0.
    if (m_barrier.a < 0) m_barrier.a = GetCurActBarrier();
    return m_barrier.a < 0 ? 0 : GetWeeknessNumber(static_cast<u32>(m_barrier.a));
}

void SNpc::ChgPKMode(i32 mode) {
    if (mode < 0 || mode > 5) return;
    SNpcPKRelationEntryQueryer row(mode, 0);
    if (!row.IsValid()) return;
    // The row's switch column is a mask: 2 admits players and 1 all other actors, so a row with 3
    // admits both.
    u32 need = m_type == npc_type_player ? 2u : 1u;
    if ((static_cast<u32>(row.Int(SNPK_SWITCH)) & need) == 0) return;
    SetUnaryAttr(SNUA_PKMODE, mode);
}

void SNpc::ReqChgPKMode(i32 mode) {
    SMap* map = GetMap();
    // A map with bit 0 of its flags set refuses the request. The check is only here, so a direct
    // ChgPKMode still works on such a map.
    if (map && (map->GetFlags() & 1)) return;
    ChgPKMode(mode);
}

// ---- compound ----

void SNpc::OnCompoundChanged(u32 attr, u32 member, i32 before) {
    // Shared end of each compound change. before must be the current value from ahead of the
    // change, as it decides whether the change had a visible effect.
    SCompoundVar& c = m_compound[attr];
    if (c.m[compound_current_idx] < 0) c.m[compound_current_idx] = 0;
    // The member's own bit is set even when the current value stays the same; bit 3 is added below
    // only when the current value differs.
    m_chgCompound[attr] |= static_cast<u8>(1u << member);
    if (c.m[compound_current_idx] == before) return;
    m_chgCompound[attr] |= 8;
    if (m_type == npc_type_player) {
        i32 kind = ScoreKindOf(attr);
        // Only players have a score, and only for the attributes ScoreKindOf knows.
        if (kind >= 0) SendPlayerScore(static_cast<u32>(kind), c.m[compound_current_idx]);
    }
    m_chgCombatVal = 1;
}

void SNpc::SendPlayerScore(u32 kind, i32 value) const {
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    if (!ops.setRankScore) return;
    if (SPlayer* p = GetPlayer()) ops.setRankScore(p, kind, value);
}

void SNpc::SetCompoundAttr(u32 attr, u32 member, i32 v) {
    if (attr >= SNCA_COUNT || member >= compound_memnum || m_compound[attr].m[member] == v) return;
    // Has to be read before Set, which may recompute the current value.
    i32 before = m_compound[attr].m[compound_current_idx];
    m_compound[attr].Set(member, v);
    OnCompoundChanged(attr, member, before);
}

void SNpc::ModCompoundAttr(u32 attr, u32 member, i32 d) {
    if (attr >= SNCA_COUNT || member >= compound_memnum || d == 0) return;
    i32 before = m_compound[attr].m[compound_current_idx];
    m_compound[attr].Modify(member, d);
    OnCompoundChanged(attr, member, before);
}

// Only ever lowers life: with 1000 life and a limit of 800 it becomes 800, while a raised limit
// leaves it alone. The limit used includes the map's level fix.
void SNpc::ClampLifeToLimit() {
    const i32 lim = GetLifeUpLimit(compound_current_idx);
    if (m_life > lim) m_life = lim, m_chgLifeMana = 1;
}

void SNpc::ClampManaToLimit() {
    const i32 lim = GetManaUpLimit(compound_current_idx);
    if (m_mana > lim) m_mana = lim, m_chgLifeMana = 1;
}

void SNpc::SetLifeUpLimit(u32 member, i32 v) {
    SetCompoundAttr(SNCA_LIFEMAX, member, v);
    // Must follow the change, since the clamp reads the new limit.
    ClampLifeToLimit();
}

void SNpc::ModLifeUpLimit(u32 member, i32 d) {
    ModCompoundAttr(SNCA_LIFEMAX, member, d);
    ClampLifeToLimit();
}

void SNpc::SetManaUpLimit(u32 member, i32 v) {
    SetCompoundAttr(SNCA_MANAMAX, member, v);
    ClampManaToLimit();
}

void SNpc::ModManaUpLimit(u32 member, i32 d) {
    ModCompoundAttr(SNCA_MANAMAX, member, d);
    ClampManaToLimit();
}

// ---- range ----

// After a range member changed: the current value stays at 0 or more, and the change flags, the player's rank
// score (the range's middle) and the combat value follow.
void SNpc::OnRangeChanged(u32 attr, u32 member, u32 compoundMember, i32 before) {
    SCompoundVar& c = m_range[attr].v[member];
    if (c.m[compound_current_idx] < 0) c.m[compound_current_idx] = 0;
    // Each range member has four bits of the flag byte. Compound member 2 of range member 1 sets
    // bit 6, and a changed current value there sets bit 7.
    m_chgRange[attr] |= static_cast<u8>(1u << (compoundMember + 4 * member));
    if (c.m[compound_current_idx] == before) return;
    m_chgRange[attr] |= static_cast<u8>(8u << (4 * member));
    if (m_type == npc_type_player) {
        // Summed in 64 bits so that two large ends cannot overflow. Ends of 100 and 151 give 125.
        i64 mid = (static_cast<i64>(m_range[attr].v[0].m[compound_current_idx]) +
                   m_range[attr].v[1].m[compound_current_idx]) / 2;
        SendPlayerScore(attr == 0 ? 12u : 13u, static_cast<i32>(mid));
    }
    m_chgCombatVal = 1;
}

void SNpc::ModRangeAttr(u32 attr, u32 member, u32 compoundMember, i32 d) {
    if (attr >= SNRA_COUNT || member >= range_mem_num || compoundMember >= compound_memnum || d == 0) return;
    SCompoundVar& c = m_range[attr].v[member];
    i32 before = c.m[compound_current_idx];
    c.Modify(compoundMember, d);
    OnRangeChanged(attr, member, compoundMember, before);
}

void SNpc::SetRangeAttr(u32 attr, u32 member, u32 compoundMember, i32 v) {
    if (attr >= SNRA_COUNT || member >= range_mem_num || compoundMember >= compound_memnum) return;
    SCompoundVar& c = m_range[attr].v[member];
    // An equal value returns before any flag is touched.
    if (c.m[compoundMember] == v) return;
    i32 before = c.m[compound_current_idx];
    c.Set(compoundMember, v);
    OnRangeChanged(attr, member, compoundMember, before);
}

// ---- the level fix ----

u32 SNpc::IsNeedLvFix() const {
    if (m_type != npc_type_player) return 0;
    SMap* map = GetMap();
    // Non-players never get here, so a level-fix map changes only the values of player avatars.
    return map && map->NeedLvFix() ? 1 : 0;
}

// The stored value as combat sees it on a level-fix map: method 1 scales it by the player level table's column
// at the map's level over the column at the avatar's own level (64-bit, saturated), method 2 takes the map
// parameter, any other method keeps it.
i32 SNpc::LvFix(i32 stored, u32 column, u32 param) const {
    if (!IsNeedLvFix()) return stored;
    SMap* map = GetMap();
    i32 method = map->GetLvFixMethord();
    // Here the stored value does not matter at all; each avatar gets the map's number.
    if (method == 2) return map->GetLvFixMethordParam(param);
    if (method != 1) return stored;
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    SPlayer* p = GetPlayer();
    if (!ops.lvCfgValue || !p) return stored;
    i32 atL = 0, own = 0;
    // If either table value cannot be read, or the divisor is 0, the stored value stands.
    if (!ops.lvCfgValue(p, map->GetLvFixMethordParam(0), column, &atL) ||
        !ops.lvCfgValue(p, static_cast<i32>(m_level), column, &own) || own == 0)
        return stored;
    // Multiplied before dividing to keep precision: 300 stored, 50 at the map's level and 150 at
    // the own level give 100.
    return SSatAttr(static_cast<i64>(stored) * atL / own);
}

i32 SNpc::LvFixedCompound(u32 attr, u32 member, u32 column, u32 param) const {
    const i32 v = GetCompoundAttr(attr, member);
    // Only the current member is fixed. The other members are returned as stored, so code that
    // reads them sees the unscaled parts.
    return member == compound_current_idx ? LvFix(v, column, param) : v;
}

i32 SNpc::GetLifeUpLimit(u32 member) const {
    return LvFixedCompound(SNCA_LIFEMAX, member, SNLF_LIFEUPLIMIT, 6);
}

i32 SNpc::GetManaUpLimit(u32 member) const {
    return LvFixedCompound(SNCA_MANAMAX, member, SNLF_MANAUPLIMIT, 7);
}

i32 SNpc::GetExplode(u32 member) const {
    return LvFixedCompound(SNCA_EXPLODE, member, SNLF_EXPLODE, 0);
}

i32 SNpc::GetExplodeRist(u32 member) const {
    return LvFixedCompound(SNCA_EXPLODE_RES, member, SNLF_EXPLODE_RESIST, 1);
}

i32 SNpc::GetDotDefense(u32 k, u32 member) const {
    if (k > 1) return 0;
    // Both defenses share one level table column, while the attribute and the map parameter move
    // with k: parameter 4 or 5.
    return LvFixedCompound(SNCA_DEFENSE0 + k, member, SNLF_DEFENSE, 4 + k);
}

i32 SNpc::GetIgnoreDefDamage(u32 member) const {
    return LvFixedCompound(SNCA_IGNORE_DEF, member, SNLF_IGNORE_RESIST, 25);
}

i32 SNpc::GetFinalDecDamage(u32 member) const {
    return LvFixedCompound(SNCA_FINAL_DEC_DMG, member, SNLF_DEC_DMG, 24);
}

i32 SNpc::GetWeaponEnergyRec(u32 member) const {
    return LvFixedCompound(SNCA_WEAPONENERGY_REC, member, SNLF_WEAPON_REC, 8);
}

i32 SNpc::GetDotDamage(u32 k, u32 member, u32 compoundMember) const {
    if (k > 1) return 0;
    i32 v = GetRangeAttr(k, member, compoundMember);
    // k selects the range, the column and the map parameter together: 0 uses parameter 2, and 1
    // uses parameter 3. Members other than the current one stay unscaled.
    return compoundMember == compound_current_idx ? LvFix(v, k == 0 ? SNLF_ATTACK : SNLF_MAGATTACK, 2 + k) : v;
}

i32 SNpc::GetDotDamage(u32 k) const {
    if (k > 1) return 0;
    // The fix is applied to the drawn value, not to the two ends before the draw.
    return LvFix(m_range[k].Draw(), k == 0 ? SNLF_ATTACK : SNLF_MAGATTACK, 2 + k);
}

i32 SNpc::GetLifeRec() const { return LvFix(m_compound[SNCA_LIFE_REC].m[compound_current_idx], SNLF_LIFE_RECOVERY, 26); }
i32 SNpc::GetManaRec() const { return LvFix(m_compound[SNCA_MANA_REC].m[compound_current_idx], SNLF_MANA_RECOVERY, 27); }

i32 SNpc::GetElemAttr(u32 element, u32 kind, u32 member) const {
    if (element > 4 || kind > 4) return 0;
    // Five attributes per element lie in a row, so element 2 with kind 3 is 13 after the first.
    i32 v = GetCompoundAttr(SNCA_ELEM_BEGIN + 5 * element + kind, member);
    // The kinds 1 and 2 have no level fix and are returned as stored.
    switch (kind) {
        case 0: return LvFix(v, SNLF_ELEM_ATK + element, 9 + element);
        case 3: return LvFix(v, SNLF_ELEM_ATKPROB + element, 14 + element);
        case 4: return LvFix(v, SNLF_ELEM_RESIST + element, 19 + element);
        default: return v;
    }
}

i32 SNpc::GetAttackElemDmgType() const {
    if (m_type != npc_type_player) return 0;
    // Whether the map fixes levels is asked once for the five elements, not once each.
    const u32 fix = IsNeedLvFix();
    i32 best = 0, bit = 0;
    for (u32 e = 0; e < 5; ++e) {
        // Off a level-fix map the stored value is read directly, which gives the same result
        // without asking the map again.
        const i32 v = fix ? GetElemAttr(e, 0, compound_current_idx)
                          : GetCompoundAttr(SNCA_ELEM_BEGIN + 5 * e, compound_current_idx);
        // Only a larger value replaces the best, so ties go to the lower element and values of 0
        // choose none. 10, 30, 30, 0, 0 gives element 1, returned as the bit 2.
        if (v > best) best = v, bit = 1 << e;
    }
    return bit;
}

i32 SNpc::GetAttackDmgType() const {
    if (m_type != npc_type_player) return 7;
    // The results are masks: 5 is 1 with 4, 6 is 2 with 4, and the 7 of non-players has all three
    // bits.
    return m_prof == 0 || m_prof == 1 ? 5 : 6;
}

i64 SNpc::GetExp() const {
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    SPlayer* p = m_type == npc_type_player ? GetPlayer() : nullptr;
    // Non-players, a missing player and a missing hook all give 0.
    return p && ops.getExp ? ops.getExp(p) : 0;
}

i32 SNpc::GetCurTalentP(u32 talent) const {
    const SNpcPlayerOps& ops = SGetNpcPlayerOps();
    SPlayer* p = m_type == npc_type_player ? GetPlayer() : nullptr;
    return p && ops.curTalentP ? ops.curTalentP(p, talent) : 0;
}

// ---- value buffers, titles, figure ----

void SNpc::SetValueBuffVal(u32 i, i32 v, u32 toAll) {
    // An unchanged value sends no sync.
    if (i >= 6 || m_valueBuf[i] == v) return;
    m_valueBuf[i] = v;
    SyncValueBuffVal(i, v, toAll);
}

void SNpc::ChgTitle(int slot, u32 id) {
    if (slot < 0 || slot >= 8 || m_titles[slot] == id) return;
    m_titles[slot] = id;
    m_chgTitle[slot] = 1;
    m_chgAnyTitle = 1;
    // Unlike the two flags before it, this one is not reset by ClearChgFlags.
    m_chgAnyTitleEver = 1;
}

void SNpc::ChgFigure(u32 part, u32 v) {
    if (part >= 24 || m_figure[part] == v) return;
    // Read before the part changes, because the action group may depend on the figure. Comparing
    // it with the group afterwards tells OnFigureChged whether the action has to follow.
    u32 group = GetCurActGroup();
    m_figure[part] = v;
    m_chgFigure[part] = 1;
    m_chgAnyFigure = 1;
    m_chgFigureSinceCreation = 1;
    OnFigureChged(part, GetCurActGroup() != group ? 1 : 0);
}

void SNpc::OnFigureChged(u32 part, u32 regroup) {
    // The statuses hear of part 6 only when its new value is above 1.
    if (part == 6 && m_figure[6] > 1) m_status.OnCommonEvent(23, 0, 0);
    if (regroup) m_action.OnActGroupChged();
}

void SNpc::ChgRes(i32 res) {
    if (m_unary[SNUA_RES] == res) return;
    SetUnaryAttr(SNUA_RES, res);
    // The callbacks run after the new value is stored, so GetR and GetH already answer for the new
    // figure.
    OnResChged(0, 0);
}

void SNpc::ChgDefFigureRes() { ChgRes(TplInt(SNTC_RES, 0)); }

void SNpc::OnResChged(u32, u32) {
    if (m_type == npc_type_player && SGetNpcPlayerOps().onRideStateChg)
        if (SPlayer* p = GetPlayer()) SGetNpcPlayerOps().onRideStateChg(p);
    m_action.OnChgRes();
}

void SNpc::ChgDefWeaponRes() {
    // Non-players simply get the value 1 in figure part 2; for players the refresh is left to the
    // player hook.
    if (m_type != npc_type_player) {
        ChgFigure(2, 1);
        return;
    }
    if (SPlayer* p = GetPlayer(); p && SGetNpcPlayerOps().refreshWeapon) SGetNpcPlayerOps().refreshWeapon(p);
}

void SNpc::ChgUserHairColor(i32 color) {
    if (m_type == npc_type_player && SGetNpcPlayerOps().setDirtyBlock)
        if (SPlayer* p = GetPlayer()) SGetNpcPlayerOps().setDirtyBlock(p, kHairBlock);
    // The player's data block is marked dirty even for the same color, while the change flag rises
    // only for a different one.
    SetUnaryAttr(SNUA_HAIR, color);
}

void SNpc::ForceMuddledness(u32 on) {
    if (m_type != npc_type_player || !SGetNpcPlayerOps().chgMuddless) return;
    if (SPlayer* p = GetPlayer()) SGetNpcPlayerOps().chgMuddless(p, on);
}

u32 SNpc::IsPraying() const {
    // Without the hook there is no action to compare with, so the answer is no.
    if (!SGetNpcPlayerOps().prayActId) return 0;
    return static_cast<i32>(m_action.GetCurCAct()) == SGetNpcPlayerOps().prayActId() ? 1 : 0;
}

i32 SNpc::GetCurMapAreaType() const {
    SMap* map = GetMap();
    // A map without an area configuration counts as type 0.
    const SMapAreaCfg* areas = map ? SGetMapAreaCfg(map->GetTemplateID()) : nullptr;
    return areas ? areas->GetAreaType(m_pos) : 0;
}

void SNpc::ClearChgFlags() {
    // Resets what has been collected since the last call. m_chgFigureSinceCreation and
    // m_chgAnyTitleEver are left set on purpose of their longer span.
    m_chgLifeMana = m_chgSpecialMinistun = 0;
    std::memset(m_chgUnary, 0, sizeof m_chgUnary);
    std::memset(m_chgCompound, 0, sizeof m_chgCompound);
    std::memset(m_chgRange, 0, sizeof m_chgRange);
    std::memset(m_chgFigure, 0, sizeof m_chgFigure);
    std::memset(m_chgTitle, 0, sizeof m_chgTitle);
    m_chgAnyFigure = m_chgCombatVal = m_chgDir = m_chgAnyTitle = 0;
}

// ---- template attributes ----

namespace {

// The template columns of one actor's row and its level.
struct STplLevel {
    // Held by reference, so the queryer must outlive this helper; both users keep the two in the
    // same function.
    const SNpcTemplateQueryer& t;
    u32 group;
    i32 calcLevel;
    i32 plainLevel;

    i32 Col(i32 c) const { return t.Int(c); }
    // Four coefficients a, b, c, d at column + 4 x group: LevelComput when a > 0.
    i32 Circle(i32 col, i32 level) const {
        // Group 0 starts at the column itself and group 2 eight columns later.
        i32 base = col + 4 * static_cast<i32>(group);
        i32 a = Col(base), b = Col(base + 1), c = Col(base + 2), d = Col(base + 3);
        return a > 0 ? SNpcNumeric::LevelComput(level, a, b, c, d) : 0;
    }
    // Two coefficients at column + 2 x group.
    i32 Line(i32 col) const {
        i32 base = col + 2 * static_cast<i32>(group);
        i32 a = Col(base), b = Col(base + 1);
        // One coefficient of at least 1 is enough; with both below 1 the attribute is 0.
        return a >= 1 || b >= 1 ? SNpcNumeric::LevelComputLine(calcLevel, a, b) : 0;
    }
    // Three coefficients c, e, f at column + 3 x group, with the plain level.
    i32 BaseLine(i32 col) const {
        i32 base = col + 3 * static_cast<i32>(group);
        i32 c = Col(base), e = Col(base + 1), f = Col(base + 2);
        // Here the first coefficient alone decides: below 1 the result is 0, whatever the other
        // two are.
        return c >= 1 ? SNpcNumeric::LevelComputLine2(plainLevel, c, e, f) : 0;
    }
    // The life-limit blocks (four coefficients per group).
    i32 Blood(i32 col, i64 m) const { return t.GetLifeBlockAttr(col, static_cast<i32>(group) - 1, m); }
};

}  // namespace

void SNpc::LoadLevelAttr(u32 line) {
    SNpcTemplateQueryer t(m_template);
    if (!t.IsValid()) return;
    u32 g = static_cast<i32>(line) >= 0 && static_cast<i32>(line) <= 2 ? line + 1 : 0;
    STplLevel tl{t, g, GetCalcLevel(), static_cast<i32>(m_level)};
    // Only the base member is written, so percent changes made elsewhere are kept.
    auto base = [this](u32 attr, i32 v) { SetCompoundAttr(attr, compound_base_idx, v); };
    base(SNCA_LIFEMAX, tl.Circle(SNTC_LIFE_0, tl.calcLevel));
    base(SNCA_MANAMAX, tl.Circle(SNTC_MANA_0, tl.calcLevel));
    // The experience for a kill goes by the plain level, while the attributes around it use the
    // calculated one.
    m_killExp = static_cast<u32>(tl.Circle(SNTC_KILLEXP_0, tl.plainLevel));
    base(SNCA_ATTR7, tl.Circle(SNTC_MINISTUN_0, tl.calcLevel));
    base(SNCA_ATTR8, tl.Circle(SNTC_MINISTUNRESIST_0, tl.calcLevel));
    base(SNCA_EXPLODE, tl.Circle(SNTC_EXPLODE_0, tl.calcLevel));
    base(SNCA_EXPLODE_RES, tl.Circle(SNTC_EXPLODERIST_0, tl.calcLevel));
    for (u32 k = 0; k < 2; ++k) {
        // The columns of the second damage range start 16 after those of the first.
        SetRangeAttr(k, range_low_idx, compound_base_idx, tl.Circle(SNTC_DOT_DAMAGE_LOW_0 + 16 * static_cast<i32>(k), tl.calcLevel));
        SetRangeAttr(k, range_high_idx, compound_base_idx,
                     tl.Circle(SNTC_DOT_DAMAGE_HIGH_0 + 16 * static_cast<i32>(k), tl.calcLevel));
    }
    base(SNCA_DEFENSE0, tl.Line(SNTC_DOT_DEFENSE_0));
    base(SNCA_DEFENSE1, tl.Line(SNTC_DOT_DEFENSE_0 + 8));
    // Has to come after the life limit is set above, because the two resistances below are looked
    // up by the current limit.
    i64 m = GetLifeUpLimit(compound_current_idx);
    base(SNCA_PHY_MINISTUN_RES, tl.Blood(SNTC_PHY_MINISTUN_RESIST_0, m));
    base(SNCA_MAG_MINISTUN_RES, tl.Blood(SNTC_MAG_MINISTUN_RESIST_0, m));
    m_phyMinistunRec = t.Int(SNTC_PHY_MINISTUN_RECOVERY);
    m_magMinistunRec = t.Int(SNTC_MAG_MINISTUN_RECOVERY);
}

void SNpc::LoadBaseCompAttr(u32 line) {
    SNpcTemplateQueryer t(m_template);
    if (!t.IsValid()) return;
    u32 g = static_cast<i32>(line) >= 0 && static_cast<i32>(line) <= 2 ? line + 1 : 0;
    STplLevel tl{t, g, GetCalcLevel(), static_cast<i32>(m_level)};
    const i32 cols[5] = {SNTC_IGNORE_RESIST_0, SNTC_DEC_DMG_0, SNTC_PHYVAL_0, SNTC_MAGVAL_0, SNTC_ELEMVAL_0};
    // The five attributes are consecutive from SNCA_IGNORE_DEF and matched to cols by position, so
    // the order of cols must follow theirs.
    for (u32 i = 0; i < 5; ++i) SetCompoundAttr(SNCA_IGNORE_DEF + i, compound_base_idx, tl.BaseLine(cols[i]));
    for (i32 k = 0; k < 4; ++k) {
        // Each of the four slots takes 14 columns: element, kind, and then three coefficients for
        // each of the four groups.
        i32 first = SNTC_APPENDATTR_0 + 14 * k;
        u32 element = static_cast<u32>(t.Int(first)), kind = static_cast<u32>(t.Int(first + 1));
        // Negative cells turn into large unsigned numbers and are skipped by the same test. If two
        // slots name the same element and kind, the later one wins.
        if (element >= 5 || kind >= 5) continue;
        SetCompoundAttr(SNCA_ELEM_BEGIN + 5 * element + kind, compound_base_idx, tl.BaseLine(first + 2));
    }
}

void SNpc::LoadSkillTemplate() {
    SNpcTemplateQueryer t(m_template);
    if (!t.IsValid()) return;
    for (i32 i = 0; i < 30; ++i) {
        i32 id = t.Int(SNTC_SKILL_0 + i);
        // Cells outside 1 to 4000 count as empty and add no skill.
        if (id >= 1 && id <= 4000) m_skills.AddSkill(static_cast<u32>(id), 2);
    }
}

// Scales life and stun resistance by a quadratic of level. The results are added to the percent
// members, so a second call adds on top of the first.
void SNpc::RecalcAttr(i32 level) {
    i64 n = level;
    i64 ka = CfgCommon(SNCK_RUNTIMEL_A), kb = CfgCommon(SNCK_RUNTIMEL_A + 1), kc = CfgCommon(SNCK_RUNTIMEL_A + 2);
    i64 kd = CfgCommon(SNCK_RUNTIMEMDEF_D), ke = CfgCommon(SNCK_RUNTIMEMDEF_D + 1), kf = CfgCommon(SNCK_RUNTIMEMDEF_D + 2);
    // The configured curve counts 100 as unchanged, hence the - 100. With the factors 1, 5 and
    // 100, level 10 gives 100 + 50 + 100 - 100 = 150 percent more.
    ModLifeUpLimit(compound_percent_idx, SSatAttr(ka * n * n + kb * n + kc - 100));
    // Life is filled after the limit has grown, so the actor starts at the new full value.
    m_life = GetLifeUpLimit(compound_current_idx);
    m_chgLifeMana = 1;
    i32 d = SSatAttr(kd * n * n + ke * n + kf - 100);
    for (u32 a : {SNCA_ATTR8, SNCA_PHY_MINISTUN_RES, SNCA_MAG_MINISTUN_RES}) ModCompoundAttr(a, compound_percent_idx, d);
}

// ---- what a skill hit asks of its attacker and victims ----

namespace {

i32 FigureCol(i32 figure, i32 col) {
    const SNpcFigureSet* set = SGetNpcFigureSet();
    // Figures count from 1 and rows from 0. Figure 0, a number past the last row and a missing
    // table give -1, which the callers turn into their own default.
    if (!set || figure < 1 || figure > set->GetRowNum()) return -1;
    return static_cast<i32>(set->GetInt(figure - 1, col));
}

}  // namespace

i32 SNpc::GetR() const {
    const i32 v = FigureCol(m_unary[SNUA_RES], SNFC_R);
    return v < 0 ? 0 : v;
}

i32 SNpc::GetH() const {
    const i32 v = FigureCol(m_unary[SNUA_RES], SNFC_H);
    return v < 0 ? 0 : v;
}

u32 SNpc::GetRPFlag() const {
    // The template can override the figure table. Both ways keep only the low eight bits and fall
    // back to 15.
    if (TplInt(SNTC_FORCE_USE_FIGUREFLAG, 0) != 0) return static_cast<u32>(TplInt(SNTC_FIGURE_FLAG, 15)) & 0xFF;
    const i32 v = FigureCol(m_unary[SNUA_RES], 2);
    return v < 0 ? 15u : static_cast<u32>(v) & 0xFF;
}

const SMotionSkillDmgKeyFrame* SNpc::GetDmgData(u32 act, i32 key) const {
    const SMotionData* m = GetActData(act);
    // A negative key is refused before the cast, which would otherwise turn it into a huge index.
    if (!m || key < 0 || static_cast<size_t>(key) >= m->dmgs.size()) return nullptr;
    return &m->dmgs[static_cast<size_t>(key)];
}

u32 SNpc::GetCurHuntingPos(i32 lookAhead, SLogicVector& out) const {
    // A negative look-ahead is treated as 0 instead of wrapping to a large unsigned number.
    return m_action.GetHuntingPos(lookAhead > 0 ? static_cast<u32>(lookAhead) : 0, out);
}

u32 SNpc::OnSkillIn(i32 attacker, SSkill* skill) {
    SNpc* a = SNpcStore::GetNpc(attacker);
    if (!a || a->IsRemoved()) return 0;
    // Without a skill the type is 0, which changes no fight state.
    const i32 type = skill ? skill->GetType() : 0;
    const bool other = a != this;
    // Type -1 draws the victim into the fight in any case, type 1 only when the attacker is
    // already fighting. Both need the automatic change to be on.
    if (other && IsFightStateAutoChg() && ((type == 1 && a->IsFightState()) || type == -1)) SetFightState(1, 0);
    // Using a skill of type 1 or -1 on oneself changes no fight state and raises no AI event.
    if (!((type == 1 || type == -1) && !other)) {
        // Runs after the victim's own change and sees its new state. An idle attacker using type 1
        // on a fighting victim joins the fight; if both are idle, both stay so.
        if (a->IsFightStateAutoChg() && (type == -1 || (type == 1 && IsFightState()))) a->SetFightState(1, 0);
        if (other && skill) m_ai.OnBeUsedSkill(a, skill);
    }
    return m_status.OnSkillIn(attacker, skill);
}

u32 SNpc::AddStatusTo(SNpc* target, u32 status, u32 skillId, i32 persist) {
    if (!target) return 0;
    // The status goes on the target's list, with this actor's index as its source.
    return target->GetStatusList()->AddStatus(m_index, status, skillId, 0, 0, 0, nullptr, 0, 0, persist);
}

u32 SNpc::AddStatusTo(SNpc* target, u32 status, i32 a, i32 b, i32 persist, i32 c, u32 u) {
    if (!target) return 0;
    return target->GetStatusList()->AddStatus(m_index, status, 0, 0, static_cast<u32>(a), static_cast<u32>(b),
                                              nullptr, static_cast<u32>(c), u, persist);
}

// Goes straight to the threat table, so the status filters and the checks of ContriThreat do not
// apply to skill threat.
void SNpc::OnSkillThreat(i32 attacker, i32 threat) { m_ai.GetThreat()->Contribute(attacker, threat); }
