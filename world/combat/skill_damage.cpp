// One hit of a skill on one victim: the damage parts and their sum, critical strikes, element and debuff
// triggers, reflection, honours, the ministun and hurt decision, and carrying a record out.
#include <algorithm>
#include <cstring>

#include "core/server_core.h"
#include "nav/map_geometry.h"
#include "world/combat/missle.h"
#include "world/combat/missleset.h"
#include "world/combat/damage_helper.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/numeric.h"
#include "world/combat/skill.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_motion_cfg.h"
#include "world/npc/npc_store.h"
#include "world/npc/npc_template_cfg.h"
#include "world/npc/npc_utility.h"

namespace {

// Damage key fields by byte offset.
enum : u32 {
    // The width of a field does not show in its name. The percents at 87 to 90 are single bytes
    // read with U8; I32 at 87 would take in all four at once.
    key_offset_fwd = 8,
    key_offset_side = 12,
    key_offset_up = 16,
    key_victim_status = 45,
    key_victim_status_prob = 49,
    key_hurt_switch = 50,
    key_hurt_mode = 54,
    key_hurt_w0 = 58,
    key_hurtaway_prob = 70,
    key_hurtaway_flags = 74,
    key_fly_style = 78,
    key_air_rate = 82,
    key_pct_damage = 87,
    key_pct_ministun = 88,
    key_pct_ministun_time = 89,
    key_pct_explode = 90,
    key_catch_ef = 91,
    key_flags = 521,
    key_range_shape = 526,
    key_shape_s0 = 530,
};

constexpr i64 kLimit = 2147483647;

// Being found does not mean being alive: CalcDamage and ApplyDamage still ask IsDead, because some
// skills may hit the dead.
SNpc* Live(i32 idx) { return SNpcStore::GetNpc(idx); }

// The range is symmetric, so a result can be negated without overflow, as CalcHurt does with
// -Sat(part.value).
i32 Sat(i64 v) { return static_cast<i32>(v > kLimit ? kLimit : v < -kLimit ? -kLimit : v); }

// Widening to 64 bits comes before the subtraction, since the difference of two 32-bit coordinates
// may not fit in 32 bits, let alone its square.
i64 Dist3(const SLogicVectorBase& a, const SLogicVectorBase& b) {
    const i64 dx = static_cast<i64>(a.x) - b.x, dy = static_cast<i64>(a.y) - b.y, dz = static_cast<i64>(a.z) - b.z;
    return g_MathUtility.Sqrt(dx * dx + dy * dy + dz * dz);
}

// The player that an honour counts for: a living player avatar or player's pet with its player.
SPlayer* HonorPlayer(const SNpc* attacker) {
    if (!attacker || attacker->IsDead() || !attacker->IsGamerType()) return nullptr;
    return attacker->GetRltPlayer();
}

// The instance hooks are optional; a null player or an unset hook counts as not scored.
u32 Scored(SPlayer* p) {
    const SDamagePlayerOps& ops = SGetDamagePlayerOps();
    return p && ops.inScoredInstance && ops.inScoredInstance(p) ? 1 : 0;
}

// Drops the event outside a scored instance, so callers can report without checking first.
void InstanceEvent(SPlayer* p, u32 kind, i32 value) {
    const SDamagePlayerOps& ops = SGetDamagePlayerOps();
    if (Scored(p) && ops.instanceEvent) ops.instanceEvent(p, kind, value);
}

// Marks bits on the open group unless one of the guard bits is set; then the instance hears of it.
void MarkHonor(SNpc* attacker, SDamageHelper* damage, u32 guard, u32 bits, i32 value) {
    // A guard of 0 blocks nothing, so such a mark can repeat; a guard holding the mark's own bit
    // lets it through once per open group. Without a helper, or without a player behind a living
    // attacker, both the mark and the event are dropped.
    if (!damage || (damage->GetCurGroupHonor() & guard) != 0) return;
    SPlayer* p = HonorPlayer(attacker);
    if (!p) return;
    damage->MarkCurGroupHonor(bits);
    InstanceEvent(p, bits, value);
}

// A cell of the skill's row, through the open hit's copy when there is one.
i32 Cell(const SSkillHitVals* hv, const SSkillAttrQueryer& row, i32 col) { return hv ? hv->Col(row, col) : row.Int(col); }

// The hurt columns of a victim's template, read once per template within a hit.
struct SHurtTpl {
    i32 special, forceType, forceParam;
};
// The cache holds one template: victims with templates 10, 10, 12, 10 cause three reads.
// hurtTplSet is needed because the id comparison alone cannot tell an empty cache from a filled
// one. This relies on the three values depending on the template alone and not on the single
// victim.
SHurtTpl HurtTplOf(const SSkillHitVals* hv, const SNpc& v) {
    if (!hv) return {v.GetSpecialFlags(), v.GetForceMinistunType(), v.GetForceMinistunParam()};
    if (!hv->hurtTplSet || hv->hurtTpl != v.GetTemplateId()) {
        hv->hurtTpl = v.GetTemplateId(), hv->hurtTplSet = 1;
        hv->hurtSpecial = v.GetSpecialFlags();
        hv->hurtForceType = v.GetForceMinistunType(), hv->hurtForceParam = v.GetForceMinistunParam();
    }
    return {hv->hurtSpecial, hv->hurtForceType, hv->hurtForceParam};
}

// The hurt direction between the bearing a from the origin and the aim dir: the bisector of the smaller
// angle between them.
i32 Bisect(i32 a, i32 dir) {
    a &= 0xFFFF, dir &= 0xFFFF;
    if (a == dir) return dir;
    // A full circle is 65536 units, and the difference is folded into half a circle so that the
    // short way round is halved. For a = 60000 and dir = 2000, d is -58000, folded to 7536; half
    // of it added to a gives 63768, which lies between the two across the zero point.
    i32 d = dir - a;
    if (d > 32768) d -= 65536;
    if (d < -32768) d += 65536;
    return (a + d / 2) & 0xFFFF;
}

}  // namespace

