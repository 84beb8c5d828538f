// Follow-attack: the chase, the choice among up to five skills, range keeping, follow-up chains and giving
// up on a lost target; the AI's common cast at an actor and the cast-skill action.
#include "world/npc/npc.h"

#include <algorithm>

#include "platform/logic_math.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/npcstatuslist.h"
#include "world/combat/skill.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_ai.h"
#include "world/npc/npc_ai_geom.h"
#include "world/npc/npc_store.h"

namespace {

using npc_ai_geom::FlatDist2;

// Skill ids are accepted from 1 to this value inclusive, so an unused skill argument can be passed
// as 0.
constexpr u32 kMaxSkill = 4000;
// Kept as a squared distance (20000 * 20000) because it is compared with the result of FlatDist2.
constexpr i64 kChaseLimit2 = 400000000;  // 20000 units
// A chosen entry is kept this long while its cast has not succeeded, then the choice is made again
// unless kKeepEntry is set.
constexpr i32 kReselectMs = 2000;

// Attack flags.
constexpr u32 kAround = 0x4, kBehind = 0x8, kReposition = 0x10, kChaseAir = 0x20, kStored = 0x40,
              kNoChaseLimit = 0x80, kKeepEntry = 0x100000, kKeepAim = 0x200000, kImmediate = 0x400000;
// The three bits are released together when an attack ends or its cast succeeds, so nothing stays
// pinned for the next choice.
constexpr u32 kAttackHold = kKeepEntry | kKeepAim | kImmediate;

// Entry fields.
enum : i32 {
    // Indexes into one row of SFollowAtk::e. E_CHANCE has two meanings: a selection chance in
    // modes 2 and 3, and a life threshold in kModeSelfLife. E_TRIGNEXT holds an entry index, not a
    // skill id, and E_TRIGLAST holds the value E_USED had at the last trigger.
    E_SKILL = 0,
    E_MAXLIFE,
    E_USELIMIT,
    E_USED,
    E_BLOCKSTATUS,
    E_STATUS,
    E_STATUSPARAM,
    E_MODE,
    E_CHANCE,
    E_LIFESTEP,
    E_TRIGINTERVAL,
    E_TRIGCHANCE,
    E_TRIGNEXT,
    E_TRIGLAST,
    E_TRIGIMM
};
// Lies outside the action modes 0 to 3, so an entry switched to it drops out of the timed choice
// and is found only by GetAtkSkillBySelfState.
constexpr i32 kModeSelfLife = 5;

u32 ValidSkill(u32 id) { return id >= 1 && id <= kMaxSkill ? 1 : 0; }

}  // namespace

u32 SNpcAI::IsNpcHaveSkill(u32 skill) const {
    SNpc* n = Owner();
    return n && ValidSkill(skill) && n->GetSkillList()->FindSameSubSkill(skill) ? 1 : 0;
}

// ---- the common cast ----

u32 SNpcAI::CastSkillTo(u32 skill, SNpc* target, i32 flags, i32 angleOffset, i32 ringPercent) {
    // Returns 1 only if the cast was started. Bit 0x1 of flags asks for exact aim, and bit 0x2
    // takes the heading towards the target instead of the owner's facing plus angleOffset.
    SNpc* n = Owner();
    if (!n || !target || !ValidSkill(skill) || n->IsRemoved() || n->IsDead()) return 0;
    SSkill* s = n->GetSkillList()->FindSkill(skill);
    if (!s || !s->Cost(n->GetIndex(), 1) || !n->CanActSkill(skill)) return 0;
    const u32 precise = (flags & 0x1) ? 1 : 0;
    i32 a = 0, b = 0, c = 0;
    if (s->NeedTarget()) {
        // The first cast parameter tells the forms apart: -1 is followed by an actor index, -2 by
        // a heading, and otherwise the three values are a position.
        a = -1, b = target->GetIndex(), c = 0;
    } else if (s->NeedDir()) {
        i32 heading = (flags & 0x2) ? g_MathUtility.RotByZAxis(target->GetX() - n->GetX(), target->GetY() - n->GetY())
                                    : static_cast<i32>(n->GetDir()) + angleOffset;
        // The remainder of a negative number is negative in C++, so a full turn is added before
        // the second remainder: -100 becomes 65436.
        heading = ((heading % 65536) + 65536) % 65536;
        if (!precise) heading += RandPercent(50) ? static_cast<i32>(Rand(8192)) : -static_cast<i32>(Rand(8192));
        a = -2, b = heading, c = 0;
    } else if (s->NeedPos()) {
        SLogicVector p = target->GetPos();
        if (!precise) {
            const i32 r = target->GetR();
            // Imprecise casts land on a ring around the target, and ringPercent shrinks it. With r
            // = 50, a draw of 40 and ringPercent = 20, the offset is (100 + 40) * 80 / 100 = 112.
            const i64 len = (2 * static_cast<i64>(r) + Rand(2 * r)) * (100 - ringPercent) / 100;
            p.ExtendByAngle(static_cast<i32>(Rand(65535)), static_cast<i32>(len));
        }
        a = p.x, b = p.y, c = p.z;
    }
    // CanCast and ForceCastSkill both report success as 0, the reverse of this method's own
    // result.
    if (n->GetSkillList()->CanCast(skill, a, b, c, 7, nullptr, nullptr) != 0) return 0;
    n->ResetSkillTarget(target->GetIndex());
    return n->GetAction()->ForceCastSkill(skill, a, b, c, 1) == 0 ? 1 : 0;
}

