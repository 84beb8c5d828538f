// The cast state of the action machine: whether a cast may start, the cast's animation, direction and
// messages, its frames (interrupts, continuous casts, chains, turns), the damage keys that apply its hits, and
// its end, cancel and interrupt.
#include <cstring>

#include "core/world_communication.h"
#include "platform/time.h"
#include "world/combat/combat_modules.h"
#include "world/combat/damage_helper.h"
#include "world/combat/npcskilllist.h"
#include "world/combat/skill.h"
#include "world/combat/skill_mgr.h"
#include "world/combat/skilltemplate.h"
#include "world/map/map.h"
#include "world/npc/npc.h"
#include "world/npc/npc_action.h"
#include "world/npc/npc_cfgs.h"
#include "world/npc/npc_motion_cfg.h"
#include "world/npc/npc_utility.h"
#include "world/statistic/world_statistic.h"

namespace {

// Message fields sit at odd offsets, so the value goes through memcpy instead of a cast pointer.
// Only the low 16 bits survive: -1 is written as 65535, and 70000 as 4464.
void Put16(u8* p, u32 v) {
    const u16 w = static_cast<u16>(v);
    std::memcpy(p, &w, 2);
}
void Put32(u8* p, u32 v) { std::memcpy(p, &v, 4); }

// Bits of m_cast.flags. OnCastCatch sets kCatchFailed or kCarrying, and CancelCurSkill sets
// kCancelled. A new cast starts from a fresh SSkillCast, so none of them carries over unless
// DoOrdinSkill sets it again.
constexpr u32 kCatchFailed = 0x1, kCarrying = 0x2, kDone = 0x4, kCancelled = 0x8;
constexpr u32 kMaxCastFrames = 65535;
constexpr u32 kMaxSkillId = 4000;
// The watch record of a combat cast: action kind 2 with player string 8 and the skill id.
constexpr u32 kSpyCastSkill = 2;
constexpr i32 kSpyCastSkillString = 8;

// Reads one column of a skill's row. A skill without a row gives 0, so flag tests on it fail
// quietly.
i32 Col(u32 skill, i32 col) {
    SSkillAttrQueryer row(skill);
    return row.IsValid() ? row.Int(col) : 0;
}

// The shorter way from `from` toward `to` on a circle of 65535 steps, at most step long.
i32 TurnToward(i32 from, i32 to, i32 step) {
    // From 65000 to 100 the raw difference is -64900, which becomes 635 the short way; with step
    // 300 the result is 65300. Back from 100 to 65000 it gives -635, then -300, then -200, which
    // wraps to 65335.
    i32 d = (to - from) % 65535;
    if (d > 32767) d -= 65535;
    if (d < -32767) d += 65535;
    if (d > step) d = step;
    if (d < -step) d = -step;
    i32 r = (from + d) % 65535;
    return r < 0 ? r + 65535 : r;
}

}  // namespace

// Null when the actor is not casting as well as when its list lacks the skill, so callers must
// test the result even in the cast state.
SSkill* SNpcAction::CastSkill() const {
    SNpc* n = Owner();
    return n && m_cur.doing == npcdo_skill ? n->GetSkillList()->FindSkill(m_cur.p[0]) : nullptr;
}

// ---- may a cast start ----

u32 SNpcAction::ChkCanActSkill(u32 skill) const {
    // Returns 0 when the skill may start. Codes 16 to 20 tell which act condition failed, and 1
    // stands for the other refusals; DoSkill turns them all into 1.
    SSkillAttrQueryer row(skill);
    SNpc* n = Owner();
    if (!row.IsValid() || !n) return 1;
    const i32 cond = row.Int(skill_attr_act_cond), condParam = row.Int(skill_attr_act_cond_param);
    const u32 doing = m_cur.doing;
    const u32 inAir = n->GetPosType() == 0;
    const u32 hurt = doing == npcdo_hurt;
    if (cond == 1 && doing != npcdo_jump) return 16;
    // The parameter is a time and 50 of it make a frame: with 600, a landed hurt actor must have
    // lain for 12 frames. Other landed states need no wait.
    if (cond == 2 && (!IsLanding() || (hurt && condParam > 0 && GetLandedFrame() < static_cast<u32>(condParam / 50))))
        return 17;
    if (cond == 3 && (!hurt || IsCmdHurtaway())) return 18;
    if (cond == 4 && (!hurt || !inAir)) return 19;
    if (cond == 5 && !inAir) return 20;
    if (row.Int(skill_attr_parent_skill_group) >= 1 && doing != npcdo_skill) return 1;
    // Mode bit 0x20 ties the skill to a held victim. The same bit makes ChkSkillEventInterrupt
    // cancel the cast once that victim is lost, so starting without one would be pointless.
    if ((row.Int(skill_attr_interruptmode) & 0x20) && GetCatched() < 0) return 1;
    const i32 interruptCond = row.Int(skill_attr_intterupt_cond);
    // In the air the skill needs bit 0x2 of canmovecast whatever the actor is doing. A cast or a
    // jump is then decided here; otherwise interrupt bit 0x2 lets a hurt actor cast at once, and
    // without that bit the actor must be free. What remains falls through to the tests below.
    if (inAir) {
        if ((row.Int(skill_attr_canmovecast) & 0x2) == 0) return 1;
        if (doing == npcdo_skill) return IsCurSkillCanInsect(skill) ? 0 : 1;
        if (doing == npcdo_jump) return 0;
        if ((interruptCond & 0x2) == 0) return m_free ? 0 : 1;
        if (hurt) return 0;
    }
    if (row.Int(skill_attr_act_style) == 1) {
        // For a jump skill p0 is the level it leads to: p0 = 2 needs a current level of 1, and the
        // actor either free or already jumping.
        const i32 act = row.Int(skill_attr_special_act), p0 = row.Int(skill_attr_special_act_param_0);
        if (act == 1 && (static_cast<i32>(GetCurJumpLv()) != p0 - 1 || !(m_free || doing == npcdo_jump))) return 1;
        if (act == 2 && !CanActDodge(0, static_cast<u32>(p0))) return 1;
    }
    if ((interruptCond & 0x4) && IsLanding()) return 0;
    // A plain hurt gives way at once, but a commanded hurtaway must first have reached its free
    // part.
    if ((interruptCond & 0x1) && hurt) return IsCmdHurtaway() ? (m_free ? 0 : 1) : 0;
    if (doing == npcdo_skill) return IsCurSkillCanInsect(skill) ? 0 : 1;
    return m_free ? 0 : 1;
}