// Null tells the callers to fall back on the skill's own columns or on 100 percent. It results
// from a negative key, a missing caster, a skill without an action, or an attack that has no
// motion action.
const SMotionSkillDmgKeyFrame* SSkill::KeyOf(const SNpc* caster, i32 key) const {
    if (!caster || key < 0) return nullptr;
    const i32 act = GetActionId();
    if (act == -1) return nullptr;
    // The template names an attack; its keys are those of the attack's motion action.
    const i32 motion = SNpcAttackId2ActId(act);
    return motion < 0 ? nullptr : caster->GetDmgData(static_cast<u32>(motion), key);
}

// An unknown skill id gets the longer value too, as the row is then invalid.
i32 SSkill::GetPreCalcFrame() const {
    SSkillAttrQueryer q(m_id);
    return q.IsValid() && (q.Int(skill_attr_hurtaway_prob) != 0 || q.Int(skill_attr_hurtback_prob) != 0) ? 2 : 3;
}

void SSkill::CalcHurtawayParam(i32 dir, i32 dist, i32 height, i32& vx, i32& vy, i32& vz) {
    // The shift shows the scale of the angle functions: 65536 stands for 1, so a cosine of 32768
    // with dist 100 gives 50. The product is formed in 64 bits because 65536 times a dist of 40000
    // no longer fits in 32.
    vx = static_cast<i32>(static_cast<i64>(g_MathUtility.AngleCos(dir)) * dist >> 16);
    vy = static_cast<i32>(static_cast<i64>(g_MathUtility.AngleSin(dir)) * dist >> 16);
    vz = height;
}

// Only the third argument, the percent, counts. A call rolls anew, so the caller must keep the
// answer rather than ask twice for one decision.
u32 SSkill::ExcHurtAway(i32, i32, i32 p) { return SLogicRandPercent(p) ? 1 : 0; }
u32 SSkill::ExcHurtBack(i32, i32, i32 p) { return SLogicRandPercent(p) ? 1 : 0; }

// ---- honours ----

void SSkill::OnHonorMinistun(SNpc* a, SDamageHelper* d) { MarkHonor(a, d, 7, skill_dmg_honor_ministun, 0); }
// Ministun, sky and land share the guard 7: once one of the three lowest honour bits is set in the
// group, none of the three is marked any more.
void SSkill::OnHonorSky(SNpc* a, SDamageHelper* d) { MarkHonor(a, d, 7, skill_dmg_honor_sky, 0); }
void SSkill::OnHonorLand(SNpc* a, SDamageHelper* d) { MarkHonor(a, d, 7, skill_dmg_honor_land, 0); }

// With guard 0 this can be marked again for further victims of the same group, and the instance
// hears each one's ratio.
void SSkill::OnHonorRecover(SNpc* a, SDamageHelper* d, i32, i32 ratio) {
    MarkHonor(a, d, 0, skill_dmg_honor_recover, ratio);
}

// Guarded by its own bit, so a hit on five victims reports one final kill at most. Multikill and
// OnHonorImekill work alike; for multikill this means that the first count passed in a group is
// the one reported.
void SSkill::OnHonorFinalKill(SNpc* a, SDamageHelper* d) {
    MarkHonor(a, d, skill_dmg_honor_finalkill, skill_dmg_honor_finalkill, 0);
}

void SSkill::OnHonorMultikill(SNpc* a, SDamageHelper* d, i32 kills) {
    MarkHonor(a, d, skill_dmg_honor_multikill, skill_dmg_honor_multikill, kills);
}

void SSkill::OnHonorImekill(SNpc* a, SDamageHelper* d) {
    MarkHonor(a, d, skill_dmg_honer_speedkill, skill_dmg_honer_speedkill, 0);
}

// Both bits guard either mark, so a group carries the damaging or the healing critical, whichever
// came first.
void SSkill::OnHonorExplode(SNpc* a, SDamageHelper* d, u32 positive) {
    MarkHonor(a, d, skill_dmg_honor_explode | skill_dmg_honor_extendhel,
              positive ? skill_dmg_honor_explode : skill_dmg_honor_extendhel, 0);
}

void SSkill::OnHonorBreak(SNpc* a, SNpc* victim, SDamageHelper* d, SDamageRecord* rec) {
    SPlayer* p = HonorPlayer(a);
    // Does not go through MarkHonor because the victim's side has to be served as well. A final
    // kill in the group blocks the break, but an earlier break does not, so several victims can
    // count.
    if (!p || !d || (d->GetCurGroupHonor() & skill_dmg_honor_finalkill) != 0) return;
    d->MarkCurGroupHonor(skill_dmg_honor_break);
    InstanceEvent(p, skill_dmg_honor_break, 0);
    if (!victim || !victim->IsGamerType()) return;
    // Bit 2 of hitBits marks a break, bit 4 a keep and bit 1 a critical. It is or-ed in because
    // CalcDamage has already written the critical bit.
    if (rec) rec->hitBits |= 2;
    // The victim's player hears of it only if the attacker's player is in a scored instance;
    // InstanceEvent then checks the victim's own player.
    if (SPlayer* vp = victim->GetRltPlayer(); vp && Scored(p)) InstanceEvent(vp, skill_dmg_honor_breaked, 0);
}

// Takes no damage helper, so a keep shows in the record and in the instance event but marks no
// group.
void SSkill::OnHonorKeep(SNpc* victim, SDamageRecord* rec) {
    if (!victim || !victim->IsGamerType()) return;
    SPlayer* vp = victim->GetRltPlayer();
    if (!vp) return;
    if (rec) rec->hitBits |= 4;
    InstanceEvent(vp, skill_dmg_honor_keep, 0);
}

void SSkill::OnHonorRollback(SNpc* actor) {
    if (!actor || !actor->GetRltPlayer()) return;
    InstanceEvent(actor->GetRltPlayer(), skill_dmg_honor_rollback, 0);
    // A rollback belongs to no hit, so it opens a group of its own. The mark must be set before
    // SyncHonor and the sync must come before the group is closed. This is sent outside scored
    // instances as well, where InstanceEvent does nothing.
    SDamageHelper damage;
    damage.BeginDamageGroup(-1);
    damage.MarkCurGroupHonor(skill_dmg_honor_rollback);
    damage.SyncHonor(actor->GetIndex(), 0, m_id);
    damage.EndDamageGroup();
}

