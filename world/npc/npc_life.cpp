// The actor's consumable values: life, mana, the three ministun lines, strength and weapon energy, their
// recovery, and the road by which damage and healing reach them.
#include "platform/time.h"
#include "script/script_helper.h"
#include "script/scriptenv.h"
#include "world/combat/skill.h"
#include "world/npc/npc.h"
#include "world/npc/npc_cfgs.h"

namespace {

constexpr i32 kWeaponEnergyLimit = 10000;

// Without a config table the value is 0, and callers must cope with that: the recovery interval
// then lets each call through, and weapon energy recovery stops at its divisor check.
i32 CfgCommon(i32 key) {
    const SNpcCfg* cfg = SGetNpcCfg();
    return cfg ? cfg->Common(key) : 0;
}

// The product is taken in 64 bits, since life times 100 can pass the i32 range. The division
// truncates, so 9 of 1000 is 0 percent; a limit below 1 gives 0 instead of a division by zero.
i32 Percent(i64 v, i32 limit) {
    if (limit < 1) return 0;
    const i64 p = v * 100 / limit;
    return p < 0 ? 0 : p > 100 ? 100 : static_cast<i32>(p);
}

i32 Clamp(i64 v, i32 limit) { return v < 0 ? 0 : v > limit ? limit : static_cast<i32>(v); }

// limit x p / 100 for the percent setters: 0 for p 0, at most 2147483647.
i32 OfLimit(i32 limit, i32 p) {
    // Only the upper end is capped, so callers refuse a negative limit or percent first. A limit
    // of 2000000000 at 150 percent would be 3000000000 and comes out as 2147483647.
    const i64 v = static_cast<i64>(limit) * p / 100;
    return v > 2147483647LL ? 2147483647 : static_cast<i32>(v);
}

}  // namespace

// ---- life and mana ----

i32 SNpc::GetLife() const {
    // m_life may lie above the limit, for instance after the limit has dropped. The cap is applied
    // on reading and not written back, so the surplus shows again when the limit rises.
    const i32 lim = GetLifeUpLimit(compound_current_idx);
    return m_life < lim ? m_life : lim;
}

i32 SNpc::GetMana() const {
    const i32 lim = GetManaUpLimit(compound_current_idx);
    return m_mana < lim ? m_mana : lim;
}

i32 SNpc::GetLifePercent() const {
    const i32 lim = GetLifeUpLimit(compound_current_idx);
    if (lim < 1) return 0;
    const i32 p = Percent(m_life, lim);
    // A live actor never shows an empty bar.
    return p == 0 && m_life >= 1 ? 1 : p;
}

// Unlike life, mana has no floor of 1: 3 mana out of 1000 reads as 0 percent.
i32 SNpc::GetManaPercent() const { return Percent(m_mana, GetManaUpLimit(compound_current_idx)); }

// Clamps at 0 only; the upper limit is the caller's business. The change flag and the player
// callback fire only on a real change, and the percent passed on is computed after the new value
// is stored.
void SNpc::SetLife(i32 v) {
    if (v < 0) v = 0;
    if (v == m_life) return;
    m_life = v;
    m_chgLifeMana = 1;
    if (m_type == npc_type_player && SGetNpcPlayerOps().onLifeChged)
        if (SPlayer* p = GetPlayer()) SGetNpcPlayerOps().onLifeChged(p, GetLifePercent());
}

void SNpc::SetMana(i32 v) {
    if (v < 0) v = 0;
    if (v == m_mana) return;
    m_mana = v;
    m_chgLifeMana = 1;
    if (m_type == npc_type_player && SGetNpcPlayerOps().onManaChged)
        if (SPlayer* p = GetPlayer()) SGetNpcPlayerOps().onManaChged(p, GetManaPercent());
}

void SNpc::ModLifeV(i32 d) {
    const i32 lim = GetLifeUpLimit(compound_current_idx);
    // A dead actor is not healed on this road, and a limit below 1 would turn the clamp into a
    // wipe. The sum is made in 64 bits: 30 life with -50 ends at 0, 990 of 1000 with +50 ends at
    // 1000.
    if (IsDead() || d == 0 || lim < 1) return;
    SetLife(Clamp(static_cast<i64>(m_life) + d, lim));
}

void SNpc::ModManaV(i32 d) {
    const i32 lim = GetManaUpLimit(compound_current_idx);
    if (IsDead() || d == 0 || lim < 1) return;
    SetMana(Clamp(static_cast<i64>(m_mana) + d, lim));
}