void SNpcAI::OnSkillAttack(SNpc* target, SSkill* skill) {
    if (target && skill) m_lastAtkSkill = skill->GetSkillId();
}

// ---- action 7: one cast ----

void SNpcAI::ActionCastSkill(SNpc* target, u32 skill, u32 posFlag, i32 param) {
    // Runs before the checks, so a rejected request still ends whatever action was in progress.
    StopCurAction();
    SNpc* n = Owner();
    if (!target || !IsNpcHaveSkill(skill) || !LiveOwner(0)) return;
    SSkill* s = n->GetSkillList()->FindSkill(skill);
    if (!s || !s->Cost(n->GetIndex(), 1)) return;
    StartAction(7);
    m_act.skill = skill;
    m_act.posFlag = posFlag ? 1 : 0;
    m_act.param = param;
    SetActTarget(target);
    // The first attempt is made at once instead of waiting for the next step.
    ProcessActionCastSkill();
}

// Works in two phases. Until started is set, each step tries the cast again, since a refusal may
// be temporary; after that it waits for the cast to finish and then stops the action.
void SNpcAI::ProcessActionCastSkill() {
    SNpc* n = Owner();
    SNpc* t = m_actTarget.IsValidToNpc(m_owner) ? m_actTarget.Get() : nullptr;
    if (!LiveOwner(0) || !t) {
        StopCurAction();
        return;
    }
    if (!m_act.started) {
        if (n->CanActSkill(m_act.skill) && CastSkillTo(m_act.skill, t, m_act.posFlag ? 3 : 2, 0, m_act.param))
            m_act.started = 1;
        return;
    }
    // The action also ends if the owner stops casting or moves on to another skill, so an
    // interrupted cast cannot leave it waiting.
    if (n->IsCasting() && n->GetAction()->GetCurCastingSkill() == m_act.skill && !n->IsCurSkillDone()) return;
    StopCurAction();
}

// ---- follow-attack: start and tuning ----