// ---- damage of one victim ----

void SSkill::CalcDamage(SDamageRecord* rec, const SSkillAttrQueryer& row, i32 caster, const SLogicVector& origin,
                        i32 dir, i32 victimIdx, i32 trigger, i32 lookAhead, i32* pause, SDamageRecord* pauseRec,
                        i32 keyIndex, const SSkillCalcEnv* env, i32 missile, i32 t, u32 noStatus,
                        SDamageHelper* damage) {
    (void)t;
    // Cleared ahead of the early returns, so the caller does not read a stale pause when the hit
    // is dropped.
    if (pause) *pause = 0;
    SNpc* a = Live(caster);
    SNpc* v = Live(victimIdx);
    // On the early returns here and below the record keeps what the caller passed in, so it should
    // arrive cleared.
    if (!rec || !a || !a->GetMap() || !v || !row.IsValid()) return;
    // An area hit computed its caster's side once for all its victims; a single hit computes it here.
    const SSkillHitVals* hv = SSkillHitScope::Of(this, caster);
    // Computes the caster's side, opens a scope for it and calls itself once more; the inner call
    // finds the values through SSkillHitScope::Of and goes past this block. CalcHurt and
    // CalcMiniStun look them up the same way, so the scope has to stay open until the inner call
    // returns. Being declared after own, it also ends before own is destroyed.
    if (!hv) {
        SSkillHitVals own;
        FillHitVals(own, *a);
        SSkillHitScope scope(this, &own);
        CalcDamage(rec, row, caster, origin, dir, victimIdx, trigger, lookAhead, pause, pauseRec, keyIndex, env,
                   missile, t, noStatus, damage);
        return;
    }
    auto col = [&](i32 c) { return hv->Col(row, c); };
    const i32 mask = col(skill_attr_target);
    // Bit 32 of the target mask lets a skill hit the dead; ApplyDamage repeats this test when the
    // record is carried out.
    if (v->IsDead() && (mask & 32) == 0) return;
    if (v->IsNoCtrlDoding()) return;
    const u32 damaging = col(skill_attr_damage_avalable) != 0 ? 1 : 0;
    const SMotionSkillDmgKeyFrame* key = KeyOf(a, keyIndex);
    const i32 pctDamage = key ? key->U8(key_pct_damage) : 100;
    const i32 pctExplode = key ? key->U8(key_pct_explode) : 100;

    SOutputDamageInfo parts[8];
    const i32 dtype = col(skill_attr_damage_type);
    for (SOutputDamageInfo& p : parts) p.type = dtype, p.value = 0;

    if (damaging) {
        const u32 positive = hv->positive;
        const i64 level = a->GetCalcLevel();
        SNpcNumeric* num = a->GetNumeric();
        // Bit 1 is physical, bit 2 magic and bit 4 elemental; which of the five elements count is
        // a separate mask.
        const i32 kinds = a->GetAttackDmgType();
        // Physical and magic: a negative value or percent heals.
        for (i32 k = 0; k < 2; ++k) {
            if ((kinds & (1 << k)) == 0) continue;
            // The second argument of HitDamageVal and HitDamageP picks the pair: 0 and 1 physical
            // and magic, 2 to 6 element damage, 7 to 11 element triggers, 12 to 17 debuff
            // triggers. Element 3 thus has its damage at 5 and its trigger at 10.
            i32 val = HitDamageVal(*hv, k, level), pct = HitDamageP(*hv, k);
            if (val == 0 && pct == 0) continue;
            u32 hostile = 1;
            // One negative value is enough, and both signs are flipped: val 50 with pct -10 goes
            // in as a heal of -50 and 10.
            if (val < 0 || pct < 0) hostile = 0, val = -val, pct = -pct;
            parts[k].value = num->GetPhyMagDamageTo(k, v, hostile, val, pct, pctDamage);
        }
        if (positive)
            parts[2].value = num->GetIgnoreDefenseDamageTo(v, 0, col(skill_attr_npcdamage_percent), pctDamage);
        const i32 elems = a->GetAttackElemDmgType();
        if ((kinds & 4) && elems != 0) {
            for (i32 e = 0; e < 5; ++e) {
                if ((elems & (1 << e)) == 0) continue;
                const i32 val = HitDamageVal(*hv, 2 + e, level), pct = HitDamageP(*hv, 2 + e);
                // Zero counts as damage here, so an element with val and pct both 0 is still
                // computed, whereas the physical and magic loop skips such a pair. The trigger is
                // rolled for damage and not for an elemental heal.
                if (val >= 0 && pct >= 0) {
                    parts[3 + e].value = num->GetElemDamageTo(v, 1, e, val, pct, pctDamage);
                    const i32 tv = HitDamageVal(*hv, 7 + e, level), tp = HitDamageP(*hv, 7 + e);
                    if ((tv >= 1 || tp >= 1) &&
                        SLogicRandPercent(Sat(num->GetElemDmgTrigProb(v, e, tv, tp, pctDamage))))
                        rec->triggerBits |= 1u << e;
                } else {
                    parts[3 + e].value = num->GetElemDamageTo(v, 0, e, -static_cast<i64>(val), -pct, pctDamage);
                }
            }
        }
        if (positive) {
            // Debuffs take bits 5 to 10, behind the five element bits. ApplyDamage reads them back
            // with the same shift, so debuff 2 is bit 7 in both places.
            for (i32 d = 0; d < 6; ++d) {
                const i32 val = HitDamageVal(*hv, 12 + d, level), pct = HitDamageP(*hv, 12 + d);
                if ((val > 0 || pct > 0) &&
                    SLogicRandPercent(Sat(SNpcNumeric::DebuffTrigProb(
                        a->GetDebuffAttr(static_cast<u32>(d), 0, compound_current_idx),
                        v->GetDebuffAttr(static_cast<u32>(d), 1, compound_current_idx), hv->debuffA,
                        col(skill_attr_debuffbaseprob_0 + d)))))
                    rec->triggerBits |= 1u << (5 + d);
            }
        }
        // Critical strike.
        u32 critical = 0;
        {
            const i64 e = a->GetExplode(compound_current_idx), r = v->GetExplodeRist(compound_current_idx);
            // With e = 300, r = 100, explodeA = 50, explodeB = 5 and level 10, s is 500; an
            // explodeC of 100 then gives a base of 100 * 300 / 500 = 60. A sum of 0 takes e itself
            // and so avoids dividing by zero.
            const i64 s = e + r + hv->explodeA + static_cast<i64>(hv->explodeB) * level;
            const i64 base = s != 0 ? static_cast<i64>(hv->explodeC) * e / s : e;
            // The attacker's side answers first, the key's percent scales that answer, and the
            // victim's side has the last word. m_explodeProbChg counts in tenths: 50 adds 5, and
            // anything below 10 is lost in the division.
            const i32 chance =
                a->OnExplodeOut(victimIdx, Sat(col(skill_attr_explode_prob) + m_explodeProbChg / 10 + base));
            const i32 chance2 = v->OnExplodeIn(caster, Sat(static_cast<i64>(chance) * pctExplode / 100));
            if (chance2 > 0 && SLogicRandPercent(chance2)) {
                // A percent on the whole part, not a bonus on top: a column of 150 with a change
                // of 200 gives 170, so 1000 becomes 1700. Heals are multiplied too.
                const i64 mul = static_cast<i64>(col(skill_attr_explode_damage)) + m_explodeDmgChg / 10;
                for (SOutputDamageInfo& p : parts) p.value = p.value * mul / 100;
                OnHonorExplode(a, damage, positive);
                critical = 1;
            }
        }
        if (hv->pvpBalance) {
            const i64 b = SNpcSettingKey("npc_dmgcal_param_b");
            for (SOutputDamageInfo& p : parts)
                if (p.value != 0) p.value = p.value * b / 100;
        }
        // The statuses of both sides see the parts and may fill the reflection.
        SOutputDamageInfo reflect[8];
        SDamageWrapper out(parts, 8, col(skill_attr_hurtpercent));
        SDamageWrapper back(reflect, 8, 0);
        a->OnDotOut(victimIdx, out, back, 0, m_id);
        v->OnDotIn(caster, out, back, 0, m_id);
        for (i32 e = 0; e < 5; ++e)
            if ((kinds & 4) == 0 || (elems & (1 << e)) == 0) parts[3 + e].value = 0;
        // Slots of kinds the attacker does not deal are emptied after both status callbacks, so
        // whatever was written into them there does not reach the victim. Slot 2 belongs to no
        // kind bit and stays.
        if ((kinds & 1) == 0) parts[0].value = 0;
        if ((kinds & 2) == 0) parts[1].value = 0;
        // A plain assignment, so it must come before OnHonorKeep below and OnHonorBreak in DoHurt,
        // which add their bits to this field.
        rec->hitBits = static_cast<u8>(critical);
        const SMissle* from = SGetMissle(missile);
        i32 rl = 0, rm = 0;
        a->CalcDamage(victimIdx, reflect, 8, rl, rm, from ? 2 : 0, from ? from->GetTemplateId() : m_id, 0, 1);
        // The reflected loss is only noted here; ApplyDamage hands it to the attacker through
        // RecvDamage.
        rec->reflectLife = rl, rec->reflectMana = rm;
        i32 life = 0, mana = 0;
        v->CalcDamage(caster, parts, 8, life, mana, 0, m_id, positive, positive);
        if (env) life = Sat(static_cast<i64>(life) * env->hitPercent / 100), mana = Sat(static_cast<i64>(mana) * env->hitPercent / 100);
        if (positive && v->GetMinistunLine(0) > 0) {
            const i64 p = v->GetMinistunDmgP();
            life = Sat(life * p / 100), mana = Sat(mana * p / 100);
        }
        rec->life = life, rec->mana = mana;
        // A negative result is a gain. The ratio is a whole number of full bars: a heal of 250 on
        // a limit of 100 gives 2, and one below the limit gives 0 and no honour. If both are
        // healed, a ratio from mana replaces the one from life.
        if (life < 0 || mana < 0) {
            i32 ratio = 0;
            const i32 lmax = v->GetLifeUpLimit(compound_current_idx), mmax = v->GetManaUpLimit(compound_current_idx);
            if (life < 0 && lmax != 0) ratio = -life / lmax;
            if (mana < 0 && mmax != 0) ratio = -mana / mmax;
            if (ratio != 0) OnHonorRecover(a, damage, static_cast<i32>(critical), ratio);
        }
        if (v->IsKeepProtecting() && positive) OnHonorKeep(v, rec);
    }

    // Runs for skills without damage as well, with zero parts. It must follow the block above
    // because physical and magic parts drain the victim's lines.
    CalcHurt(rec, row, a, v, parts, origin, dir, trigger, lookAhead, pause, pauseRec, keyIndex, key, missile);

    if (!v->IsDead() && v->GetPosType() == 0) v->OnSkyAtked();
    // Asked again because the callbacks above have run since the first test. A victim found dead
    // here gets no throw, no hurt motion and no status.
    if (v->IsDead() && (mask & 32) == 0) return;
    const i32 catchEf = key ? key->I32(key_catch_ef) : col(skill_attr_catchef);
    // The throw waits until the hurt is worked out: CalcMiniStun asks who holds the victim to find
    // the launch point, and a throw can end that hold.
    if (catchEf == 2) a->ForceThrow(key ? (key->I32(key_hurt_mode) != 2 ? 1 : 0) : 1);
    DoHurt(rec, a, v, trigger, lookAhead, damage);

    if (noStatus) return;
    // Index -1 means a hit without a key, which takes the statuses of the skill's row. An index
    // that finds no key frame gives none.
    if (keyIndex == -1) {
        if (hv->targetStatus) ApplyStatus(row, caster, victimIdx, 2);
        return;
    }
    if (!key) return;
    i32 id = key->I32(key_victim_status);
    if (id == 0) return;
    // A key carrying 190 is sent down the skill's own status path; this value is not added as a
    // status id.
    if (id == 190) {
        ApplyStatus(row, caster, victimIdx, 2);
        return;
    }
    // The id is replaced but the chance is added: a key chance of 30 with m_tgtStatusProb 20 gives
    // 50. For both members -1 means no change. A key whose status is 0 has already returned, so
    // the override cannot give it one.
    if (m_tgtStatus != -1) id = m_tgtStatus;
    i32 chance = key->U8(key_victim_status_prob);
    if (m_tgtStatusProb != -1) chance += m_tgtStatusProb;
    if (id > 0 && SLogicRandPercent(chance)) a->AddStatusTo(v, static_cast<u32>(id), m_id, -2);
}