// Says whether the running cast may give way to the given skill; with no cast running the answer
// is yes. A skill the actor's list lacks is looked up in the manager instead, and the repeat count
// lets the rule depend on how often the current skill followed itself.
u32 SNpcAction::IsCurSkillCanInsect(u32 skill) const {
    if (m_cur.doing != npcdo_skill) return 1;
    SSkill* cur = CastSkill();
    if (!cur || !SSkillAttrQueryer(cur->GetSkillId()).IsValid()) return 0;
    SNpc* n = Owner();
    SSkill* next = n ? n->GetSkillList()->FindSkill(skill) : nullptr;
    if (!next && SGetSkillMgr()) next = SGetSkillMgr()->GetDescSkill(skill);
    return SSkillMgr::IsSkillCanInsect(cur, next, static_cast<i32>(m_cast.repeat), nullptr);
}

// ---- the cast ----

u32 SNpcAction::ForceCastSkill(u32 skill, i32 c2, i32 c3, i32 c4, u32 notifySelf) {
    SNpc* n = Owner();
    if (!n || !n->CanMove()) return 1;
    // DoSkill takes its input from m_cmd, so the request is stored there and emptied afterwards,
    // lest it remain as a command. In the cast's values c2 = -1 means a target with its index in
    // c3, c2 = -2 a direction in c3 and a pitch in c4, and anything else a point.
    m_cmd = SRecord{npcdo_skill, {skill, static_cast<u32>(c2), static_cast<u32>(c3), static_cast<u32>(c4)}};
    const u32 r = DoSkill(notifySelf);
    m_cmd = SRecord();
    return r;
}

// Checks and pays for the requested skill, then carries it out by its act style. The result is 0
// also when the cost is refused, so callers that need to know whether a cast runs must look at
// m_cur.doing.
u32 SNpcAction::DoSkill(u32 notifySelf) {
    SNpc* n = Owner();
    const u32 requested = m_cmd.p[0];
    const i32 c2 = static_cast<i32>(m_cmd.p[1]), c4 = static_cast<i32>(m_cmd.p[3]);
    i32 c3 = static_cast<i32>(m_cmd.p[2]);
    if (!n || n->IsDead() || !n->GetZone() || c3 < 0) return 1;
    if (ChkCanActSkill(requested) != 0) return 1;
    // The hook may put another skill in place of the requested one, and 0 refuses the cast. From
    // here the cast uses id, while the usage statistics keep counting the requested skill.
    const u32 id = n->OnSkillBeginOut(c2 == -1 ? c3 : -1, requested);
    if (id == 0) return 1;
    SSkill* skill = nullptr;
    const i32 code = n->GetSkillList()->CanCast(id, c2, c3, c4, 7, nullptr, &skill);
    // When the running cast names this skill as its direct successor, a directional follow-up
    // starts from the way the actor faces now and not from the direction in the command.
    if (m_cur.doing == npcdo_skill && (Col(m_cur.p[0], skill_attr_direct_insect_flag) & 0x1) &&
        static_cast<u32>(Col(m_cur.p[0], skill_attr_direct_insect_skill)) == id && c2 == -2)
        c3 = static_cast<i32>(n->GetDir());
    if (code != 0) return static_cast<u32>(code);
    if (!skill || !skill->Cost(n->GetIndex(), 0)) return 0;
    switch (skill->GetActStyle()) {
        case 0: SvrDoCombatSkill(skill, c2, c3, c4, notifySelf); break;
        case 1: {
            const i32 p0 = skill->GetSpecialActParam(0), p1 = skill->GetSpecialActParam(1);
            // The level is tested again because ChkCanActSkill accepts a skill from an airborne
            // jump before it reaches its own level test.
            if (skill->GetSpecialActType() == 1 && static_cast<i32>(GetCurJumpLv()) == p0 - 1)
                n->ForceJump(static_cast<u32>(c2), static_cast<u32>(c3), static_cast<u32>(c4), static_cast<u32>(p0),
                             p1 / 20, 0);
            else if (skill->GetSpecialActType() == 2)
                n->ForceDodge(static_cast<u32>(c2), static_cast<u32>(c3), static_cast<u32>(p0));
            break;
        }
        // These styles have no cast state or animation: the actor is both source and receiver of
        // the status, and whatever it was doing goes on.
        case 2:
        case 3:
        case 4: skill->ApplyStatus(SSkillAttrQueryer(id), n->GetIndex(), n->GetIndex(), 1); break;
        default: break;
    }
    if (n->GetType() == npc_type_player)
        if (SMap* map = n->GetMap(); map && SGetWorldStatistic()) {
            // Casts outside PVP maps are counted with mode 1. On PVP maps they are counted with
            // mode 0, and just for map types 2 and 3.
            if (!map->IsPVP())
                SGetWorldStatistic()->SkillUseChg(requested, 1, n->GetLevel());
            else if (map->GetType() == 2 || map->GetType() == 3)
                SGetWorldStatistic()->SkillUseChg(requested, 0, n->GetLevel());
        }
    n->OnSkillEndOut(id);
    // When the skill was replaced, both ids get their end call, since the begin hook was given the
    // requested one.
    if (requested != id) n->OnSkillEndOut(requested);
    return 0;
}

// Starts a combat cast. The message must follow DoOrdinSkill, because it is built from the m_cur,
// merge state, target id and animation set there.
u32 SNpcAction::SvrDoCombatSkill(SSkill* skill, i32 c2, i32 c3, i32 c4, u32 notifySelf) {
    SNpc* n = Owner();
    if (!n || !n->GetMap()) return 1;
    if (SPlayer* p = n->GetType() == npc_type_player ? n->GetPlayer() : nullptr)
        if (const SNpcPlayerOps& ops = SGetNpcPlayerOps(); ops.spyActionNum)
            ops.spyActionNum(p, kSpyCastSkill, kSpyCastSkillString, static_cast<i32>(skill->GetSkillId()));
    // Without an action there are no frames or damage keys to wait for, so the whole effect is
    // cast now and the current state stays as it is.
    if (skill->GetActionId() == -1) {
        skill->Cast(n->GetIndex(), c2, c3, c4, -1, -1, 0, -1);
        return 0;
    }
    if (n->GetPosType() == 1) RefreshLandPos();
    if (!DoOrdinSkill(skill, c2, c3, c4)) return 0;
    SendCastMsg(skill, notifySelf);
    m_cast.castId = skill->GetSkillId();
    // Opens the damage keys again. OnSkillHit refuses a key whose bit is set, so a key used by the
    // previous cast would otherwise do nothing in this one.
    m_hitGroups = 0;
    n->ClearDirSync();
    return 0;
}