void SNpcAI::ActionFollowAtk(SNpc* target, i32 selectChance, u32 mode, u32 intervalMs, u32 skill1, i32 life1,
                             u32 skill2, i32 life2, u32 skill3, i32 life3, u32 skill4, i32 life4, u32 skill5,
                             i32 life5, i32 lostTargetMs, u32 attackLimitMs) {
    SNpc* n = Owner();
    if (!target || !n || n->IsRemoved() || n->IsDead()) return;
    const u32 skills[kAtkEntries] = {skill1, skill2, skill3, skill4, skill5};
    const i32 lives[kAtkEntries] = {life1, life2, life3, life4, life5};
    // Checked before StopCurAction, so a call without a single valid id leaves the current action
    // running.
    if (!std::any_of(skills, skills + kAtkEntries, ValidSkill)) return;
    StopCurAction();
    SFollowAtk& a = m_act.atk;
    // Any other mode becomes 0, for which GetAtkSkillByTime picks nothing; casts then come only
    // from self-life entries and direct requests, with their follow-ups.
    const i32 entryMode = mode >= 1 && mode <= 3 ? static_cast<i32>(mode) : 0;
    for (i32 i = 0; i < kAtkEntries; ++i) {
        // Skills the owner lacks are skipped and the rest are packed, so an entry index need not
        // match the argument position: without skill2, skill3 becomes entry 1.
        if (!IsNpcHaveSkill(skills[i])) continue;
        i32* e = a.e[a.count++];
        e[E_SKILL] = static_cast<i32>(skills[i]);
        e[E_MAXLIFE] = lives[i];
        e[E_MODE] = entryMode;
    }
    if (a.count == 0) {
        m_act = SActData();
        return;
    }
    StartAction(3);
    a.sub = 0;
    a.chance = std::clamp(selectChance, 0, 100);
    a.interval = intervalMs;
    a.mode = entryMode;
    // The lost-target time is converted to a number of steps. At 20 steps a second a step is 50
    // ms, so 3000 ms gives 60; a non-zero time too short for one step still gives 1, while 0 gives
    // up at once.
    const i32 stepMs = 1000 / static_cast<i32>(GetActFPS());
    a.lost = lostTargetMs / stepMs;
    if (lostTargetMs != 0 && a.lost < 1) a.lost = 1;
    a.cur = -1;
    a.lastSkill = 0;
    a.selTime = 0;
    // Counting from now makes the first timed attack wait a full interval as well.
    a.lastEnd = Now();
    a.start = 0;
    a.casts = 0;
    a.limit = attackLimitMs;
    a.flags = static_cast<u32>(n->GetAIAtkAttr());
    a.precise = RandPercent(a.chance);
    a.circle = 4;
    // Odd and even owner indexes get different sides, which spreads a group out when it runs
    // behind one target.
    a.side = m_owner < 0 ? -1 : m_owner % 2;
    SetActTarget(target);
    if (!n->IsActionBusy()) TurnTo(target->GetPos());
    ProcessActionFollowAtk();
}

void SNpcAI::SetAtkTimeInt(u32 ms) {
    if (m_curAction == 3) m_act.atk.interval = ms;
}

void SNpcAI::SetFollowAtkAttr(i32 around, i32 behind, i32 reposition, i32 chaseAir, i32 stored) {
    if (m_curAction != 3) return;
    // Each argument has three states: 1 sets the flag, 0 clears it, and any other value leaves it
    // as it was.
    const i32 v[5] = {around, behind, reposition, chaseAir, stored};
    const u32 bits[5] = {kAround, kBehind, kReposition, kChaseAir, kStored};
    for (i32 i = 0; i < 5; ++i) {
        if (v[i] == 1) m_act.atk.flags |= bits[i];
        else if (v[i] == 0) m_act.atk.flags &= ~bits[i];
    }
}

// Does not check that follow-attack is running, so callers must do so first; GetAtkSkillIdxByID
// includes that check. If a skill was given twice, the first entry is found.
i32 SNpcAI::AtkEntryOf(u32 skill) const {
    if (!ValidSkill(skill)) return -1;
    for (i32 i = 0; i < m_act.atk.count; ++i)
        if (static_cast<u32>(m_act.atk.e[i][E_SKILL]) == skill) return i;
    return -1;
}

i32 SNpcAI::GetAtkSkillIdxByID(u32 skill) const { return m_curAction == 3 ? AtkEntryOf(skill) : -1; }

void SNpcAI::SetSklSelProb(u32 skill, i32 value) {
    const i32 i = GetAtkSkillIdxByID(skill);
    if (i >= 0 && (m_act.atk.mode == 2 || m_act.atk.mode == 3)) m_act.atk.e[i][E_CHANCE] = value;
}

void SNpcAI::SetSklSelSelfLifeP(u32 skill, i32 threshold, i32 step, i32 useLimit) {
    const i32 i = GetAtkSkillIdxByID(skill);
    if (i < 0) return;
    i32* e = m_act.atk.e[i];
    // From here on the entry is fired by falling life alone, whatever mode the action was started
    // with. A useLimit below 1 means no limit.
    e[E_MODE] = kModeSelfLife;
    e[E_CHANCE] = threshold;
    e[E_LIFESTEP] = step;
    e[E_USELIMIT] = useLimit;
}

// blockingStatus is looked for on the target and rules the skill out while present; appliedStatus
// is put on the target after a successful cast. Zero turns either off.
void SNpcAI::SetSklStatusFilter(u32 skill, i32 blockingStatus, i32 appliedStatus, i32 parameter) {
    const i32 i = GetAtkSkillIdxByID(skill);
    if (i < 0) return;
    i32* e = m_act.atk.e[i];
    e[E_BLOCKSTATUS] = blockingStatus;
    e[E_STATUS] = appliedStatus;
    e[E_STATUSPARAM] = parameter;
}