// ---- the hurt decision ----

void SSkill::CalcHurt(SDamageRecord* rec, const SSkillAttrQueryer& row, SNpc* a, SNpc* v,
                      const SOutputDamageInfo* parts, const SLogicVector& origin, i32 dir, i32 trigger, i32 lookAhead,
                      i32* pause, SDamageRecord* pauseRec, i32 keyIndex, const SMotionSkillDmgKeyFrame* key,
                      i32 missile) {
    const SSkillHitVals* hv = SSkillHitScope::Of(this, a->GetIndex());
    auto col = [&](i32 c) { return Cell(hv, row, c); };
    // With a key its switch alone decides; without one, a single nonzero column of the three is
    // enough. Returning here leaves hurtType as it was, and DoHurt does nothing for 0.
    if (key ? key->I32(key_hurt_switch) == 0
            : col(skill_attr_hurtaway_prob) == 0 && col(skill_attr_hurtback_prob) == 0 &&
                  col(skill_attr_hurtpercent) == 0)
        return;
    u32 broke = 0, kind = 0;
    const i32 lines[2] = {1, 2};
    for (i32 k : lines) {
        if (!v->IsMinistunTypeEnabled(static_cast<u32>(k))) continue;
        const SOutputDamageInfo& part = parts[k - 1];
        if (part.type == 0 && part.value >= 1 && v->GetMinistunLine(static_cast<u32>(k)) >= 1) {
            const i32 d = -Sat(part.value);
            if (k == 1) v->ModPhyMinistunLV(d);
            else v->ModMagMinistunLV(d);
            if (v->GetMinistunLine(static_cast<u32>(k)) == 0) {
                broke = 1;
                v->GetAICtrl()->OnMinistunHurt(a, k);
            }
        }
        if (v->GetMinistunLine(static_cast<u32>(k)) == 0) kind = static_cast<u32>(k);
    }
    if (v->IsMinistunTypeEnabled(0)) {
        const i64 m = a->GetCompoundAttr(SNCA_ATTR7, compound_current_idx);
        const i64 val = static_cast<i64>(col(skill_attr_ministun)) + m_ministunChg;
        const i64 q = key ? key->U8(key_pct_ministun) : 100;
        const i64 r = v->GetActMinistunResist();
        // With resistance 20, val 50, q 100 and m 100 the amount is (80 + 50) * 100 / 100 = 130.
        // The lower clamp keeps a high resistance from turning the hit into a recovery of the
        // line.
        i64 amount = ((100 - r) + val * q / 100) * m / 100;
        amount = amount < 0 ? 0 : amount > kLimit ? kLimit : amount;
        v->RecvMinistun(a->GetIndex(), static_cast<i32>(amount));
        if (v->GetMinistunLine(0) == 0) {
            broke = 1;
            v->GetAICtrl()->OnMinistunHurt(a, 0);
        }
    }
    // A missile's hit forces control by its own template; every hit also by its key, or the skill without one.
    const SMissle* m = SGetMissle(missile);
    const u32 byMissile = m && (SMissleAttrQueryer(m->GetTemplateId()).Int(missle_mcolide_flag) & missle_cf_force_ctrl);
    const u32 forced = byMissile || (key ? (key->U8(key_flags) & 16) != 0 : ForceCtrl(row));
    // Forced control stands in for a break when no line gave way, and does so with kind 0. Victims
    // of function type 256 are exempt.
    if (forced && !v->ChkFunctionType(256) && !broke) broke = 1, kind = 0;
    u32 doHurt = broke;
    // A victim under IsNoCtrling ignores a break of kind 0 but still reacts once its physical or
    // magic line is empty. This has to follow the forced case, which may have reset kind.
    if (v->IsNoCtrling() && kind == 0) doHurt = 0;
    if (key && key->I32(key_hurt_mode) == 0) doHurt = 0;

    i32 pauseMs = 0;
    // Flag bit 32 takes the key's pause in any case. Otherwise a pause needs a key, a nonzero
    // skill_attr_fadehurt_allow and a victim that is not hurt.
    if (key && (key->U8(key_flags) & 32)) pauseMs = key->PauseMs();
    else if (col(skill_attr_fadehurt_allow) == 0 || doHurt) pauseMs = 0;
    else pauseMs = key ? key->PauseMs() : 0;
    if (pauseMs != 0 && pause) {
        // Milliseconds become frames of 50: 30 already pending plus 120 gives 3. A sum below 50
        // gives 0 and does not pass the comparison. The pause record gets hurtType 4, which
        // ApplyTarget turns into a pause of the attacker for p[0] frames.
        const i32 frames = (v->GetDeltaAtkPauseTime() + pauseMs) / 50;
        if (frames > *pause) {
            *pause = frames;
            if (pauseRec) {
                pauseRec->SetVictim(v);
                pauseRec->hurtType = 4;
                pauseRec->p[0] = frames;
                pauseRec->p[1] = static_cast<i32>(a->GetDir());
            }
        }
    }
    if (!doHurt) {
        // Type 5 moves nobody, but being nonzero it still lets DoHurt mark honours for what the
        // victim was doing.
        rec->ministunType = 0, rec->hurtType = 5, rec->noCtrl = 1;
        return;
    }
    rec->ministunType = static_cast<u8>(kind);
    // Counted in frames: a change of 500 ms is 10, plus a column of 12 and the fixed 2 makes 24; a
    // key percent of 50 leaves 12.
    const i64 time = (static_cast<i64>(m_ministunTimeChg) / 50 + col(skill_attr_ministuntime) + 2) *
                     (key ? key->U8(key_pct_ministun_time) : 100) / 100;
    CalcMiniStun(rec, Sat(time), row, a->GetIndex(), origin, dir, v->GetIndex(), trigger, lookAhead, 0, keyIndex);
}