// Puts the actor into the cast state, carries over what continues from the old state, then plays
// the animation and turns the actor. Returns 0 when a targeted cast finds its target gone, removed
// or on another map.
u32 SNpcAction::DoOrdinSkill(SSkill* skill, i32 c2, i32 c3, i32 c4) {
    SNpc* n = Owner();
    if (!skill->IsPitchAf()) SSkill::ZeroExtraPitch(c2, c3, c4);
    // Must come before ChgDoing, which replaces the hurt state tested here.
    if (m_cur.doing == npcdo_hurt) skill->OnHonorRollback(n);
    // The old record, cast, data and air motion are copied first, because the state change and the
    // resets below overwrite them while the merge decisions still need them.
    const SRecord old = m_cur;
    const SSkillCast was = m_cast;
    // What goes on under the cast: a run (the run's own or the previous cast's) or a jump in the air.
    const u32 oldRun = old.doing == npcdo_run || (old.doing == npcdo_skill && was.merge == 1);
    const u32 oldSky = old.doing == npcdo_jump || (old.doing == npcdo_skill && was.merge == 2);
    u32 oldData[sizeof m_data / sizeof m_data[0]];
    std::memcpy(oldData, m_data, sizeof m_data);
    const SNpcEnvSlot sky = m_motion.GetEnvSlot(0);
    ChgDoing(npcdo_skill, 0, skill->GetSkillId(), static_cast<u32>(c2), static_cast<u32>(c3), static_cast<u32>(c4));
    m_cast = SSkillCast();
    std::memset(m_data, 0, sizeof m_data);
    if (oldRun && skill->CanRunCast()) {
        // A run just interrupted takes its kind from the skill; a run already under a cast keeps
        // the kind in m_data[0]. Of the run's data, [3] and [4] are its goal and bit 0 of [8]
        // marks it as not yet announced.
        const u32 kind = old.doing == npcdo_run ? static_cast<u32>(skill->GetSkillMixRunType()) : oldData[0];
        m_cast.merge = MergeRun(static_cast<i32>(oldData[3]), static_cast<i32>(oldData[4]), kind, oldData[5]);
        // A run still to be announced is announced by the cast's frames.
        if (m_cast.merge) m_data[8] |= oldData[8] & 1;
    } else if (oldSky && n->GetPosType() == 0 && (old.doing == npcdo_skill || !(skill->GetSpecialFlag() & 0x8))) {
        m_cast.merge = 2;
        // The jump goes on (level, landed, handled, changes), with no further level from it.
        std::memcpy(m_data, oldData, 4 * sizeof m_data[0]);
        m_data[4] = 0;
        // Puts back the air motion read before the state change, so the jump continues with its
        // old values under the cast.
        m_motion.ChgEnv(0, sky.v, sky.a, sky.flags, sky.dist, 1);
        m_motion.ForceEnvCtrl(1);
        m_motion.ForceMoveType(2);
    }
    if (old.doing == npcdo_skill) {
        // A held victim passes to the next cast. Without this, m_cast would have been reset and
        // GetCatched would answer -1, so a follow-up that needs the victim would be interrupted.
        if (was.victim >= 0 && (was.flags & kCarrying)) {
            m_cast.victim = was.victim, m_cast.victimId = was.victimId;
            m_cast.flags |= kCarrying;
        }
        // The named successor of a continuous cast inherits its elapsed frames: after 40 frames of
        // holding it begins at 40, and its hits are computed with the time held.
        if (static_cast<u32>(Col(old.p[0], skill_attr_direct_insect_skill)) == skill->GetSkillId() &&
            (Col(old.p[0], skill_attr_casttype) & 0x1))
            m_cast.frames = was.frames;
        // Counts the same skill cast back to back: the first cast has 0, the next 1, then 2.
        // Another skill in between starts again at 0.
        if (old.p[0] == skill->GetSkillId()) m_cast.repeat = was.repeat + 1;
        // Once a cast in the sequence has asked for automatic chaining, later casts keep the check
        // on; SvrAutoInsectDetect still goes by each skill's own cause.
        m_cast.chain = was.chain;
    }
    if (skill->CauseAutoInsect() > 0) m_cast.chain = 1;
    const i32 actionId = skill->GetActionId();
    const i32 act = SNpcAttackId2ActId(actionId < 0 ? 1 : actionId);
    float speed = 1.0f;
    skill->CalcCastAct(n, speed);
    m_cast.speed = speed;
    i32 dir = static_cast<i32>(n->GetDir());
    if (c2 == -1) {
        SNpc* t = SNpcStore::GetNpc(c3);
        if (!t || t->IsRemoved() || t->GetMapIndex() != n->GetMapIndex()) return 0;
        m_cast.targetId = t->GetID();
        // The differences are taken in 64 bits so that distant coordinates cannot overflow. Within
        // 7 units on both axes the offset is too short for a useful direction; then, as with a
        // carried victim, a player's direction comes from the cast values and other actors keep
        // theirs.
        const i64 dx = static_cast<i64>(t->GetX()) - n->GetX(), dy = static_cast<i64>(t->GetY()) - n->GetY();
        const bool close = dx >= -7 && dx <= 7 && dy >= -7 && dy <= 7;
        if (c3 != m_cast.victim && !close) {
            dir = g_MathUtility.RotByZAxis(static_cast<i32>(dx), static_cast<i32>(dy));
        } else if (n->GetType() == npc_type_player) {
            i32 pitch = 0;
            SSkill::FetchExtraDir(n->GetPos(), c2, c3, c4, dir, pitch);
        }
    } else if (c2 == -2) {
        dir = c3;
    } else if (c2 != n->GetX() || c3 != n->GetY()) {
        dir = g_MathUtility.RotByZAxis(c2 - n->GetX(), c3 - n->GetY());
    }
    const i32 runDir = static_cast<i32>(GetRunDir());
    // Becomes 0 just when the cast points exactly against the run: direction 40000 with run
    // direction 7232 differs by 32768. Other differences give 1. SkillServeTurn compares with this
    // value to notice a flip.
    m_cast.facing = ((dir - runDir + 65536) & 0xFFFF) != 32768 ? 1 : 0;
    n->TurnAtOnce(static_cast<u32>(dir));
    if (act >= 0) PlayAct(static_cast<u32>(act), m_cast.speed, m_cast.merge == 1 ? 1 : 0);
    // The animation took its own motion settings; what goes on under it keeps moving the actor.
    if (m_cast.merge) m_motion.ForceEnvCtrl(1);
    // The run's goal has to be given to the motion again after PlayAct, or the actor would not
    // continue toward it.
    if (m_cast.merge == 1) {
        m_motion.ForceMoveType(1);
        m_motion.ResetBaseMove(SLogicVector(static_cast<i32>(m_data[3]), static_cast<i32>(m_data[4]), n->GetZ()));
    }
    if (m_cast.merge == 2) m_motion.ForceMoveType(2);
    m_cast.turnPending = 0;
    return 1;
}