void SNpcAI::SetAtkSkillTrig(u32 skill, i32 interval, i32 chance, u32 nextSkill, i32 immediate) {
    const i32 i = GetAtkSkillIdxByID(skill), next = GetAtkSkillIdxByID(nextSkill);
    if (i < 0 || next < 0 || interval < 1 || chance < 1) return;
    i32* e = m_act.atk.e[i];
    e[E_TRIGINTERVAL] = interval;
    e[E_TRIGCHANCE] = chance;
    e[E_TRIGNEXT] = next;
    // Uses are counted from this moment: with 4 uses so far and an interval of 3, the first roll
    // comes at use 7.
    e[E_TRIGLAST] = e[E_USED];
    e[E_TRIGIMM] = immediate;
}

void SNpcAI::SetAtkSkillTrigSet(u32 s1, u32 s2, u32 s3, u32 s4, u32 s5) {
    if (m_curAction != 3 || !ValidSkill(s1)) return;
    const u32 list[kAtkEntries] = {s1, s2, s3, s4, s5};
    i32 idx[kAtkEntries];
    i32 n = 0;
    // The chain ends at the first id that is not an entry, so trailing zeros give a shorter chain.
    // The last skill's own trigger is left unchanged, so it can still lead elsewhere.
    for (u32 s : list) {
        const i32 i = AtkEntryOf(s);
        if (i < 0) break;
        idx[n++] = i;
    }
    for (i32 k = 0; k + 1 < n; ++k) {
        i32* e = m_act.atk.e[idx[k]];
        e[E_TRIGINTERVAL] = 1;
        e[E_TRIGCHANCE] = 100;
        e[E_TRIGNEXT] = idx[k + 1];
        e[E_TRIGLAST] = e[E_USED];
        e[E_TRIGIMM] = 1;
    }
}

void SNpcAI::AtkImmCastSkill(u32 skill, u32 preciseAim) {
    const i32 i = GetAtkSkillIdxByID(skill);
    if (i >= 0) AtkImmCastSkllByIdx(i, preciseAim);
}

void SNpcAI::AtkImmCastSkllByIdx(i32 entry, u32 preciseAim) {
    SFollowAtk& a = m_act.atk;
    // Set before the attempt, so that if the cast fails the same entry and aim are retried on
    // later steps, without a range check or a new choice.
    a.flags |= kAttackHold;
    a.cur = entry;
    a.precise = preciseAim ? 1 : 0;
    a.selTime = Now();
    // A cast that succeeds at once can trigger the next one; the depth bounds a cycle of immediate follow-ups.
    SNpc* t = m_actTarget.IsValidToNpc(m_owner) ? m_actTarget.Get() : nullptr;
    if (t && m_atkDepth < kAtkEntries) {
        ++m_atkDepth;
        ActiveAtkstateProc(1, t);
        --m_atkDepth;
    } else {
        // Without a valid target, or once the depth limit is reached, the held entry is left in
        // the attack state for a later step to cast.
        a.sub = 1;
        a.start = Now();
    }
}

// ---- skill choice ----

u32 SNpcAI::CanUseSkillRealtime(i32 i) const {
    // The part of the usability test that can change after a skill was chosen, so
    // ProcAtkstateAttack repeats it just before casting.
    SNpc* n = Owner();
    if (i < 0 || i >= kAtkEntries || !n || !n->GetMap()) return 0;
    const i32 block = m_act.atk.e[i][E_BLOCKSTATUS];
    SNpc* t = m_actTarget.IsValidToNpc(m_owner) ? m_actTarget.Get() : nullptr;
    if (!t || block == 0) return 1;
    return t->GetStatusList()->IsHaveStatusByTemplateID(static_cast<u32>(block)) ? 0 : 1;
}

u32 SNpcAI::CanUseSkillByIdx(i32 i) const {
    SNpc* n = Owner();
    if (i < 0 || i >= kAtkEntries || !n || !n->GetMap()) return 0;
    const i32* e = m_act.atk.e[i];
    if (e[E_USELIMIT] >= 1 && e[E_USED] >= e[E_USELIMIT]) return 0;
    // E_MAXLIFE is an upper bound: with 30, the skill becomes usable once life is at 30 percent or
    // less.
    if (n->GetLifePercent() > e[E_MAXLIFE]) return 0;
    return CanUseSkillRealtime(i);
}