void SSkill::CalcNormalMinistunPos(const SLogicVector& origin, i32 hurtDir, i32 attacker, const SLogicVector&,
                                   i32 victim, const SLogicVector& victimPos, SLogicVector& out) {
    out = victimPos;
    SNpc* a = Live(attacker);
    SNpc* v = Live(victim);
    if (a && v) PushOutOfBody(origin, hurtDir, a, v, v->GetSpecialFlags(), victimPos, out);
}

// Moves a victim standing too close to the origin outwards along hurtDir and returns how far it
// went, 0 if it stays. Radii of 100 and 80 give a reach of 244, so a victim 200 away is pushed by
// 44. Special flag 4 exempts a victim.
i64 SSkill::PushOutOfBody(const SLogicVector& origin, i32 hurtDir, SNpc* a, SNpc* v, i32 special,
                          const SLogicVector& victimPos, SLogicVector& out) {
    out = victimPos;
    if ((special & 4) != 0) return 0;
    const i64 reach = static_cast<i64>(a->GetR()) + v->GetR() + 64;
    // Far outside the bodies (the rounded root is never more than one below the true one): no root needed.
    const i64 dx = static_cast<i64>(origin.x) - victimPos.x, dy = static_cast<i64>(origin.y) - victimPos.y,
              dz = static_cast<i64>(origin.z) - victimPos.z;
    const i64 sq = dx * dx + dy * dy + dz * dz;
    if (reach < 0 || sq >= (reach + 2) * (reach + 2)) return 0;
    const i64 d = Dist3(origin, victimPos);
    if (d >= reach) return 0;
    const i32 push = static_cast<i32>(reach - d);
    SLogicVector to = victimPos;
    to.ExtendByAngle(hurtDir, push);
    SMap* map = v->GetMap();
    SMapGeometry* geo = map ? map->GetGeometry() : nullptr;
    if (!geo) {
        out = to;
    } else {
        SLogicVectorBase ground;
        // If no ground position is found, out remains victimPos and the result is 0. The distance
        // is measured from where the victim really ends up, so it may differ from push.
        if (geo->DetectGetGroundNextPos(victimPos, to, push * 2, ground, v->GetBarrier(), v->GetMoveCollideFilter(),
                                        v->GetCollideChkFlag(), nullptr, nullptr, 0, 0))
            out = ground;
    }
    return Dist3(victimPos, out);
}