// Picks one of three messages. A cast over a jump comes first, whatever it aims at, since clients
// also need the air motion; then a cast in a direction; casts at a target or a point share the
// last form.
void SNpcAction::SendCastMsg(SSkill* skill, u32 notifySelf) {
    SNpc* n = Owner();
    SMap* map = n ? n->GetMap() : nullptr;
    if (!map) return;
    const i32 c2 = static_cast<i32>(m_cur.p[1]), c3 = static_cast<i32>(m_cur.p[2]), c4 = static_cast<i32>(m_cur.p[3]);
    u8 packed[6];
    SMap::PakCoordEx(n->GetX(), n->GetY(), static_cast<i32>(skill->GetSkillId()), packed);
    const u32 enh = static_cast<u32>(skill->GetEnhancedCount());
    const i32 act = m_motion.GetCurAct();
    const SNpcMotionSet* set = GetNpcMotionSet();
    const u32 effect = act >= 0 && set ? static_cast<u32>(set->GetNpcActEFFlag(static_cast<u32>(n->GetUnaryAttr(SNUA_RES)),
                                                                                static_cast<u32>(act),
                                                                                static_cast<i32>(n->GetCurActGroup())))
                                       : 0;
    // Bit 0 of the animation's effect flag turns the broadcast mode to 0. Without an animation or
    // a motion set the flag is 0 and the mode 1.
    const u32 mode = 1 - (effect & 0x1);
    // The head a cast at a target and a cast in the air share: the actor, the enhancement, the cast's values
    // and the height.
    auto targetHead = [&](u8* m) {
        Put32(m + 1, n->GetID());
        m[5] = static_cast<u8>(enh);
        Put32(m + 6, static_cast<u32>(c2));
        // A target goes out by its id, while c3 holds its index in the store. The shared head ends
        // at byte 21, so both users continue at 22.
        Put32(m + 10, c2 == -1 ? m_cast.targetId : static_cast<u32>(c3));
        Put32(m + 14, static_cast<u32>(c4));
        Put32(m + 18, static_cast<u32>(n->GetZ()));
    };
    if (m_cast.merge == 2) {
        SLogicVectorBase v, a;
        m_motion.GetSkyEnv(v, a);
        u8 m[35] = {SNPC_MSG_CAST_SKY};
        targetHead(m);
        Put16(m + 22, static_cast<u32>(v.x)), Put16(m + 24, static_cast<u32>(v.y)), Put16(m + 26, static_cast<u32>(v.z));
        m[28] = static_cast<u8>(m_data[0]);
        std::memcpy(m + 29, packed, 6);
        n->Broadcast(m, sizeof m, notifySelf ? 0 : 1, 2, 1, -1);
        return;
    }
    if (c2 == -2) {
        u8 m[19] = {SNPC_MSG_CAST_DIR};
        Put32(m + 1, n->GetID());
        Put16(m + 5, static_cast<u32>(c3)), Put16(m + 7, static_cast<u32>(c4));
        // Height and enhancement share one field: height 100 with enhancement 3 is sent as 25603.
        // The height therefore keeps its low 24 bits.
        Put32(m + 9, static_cast<u32>(n->GetZ()) << 8 | (enh & 0xFF));
        std::memcpy(m + 13, packed, 6);
        n->Broadcast(m, sizeof m, notifySelf ? 0 : 1, 2, mode, -1);
        return;
    }
    u8 m[28] = {SNPC_MSG_CAST_TARGET};
    targetHead(m);
    std::memcpy(m + 22, packed, 6);
    n->Broadcast(m, sizeof m, notifySelf ? 0 : 1, 2, mode, -1);
}

// ---- each cast frame ----

void SNpcAction::OnSkill() {
    SNpc* n = Owner();
    if (!n) return;
    // The counter stops at 65535 instead of wrapping, so a very long cast never looks new again.
    if (m_cast.frames < kMaxCastFrames) ++m_cast.frames;
    SSkill* skill = CastSkill();
    if (!skill) {
        EndSkill();
        return;
    }
    // A cancelled cast is not interrupted or chained again, but its turns, movement and animation
    // are served until the animation ends.
    if (!(m_cast.flags & kCancelled)) {
        if (ChkSkillEventInterrupt(skill)) CancelCurSkill(0);
        // Cancelling can stop the animation, and chaining can start a jump or dodge. Once the
        // state is no longer a cast, the rest of the frame must not touch the new state's data.
        if (m_cur.doing != npcdo_skill) return;
        SvrChkConti(skill);
        if (m_cast.chain) SvrAutoInsectDetect(skill);
        if (m_cur.doing != npcdo_skill) return;
    }
    SkillServeTurn(skill);
    SkillServeMove();
    SkillServeEnv();
    // The actor becomes free before the animation is over: the cast must be done, the actor on the
    // ground and the animation in its free part.
    if ((m_cast.flags & kDone) && n->GetPosType() == 1 && m_motion.IsActFree()) m_free = 1;
    if (m_motion.IsActDone()) EndSkill();
}