i32 SNpcAI::GetAtkSkillBySelfState() {
    SNpc* n = Owner();
    if (!n) return -1;
    const i32 life = n->GetLifePercent();
    for (i32 i = 0; i < m_act.atk.count; ++i) {
        i32* e = m_act.atk.e[i];
        const u32 underLimit = e[E_USELIMIT] < 1 || e[E_USED] < e[E_USELIMIT];
        if (e[E_MODE] != kModeSelfLife || e[E_CHANCE] <= 0 || !underLimit || life > e[E_CHANCE] ||
            !CanUseSkillByIdx(i))
            continue;
        // Fires once for every step of life lost.
        while (e[E_CHANCE] >= life && e[E_CHANCE] > 0) {
            // The threshold is lowered until it is below the current life, so a fall through
            // several steps fires once. With threshold 80, step 20 and life 45 it goes 80, 60, 40,
            // and the next firing needs life at 40 or less. Without a positive step the entry is
            // disarmed after one firing.
            if (e[E_LIFESTEP] <= 0) {
                e[E_CHANCE] = 0;
                break;
            }
            e[E_CHANCE] -= e[E_LIFESTEP];
        }
        if (e[E_CHANCE] < 0) e[E_CHANCE] = 0;
        // The threshold has already been spent here, whether or not the cast that follows
        // succeeds.
        return i;
    }
    return -1;
}

i32 SNpcAI::GetAtkSkillByTime() {
    const SFollowAtk& a = m_act.atk;
    if (m_curAction != 3 || a.count < 1) return -1;
    auto usable = [&](i32 i, i32 mode) { return a.e[i][E_MODE] == mode && CanUseSkillByIdx(i); };
    switch (a.mode) {
        case 1: {
            // Mode 1 takes turns: it searches after the current entry, then wraps round to those
            // before it. The current entry is not considered; if no other is usable the result is
            // -1, and once the caller stores that, the next search starts at entry 0.
            const i32 from = a.cur >= 0 && a.cur < a.count ? a.cur + 1 : 0;
            for (i32 i = from; i < a.count; ++i)
                if (usable(i, 1)) return i;
            for (i32 i = 0; i < a.cur && i < a.count; ++i)
                if (usable(i, 1)) return i;
            return -1;
        }
        case 2:
        case 3: {
            i32 list[kAtkEntries];
            i32 n = 0;
            i64 sum = 0;
            for (i32 i = 0; i < a.count; ++i)
                if (usable(i, a.mode) && a.e[i][E_CHANCE] >= 1) list[n++] = i, sum += a.e[i][E_CHANCE];
            if (n == 0) return -1;
            std::stable_sort(list, list + n, [&](i32 x, i32 y) { return a.e[x][E_CHANCE] < a.e[y][E_CHANCE]; });
            if (a.mode == 2) {
                // Mode 2 rolls separately for each entry, highest chance first, and falls back to
                // the highest. With chances 70 and 30, the second is picked in 0.3 * 0.3 = 9
                // percent of cases and the first in the other 91.
                for (i32 k = n - 1; k >= 0; --k)
                    if (RandPercent(a.e[list[k]][E_CHANCE])) return list[k];
                return list[n - 1];
            }
            // Mode 3 makes one draw over the summed weights. With weights 10, 30 and 60, a draw of
            // 35 passes the running total 10 and stops at 40, choosing the second.
            const i64 r = Rand(static_cast<i32>(sum));
            i64 run = 0;
            for (i32 k = 0; k < n; ++k) {
                run += a.e[list[k]][E_CHANCE];
                if (run >= r) return list[k];
            }
            return list[n - 1];
        }
        default: return -1;
    }
}

// ---- follow-attack: the step ----