// Decides and fills the record without moving anyone. The plain hurt, type 1, is written first and
// then overwritten if the victim is flung (2) or pushed back (3). A failed roll further down
// therefore still leaves the plain hurt. The slots of p change meaning with hurtType, so DoHurt
// must read them exactly as written here.
void SSkill::CalcMiniStun(SDamageRecord* rec, i32 time, const SSkillAttrQueryer& row, i32 attacker,
                          const SLogicVector& origin, i32 dir, i32 victim, i32, i32 lookAhead, i32 pauseOnly,
                          i32 keyIndex) {
    SNpc* a = Live(attacker);
    SNpc* v = Live(victim);
    if (!rec || !a || !v || !a->GetMap()) return;
    const SMotionSkillDmgKeyFrame* key = KeyOf(a, keyIndex);
    const SSkillHitVals* hv = SSkillHitScope::Of(this, attacker);
    auto col = [&](i32 c) { return Cell(hv, row, c); };
    const SHurtTpl tpl = HurtTplOf(hv, *v);
    SLogicVector target;
    v->GetCurHuntingPos(lookAhead, target);
    i32 h;
    // A self-inflicted hit has no bearing, so the direction opposite to its own facing is used.
    if (a == v) {
        h = static_cast<i32>((a->GetDir() + 32768) & 0xFFFF);
    } else {
        const i32 bearing = g_MathUtility.RotByZAxis(target.x - origin.x, target.y - origin.y);
        h = Bisect(bearing, dir);
    }
    SLogicVector pushed;
    const i64 push = PushOutOfBody(origin, h, a, v, tpl.special, target, pushed);
    const i32 ft = tpl.forceType, fp = tpl.forceParam;
    const i32 special = tpl.special;
    const i32 mode = key ? key->I32(key_hurt_mode) : -1;
    const u32 salt = v->GetID();

    // Special flag 64 suppresses the plain hurt unless the template forces type 1 or 2. A forced
    // type also replaces the motion number in p[5], and its parameter the time: 600 ms becomes 12
    // frames, while -1 keeps the computed time.
    if ((special & 64) == 0 || ft == 1 || ft == 2) {
        rec->hurtType = pauseOnly ? 4 : 1;
        rec->p[0] = time;
        rec->p[1] = (h + 32768) & 0xFFFF;
        rec->p[2] = pushed.x, rec->p[3] = pushed.y, rec->p[4] = pushed.z;
        rec->p[5] = mode == 1 ? key->HurtValue(0) : col(skill_attr_hurtnormal_type);
        if (ft != 0) {
            rec->p[5] = ft == 1 ? 0 : 1;
            if (fp != -1) rec->p[0] = fp / 50;
        }
    }
    if (pauseOnly) return;

    if (ft == 0) {
        // The key's chance comes first; without a key frame the column applies for an index below
        // 1, and later indexes get 100. Enhance flag 16 makes the fling certain.
        i32 pa = key ? key->I32(key_hurtaway_prob) : (keyIndex < 1 ? col(skill_attr_hurtaway_prob) : 100);
        if (m_sync[skill_sync_enhance_flags] & 16) pa = 100;
        const i32 fs = key ? key->I32(key_fly_style) : col(skill_attr_flystyle);
        i32 dist = 0, height = 0, g = 0, air = 0;
        u32 away = 0;
        // Special flag 8 protects a victim from being flung, except by fly style 2.
        if ((special & 8) == 0 || fs == 2) {
            if (key) {
                // What HurtValue returns depends on the key's hurt mode. In mode 2 the values are
                // distance, height and gravity; in mode 3, further down, the first is the push
                // distance and the second its chance; in mode 1 the first is the motion number.
                if (mode == 2 && SLogicRandPercent(pa)) {
                    away = 1;
                    dist = key->HurtValue(0), height = key->HurtValue(1), g = key->HurtValue(2);
                    air = key->I32(key_air_rate);
                }
            } else if (pa >= 1 && ExcHurtAway(0, 0, pa)) {
                away = 1;
                dist = col(skill_attr_flydist), height = col(skill_attr_flyhight);
                g = col(skill_attr_flyg), air = col(skill_attr_flyrate);
            }
        }
        if (away) {
            if (dist < 0) dist = 1;
            // A victim held by the attacker flies from where the key's catch point puts it.
            if (key && (key->I32(key_catch_ef) & 2) && v->GetCatcher() == a) {
                // The key's offsets are meant for a caster at 100 percent: at 150 a forward offset
                // of 80 becomes 120 before it is turned to the caster's facing.
                const i64 pct = a->GetCompoundAttr(SNCA_SCALE, compound_current_idx);
                i32 wx = 0, wy = 0;
                g_MathUtility.TransDeltaLocalToWorld(static_cast<i32>(key->I32(key_offset_fwd) * pct / 100),
                                                     static_cast<i32>(key->I32(key_offset_side) * pct / 100),
                                                     static_cast<i32>(a->GetDir()), wx, wy);
                target = SLogicVector(origin.x + wx, origin.y + wy,
                                      origin.z + static_cast<i32>(key->I32(key_offset_up) * pct / 100));
            }
            const i32 pitch = a->GetAction()->GetSkillActPitch();
            i32 chase;
            if (key) {
                const i32 shape = key->I32(key_range_shape);
                if (key->I32(key_hurtaway_flags) & 1) chase = 2;
                else if (shape == 3) chase = 0;
                else if (shape == 1) chase = key->I32(key_shape_s0 + 8) <= 32768 ? 1 : 0;
                else chase = 1;
            } else {
                chase = col(skill_attr_flyflag);
            }
            const i32 pitchAf = key ? ((key->I32(key_hurtaway_flags) & 2) ? 1 : 0) : col(skill_attr_flypitchaf);
            if (pitchAf) {
                // Height must be raised before dist is shortened, as both use the full distance. A
                // pitch with sine 32768 turns dist 100 and height 20 into height 70 and dist 86.
                height += static_cast<i32>(static_cast<i64>(g_MathUtility.AngleSin(pitch)) * dist >> 16);
                dist = static_cast<i32>(static_cast<i64>(g_MathUtility.AngleCos(pitch)) * dist >> 16);
            }
            // Aimed at the cast point: the launch that lands there.
            i32 cx = 0, cy = 0, cz = 0;
            // Twenty frames of 50 ms make a second, so speed is multiplied by 20 and gravity by
            // 400 for the solver, and the result is divided by 20 to get back to frames. The
            // unsigned products wrap where signed ones would be undefined on overflow.
            if (key && (key->I32(key_hurtaway_flags) & 4) && a->GetCurCastParam(cx, cy, cz) && cx > 0)
                height = g_MathUtility.CaluLastSpeed(origin, SLogicVector(cx, cy, cz),
                                                     static_cast<i32>(static_cast<u32>(dist) * 20u),
                                                     static_cast<i32>(static_cast<u32>(g) * static_cast<u32>(-400))) /
                         20;
            air += m_hurtaway[3];
            const i32 d2 = std::max(0, dist + m_hurtaway[0] + static_cast<i32>(SLogicRand(8, salt)));
            const i32 h2 = height + m_hurtaway[1] + static_cast<i32>(SLogicRand(8, salt));
            const i64 nx = static_cast<i64>(a->GetPos().x) - target.x, ny = static_cast<i64>(a->GetPos().y) - target.y;
            // Compares squares to save a root: 40000 is 200 squared. Height is left out.
            const u32 near = nx * nx + ny * ny < 40000 ? 1 : 0;
            u32 fly = 0;
            SNpcAction::CalcHurtawayDir(static_cast<u32>(dir), origin, target, fly, d2, static_cast<u32>(chase), near);
            rec->dir = static_cast<u16>(fly);
            // Whatever stands between the victim and where it is flung stops it there.
            if (SMapGeometry* geo = v->GetMap() ? v->GetMap()->GetGeometry() : nullptr) {
                // Starts as the wanted end point, so the target stays unchanged if FlyTo writes
                // nothing.
                SLogicVectorBase reached = target;
                u32 flags = 0;
                geo->FlyTo(v->GetPos(), target, 14, &reached, &flags, v->GetBarrier(), v->GetMoveCollideFilter(),
                           v->GetCollideChkFlag(), nullptr, nullptr);
                target = reached;
            }
            rec->hurtType = 2;
            // For type 2 the slots hold the position, gravity, fly style, speed, height, rate and
            // landing time. DoHurt relies on this order, and ApplyDamage tests p[4] for fly style
            // 2.
            rec->p[0] = target.x, rec->p[1] = target.y, rec->p[2] = target.z;
            rec->p[3] = g;
            rec->p[4] = fs;
            rec->p[5] = d2;
            rec->p[6] = h2;
            rec->p[7] = air < 0 ? 1 : std::min(air, 255);
            rec->p[8] = col(skill_attr_ministuntime) == 0 ? SNpcSettingKey("npc_hurtaway_landkeep_frame") : time;
            return;
        }
    }

    i32 dist;
    // Reached if the victim was not flung. Template type 3 forces the push back and skips the
    // flag, mode and column tests. The returns in this branch keep the plain hurt if one was
    // written.
    if (ft != 3) {
        if (special & 4) return;
        if (key) {
            if (mode != 3 || !SLogicRandPercent(key->HurtValue(1))) return;
            dist = key->HurtValue(0);
        } else {
            if (col(skill_attr_hurtback_prob) < 1) return;
            dist = col(skill_attr_hurtback_dist);
        }
    } else {
        dist = key ? key->HurtValue(0) : col(skill_attr_hurtback_dist);
    }
    const i64 n = static_cast<i64>(dist) + m_hurtDistChg;
    const i64 j = SLogicRand(8, salt);
    i64 m;
    // A push covers at least the way out of the body: n = 50 with push = 80 and j = 3 gives 83. A
    // negative n is a pull that names the distance at which the victim should end: n = -300 and j
    // = 4 make -296, so a victim 400 away gets -104, and one 250 away is already nearer and gets
    // 0.
    if (n >= 1) {
        m = std::max(n, push) + j;
        if (m < 0) m = 0;
    } else {
        m = j + n;
        if (n < 0 && m > 0) m = 0;
        if (m < 0) {
            const i64 s = Dist3(origin, v->GetPos());
            m = -m <= s ? (-m) - s : 0;
        }
    }
    // Without a key the chance is rolled here, for a push forced by the template as well.
    if (!key && !ExcHurtBack(0, 0, col(skill_attr_hurtback_prob))) return;
    rec->hurtType = 3;
    // Unlike the plain hurt, this stores the position before the body push, because m already
    // contains that push.
    rec->p[0] = ft == 3 ? fp : Sat(m);
    rec->p[1] = h;
    rec->p[2] = target.x, rec->p[3] = target.y, rec->p[4] = target.z;
}