// Returns 1 when the cast must be cancelled; the caller does the cancelling. The tests run from
// cost and duration through the victim to the target.
u32 SNpcAction::ChkSkillEventInterrupt(SSkill* skill) {
    SNpc* n = Owner();
    const i32 mode = skill->GetInterruptMode();
    if (skill->GetCastType() & 0x1) {
        const i32 limit = skill->GetContiCastLimitTime();
        // A continuous cast is charged again here in each frame. A limit of 3000 ends it at frame
        // 60, as 60 * 50 reaches the limit, and -1 means no limit.
        if (!skill->Cost(n->GetIndex(), 1) || (limit != -1 && static_cast<i64>(m_cast.frames) * 50 >= limit)) {
            n->SyncCastResult(1, 1, 1);
            return 1;
        }
    }
    // GetCatched forgets a victim that got away but leaves kCarrying set; that difference is what
    // marks a loss. ForceThrow clears the flag, so a deliberate throw does not count as one.
    const u32 lostVictim = (m_cast.flags & kCarrying) && GetCatched() < 0;
    if (((mode & 0x10) && ((m_cast.flags & kCatchFailed) || lostVictim)) || ((mode & 0x20) && lostVictim)) {
        n->SyncCastResult(1, 1, 1);
        return 1;
    }
    if (static_cast<i32>(m_cur.p[1]) != -1) return 0;
    // Id and index are checked together, so another actor that has taken over the same index is
    // not mistaken for the target.
    SNpc* t = SNpcValidater(m_cast.targetId, static_cast<i32>(m_cur.p[2])).Get();
    if (!t || t->IsRemoved() || t->IsDead() || t->GetMapIndex() != n->GetMapIndex()) return 1;
    if ((mode & 0x4) && skill->GetDoSkillRadius() >= 1 &&
        !SSkill::IsInShootRange(n->GetPos(), t->GetPos(), t->GetR(), t->GetH(), skill->GetDoSkillRadius(), 0,
                                skill->NeedFull3DChk())) {
        n->SyncCastResult(10, 1, 0);
        return 1;
    }
    return 0;
}

void SNpcAction::SvrChkConti(SSkill* skill) {
    SNpc* n = Owner();
    const i32 t = skill->GetAutoInsectParam();
    // The comparison is for one exact frame, so the status is added once: a parameter of 1000
    // fires at frame 20. A successor that inherits a later frame count has already passed it.
    if (!(skill->GetCastType() & 0x1) || t <= 0 || m_cast.frames != static_cast<u32>(t / 50)) return;
    const i32 status = skill->GetAutoInsectParamEx();
    if (status > 0) n->GetStatusList()->AddStatus(n->GetIndex(), static_cast<u32>(status));
}

// Starts the follow-up skill when its cause is met: cause 1 waits until the cast is done, other
// nonzero causes wait until it is cancelled. A continuous cast cancelled before its parameter
// time, say at frame 10 with 1000, gets no follow-up.
void SNpcAction::SvrAutoInsectDetect(SSkill* skill) {
    const i32 next = skill->DirectInsectSkillId();
    if (next <= 0) return;
    const i32 cause = skill->CauseAutoInsect();
    if (cause == 1) {
        if (!(m_cast.flags & kDone)) return;
    } else if (cause != 0) {
        if (!(m_cast.flags & kCancelled)) return;
        const i32 t = skill->GetAutoInsectParam();
        if ((skill->GetCastType() & 0x1) && t > 0 && static_cast<i64>(m_cast.frames) * 50 < t) return;
    } else {
        return;
    }
    ContiCast(static_cast<u32>(next));
}

// Casts a follow-up, aimed by what that skill needs: the actor's current target, the cast's
// direction, or the actor's own position. Returns 0 when the skill or a needed target is missing
// or the cast is refused.
u32 SNpcAction::ContiCast(u32 skill) {
    SNpc* n = Owner();
    if (!n) return 0;
    SSkill* s = n->GetSkillList()->FindSkill(skill);
    if (!s && SGetSkillMgr()) s = SGetSkillMgr()->GetDescSkill(skill);
    if (!s) return 0;
    // Kept here because starting the new cast resets m_cast; it is put back below if the actor is
    // still casting.
    const i32 pursuit = m_cast.pursuit;
    i32 c2, c3, c4;
    if (s->NeedTarget()) {
        SNpc* t = n->GetTargetNpc();
        if (!t) return 0;
        i32 dir = 0, pitch = 0;
        SSkill::FetchExtraDir(n->GetPos(), static_cast<i32>(m_cur.p[1]), static_cast<i32>(m_cur.p[2]),
                              static_cast<i32>(m_cur.p[3]), dir, pitch);
        // A targeted cast packs its direction into the high 16 bits and its pitch into the low 16:
        // direction 16384 with pitch 100 gives 1073741924. UpdateCastDir uses the same layout.
        c2 = -1, c3 = t->GetIndex(), c4 = static_cast<i32>(static_cast<u32>(dir & 0xFFFF) << 16 | (pitch & 0xFFFF));
    } else if (s->NeedDir()) {
        c2 = -2, c3 = static_cast<i32>(m_cur.p[2]), c4 = static_cast<i32>(m_cur.p[3]);
    } else {
        c2 = n->GetX(), c3 = n->GetY(), c4 = n->GetZ();
    }
    const u32 r = ForceCastSkill(skill, c2, c3, c4, 1);
    if (m_cur.doing == npcdo_skill) m_cast.pursuit = pursuit;
    return r == 0 ? 1 : 0;
}

u32 SNpcAction::IsContiCasting() const {
    return m_cur.doing == npcdo_skill && (Col(m_cur.p[0], skill_attr_casttype) & 0x1) ? 1 : 0;
}