void SNpc::ModLifeP(i32 p) {
    const i32 lim = GetLifeUpLimit(compound_current_idx);
    if (IsDead() || p == 0 || lim < 1) return;
    // The percentage is of the limit, not of the current life: -10 with a limit of 2000 takes 200.
    // A share below one point truncates to 0 and ModLifeV then does nothing.
    ModLifeV(SSatAttr(static_cast<i64>(lim) * p / 100));
}

void SNpc::ModManaP(i32 p) {
    const i32 lim = GetManaUpLimit(compound_current_idx);
    if (IsDead() || p == 0 || lim < 1) return;
    ModManaV(SSatAttr(static_cast<i64>(lim) * p / 100));
}

void SNpc::SetLifePercent(i32 p) {
    const i32 lim = GetLifeUpLimit(compound_current_idx);
    if (p < 0 || lim < 0) return;
    // A percent over 100 is stored as it is: 150 of 1000 sets 1500, which GetLife reads as 1000
    // while the limit stays there.
    SetLife(OfLimit(lim, p));
}

void SNpc::SetManaPercent(i32 p) {
    const i64 v = static_cast<i64>(m_compound[SNCA_MANAMAX].m[compound_current_idx]) * p;
    if (v >= 0) SetMana(SSatAttr(v / 100));
}

// ---- ministun lines ----

void SNpc::SetMinistunLineOf(u32 kind, i32 v) {
    if (kind > 2) return;
    if (v < 0) v = 0;
    if (v == m_ministun[kind]) return;
    m_ministun[kind] = v;
    if (kind == 0)
        m_chgLifeMana = 1;
    else
        m_chgSpecialMinistun = 1;
}

void SNpc::ModMinistunLVOf(u32 kind, i32 d) {
    const i32 lim = GetMinistunLineLimit(kind);
    if (kind > 2 || IsDead() || d == 0 || lim < 1) return;
    SetMinistunLineOf(kind, Clamp(static_cast<i64>(m_ministun[kind]) + d, lim));
}

void SNpc::ModMinistunLPOf(u32 kind, i32 p) {
    const i32 lim = GetMinistunLineLimit(kind);
    if (kind > 2 || IsDead() || p == 0 || lim < 1) return;
    ModMinistunLVOf(kind, SSatAttr(static_cast<i64>(lim) * p / 100));
}

void SNpc::SetMinistunLinePercentOf(u32 kind, i32 p) {
    const i32 lim = GetMinistunLineLimit(kind);
    if (kind > 2 || p < 0 || lim < 0) return;
    SetMinistunLineOf(kind, OfLimit(lim, p));
}

i32 SNpc::GetMinistunLinePercentOf(u32 kind) const {
    return kind < 3 ? Percent(m_ministun[kind], GetMinistunLineLimit(kind)) : 0;
}

i32 SNpc::GetMinistunResistContent() const {
    if (m_type != npc_type_player) return CfgCommon(SNCK_MINISTUN_RESIST_COMMON);
    // Players have one config key per m_prof from 0 to 4, laid out in a row after the first; a
    // higher value has no key and gives 0.
    return m_prof < 5 ? CfgCommon(SNCK_MINISTUN_RESIST_PROF_FIRST + static_cast<i32>(m_prof)) : 0;
}

void SNpc::RecvMinistun(i32 attacker, i32 amount) {
    if (!SNpcStore::GetNpc(attacker) || amount == 0) return;
    ModMinistunLV(-amount);
    // For type 1 each hit restarts the wait in ChkMinistunRecovery, so the line refills only after
    // a pause without hits.
    if (GetMinistunLRecType() == 1) m_ministunRecStamp = SGetMilliSecondes();
}

void SNpc::UnlockMinistunRecovery() {
    --m_ministunRecLock;
    // Type 2 does not wait for time: the line refills when the last lock goes, unless the actor is
    // still in its hurt action.
    if (GetMinistunLRecType() == 2 && m_ministunRecLock <= 0 && m_action.GetCurDoing() != npcdo_hurt)
        SetMinistunLinePercent(100);
}