void SSkill::DoHurt(SDamageRecord* rec, SNpc* a, SNpc* v, i32 trigger, i32 lookAhead, SDamageHelper* damage) {
    if (rec->hurtType == 0) return;
    // Read before ForceHurt changes the victim's state: the honour depends on what the hit
    // interrupted.
    const u32 doing = v->GetDoing();
    if (doing == npcdo_hurt) {
        if (v->IsHurtawaySkying()) OnHonorSky(a, damage);
        else if (v->IsLanding()) OnHonorLand(a, damage);
        else OnHonorMinistun(a, damage);
    } else if (doing == npcdo_skill) {
        OnHonorBreak(a, v, damage, rec);
    }
    i32 p[9];
    std::memcpy(p, rec->p, sizeof p);  // the record is packed
    if (rec->hurtType == 2) {
        // The position is set first so that the flight starts from the point the record was
        // computed for.
        v->MoveTo(SLogicVector(p[0], p[1], p[2]), 1, 0);
        i32 vx, vy, vz;
        CalcHurtawayParam(rec->dir, p[5], p[6], vx, vy, vz);
        v->ForceHurt(rec->ministunType, 2, vx, vy, vz, p[3], p[4], p[7], p[8] + lookAhead, a->GetID(), trigger, m_id);
        v->ResetColExcepter(a->GetBarrier());
    } else if (rec->hurtType == 1 || rec->hurtType == 3) {
        // lookAhead extends type 1, where p[0] is a time; for type 3 p[0] is a distance and must
        // stay as it is.
        v->MoveTo(SLogicVector(p[2], p[3], p[4]), 1, 0);
        v->ForceHurt(rec->ministunType, rec->hurtType, p[0] + (rec->hurtType == 1 ? lookAhead : 0), p[1], p[5], 0, 0,
                     102, 0, 0, -1, 0);
    }
}