void SNpcAction::SkillServeTurn(SSkill* skill) {
    SNpc* n = Owner();
    SMap* map = n ? n->GetMap() : nullptr;
    if (!map) return;
    // The limit is turned into circle steps per frame: 7200 would be a full circle, and 720 gives
    // 6553. A limit of 0 leaves stored turn commands unused.
    const i32 step = static_cast<i32>(static_cast<i64>(skill->GetChgDirLimit()) * 65535 / 7200);
    if (step > 0 && (m_cast.cmdDir != -1 || m_cast.cmdPitch != -1)) {
        i32 dir = 0, pitch = 0;
        SSkill::FetchExtraDir(n->GetPos(), static_cast<i32>(m_cur.p[1]), static_cast<i32>(m_cur.p[2]),
                              static_cast<i32>(m_cur.p[3]), dir, pitch);
        if (m_cast.cmdDir != -1) dir = TurnToward(dir, m_cast.cmdDir, step);
        if (m_cast.cmdPitch != -1) pitch = TurnToward(pitch, m_cast.cmdPitch, step);
        n->DirectUpdateCastDir(dir, pitch, m_cast.cmdPursuit, 0);
    }
    const u32 now = m_frames;
    // Least number of frames between turn messages: 5 while the cast is not done or its animation
    // loops a move, 10 otherwise. A change of facing goes out without waiting.
    const u32 rate = (m_motion.IsCurActLoopMove() || !(m_cast.flags & kDone)) ? 5 : 10;
    const u32 runDir = GetRunDir();
    const u32 facing = ((n->GetDir() - runDir + 65536) & 0xFFFF) != 32768 ? 1 : 0;
    if (!m_cast.turnPending) return;
    if (now - m_cast.lastTurnTick < rate && facing == m_cast.facing) return;
    const i32 pitch = GetSkillActPitch();
    ++m_cast.turnCount;
    // To save traffic, most turns go to the actor's own client alone. Turns 2, 5, 8 and so on
    // reach everyone, as do all turns on PVP maps and those of actors with function type 256.
    const bool toAll = m_cast.turnCount % 3 == 2 || n->ChkFunctionType(256) || map->IsPVP();
    if (skill->IsPossensitive() && n->GetPosType() == 1) {
        u8 m[21] = {SNPC_MSG_CAST_TURN_POS};
        Put32(m + 1, n->GetID());
        Put16(m + 5, n->GetDir()), Put16(m + 7, static_cast<u32>(pitch));
        Put32(m + 9, static_cast<u32>(n->GetX())), Put32(m + 13, static_cast<u32>(n->GetY()));
        Put32(m + 17, static_cast<u32>(n->GetZ()));
        if (toAll) n->Broadcast(m, sizeof m, 0, 2, 1, -1);
        else n->SendOwnClient(m, sizeof m);
    } else {
        u8 m[9] = {SNPC_MSG_CAST_TURN};
        Put32(m + 1, n->GetID());
        Put16(m + 5, n->GetDir()), Put16(m + 7, static_cast<u32>(pitch));
        if (toAll) n->Broadcast(m, sizeof m, 0, 2, 1, -1);
        else n->SendOwnClient(m, sizeof m);
    }
    n->ClearDirSync();
    m_cast.turnPending = 0;
    m_cast.facing = facing;
    m_cast.lastTurnTick = now;
}

u32 SNpcAction::CanUserChgEnv() const {
    SSkill* skill = m_cur.doing == npcdo_skill ? CastSkill() : nullptr;
    if (!skill || skill->CanUserChgEnv() == 0) return 0;
    const i32 frame = m_motion.GetCurFrame();
    const i32 begin = skill->GetChgEnvBeginTime(), end = skill->GetChgEnvEndTime();
    // The window is measured in animation frames, both ends included: begin 500 and end 1500 allow
    // frames 10 to 30. A value of 0 leaves that side open.
    if ((begin > 0 && frame < begin / 50) || (end > 0 && frame > end / 50)) return 0;
    const i32 times = skill->GetChgEnvLimitTimes(), interval = skill->GetChgEnvLimitInterval();
    if (times >= 1 && m_cast.envCount > static_cast<u32>(times)) return 0;
    // The interval counts from the last accepted change, so the first change of a cast never waits
    // for it.
    if (interval >= 1 && m_cast.envCount > 0 && SGetMilliSecondes() - m_cast.envTime < static_cast<u32>(interval))
        return 0;
    return 1;
}

// Just records an accepted change; SkillServeEnv sends and applies it in the cast's frame. If
// several arrive before that, the last one wins, though each counts toward the limits.
u32 SNpcAction::ChkChgSkillEnv(const SLogicVector& first, const SLogicVector& second, u32 param) {
    if (!CanUserChgEnv()) return 0;
    m_cast.envFirst = first;
    m_cast.envSecond = second;
    m_cast.envParam = param;
    ++m_cast.envCount;
    m_cast.envTime = SGetMilliSecondes();
    m_cast.envPending = 1;
    return 1;
}

void SNpcAction::SkillServeEnv() {
    SNpc* n = Owner();
    if (!n || !m_cast.envPending) return;
    m_cast.envPending = 0;
    u8 m[27] = {SNPC_MSG_CAST_ENV};
    // The message is filled before ChgEnv, so it carries the position where the change begins. The
    // second vector is not sent, and the parameter is cut to 16 bits.
    Put32(m + 1, n->GetID());
    Put32(m + 5, static_cast<u32>(n->GetX())), Put32(m + 9, static_cast<u32>(n->GetY()));
    Put32(m + 13, static_cast<u32>(n->GetZ()));
    Put32(m + 17, static_cast<u32>(m_cast.envFirst.x)), Put32(m + 21, static_cast<u32>(m_cast.envFirst.y));
    Put16(m + 25, m_cast.envParam);
    n->Broadcast(m, sizeof m, 0, 0, 1, -1);
    // A distance limit of -1 (or 0) steers without one.
    const i32 dist = static_cast<i32>(m_cast.envParam);
    m_motion.ChgEnv(1, m_cast.envFirst, m_cast.envSecond, dist >= 1 ? 1 : 0, dist, 0);
}

void SNpcAction::SkillServeMove() {
    if (m_cast.merge == 1) {
        // When the run under the cast ends, merge is cleared so that later frames and EndSkill no
        // longer treat the cast as running.
        if (!OnLandMove()) {
            m_cast.merge = 0;
            EndMergedRun();
        }
    } else if (m_cast.merge == 2 && m_data[1] && !m_data[2]) {
        // Landed: the jump under the cast is over (the cast's animation is not sought).
        m_data[2] = 1;
        m_data[0] = 0;
        m_cast.merge = 0;
    }
}

// Leaves the cast. A run still under it is resumed; otherwise PosReact picks the next state from
// the actor's position, and if that is a jump it gets no further level, as in DoOrdinSkill.
void SNpcAction::EndSkill() {
    if (m_cast.merge == 1) {
        ResumeMergedRun();
        return;
    }
    PosReact();
    if (m_cur.doing == npcdo_jump) m_data[4] = 0;
}

// ---- hits and triggers ----