void SNpcAI::ProcessActionFollowAtk() {
    SNpc* n = Owner();
    if (!n || n->IsRemoved() || n->IsDead()) return;
    SNpc* t = m_actTarget.IsValidToNpc(m_owner) ? m_actTarget.Get() : nullptr;
    if (t && !t->IsRemoved() && !t->IsDead() && n->IsAttackTarget(t->GetIndex(), 10)) {
        if (IsActionReachPoint(t->GetPos())) {
            StopCurAction();
            return;
        }
        if ((m_act.atk.flags & kNoChaseLimit) || FlatDist2(n->GetPos(), t->GetPos()) <= kChaseLimit2) {
            if (n->GetDoing() == npcdo_specialaction) {
                RunAway(t, 300);
                return;
            }
            ActiveMove();
            ActiveFollowAtkEvent(t);
            // The event step may have cast a skill or otherwise ended the action, so the attack
            // state is touched only if follow-attack is still current.
            if (m_curAction == 3) ActiveAtkstateProc(-1, t);
            return;
        }
        // A target beyond the chase limit counts as lost: movement stops and control falls through
        // to the countdown below.
        n->StopRun(1);
        StopCurMove();
    }
    // Each step without a usable target spends one count. This method does not refill it when the
    // target comes back, so separate losses add up.
    if (m_act.atk.lost > 0) {
        --m_act.atk.lost;
        return;
    }
    StopCurAction();
}

void SNpcAI::ActiveFollowAtkEvent(SNpc* t) {
    SNpc* n = Owner();
    SFollowAtk& a = m_act.atk;
    if (n->GetAction()->IsContiCasting() && n->IsActionCanTurn(0)) TurnTo(t->GetPos());
    // A pending immediate cast must not be replaced by a self-life skill or disturbed by
    // repositioning.
    if (a.flags & kImmediate) return;
    // Self-life skills are checked on every step that gets here, so they do not wait for the
    // attack interval.
    const i32 own = GetAtkSkillBySelfState();
    if (own >= 0) {
        AtkImmCastSkllByIdx(own, 1);
        if (m_curAction != 3) return;
    }
    if (a.lastSkill != 0 && n->IsCurSkillDone()) {
        a.lastSkill = 0;
        // Clearing lastSkill above makes this run once per finished cast. Each fifth cast
        // repositions for certain, the one after it never does, and the other three do so with a
        // 10 percent chance: cast 5 yes, 6 no, 7 to 9 perhaps.
        const i32 c = a.casts % 5;
        if ((a.flags & kReposition) && (c == 0 || (c >= 2 && RandPercent(10)))) {
            RunFace(t, 200, 0);
            return;
        }
    }
    if ((a.flags & kChaseAir) && (t->IsLanding() || t->IsHurtawaySkying()) && n->CanMove()) {
        i32 range = n->GetR() + t->GetR() + 150;
        if (a.cur >= 0 && a.cur < a.count)
            if (SSkill* s = n->GetSkillList()->FindSkill(static_cast<u32>(a.e[a.cur][E_SKILL])))
                range = s->GetCastRadius();
        if (FlatDist2(n->GetPos(), t->GetPos()) >= static_cast<i64>(range) * range) RunFace(t, range, 0);
    }
}

void SNpcAI::ActiveAtkstateProc(i32 state, SNpc* t) {
    SFollowAtk& a = m_act.atk;
    // States 0 and 1 are forced by the caller; any other value, such as -1, continues from a.sub,
    // where 0 waits out the interval and 1 tries to attack.
    if (state == 0 || state == 1) {
        if (state == 1) a.start = Now();
        a.sub = state;
    }
    if (a.sub == 0) {
        if (Now() - a.lastEnd < a.interval) {
            ProcAtkstateNormal(t);
            return;
        }
        a.sub = 1;
        a.start = Now();
    }
    // A result of 1 means this attack is over and waiting begins; 0 keeps a.sub as it is, so the
    // attempt goes on at the next step.
    if (ProcAtkstateAttack(t) && m_curAction == 3) a.sub = 0;
}

void SNpcAI::ProcAtkstateNormal(SNpc* t) {
    SNpc* n = Owner();
    SFollowAtk& a = m_act.atk;
    if (!n->CanMove()) return;
    if (!(a.flags & kAround)) RunFace(t, 300, 0);
    else if ((a.flags & kBehind) && RandPercent(70)) RunBehind(t, static_cast<u32>(a.side), 300, 1000);
    else RunAround(t, a.circle, 0, 300, 1000, 3);
}

// Gives up the attack without a cast, yet restarts the interval just as a successful cast does.
void SNpcAI::EndAttack() {
    m_act.atk.flags &= ~kAttackHold;
    m_act.atk.lastEnd = Now();
}