void SNpc::ChkMinistunRecovery() {
    if (m_ministunRecLock >= 1) return;
    const u32 now = SGetMilliSecondes();
    // The parameter is in seconds and the clock in milliseconds, so 5 becomes 5000.
    const i32 wait = static_cast<i32>(static_cast<u32>(GetMinistunLRecParam()) * 1000u);
    switch (GetMinistunLRecType()) {
        case 0:
            // The unsigned difference stays right when the clock wraps: a stamp of 4294967000 and
            // a now of 704 give 1000. Type 0 refills over and over, once per wait.
            if (static_cast<i32>(now - m_ministunRecStamp) > wait) {
                SetMinistunLinePercent(100);
                m_ministunRecStamp = now;
            }
            break;
        case 1:
            if (m_ministunRecStamp != 0 && static_cast<i32>(now - m_ministunRecStamp) > wait) {
                SetMinistunLinePercent(100);
                // 0 marks that no wait is pending, so type 1 refills once and then rests until
                // RecvMinistun stamps it again.
                m_ministunRecStamp = 0;
            }
            break;
        default: break;
    }
}

// ---- strength and weapon energy ----

void SNpc::SetStrength(i32 v) {
    if (v == m_strength) return;
    const i32 lim = m_compound[SNCA_STRENGTH].m[compound_current_idx];
    const i32 c = v < 0 ? 0 : v > lim ? lim : v;
    // The second check, after clamping, keeps the AI from being told again: at 100 of 100, a
    // request for 120 changes nothing. With a limit of 0 the empty event wins over the full one.
    if (c == m_strength) return;
    m_strength = c;
    if (m_ai.GetType() == 0) return;
    if (c == 0)
        m_ai.OnStrengthEmpty();
    else if (c == lim)
        m_ai.OnStrengthFull();
}

void SNpc::SetWeaponEnergy(i32 v) {
    const i32 c = v < 0 ? 0 : v > kWeaponEnergyLimit ? kWeaponEnergyLimit : v;
    if (c == m_weaponEnergy) return;
    m_weaponEnergy = c;
    m_chgLifeMana = 1;
}

// ---- recovery, once a second ----

void SNpc::ChkLifeManaRecovery() {
    const u32 now = SGetMilliSecondes();
    if (now - m_lastRecovery < static_cast<u32>(CfgCommon(SNCK_LIFEMANA_RECOVERY_INTERVAL))) return;
    const i32 lr = GetLifeRec(), mr = GetManaRec();
    if (lr > 0) ModLifeV(lr);
    if (mr > 0) ModManaV(mr);
    // The stamp moves on even when neither rate is positive, so the next check waits a full
    // interval again. Negative rates are ignored and drain nothing.
    m_lastRecovery = now;
}

void SNpc::ChkWeaponEnergyRecovery() {
    if (m_weaponEnergy >= kWeaponEnergyLimit) return;
    const i64 rec = GetWeaponEnergyRec(compound_current_idx);
    const i64 f = SNpcNumeric::CalcDamageLvFunc(GetLevel());
    const i64 k = CfgCommon(SNCK_WEAPONENERGY_A);
    if (k == 0 || f == 0) return;
    // A rate of 500 with a config value of 5 and a level factor of 10 gives 50000 / 50 = 1000 per
    // call.
    ModWeaponEnergy(SSatAttr(rec * 100 / (k * f)));
}

void SNpc::ChkSpecialMinistunRecovery() {
    const i32 phy = m_compound[SNCA_PHY_MINISTUN_RES].m[compound_current_idx];
    const i32 mag = m_compound[SNCA_MAG_MINISTUN_RES].m[compound_current_idx];
    auto line = [](i32 rec, i32 lim) {
        // The rate counts in thousandths of the limit: 250 with a limit of 2000 gives 500.
        const i64 v = static_cast<i64>(rec) * lim / 1000;
        return v > 2147483647LL ? 2147483647 : static_cast<i32>(v);
    };
    if (m_phyMinistunRec > 0 && phy > 0) SetPhyMinistunLine(line(m_phyMinistunRec, phy));
    if (m_magMinistunRec > 0 && mag > 0) SetMagMinistunLine(line(m_magMinistunRec, mag));
}

// ---- damage intake ----