// ---- carrying a record out ----

void SSkill::ApplyTarget(const SDamageRecord* rec, i32 caster, i32 victim, i32 trigger) {
    if (!rec || rec->dodged) return;
    SNpc* v = Live(victim);
    // A victim that takes no damage application still lets the attacker's pause below go through.
    if (v && !v->GetNoDmgApply()) ApplyDamage(rec, caster, victim, trigger);
    if (rec->hurtType == 4)
        if (SNpc* a = Live(caster)) a->GetAction()->Pause(static_cast<u32>(rec->p[0]));
}

void SSkill::ApplyDamage(const SDamageRecord* rec, i32 caster, i32 victim, i32 trigger) {
    SNpc* a = Live(caster);
    SNpc* v = Live(victim);
    if (!rec || !a || !v) return;
    SSkillAttrQueryer row(m_id);
    if (!row.IsValid()) return;
    if (v->IsDead() && (row.Int(skill_attr_target) & 32) == 0) return;
    i32 g = v->GetG(-1), vx = 0, vy = 0, vz = 0;
    const i32 special = v->GetSpecialFlags();
    // trigger serves as the key index here. The velocity handed over with the damage uses the base
    // values of the key or row; the changes and random spread from CalcMiniStun are not in it,
    // just the direction from the record.
    if (const SMotionSkillDmgKeyFrame* key = KeyOf(a, trigger)) {
        if (key->I32(key_hurt_mode) == 2 && (special & 8) == 0) {
            CalcHurtawayParam(rec->dir, key->HurtValue(0), key->HurtValue(1), vx, vy, vz);
            g = key->HurtValue(2);
        }
    } else if (row.Int(skill_attr_hurtaway_prob) != 0 && (special & 8) == 0) {
        CalcHurtawayParam(rec->dir, row.Int(skill_attr_flydist), row.Int(skill_attr_flyhight), vx, vy, vz);
    }
    if (rec->life != 0 || rec->mana != 0) v->RecvDamage(caster, rec->life, rec->mana, vx, vy, vz, g, 0, this);
    if (rec->triggerBits) {
        // Element statuses come from the attacker's template and debuff statuses from the skill's
        // row. An id of 0 or below means that the trigger has no status to add.
        SNpcTemplateQueryer tpl(a->GetTemplateId());
        for (i32 e = 0; e < 5; ++e)
            if ((rec->triggerBits & (1u << e)) && tpl.IsValid()) {
                const i32 id = tpl.Int(SNTC_ELEMBUFFID_0 + e);
                if (id > 0) a->AddStatusTo(v, static_cast<u32>(id), m_id, -2);
            }
        for (i32 d = 0; d < 6; ++d)
            if (rec->triggerBits & (1u << (5 + d))) {
                const i32 id = row.Int(skill_attr_debuffbuffid_0 + d);
                if (id > 0) a->AddStatusTo(v, static_cast<u32>(id), m_id, -2);
            }
    }
    // Victims with special flag 0x4000 die as soon as they are pushed back or flung, except by fly
    // style 2. Returning here skips both the reflection and the attacker's AI callback.
    if (!v->IsDead() && (special & 0x4000) && (rec->hurtType == 3 || (rec->hurtType == 2 && rec->p[4] != 2))) {
        v->KillSelf(a);
        return;
    }
    if (rec->reflectLife != 0 || rec->reflectMana != 0)
        a->RecvDamage(victim, rec->reflectLife, rec->reflectMana, 0, 0, 0, 0, 0, nullptr);
    a->GetAICtrl()->OnSkillAttack(v, this);
}