u32 SNpcAI::ProcAtkstateAttack(SNpc* t) {
    SNpc* n = Owner();
    SFollowAtk& a = m_act.atk;
    if (!t || !n) return 0;
    const u32 now = Now();
    // The limit runs from entry into the attack state, approach included, and 0 disables it. It
    // also ends retries of a held entry that never manages to cast.
    if (a.limit != 0 && now - a.start >= a.limit) {
        EndAttack();
        return 1;
    }
    // With no entry chosen this runs on every step, so a skill that becomes usable is picked up
    // without waiting for the reselect time.
    if (!(a.flags & kKeepEntry) && !(a.cur >= 0 && now - a.selTime < static_cast<u32>(kReselectMs))) {
        a.cur = GetAtkSkillByTime();
        a.selTime = now;
    }
    if (a.cur < 0 || a.cur >= kAtkEntries) return 0;
    const i32 entry = a.cur;
    if (!CanUseSkillRealtime(entry)) {
        EndAttack();
        return 1;
    }
    // The aim is rolled again on each attempt unless held; otherwise the range rule for direction
    // skills could change in the middle of an approach.
    if (!(a.flags & kKeepAim)) a.precise = RandPercent(a.chance);
    const u32 skill = static_cast<u32>(a.e[entry][E_SKILL]);
    SSkill* s = n->GetSkillList()->FindSkill(skill);
    if (!s) return 0;
    const i32 r = s->GetDoSkillRadius();
    if (!(a.flags & kImmediate) && r > 0) {
        i32 height = 0, reach = 0, angle = 0;
        s->GetAiAtkInfo(height, reach, angle, n);
        const i64 d2 = FlatDist2(n->GetPos(), t->GetPos());
        const bool inR = d2 <= static_cast<i64>(r) * r, inA = d2 <= static_cast<i64>(reach) * reach;
        // Pins the entry and aim so that the approach is finished for the same skill. A negative
        // distance holds them without giving a move order.
        auto approach = [&](i32 to) {
            a.flags |= kKeepEntry | kKeepAim;
            if (to >= 0) RunFace(t, to, 1);
            return 0u;
        };
        if (s->NeedPos()) {
            if (!inR) return approach(r);
        } else if (s->NeedTarget()) {
            // Both radii must be satisfied, so the smaller one is the distance to run to.
            if (!(inR && inA)) return approach(std::min(reach, r));
        } else if (s->NeedDir()) {
            if (a.precise) {
                if (!inA) return approach(reach);
            } else if (inA) {
                return approach(-1);
            }
        } else {
            return approach(0);
        }
    }
    // With this bit set the skill is cast at the owner itself, although range was measured to the
    // target.
    SNpc* at = (s->GetAttackType() & 0x1) ? n : t;
    if (!CastSkillTo(skill, at, a.precise ? 3 : 2, 0, a.chance)) return 0;
    if (m_curAction != 3) return 1;
    // Must come before TrigNextAtkSkill, which may set these flags again for the follow-up.
    a.flags &= ~kAttackHold;
    ++a.casts;
    a.lastSkill = skill;
    a.lastEnd = Now();
    i32* e = a.e[entry];
    ++e[E_USED];
    if (e[E_STATUS] != 0) n->AddStatusTo(t, static_cast<u32>(e[E_STATUS]), 0, e[E_STATUSPARAM]);
    return TrigNextAtkSkill(entry);
}

u32 SNpcAI::TrigNextAtkSkill(i32 entry) {
    SFollowAtk& a = m_act.atk;
    i32* e = a.e[entry];
    // A failed roll leaves E_TRIGLAST alone, so once the interval is reached every further cast of
    // this entry rolls again until one succeeds.
    if (e[E_TRIGCHANCE] < 1 || e[E_USED] - e[E_TRIGLAST] < e[E_TRIGINTERVAL] || !RandPercent(e[E_TRIGCHANCE]))
        return 1;
    // Updated before the follow-up, because a cycle of immediate casts can come back to this same
    // entry before the call returns.
    e[E_TRIGLAST] = e[E_USED];
    const i32 next = e[E_TRIGNEXT];
    if (next < 0 || next >= a.count) return 1;
    if (e[E_TRIGIMM]) {
        AtkImmCastSkllByIdx(next, a.precise);
        // The nested call has already set the state: waiting after a successful cast, attacking if
        // it must be retried. Returning 1 would make the caller overwrite that and postpone the
        // retry.
        return 0;
    }
    // A follow-up that is not immediate waits out the normal interval and keeps its range checks;
    // the flag only stops the timed choice from replacing it.
    a.flags |= kKeepEntry;
    a.cur = next;
    return 1;
}