void SNpc::RecvDamage(i32 attacker, i32 life, i32 mana, i32 vx, i32 vy, i32 vz, i32 gravity, i32 kind,
                      SSkill* skill) {
    if (!SNpcStore::GetNpc(attacker)) return;
    if (life >= 1 || mana > 0) {
        // Told before the loss is applied, so the AI and the creature still see the old life.
        // OnRecvDamage takes mana before life, the reverse of this method's own order.
        OnRecvDamage(attacker, mana, life, skill);
        if (life != 0 && m_type == npc_type_player && SGetNpcPlayerOps().onDelayedEvent)
            if (SPlayer* p = GetPlayer()) SGetNpcPlayerOps().onDelayedEvent(p, 0);
    }
    // The value is widened before the sign is turned, because -2147483648 has no positive i32
    // counterpart. Negative damage heals through the same call.
    if (life != 0) ModLifeV(SSatAttr(-static_cast<i64>(life)));
    if (mana != 0) ModManaV(SSatAttr(-static_cast<i64>(mana)));
    // The test on life keeps a hit on mana alone from killing. With m_noDmgApply set, life may
    // reach 0 without ForceDead.
    if (life != 0 && m_life == 0 && !m_noDmgApply) ForceDead(attacker, vx, vy, vz, gravity, kind);
}

void SNpc::OnRecvDamage(i32 attacker, i32 mana, i32 life, SSkill* skill) {
    if (m_ai.GetType() != 0) m_ai.OnReciveDamage(attacker, mana, life, skill);
    if (SNpc* body = SNpcStore::GetNpc(m_creature)) body->OnOwnerRecvDamage(attacker, mana, life, skill);
    // Runs for actors without an AI as well; only the AI call above depends on the type.
    m_punisher.RefreshBelong(attacker);
}

void SNpc::OnOwnerRecvDamage(i32 attacker, i32 mana, i32 life, SSkill* skill) {
    if (m_ai.GetType() != 0) m_ai.OnOwnerRecvDamage(attacker, mana, life, skill);
}

void SNpc::OnHurt(i32 v) {
    if (m_type == npc_type_player && SGetNpcPlayerOps().onHurt)
        if (SPlayer* p = GetPlayer()) SGetNpcPlayerOps().onHurt(p);
    m_status.OnHurtTrigger(v);
}

void SNpc::BeginCombatLvFix() {
    if (!IsNeedLvFix()) return;
    const i64 s = m_compound[SNCA_LIFEMAX].m[compound_current_idx], f = GetLifeUpLimit(compound_current_idx);
    if (s != 0) m_life = SSatAttr(GetLife() * f / s);
    const i64 ms = m_compound[SNCA_MANAMAX].m[compound_current_idx], mf = GetManaUpLimit(compound_current_idx);
    if (ms != 0) m_mana = SSatAttr(GetMana() * mf / ms);
    // m_life and m_mana are written directly, past SetLife and SetMana, so no player callback runs
    // and the flag has to be raised here.
    m_chgLifeMana = 1;
}

void SNpc::EndCombatLvFix() {
    if (!IsNeedLvFix()) return;
    const i64 s = m_compound[SNCA_LIFEMAX].m[compound_current_idx], f = GetLifeUpLimit(compound_current_idx);
    // Scales from the current limit back to the compound maximum so the share is kept: 200 life
    // under a limit of 500 becomes 400 when the maximum is 1000.
    if (f != 0) m_life = SSatAttr(GetLife() * s / f);
    const i64 ms = m_compound[SNCA_MANAMAX].m[compound_current_idx], mf = GetManaUpLimit(compound_current_idx);
    if (mf != 0) m_mana = SSatAttr(GetMana() * ms / mf);
    m_chgLifeMana = 1;
}

// ---- hurt commands ----

i32 SNpc::ForceHurt(u32 ministunType, u32 hurtType, i32 a, i32 b, i32 vz, i32 g, u32 style, u32 speedByte,
                    i32 keep, u32 x1, i32 x2, u32 x3) {
    return m_action.ForceHurt(ministunType, hurtType, a, b, vz, g, style, speedByte, keep, x1, x2, x3);
}

void SNpc::ForceHurtawayWithSync(i32 a, i32 b, i32 vz, i32 g, u32 style, u32 speedByte, i32 keep) {
    ForceHurt(npc_ministun_normal, hurt_type_hurtaway, a, b, vz, g, style, speedByte, keep, 0, -1, 0);
    // Must repeat the arguments of the local ForceHurt, the trailing 0, -1, 0 included, or the
    // synced command would differ from the one applied here.
    SyncHurtaway(npc_ministun_normal, hurt_type_hurtaway, static_cast<u32>(a), static_cast<u32>(b),
                 static_cast<u32>(vz), static_cast<u32>(g), style, speedByte, static_cast<u32>(keep), 0,
                 static_cast<u32>(-1), 0);
}

i32 SNpc::GetCatchedTime() const {
    return m_type == npc_type_player ? -1 : CfgCommon(SNCK_DEF_CATCHED_TIME);
}