// A damage key's pre-trigger computes its hit into the cast's buffer and shows it; the key's hit applies it.
// Without a buffer (the runner's pool is spent, or the key had no pre-trigger) the hit does both at once.
void SNpcAction::OnSkillPreHit(i32 key) {
    SNpc* n = Owner();
    SSkill* skill = CastSkill();
    // Keys index a 32-bit mask, so those outside 0 to 31 have no pre-trigger. A key already
    // computed or already hit is refused, which keeps its damage from being computed twice.
    if (!n || !skill || key < 0 || key >= 32 || ((m_hitGroups | m_preGroups) & (1u << key))) return;
    if (!m_castDamage) m_castDamage = SAcquireCastDamage();
    if (!m_castDamage || !m_castDamage->BeginDamageGroup(key)) return;
    // Marks the key as waiting in the buffer; OnSkillHit chooses between applying and casting by
    // this bit.
    m_preGroups |= 1u << key;
    skill->Calc(m_castDamage, n->GetIndex(), static_cast<i32>(m_cur.p[1]), static_cast<i32>(m_cur.p[2]),
                static_cast<i32>(m_cur.p[3]), 2, -1, key, static_cast<i32>(m_cast.frames));
    m_castDamage->EndDamageGroup();
    m_castDamage->SyncCurHit(n->GetIndex(), skill, -1);
}

void SNpcAction::OnSkillHit(i32 key) {
    SNpc* n = Owner();
    SSkill* skill = CastSkill();
    if (!n) return;
    if (!skill) {
        EndSkill();
        return;
    }
    // A key hits once per cast.
    if (key >= 0 && key < 32) {
        if (m_hitGroups & (1u << key)) return;
        m_hitGroups |= 1u << key;
    }
    const i32 p1 = static_cast<i32>(m_cur.p[1]), p2 = static_cast<i32>(m_cur.p[2]), p3 = static_cast<i32>(m_cur.p[3]);
    SDamageHelper* d = m_castDamage;
    if (d && key >= 0 && key < 32 && (m_preGroups & (1u << key))) {
        m_preGroups &= ~(1u << key);
        // Groups of keys whose hits were skipped (a seek past them) are dropped unapplied.
        while (d->GetApplyIdx() < d->GetWriteIdx() && d->GetGroupHitIdx(d->GetApplyIdx()) != key) {
            // With groups waiting for keys 0, 1 and 2 and a hit for key 2, groups 0 and 1 are
            // dropped and their bits cleared, after which group 2 is at the front.
            const i32 skipped = d->GetGroupHitIdx(d->GetApplyIdx());
            if (skipped >= 0 && skipped < 32) m_preGroups &= ~(1u << skipped);
            d->Apply();
        }
        if (d->GetApplyIdx() < d->GetWriteIdx())
            skill->Apply(d, n->GetIndex(), p1, p2, p3, -1, key, static_cast<i32>(m_cast.frames), m_cast.pursuit);
        // Applying a hit can have effects on this action, so the pointer is compared again before
        // the buffer is given back. It is released when nothing is left in it.
        if (m_castDamage == d && d->GetWriteIdx() == 0) ReleaseCastDamage();
        return;
    }
    skill->Cast(n->GetIndex(), p1, p2, p3, -1, key, static_cast<i32>(m_cast.frames), m_cast.pursuit);
}

// The pre-trigger bits describe groups in the buffer and must go with it; a leftover bit would
// make OnSkillPreHit refuse its key.
void SNpcAction::ReleaseCastDamage() {
    SReleaseCastDamage(m_castDamage);
    m_castDamage = nullptr;
    m_preGroups = 0;
}

// Marks the cast cancelled and moves its animation to the end, or stops it if seeking fails. The
// state itself is left to the cast's frames. With noSeek the animation plays on.
void SNpcAction::CancelCurSkill(u32 noSeek) {
    SNpc* n = Owner();
    if (!n || m_cur.doing != npcdo_skill) return;
    const u32 id = m_cast.castId ? m_cast.castId : m_cur.p[0];
    if (id < 1 || id > kMaxSkillId || (m_cast.flags & kCancelled) || !CastSkill()) return;
    // Set before the animation is touched, so a second cancel arriving meanwhile returns at the
    // check above.
    m_cast.flags |= kCancelled;
    if (!noSeek && !m_motion.SeekToEnd(1, 0, 0)) m_motion.StopAct();
    n->GetStatusList()->OnSkillCancel(id, noSeek ? 0 : 1);
}

u32 SNpcAction::CanCancelSkill() const {
    if (!IsContiCasting()) return 0;
    // With this condition bit a continuous cast can be cancelled just while a control key is
    // active in its animation; without it, at any time until it has been cancelled.
    if (Col(m_cur.p[0], skill_attr_conticancel_cond) & 0x1) return m_motion.GetActiveCtrlKey() >= 0 ? 1 : 0;
    return (m_cast.flags & kCancelled) ? 0 : 1;
}

void SNpcAction::ChkCancelCurSkill() {
    SNpc* n = Owner();
    if (!n || !CanCancelSkill()) return;
    n->SyncCastResult(1, 1, 1);
    CancelCurSkill(0);
}

// Asks whether the cast gives way to an action: 1 is a run, 64 a jump, and other kinds are bits of
// the skill's interrupt mode. If so it cancels the cast and returns 1; kind 2 cancels without
// seeking the animation.
u32 SNpcAction::ChkSkillActionInterrupt(u32 kind) {
    SSkill* skill = CastSkill();
    if (!skill) return 0;
    const u32 allowed = kind == 1    ? skill->CanRunInterrupt()
                        : kind == 64 ? skill->CanJumpInterrupt()
                                     : (static_cast<u32>(skill->GetInterruptMode()) & kind) != 0;
    if (!allowed) return 0;
    CancelCurSkill(kind == 2 ? 1 : 0);
    return 1;
}

u32 SNpcAction::GetCurCastingSkill() const { return m_cur.doing == npcdo_skill ? m_cur.p[0] : 0; }
u32 SNpcAction::GetCurCastingTime() const { return m_cur.doing == npcdo_skill ? m_cast.frames : 0; }
i32 SNpcAction::GetCurSkillTarget() const {
    return m_cur.doing == npcdo_skill && static_cast<i32>(m_cur.p[1]) == -1 ? static_cast<i32>(m_cur.p[2]) : -1;
}
// Also 1 when no cast is running, so waiting callers are not held up.
u32 SNpcAction::IsCurSkillDone() const { return m_cur.doing != npcdo_skill || (m_cast.flags & kDone) ? 1 : 0; }

i32 SNpcAction::GetSkillActPitch() const {
    if (m_cur.doing != npcdo_skill) return 0;
    SNpc* n = Owner();
    i32 dir = 0, pitch = 0;
    if (n)
        SSkill::FetchExtraDir(n->GetPos(), static_cast<i32>(m_cur.p[1]), static_cast<i32>(m_cur.p[2]),
                              static_cast<i32>(m_cur.p[3]), dir, pitch);
    return pitch;
}

i32 SNpcAction::GetActMinistunResist() const {
    SSkill* skill = CastSkill();
    if (!skill || !SSkillAttrQueryer(skill->GetSkillId()).IsValid()) return 0;
    const i32 v = (m_cast.flags & kDone) ? skill->GetMinistunResistDone() : skill->GetMinistunResistDoing();
    // -1 is a special value and passes unchanged; adding an extra of 5 would turn it into an
    // ordinary 4.
    return v == -1 ? -1 : v + skill->GetExtraMinistunRist();
}

void SNpcAction::OnCastCatch(i32 victim, u32 failed) {
    if (m_cur.doing != npcdo_skill) return;
    if (failed) {
        m_cast.flags |= kCatchFailed;
        return;
    }
    SNpc* v = SNpcStore::GetNpc(victim);
    if (!v || v->IsRemoved()) return;
    // The id is kept beside the index so that GetCatched can tell this victim from a later actor
    // with the same index.
    m_cast.victim = victim, m_cast.victimId = v->GetID();
    m_cast.flags |= kCarrying;
}

// Returns the held victim's index or -1. The victim must still exist and still name this actor as
// its catcher; otherwise the stored victim is forgotten here, even though the method is const.
i32 SNpcAction::GetCatched() const {
    if (m_cur.doing != npcdo_skill || m_cast.victim < 0) return -1;
    SNpc* v = SNpcValidater(m_cast.victimId, m_cast.victim).Get();
    SNpc* n = Owner();
    if (v && n && v->GetCatcher() == n) return m_cast.victim;
    m_cast.victim = -1, m_cast.victimId = 0;
    return -1;
}

void SNpcAction::ForceThrow(u32 mode) {
    const i32 v = GetCatched();
    if (v < 0) return;
    if (SNpc* victim = SNpcStore::GetNpc(v)) victim->CancelCatched(mode);
    // The state is tested again because releasing the victim may have changed it. Clearing the
    // flag keeps the throw from being taken for a lost victim.
    if (m_cur.doing == npcdo_skill) m_cast.flags &= ~kCarrying;
}

// ---- turning while casting ----

u32 SNpcAction::IsActionCanTurn(u32 reason) const {
    switch (m_cur.doing) {
        case npcdo_stand:
        case npcdo_run: return 1;
        case npcdo_bigturn: return 0;
        case npcdo_jump: return 1;
        default: break;
    }
    // Reason 2 overrides the limits of a cast, but not a big turn, which was refused above.
    if (reason == 2) return 1;
    if (m_cur.doing == npcdo_skill) {
        SSkill* skill = CastSkill();
        if (!skill || !skill->CanTurnCast()) return 0;
        // Bit 0x1 forbids turning after a cancel, 0x2 during the damage part until the cast is
        // done, and 0x4 allows it just before the pre-trigger frame. With none of them set, a
        // skill that can turn does so throughout.
        const i32 f = skill->GetChgDirFlag();
        if ((f & 0x1) && (m_cast.flags & kCancelled)) return 0;
        if ((f & 0x2) && m_motion.IsDmging() && !(m_cast.flags & kDone)) return 0;
        if (!(f & 0x4)) return 1;
        return m_motion.GetCurFrame() < m_motion.GetPreTriggerFrame() && !(m_cast.flags & kDone) ? 1 : 0;
    }
    if (m_cur.doing == npcdo_specialaction) return m_cur.p[1] & 0xFF;
    if (m_cur.doing == 8) return m_cur.p[1];
    return 0;
}

void SNpcAction::ResetCastPersuitDir(i32 dir) {
    if (m_cur.doing == npcdo_skill && IsActionCanTurn(0)) m_cast.pursuit = dir;
}

void SNpcAction::StoreCastDir(i32 dir, i32 pitch, i32 pursuit) {
    if (m_cur.doing != npcdo_skill) return;
    // The command is just stored; SkillServeTurn moves the cast toward it by a limited step in
    // each frame, and -1 for direction or pitch leaves that one alone.
    m_cast.cmdDir = dir, m_cast.cmdPitch = pitch, m_cast.cmdPursuit = pursuit;
}

// Writes a new aim into the running cast and returns whether it is worth announcing. A cast at a
// point has no direction to change, so there just the pursuit value counts.
u32 SNpcAction::UpdateCastDir(i32 dir, i32 pitch, i32 pursuit) {
    if (m_cur.doing != npcdo_skill) return 0;
    if (!Col(m_cur.p[0], skill_attr_pitch_af)) pitch = 0;
    u32 changed = 0;
    if (static_cast<i32>(m_cur.p[1]) == -2) {
        const i32 d0 = static_cast<i32>(m_cur.p[2]), p0 = static_cast<i32>(m_cur.p[3]);
        // Small corrections are stored but not announced: from 1000 to 1080 the cast turns
        // silently, while 1000 to 1101 is reported.
        if (std::abs(d0 - dir) > 100 || std::abs(p0 - pitch) > 100) changed = 1;
        m_cur.p[2] = static_cast<u32>(dir), m_cur.p[3] = static_cast<u32>(pitch);
    } else if (static_cast<i32>(m_cur.p[1]) == -1) {
        const u32 p4 = static_cast<u32>(dir & 0xFFFF) << 16 | (static_cast<u32>(pitch) & 0xFFFF);
        if (p4 != m_cur.p[3]) changed = 1;
        m_cur.p[3] = p4;
    }
    if (pursuit != -1) {
        if (pursuit != m_cast.pursuit) changed = 1;
        m_cast.pursuit = pursuit;
    }
    // Never cleared here, so a change waiting for its message is not lost when a later call
    // changes nothing. SkillServeTurn clears it after sending.
    if (changed) m_cast.turnPending = 1;
    return changed;
}
